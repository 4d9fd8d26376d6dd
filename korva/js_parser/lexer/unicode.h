#pragma once
// Identifier classes of ECMAScript over Unicode 17.0.
#include <cstdint>

namespace korva::js_parser {

// The Unicode ID_Start and ID_Continue properties (generated tables).
bool unicode_id_start(char32_t cp);
bool unicode_id_continue(char32_t cp);

constexpr char32_t kEndOfText = 0x110000;
constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;

constexpr bool is_ascii_id_start(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}
constexpr bool is_ascii_id_continue(char32_t c) {
    return is_ascii_id_start(c) || (c >= '0' && c <= '9');
}

// A name start: `$`, `_` or ID_Start.
inline bool is_identifier_start(char32_t c) {
    return c < 0x80 ? is_ascii_id_start(c) : unicode_id_start(c);
}
// A name part: `$`, `_`, ID_Continue, ZWNJ or ZWJ.
inline bool is_identifier_part(char32_t c) {
    return c < 0x80 ? is_ascii_id_continue(c) : (unicode_id_continue(c) || c == kZwnj || c == kZwj);
}

// White space outside ASCII that the lexer skips and records.
constexpr bool is_irregular_whitespace(char32_t c) {
    return c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
constexpr bool is_line_separator(char32_t c) {
    return c == 0x2028 || c == 0x2029;
}

}  // namespace korva::js_parser
