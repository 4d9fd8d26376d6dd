// String literals, template chunks and the escape reader they share.
#include <algorithm>
#include <cstring>
#include <string>

#include "korva/js_diagnostics/diagnostics.h"
#include "korva/js_parser/lexer/escape.h"
#include "korva/js_parser/lexer/lexer.h"
#include "korva/js_parser/lexer/scan.h"

namespace korva::js_parser {
namespace {

// Invalid leaves the verdict to the caller: a string reports it, a template chunk loses its cooked
// value. Unterminated means the text ended right after the backslash.
enum class Escape { Ok, Invalid, Unterminated };

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Decoded values of strings and template chunks. Once a lone surrogate has
// been written, U+FFFD serves as an escape character: a lone surrogate is
// U+FFFD and four hex digits, a real U+FFFD is U+FFFD "fffd".
class Decoder {
  public:
    // The text from content_start to the cursor must hold no escape, as it is copied as it stands;
    // the cursor therefore has to be on the first backslash or CR. The capacity is twice that
    // prefix but at least 16: 10 bytes ask for 20, 3 bytes for 16.
    Decoder(Lexer& lx, uint32_t content_start)
        : lx_(lx), buf_(std::max<uint32_t>((lx.source.offset - content_start) * 2, 16), lx.arena) {
        copy_raw(content_start, lx.source.offset);
    }

    ArenaString& buffer() { return buf_; }

    void copy_raw(uint32_t from, uint32_t to) {
        std::string_view raw = lx_.source.slice(from, to);
        // Until a lone surrogate turns up, a U+FFFD in the source needs no mark. Afterwards each
        // one gets "fffd" behind it, so that a reader can tell it from an escape. The 3 below is
        // the length of U+FFFD in UTF-8.
        if (!lx_.token.has_lone_surrogate) {
            buf_.push_str(raw);
            return;
        }
        for (size_t at; (at = raw.find(kReplacement)) != std::string_view::npos;) {
            buf_.push_str(raw.substr(0, at + 3));
            buf_.push_str("fffd");
            raw.remove_prefix(at + 3);
        }
        buf_.push_str(raw);
    }

    void push_value(char32_t v) {
        buf_.push_char(v);
        if (v == 0xFFFD && lx_.token.has_lone_surrogate) buf_.push_str("fffd");
    }

    void push_lone_surrogate(char32_t v) {
        if (!lx_.token.has_lone_surrogate) {
            lx_.token.has_lone_surrogate = true;
            const std::string before(buf_.view());
            buf_.clear();
            std::string_view rest = before;
            for (size_t at; (at = rest.find(kReplacement)) != std::string_view::npos;) {
                buf_.push_str(rest.substr(0, at + 3));
                buf_.push_str("fffd");
                rest.remove_prefix(at + 3);
            }
            buf_.push_str(rest);
        }
        static constexpr char kHex[] = "0123456789abcdef";
        buf_.push_char(0xFFFD);
        for (int shift = 12; shift >= 0; shift -= 4) buf_.push_byte(kHex[(v >> shift) & 0xF]);
    }

    // Reads one escape sequence, the cursor just past the backslash.
    Escape read_escape(bool in_template) {
        Source& s = lx_.source;
        if (s.at_end()) return Escape::Unterminated;
        const char32_t c = s.next_char();
        switch (c) {
            case '\n':
            case 0x2028:
            case 0x2029:
                return Escape::Ok;
            case '\r':
                // CR LF counts as one line break; without this the LF would end a string as
                // unterminated.
                if (!s.at_end() && s.peek_byte() == '\n') ++s.offset;
                return Escape::Ok;
            case 'b':
                push_value(0x08);
                return Escape::Ok;
            case 'f':
                push_value(0x0C);
                return Escape::Ok;
            case 'n':
                push_value(0x0A);
                return Escape::Ok;
            case 'r':
                push_value(0x0D);
                return Escape::Ok;
            case 't':
                push_value(0x09);
                return Escape::Ok;
            case 'v':
                push_value(0x0B);
                return Escape::Ok;
            case 'x': {
                char32_t value = 0;
                for (int i = 0; i < 2; ++i) {
                    const int d = s.at_end() ? -1 : hex_value(s.peek_byte());
                    // The offending byte is not consumed. In `"\x4"` the closing quote stays under
                    // the cursor and can still end the string.
                    if (d < 0) return Escape::Invalid;
                    value = value * 16 + static_cast<char32_t>(d);
                    ++s.offset;
                }
                push_value(value);
                return Escape::Ok;
            }
            case 'u': {
                const UnicodeEscape e = read_unicode_escape(s);
                switch (e.result) {
                    case UnicodeEscape::Valid:
                    case UnicodeEscape::SurrogatePair:
                        push_value(e.value);
                        return Escape::Ok;
                    case UnicodeEscape::LoneSurrogate:
                        push_lone_surrogate(e.value);
                        return Escape::Ok;
                    case UnicodeEscape::Invalid:
                        return Escape::Invalid;
                }
                return Escape::Invalid;
            }
            case '0':
                // `\0` is NUL only if no decimal digit follows. Otherwise a string reads legacy
                // octal: in `\08` the `8` is no octal digit, so the value is NUL and the `8`
                // remains as plain text.
                if (s.at_end() || s.peek_byte() < '0' || s.peek_byte() > '9') {
                    push_value(0);
                    return Escape::Ok;
                }
                if (in_template) {
                    ++s.offset;
                    return Escape::Invalid;
                }
                return legacy_octal(0);
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
                if (in_template) return Escape::Invalid;
                return legacy_octal(static_cast<uint32_t>(c - '0'));
            case '8':
            case '9':
                if (in_template) return Escape::Invalid;
                push_value(c);
                return Escape::Ok;
            default:
                push_value(c);
                return Escape::Ok;
        }
    }

  private:
    // Up to three octal digits; the third only after a first digit of 0-3.
    Escape legacy_octal(uint32_t first) {
        Source& s = lx_.source;
        // The first digit is already consumed. The limit on the third keeps the value within 255:
        // `\377` gives (3 * 8 + 7) * 8 + 7 = 255, while `\400` gives 4 * 8 + 0 = 32 and leaves the
        // last `0` as text.
        uint32_t value = first;
        auto octal_next = [&] {
            return !s.at_end() && s.peek_byte() >= '0' && s.peek_byte() <= '7';
        };
        if (octal_next()) {
            value = value * 8 + (s.peek_byte() - '0');
            ++s.offset;
            if (first <= 3 && octal_next()) {
                value = value * 8 + (s.peek_byte() - '0');
                ++s.offset;
            }
        }
        push_value(value);
        return Escape::Ok;
    }

    Lexer& lx_;
    ArenaString buf_;
};

}  // namespace

// Takes the cursor on the opening quote. A string without a backslash is only measured, with no
// entry in escaped_strings; the first backslash switches to the Decoder, which builds the value
// while scanning on.
Kind Lexer::string_literal(char quote) {
    ++source.offset;
    const uint32_t content_start = source.offset;
    if (context == LexerContext::JsxAttributeValue) {
        // Escapes and line breaks are ordinary characters here.
        const void* found = std::memchr(source.text + source.offset, quote, source.remaining());
        if (!found) {
            source.offset = source.length;
            error(diagnostics::unterminated_string({token.start, source.length}));
            return Kind::Eof;
        }
        source.offset = static_cast<uint32_t>(static_cast<const char*>(found) - source.text) + 1;
        return Kind::Str;
    }
    const scan::ByteSet& stops = quote == '"' ? scan::kDoubleQuoteStops : scan::kSingleQuoteStops;
    uint32_t pos = scan::find(stops, source.text, source.offset, source.length);
    if (pos >= source.length) {
        source.offset = source.length;
        error(diagnostics::unterminated_string({token.start, source.length}));
        return Kind::Undetermined;
    }
    uint8_t b = source.byte_at(pos);
    if (b == static_cast<uint8_t>(quote)) {
        source.offset = pos + 1;
        return Kind::Str;
    }
    // The line break is consumed and lies inside the reported range. U+2028 and U+2029 are not
    // among the stops, so they are ordinary string content.
    if (b == '\n' || b == '\r') {
        source.offset = pos + 1;
        error(diagnostics::unterminated_string({token.start, source.offset}));
        return Kind::Undetermined;
    }

    // A backslash: decode into the arena.
    source.offset = pos;
    Decoder decoder(*this, content_start);
    for (;;) {
        // Each round starts with the cursor on a backslash: the quote, line breaks and the end of
        // the text all return below, and a backslash is the only stop left.
        const uint32_t escape_start = source.offset;
        ++source.offset;
        const Escape e = decoder.read_escape(false);
        if (e == Escape::Unterminated) {
            error(diagnostics::unterminated_string({token.start, source.offset}));
            return Kind::Undetermined;
        }
        // Reporting does not end the token: decoding goes on after the bad escape, and the literal
        // can still end as Str.
        if (e == Escape::Invalid)
            error(diagnostics::invalid_escape_sequence({escape_start, source.offset}));
        pos = scan::find(stops, source.text, source.offset, source.length);
        decoder.copy_raw(source.offset, pos);
        source.offset = pos;
        if (pos >= source.length) {
            error(diagnostics::unterminated_string({token.start, source.length}));
            return Kind::Undetermined;
        }
        b = source.byte_at(pos);
        if (b == static_cast<uint8_t>(quote)) {
            ++source.offset;
            // Filled in only once the closing quote is found, so an unterminated string leaves no
            // entry. The token's start is the key under which the value is found again.
            escaped_strings[token.start] = std::move(decoder.buffer()).into_atom();
            token.has_escape = true;
            return Kind::Str;
        }
        if (b == '\n' || b == '\r') {
            ++source.offset;
            error(diagnostics::unterminated_string({token.start, source.offset}));
            return Kind::Undetermined;
        }
    }
}

// Unlike string_literal, expects the cursor already past the opening backtick or, for a
// continuation, the `}`. The first loop handles chunks whose value equals their source; the second
// cooks the rest.
Kind Lexer::template_chunk(bool continuation) {
    const Kind closed = continuation ? Kind::TemplateTail : Kind::NoSubstitutionTemplate;
    const Kind open = continuation ? Kind::TemplateMiddle : Kind::TemplateHead;
    const uint32_t content_start = source.offset;
    uint32_t pos = source.offset;
    for (;;) {
        pos = scan::find(scan::kTemplateStops, source.text, pos, source.length);
        if (pos >= source.length) {
            source.offset = source.length;
            error(diagnostics::unterminated_string({token.start, source.length}));
            return Kind::Undetermined;
        }
        const uint8_t b = source.byte_at(pos);
        if (b == '$') {
            // A `$` opens a substitution only with `{` right behind it, as in `${a}`; in `$5` it
            // is text.
            if (pos + 1 < source.length && source.byte_at(pos + 1) == '{') {
                source.offset = pos + 2;
                return open;
            }
            ++pos;
            continue;
        }
        if (b == '`') {
            source.offset = pos + 1;
            return closed;
        }
        break;  // CR or backslash: the chunk must be cooked
    }

    source.offset = pos;
    Decoder decoder(*this, content_start);
    bool valid = true;
    Kind kind;
    for (;;) {
        pos = scan::find(scan::kTemplateStops, source.text, source.offset, source.length);
        decoder.copy_raw(source.offset, pos);
        source.offset = pos;
        if (pos >= source.length) {
            error(diagnostics::unterminated_string({token.start, source.length}));
            return Kind::Undetermined;
        }
        const uint8_t b = source.byte_at(pos);
        if (b == '`') {
            ++source.offset;
            kind = closed;
            break;
        }
        if (b == '$') {
            if (pos + 1 < source.length && source.byte_at(pos + 1) == '{') {
                source.offset += 2;
                kind = open;
                break;
            }
            // `$` is a stop byte, so copy_raw left it out and it must be added by hand.
            decoder.buffer().push_byte('$');
            ++source.offset;
            continue;
        }
        if (b == '\r') {
            ++source.offset;
            if (!source.at_end() && source.peek_byte() == '\n') ++source.offset;
            // CR and CR LF both cook to a single LF, which is why even a chunk without any
            // backslash may need decoding.
            decoder.buffer().push_byte('\n');
            continue;
        }
        ++source.offset;  // backslash
        const Escape e = decoder.read_escape(true);
        if (e == Escape::Unterminated) {
            error(diagnostics::unterminated_string({token.start, source.offset}));
            return Kind::Undetermined;
        }
        // Scanning goes on, as the chunk's end still decides the kind and the cursor.
        if (e == Escape::Invalid) valid = false;
    }
    const Atom cooked = std::move(decoder.buffer()).into_atom();
    if (valid) {
        escaped_templates[token.start] = cooked;
    } else {
        // An empty entry differs from a missing one: it records that an escape was invalid and the
        // chunk has no cooked value. has_escape is set in both cases.
        escaped_templates[token.start] = std::nullopt;
    }
    token.has_escape = true;
    return kind;
}

}  // namespace korva::js_parser
