#pragma once

// SVG number lists: the numbers of path data, transform lists, points,
// viewBox and length attributes.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vireolay::el_svg {

// Separators between SVG numbers: 0x09 to 0x0D, space and comma.
constexpr bool is_separator(char c) {
    return c == ' ' || c == ',' || (c >= '\t' && c <= '\r');
}

// The next number from `position`, after any separators: an optional sign,
// digits with an optional fraction or a fraction alone, an optional
// exponent (only with a digit). On success `position` stands after it;
// nothing at the end, at a NUL byte or without a digit.
std::optional<float> next_number(std::string_view text, size_t& position);

// Numbers read until one cannot be; a unit's letters and one `%` after
// each number are passed over.
std::vector<float> parse_number_list(std::string_view text);

}  // namespace vireolay::el_svg
