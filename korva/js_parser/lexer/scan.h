#pragma once
// Block searches of the lexer: find the first byte of a class, testing 32
// bytes at a time against a 256-entry table before the byte-by-byte tail.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace korva::js_parser::scan {

struct ByteSet {
    std::array<bool, 256> member{};

    constexpr ByteSet(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) member[b] = true;
    }
    constexpr ByteSet with_range(uint8_t first, uint8_t last) const {
        ByteSet out = *this;
        for (uint32_t b = first; b <= last; ++b) out.member[b] = true;
        return out;
    }
    constexpr ByteSet inverted() const {
        ByteSet out{};
        for (uint32_t b = 0; b < 256; ++b) out.member[b] = !member[b];
        return out;
    }
    constexpr bool operator[](uint8_t b) const { return member[b]; }
};

// The offset of the first byte at or after `pos` in `stops`, or `len`.
// Long runs are taken 32 bytes at a time, each block tested in four-byte
// steps that stop at the first hit.
inline uint32_t find(const ByteSet& stops, const char* text, uint32_t pos, uint32_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (len - pos >= 32) {
        for (uint32_t i = 0; i < 32; i += 4) {
            const uint32_t at = pos + i;
            if (stops[p[at]]) return at;
            if (stops[p[at + 1]]) return at + 1;
            if (stops[p[at + 2]]) return at + 2;
            if (stops[p[at + 3]]) return at + 3;
        }
        pos += 32;
    }
    while (pos < len && !stops[p[pos]]) ++pos;
    return pos;
}

inline constexpr ByteSet kNewlineWhitespace{'\t', '\n', '\r', ' '};
inline constexpr ByteSet kLineCommentStops{'\n', '\r', 0xE2};
inline constexpr ByteSet kBlockCommentStops{'*', '\n', '\r', 0xE2};
inline constexpr ByteSet kJsxNameBytes =
    ByteSet{'$', '-', '_'}.with_range('0', '9').with_range('A', 'Z').with_range('a', 'z');
inline constexpr ByteSet kJsxTextStops{'<', '>', '{', '}'};
inline constexpr ByteSet kIdentifierStops =
    ByteSet{'$', '_'}.with_range('0', '9').with_range('A', 'Z').with_range('a', 'z').inverted();
inline constexpr ByteSet kDoubleQuoteStops{'"', '\\', '\n', '\r'};
inline constexpr ByteSet kSingleQuoteStops{'\'', '\\', '\n', '\r'};
inline constexpr ByteSet kDoubleQuoteEscapedStops{'"', '\\', '\n', '\r', 0xEF};
inline constexpr ByteSet kSingleQuoteEscapedStops{'\'', '\\', '\n', '\r', 0xEF};
inline constexpr ByteSet kTemplateStops{'`', '$', '\\', '\r'};
inline constexpr ByteSet kTemplateCookedStops{'`', '$', '\\', '\r', 0xEF};

inline uint32_t skip_newline_whitespace(const char* text, uint32_t pos, uint32_t len) {
    static constexpr ByteSet kStop = kNewlineWhitespace.inverted();
    return find(kStop, text, pos, len);
}
inline uint32_t find_line_comment_stop(const char* text, uint32_t pos, uint32_t len) {
    return find(kLineCommentStops, text, pos, len);
}
inline uint32_t find_block_comment_stop(const char* text, uint32_t pos, uint32_t len) {
    return find(kBlockCommentStops, text, pos, len);
}
inline uint32_t skip_jsx_name(const char* text, uint32_t pos, uint32_t len) {
    static constexpr ByteSet kStop = kJsxNameBytes.inverted();
    return find(kStop, text, pos, len);
}
inline uint32_t find_jsx_text_stop(const char* text, uint32_t pos, uint32_t len) {
    return find(kJsxTextStops, text, pos, len);
}

}  // namespace korva::js_parser::scan
