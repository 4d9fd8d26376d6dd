/*
 * Converts WTF-8 text to lower or upper case in one forward pass. map_case flips ASCII letters
 * sixteen bytes at a time, falls back to single steps near other characters, and sends those
 * through write_mapped, which searches the sorted rows of kCaseData. Lower-casing a capital sigma
 * also depends on its neighbours, so ends_word scans outward from it with the two bitmap tests.
 */
#include "korva/korva_vm/string/case_mapping.h"

#include <algorithm>
#include <cstring>

#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/unicode_tables.h"
#include "korva/wtf8/text_buffer.h"

namespace korva::unicode {

namespace {

constexpr uint32_t kCapitalSigma = 0x3A3;

bool in_bitmap(const uint8_t* index, uint32_t cp) {
    // decode_wtf8 can yield values up to 0x1FFFFF from a four-byte lead, so this bound keeps the
    // index lookup in range.
    if (cp >= 0x110000) return false;
    // Each block holds 512 bits in eight words. For 0x3A3 the index entry is 1, the word 6 and the
    // bit 35.
    const uint64_t* block = kCaseData.blocks[index[cp >> 9]];
    return (block[(cp >> 6) & 7] >> (cp & 63)) & 1;
}

// Writes the full mapping of `cp` (at most three characters) to `out` and
// answers its byte count.
uint32_t write_mapped(uint32_t cp, CaseMapping mapping, uint8_t out[12]) {
    const CaseMappingRow* rows = mapping == CaseMapping::Lower ? kCaseData.lower : kCaseData.upper;
    const CaseMappingRow* end =
        rows + (mapping == CaseMapping::Lower ? kCaseData.lower_count : kCaseData.upper_count);
    const CaseMappingRow* r = std::lower_bound(
        rows, end, cp, [](const CaseMappingRow& row, uint32_t x) { return row.code_point < x; });
    // A code point without a row maps to itself.
    if (r == end || r->code_point != cp) return wtf8::encode_code_point(cp, out);
    if ((r->mapped & 0x80000000u) == 0) return wtf8::encode_code_point(r->mapped, out);
    // With the top bit set, the low 31 bits select an expansion: its length first, then its code
    // points.
    const uint32_t* e = kCaseData.expansions[r->mapped & 0x7FFFFFFFu];
    uint32_t n = 0;
    for (uint32_t k = 1; k <= e[0]; ++k) n += wtf8::encode_code_point(e[k], out + n);
    return n;
}

// The start of the character that ends before byte `end`.
uint32_t previous_start(std::string_view t, uint32_t end) {
    // `end` must be above 0, or the subtraction wraps.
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
    // A sigma with no cased character before it, such as one standing alone, takes the ordinary
    // form 0x3C3.
    if (!cased_before) return false;
    for (uint32_t i = sigma_end; i < t.size();) {
        const uint32_t cp = decode_wtf8(t, i);
        if (is_case_ignorable(cp)) continue;
        return !is_cased(cp);
    }
    return true;
}

}  // namespace

bool is_cased(uint32_t cp) {
    return in_bitmap(kCaseData.cased_index, cp);
}
bool is_case_ignorable(uint32_t cp) {
    return in_bitmap(kCaseData.case_ignorable_index, cp);
}

std::string map_case(std::string_view t, CaseMapping mapping) {
    std::string out(t.size(), '\0');
    size_t w = 0;  // bytes of `out` written
    auto room_for = [&](size_t n) {
        // A mapping can be longer than its source, so the input's size is only a first guess;
        // doubling keeps the regrowth rare.
        if (out.size() - w < n) out.resize(std::max(out.size() * 2, w + n + 16));
    };
    // The letters to flip: a..z for upper case, A..Z for lower case.
    const uint8_t first = mapping == CaseMapping::Lower ? 'A' : 'a';
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t below_first = ones * (0x80 - first);
    const uint64_t past_last = ones * (0x7F - (first + 25));
    uint32_t i = 0;
    while (i < t.size()) {
        // ASCII is mapped 16 bytes at a time: each eight-byte word has its
        // letters' 0x20 bit flipped at once.
        while (i + 16 <= t.size()) {
            uint64_t words[2];
            std::memcpy(words, t.data() + i, 16);
            if (((words[0] | words[1]) & (ones * 0x80)) != 0) break;
            for (uint64_t& x : words) {
                // Every byte is below 0x80 here, so the sums can't carry into a neighbour. For
                // upper case, 'b' (0x62) plus 0x1F sets the top bit and plus 0x05 doesn't, which
                // marks a letter; shifted by two, the mark becomes 0x20.
                const uint64_t letters = (x + below_first) & ~(x + past_last) & (ones * 0x80);
                x ^= letters >> 2;
            }
            room_for(16);
            std::memcpy(out.data() + w, words, 16);
            w += 16;
            i += 16;
        }
        if (i >= t.size()) break;
        const uint8_t b = uint8_t(t[i]);
        if (b < 0x80) {
            room_for(1);
            // The subtraction wraps for bytes below `first`, so one comparison tests both ends of
            // the range.
            out[w++] = uint8_t(b - first) < 26 ? char(b ^ 0x20) : char(b);
            ++i;
            continue;
        }
        const uint32_t start = i;
        const uint32_t cp = decode_wtf8(t, i);
        uint8_t mapped[12];
        const uint32_t n =
            cp == kCapitalSigma && mapping == CaseMapping::Lower
                ? wtf8::encode_code_point(ends_word(t, start, i) ? 0x3C2 : 0x3C3, mapped)
                : write_mapped(cp, mapping, mapped);
        room_for(n);
        std::memcpy(out.data() + w, mapped, n);
        w += n;
    }
    out.resize(w);
    return out;
}

}  // namespace korva::unicode
