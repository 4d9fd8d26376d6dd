/*
 * Reads shadow tokens one at a time into a Building record. Each token is tried as "inset", then
 * as a length, then as a colour; a comma or the end of input moves the finished shadow into the
 * list. A token that fits nowhere empties the list and fails the whole parse.
 */
#include "vireolay/element_style/shadows.h"

#include "vireolay/html/strings.h"

namespace vireolay::css_effects {
namespace {

struct Building {
    Shadow shadow;
    int lengths = 0;
    bool has_color = false;
};

// Fills the next free slot, so order alone gives a length its meaning: in "1px 2px 3px" the third
// is the blur. On false the record is unchanged, so the caller can still try the value as a
// colour.
bool length_slot(Building& b, const ComponentValue& value) {
    if (b.lengths >= 4) return false;
    CssLength l;
    if (value.kind == css_kind::kFunction) return false;  // calc() is not taken here
    if (!css_length::parse(l, value, css_length::kLength, {})) return false;
    CssLength* slots[4] = {&b.shadow.offset_x, &b.shadow.offset_y, &b.shadow.blur,
                           &b.shadow.spread};
    *slots[b.lengths++] = l;
    return true;
}

}  // namespace

bool parse_shadows(StringTable& names, const ComponentValue* values, size_t count,
                   std::vector<Shadow>& list, const ColorResolver* resolver) {
    list.clear();
    if (count == 1 && values[0].kind == css_kind::kIdent &&
        html::equals_ignoring_ascii_case(values[0].text, "none")) {
        return true;
    }
    Building current;
    for (size_t i = 0; i < count; ++i) {
        const ComponentValue& v = values[i];
        if (v.kind == css_kind::kComma) {
            if (current.lengths < 2) {
                list.clear();
                return false;
            }
            list.push_back(current.shadow);
            current = Building{};
            continue;
        }
        if (v.kind == css_kind::kIdent && html::equals_ignoring_ascii_case(v.text, "inset")) {
            current.shadow.inset = true;
            continue;
        }
        if (length_slot(current, v)) continue;
        // A second colour is turned into nullopt and fails like an unknown token.
        const std::optional<WebColor> color =
            current.has_color ? std::nullopt : web_color::parse_any(names, v, resolver);
        if (!color) {
            list.clear();
            return false;
        }
        current.shadow.color = *color;
        current.has_color = true;
    }
    // After a trailing comma the fresh entry has no lengths, so "1px 2px," fails here, as does
    // empty input.
    if (current.lengths < 2) {
        list.clear();
        return false;
    }
    list.push_back(current.shadow);
    return true;
}

}  // namespace vireolay::css_effects
