#pragma once

// Decoding a style sheet's bytes: a byte-order mark selects UTF-8,
// UTF-16BE or UTF-16LE (UTF-8 without one); malformed input becomes
// U+FFFD as the WHATWG decoders do.

#include <string>
#include <string_view>

namespace vireolay::encodings {

std::string decode_sheet(std::string_view bytes);
std::string decode_utf8(std::string_view bytes);
std::string decode_utf16(std::string_view bytes, bool big_endian);

}  // namespace vireolay::encodings
