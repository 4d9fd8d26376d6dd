#pragma once
// Bounds checks of record vectors on hot paths.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korva {

// Whether position `i` lies in `v`. In 64 bits, by its byte length, so
// that no position wraps. On a 32-bit build in word-size arithmetic: a
// position past 2^32 lies past every vector (a position that is a 32-bit
// value to begin with needs no test of its high half), and one below it
// is compared with the count, which never wraps (the byte length is an
// exact multiple of the width, so the count is a shift and at most one
// multiply, fewer steps than bounding the offset first).
template <class T, class A>
[[gnu::always_inline]] inline bool holds_position(const std::vector<T, A>& v, uint64_t i) {
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (i >> 32) return false;
        return size_t(i) < v.size();
    } else {
        const auto* begin = reinterpret_cast<const char*>(v.data());
        const auto* end = reinterpret_cast<const char*>(v.data() + v.size());
        // A position whose byte offset would wrap lies past every vector
        // (the test folds away for a 32-bit position).
        return i <= SIZE_MAX / sizeof(T) && i * sizeof(T) < uint64_t(end - begin);
    }
}

// The byte length of `v`: a height kept in bytes is taken and compared
// without a division.
template <class T, class A>
[[gnu::always_inline]] inline size_t byte_length(const std::vector<T, A>& v) {
    return size_t(reinterpret_cast<const char*>(v.data() + v.size()) -
                  reinterpret_cast<const char*>(v.data()));
}

}  // namespace korva
