#include "korva/korva_vm/base/hashing.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#if !defined(__SIZEOF_INT128__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/system/random.h"

namespace korva {

StringHasher::StringHasher(uint64_t multiplier) {
    k_ = multiplier % kHashPrime;
    if (k_ < 2) k_ += 2;
    small_powers_[0] = 1;
    for (uint32_t i = 1; i < kTablePowers; ++i)
        small_powers_[i] = mul_mod_prime(small_powers_[i - 1], k_);
    square_powers_[0] = k_;
    for (int i = 1; i < 64; ++i)
        square_powers_[i] = mul_mod_prime(square_powers_[i - 1], square_powers_[i - 1]);
#ifdef __SIZEOF_INT128__
    for (uint32_t j = 0; j < 7; ++j) {
        const uint64_t power = small_powers_[7 - j];
        uint64_t term = power;
        for (uint32_t b = 0; b < 256; ++b) {
            byte_terms_[j][b] = term;
            term = add_mod_prime(term, power);
        }
    }
#endif
}

#ifndef __SIZEOF_INT128__
namespace {

// Bytes per step of the hash without 128-bit integers: the sums below stay
// under 2^46 (low) and 2^43 (high).
constexpr size_t kHalvesStep = 64;

#ifdef __SSE2__
// Two products of 32 x 32 -> 64 bits read lanes 0 and 2 of their operands:
// the low halves of the two powers at `powers` as loaded (their high halves
// after a shift) with the units in lanes 0 and 2 of `c`.
inline void sum_two(__m128i& lows, __m128i& highs, __m128i c, const uint64_t* powers) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(powers));
    lows = _mm_add_epi64(lows, _mm_mul_epu32(p, c));
    highs = _mm_add_epi64(highs, _mm_mul_epu32(_mm_srli_epi64(p, 32), c));
    // Each product joins its sum at once: left to itself the compiler takes
    // all of a round's products first and spills them (only eight vector
    // registers are there at 32 bits).
    asm("" : "+x"(lows), "+x"(highs));
}

// Four units c0 .. c3 in 32-bit lanes, with the powers of the last four
// places at `powers` (c3's first): (c1, c0) go with the pair at powers + 2,
// (c3, c2) with the pair at powers.
inline void sum_four(__m128i& lows, __m128i& highs, __m128i c, const uint64_t* powers) {
    sum_two(lows, highs, _mm_shuffle_epi32(c, _MM_SHUFFLE(0, 0, 0, 1)), powers + 2);
    sum_two(lows, highs, _mm_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 2, 3)), powers);
}

// The eight bytes in the low half of `bytes`, each plus one, with the
// powers of their places at `powers` (the last byte's first).
inline void sum_eight(__m128i& lows, __m128i& highs, __m128i bytes, const uint64_t* powers) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_add_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_set1_epi16(1));
    sum_four(lows, highs, _mm_unpacklo_epi16(words, zero), powers + 4);
    sum_four(lows, highs, _mm_unpackhi_epi16(words, zero), powers);
}
#endif

// The sums of (b_j + 1) * K^(n - 1 - j) over n <= kHalvesStep bytes by the
// halves of the powers: `low` of the products with the low 32 bits,
// `high` of those with the high 29.
inline void sum_by_halves(const uint64_t* pow, const uint8_t* b, size_t n, uint64_t& low,
                          uint64_t& high) {
    size_t j = 0;
    low = 0;
    high = 0;
#ifdef __SSE2__
    // Byte j's place is n - 1 - j: a group of bytes from j reads the powers
    // from pow + n - j - (its size).
    __m128i lows = _mm_setzero_si128(), highs = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        sum_eight(lows, highs, bytes, pow + (n - j - 8));
        sum_eight(lows, highs, _mm_srli_si128(bytes, 8), pow + (n - j - 16));
    }
    if (j + 8 <= n) {
        sum_eight(lows, highs, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + j)),
                  pow + (n - j - 8));
        j += 8;
    }
    if (j + 4 <= n) {
        uint32_t word;
        std::memcpy(&word, b + j, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i words =
            _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), zero), _mm_set1_epi16(1));
        sum_four(lows, highs, _mm_unpacklo_epi16(words, zero), pow + (n - j - 4));
        j += 4;
    }
    alignas(16) uint64_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), lows);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2), highs);
    low = lanes[0] + lanes[1];
    high = lanes[2] + lanes[3];
#endif
    for (; j < n; ++j) {
        const uint64_t p = pow[n - 1 - j];
        const uint32_t c = uint32_t(b[j]) + 1;
        low += uint64_t(c) * uint32_t(p);
        high += uint64_t(c) * uint32_t(p >> 32);
    }
}

}  // namespace
#endif

uint64_t StringHasher::hash(uint64_t state, const uint8_t* bytes, size_t length) const {
    uint64_t h = state;
    size_t i = 0;
#ifdef __SIZEOF_INT128__
    // Eight bytes per block: h * K^8 + sum of (b_j + 1) * K^(7 - j), the
    // terms read from the byte tables (each below the prime, so the eight sum
    // below 2^64), the products with h taken in 128 bits.
    using Wide = unsigned __int128;
    const uint64_t* pow = small_powers_;
    const auto reduce = [](Wide acc) {
        uint64_t r = (uint64_t(acc) & kHashPrime) + uint64_t(acc >> 61);
        r = (r & kHashPrime) + (r >> 61);
        return r >= kHashPrime ? r - kHashPrime : r;
    };
    const auto block_sum = [this](const uint8_t* b) {
        return byte_terms_[0][b[0]] + byte_terms_[1][b[1]] + byte_terms_[2][b[2]] +
               byte_terms_[3][b[3]] + byte_terms_[4][b[4]] + byte_terms_[5][b[5]] +
               byte_terms_[6][b[6]] + (uint64_t(b[7]) + 1);
    };
    // Two blocks per reduction: h * K^16 + first * K^8 + second, the first
    // sum folded below 2^61 + 8 so that the whole stays under 2^124.
    for (; i + 16 <= length; i += 16) {
        const uint64_t first = block_sum(bytes + i);
        const uint64_t second = block_sum(bytes + i + 8);
        const uint64_t folded = (first & kHashPrime) + (first >> 61);
        h = reduce(Wide(h) * pow[16] + Wide(folded) * pow[8] + second);
    }
    if (i + 8 <= length) {
        h = reduce(Wide(h) * pow[8] + block_sum(bytes + i));
        i += 8;
    }
    // The last 0..7 bytes the same way, at the last places of a block:
    // h * K^n + sum of (b_j + 1) * K^(n - 1 - j).
    if (const size_t n = length - i; n != 0) {
        const uint8_t* b = bytes + i;
        uint64_t sum = uint64_t(b[n - 1]) + 1;
        for (size_t j = 0; j + 1 < n; ++j) sum += byte_terms_[8 - n + j][b[j]];
        return reduce(Wide(h) * pow[n] + sum);
    }
    return h;
#else
    // Without 128-bit integers, up to 64 bytes per step: h * K^n + sum of
    // (b_j + 1) * K^(n - 1 - j), the sum taken by the 32-bit halves of the
    // powers (each product one 32 x 32 -> 64 multiplication) and reduced
    // once per step, where the byte-wise chain needs a full modular product
    // per byte.
    static_assert(kHalvesStep <= kTablePowers);
    const uint64_t* pow = small_powers_;
    auto step = [pow](uint64_t state, const uint8_t* b, size_t n) {
        uint64_t low, high;
        sum_by_halves(pow, b, n, low, high);
        // high * 2^32 = (high >> 29) * 2^61 + (high mod 2^29) * 2^32, and
        // 2^61 is 1 modulo the prime.
        uint64_t sum = low + ((high & ((uint64_t(1) << 29) - 1)) << 32) + (high >> 29);
        sum = (sum & kHashPrime) + (sum >> 61);
        if (sum >= kHashPrime) sum -= kHashPrime;
        // A new string's hash starts from 0, whose product is 0.
        return state == 0 ? sum : add_mod_prime(mul_mod_prime(state, pow[n]), sum);
    };
    for (; i + kHalvesStep <= length; i += kHalvesStep) h = step(h, bytes + i, kHalvesStep);
    if (i != length) h = step(h, bytes + i, length - i);
    return h;
#endif
}

uint64_t StringHasher::power(uint64_t n) const {
    if (n < kTablePowers) return small_powers_[n];
    uint64_t result = 1;
    for (int i = 0; n != 0; ++i, n >>= 1)
        if (n & 1) result = mul_mod_prime(result, square_powers_[i]);
    return result;
}

uint64_t random_u64() {
    uint64_t v = 0;
    if (platform::random_bytes(reinterpret_cast<uint8_t*>(&v), sizeof v)) return v;
    static std::atomic<uint64_t> counter{0};
    uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return splitmix64_finish(t ^ reinterpret_cast<uintptr_t>(&v) ^ (counter++ << 40));
}

namespace {

// Each thread draws its pair once; taking it advances the thread's k0.
struct ThreadKeys {
    uint64_t k0 = random_u64();
    uint64_t k1 = random_u64();
};

SipKeys take_thread_keys() {
    thread_local ThreadKeys keys;
    SipKeys taken{keys.k0, keys.k1};
    keys.k0 += 1;
    return taken;
}

}  // namespace

SipKeys process_sip_keys() {
    static const SipKeys keys = take_thread_keys();
    return keys;
}

}  // namespace korva
