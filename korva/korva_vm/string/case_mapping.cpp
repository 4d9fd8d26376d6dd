#include "korva/korva_vm/string/case_mapping.h"

#include <algorithm>

#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/unicode_tables.h"
#include "korva/wtf8/text_buffer.h"

namespace korva::unicode {

namespace {

constexpr uint32_t kCapitalSigma = 0x3A3;

bool in_bitmap(const uint8_t* index, uint32_t cp) {
    if (cp >= 0x110000) return false;
    const uint64_t* block = kCaseData.blocks[index[cp >> 9]];
    return (block[(cp >> 6) & 7] >> (cp & 63)) & 1;
}

void push_utf8(std::string& out, uint32_t cp) {
    uint8_t bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), wtf8::encode_code_point(cp, bytes));
}

// Appends the full mapping of `cp`.
void push_mapped(std::string& out, uint32_t cp, CaseMapping mapping) {
    const CaseMappingRow* rows = mapping == CaseMapping::Lower ? kCaseData.lower : kCaseData.upper;
    const CaseMappingRow* end = rows + (mapping == CaseMapping::Lower ? kCaseData.lower_count : kCaseData.upper_count);
    const CaseMappingRow* r =
        std::lower_bound(rows, end, cp, [](const CaseMappingRow& row, uint32_t x) { return row.code_point < x; });
    if (r == end || r->code_point != cp) {
        push_utf8(out, cp);
        return;
    }
    if ((r->mapped & 0x80000000u) == 0) {
        push_utf8(out, r->mapped);
        return;
    }
    const uint32_t* e = kCaseData.expansions[r->mapped & 0x7FFFFFFFu];
    for (uint32_t k = 1; k <= e[0]; ++k) push_utf8(out, e[k]);
}

// The start of the character that ends before byte `end`.
uint32_t previous_start(std::string_view t, uint32_t end) {
    uint32_t i = end - 1;
    while (i > 0 && (uint8_t(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Final_Sigma: a Cased character before the sigma (past Case_Ignorable
// ones) and none after it.
bool ends_word(std::string_view t, uint32_t sigma_start, uint32_t sigma_end) {
    bool cased_before = false;
    for (uint32_t at = sigma_start; at > 0;) {
        at = previous_start(t, at);
        uint32_t i = at;
        const uint32_t cp = decode_wtf8(t, i);
        if (is_case_ignorable(cp)) continue;
        cased_before = is_cased(cp);
        break;
    }
    if (!cased_before) return false;
    for (uint32_t i = sigma_end; i < t.size();) {
        const uint32_t cp = decode_wtf8(t, i);
        if (is_case_ignorable(cp)) continue;
        return !is_cased(cp);
    }
    return true;
}

}  // namespace

bool is_cased(uint32_t cp) { return in_bitmap(kCaseData.cased_index, cp); }
bool is_case_ignorable(uint32_t cp) { return in_bitmap(kCaseData.case_ignorable_index, cp); }

std::string map_case(std::string_view t, CaseMapping mapping) {
    std::string out;
    out.reserve(t.size());
    const char shift_from = mapping == CaseMapping::Lower ? 'A' : 'a';
    uint32_t i = 0;
    while (i < t.size()) {
        // ASCII runs: 16 bytes at a time when the whole block is ASCII.
        while (i + 16 <= t.size()) {
            bool ascii = true;
            for (uint32_t k = 0; k < 16; ++k) ascii &= uint8_t(t[i + k]) < 0x80;
            if (!ascii) break;
            for (uint32_t k = 0; k < 16; ++k) {
                const char c = t[i + k];
                out.push_back(uint8_t(c - shift_from) < 26 ? char(c ^ 0x20) : c);
            }
            i += 16;
        }
        if (i >= t.size()) break;
        const uint8_t b = uint8_t(t[i]);
        if (b < 0x80) {
            out.push_back(uint8_t(b - shift_from) < 26 ? char(b ^ 0x20) : char(b));
            ++i;
            continue;
        }
        const uint32_t start = i;
        const uint32_t cp = decode_wtf8(t, i);
        if (cp == kCapitalSigma && mapping == CaseMapping::Lower) {
            push_utf8(out, ends_word(t, start, i) ? 0x3C2 : 0x3C3);
            continue;
        }
        push_mapped(out, cp, mapping);
    }
    return out;
}

}  // namespace korva::unicode
