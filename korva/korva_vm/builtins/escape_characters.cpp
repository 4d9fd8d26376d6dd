#include "korva/korva_vm/builtins/escape_characters.h"

namespace korva {

namespace {

bool is_ascii_alphanumeric(uint8_t byte) {
    return uint8_t(byte - '0') <= 9 || uint8_t((byte & 0xDF) - 'A') <= 25;
}

}  // namespace

bool is_escape_unescaped(uint8_t byte) {
    if (is_ascii_alphanumeric(byte)) return true;
    switch (byte) {
        case '*': case '+': case '-': case '.': case '/': case '@': case '_': return true;
        default: return false;
    }
}

bool is_uri_unescaped_or_reserved(uint8_t byte) {
    if (is_ascii_alphanumeric(byte)) return true;
    // 0x21, 0x23, 0x24 and 0x26..0x2F, then : ; = ? @ _ ~
    if (byte == 0x21 || byte == 0x23 || byte == 0x24 || (byte >= 0x26 && byte <= 0x2F)) return true;
    switch (byte) {
        case ':': case ';': case '=': case '?': case '@': case '_': case '~': return true;
        default: return false;
    }
}

void push_hex_digit(std::string& buffer, uint8_t nibble) {
    buffer.push_back(nibble <= 9 ? char('0' + nibble) : nibble <= 15 ? char('A' + nibble - 10) : '0');
}

}  // namespace korva
