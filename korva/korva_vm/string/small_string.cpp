/*
 * Answers UTF-16 questions about strings held inline in a Value: length, index conversion in both
 * directions, and the unit or code point at an index. ASCII text is answered directly, because its
 * byte and unit positions agree. Other text is decoded from its start on each call, which stays
 * cheap at seven bytes at most, and no index is kept.
 */
#include "korva/korva_vm/string/small_string.h"

#include <bit>
#include <cstring>

#include "korva/korva_vm/base/bits.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/wtf8/wtf8_text.h"

namespace korva {

namespace {

bool all_ascii(Value s) {
    return SmallString::ascii_length(s).has_value();
}

}  // namespace

std::string wtf8_to_string_lossy(std::string_view text) {
    return std::string(wtf8::LossyText(text).view());
}

uint32_t SmallString::non_ascii_utf16_len(Value s) {
    const uint64_t payload = s.payload();
    const uint64_t past = filler_tops(payload);
    // The first filler byte's number is the text's length; without filler, all seven bytes are
    // text.
    const uint32_t n = past == 0 ? 7u : lowest_set_bit(past) / 8;
    // The text alone: each byte past it (its top bit in `past`) cleared.
    const uint64_t w = payload & ~((past << 1) - (past >> 7));
    // One unit per code point, two for the four-byte ones: the bytes less
    // the continuation bytes (10xxxxxx) plus the four-byte leads
    // (11110xxx), counted over the whole text at once.
    const uint64_t continuation = w & ~(w << 1) & kTextTops;
    const uint64_t four_byte_lead = w & (w << 1) & (w << 2) & (w << 3) & kTextTops;
    auto count = [](uint64_t tops) {
        return uint32_t(((tops >> 7) * 0x0101010101010101ull) >> 56);
    };
    // For "é😀", six bytes less four continuation bytes plus one four-byte lead give three units.
    return n - count(continuation) + count(four_byte_lead);
}

std::optional<uint32_t> SmallString::utf16_to_utf8_index(Value s, uint32_t i) {
    if (all_ascii(s)) return i;
    if (i >= utf16_len(s)) return std::nullopt;
    uint32_t n = s.small_string_length();
    uint32_t u = 0, b = 0;
    while (b < n) {
        if (u == i) return b;
        // A surrogate pair advances `u` by two, so stepping over `i` means it named the trail
        // half.
        if (u > i) return std::nullopt;
        uint32_t next = b;
        u += utf16_units_of(decode_wtf8(s.small_string_text(), n, next));
        b = next;
    }
    if (u == i) return b;
    return std::nullopt;
}

uint32_t SmallString::utf8_to_utf16_index(Value s, uint32_t b) {
    if (all_ascii(s)) return b;
    // The copy keeps every byte offset, since a replaced surrogate stays three bytes long, so `b`
    // applies to it unchanged.
    std::string lossy = wtf8_to_string_lossy(s.small_string_view());
    uint32_t count = 0;
    for (uint32_t i = 0; i < lossy.size();) {
        if (i == b) return count;
        if (i > b) panic("assertion failed: idx < utf8_idx");
        count += utf16_units_of(decode_wtf8(lossy, i));
    }
    if (b != lossy.size()) panic("assertion failed: `(left == right)`: byte index past the text");
    return count;
}

SmallString::Located SmallString::locate_code_point(Value s, uint32_t i) {
    uint32_t n = s.small_string_length();
    uint32_t u = 0;
    for (uint32_t b = 0; b < n;) {
        uint32_t cp = decode_wtf8(s.small_string_text(), n, b);
        // A four-byte lead can decode past the last code point; the clamp keeps the surrogate
        // arithmetic within its ten-bit halves.
        if (cp > 0x10FFFF) cp = 0x10FFFF;
        uint32_t units = utf16_units_of(cp);
        if (u == i) return {cp, false};
        if (i < u + units) return {cp, true};
        u += units;
    }
    panic("Could not find code point index");
}

uint16_t SmallString::code_unit_at(Value s, uint32_t i) {
    if (all_ascii(s)) {
        if (i >= s.small_string_length())
            panic("index out of bounds: the len is smaller than the index");
        return s.small_string_text()[i];
    }
    Located l = locate_code_point(s, i);
    if (l.code_point < 0x10000) return uint16_t(l.code_point);
    // U+1F600 gives 0xD83D for its first unit and 0xDE00 for its second.
    return l.second_unit ? trail_surrogate_of(l.code_point) : lead_surrogate_of(l.code_point);
}

uint32_t SmallString::code_point_at(Value s, uint32_t i) {
    if (all_ascii(s)) return code_unit_at(s, i);
    Located l = locate_code_point(s, i);
    if (!l.second_unit) return l.code_point;
    // An index in the middle of a pair answers the trail surrogate alone, as JavaScript's
    // codePointAt does.
    return trail_surrogate_of(l.code_point);
}

std::string SmallString::to_string_lossy(Value s) {
    return wtf8_to_string_lossy(s.small_string_view());
}

}  // namespace korva
