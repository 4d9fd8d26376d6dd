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
#else
    // Column m holds K^(63 - m) as four signed 16-bit digits (the lower
    // three in [-2^15, 2^15), each borrow carried up), so that the digits
    // of the last place come last; columns 64 .. 71 are 0, for the lanes
    // past the end of a short group.
    for (uint32_t m = 0; m < 72; ++m) {
        uint64_t rest = m < 64 ? small_powers_[63 - m] : 0;
        for (uint32_t d = 0; d < 4; ++d) {
            int32_t digit = int32_t(rest & 0xFFFF);
            rest >>= 16;
            if (d < 3 && digit >= 0x8000) {
                digit -= 0x10000;
                rest += 1;
            }
            place_digits_[d][m] = int16_t(digit);
        }
    }
#endif
}

#ifndef __SIZEOF_INT128__
namespace {

// Bytes per step of the hash without 128-bit integers (the sums of a step
// stay far inside their words: below 2^30 by digits, 2^46 by halves).
constexpr size_t kWordStep = 64;

#ifdef __SSE2__
// The `t` bytes (1 to 7) at p in the low lanes of a vector, zero above, read
// by two loads inside the text that overlap: the shifted second one puts
// the bytes they share where the first has them.
inline __m128i tail_bytes(const uint8_t* p, size_t t) {
    if (t >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + t - 4, 4);
        const __m128i shift = _mm_cvtsi32_si128(int(8 * (t - 4)));
        return _mm_or_si128(_mm_cvtsi32_si128(int(first)),
                            _mm_sll_epi64(_mm_cvtsi32_si128(int(last)), shift));
    }
    uint32_t v = p[0];
    if (t >= 2) {
        uint16_t first, last;
        std::memcpy(&first, p, 2);
        std::memcpy(&last, p + t - 2, 2);
        v = first | uint32_t(last) << (8 * (t - 2));
    }
    return _mm_cvtsi32_si128(int(v));
}

// The sum of (b_j + 1) * K^(n - 1 - j) over n <= kWordStep bytes, modulo
// the prime. Eight bytes a round, widened to 16 bits: one multiply-add per
// digit of the powers takes the products of all eight (each pair of lanes
// summed), 32-bit lanes collect the rounds, and the four digit sums are
// joined once: sum = S0 + S1 * 2^16 + S2 * 2^32 + S3 * 2^48. Byte j's
// digits sit in column 64 - n + j.
uint64_t step_sum(const int16_t (*digits)[72], const uint8_t* b, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    // Eight units (bytes plus one, 16 bits each) with their digits.
    const auto round = [&](__m128i units, size_t column) {
        const auto digit_row = [&](size_t d) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits[d] + column));
        };
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(units, digit_row(0)));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(units, digit_row(1)));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(units, digit_row(2)));
        s3 = _mm_add_epi32(s3, _mm_madd_epi16(units, digit_row(3)));
    };
    const auto low_units = [&](__m128i bytes) {
        return _mm_add_epi16(_mm_unpacklo_epi8(bytes, zero), one);
    };
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        round(low_units(bytes), 64 - n + j);
        round(_mm_add_epi16(_mm_unpackhi_epi8(bytes, zero), one), 64 - n + j + 8);
    }
    if (j + 8 <= n) {
        round(low_units(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + j))), 64 - n + j);
        j += 8;
    }
    if (j < n) {
        // The last 1 .. 7 bytes; the lanes past them meet the zero columns
        // past 63.
        round(low_units(tail_bytes(b + j, n - j)), 64 - n + j);
    }
    // Each lane is below 2^27 in size, so each digit sum below 2^29.
    const auto lanes_sum = [](__m128i v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return int64_t(_mm_cvtsi128_si32(v));
    };
    const int64_t top = lanes_sum(s3);
    // S3 * 2^48 = (S3 >> 13) * 2^61 + (S3 mod 2^13) * 2^48, and 2^61 is 1
    // modulo the prime; the whole stays inside 2^63 in size.
    const int64_t total = lanes_sum(s0) + lanes_sum(s1) * (int64_t(1) << 16) +
                          lanes_sum(s2) * (int64_t(1) << 32) + (top >> 13) + ((top & 0x1FFF) << 48);
    int64_t folded = (total & int64_t(kHashPrime)) + (total >> 61);
    if (folded < 0) folded += int64_t(kHashPrime);
    return uint64_t(folded) >= kHashPrime ? uint64_t(folded) - kHashPrime : uint64_t(folded);
}
#else
// The same sum by the 32-bit halves of the powers: `low` of the products
// with the low 32 bits, `high` of those with the high 29.
uint64_t step_sum(const uint64_t* pow, const uint8_t* b, size_t n) {
    uint64_t low = 0, high = 0;
    for (size_t j = 0; j < n; ++j) {
        const uint64_t p = pow[n - 1 - j];
        const uint32_t c = uint32_t(b[j]) + 1;
        low += uint64_t(c) * uint32_t(p);
        high += uint64_t(c) * uint32_t(p >> 32);
    }
    // high * 2^32 = (high >> 29) * 2^61 + (high mod 2^29) * 2^32.
    uint64_t sum = low + ((high & ((uint64_t(1) << 29) - 1)) << 32) + (high >> 29);
    sum = (sum & kHashPrime) + (sum >> 61);
    return sum >= kHashPrime ? sum - kHashPrime : sum;
}
#endif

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
    // (b_j + 1) * K^(n - 1 - j), the sum taken by parts of the powers small
    // enough for word products and reduced once per step, where the
    // byte-wise chain needs a full modular product per byte.
    static_assert(kWordStep <= 64 && kWordStep < kTablePowers);
    const uint64_t* pow = small_powers_;
#ifdef __SSE2__
    const auto sum_of = [this](const uint8_t* b, size_t n) {
        return step_sum(place_digits_, b, n);
    };
#else
    const auto sum_of = [pow](const uint8_t* b, size_t n) { return step_sum(pow, b, n); };
#endif
    const auto step = [&](uint64_t state, const uint8_t* b, size_t n) {
        const uint64_t sum = sum_of(b, n);
        // A new string's hash starts from 0, whose product is 0.
        return state == 0 ? sum : add_mod_prime(mul_mod_prime(state, pow[n]), sum);
    };
    for (; i + kWordStep <= length; i += kWordStep) h = step(h, bytes + i, kWordStep);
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
