#pragma once
// Bounds checks of record vectors on hot paths.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korva {

// Whether position `i` lies in `v`, by its byte length: the count of a
// vector of records whose width is no power of two is a division. In 64
// bits, so that no position wraps on a 32-bit build; there, in word-size
// arithmetic: a position whose byte offset passes 2^32 lies past every
// vector, and one below it is compared by its offset (a position that is
// a 32-bit value to begin with needs no test of its high half).
template <class T>
[[gnu::always_inline]] inline bool holds_position(const std::vector<T>& v, uint64_t i) {
    const auto* begin = reinterpret_cast<const char*>(v.data());
    const auto* end = reinterpret_cast<const char*>(v.data() + v.size());
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (i >> 32) return false;
        const size_t p = size_t(i);
        return p <= SIZE_MAX / sizeof(T) && p * sizeof(T) < size_t(end - begin);
    } else {
        // A position whose byte offset would wrap lies past every vector
        // (the test folds away for a 32-bit position).
        return i <= SIZE_MAX / sizeof(T) && i * sizeof(T) < uint64_t(end - begin);
    }
}

// The byte length of `v`: a height kept in bytes is taken and compared
// without a division.
template <class T>
[[gnu::always_inline]] inline size_t byte_length(const std::vector<T>& v) {
    return size_t(reinterpret_cast<const char*>(v.data() + v.size()) -
                  reinterpret_cast<const char*>(v.data()));
}

}  // namespace korva
