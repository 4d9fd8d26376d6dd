/*
 * Turns a list item's index into marker text and sizes the markers drawn as shapes. `marker_text`
 * picks a numbering system by type number and hands the index to `to_alpha` or `to_roman` with one
 * of the constant tables below. Both converters fall back to decimal digits outside their range,
 * so a numbered type never yields empty text. Nothing here keeps state between calls.
 */
#include "vireolay/render_layout/num_cvt.h"

#include <array>
#include <cmath>

namespace vireolay::num_cvt {
namespace {

// Symbols are string views rather than chars because a Greek letter takes more than one byte in
// UTF-8; the table's size thus counts letters, not bytes.
constexpr std::array<std::string_view, 26> kLowerLatin = {
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::array<std::string_view, 26> kUpperLatin = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::array<std::string_view, 24> kLowerGreek = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ",
                                                          "ι", "κ", "λ", "μ", "ν", "ξ", "ο", "π",
                                                          "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
// The order from largest to smallest matters: `to_roman` takes the first value that fits.
// Subtractive pairs such as 900 and 4 are entries of their own, so the loop needs no special case
// for them.
constexpr std::array<RomanPair, 13> kLowerRoman = {{{1000, "m"},
                                                    {900, "cm"},
                                                    {500, "d"},
                                                    {400, "cd"},
                                                    {100, "c"},
                                                    {90, "xc"},
                                                    {50, "l"},
                                                    {40, "xl"},
                                                    {10, "x"},
                                                    {9, "ix"},
                                                    {5, "v"},
                                                    {4, "iv"},
                                                    {1, "i"}}};
constexpr std::array<RomanPair, 13> kUpperRoman = {{{1000, "M"},
                                                    {900, "CM"},
                                                    {500, "D"},
                                                    {400, "CD"},
                                                    {100, "C"},
                                                    {90, "XC"},
                                                    {50, "L"},
                                                    {40, "XL"},
                                                    {10, "X"},
                                                    {9, "IX"},
                                                    {5, "V"},
                                                    {4, "IV"},
                                                    {1, "I"}}};

}  // namespace

// The spans returned here and below view constants that live as long as the program, so callers
// may keep them.
std::span<const std::string_view> lower_latin() {
    return kLowerLatin;
}
std::span<const std::string_view> upper_latin() {
    return kUpperLatin;
}
std::span<const std::string_view> lower_greek() {
    return kLowerGreek;
}
std::span<const RomanPair> lower_roman() {
    return kLowerRoman;
}
std::span<const RomanPair> upper_roman() {
    return kUpperRoman;
}

std::string to_alpha(int32_t n, std::span<const std::string_view> symbols) {
    if (n <= 0 || symbols.empty()) return std::to_string(n);
    const int64_t k = static_cast<int64_t>(symbols.size());
    std::string out;
    int64_t v = n;
    while (v > 0) {
        // There is no zero digit, hence the shift by one. With 26 letters, 28 gives i = 1 ("b")
        // and leaves (28 - 1) / 26 = 1, which gives "a": the text is "ab". 26 gives i = 25 and
        // leaves 0, so it is "z" alone.
        const int64_t i = (v - 1) % k;
        // Letters come out last first, so each goes in front.
        out.insert(0, symbols[static_cast<size_t>(i)]);
        v = (v - i) / k;
    }
    return out;
}

std::string to_roman(int32_t n, std::span<const RomanPair> pairs) {
    if (n <= 0 || n >= 4000) return std::to_string(n);
    std::string out;
    for (const RomanPair& p : pairs) {
        // 1994 takes "m", "cm", "xc" and "iv" in turn, leaving 994, 94, 4 and 0. The limit of 3999
        // keeps "m" to three repeats.
        while (n >= p.value) {
            out.append(p.letters);
            n -= p.value;
        }
    }
    return out;
}

SymbolMarker symbol_marker(float ascent) {
    // A NaN, infinite, negative or huge ascent counts as 0, which makes side and drop 0 too; the
    // bound also keeps the integer products below from overflowing.
    const int32_t a = std::isfinite(ascent) && ascent > 0 && ascent < 1e6f
                          ? static_cast<int32_t>(std::lround(ascent))
                          : 0;
    // Multiplying before dividing matters in integers. An ascent of 16 gives 10 here, then a side
    // of 11 / 2 = 5 and a drop of 3 * 6 / 2 = 9.
    const int32_t two_thirds = a * 2 / 3;
    return {static_cast<float>((two_thirds + 1) / 2), static_cast<float>(3 * (a - two_thirds) / 2)};
}

std::string marker_text(uint32_t type, int32_t index) {
    switch (type) {
        case 8:
            return std::to_string(index);
        case 9: {
            std::string s = std::to_string(index);
            // Only one-character text is padded: 7 becomes "07", while 12 and -3 stay as they are.
            if (s.size() == 1) s.insert(0, "0");
            return s;
        }
        case 16:
        case 18:
            return to_alpha(index, lower_latin());
        case 20:
        case 21:
            return to_alpha(index, upper_latin());
        case 17:
            return to_alpha(index, lower_greek());
        case 19:
            return to_roman(index, lower_roman());
        case 22:
            return to_roman(index, upper_roman());
        default:
            return {};
    }
}

}  // namespace vireolay::num_cvt
