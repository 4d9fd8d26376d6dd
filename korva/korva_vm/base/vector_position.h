#pragma once
// Bounds checks of record vectors on hot paths.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korva {

// Whether position `i` lies in `v`, by its byte length: the count of a
// vector of records whose width is no power of two is a division. In 64
// bits, so that no position wraps on a 32-bit build.
template <class T>
[[gnu::always_inline]] inline bool holds_position(const std::vector<T>& v, uint64_t i) {
    const auto* begin = reinterpret_cast<const char*>(v.data());
    const auto* end = reinterpret_cast<const char*>(v.data() + v.size());
    return i * sizeof(T) < uint64_t(end - begin);
}

// The byte length of `v`: a height kept in bytes is taken and compared
// without a division.
template <class T>
[[gnu::always_inline]] inline size_t byte_length(const std::vector<T>& v) {
    return size_t(reinterpret_cast<const char*>(v.data() + v.size()) -
                  reinterpret_cast<const char*>(v.data()));
}

}  // namespace korva
