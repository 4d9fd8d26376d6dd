/*
 * Reduces an srgb color-mix() to one hash token of eight hex digits. resolve_color_mix checks the
 * three argument groups, has parse_mix_item read each colour with its optional percentage, and
 * turns the percentages into weights. mix_channel then blends each colour channel in proportion to
 * weight and alpha. Input that does not fit gives nullopt, so a caller can keep the function as it
 * was.
 */
#include <algorithm>
#include <cmath>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_effects {

// Colour and percentage may come in either order, and a result of -1 means no percentage was
// given. Both outputs may be partly written when this returns false.
bool parse_mix_item(StringTable& names, std::span<const ComponentValue> values, WebColor& color,
                    float& percentage, const ColorResolver* resolver) {
    percentage = -1;
    bool has_color = false;
    for (const ComponentValue& v : values) {
        if (v.kind == css_kind::kWhitespace) continue;
        if (v.kind == css_kind::kPercentage && percentage < 0) {
            percentage = v.number;
            continue;
        }
        const std::optional<WebColor> c = web_color::parse_any(names, v, resolver);
        // The current colour is not known here, so it cannot be mixed. It is
        // told apart by its kind: opaque black is an ordinary colour.
        if (!c || c->is_current() || has_color) return false;
        color = *c;
        has_color = true;
    }
    if (!has_color || percentage > 100) return false;
    if (percentage < 0) percentage = -1;
    return true;
}

float mix_channel(const MixWeights& w, float first, float second) {
    // Two fully transparent colours would make the division below divide by zero.
    if (w.alpha <= 0) return 0;
    const float v = (first * w.alpha1 * w.weight1 + second * w.alpha2 * w.weight2) / w.alpha;
    // The clamp keeps rounding error from leaving the range that the caller's uint8_t cast can
    // hold.
    return std::round(std::clamp(v, 0.0f, 255.0f));
}

std::optional<ComponentValue> resolve_color_mix(StringTable& names, const ComponentValue& function,
                                                const ColorResolver* resolver) {
    if (function.kind != css_kind::kFunction) return std::nullopt;
    if (!html::equals_ignoring_ascii_case(function.text, "color-mix")) return std::nullopt;
    std::vector<ComponentValue> args = function.children;
    css_parser::remove_whitespace(args, false);
    const auto groups = css_parser::split_commas(args);
    if (groups.size() != 3) return std::nullopt;
    if (groups[0].size() != 2 || css_parser::ident_text(groups[0][0]) != "in" ||
        css_parser::ident_text(groups[0][1]) != "srgb") {
        return std::nullopt;
    }
    WebColor c1, c2;
    float p1 = -1, p2 = -1;
    if (!parse_mix_item(names, groups[1], c1, p1, resolver) ||
        !parse_mix_item(names, groups[2], c2, p2, resolver)) {
        return std::nullopt;
    }
    if (p1 < 0 && p2 < 0) {
        p1 = 50;
        p2 = 50;
    } else if (p1 < 0) {
        // parse_mix_item has capped the given share at 100, so the remainder cannot be negative:
        // 30 leaves 70.
        p1 = 100 - p2;
    } else if (p2 < 0) {
        p2 = 100 - p1;
    }
    const float sum = p1 + p2;
    if (sum <= 0) return std::nullopt;
    // A total under 100 fades the result: opaque red 20% and blue 30% get weights 0.4 and 0.6 and
    // multiplier 0.5, giving 66009980.
    const float multiplier = sum < 100 ? sum / 100.0f : 1.0f;
    MixWeights w;
    w.weight1 = p1 / sum;
    w.weight2 = p2 / sum;
    w.alpha1 = static_cast<float>(c1.alpha) / 255.0f;
    w.alpha2 = static_cast<float>(c2.alpha) / 255.0f;
    // The multiplier is left out here because mix_channel divides by this alpha; including it
    // would scale the colour channels up.
    w.alpha = w.alpha1 * w.weight1 + w.alpha2 * w.weight2;
    const auto channel = [&](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(mix_channel(w, a, b));
    };
    const uint8_t bytes[4] = {
        channel(c1.red, c2.red), channel(c1.green, c2.green), channel(c1.blue, c2.blue),
        static_cast<uint8_t>(
            std::round(std::min(std::max(w.alpha * multiplier, 0.0f), 1.0f) * 255.0f))};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : bytes) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return css_tokenizer::make_token(css_kind::kHash, std::move(hex));
}

}  // namespace vireolay::css_effects
