// Names: identifiers, keywords, private names, `\u` escapes in names, and the
// tokens that begin with a non-ASCII character.
#include <algorithm>
#include <optional>

#include "korva/js_diagnostics/diagnostics.h"
#include "korva/js_parser/lexer/escape.h"
#include "korva/js_parser/lexer/lexer.h"
#include "korva/js_parser/lexer/scan.h"

namespace korva::js_parser {
namespace {

// Reads the digits of either escape form and leaves the cursor just behind them. On failure it
// returns nothing and does not rewind: the cursor stays where reading stopped, which is where the
// caller's error span ends. Surrogate values are passed through, since the braced form can spell
// them too.
std::optional<char32_t> read_escape_body(Source& s) {
    if (!s.at_end() && s.peek_byte() == '{') {
        ++s.offset;
        char32_t value = 0;
        uint32_t digits = 0;
        while (!s.at_end()) {
            const int d = hex_value(s.peek_byte());
            if (d < 0) break;
            const char32_t next = value * 16 + static_cast<char32_t>(d);
            // The limit is tested before the value is stored, so value never exceeds 0x10FFFF and
            // value * 16 + 15 stays far below 32 bits, however many leading zeros the braces hold.
            if (next > 0x10FFFF) return std::nullopt;
            value = next;
            ++digits;
            ++s.offset;
        }
        // Rejects `{}`, a missing `}` and a byte that is no hex digit.
        if (digits == 0 || s.at_end() || s.peek_byte() != '}') return std::nullopt;
        ++s.offset;
        return value;
    }
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (s.at_end()) return std::nullopt;
        const int d = hex_value(s.peek_byte());
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(d);
        ++s.offset;
    }
    return value;
}

constexpr bool is_high_surrogate(char32_t v) {
    return v >= 0xD800 && v <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t v) {
    return v >= 0xDC00 && v <= 0xDFFF;
}

}  // namespace

UnicodeEscape read_unicode_escape(Source& s) {
    const std::optional<char32_t> first = read_escape_body(s);
    if (!first) return {UnicodeEscape::Invalid, 0};
    if (is_high_surrogate(*first)) {
        const uint32_t after_first = s.offset;
        if (s.remaining() >= 2 && s.peek_byte() == '\\' && s.byte_at(s.offset + 1) == 'u') {
            s.offset += 2;
            const std::optional<char32_t> second = read_escape_body(s);
            if (second && is_low_surrogate(*second))
                return {UnicodeEscape::SurrogatePair,
                        0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00)};
            // The second escape was no low surrogate or was malformed. Going back lets the caller
            // read it again as an escape of its own.
            s.offset = after_first;
        }
        return {UnicodeEscape::LoneSurrogate, *first};
    }
    if (is_low_surrogate(*first)) return {UnicodeEscape::LoneSurrogate, *first};
    return {UnicodeEscape::Valid, *first};
}

// Consumes the rest of a name whose first character the caller has already taken. An empty result
// means that the name has no escape and is simply the source up to the cursor. An atom comes back
// only when a backslash was met and identifier_escaped finished the name.
std::optional<Atom> Lexer::identifier_tail(uint32_t name_start) {
    for (;;) {
        source.offset =
            scan::find(scan::kIdentifierStops, source.text, source.offset, source.length);
        if (source.at_end()) return std::nullopt;
        const uint8_t b = source.peek_byte();
        if (b == '\\') return identifier_escaped(name_start);
        if (b < 0x80) return std::nullopt;
        uint32_t size;
        const char32_t c = source.decode_at(source.offset, &size);
        if (!is_identifier_part(c)) return std::nullopt;
        source.offset += size;
    }
}

// Slow path for a name with an escape. It copies what was read so far, then decodes up to the end
// of the name. Bad escapes are reported and left out of the text, but the name goes on, so one
// mistake does not split it into several tokens.
Atom Lexer::identifier_escaped(uint32_t name_start) {
    const uint32_t so_far = source.offset - name_start;
    ArenaString buf(std::max<uint32_t>(so_far * 2, 16), arena);
    buf.push_str(source.slice(name_start, source.offset));
    bool at_name_start = so_far == 0;
    while (!source.at_end()) {
        const uint8_t b = source.peek_byte();
        if (b == '\\') {
            ++source.offset;
            const uint32_t escape_start = source.offset;
            // next_char consumes the wrong character as well, so the loop moves on and the error
            // span covers it.
            if (source.at_end() || source.next_char() != 'u') {
                error(diagnostics::invalid_unicode_escape({escape_start, source.offset}));
                continue;
            }
            const UnicodeEscape e = read_unicode_escape(source);
            if (e.result != UnicodeEscape::Valid) {
                // Surrogates are never part of a name, not even as a pair.
                error(diagnostics::invalid_unicode_escape({escape_start, source.offset}));
                continue;
            }
            if (at_name_start ? !is_identifier_start(e.value) : !is_identifier_part(e.value)) {
                error(diagnostics::invalid_character(e.value, {source.offset, source.offset}));
                continue;
            }
            buf.push_char(e.value);
            at_name_start = false;
            continue;
        }
        if (b < 0x80) {
            if (!is_ascii_id_continue(b)) break;
            const uint32_t run_end =
                scan::find(scan::kIdentifierStops, source.text, source.offset, source.length);
            buf.push_str(source.slice(source.offset, run_end));
            source.offset = run_end;
            at_name_start = false;
            continue;
        }
        uint32_t size;
        const char32_t c = source.decode_at(source.offset, &size);
        if (!is_identifier_part(c)) break;
        buf.push_str(source.slice(source.offset, source.offset + size));
        source.offset += size;
        at_name_start = false;
    }
    const Atom atom = std::move(buf).into_atom();
    // The key is the token's start, not name_start. For a private name that is the `#`, and
    // name_text looks the atom up by the same offset.
    escaped_strings[token.start] = atom;
    token.has_escape = true;
    return atom;
}

// may_be_keyword is false when no keyword begins with the first byte, which saves the lookup. An
// escaped name is matched by its decoded text, so a keyword spelled with an escape still gets its
// keyword kind, with has_escape set on the token.
Kind Lexer::identifier(bool may_be_keyword) {
    const uint32_t start = token.start;
    ++source.offset;
    if (const std::optional<Atom> decoded = identifier_tail(start))
        return match_keyword(decoded->view());
    if (!may_be_keyword) return Kind::Ident;
    return match_keyword(source.slice(start, source.offset));
}

Kind Lexer::escaped_identifier_start() {
    return match_keyword(identifier_escaped(token.start).view());
}

// The text after `#` is never matched against the keywords, so `#if` is an ordinary private name.
Kind Lexer::private_identifier() {
    ++source.offset;  // `#`
    const uint32_t name_start = source.offset;
    if (source.at_end()) {
        error(diagnostics::unexpected_end({source.offset, source.offset}));
        return Kind::Undetermined;
    }
    const uint8_t b = source.peek_byte();
    if (is_ascii_id_start(b)) {
        ++source.offset;
        identifier_tail(name_start);
        return Kind::PrivateIdentifier;
    }
    if (b == '\\') {
        identifier_escaped(name_start);
        return Kind::PrivateIdentifier;
    }
    // Decoded before the range test because the error below needs the character even when it is
    // ASCII.
    uint32_t size;
    const char32_t c = source.decode_at(source.offset, &size);
    if (b >= 0x80 && unicode_id_start(c)) {
        source.offset += size;
        identifier_tail(name_start);
        return Kind::PrivateIdentifier;
    }
    source.offset += size;
    error(diagnostics::invalid_character(c, {name_start, source.offset}));
    jump_to_end();
    return Kind::Eof;
}

Kind Lexer::non_ascii() {
    uint32_t size;
    const char32_t c = source.decode_at(source.offset, &size);
    // The replacement character at the start of a token is taken as a sign of binary input: one
    // error, and the rest of the text is given up.
    if (c == 0xFFFD) {
        error(diagnostics::binary_file());
        jump_to_end();
        return Kind::Eof;
    }
    if (unicode_id_start(c)) {
        source.offset += size;
        // The atom can be dropped, as identifier_escaped has already stored it. No keyword lookup
        // is needed either, since every keyword starts with an ASCII letter.
        identifier_tail(token.start);
        return Kind::Ident;
    }
    source.offset += size;
    if (is_irregular_whitespace(c)) {
        record_irregular_whitespace();
        return Kind::Skip;
    }
    if (is_line_separator(c)) {
        token.on_new_line = true;
        record_irregular_whitespace();
        return Kind::Skip;
    }
    error(diagnostics::invalid_character(c, {token.start, source.offset}));
    return Kind::Undetermined;
}

}  // namespace korva::js_parser
