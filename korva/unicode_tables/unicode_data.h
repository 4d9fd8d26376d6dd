// Static Unicode 17.0 tables of the regular-expression property escapes and
// case folding. The arrays are
// generated into unicode_data.cpp by tools/unicode/gen_regex_tables.mjs.
#pragma once

#include <cstdint>

namespace korva::unicode_tables {

struct UnicodeRange {
    uint32_t first;
    uint32_t last;
};

// Sorted, disjoint and non-adjacent closed intervals.
struct RangeTable {
    const UnicodeRange* ranges;
    uint32_t count;
};

struct UnicodeString {
    const uint32_t* code_points;
    uint32_t length;
};

struct StringTable {
    const UnicodeString* strings;
    uint32_t count;
};

struct BinaryProperty {
    const char* name;
    const char* alias;  // nullptr when the property has no short name
    RangeTable table;
};

struct StringProperty {
    const char* name;
    StringTable table;
};

// A name accepted by a lookup and the index of its table. Name lists are
// sorted by length first, then byte-wise.
struct PropertyName {
    const char* name;
    uint8_t length;
    uint8_t index;
};

// One run of a case mapping: key = (first << 12) | (last - first);
// value = (delta << 4) | stride mask (0, 1 or 3). A code point c of the run
// with ((c - first) & mask) == 0 maps to c + delta.
struct FoldRun {
    uint32_t key;
    int32_t value;
};

inline constexpr uint32_t kGeneralCategoryCount = 38;
inline constexpr uint32_t kScriptCount = 175;
inline constexpr uint32_t kBinaryPropertyCount = 53;
inline constexpr uint32_t kStringPropertyCount = 7;
inline constexpr uint32_t kGeneralCategoryNameCount = 80;
inline constexpr uint32_t kScriptNameCount = 344;
inline constexpr uint32_t kCaseFoldRunCount = 208;
inline constexpr uint32_t kUppercaseRunCount = 196;

// Indexed by general_category_index / script_index.
extern const RangeTable kGeneralCategoryTables[kGeneralCategoryCount];
extern const RangeTable kScriptTables[kScriptCount];
extern const RangeTable kScriptExtensionTables[kScriptCount];
extern const BinaryProperty kBinaryProperties[kBinaryPropertyCount];
extern const StringProperty kStringProperties[kStringPropertyCount];
extern const PropertyName kGeneralCategoryNames[kGeneralCategoryNameCount];
extern const PropertyName kScriptNames[kScriptNameCount];
// Simple case folding (statuses C and S).
extern const FoldRun kCaseFoldRuns[kCaseFoldRunCount];
// Simple uppercase mapping without the characters whose full uppercase is
// more than one character.
extern const FoldRun kUppercaseRuns[kUppercaseRunCount];

}  // namespace korva::unicode_tables
