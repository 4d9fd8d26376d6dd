#pragma once
// Single CSS values outside the layout engine's style sheets: the text
// primitives that the shadow document's operation intake and style writer
// share, light-dark() resolution, and the host's theme variables with the
// validators of theme values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/json/json.h"
#include "vireolay/base/affine.h"

namespace css {

// CSS white space: tab, line feed, form feed, carriage return and space
// (the vertical tab is not one).
inline bool is_css_space(unsigned char c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
inline bool is_ascii_letter(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// A copy with ASCII capitals in lower case; other bytes unchanged.
std::string ascii_lowercase(std::string_view text);

// A copy without leading and trailing CSS white space.
std::string trim_to_string(std::string_view text);
std::string_view trim_view(std::string_view text);

// The end of the string, comment, unquoted url() token or escape that
// begins at `position`, or `position` itself when none begins there.
size_t skip_component(std::string_view text, size_t position);

// The pieces between separators outside quotes and parentheses. Empty
// pieces stay, except a last one.
std::vector<std::string> split_top_level(std::string_view text, char separator);

// The white-space and comma separated components of a value, parentheses
// kept together; the commas are dropped.
std::vector<std::string> split_components(std::string_view text);

// A whole-text finite number after trimming (signs, exponents and
// hexadecimal floats included; nan and inf are not numbers).
std::optional<double> parse_number(std::string_view text);

// A number followed by any unit, the unit lower-cased ("" for none).
struct NumberUnit {
    double value = 0;
    std::string unit;
};
std::optional<NumberUnit> split_number_unit(std::string_view text);

struct Declaration {
    std::string name;
    std::string value;
    bool important = false;
};

// A declaration text split at top-level ';': names lower-cased unless they
// begin with "--", "!important" taken off, invalid names skipped, and the
// last declaration of a name kept at the place of its last occurrence.
std::vector<Declaration> split_declarations(std::string_view text);

// 1 to 64 bytes, an ASCII letter first, then letters, digits or '-'.
bool is_valid_tag_name(std::string_view text);
// After an optional "--" or '-': 1 to 128 letters, digits, '_' or '-'.
bool is_valid_ident(std::string_view text);
// 1 to 64 bytes, first a letter, '_' or ':', then letters, digits, '-',
// '.', ':' or '_'.
bool is_valid_attribute_name(std::string_view text);

// A number as CSS text: "0" when not finite, an integer below 10^9 in
// magnitude as an integer, otherwise at most `decimals` decimals with the
// trailing zeros removed.
std::string format_number(double x, int32_t decimals);

// A non-negative pixel length rounded to two decimals followed by "px"; a
// value that is not a number, is negative or not finite counts as 0, and so
// does one above `cap` when `capped` is set.
std::string format_rounded(const json::JsonValue& value, double cap, bool capped);

// Lengths, angles and times of stand-alone values. Lengths know px and %
// (against `base`), times s and ms; calc() over them nests at most 15
// levels and reads at most kMaxCalcText bytes.
inline constexpr size_t kMaxCalcText = 512;
inline constexpr int32_t kMaxCalcDepth = 15;

struct CalcState {
    std::string_view text;  // lower-cased by the caller
    size_t position = 0;
    double base = 0;
    bool time_mode = false;  // ms and s instead of px and %
};

struct CalcResult {
    double value = 0;
    bool dimension = false;  // carried a unit
    bool ok = false;
};

// A sum from the state's position, which it leaves after the sum.
CalcResult eval_calc(CalcState& state, int32_t depth);

std::optional<double> parse_length(std::string_view text, double base);  // px
std::optional<double> parse_angle(std::string_view text);                // radians
std::optional<double> parse_time(std::string_view text);                 // seconds

// Colours. Channels are bytes; alpha 255 is opaque.
struct RgbaColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const RgbaColor&) const = default;
};

// A colour before its conversion to bytes: r, g, b in 0-255, alpha in 0-1.
struct ColorValue {
    double r = 0, g = 0, b = 0, alpha = 1;
};

std::optional<RgbaColor> parse_color(std::string_view text);
// Hexadecimal digits without the '#': 3, 4, 6 or 8 of them.
std::optional<ColorValue> parse_hex_color(std::string_view digits);
// The numbers of a colour function's arguments, percentages divided by 100;
// `percent`, when given, records which of the first three were percentages.
std::vector<double> split_color_args(std::string_view text, bool (*percent)[3]);
std::optional<RgbaColor> named_color(std::string_view name);
// Every hexadecimal, named and rgb()/rgba() colour replaced by its
// canonical rgba() text.
std::string normalize_colors(std::string_view text);
// Appends "rgba(r, g, b, alpha)" with at most four decimals per number.
void write_rgba(const ColorValue& color, std::string& out);

// The canvas font shorthand.
struct FontSpec {
    std::string family = "sans-serif";
    float size = 10;  // px
    uint32_t weight = 400;
    bool italic = false;
};
FontSpec parse_font(std::string_view text);
FontSpec default_canvas_font();

// 2D transforms: (x, y) maps to (a x + c y + e, b x + d y + f).
using Affine2D = vireolay::Affine2D;
Affine2D multiply(const Affine2D& m, const Affine2D& n);  // n applied first

// Lengths against the box's width and height.
std::optional<Affine2D> parse_transform(std::string_view text, float width, float height);
std::optional<Affine2D> parse_translate_property(std::string_view text, float width, float height);
std::optional<Affine2D> parse_rotate_property(std::string_view text);
std::optional<Affine2D> parse_scale_property(std::string_view text);

struct Point {
    float x = 0, y = 0;
};
std::optional<Point> parse_transform_origin(std::string_view text, float width, float height);
std::optional<float> parse_position_component(std::string_view text, float size, bool horizontal);
std::optional<float> parse_opacity(std::string_view text);  // in 0-1
std::optional<double> parse_scale_factor(std::string_view text);

// The position of the next "light-dark(" at or after `start` that begins a
// word and lies outside strings, comments and url() tokens.
std::optional<size_t> find_light_dark(std::string_view text, size_t start);

// Every light-dark(a, b) replaced by a (light) or b (dark), nested calls up
// to a depth of 32 and at most 4096 replacements. Callers pass depth 0.
std::string resolve_light_dark(std::string_view text, bool dark, int32_t depth = 0);

// One of the host's 38 reserved custom-property names.
bool is_theme_variable(std::string_view name);

// The CSS text of one theme parameter (button settings and the text
// padding) when its value is acceptable for the key.
std::optional<std::string> theme_param_css(std::string_view key, const json::JsonValue& value);

// A number, or a text of one or two digits with at most `decimals`
// decimals followed by exactly `unit`, within [lowest, highest]: rounded to
// `decimals` and written with the unit.
std::optional<std::string> theme_number_css(const json::JsonValue& value, double lowest,
                                            double highest, int32_t decimals,
                                            std::string_view unit);

bool is_theme_length(std::string_view text);
bool is_generic_family(std::string_view text);

}  // namespace css
