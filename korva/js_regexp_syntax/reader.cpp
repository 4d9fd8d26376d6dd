/*
 * Turns a pattern's bytes into units that each keep their byte span, so that parsing can work on
 * characters while diagnostics still point into the source text. The constructor decodes the whole
 * text once, and later reads only move an index over the result. Group names take a second path:
 * they are sliced from the text as written, then decoded, so that an escaped and a plain spelling
 * of one name compare equal. Broken internal conditions, such as a reversed span or a slice out of
 * range, stop the program, while malformed pattern text is carried along.
 */
#include "korva/js_regexp_syntax/reader.h"

#include "platform/utf8/utf8.h"
#include "platform/system/fatal.h"

namespace korva::js_regexp_syntax {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads \uXXXX at `i` (pointing at the backslash); returns the value or -1.
int64_t four_hex_escape(std::string_view s, size_t i) {
    // Six bytes are needed: the backslash, `u` and four digits. The size test comes first, so `i`
    // may be at or past the end, as when a trail surrogate is looked for after the last escape.
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
    int64_t v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        int h = hex_value(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// The surrogate that a WTF-8 sequence ED A0..BF 80..BF at `i` encodes, or 0.
uint32_t encoded_surrogate(std::string_view s, size_t i) {
    if (i + 3 > s.size()) return 0;
    const auto b0 = static_cast<uint8_t>(s[i]);
    const auto b1 = static_cast<uint8_t>(s[i + 1]);
    const auto b2 = static_cast<uint8_t>(s[i + 2]);
    if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || b2 < 0x80 || b2 > 0xBF) return 0;
    // ED A0 80 gives 0xD000 | 0x800 | 0 = 0xD800, and ED BF BF gives 0xDFFF, so a match is never 0
    // and 0 can mean "none".
    return 0xD000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
}

}  // namespace

void span_offset_overflow() {
    platform::fatal_stop("internal error: regexp span offset overflows u32");
}

void reversed_span() {
    platform::fatal_stop("internal error: reversed regexp span");
}

PatternReader::PatternReader(std::string_view text, bool unicode_mode) : text_(text) {
    // Offsets and the reader's index are 32 bits wide; this check is what makes the narrowing
    // casts below lossless.
    if (text.size() > 0xFFFFFFFFu)
        platform::fatal_stop("internal error: regexp text longer than u32");
    // Enough for any text: a unit uses up at least one byte, and the pairs made below come from
    // four-byte sequences.
    units_.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            const auto at = static_cast<uint32_t>(i);
            units_.push_back({at, at + 1, static_cast<uint8_t>(text[i])});
            ++i;
            continue;
        }
        // A byte that does not start a well-formed sequence is one U+FFFD; a
        // lone surrogate (of a string's WTF-8 text) is itself.
        const platform::utf8::Decoded d = platform::utf8::decode(text, i);
        uint32_t cp = d.code_point;
        uint32_t len = d.status == platform::utf8::DecodeStatus::kOk ? d.length : 1;
        // Overrides whatever `decode` reported, so the three bytes stay one unit instead of being
        // split up as malformed.
        if (const uint32_t s = encoded_surrogate(text, i)) {
            cp = s;
            len = 3;
        }
        const uint32_t start = static_cast<uint32_t>(i);
        const uint32_t end = static_cast<uint32_t>(i + len);
        // Without Unicode mode a pattern is matched by UTF-16 code units. U+1F600 becomes 0xD83D
        // and 0xDE00, both with the span of all four bytes, so advancing over the first half
        // already moves `offset()` to the end of the sequence.
        if (!unicode_mode && cp > 0xFFFF) {
            units_.push_back({start, end, 0xD800 + ((cp - 0x10000) >> 10)});
            units_.push_back({start, end, 0xDC00 + (cp & 0x3FF)});
        } else {
            units_.push_back({start, end, cp});
        }
        i += len;
    }
}

std::string_view PatternReader::slice(uint32_t start, uint32_t end) const {
    if (start > end || end > text_.size())
        platform::fatal_stop("internal error: regexp text slice out of range");
    return text_.substr(start, end - start);
}

std::optional<size_t> PatternParserState::find_group(std::string_view decoded) const {
    // The map is keyed by `std::string`, so the lookup needs a temporary copy of the name.
    auto it = group_index.find(std::string(decoded));
    if (it == group_index.end()) return std::nullopt;
    return it->second;
}

std::string decode_group_name(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'u') {
            int64_t lead = four_hex_escape(s, i);
            if (lead >= 0) {
                uint32_t cp = static_cast<uint32_t>(lead);
                size_t used = 6;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    int64_t trail = four_hex_escape(s, i + 6);
                    if (trail >= 0xDC00 && trail <= 0xDFFF) {
                        cp = ((cp - 0xD800) << 10) + (static_cast<uint32_t>(trail) - 0xDC00) +
                             0x10000;
                        used = 12;
                    }
                }
                platform::utf8::append(out, cp);
                i += used;
                continue;
            }
            if (i + 2 < s.size() && s[i + 2] == '{') {
                size_t k = i + 3;
                uint32_t v = 0;
                bool ok = k < s.size() && hex_value(s[k]) >= 0;
                while (ok && k < s.size() && hex_value(s[k]) >= 0) {
                    v = v * 16 + static_cast<uint32_t>(hex_value(s[k]));
                    // Testing after each digit keeps `v` from wrapping, however many digits
                    // follow.
                    if (v > 0x10FFFF) ok = false;
                    ++k;
                }
                if (ok && k < s.size() && s[k] == '}') {
                    platform::utf8::append(out, v);
                    i = k + 1;
                    continue;
                }
            }
        }
        // Malformed escapes land here too: the backslash is kept and the rest is copied by later
        // rounds.
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

}  // namespace korva::js_regexp_syntax
