#pragma once
// Reading of `\u` escapes, shared by names, strings and templates.
#include <cstdint>

#include "korva/js_parser/lexer/source.h"

namespace korva::js_parser {

struct UnicodeEscape {
    enum Result : uint8_t { Valid, SurrogatePair, LoneSurrogate, Invalid };
    Result result = Invalid;
    char32_t value = 0;
};

// Reads the rest of a `\u` escape, the cursor just past the `u`: four hex
// digits or `{` hex digits `}` (at most 0x10FFFF). A high surrogate directly
// followed by an escaped low surrogate is read as the pair; otherwise the
// cursor stays behind the first escape.
UnicodeEscape read_unicode_escape(Source& source);

constexpr int hex_value(uint32_t b) {
    if (b >= '0' && b <= '9') return static_cast<int>(b - '0');
    if (b >= 'a' && b <= 'f') return static_cast<int>(b - 'a' + 10);
    if (b >= 'A' && b <= 'F') return static_cast<int>(b - 'A' + 10);
    return -1;
}

}  // namespace korva::js_parser
