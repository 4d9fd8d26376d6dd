#pragma once
// The hash functions of the engine: the polynomial content hash of string
// text (modulo 2^61 - 1), SipHash-1-3 with process-wide random keys, the
// seeded multiply-fold hash, and the SplitMix64 finaliser.
#include <cstddef>
#include <cstdint>

namespace korva {

// 64 x 64 -> 128-bit product: one multiplication where the compiler has
// 128-bit integers, four 32-bit halves at 32 bits.
inline void mul_64x64(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low) {
#ifdef __SIZEOF_INT128__
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    low = uint64_t(product);
    high = uint64_t(product >> 64);
#else
    uint64_t a_lo = uint32_t(a), a_hi = a >> 32, b_lo = uint32_t(b), b_hi = b >> 32;
    uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo, hh = a_hi * b_hi;
    uint64_t mid = (ll >> 32) + uint32_t(lh) + uint32_t(hl);
    low = (mid << 32) | uint32_t(ll);
    high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
#endif
}

inline constexpr uint64_t kHashPrime = (uint64_t(1) << 61) - 1;  // 2^61 - 1

// a * b mod 2^61 - 1 for a, b below the prime.
inline uint64_t mul_mod_prime(uint64_t a, uint64_t b) {
    uint64_t hi, lo;
    mul_64x64(a, b, hi, lo);
    uint64_t r = (lo & kHashPrime) + (lo >> 61) + (hi << 3);
    while (r >= kHashPrime) r -= kHashPrime;
    return r;
}
inline uint64_t add_mod_prime(uint64_t a, uint64_t b) {
    uint64_t r = a + b;
    return r >= kHashPrime ? r - kHashPrime : r;
}

// The polynomial content hash of WTF-8 text with a per-Heap multiplier K:
// hash(empty) = 0 and hash(x followed by y) = hash(x) * K^len(y) + hash(y).
class StringHasher {
  public:
    explicit StringHasher(uint64_t multiplier);
    uint64_t multiplier() const { return k_; }
    // Continues the hash `state` over `length` bytes.
    uint64_t hash(uint64_t state, const uint8_t* bytes, size_t length) const;
    // K^n mod 2^61 - 1: read from the table for n <= kStepBytes, one product
    // of two of its entries up to twice that (the lengths of short strings),
    // else square and multiply over K^(2^i).
    uint64_t power(uint64_t n) const;

  public:
    // Bytes per step of the hash: a step's sum is taken apart from the state
    // and joined to it by one product.
    static constexpr uint32_t kStepBytes = 128;

  private:
    static constexpr uint32_t kTablePowers = kStepBytes + 1;
    // The hash of n bytes (1 to kStepBytes) continued from h, and of any
    // length.
    uint64_t step(uint64_t h, const uint8_t* bytes, size_t n) const;
    [[gnu::noinline]] uint64_t steps(uint64_t h, const uint8_t* bytes, size_t length) const;
    uint64_t k_;
    uint64_t small_powers_[kTablePowers];
    uint64_t square_powers_[64];
#ifdef __SSE2__
    // Column m holds K^(kStepBytes - 1 - m) by signed 16-bit digits; the
    // eight columns past them are 0.
    alignas(16) int16_t place_digits_[4][kStepBytes + 8];
#endif
};

// The published SplitMix64 finaliser.
inline uint64_t splitmix64_finish(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// SipHash with C compression and D finalisation rounds over a stream of
// bytes fed in chunks; the engine uses SipHash-1-3.
template <int C, int D>
class SipHasher {
  public:
    SipHasher(uint64_t k0, uint64_t k1)
        : v0_(k0 ^ 0x736f6d6570736575ull),
          v1_(k1 ^ 0x646f72616e646f6dull),
          v2_(k0 ^ 0x6c7967656e657261ull),
          v3_(k1 ^ 0x7465646279746573ull) {}
    // A hasher keyed with the process-wide key pair.
    static SipHasher with_process_keys();

    void write(const void* data, size_t length) {
        auto* p = static_cast<const uint8_t*>(data);
        total_ += length;
        while (length > 0 && tail_length_ != 0) {
            tail_ |= uint64_t(*p++) << (8 * tail_length_);
            --length;
            if (++tail_length_ == 8) {
                compress(tail_);
                tail_ = 0;
                tail_length_ = 0;
            }
        }
        while (length >= 8) {
            uint64_t m = 0;
            for (int i = 0; i < 8; ++i) m |= uint64_t(p[i]) << (8 * i);
            compress(m);
            p += 8;
            length -= 8;
        }
        while (length > 0) {
            tail_ |= uint64_t(*p++) << (8 * tail_length_++);
            --length;
        }
    }
    void write_u8(uint8_t b) { write(&b, 1); }
    void write_u32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        write(b, 4);
    }
    void write_u64(uint64_t v) {
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
        write(b, 8);
    }
    // The hash of `length` bytes followed by the byte `last`, in one pass over
    // whole words (the streaming form buffers byte by byte); the same value
    // as writing both and finishing.
    static uint64_t of_bytes_then(uint64_t k0, uint64_t k1, const void* data, size_t length,
                                  uint8_t last) {
        SipHasher h(k0, k1);
        auto* p = static_cast<const uint8_t*>(data);
        size_t left = length;
        for (; left >= 8; p += 8, left -= 8) {
            uint64_t m = 0;
            for (int i = 0; i < 8; ++i) m |= uint64_t(p[i]) << (8 * i);
            h.compress(m);
        }
        uint64_t tail = 0;
        for (size_t i = 0; i < left; ++i) tail |= uint64_t(p[i]) << (8 * i);
        tail |= uint64_t(last) << (8 * left);
        if (left == 7) {
            h.compress(tail);
            tail = 0;
            left = 0;
        } else {
            ++left;
        }
        h.tail_ = tail;
        h.tail_length_ = uint32_t(left);
        h.total_ = uint64_t(length) + 1;
        return h.finish();
    }
    uint64_t finish() const {
        State s{v0_, v1_, v2_, v3_};
        uint64_t b = (total_ << 56) | tail_;
        s.v3 ^= b;
        for (int i = 0; i < C; ++i) s.round();
        s.v0 ^= b;
        s.v2 ^= 0xff;
        for (int i = 0; i < D; ++i) s.round();
        return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    }

  private:
    struct State {
        uint64_t v0, v1, v2, v3;
        static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
        void round() {
            v0 += v1;
            v1 = rotl(v1, 13);
            v1 ^= v0;
            v0 = rotl(v0, 32);
            v2 += v3;
            v3 = rotl(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = rotl(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = rotl(v1, 17);
            v1 ^= v2;
            v2 = rotl(v2, 32);
        }
    };
    void compress(uint64_t m) {
        State s{v0_, v1_, v2_, v3_};
        s.v3 ^= m;
        for (int i = 0; i < C; ++i) s.round();
        s.v0 ^= m;
        v0_ = s.v0, v1_ = s.v1, v2_ = s.v2, v3_ = s.v3;
    }
    uint64_t v0_, v1_, v2_, v3_;
    uint64_t tail_ = 0;
    uint32_t tail_length_ = 0;
    uint64_t total_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;

// The process-wide SipHash keys: taken once, on the first hash computed by
// any thread, from that thread's random keys.
struct SipKeys {
    uint64_t k0, k1;
};
SipKeys process_sip_keys();

template <int C, int D>
SipHasher<C, D> SipHasher<C, D>::with_process_keys() {
    SipKeys keys = process_sip_keys();
    return SipHasher(keys.k0, keys.k1);
}

// The seeded multiply-fold hash of a key word: (x ^ seed) * multiplier as a
// 128-bit product, high half xor low half.
inline uint64_t multiply_fold(uint64_t x, uint64_t seed, uint64_t multiplier) {
    uint64_t hi, lo;
    mul_64x64(x ^ seed, multiplier, hi, lo);
    return hi ^ lo;
}

// 64 random bits from the system's cryptographic generator; a failed source
// falls back to clock and address entropy (these seed hash tables, not keys
// that protect secrets).
uint64_t random_u64();

}  // namespace korva
