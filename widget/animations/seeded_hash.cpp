/*
 * Builds a 64-bit seed from two std::random_device draws, one per half.
 */
#include "widget/animations/seeded_hash.h"

#include <random>

namespace animations {

uint64_t fresh_hash_seed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ static_cast<uint64_t>(device());
}

}  // namespace animations
