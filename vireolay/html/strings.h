#pragma once

// Byte-string helpers of the layout engine: ASCII case folding, trimming and
// splitting with quoted or bracketed sections kept whole.

#include <string>
#include <string_view>
#include <vector>

namespace vireolay::html {

// The layout engine's whitespace set: space, LF, CR, TAB and FF.
inline constexpr std::string_view kWhitespace{" \n\r\t\f", 5};

// `text` with the ASCII capitals A to Z in lower case; every other byte as it
// is.
std::string ascii_lower(std::string_view text);

// Whether `a` and `b` are equal once their ASCII capitals are in lower case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// `text` without the leading and trailing bytes that belong to `set`.
std::string trim(std::string_view text, std::string_view set);

// Each text trimmed of the whitespace set.
std::vector<std::string> trim_all(const std::vector<std::string>& texts);

// Splits `text` at any byte of `delimiters`. `quote` is empty or one byte: a
// section opened by it stays inside the current chunk up to its closing
// byte (the matching ")", "]" or "}" for a bracket, counting nested pairs;
// the next equal byte otherwise). Empty chunks are dropped; chunks are not
// trimmed.
std::vector<std::string> split_string(std::string_view text, std::string_view delimiters,
                                      std::string_view quote);

}  // namespace vireolay::html
