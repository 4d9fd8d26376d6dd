#pragma once

// Numbering systems of list markers: bijective base-k letters and greedy
// roman numerals, with the decimal text where a system has no symbols.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vireolay::num_cvt {

// One roman numeral step: the value and its letters.
struct RomanPair {
    int32_t value;
    std::string_view letters;
};

std::span<const std::string_view> lower_latin();
std::span<const std::string_view> upper_latin();
std::span<const std::string_view> lower_greek();  // 24 letters, no final sigma
std::span<const RomanPair> lower_roman();
std::span<const RomanPair> upper_roman();

// n ≤ 0 gives its decimal digits; otherwise 1 is the first symbol, k the
// last, k + 1 the first twice.
std::string to_alpha(int32_t n, std::span<const std::string_view> symbols);
// n ≤ 0 and n ≥ 4000 give their decimal digits.
std::string to_roman(int32_t n, std::span<const RomanPair> pairs);

// The text of a numbered marker for `list-style-type` `type` (decimal 8
// to upper-roman 22); empty for the types drawn as shapes and for the
// systems without symbols here (armenian, cjk, georgian, hebrew, kana).
std::string marker_text(uint32_t type, int32_t index);

// A disc, circle or square marker as the browser sizes it from the font's
// ascent rounded to a whole a: a square of (2a/3 + 1) / 2 px, set
// 3 (a - 2a/3) / 2 px below the text's top (integer divisions).
struct SymbolMarker {
    float side = 0;
    float drop = 0;
};
SymbolMarker symbol_marker(float ascent);

}  // namespace vireolay::num_cvt
