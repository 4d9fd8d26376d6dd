#pragma once
// A set of element indexes as bits in 64-bit words that grows on demand;
// words past the end count as zero.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace document {

struct BitSet {
    std::vector<uint64_t> words;

    // Marks the bit; a set bit stays as it is.
    void insert(uint32_t index);
};

}  // namespace document
