#pragma once
// Shortest decimal digits of a double.
//
// For a positive finite x, `shortest_decimal` finds the decimal d * 10^e
// with the fewest significant digits that reads back as x (round to
// nearest, ties to even), and among those of that length the one nearest
// to x (on an exact tie, the one with the even last digit). It works on
// integers alone, with 64 x 64 -> 128-bit products written out in 32-bit
// halves, so a 32-bit build gives the same digits as a 64-bit one.
#include <cstdint>

namespace json::detail {

struct Decimal {
    uint64_t digits = 0;   // may end in zeros
    int32_t exponent = 0;  // of the last digit: the value is digits * 10^exponent
};

// x must be positive and finite.
Decimal shortest_decimal(double x);

// Exposed for tests.
struct U128 {
    uint64_t hi = 0;
    uint64_t lo = 0;
};
inline U128 multiply_64(uint64_t a, uint64_t b) {
    const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
    const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // The middle column: at most three 32-bit parts, so no overflow.
    const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
            (middle << 32) | static_cast<uint32_t>(p00)};
}

// 10^p, rounded up, as g * 2^binary_exponent with 2^127 <= g < 2^128, for
// the p the generator uses (kLeastPower..kMostPower).
struct PowerOfTen {
    U128 g;
    int32_t binary_exponent = 0;
};
constexpr int32_t kLeastPower = -292;
constexpr int32_t kMostPower = 324;
PowerOfTen power_of_ten(int32_t p);

// floor(log10(2^q)) and floor(log10(3 * 2^(q - 2))) for the binary
// exponents of doubles (-1076..971).
int32_t floor_log10_pow2(int32_t q);
int32_t floor_log10_three_quarters_pow2(int32_t q);

// The sign of m * 2^a - n * 10^k, exactly, for m and n below 2^64 and
// the generator's a and k (-1076 <= a <= 969, k within a few of
// a * log10(2)).
int compare_scaled(uint64_t m, int32_t a, uint64_t n, int32_t k);

}  // namespace json::detail
