/*
 * Turns position text into an x coordinate and looks up a node's property text. The two-word
 * reader splits on spaces and hands each word to the word reader together with the space left over
 * beside the reference, then adds the resulting offset to the area's origin.
 */
#include "widget/renderer/layers/position.h"

#include <cmath>

#include "platform/cstd/cstd.h"
#include "widget/animations/timing.h"

namespace layers {

// A percentage is taken of `available`: with 80 left, "25%" gives 80 * 25 / 100 = 20. When the
// reference is larger than the space, `available` is negative and "25%" of -80 gives -20.
std::optional<float> resolve_position_word(std::string_view word, float available) {
    if (word == "top" || word == "left") return 0.0f;
    if (word == "right" || word == "bottom") return available;
    if (word == "center") return available * 0.5f;
    word = word.substr(0, word.find('\0'));
    cstd::DoubleParse number = cstd::strtod_exact(word);
    if (number.end == 0) return std::nullopt;
    const float v = static_cast<float>(number.value);
    std::string_view rest = word.substr(number.end);
    if (rest == "%") return available * v / 100.0f;
    if (rest == "px") return v;
    // A number without a unit counts only when it is zero: "0" gives 0, "5" gives none.
    if (rest.empty() && v == 0) return 0.0f;
    return std::nullopt;
}

std::optional<float> resolve_position(const Rect& free, const Rect& reference,
                                      std::string_view words) {
    std::string_view parts[2];
    size_t count = 0;
    size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = words.find(' ', i);
        if (end == std::string_view::npos) end = words.size();
        if (count == 2) return std::nullopt;
        parts[count++] = words.substr(i, end - i);
        i = end;
    }
    if (count == 0) return std::nullopt;
    std::optional<float> x = resolve_position_word(parts[0], free.width - reference.width);
    if (!x) return std::nullopt;
    if (count == 2) {
        std::optional<float> y = resolve_position_word(parts[1], free.height - reference.height);
        // Written as a negated comparison so that a NaN difference is refused too.
        if (!y || !(std::fabs(free.y + *y - reference.y) <= 0.5f)) return std::nullopt;
    }
    return free.x + *x;
}

std::string override_or_property_value(
    const std::vector<std::pair<std::string, std::string>>& overrides,
    const animations::Animations& state, const std::map<int64_t, animations::ValueMap>& declared,
    int64_t node_id, std::string_view property) {
    // Walked from the back so that the last of several entries with one name wins.
    for (auto it = overrides.rbegin(); it != overrides.rend(); ++it)
        if (it->first == property) return it->second;
    const auto own = declared.find(node_id);
    const auto animated = state.script_animated_values.find(node_id);
    return std::string(animations::property_value(
        own == declared.end() ? nullptr : &own->second,
        animated == state.script_animated_values.end() ? nullptr : &animated->second, property));
}

}  // namespace layers
