#pragma once
// Shortest decimal digits of a double.
//
// For a positive finite x, `shortest_decimal` finds the decimal d * 10^e
// with the fewest significant digits that reads back as x (round to
// nearest, ties to even), and among those of that length the one nearest
// to x (on an exact tie, the one with the even last digit). It works on
// integers alone, so a 32-bit build gives the same digits as a 64-bit one.
#include <cstdint>

#include "platform/cstd/power_of_ten.h"

namespace json::detail {

struct Decimal {
    uint64_t digits = 0;   // may end in zeros
    int32_t exponent = 0;  // of the last digit: the value is digits * 10^exponent
};

// x must be positive and finite.
Decimal shortest_decimal(double x);

// Exposed for tests.
using cstd::kLeastPower;
using cstd::kMostPower;
using cstd::multiply_64;
using cstd::power_of_ten;
using cstd::PowerOfTen;
using cstd::U128;

// floor(log10(2^q)) and floor(log10(3 * 2^(q - 2))) for the binary
// exponents of doubles (-1076..971).
int32_t floor_log10_pow2(int32_t q);
int32_t floor_log10_three_quarters_pow2(int32_t q);

// The sign of m * 2^a - n * 10^k, exactly, for m and n below 2^64 and
// the generator's a and k (-1076 <= a <= 969, k within a few of
// a * log10(2)).
int compare_scaled(uint64_t m, int32_t a, uint64_t n, int32_t k);

}  // namespace json::detail
