#pragma once
// The layout of the generated Unicode tables of normalisation and case
// mapping (unicode_normalization_tables.cpp, case_mapping_tables.cpp,
// written by tools/unicode/gen_string_tables.mjs).
#include <cstdint>

namespace korva::unicode {

// A perfect-hash table of 32-bit keys, each with a 32-bit value. A key x
// is looked for in slot(x, salts[slot(x, 0)]), where slot(x, s) =
// (y * size) >> 32 with y = ((x + s) * 0x9E3779B9) ^ (x * 0x31415926)
// taken modulo 2^32; a slot holding another key means x is absent.
struct HashedTable {
    const uint16_t* salts;
    const uint32_t* keys;
    const uint32_t* values;
    uint32_t size;
};

inline uint32_t hashed_slot(uint32_t x, uint32_t salt, uint32_t size) {
    const uint32_t y = ((x + salt) * 0x9E3779B9u) ^ (x * 0x31415926u);
    return uint32_t((uint64_t(y) * size) >> 32);
}

// The value stored for `key`, or `absent`.
inline uint32_t hashed_lookup(const HashedTable& t, uint32_t key, uint32_t absent) {
    const uint32_t salt = t.salts[hashed_slot(key, 0, t.size)];
    const uint32_t at = hashed_slot(key, salt, t.size);
    return t.keys[at] == key ? t.values[at] : absent;
}

struct SupplementaryComposition {
    uint32_t first;
    uint32_t second;
    uint32_t composite;
};

// A run of code points with one quick-check value: 1 No, 2 Maybe (the
// characters outside every run are Yes).
struct QuickCheckRange {
    uint32_t first;
    uint32_t last;
    uint8_t value;
};

// Forms in the order NFC, NFD, NFKC, NFKD.
struct NormalizationData {
    HashedTable combining_class;  // values: the class
    HashedTable canonical;        // values: start | length << 16 into canonical_chars
    const uint32_t* canonical_chars;
    HashedTable compatibility;  // only where it differs from the canonical one
    const uint32_t* compatibility_chars;
    HashedTable composition;  // keys: first << 16 | second (both BMP)
    const SupplementaryComposition* supplementary;
    uint32_t supplementary_count;
    const QuickCheckRange* quick_check[4];
    uint32_t quick_check_count[4];
};
extern const NormalizationData kNormalizationData;

// A character whose full case mapping changes it: the mapped character,
// or with bit 31 set an index into the expansions (length, then up to
// three characters).
struct CaseMappingRow {
    uint32_t code_point;
    uint32_t mapped;
};

struct CaseData {
    const CaseMappingRow* lower;
    uint32_t lower_count;
    const CaseMappingRow* upper;
    uint32_t upper_count;
    const uint32_t (*expansions)[4];
    // Two-level bitmaps of Cased and Case_Ignorable: a block number per 512
    // code points, each block eight 64-bit words.
    const uint64_t (*blocks)[8];
    const uint8_t* cased_index;
    const uint8_t* case_ignorable_index;
};
extern const CaseData kCaseData;

}  // namespace korva::unicode
