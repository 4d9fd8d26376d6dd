#pragma once
// The byte classes and the hexadecimal digit writer behind `escape`,
// `encodeURI` and `encodeURIComponent`. Plain functions over the bytes of
// a string's UTF-8 form: a byte of 0x80 or more is in no class.
#include <cstdint>
#include <string>

namespace korva {

// The bytes `escape` leaves alone: ASCII letters and digits and
// "*", "+", "-", ".", "/", "@", "_".
bool is_escape_unescaped(uint8_t byte);

// The bytes `encodeURI` leaves alone: ASCII letters and digits, the
// reserved characters, the unreserved marks and "#":
// ! # $ & ' ( ) * + , - . / : ; = ? @ _ ~
bool is_uri_unescaped_or_reserved(uint8_t byte);

// Appends the upper-case hexadecimal digit of a value 0..15 ("0" for any
// other value).
void push_hex_digit(std::string& buffer, uint8_t nibble);

}  // namespace korva
