// The Unicode data of the differential tests, read from plain tables that a
// generator writes straight from the Unicode package (not the engine's packed
// runs): simple case folding, the canonical value without the Unicode flags,
// and two general categories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

namespace korva::regex_engine::reference {

#include "korva/regex_engine/tests/reference_tables.inc"

inline uint32_t mapped(std::span<const std::pair<uint32_t, uint32_t>> pairs, uint32_t c) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), c,
                               [](const auto& p, uint32_t v) { return p.first < v; });
    return it != pairs.end() && it->first == c ? it->second : c;
}

// scf(c).
inline uint32_t simple_fold(uint32_t c) {
    return mapped(kReferenceSimpleFolds, c);
}
// The canonical value of one code unit without the Unicode flags.
inline uint32_t uppercase(uint32_t c) {
    return c > 0xFFFF ? c : mapped(kReferenceUppercase, c);
}

inline bool in_ranges(std::span<const std::pair<uint32_t, uint32_t>> ranges, uint32_t c) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](uint32_t v, const auto& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
}
inline bool uppercase_letter(uint32_t c) {
    return in_ranges(kReferenceUppercaseLetters, c);
}
inline bool lowercase_letter(uint32_t c) {
    return in_ranges(kReferenceLowercaseLetters, c);
}

}  // namespace korva::regex_engine::reference
