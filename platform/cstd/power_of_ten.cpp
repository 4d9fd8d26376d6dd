#include "platform/cstd/power_of_ten.h"

#include "platform/cstd/fixed_big.h"

namespace cstd {
namespace {

// The top 128 bits of v (which has at least 128), rounded up when bits
// below them are set or `inexact`, as a PowerOfTen of v * 2^scale.
constexpr PowerOfTen top_bits(const FixedBig& v, int32_t scale, bool inexact) {
    const int drop = v.bit_length() - 128;
    PowerOfTen r;
    r.g.hi = v.bits_at(drop + 64);
    r.g.lo = v.bits_at(drop);
    r.binary_exponent = scale + drop;
    if (inexact || v.any_below(drop)) {
        if (++r.g.lo == 0 && ++r.g.hi == 0) {
            r.g.hi = uint64_t{1} << 63;
            ++r.binary_exponent;
        }
    }
    return r;
}

// Every power: 10^p = 5^p * 2^p for p >= 0, from 5^p shifted to at least
// 128 bits; 10^-n = 2^-n * 2^-M * (2^M / 5^n), from floor(2^M / 5^n) by n
// divisions by five (never exact, so always rounded up).
constexpr std::array<PowerOfTen, kPowerCount> make_powers() {
    std::array<PowerOfTen, kPowerCount> table{};
    FixedBig five(1);
    for (int32_t p = 0; p <= kMostPower; ++p) {
        FixedBig v = five;
        const int short_by = 128 - v.bit_length();
        if (short_by > 0) v.shift_left(short_by);
        const int32_t shifted = short_by > 0 ? short_by : 0;
        table[static_cast<size_t>(p - kLeastPower)] = top_bits(v, p - shifted, false);
        five.multiply(5);
    }
    constexpr int32_t kM = 1100;
    FixedBig reciprocal(1);
    reciprocal.shift_left(kM);
    for (int32_t n = 1; n <= -kLeastPower; ++n) {
        reciprocal.divide(5);
        table[static_cast<size_t>(-n - kLeastPower)] = top_bits(reciprocal, -n - kM, true);
    }
    return table;
}

}  // namespace

constexpr std::array<PowerOfTen, kPowerCount> kPowersOfTen = make_powers();

PowerOfTen power_of_ten(int32_t p) {
    if (p < kLeastPower || p > kMostPower) platform::fatal_stop("cstd::power_of_ten: out of range");
    return kPowersOfTen[static_cast<size_t>(p - kLeastPower)];
}

}  // namespace cstd
