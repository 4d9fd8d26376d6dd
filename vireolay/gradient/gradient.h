#pragma once

// The six gradient functions parsed into one record: direction or centre,
// radial shape and size, interpolation space and the colour stops. Lengths
// stay unresolved: painting resolves them against the box.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

struct GradientStop {
    uint32_t has_angle = 0;
    float angle = 0;                    // conic stops, degrees
    std::optional<CssLength> position;  // linear and radial stops
    uint8_t is_hint = 0;
    WebColor color;
};

// An unset length: the keyword state with index 0.
CssLength unset_length();

namespace gradient_flags {
inline constexpr uint32_t kLeft = 1;
inline constexpr uint32_t kRight = 2;
inline constexpr uint32_t kTop = 4;
inline constexpr uint32_t kBottom = 8;
inline constexpr uint32_t kCenterX = 16;
inline constexpr uint32_t kCenterY = 32;
inline constexpr uint32_t kExplicitX = 64;
inline constexpr uint32_t kExplicitY = 128;
}  // namespace gradient_flags

struct Gradient {
    uint32_t size =
        3;  // 0 explicit, 1 closest-corner, 2 closest-side, 3 farthest-corner, 4 farthest-side
    uint32_t hue_method = 1;   // 1 shorter, 2 longer, 3 increasing, 4 decreasing
    uint32_t color_space = 8;  // position in the space table plus 1; 8 oklab
    CssLength position_x = unset_length();
    CssLength position_y = unset_length();
    CssLength radius_x = unset_length();
    CssLength radius_y = unset_length();
    std::vector<GradientStop> stops;
    StringId function = names::kLinearGradient;
    uint32_t flags = 0;
    float angle = 180;
    uint32_t shape = 2;  // 1 circle, 2 ellipse
    float from_angle = 0;
};

// One image of a background layer.
struct CssImage {
    uint8_t kind = 0;  // 0 none, 1 a URL, 2 a gradient
    std::string url;
    Gradient gradient;
};

namespace gradient {

std::optional<Gradient> parse(StringTable& names, const ComponentValue& value,
                              const ColorResolver* resolver);

bool parse_linear_direction(StringTable& names, std::span<const ComponentValue> values, size_t& p,
                            float& angle, uint32_t& sides);
bool parse_interpolation(std::span<const ComponentValue> values, size_t& p, uint32_t& color_space,
                         uint32_t& hue_method);
bool parse_radial_size(Gradient& radial, std::span<const ComponentValue> values, size_t& p);
bool parse_at_position(std::span<const ComponentValue> values, size_t& p, Gradient& out);
// One colour stop: a colour and up to two positions (angles or percentages
// when `conic`, else lengths or percentages), appended to `stops`.
bool parse_stop(StringTable& names, std::span<const ComponentValue> group, bool conic,
                std::vector<GradientStop>& stops, const ColorResolver* resolver);

}  // namespace gradient
}  // namespace vireolay
