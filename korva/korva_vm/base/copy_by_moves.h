#pragma once
// A record of a few dozen bytes copied by plain moves.
#include <cstddef>
#include <type_traits>

namespace korva {

// Copies the record `from` into `to` by 16-byte moves and the smaller
// ones its size leaves. The compiler's own copy of a record of a few
// dozen bytes goes by the string instructions in code it takes for cold,
// which in the loop is most of it; these cost several times less.
template <class T>
[[gnu::always_inline]] inline void copy_by_moves(T& to, const T& from) {
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char* const d = reinterpret_cast<unsigned char*>(&to);
    const unsigned char* const s = reinterpret_cast<const unsigned char*>(&from);
    constexpr size_t kWhole = sizeof(T) / 16 * 16;
#pragma GCC unroll 16
    for (size_t i = 0; i < kWhole; i += 16) __builtin_memcpy(d + i, s + i, 16);
    if constexpr (sizeof(T) % 16 >= 8) __builtin_memcpy(d + kWhole, s + kWhole, 8);
    if constexpr (sizeof(T) % 8 >= 4)
        __builtin_memcpy(d + sizeof(T) / 8 * 8, s + sizeof(T) / 8 * 8, 4);
    static_assert(sizeof(T) % 4 == 0);
}

}  // namespace korva
