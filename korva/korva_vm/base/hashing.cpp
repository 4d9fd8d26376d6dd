#include "korva/korva_vm/base/hashing.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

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
}

uint64_t StringHasher::hash(uint64_t state, const uint8_t* bytes, size_t length) const {
    uint64_t h = state;
    size_t i = 0;
#ifdef __SIZEOF_INT128__
    // Eight bytes per step: h * K^8 + sum of (b_j + 1) * K^(7 - j), summed
    // in 128 bits (below 2^123) and reduced once. The eight products are
    // independent, so they overlap where the byte-wise chain cannot.
    using Wide = unsigned __int128;
    const uint64_t* pow = small_powers_;
    for (; i + 8 <= length; i += 8) {
        const uint8_t* b = bytes + i;
        Wide acc = Wide(h) * pow[8];
        acc += Wide(uint64_t(b[0]) + 1) * pow[7] + Wide(uint64_t(b[1]) + 1) * pow[6];
        acc += Wide(uint64_t(b[2]) + 1) * pow[5] + Wide(uint64_t(b[3]) + 1) * pow[4];
        acc += Wide(uint64_t(b[4]) + 1) * pow[3] + Wide(uint64_t(b[5]) + 1) * pow[2];
        acc += Wide(uint64_t(b[6]) + 1) * pow[1] + (uint64_t(b[7]) + 1);
        uint64_t r = (uint64_t(acc) & kHashPrime) + uint64_t(acc >> 61);
        r = (r & kHashPrime) + (r >> 61);
        h = r >= kHashPrime ? r - kHashPrime : r;
    }
    // The last 0..7 bytes the same way: h * K^n + sum of (b_j + 1) * K^(n - 1 - j).
    if (const size_t n = length - i; n != 0) {
        const uint8_t* b = bytes + i;
        Wide acc = Wide(h) * pow[n];
        for (size_t j = 0; j < n; ++j) acc += Wide(uint64_t(b[j]) + 1) * pow[n - 1 - j];
        uint64_t r = (uint64_t(acc) & kHashPrime) + uint64_t(acc >> 61);
        r = (r & kHashPrime) + (r >> 61);
        return r >= kHashPrime ? r - kHashPrime : r;
    }
    return h;
#else
    // Without 128-bit integers, n <= 8 bytes per step: h * K^n + sum of
    // (b_j + 1) * K^(n - 1 - j), the sum taken by the 32-bit halves of the
    // powers (each product one 32 x 32 -> 64 multiplication; the low sum
    // stays below 2^43, the high one below 2^40) and reduced once, where the
    // byte-wise chain needs a full modular product per byte.
    const uint64_t* pow = small_powers_;
    auto step = [pow](uint64_t state, const uint8_t* b, size_t n) {
        uint64_t low = 0, high = 0;
        for (size_t j = 0; j < n; ++j) {
            const uint64_t p = pow[n - 1 - j];
            const uint32_t c = uint32_t(b[j]) + 1;
            low += uint64_t(c) * uint32_t(p);
            high += uint64_t(c) * uint32_t(p >> 32);
        }
        // high * 2^32 = (high >> 29) * 2^61 + (high mod 2^29) * 2^32, and
        // 2^61 is 1 modulo the prime.
        uint64_t sum = low + ((high & ((uint64_t(1) << 29) - 1)) << 32) + (high >> 29);
        sum = (sum & kHashPrime) + (sum >> 61);
        if (sum >= kHashPrime) sum -= kHashPrime;
        return add_mod_prime(mul_mod_prime(state, pow[n]), sum);
    };
    for (; i + 8 <= length; i += 8) h = step(h, bytes + i, 8);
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
