#pragma once
// A range of the UTF-8 source text in byte offsets.
#include <cstdint>

namespace korva {

struct Span {
    uint32_t start = 0;
    uint32_t end = 0;

    constexpr uint32_t size() const { return end - start; }
    constexpr bool operator==(const Span&) const = default;
};

}  // namespace korva
