/*
 * Answers from two 256-entry tables, built at compile time, whether a byte may stand unescaped,
 * and appends single hexadecimal digits to a caller's buffer.
 */
#include "korva/korva_vm/builtins/escape_characters.h"

#include <array>
#include <string_view>

namespace korva {

namespace {

// A byte table: ASCII letters and digits, and the listed punctuation.
constexpr std::array<bool, 256> byte_class(std::string_view punctuation) {
    std::array<bool, 256> t{};
    // The uint8_t casts wrap values below a range to large numbers, so one comparison checks both
    // ends; & 0xDF folds 'a' (0x61) onto 'A' (0x41).
    for (uint32_t b = 0; b < 128; ++b)
        t[b] = uint8_t(b - '0') <= 9 || uint8_t((b & 0xDF) - 'A') <= 25;
    for (char c : punctuation) t[uint8_t(c)] = true;
    return t;
}

constexpr std::array<bool, 256> kEscapeUnescaped = byte_class("*+-./@_");
constexpr std::array<bool, 256> kUriUnescapedOrReserved = byte_class("!#$&'()*+,-./:;=?@_~");

}  // namespace

bool is_escape_unescaped(uint8_t byte) {
    return kEscapeUnescaped[byte];
}

bool is_uri_unescaped_or_reserved(uint8_t byte) {
    return kUriUnescapedOrReserved[byte];
}

void push_hex_digit(std::string& buffer, uint8_t nibble) {
    buffer.push_back(nibble <= 9    ? char('0' + nibble)
                     : nibble <= 15 ? char('A' + nibble - 10)
                                    : '0');
}

}  // namespace korva
