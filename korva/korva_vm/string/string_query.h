#pragma once
// String queries in UTF-16 code units over WTF-8 text: code units, one-unit
// strings, substrings by UTF-16 index (cuts through a surrogate pair give
// lone halves), substring search, prefix tests at a position, padding, and
// the conversion of a string to UTF-16 code units. Index arguments are
// already integers; the builtins convert their arguments.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/base/errors.h"

namespace korva {

// The mappings of whichever form the string has.
KORVA_ARGUMENTS_IN_REGISTERS uint32_t string_utf16_len(Agent& agent, Value s);
// UTF-16 index -> byte offset; none for the trail half of a pair.
std::optional<uint32_t> string_utf8_index(Agent& agent, Value s, uint32_t utf16_index);
uint32_t string_utf16_index(Agent& agent, Value s, uint32_t byte_offset);
// The code unit at i < len16.
uint16_t string_code_unit_at(Agent& agent, Value s, uint32_t i);

// charCodeAt: an Integer, or NaN outside [0, len16).
Value utf16_code_unit_at(Agent& agent, Value s, int64_t i);
// codePointAt: an Integer (a pair's code point at its lead half, a lone
// surrogate as it is), or undefined outside [0, len16).
Value utf16_code_point_at(Agent& agent, Value s, int64_t i);
// The one-unit string at i (a SmallString; a surrogate half in its 3-byte
// form), or the empty string outside [0, len16).
Value char_at(Agent& agent, Value s, int64_t i);
// substring(start, end): clamps both into [0, len16] and swaps them.
Value substring(Agent& agent, Value s, int64_t start, std::optional<int64_t> end);
// The code units [from, to); to <= len16.
Value substring_utf16(Agent& agent, Value s, uint32_t from, uint32_t to);

struct Utf16ByteRange {
    uint32_t start_byte = 0;
    uint32_t end_byte = 0;
    std::optional<uint16_t> lone_before;  // a trail surrogate
    std::optional<uint16_t> lone_after;   // a lead surrogate
};
Utf16ByteRange utf16_range_to_utf8(Agent& agent, Value s, uint32_t from, uint32_t to);

// The interned heap string of bytes [start, end) of a heap string; both ends
// must be code point boundaries.
Value substring_interned(Agent& agent, Value heap_string, uint32_t start, uint32_t end);

// indexOf: the UTF-16 index of the first occurrence at or after `from`.
std::optional<uint32_t> index_of(Agent& agent, Value haystack, Value needle, uint32_t from);
// Repeated forward searches of one needle in one haystack (replaceAll,
// split): the same answers as `index_of`, with the UTF-16 copies of a
// needle that can match half of a pair made once instead of per search.
// Neither string may be collected or moved while the search is in use.
class RepeatedSearch {
  public:
    RepeatedSearch(Agent& agent, Value haystack, Value needle);
    std::optional<uint32_t> next(Agent& agent, uint32_t from) const;

  private:
    Value haystack_;
    Value needle_;
    bool units_ = false;
    std::vector<uint16_t> haystack_units_;
    std::vector<uint16_t> needle_units_;
};

// lastIndexOf: the largest UTF-16 index i <= start at which the needle
// occurs. The needle is not empty and start <= len16(haystack) -
// len16(needle).
std::optional<uint32_t> reverse_index_of(Agent& agent, Value haystack, Value needle,
                                         uint32_t start);
// The last occurrence of `needle` in `window` (Two-Way over the reversed
// needle and window, reading both in place).
template <class Unit>
std::optional<size_t> two_way_last(std::span<const Unit> needle, std::span<const Unit> window);
// Whether the needle's code units occur in the haystack exactly at `position`.
bool matches_at(Agent& agent, Value haystack, Value needle, uint32_t position);
// endsWith's core: T ends at min(end, len16(S)) in S.
bool string_ends_with(Agent& agent, Value s, Value t, uint32_t end);

enum class PadPlacement : uint8_t { Start, End };
// StringPad: RangeError "Invalid string length" past 2^30 - 1 units, and the
// heap-limit guard.
JsResult<Value> string_pad(Agent& agent, Value s, uint64_t max_length, Value fill,
                           PadPlacement placement);

// Appends the UTF-16 code units of WTF-8 text.
void push_utf16_units(std::vector<uint16_t>& out, std::string_view text);
std::vector<uint16_t> to_utf16_units(Agent& agent, Value s);

// Two-Way substring search (Crochemore and Perrin): linear time, constant
// space; a 64-bit set of needle units (keyed on the low 6 bits) skips whole
// needle lengths.
template <class Unit>
class TwoWaySearcher {
  public:
    explicit TwoWaySearcher(std::span<const Unit> needle);
    // The first match at or after `start`, or none.
    std::optional<size_t> next(std::span<const Unit> haystack, size_t start) const;

  private:
    std::span<const Unit> needle_;
    size_t critical_ = 0;
    size_t period_ = 1;
    bool periodic_ = false;
    uint64_t byte_set_ = 0;
};

struct MaximalSuffix {
    size_t start;
    size_t period;
};
template <class Unit>
MaximalSuffix maximal_suffix(std::span<const Unit> units, bool reversed);

}  // namespace korva
