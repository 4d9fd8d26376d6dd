#pragma once

// Colours written as hexadecimal digits, rgb()/rgba(), hsl()/hsla() or a
// name, the angle parser that colours, gradients and transforms share, and
// the comma splitter of argument lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {

// Five bytes: kind 0 an RGBA colour, 1 the current colour (always 0, 0, 0,
// 255); kind 2 is "no colour" where a compact encoding needs one.
struct WebColor {
    uint8_t kind = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    static constexpr WebColor rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return WebColor{0, r, g, b, a};
    }
    static constexpr WebColor current() { return WebColor{1, 0, 0, 0, 255}; }
    bool is_current() const { return kind == 1; }
    friend bool operator==(const WebColor&, const WebColor&) = default;
};
static_assert(sizeof(WebColor) == 5, "one five-byte colour layout for the whole layout engine");

// The host's answer for a colour name that the table lacks; an empty text
// when it knows none.
struct ColorResolver {
    void* self = nullptr;
    std::string (*resolve_color)(void* self, std::string_view name) = nullptr;
};

namespace web_color {

std::optional<WebColor> parse_hex(const ComponentValue& value);
std::optional<WebColor> parse_rgb_function(StringTable& names, const ComponentValue& value);
std::optional<WebColor> parse_hsl_function(StringTable& names, const ComponentValue& value);
// An identifier: "currentcolor", a named colour, "transparent", or a name
// the resolver knows.
std::optional<WebColor> parse(StringTable& names, const ComponentValue& value,
                              const ColorResolver* resolver);

// The four forms above in their fixed order; the first success wins.
std::optional<WebColor> parse_any(StringTable& names, const ComponentValue& value,
                                  const ColorResolver* resolver);

// The replacement text of a colour name, or of a name the resolver knows;
// empty for neither.
std::string lookup_named(std::string_view name, const ColorResolver* resolver);

// The space-separated channel syntax: 3 values, or 5 with "/" fourth.
bool parse_modern_channels(StringTable& names, const std::vector<ComponentValue>& values,
                           bool is_hsl, CssLength out[4], bool& has_alpha);

// A channel as a byte: scale 255 for colour channels, 1 for alpha.
uint8_t channel_to_byte(const CssLength& length, float scale);

struct Rgb {
    float red, green, blue;
};
// Hue in degrees, saturation and lightness in percent; results nominally 0-1.
Rgb hsl_to_rgb(float hue, float saturation, float lightness);

// The named-colour table: "transparent" first, then the 148 named colours.
struct NamedColor {
    std::string_view name;
    std::string_view replacement;
};
const std::vector<NamedColor>& named_colors();

}  // namespace web_color

namespace style {
// The colour that a whitespace-free value list denotes: exactly one value,
// tried as the four forms in their fixed order.
std::optional<WebColor> parse_color(StringTable& names, const std::vector<ComponentValue>& values,
                                    const ColorResolver* resolver);

// An angle in degrees: deg, grad, rad, turn, a zero number, and with
// `percent_allowed` a percentage of a full turn.
std::optional<float> parse_angle(StringTable& names, const ComponentValue& value,
                                 bool percent_allowed);
}  // namespace style

}  // namespace vireolay
