#pragma once
// Bounds checks of record vectors on hot paths.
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

}  // namespace korva
