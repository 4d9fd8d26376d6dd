#include "korva/korva_vm/base/hashing.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#ifdef __SSE2__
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
#ifdef __SSE2__
    // The lower three digits in [-2^15, 2^15), each borrow carried up, so
    // that the digits of the last place come last.
    for (uint32_t m = 0; m < kStepBytes + 8; ++m) {
        uint64_t rest = m < kStepBytes ? small_powers_[kStepBytes - 1 - m] : 0;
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

namespace {

// A step's sum, (b_j + 1) * K^(n - 1 - j) over the step's n bytes, modulo
// the prime (the sums stay far inside their words: below 2^31 by digits,
// 2^48 by halves).
constexpr size_t kStep = StringHasher::kStepBytes;
constexpr size_t kColumns = kStep + 8;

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

// Eight bytes a round, widened to 16 bits with one added: one multiply-add
// per digit of the powers takes the products of all eight (each pair of
// lanes summed), 32-bit lanes collect the rounds, and the four digit sums
// are joined once: sum = S0 + S1 * 2^16 + S2 * 2^32 + S3 * 2^48. Byte j's
// digits sit in column kStep - n + j; the lanes past the text meet the zero
// columns, so their ones add nothing.
uint64_t step_sum(const int16_t (*digits)[kColumns], const uint8_t* b, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    // Digit d of byte j's power at first[d * kColumns + j].
    const int16_t* first = digits[0] + (kStep - n);
    const auto at = [first](size_t d, size_t j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + d * kColumns + j));
    };
    // Eight bytes (16-bit lanes) at place j, their products added to the
    // sums.
    const auto round = [&](__m128i bytes, size_t j) {
        const __m128i units = _mm_add_epi16(bytes, one);
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(units, at(0, j)));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(units, at(1, j)));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(units, at(2, j)));
        s3 = _mm_add_epi32(s3, _mm_madd_epi16(units, at(3, j)));
    };
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        round(_mm_unpacklo_epi8(bytes, zero), j);
        round(_mm_unpackhi_epi8(bytes, zero), j + 8);
    }
    if (j + 8 <= n) {
        round(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + j)), zero), j);
        j += 8;
    }
    // The last 1 .. 7 bytes; the lanes past them meet the zero columns.
    if (j < n) round(_mm_unpacklo_epi8(tail_bytes(b + j, n - j), zero), j);
    // The four lanes of each sum added across, all four at once: S0 .. S3
    // in the lanes of one vector. Each lane is at most 2^28 in size (16
    // rounds of two products of 256 by 2^15), so each digit sum 2^30.
    const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(s0, s1), _mm_unpackhi_epi32(s0, s1));
    const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(s2, s3), _mm_unpackhi_epi32(s2, s3));
    const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
    const int64_t sum0 = _mm_cvtsi128_si32(sums);
    const int64_t sum1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 2, 1, 1)));
    const int64_t sum2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 2, 1, 2)));
    const int64_t top = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 2, 1, 3)));
    // S3 * 2^48 = (S3 >> 13) * 2^61 + (S3 mod 2^13) * 2^48, and 2^61 is 1
    // modulo the prime; the whole stays inside 2^63 in size.
    const int64_t total = sum0 + sum1 * (int64_t(1) << 16) + sum2 * (int64_t(1) << 32) +
                          (top >> 13) + ((top & 0x1FFF) << 48);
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
        low += (uint64_t(b[j]) + 1) * uint32_t(p);
        high += (uint64_t(b[j]) + 1) * uint32_t(p >> 32);
    }
    // high * 2^32 = (high >> 29) * 2^61 + (high mod 2^29) * 2^32.
    uint64_t sum = low + ((high & ((uint64_t(1) << 29) - 1)) << 32) + (high >> 29);
    sum = (sum & kHashPrime) + (sum >> 61);
    return sum >= kHashPrime ? sum - kHashPrime : sum;
}
#endif

}  // namespace

// Up to kStep bytes a step: h * K^n + sum of (b_j + 1) * K^(n - 1 - j),
// the sum taken by parts of the powers small enough for vector or word
// products and reduced once a step, where the byte-wise chain needs a full
// modular product per byte.
uint64_t StringHasher::step(uint64_t h, const uint8_t* bytes, size_t n) const {
    static_assert(kStep < kTablePowers);
#ifdef __SSE2__
    const uint64_t sum = step_sum(place_digits_, bytes, n);
#else
    const uint64_t sum = step_sum(small_powers_, bytes, n);
#endif
    // A new string's hash starts from 0, whose product is 0.
    return h == 0 ? sum : add_mod_prime(mul_mod_prime(h, small_powers_[n]), sum);
}

uint64_t StringHasher::hash(uint64_t state, const uint8_t* bytes, size_t length) const {
    // Most texts are one step long; the walk over steps holds registers of
    // its own.
    if (length <= kStep) return length == 0 ? state : step(state, bytes, length);
    return steps(state, bytes, length);
}

uint64_t StringHasher::steps(uint64_t h, const uint8_t* bytes, size_t length) const {
    size_t i = 0;
    for (; i + kStep <= length; i += kStep) h = step(h, bytes + i, kStep);
    if (i != length) h = step(h, bytes + i, length - i);
    return h;
}

uint64_t StringHasher::power(uint64_t n) const {
    if (n < kTablePowers) return small_powers_[n];
    if (n <= 2 * kStepBytes)
        return mul_mod_prime(small_powers_[kStepBytes], small_powers_[n - kStepBytes]);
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
