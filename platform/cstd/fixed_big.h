#pragma once
// Unsigned integers of a fixed number of 32-bit limbs that work in constant
// expressions too: the table of powers of ten is built with them at
// compile time, and the shortest digits' exact comparisons use them at run
// time.
#include <bit>
#include <cstdint>

#include "platform/system/fatal.h"

namespace cstd {

// Up to 40 32-bit limbs, least significant first: enough for 5^324 * 2^64,
// 2^1078 * 2^64 and the 2^1100 that the reciprocals of powers of five are
// cut from.
struct FixedBig {
    static constexpr int kLimbs = 40;
    uint32_t limb[kLimbs] = {};
    int size = 0;

    constexpr explicit FixedBig(uint64_t v) {
        while (v != 0) {
            limb[size++] = static_cast<uint32_t>(v);
            v >>= 32;
        }
    }

    constexpr void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            const uint64_t t = uint64_t{limb[i]} * factor + carry;
            limb[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) push(static_cast<uint32_t>(carry));
    }

    // Divides by `d` in place, dropping the remainder; answers whether the
    // remainder was zero.
    constexpr bool divide(uint32_t d) {
        uint64_t rest = 0;
        for (int i = size - 1; i >= 0; --i) {
            const uint64_t t = (rest << 32) | limb[i];
            limb[i] = static_cast<uint32_t>(t / d);
            rest = t % d;
        }
        while (size > 0 && limb[size - 1] == 0) --size;
        return rest == 0;
    }

    constexpr void shift_left(int32_t bits) {
        const int words = bits / 32;
        const int rest = bits % 32;
        if (size == 0) return;
        if (size + words + 1 > kLimbs) platform::fatal_stop("cstd::FixedBig: number too large");
        for (int i = size - 1; i >= 0; --i) limb[i + words] = limb[i];
        for (int i = 0; i < words; ++i) limb[i] = 0;
        size += words;
        if (rest != 0) {
            uint32_t carry = 0;
            for (int i = words; i < size; ++i) {
                const uint32_t next = limb[i] >> (32 - rest);
                limb[i] = (limb[i] << rest) | carry;
                carry = next;
            }
            if (carry != 0) push(carry);
        }
    }

    constexpr void multiply_pow5(int32_t n) {
        for (; n >= 13; n -= 13) multiply(1220703125u);  // 5^13
        uint32_t rest = 1;
        for (; n > 0; --n) rest *= 5;
        multiply(rest);
    }

    constexpr int bit_length() const {
        if (size == 0) return 0;
        return 32 * (size - 1) + 32 - std::countl_zero(limb[size - 1]);
    }

    // Bits [from, from + 64) as an integer.
    constexpr uint64_t bits_at(int from) const {
        uint64_t v = 0;
        for (int b = 63; b >= 0; --b) {
            const int at = from + b;
            const uint32_t bit = at / 32 < size ? (limb[at / 32] >> (at % 32)) & 1 : 0;
            v = (v << 1) | bit;
        }
        return v;
    }

    // Whether any bit below `bits` is set.
    constexpr bool any_below(int bits) const {
        for (int b = 0; b < bits; ++b) {
            if ((limb[b / 32] >> (b % 32)) & 1) return true;
        }
        return false;
    }

    constexpr void push(uint32_t v) {
        if (size == kLimbs) platform::fatal_stop("cstd::FixedBig: number too large");
        limb[size++] = v;
    }
};

constexpr int compare(const FixedBig& a, const FixedBig& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace cstd
