#pragma once
// Bit scans of 64-bit words in the machine's word size.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace korva {

// The position of the lowest set bit of `x`, which must not be 0. A 32-bit
// build has no 64-bit scan and calls a library routine for std::countr_zero
// of a 64-bit word; there the halves are scanned.
[[gnu::always_inline]] constexpr uint32_t lowest_set_bit(uint64_t x) {
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        const uint32_t low = uint32_t(x);
        return low != 0 ? uint32_t(std::countr_zero(low))
                        : 32 + uint32_t(std::countr_zero(uint32_t(x >> 32)));
    } else {
        return uint32_t(std::countr_zero(x));
    }
}

}  // namespace korva
