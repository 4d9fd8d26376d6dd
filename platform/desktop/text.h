#pragma once
// UTF-16 texts: conversion to and from UTF-8 and ASCII-case-insensitive
// comparison, as the Win32 name matching does.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::desktop {

// Malformed UTF-8 becomes U+FFFD, one for each longest start of a sequence
// (overlong forms and encoded surrogates are malformed).
std::u16string fromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);

inline char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}
bool equalsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);
bool endsWithIgnoreAsciiCase(std::u16string_view text, std::u16string_view suffix);

std::u16string decimalU64(uint64_t value);
// At least `width` digits, with leading zeros.
std::u16string decimalPadded(uint64_t value, size_t width);

}  // namespace platform::desktop
