#pragma once
// Hashing for the animation state's hash maps: FNV-1a over the key's bytes
// from a per-map random seed, so that no two maps share an order and no
// outside text can choose its collisions ahead of time.
#include <cstdint>
#include <string>
#include <string_view>

namespace animations {

// A fresh random 64-bit seed from the system's entropy source.
uint64_t fresh_hash_seed();

struct SeededTextHash {
    using is_transparent = void;
    uint64_t seed = fresh_hash_seed();
    size_t operator()(std::string_view text) const {
        uint64_t h = 0xcbf29ce484222325u ^ seed;
        for (const char c : text) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3u;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};

struct SeededIdHash {
    uint64_t seed = fresh_hash_seed();
    size_t operator()(int64_t id) const {
        uint64_t h = static_cast<uint64_t>(id) ^ seed;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdu;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};

}  // namespace animations
