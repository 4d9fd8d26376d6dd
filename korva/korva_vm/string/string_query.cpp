/*
 * Answers questions about strings in UTF-16 terms (length, unit at an index, substring, search,
 * padding) while the text stays stored as WTF-8. Small dispatchers pick between the inline form
 * and the heap record; the larger operations use them to map unit indexes to byte offsets, work on
 * the bytes, and map a found offset back. Searches run on bytes unless an edge of the needle could
 * be half of a surrogate pair, in which case units are compared instead. Substring, search and
 * padding code borrows stored text only inside a `NoGc` scope, because a collection would end the
 * life of that view.
 */
#include "korva/korva_vm/string/string_query.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/wtf8/text_buffer.h"

namespace korva {

namespace {

constexpr const char* kTrailFollowsLead = "a trail surrogate follows its lead";

// Precondition: `s` is a heap string, so callers test `is_small_string` first. The reference
// points into the heap's string storage; use it at once and do not hold it while strings are
// added.
StringHeapData& heap_record(Agent& agent, Value s) {
    return agent.heap.strings[StringIndex{s.heap_index()}];
}

bool is_continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The 3-byte WTF-8 form of a surrogate unit, or the 1..3-byte form of any
// other unit.
std::string unit_text(uint16_t unit) {
    uint8_t bytes[4];
    uint32_t n = wtf8::encode_code_point(unit, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// A needle that begins with a trail surrogate or ends with a lead surrogate
// can match half of a supplementary character, which a byte search over
// WTF-8 cannot see.
bool needs_utf16_search(Text needle) {
    // A surrogate takes three bytes in WTF-8, so shorter needles cannot have one at an edge.
    // Example: the needle U+DE00 is ED B8 80, while U+1F600, whose second unit is DE00, is F0 9F
    // 98 80; the bytes share no match although the units do.
    return needle.length >= 3 && (wtf8::begins_with_trail_surrogate(needle.data, needle.length) ||
                                  wtf8::ends_with_lead_surrogate(needle.data, needle.length));
}

std::span<const uint8_t> bytes_of(Text t) {
    return {t.data, t.length};
}

// The first byte at which a match can begin for a search from UTF-16 index
// `from`: a match never begins on the trail half of a pair.
uint32_t search_start_byte(Agent& agent, Value haystack, uint32_t from) {
    // No offset for `from` means it is the trail half of a pair. The lead one unit earlier then
    // has an offset, and adding the pair's four bytes lands on the next character.
    if (auto b = string_utf8_index(agent, haystack, from)) return *b;
    auto lead = from > 0 ? string_utf8_index(agent, haystack, from - 1) : std::nullopt;
    if (!lead) panic(kTrailFollowsLead);
    return *lead + 4;
}

// The two-way search needs the maximal suffix under both an order and its inverse; this flag lets
// one routine compute either.
template <class Unit>
bool unit_less(Unit a, Unit b, bool reversed) {
    return reversed ? a > b : a < b;
}

}  // namespace

// --- heap-string code units ----------------------------------------------

uint16_t StringHeapData::code_unit_at(uint32_t i) {
    // Indexed text without a table is all ASCII: one unit in each byte.
    if (utf16_computed_ && !utf16_table_) {
        // For a shared slice this freezes its store. The bound is tested against the byte length,
        // which equals the unit count here.
        const Text t = as_text();
        if (i >= t.length) panic("index out of bounds: UTF-16 index past the string");
        return t.data[i];
    }
    if (auto b = utf8_index(i)) {
        Text t = as_text();
        uint32_t p = *b;
        uint32_t cp = decode_wtf8(t.data, t.length, p);
        // A lone surrogate is below 0x10000 and comes back unchanged; only a supplementary
        // character is split, and its first unit is the lead.
        return cp < 0x10000 ? uint16_t(cp) : lead_surrogate_of(cp);
    }
    // No offset at `i` means the trail half of a pair, so the character is decoded from its lead
    // at `i - 1` and the second unit is taken.
    auto lead = utf8_index(i - 1);
    if (!lead) panic(kTrailFollowsLead);
    Text t = as_text();
    uint32_t p = *lead;
    return trail_surrogate_of(decode_wtf8(t.data, t.length, p));
}

// At the first unit of a pair the whole character is decoded. At its second unit `utf8_index`
// answers nothing, and the fallback to `code_unit_at` yields the trail surrogate alone.
uint32_t StringHeapData::code_point_at(uint32_t i) {
    if (utf16_computed_ && !utf16_table_) return code_unit_at(i);
    if (auto b = utf8_index(i)) {
        Text t = as_text();
        uint32_t p = *b;
        return std::min<uint32_t>(decode_wtf8(t.data, t.length, p), 0x10FFFF);
    }
    return code_unit_at(i);
}

// --- mappings of either form ---------------------------------------------

KORVA_ARGUMENTS_IN_REGISTERS uint32_t string_utf16_len(Agent& agent, Value s) {
    if (s.is_small_string()) return SmallString::utf16_len(s);
    StringHeapData& record = heap_record(agent, s);
    // Zero can stand for "not counted yet" because a heap string holds at least 8 bytes, so its
    // true length is never zero.
    if (const uint32_t known = record.known_utf16_len(); known != 0) return known;
    return record.utf16_len();
}

std::optional<uint32_t> string_utf8_index(Agent& agent, Value s, uint32_t i) {
    if (s.is_small_string()) return SmallString::utf16_to_utf8_index(s, i);
    return heap_record(agent, s).utf8_index(i);
}

uint32_t string_utf16_index(Agent& agent, Value s, uint32_t b) {
    if (s.is_small_string()) return SmallString::utf8_to_utf16_index(s, b);
    return heap_record(agent, s).utf16_index_of_utf8(b);
}

uint16_t string_code_unit_at(Agent& agent, Value s, uint32_t i) {
    if (s.is_small_string()) return SmallString::code_unit_at(s, i);
    return heap_record(agent, s).code_unit_at(i);
}

// --- code units and substrings -------------------------------------------

Value utf16_code_unit_at(Agent& agent, Value s, int64_t i) {
    // An index outside the string gives NaN in both branches. The comparison is made in 64 bits,
    // so a negative or very large index is rejected before it is narrowed.
    if (s.is_small_string()) {
        if (i < 0 || i >= int64_t(SmallString::utf16_len(s)))
            return Value::small_f64_bits(kCanonicalNaNBits);
        return Value::integer(SmallString::code_unit_at(s, uint32_t(i)));
    }
    // Scanners read a heap string unit by unit: its record is found once
    // for the length and the unit.
    StringHeapData& record = heap_record(agent, s);
    uint32_t len = record.known_utf16_len();
    if (len == 0) len = record.utf16_len();
    if (i < 0 || i >= int64_t(len)) return Value::small_f64_bits(kCanonicalNaNBits);
    // An all-ASCII text is as many bytes long as it has units.
    if (const uint8_t* ascii = record.ascii_bytes_without_freeze()) return Value::integer(ascii[i]);
    return Value::integer(record.code_unit_at(uint32_t(i)));
}

Value utf16_code_point_at(Agent& agent, Value s, int64_t i) {
    if (i < 0 || i >= int64_t(string_utf16_len(agent, s))) return Value::undefined();
    if (s.is_small_string()) return Value::integer(SmallString::code_point_at(s, uint32_t(i)));
    return Value::integer(
        agent.heap.strings[StringIndex{s.heap_index()}].code_point_at(uint32_t(i)));
}

Value char_at(Agent& agent, Value s, int64_t i) {
    if (i < 0 || i >= int64_t(string_utf16_len(agent, s))) return Value::empty_string();
    // One unit encodes to at most three bytes, so the result always fits an inline string and no
    // heap record is made. Half of a pair comes out as a lone surrogate.
    return Value::small_string(unit_text(string_code_unit_at(agent, s, uint32_t(i))));
}

// Clamps both ends to the string, then swaps them if they are reversed. For "hello" with start 3
// and end 1 the range becomes 1 to 3, giving "el". A range that covers the whole text returns `s`
// itself.
Value substring(Agent& agent, Value s, int64_t start, std::optional<int64_t> end) {
    int64_t len = string_utf16_len(agent, s);
    if (start <= 0 && (!end || *end >= len)) return s;
    int64_t a = std::clamp<int64_t>(start, 0, len);
    int64_t b = std::clamp<int64_t>(end.value_or(len), 0, len);
    if (a > b) std::swap(a, b);
    return substring_utf16(agent, s, uint32_t(a), uint32_t(b));
}

Utf16ByteRange utf16_range_to_utf8(Agent& agent, Value s, uint32_t from, uint32_t to) {
    Utf16ByteRange r;
    uint32_t len16 = string_utf16_len(agent, s);
    // As many units as bytes: ASCII text, whose unit indexes are its byte
    // offsets.
    if (to <= len16 && from <= to && len16 == String::len(agent, s)) {
        r.start_byte = from;
        r.end_byte = to;
        return r;
    }
    // A `from` inside a pair starts the byte range after the pair and hands its trail unit over
    // separately. For "a", U+1F600, "b" the pair covers units 1 and 2 and bytes 1 to 4; `from` 2
    // gives `start_byte` 5 and `lone_before` DE00.
    r.start_byte = search_start_byte(agent, s, from);
    if (!string_utf8_index(agent, s, from)) r.lone_before = string_code_unit_at(agent, s, from);
    if (to == len16) {
        r.end_byte = String::len(agent, s);
    } else if (auto e = string_utf8_index(agent, s, to)) {
        r.end_byte = *e;
    } else {
        // A `to` inside a pair ends the byte range before the pair and keeps the lead unit aside.
        // In the same text, `to` 2 gives `end_byte` 1 and `lone_after` D83D.
        auto lead = to > 0 ? string_utf8_index(agent, s, to - 1) : std::nullopt;
        if (!lead) panic(kTrailFollowsLead);
        r.end_byte = *lead;
        r.lone_after = string_code_unit_at(agent, s, to - 1);
    }
    return r;
}

Value substring_interned(Agent& agent, Value heap_string, uint32_t start, uint32_t end) {
    NoGc scope(agent);
    StringText source(scope, heap_string);
    const Text text = source.text();
    if (start > end || end > text.length) panic("substring bytes past the string");
    // The end of the text counts as a boundary and is tested first, so the byte past the end is
    // not read. Cutting at a continuation byte would produce malformed WTF-8.
    auto boundary = [&](uint32_t at) {
        return at == text.length || !is_continuation(text.data[at]);
    };
    if (!boundary(start) || !boundary(end)) panic("byte index is not a char boundary");
    // Found: the existing string; absent: a copy of exactly the slice (made
    // before the new record is added, so the source text is still in place).
    if (end - start <= kSmallStringMax) return Value::small_string(text.data + start, end - start);
    return alloc_string_from_buffer(agent, text.data + start, end - start);
}

Value substring_utf16(Agent& agent, Value s, uint32_t from, uint32_t to) {
    uint32_t len16 = string_utf16_len(agent, s);
    if (to > len16) panic("assertion failed: to <= utf16_len");
    // Both early returns avoid a copy, and the first also guarantees a non-empty range for the
    // mapping below.
    if (from >= to) return Value::empty_string();
    if (from == 0 && to == len16) return s;
    // As many units as bytes (ASCII text): the unit indexes are the byte
    // offsets, and no range needs mapping.
    Utf16ByteRange r;
    if (len16 == String::len(agent, s)) {
        r.start_byte = from;
        r.end_byte = to;
    } else {
        r = utf16_range_to_utf8(agent, s, from, to);
    }
    // Bytes of whole characters only; split halves are not counted. The comparison keeps the
    // unsigned subtraction from wrapping.
    uint32_t bytes = r.end_byte > r.start_byte ? r.end_byte - r.start_byte : 0;
    if (!r.lone_before && !r.lone_after) {
        if (bytes < 8) {
            NoGc scope(agent);
            StringText text(scope, s);
            return Value::small_string(text.text().data + r.start_byte, bytes);
        }
        return substring_interned(agent, s, r.start_byte, r.end_byte);
    }
    // Each lone surrogate takes three bytes, so six extra bytes cover a split at both ends.
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(bytes + 6);
    if (r.lone_before) buffer.push_code_point(*r.lone_before);
    {
        // The borrowed text is needed only for this copy. The scope closes before `from_buffer`
        // makes the new string.
        NoGc scope(agent);
        StringText text(scope, s);
        buffer.push_text(text.text().data + r.start_byte, bytes);
    }
    if (r.lone_after) buffer.push_code_point(*r.lone_after);
    return String::from_buffer(agent, std::move(buffer));
}

// --- search --------------------------------------------------------------

// The maximal suffix of the n elements that `at` reads, under the natural
// order or the inverted one.
template <class At>
MaximalSuffix maximal_suffix_of(size_t n, At at, bool inverted) {
    // `left` is the start of the best suffix so far and `right` that of the candidate compared
    // with it; `offset` counts the elements on which they agree, and `period` is the period of the
    // best suffix over what has been read.
    size_t left = 0, right = 1, offset = 0, period = 1;
    while (right + offset < n) {
        const auto a = at(right + offset);
        const auto b = at(left + offset);
        // The candidate loses, so every start up to the mismatch is ruled out. What has been read
        // from `left` is now one period.
        if (unit_less(a, b, inverted)) {
            right += offset + 1;
            offset = 0;
            period = right - left;
        } else if (a == b) {
            // A whole period has matched again: move the candidate on by that period rather than
            // growing `offset` without end.
            if (offset + 1 == period) {
                right += offset + 1;
                offset = 0;
            } else {
                ++offset;
            }
        } else {
            // The candidate is greater and becomes the best suffix. For "aab" in natural order,
            // the "b" at 2 beats the "a" at 0, giving start 2 and period 1.
            left = right;
            ++right;
            offset = 0;
            period = 1;
        }
    }
    return {left, period};
}

template <class Unit>
MaximalSuffix maximal_suffix(std::span<const Unit> arr, bool reversed) {
    return maximal_suffix_of(
        arr.size(), [&](size_t k) { return arr[k]; }, reversed);
}

// Prepares the two-way search: a 64-bit set of the needle's units by their low six bits, a split
// point, and a shift. The later of the two maximal suffixes is the split. The needle is kept as a
// span, so its storage must outlive the searcher.
template <class Unit>
TwoWaySearcher<Unit>::TwoWaySearcher(std::span<const Unit> needle) : needle_(needle) {
    for (Unit u : needle) byte_set_ |= uint64_t(1) << (u & 63);
    MaximalSuffix a = maximal_suffix(needle, false);
    MaximalSuffix b = maximal_suffix(needle, true);
    MaximalSuffix m = a.start > b.start ? a : b;
    critical_ = m.start;
    period_ = m.period;
    size_t n = needle.size();
    // The suffix's period is the whole needle's period only if the part before the split repeats
    // one period later. "abab" splits at 1 with period 2, and "a" at 0 equals "a" at 2, so it is
    // periodic.
    if (critical_ + period_ <= n && period_ + critical_ <= n &&
        std::equal(needle.begin(), needle.begin() + ptrdiff_t(critical_),
                   needle.begin() + ptrdiff_t(period_))) {
        periodic_ = true;
    } else {
        periodic_ = false;
        // Without that repetition the shift is a lower bound of the true period, so it cannot jump
        // over a match. "aab" splits at 2 with suffix period 1, fails the test, and gets max(2, 1)
        // + 1 = 3.
        period_ = std::max(critical_, n - critical_) + 1;
    }
}

// Finds the first match at or after `start`, in time linear in the haystack and with no state kept
// between calls. The part right of the split is compared forwards, then the left part backwards.
template <class Unit>
std::optional<size_t> TwoWaySearcher<Unit>::next(std::span<const Unit> hay, size_t start) const {
    const size_t n = needle_.size();
    if (n == 0) return start <= hay.size() ? std::optional<size_t>(start) : std::nullopt;
    size_t pos = start;
    size_t memory = 0;
    for (;;) {
        if (pos + n > hay.size()) return std::nullopt;
        // If the window's last unit is not in the set, no window covering it can match, so the
        // search skips a full needle length. Units equal in their low six bits, such as "a" and
        // "!", share a bit; that costs a comparison but loses no match.
        if (((byte_set_ >> (hay[pos + n - 1] & 63)) & 1) == 0) {
            pos += n;
            memory = 0;
            continue;
        }
        // `memory` is the length of the needle's prefix already known to match after a shift by
        // the period. Skipping it keeps repetitive texts linear.
        size_t i = periodic_ ? std::max(critical_, memory) : critical_;
        while (i < n && needle_[i] == hay[pos + i]) ++i;
        if (i < n) {
            // A mismatch right of the split rules out every start up to the failing unit.
            // Searching "aab" in "aaaab" fails at needle index 2 twice, moves by one each time,
            // and matches at 2.
            pos += i - critical_ + 1;
            memory = 0;
            continue;
        }
        size_t lower = periodic_ ? memory : 0;
        size_t j = critical_;
        while (j > lower && needle_[j - 1] == hay[pos + j - 1]) --j;
        if (j > lower) {
            // The right part matched but the left did not, so the window moves by the period. For
            // a periodic needle the overlap of `n - period_` units still matches and is
            // remembered; any other shift must clear `memory`.
            pos += period_;
            if (periodic_) memory = n - period_;
            continue;
        }
        return pos;
    }
}

// The template bodies live in this source file, so the two unit types in use, bytes and UTF-16
// units, are instantiated here for other callers to link against.
template class TwoWaySearcher<uint8_t>;
template class TwoWaySearcher<uint16_t>;
template MaximalSuffix maximal_suffix<uint8_t>(std::span<const uint8_t>, bool);
template MaximalSuffix maximal_suffix<uint16_t>(std::span<const uint16_t>, bool);

std::optional<uint32_t> index_of(Agent& agent, Value haystack, Value needle, uint32_t from) {
    uint32_t n16 = string_utf16_len(agent, needle);
    uint32_t h16 = string_utf16_len(agent, haystack);
    if (n16 == 0) return from <= h16 ? std::optional<uint32_t>(from) : std::nullopt;
    // `from >= h16` is tested first so that the unsigned subtraction cannot wrap.
    if (from >= h16 || h16 - from < n16) return std::nullopt;
    bool utf16_search;
    {
        NoGc scope(agent);
        utf16_search = needs_utf16_search(StringText(scope, needle).text());
    }
    if (utf16_search) {
        std::vector<uint16_t> hu = to_utf16_units(agent, haystack);
        std::vector<uint16_t> nu = to_utf16_units(agent, needle);
        TwoWaySearcher<uint16_t> searcher{std::span<const uint16_t>(nu)};
        // The span begins at `from`, so the answer is relative to it and `from` is added back.
        auto k = searcher.next(std::span<const uint16_t>(hu).subspan(from), 0);
        if (!k) return std::nullopt;
        return from + uint32_t(*k);
    }
    // Both texts are searched where they are stored.
    uint32_t s = search_start_byte(agent, haystack, from);
    std::optional<size_t> k;
    {
        NoGc scope(agent);
        StringText nt(scope, needle);
        StringText ht(scope, haystack);
        TwoWaySearcher<uint8_t> searcher{bytes_of(nt.text())};
        k = searcher.next(bytes_of(ht.text()).subspan(s), 0);
    }
    if (!k) return std::nullopt;
    // The needle's first byte starts a code point, and in WTF-8 such a byte never matches a
    // continuation byte. The found offset is therefore a character start with a UTF-16 index.
    return string_utf16_index(agent, haystack, s + uint32_t(*k));
}

// Decides once whether the needle needs a unit search and, if so, decodes both texts once, so that
// repeated calls of `next` do not decode them again.
RepeatedSearch::RepeatedSearch(Agent& agent, Value haystack, Value needle)
    : haystack_(haystack), needle_(needle) {
    {
        NoGc scope(agent);
        units_ = needs_utf16_search(StringText(scope, needle).text());
    }
    if (units_) {
        haystack_units_ = to_utf16_units(agent, haystack);
        needle_units_ = to_utf16_units(agent, needle);
    }
}

std::optional<uint32_t> RepeatedSearch::next(Agent& agent, uint32_t from) const {
    if (!units_) return index_of(agent, haystack_, needle_, from);
    const size_t n = needle_units_.size(), h = haystack_units_.size();
    if (from > h || h - from < n) return std::nullopt;
    const TwoWaySearcher<uint16_t> searcher{std::span<const uint16_t>(needle_units_)};
    // The whole haystack is passed with `from` as the starting position, so `k` is already an
    // absolute index, unlike in `index_of`.
    const auto k = searcher.next(std::span<const uint16_t>(haystack_units_), from);
    if (!k) return std::nullopt;
    return uint32_t(*k);
}

// The maximal suffix of the reversed needle R (R[k] = needle[n - 1 - k]),
// read from the needle's end.
template <class Unit>
MaximalSuffix maximal_suffix_of_reversed(std::span<const Unit> needle, bool inverted) {
    const size_t n = needle.size();
    return maximal_suffix_of(
        n, [&](size_t k) { return needle[n - 1 - k]; }, inverted);
}

// Finds the last match by running the two-way search on the mirrored needle from the window's end.
// `end` is the exclusive end of the current alignment. For "ab" in "abab", `end` is 4, both halves
// match, and the answer is 2.
template <class Unit>
std::optional<size_t> two_way_last(std::span<const Unit> needle, std::span<const Unit> window) {
    const size_t n = needle.size();
    if (n == 0) return window.size();
    if (n > window.size()) return std::nullopt;
    auto r = [&](size_t k) { return needle[n - 1 - k]; };
    uint64_t set = 0;
    for (Unit u : needle) set |= uint64_t(1) << (u & 63);
    const MaximalSuffix natural = maximal_suffix_of_reversed(needle, false);
    const MaximalSuffix inverted = maximal_suffix_of_reversed(needle, true);
    const MaximalSuffix m = natural.start > inverted.start ? natural : inverted;
    const size_t crit = m.start;
    size_t period = m.period;
    bool periodic = crit + period <= n;
    for (size_t i = 0; periodic && i < crit; ++i)
        if (r(i) != r(period + i)) periodic = false;
    if (!periodic) period = std::max(crit, n - crit) + 1;
    size_t end = window.size();
    size_t memory = 0;
    while (end >= n) {
        // Mirrored filter: the alignment's first unit is the one tested, since moving left keeps
        // it covered longest.
        if (((set >> (window[end - n] & 63)) & 1) == 0) {
            end -= n;
            memory = 0;
            continue;
        }
        size_t i = periodic ? std::max(crit, memory) : crit;
        while (i < n && r(i) == window[end - 1 - i]) ++i;
        if (i < n) {
            end -= i - crit + 1;
            memory = 0;
            continue;
        }
        const size_t lower = periodic ? memory : 0;
        size_t j = crit;
        while (j > lower && r(j - 1) == window[end - j]) --j;
        if (j > lower) {
            // `end` is unsigned, so a shift larger than what is left must stop the search instead
            // of wrapping.
            if (period > end) return std::nullopt;
            end -= period;
            if (periodic) memory = n - period;
            continue;
        }
        return end - n;
    }
    return std::nullopt;
}

template std::optional<size_t> two_way_last<uint8_t>(std::span<const uint8_t>,
                                                     std::span<const uint8_t>);
template std::optional<size_t> two_way_last<uint16_t>(std::span<const uint16_t>,
                                                      std::span<const uint16_t>);

std::optional<uint32_t> reverse_index_of(Agent& agent, Value haystack, Value needle,
                                         uint32_t start) {
    const uint32_t n16 = string_utf16_len(agent, needle);
    const uint32_t h16 = string_utf16_len(agent, haystack);
    // A caller must rule out an empty or too long needle itself. The order of the tests matters:
    // `h16 - n16` is evaluated only once `n16 <= h16` holds.
    if (n16 == 0 || n16 > h16 || start > h16 - n16)
        panic("reverse_index_of: start past the last possible match");
    bool utf16_search;
    {
        NoGc scope(agent);
        utf16_search = needs_utf16_search(StringText(scope, needle).text());
    }
    if (utf16_search) {
        const std::vector<uint16_t> hu = to_utf16_units(agent, haystack);
        const std::vector<uint16_t> nu = to_utf16_units(agent, needle);
        auto k = two_way_last(std::span<const uint16_t>(nu),
                              std::span<const uint16_t>(hu).first(start + n16));
        if (!k) return std::nullopt;
        return uint32_t(*k);
    }
    // A match never begins on the trail half of a pair: a start there
    // searches from the pair's first byte.
    std::optional<uint32_t> b = string_utf8_index(agent, haystack, start);
    if (!b) {
        b = start > 0 ? string_utf8_index(agent, haystack, start - 1) : std::nullopt;
        if (!b) panic(kTrailFollowsLead);
    }
    std::optional<size_t> k;
    {
        NoGc scope(agent);
        StringText nt(scope, needle);
        StringText ht(scope, haystack);
        const Text h = ht.text();
        // The needle's units may fit where its bytes do not, so the window is clamped to the
        // haystack: needle "€€" at byte 1 of "aaa" would end at byte 7 of 3. The sum is taken in
        // 64 bits so it cannot overflow.
        const uint32_t window =
            uint32_t(std::min<uint64_t>(uint64_t(*b) + nt.text().length, h.length));
        k = two_way_last(bytes_of(nt.text()), bytes_of(h).first(window));
    }
    if (!k) return std::nullopt;
    return string_utf16_index(agent, haystack, uint32_t(*k));
}

bool matches_at(Agent& agent, Value haystack, Value needle, uint32_t position) {
    uint32_t n16 = string_utf16_len(agent, needle);
    uint32_t h16 = string_utf16_len(agent, haystack);
    // An empty needle matches at every position up to and including the end of the haystack.
    if (n16 == 0) return position <= h16;
    if (position >= h16 || h16 - position < n16) return false;
    bool utf16_compare;
    {
        NoGc scope(agent);
        utf16_compare = needs_utf16_search(StringText(scope, needle).text());
    }
    if (utf16_compare) {
        // The needle's units decoded one by one against the haystack's.
        NoGc scope(agent);
        StringText needle_text(scope, needle);
        const Text nt = needle_text.text();
        uint32_t k = 0;
        for (uint32_t i = 0; k < n16 && i < nt.length;) {
            uint32_t cp = std::min<uint32_t>(decode_wtf8(nt.data, nt.length, i), 0x10FFFF);
            uint16_t units[2] = {uint16_t(cp), 0};
            uint32_t count = 1;
            if (cp >= 0x10000) {
                units[0] = lead_surrogate_of(cp);
                units[1] = trail_surrogate_of(cp);
                count = 2;
            }
            for (uint32_t u = 0; u < count && k < n16; ++u, ++k)
                if (string_code_unit_at(agent, haystack, position + k) != units[u]) return false;
        }
        return true;
    }
    auto b = string_utf8_index(agent, haystack, position);
    // `position` is the trail half of a pair. The needle does not begin with a trail surrogate, or
    // the branch above would have handled it, so nothing can match here.
    if (!b) return false;
    NoGc scope(agent);
    StringText needle_text(scope, needle);
    StringText haystack_text(scope, haystack);
    const Text nt = needle_text.text(), ht = haystack_text.text();
    // The lengths are compared first, so the comparison never reads past the haystack's bytes.
    return ht.length - *b >= nt.length && bytes_equal(ht.data + *b, nt.data, nt.length);
}

// `end` is cut to the string's length, and signed 64-bit arithmetic lets a `t` longer than that
// prefix show as a negative start. For "abcd", "bc" and end 3, the start is 1 and the match
// succeeds.
bool string_ends_with(Agent& agent, Value s, Value t, uint32_t end) {
    int64_t l = std::min<int64_t>(end, string_utf16_len(agent, s));
    int64_t start = l - int64_t(string_utf16_len(agent, t));
    if (start < 0) return false;
    return matches_at(agent, s, t, uint32_t(start));
}

// --- padding -------------------------------------------------------------

JsResult<Value> string_pad(Agent& agent, Value s, uint64_t max_length, Value fill,
                           PadPlacement placement) {
    uint32_t len = string_utf16_len(agent, s);
    if (max_length <= len) return s;
    uint32_t f = string_utf16_len(agent, fill);
    // An empty filler returns the string before the length limit is tested, so it raises no error
    // however large `max_length` is.
    if (f == 0) return s;
    if (max_length > kMaxStringLength)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Invalid string length"));
    // Each unit takes at least one byte on average, so `max_length` is a lower bound of the
    // result's size. The second reservation uses the computed capacity; either failure returns
    // before the buffer is made.
    if (auto r = reserve_heap_bytes(agent, uint32_t(max_length)); !r) return fail(r.error());
    uint32_t units = uint32_t(max_length) - len;
    // `q` whole copies of the fill, then `r` units of one more. Padding "7" to 6 units with "abc"
    // needs 5 units: one copy and 2 units, giving "abcab7" when placed at the start.
    uint32_t q = units / f, r = units % f;
    uint64_t partial = 0;
    // The byte offset of unit `r` is the exact size of the partial copy. If `r` splits a pair
    // there is no offset, and three bytes for each unit is an upper bound that includes the lone
    // lead.
    if (auto b = string_utf8_index(agent, fill, r))
        partial = *b;
    else
        partial = 3 * uint64_t(r);
    uint64_t bytes = uint64_t(q) * String::len(agent, fill) + String::len(agent, s) + partial;
    uint32_t capacity = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
    if (auto res = reserve_heap_bytes(agent, capacity); !res) return fail(res.error());
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(capacity);
    {
        // Both texts are read where they are stored; nothing below adds a
        // string record until the buffer is complete.
        NoGc scope(agent);
        StringText text(scope, s);
        StringText fill_text(scope, fill);
        const Text ft = fill_text.text();
        if (placement == PadPlacement::End) buffer.push_text(text.text().data, text.text().length);
        // push_text joins a lead surrogate that ends one copy with a trail
        // surrogate that begins the next.
        for (uint32_t k = 0; k < q; ++k) buffer.push_text(ft.data, ft.length);
        // The first r units of the fill; a character that would pass r gives
        // its lead surrogate alone.
        uint32_t u = 0;
        for (uint32_t i = 0; u < r;) {
            uint32_t start = i;
            uint32_t cp = decode_wtf8(ft.data, ft.length, i);
            // Only one unit of room is left for a two-unit character. Its lead fills that unit, so
            // the loop ends here.
            if (cp >= 0x10000 && u + 2 > r) {
                buffer.push_code_point(lead_surrogate_of(cp));
                break;
            }
            buffer.push_text(ft.data + start, i - start);
            u += utf16_units_of(cp);
        }
        if (placement == PadPlacement::Start)
            buffer.push_text(text.text().data, text.text().length);
    }
    return String::from_buffer(agent, std::move(buffer));
}

// --- UTF-16 units --------------------------------------------------------

namespace {

// The units of eight ASCII bytes, `word` being the same bytes as loaded:
// each half's four bytes are spread into 16-bit lanes at once.
inline void widen_ascii_word(const uint8_t* bytes, uint64_t word, uint16_t* units) {
    if constexpr (std::endian::native == std::endian::little) {
        // Two shift-and-mask steps open a zero byte above each byte. For "abcd", 0x64636261
        // becomes 0x0000646300006261, then 0x0064006300620061, which little-endian memory holds as
        // the units 61, 62, 63, 64.
        auto spread = [](uint64_t x) {
            x = (x | x << 16) & 0x0000FFFF0000FFFFull;
            return (x | x << 8) & 0x00FF00FF00FF00FFull;
        };
        const uint64_t low = spread(word & 0xFFFFFFFFu);
        const uint64_t high = spread(word >> 32);
        std::memcpy(units, &low, sizeof low);
        std::memcpy(units + 4, &high, sizeof high);
    } else {
        for (int k = 0; k < 8; ++k) units[k] = bytes[k];
    }
}

}  // namespace

namespace {

// Writes the units of the text's bytes from `units` on and returns the end.
// A byte gives at most one unit, a sequence cut short by the text's end at
// most two: the room must hold `text.size() + 1` units.
uint16_t* write_utf16_units(uint16_t* units, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (bytes[i] < 0x80) {
            // A run of ASCII bytes, sixteen or eight at a time while they
            // last.
#ifdef __SSE2__
            for (const __m128i zero = _mm_setzero_si128(); i + 16 <= n; i += 16, units += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                // A set top bit marks a non-ASCII byte somewhere in the sixteen. Nothing from this
                // block has been written yet; the smaller steps below take its leading ASCII
                // bytes.
                if (_mm_movemask_epi8(v) != 0) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(v, zero));
            }
#endif
            for (uint64_t word; i + 8 <= n; i += 8, units += 8) {
                std::memcpy(&word, bytes + i, sizeof word);
                if (word & 0x8080808080808080ull) break;
                widen_ascii_word(bytes + i, word, units);
            }
            while (i < n && bytes[i] < 0x80) *units++ = bytes[i++];
            continue;
        }
        // `decode_wtf8` advances `next` past the sequence it reads, and the loop resumes from
        // there.
        uint32_t next = uint32_t(i);
        const uint32_t cp = std::min<uint32_t>(decode_wtf8(text, next), 0x10FFFF);
        i = next;
        if (cp >= 0x10000) {
            *units++ = lead_surrogate_of(cp);
            *units++ = trail_surrogate_of(cp);
        } else {
            *units++ = uint16_t(cp);
        }
    }
    return units;
}

}  // namespace

void push_utf16_units(std::vector<uint16_t>& out, std::string_view text) {
    // The units are written into room of their own and copied over at once:
    // growing the vector first would clear every unit before it is written.
    constexpr size_t kLocalUnits = 256;
    uint16_t local[kLocalUnits];
    std::unique_ptr<uint16_t[]> wide;
    uint16_t* room = local;
    if (text.size() + 1 > kLocalUnits) {
        // Plain `new[]` leaves the units uninitialised, which is enough because only the range up
        // to `end` is read. Texts of up to 255 bytes use the local array instead.
        wide.reset(new uint16_t[text.size() + 1]);
        room = wide.get();
    }
    uint16_t* const end = write_utf16_units(room, text);
    out.insert(out.end(), room, end);
}

std::vector<uint16_t> to_utf16_units(Agent& agent, Value s) {
    // Sized once from the string's length: grown by quarters of the text
    // still to read, a long subject was copied several times over.
    std::vector<uint16_t> out;
    // The length is taken before the `NoGc` scope opens, and with the full count reserved the
    // single insertion does not need to reallocate.
    out.reserve(string_utf16_len(agent, s));
    NoGc scope(agent);
    push_utf16_units(out, StringText(scope, s).view());
    return out;
}

}  // namespace korva
