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

namespace css {

// CSS white space: tab, line feed, form feed, carriage return and space
// (the vertical tab is not one).
inline bool is_css_space(unsigned char c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
inline bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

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
