// Property lookup, case folding and case-fold closure over the static
// Unicode tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "korva/regex_engine/code_point_set.h"
#include "korva/regex_engine/unicode_data.h"

namespace korva::regex_engine {

enum class PropertyLookupKind : uint8_t {
    GeneralCategory = 0,   // after gc= or General_Category=
    Script = 1,            // after sc= or Script=
    ScriptExtensions = 2,  // after scx= or Script_Extensions=
    LoneName = 3,          // no =
};

struct PropertyLookupResult {
    enum class Form : uint8_t { NotFound, Ranges, Strings };
    Form form = Form::NotFound;
    RangeTable ranges{nullptr, 0};
    StringTable strings{nullptr, 0};

    bool found() const { return form != Form::NotFound; }
};

// Exact, case-sensitive, byte-wise name matching; no loose matching.
PropertyLookupResult lookup_unicode_property(std::string_view name, PropertyLookupKind kind,
                                             bool unicode_sets);
std::optional<uint32_t> general_category_index(std::string_view name);
std::optional<uint32_t> script_index(std::string_view name);

// The set together with every code point that folds (simple case folding) to
// the same value as one of its members.
CodePointSet case_fold_closure(CodePointSet set) noexcept;

// Simple case folding (the Unicode flag's comparison).
uint32_t fold_unicode(uint32_t c);
// The canonicalisation without the Unicode flag: the uppercase mapping, where
// a character whose uppercase is not one character, or a character of 128 or
// above whose uppercase is below 128, keeps itself.
uint32_t fold_canonical(uint32_t c);

// The decoded form of one FoldRun.
struct DecodedRun {
    uint32_t first;
    uint32_t last;
    int32_t delta;
    uint32_t mask;  // 0, 1 or 3
    bool maps(uint32_t c) const { return c >= first && c <= last && ((c - first) & mask) == 0; }
};
inline DecodedRun decode_run(const FoldRun& run) {
    return {run.key >> 12, (run.key >> 12) + (run.key & 0xFFF), run.value >> 4,
            static_cast<uint32_t>(run.value & 0xF)};
}
inline std::span<const FoldRun> case_fold_runs() {
    return {kCaseFoldRuns, kCaseFoldRunCount};
}
inline std::span<const FoldRun> uppercase_runs() {
    return {kUppercaseRuns, kUppercaseRunCount};
}

}  // namespace korva::regex_engine
