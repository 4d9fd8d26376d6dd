/*
 * Decodes one character reference at the input cursor into one or two code points and records
 * parse errors on the way. The entry point marks the "&", steps past it and hands over to the
 * numeric or the named reader. Both rely on that mark: errors are placed at it, and the cursor
 * goes back to it when the text is not a reference. The named reader looks names up by narrowing a
 * range of the sorted table byte by byte, starting from an index by first byte that is built on
 * first use.
 */
#include "vireolay/html_parser/char_ref.h"

#include <algorithm>
#include <array>

namespace vireolay::html_parser::char_ref {

namespace {

// Numeric references to these values are replaced (Windows-1252 for the C1
// range, U+FFFD for NUL) and reported.
struct Replacement {
    uint32_t value;
    uint32_t becomes;
};

// Entries that map to themselves, such as 0x0D and 0x81, keep their value but still get the error
// that a table hit records.
constexpr std::array<Replacement, 34> kReplacements = {{
    {0x00, 0xFFFD}, {0x0D, 0x000D}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192},
    {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
    {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F},
    {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
}};

// First value past the Unicode range. It doubles as the cap for overlong numbers, so a capped
// value still fails the range check and becomes U+FFFD.
constexpr uint32_t kAboveUnicode = 0x110000;

bool is_ascii_alnum(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives -1 for whatever is not a digit of `base`, which is what ends the digit loop in
// read_numeric.
int32_t digit_value(int32_t c, uint32_t base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

// Places the error at the mark, the "&", however far the cursor has moved since.
void record(ParseErrorList& errors, const InputCursor& cursor, uint32_t kind,
            ParseErrorDetail detail) {
    errors.push(ParseError{cursor.mark_offset(), std::move(detail), kind, cursor.mark_position()});
}

// Control characters and noncharacters, which keep their value but are reported. The mask drops
// the lowest bit and the plane, so it catches the last two code points of each plane: 0x1FFFF &
// 0xFFFE is 0xFFFE.
bool is_reported_as_is(uint32_t v) {
    return (v >= 0x01 && v <= 0x08) || v == 0x0B || (v >= 0x0E && v <= 0x1F) || v == 0x7F ||
           (v >= 0xFDD0 && v <= 0xFDEF) || (v & 0xFFFE) == 0xFFFE;
}

// Expects the cursor on "#" and the mark on the "&".
ReadResult read_numeric(InputCursor& cursor, ParseErrorList& errors, uint32_t tab_stop) {
    cursor.advance(tab_stop);  // past "#"
    uint32_t base = 10;
    if (cursor.current() == 'x' || cursor.current() == 'X') {
        base = 16;
        cursor.advance(tab_stop);
    }
    if (digit_value(cursor.current(), base) < 0) {
        // "&#;" and "&#x;" end here: the cursor returns to the "&", so the "#" and "x" are not
        // consumed either.
        record(errors, cursor, kErrorNumericReferenceWithoutDigits, std::monostate{});
        cursor.reset_to_mark();
        return ReadResult{{}, false};
    }
    uint32_t value = 0;
    for (int32_t d; (d = digit_value(cursor.current(), base)) >= 0; cursor.advance(tab_stop)) {
        value = value * base + static_cast<uint32_t>(d);
        // Capping in each round also keeps the arithmetic in 32 bits: the largest step is 0x110000
        // * 16 + 15. Without it a long number could wrap round to a valid code point.
        if (value > kAboveUnicode) value = kAboveUnicode;  // saturates above U+10FFFF
    }
    bool terminated = false;
    if (cursor.current() == ';') {
        cursor.advance(tab_stop);
        terminated = true;
    } else {
        // A missing ";" does not stop the decoding, so "&#128" records this error and then the
        // replacement error below, and gives U+20AC.
        record(errors, cursor, kErrorNumericReferenceUnterminated, static_cast<int64_t>(value));
    }
    for (const Replacement& r : kReplacements) {
        if (r.value == value) {
            record(errors, cursor, kErrorNumericReferenceReplaced, static_cast<int64_t>(value));
            return ReadResult{{static_cast<int32_t>(r.becomes), -1}, false};
        }
    }
    if (value >= kAboveUnicode || (value >= 0xD800 && value <= 0xDFFF)) {
        record(errors, cursor, kErrorNumericReferenceReplaced, static_cast<int64_t>(value));
        return ReadResult{{0xFFFD, -1}, false};
    }
    if (is_reported_as_is(value)) {
        record(errors, cursor, kErrorNumericReferenceReplaced, static_cast<int64_t>(value));
        return ReadResult{{static_cast<int32_t>(value), -1}, false};
    }
    return ReadResult{{static_cast<int32_t>(value), -1}, terminated};
}

ReadResult read_named(InputCursor& cursor, ParseErrorList& errors, uint32_t tab_stop,
                      bool in_attribute) {
    const std::string_view source = cursor.source();
    const uint32_t name_start = cursor.pos();
    const std::string_view rest = source.substr(name_start);
    const int32_t match = longest_named_match(rest);
    if (match >= 0) {
        const NamedEntity& entity = named_entities()[static_cast<size_t>(match)];
        const std::string_view name = named_entity_name(entity);
        const auto length = static_cast<uint32_t>(name.size());
        const CharRefOutput output{entity.first, entity.second};
        if (name.back() == ';') {
            cursor.advance_by(length, tab_stop);
            return ReadResult{output, true};
        }
        // In an attribute, a name matched without its ";" and followed by "=" or an alphanumeric
        // is left as text, with no error. This keeps a query string such as "?a=1&copy=2" intact
        // if "copy" is in the table. At the end of the source there is no next byte, and the name
        // is decoded.
        if (in_attribute && length < rest.size()) {
            const auto next = static_cast<int32_t>(static_cast<uint8_t>(rest[length]));
            if (next == '=' || is_ascii_alnum(next)) {
                cursor.reset_to_mark();
                return ReadResult{{}, true};
            }
        }
        record(errors, cursor, kErrorNamedReferenceUnterminated,
               TextSpanDetail{name_start, length});
        cursor.advance_by(length, tab_stop);
        return ReadResult{output, false};
    }
    uint32_t length = 0;
    // No name matched. The run of alphanumerics is walked just to see whether a ";" follows:
    // "&foo;" would be reported with length 3, while "&foo " passes as plain text. The cursor goes
    // back to the "&" in both cases.
    while (is_ascii_alnum(cursor.current())) {
        cursor.advance(tab_stop);
        ++length;
    }
    const bool unknown = cursor.current() == ';';
    if (unknown)
        record(errors, cursor, kErrorUnknownNamedReference, TextSpanDetail{name_start, length});
    cursor.reset_to_mark();
    return ReadResult{{}, !unknown};
}

}  // namespace

namespace {

// Where the names of each first byte begin in the table (the names of byte b
// are the entries [starts[b], starts[b + 1])); made once.
const std::array<uint16_t, 257>& first_byte_starts() {
    static const std::array<uint16_t, 257> starts = [] {
        const std::span<const NamedEntity> table = named_entities();
        std::array<uint16_t, 257> s{};
        size_t i = 0;
        for (uint32_t b = 0; b < 256; ++b) {
            // `i` is not reset between bytes, so the table is walked once in total. This needs the
            // table sorted and its names non-empty. A byte that starts no name gets the same start
            // as the next byte, hence an empty range.
            while (i < table.size() &&
                   static_cast<uint8_t>(named_entity_name(table[i]).front()) < b)
                ++i;
            s[b] = static_cast<uint16_t>(i);
        }
        // The extra entry closes the range of byte 255, so `starts[b0 + 1]` is valid for every
        // byte.
        s[256] = static_cast<uint16_t>(table.size());
        return s;
    }();
    return starts;
}

}  // namespace

// `best` holds the longest complete name so far while [lo, hi) shrinks to the names that still
// agree with the text. With "not" and "notin;" in the table, "notit;" sets `best` at "not", then
// runs out of candidates and returns "not".
int32_t longest_named_match(std::string_view text) {
    const std::span<const NamedEntity> table = named_entities();
    if (text.empty()) return -1;
    const std::array<uint16_t, 257>& starts = first_byte_starts();
    const auto b0 = static_cast<uint8_t>(text[0]);
    size_t lo = starts[b0], hi = starts[b0 + 1u];
    int32_t best = lo < hi && table[lo].name_length == 1 ? static_cast<int32_t>(lo) : -1;
    for (size_t k = 1; k < text.size() && lo < hi; ++k) {
        if (hi - lo == 1) {
            // One name is left: it matches when the text goes on with the
            // rest of it.
            const std::string_view name = named_entity_name(table[lo]);
            // A name of exactly k bytes needs no check here, since it was already taken as `best`
            // when its last byte was matched.
            if (name.size() > k && text.substr(k, name.size() - k) == name.substr(k))
                best = static_cast<int32_t>(lo);
            break;
        }
        const char b = text[k];
        // Every entry in [lo, hi) shares the first k bytes; those of length k come
        // first, the rest are ordered by their byte k.
        auto below = [k](const NamedEntity& e, char c) {
            // The length test comes first because it both sorts the finished names before the
            // others and keeps `[k]` inside the name.
            return e.name_length <= k || named_entity_name(e)[k] < c;
        };
        auto above = [k](char c, const NamedEntity& e) {
            return e.name_length > k && c < named_entity_name(e)[k];
        };
        const auto first = std::lower_bound(table.begin() + lo, table.begin() + hi, b, below);
        const auto last = std::upper_bound(first, table.begin() + hi, b, above);
        lo = static_cast<size_t>(first - table.begin());
        hi = static_cast<size_t>(last - table.begin());
        // A name that ends at this byte is a prefix of the others in the range, so it can only
        // stand at `lo`.
        if (lo < hi && table[lo].name_length == k + 1) best = static_cast<int32_t>(lo);
    }
    return best;
}

ReadResult read_reference(InputCursor& cursor, ParseErrorList& errors, uint32_t tab_stop,
                          int32_t additional_allowed, bool in_attribute) {
    // The mark must be set before the step past the "&", as resets and error positions refer to
    // it.
    cursor.mark();
    cursor.advance(tab_stop);
    const int32_t c = cursor.current();
    // Here the "&" is plain text: nothing is consumed or recorded, and the default result has no
    // code point and is clean.
    if (c == additional_allowed || c == kEndOfInput || c == '\t' || c == '\n' || c == '\f' ||
        c == ' ' || c == '<' || c == '&') {
        cursor.reset_to_mark();
        return ReadResult{};
    }
    if (c == '#') return read_numeric(cursor, errors, tab_stop);
    return read_named(cursor, errors, tab_stop, in_attribute);
}

}  // namespace vireolay::html_parser::char_ref
