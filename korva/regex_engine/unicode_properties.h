// Case folding and case-fold closure over the static Unicode tables.
#pragma once

#include <cstdint>
#include <span>

#include "korva/regex_engine/code_point_set.h"
#include "korva/unicode_tables/unicode_data.h"

namespace korva::regex_engine {

// The set together with every code point that folds (simple case folding) to
// the same value as one of its members.
CodePointSet case_fold_closure(CodePointSet set) noexcept;

// Simple case folding (the Unicode flag's comparison).
uint32_t fold_unicode(uint32_t c);
// The canonicalisation without the Unicode flag: the uppercase mapping, where
// a character whose uppercase is not one character, or a character of 128 or
// above whose uppercase is below 128, keeps itself.
uint32_t fold_canonical(uint32_t c);

// The decoded form of one unicode_tables::FoldRun.
struct DecodedRun {
    uint32_t first;
    uint32_t last;
    int32_t delta;
    uint32_t mask;  // 0, 1 or 3
    bool maps(uint32_t c) const { return c >= first && c <= last && ((c - first) & mask) == 0; }
};
inline DecodedRun decode_run(const unicode_tables::FoldRun& run) {
    return {run.key >> 12, (run.key >> 12) + (run.key & 0xFFF), run.value >> 4,
            static_cast<uint32_t>(run.value & 0xF)};
}
inline std::span<const unicode_tables::FoldRun> case_fold_runs() {
    return {unicode_tables::kCaseFoldRuns, unicode_tables::kCaseFoldRunCount};
}
inline std::span<const unicode_tables::FoldRun> uppercase_runs() {
    return {unicode_tables::kUppercaseRuns, unicode_tables::kUppercaseRunCount};
}

}  // namespace korva::regex_engine
