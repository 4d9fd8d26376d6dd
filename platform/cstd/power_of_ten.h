#pragma once
// Powers of ten to 128 bits, shared by the decimal reader and the shortest
// digits of the JSON writer, and the 64 x 64 -> 128-bit product they use,
// written out in 32-bit halves so that a 32-bit build gives the same bits.
#include <array>
#include <cstddef>
#include <cstdint>

namespace cstd {

struct U128 {
    uint64_t hi = 0;
    uint64_t lo = 0;
};
inline U128 multiply_64(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
    const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // The middle column: at most three 32-bit parts, so no overflow.
    const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
            (middle << 32) | static_cast<uint32_t>(p00)};
#endif
}

// 10^p, rounded up, as g * 2^binary_exponent with 2^127 <= g < 2^128, for
// kLeastPower <= p <= kMostPower: every power that a double's shortest
// digits or a decimal of up to 19 digits in the double range needs.
struct PowerOfTen {
    U128 g;
    int32_t binary_exponent = 0;
};
constexpr int32_t kLeastPower = -342;
constexpr int32_t kMostPower = 324;
constexpr size_t kPowerCount = static_cast<size_t>(kMostPower - kLeastPower + 1);
extern const std::array<PowerOfTen, kPowerCount> kPowersOfTen;
// Stops the process for a p outside the table.
PowerOfTen power_of_ten(int32_t p);

}  // namespace cstd
