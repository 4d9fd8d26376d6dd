#pragma once
// Decimal text to double, correctly rounded (to nearest, ties to even) on
// every build, in one pass over the text and without allocating. The first
// 19 significant digits gather into an integer as the text is read; one
// product with a 128-bit power of ten settles nearly every value, exact
// integer arithmetic the few that lie next to a midpoint between two
// doubles, and the rest goes to the standard library's reader, whose answer
// on x87 builds (where it may round twice) is checked against the decimal
// exactly and moved to the nearest double when it is one step off.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/cstd/power_of_ten.h"

namespace cstd {

// `text` is digits with an optional point and fraction (at least one digit
// in all), then an optional exponent ("e" or "E", an optional sign, digits);
// no sign, no white space. Values past the largest double give infinity,
// values below half the least one give zero. Nothing when `text` is not
// such a decimal as a whole.
std::optional<double> decimal_to_double(std::string_view text);

// Digits read eight bytes at a time: `word` is eight bytes of text loaded
// little-endian (the first byte lowest).
inline constexpr uint64_t kEightZeros = 0x3030303030303030ull;

// How many of the bytes that start `word` are ASCII digits, up to the first
// byte that is not one (8 when all are).
inline int32_t leading_digit_count(uint64_t word) {
    // A digit's byte is 0..9 after the xor; any other byte has a high nibble
    // or carries out of its low one when 6 is added.
    const uint64_t t = word ^ kEightZeros;
    const uint64_t other =
        (t | ((t & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull)) & 0xF0F0F0F0F0F0F0F0ull;
    return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of eight ASCII digits (the first digit in the lowest byte).
inline uint32_t eight_digit_value(uint64_t v) {
    v -= kEightZeros;
    v = v * 10 + (v >> 8);  // pairs in every other byte
    v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
         ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
        32;
    return uint32_t(v);
}

// The value of the first n (1 to 8) bytes of `word`, which are digits: they
// move to the top bytes and read as eight with leading zeros.
inline uint32_t leading_digits_value(uint64_t word, int32_t n) {
    return eight_digit_value(n == 8 ? word : ((word ^ kEightZeros) << (64 - 8 * n)) | kEightZeros);
}

inline constexpr uint64_t kDigitPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

// `value` with the first n (1 to 8) digits of `word` appended; it wraps
// past 2^64.
inline uint64_t append_digits(uint64_t value, uint64_t word, int32_t n) {
    return value * kDigitPowersOfTen[n] + leading_digits_value(word, n);
}

namespace detail {
#if !(defined(__i386__) && !defined(__SSE2_MATH__))
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
#endif

// Sets `value` to mantissa * 2^exponent for a mantissa of 53 bits, or 2^53
// where rounding carried out of them, when that is a normal double; false
// otherwise.
[[gnu::always_inline]] inline bool normal_double(uint64_t mantissa, int32_t exponent,
                                                 double& value) {
    if (mantissa == uint64_t{1} << 53) {
        mantissa >>= 1;
        ++exponent;
    }
    const int32_t biased = exponent + 52 + 1023;
    if (biased < 1 || biased > 2046) return false;
    value =
        std::bit_cast<double>((uint64_t(biased) << 52) | (mantissa & ((uint64_t{1} << 52) - 1)));
    return true;
}

// Sets `value` to the correctly rounded w * 10^scale (w non-zero) from one
// product with the power of ten rounded up to 128 bits, in integers alone;
// false when the product cannot tell which side of a midpoint between two
// doubles the value lies on, or the result is not a normal double.
[[gnu::always_inline]] inline bool product_reading(uint64_t w, int64_t scale, double& value) {
    if (scale < kLeastPower || scale > kMostPower) return false;
    const PowerOfTen& power = kPowersOfTen[size_t(scale - kLeastPower)];
    const int32_t z = std::countl_zero(w);
    const uint64_t m = w << z;
    // P = m * g in 192 bits: top_high, top_low and low.lo, most
    // significant first (P >= 2^190). 10^scale lies in ((g - 1) * 2^e,
    // g * 2^e], so the value times 2^(z - e) lies in (P - m, P], less than
    // 2^64 below P.
    const U128 high = multiply_64(m, power.g.hi);
    const U128 low = multiply_64(m, power.g.lo);
    const uint64_t top_low = high.lo + low.hi;
    const uint64_t top_high = high.hi + (top_low < high.lo ? 1 : 0);
    // The 53 bits kept are the top ones of top_high (63 or 64 bits long);
    // the `cut` bits below them in top_high and all of top_low decide the
    // rounding. The only midpoint between two doubles that the interval
    // can hold is where those bits read exactly one half: then nothing.
    // Otherwise P rounds as the value does, and a set half bit rounds up.
    const int32_t cut = 11 - std::countl_zero(top_high);
    const uint64_t half = uint64_t{1} << (cut - 1);
    const uint64_t rest = top_high & ((half << 1) - 1);
    if (top_low == 0 && rest == half) return false;
    return normal_double((top_high >> cut) + (rest >= half ? 1 : 0),
                         128 + cut + power.binary_exponent - z, value);
}

// The reading in exact integer arithmetic, for values next to a midpoint.
bool exact_decimal(uint64_t digits, int64_t scale, double& value);
}  // namespace detail

// Sets `value` to the double nearest to digits * 10^scale, where `digits`
// holds all the significant digits of a decimal (at most 19) gathered into
// an integer, as read_decimal settles nearly every such value; false for
// the few that it reads from the text itself (next to a midpoint between
// two doubles, or outside the normal range): the caller then hands the text
// to read_decimal. (A flag and a double rather than an optional, which
// callers would store in two pieces and load back as one.)
[[gnu::always_inline]] inline bool quick_decimal(uint64_t digits, int64_t scale, double& value) {
    if (digits == 0) {
        value = 0.0;
        return true;
    }
#if !(defined(__i386__) && !defined(__SSE2_MATH__))
    // Both factors exact doubles: one operation rounds correctly. Not
    // where the registers are wider than a double, which would round
    // twice.
    if (digits <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const double w = double(digits);
        value = scale < 0 ? w / detail::kExactPowersOfTen[-scale]
                          : w * detail::kExactPowersOfTen[scale];
        return true;
    }
#endif
    return detail::product_reading(digits, scale, value) ||
           detail::exact_decimal(digits, scale, value);
}

// The longest decimal of that form at the start of `text`, read the same
// way, with what a stricter grammar checks of it. An exponent mark without
// digits after it ends the decimal before the mark.
struct DecimalRead {
    double value = 0;
    size_t size = 0;            // bytes read; 0 when no decimal starts the text
    size_t integer_digits = 0;  // digits before the point, leading zeros included
    size_t fraction_digits = 0;
    bool point = false;
    bool exponent = false;
};
DecimalRead read_decimal(std::string_view text);

}  // namespace cstd
