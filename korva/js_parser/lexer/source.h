#pragma once
// The text being lexed and the byte cursor into it.
#include <cstdint>
#include <string_view>

#include "korva/js_parser/lexer/unicode.h"
#include "korva/js_span/span.h"
#include "platform/system/fatal.h"

namespace korva::js_parser {

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view text);

struct Source {
    const char* text = "";
    uint32_t length = 0;
    uint32_t offset = 0;

    uint32_t remaining() const { return length - offset; }
    bool at_end() const { return offset >= length; }
    uint8_t byte_at(uint32_t pos) const { return static_cast<uint8_t>(text[pos]); }
    uint8_t peek_byte() const { return byte_at(offset); }
    // The byte after the cursor, or 0 past the end.
    uint8_t byte_or_zero(uint32_t ahead) const {
        return offset + ahead < length ? byte_at(offset + ahead) : 0;
    }
    std::string_view slice(uint32_t start, uint32_t end) const {
        return std::string_view(text + start, end - start);
    }

    bool is_char_boundary(uint32_t pos) const {
        return pos >= length || (byte_at(pos) & 0xC0) != 0x80;
    }
    void assert_boundary(uint32_t pos) const {
        if (pos > length || !is_char_boundary(pos))
            platform::fatal_stop("Offset is not on a UTF-8 character boundary");
    }
    // Moves the cursor to an earlier (or the same) offset.
    void move_to(uint32_t pos) {
        assert_boundary(pos);
        offset = pos;
    }

    // The code point at `pos` and its length in bytes; kEndOfText at the end.
    char32_t decode_at(uint32_t pos, uint32_t* size) const {
        if (pos >= length) {
            *size = 0;
            return kEndOfText;
        }
        const uint8_t b = byte_at(pos);
        if (b < 0x80) {
            *size = 1;
            return b;
        }
        if (b < 0xE0) {
            *size = 2;
            return (char32_t(b & 0x1F) << 6) | (byte_at(pos + 1) & 0x3F);
        }
        if (b < 0xF0) {
            *size = 3;
            return (char32_t(b & 0x0F) << 12) | (char32_t(byte_at(pos + 1) & 0x3F) << 6) |
                   (byte_at(pos + 2) & 0x3F);
        }
        *size = 4;
        return (char32_t(b & 0x07) << 18) | (char32_t(byte_at(pos + 1) & 0x3F) << 12) |
               (char32_t(byte_at(pos + 2) & 0x3F) << 6) | (byte_at(pos + 3) & 0x3F);
    }
    char32_t char_at_cursor() const {
        assert_boundary(offset);
        uint32_t size;
        return decode_at(offset, &size);
    }
    char32_t next_char() {
        assert_boundary(offset);
        uint32_t size;
        const char32_t c = decode_at(offset, &size);
        offset += size;
        return c;
    }
    // The two bytes that follow the byte at the cursor, high byte first.
    uint16_t read2() const {
        if (length - offset < 3 || offset >= length)
            platform::fatal_stop("read2 past the end of source");
        return static_cast<uint16_t>(byte_at(offset + 1) << 8 | byte_at(offset + 2));
    }
};

}  // namespace korva::js_parser
