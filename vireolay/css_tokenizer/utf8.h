#pragma once

// UTF-8 reading and writing shared by the tokenizer and the token writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vireolay::css_tokenizer::utf8 {

inline constexpr uint32_t kEof = 0xFFFFFFFFu;
inline constexpr uint32_t kReplacement = 0xFFFD;

struct Decoded {
  uint32_t cp;    // kEof at the end of the text
  size_t length;  // bytes read; 0 at the end
};

// Decodes one code point at `pos`. Anything that is not a complete, shortest,
// non-surrogate sequence reads as U+FFFD over one byte.
inline Decoded decode_at(std::string_view s, size_t pos) {
  if (pos >= s.size()) return {kEof, 0};
  const auto b0 = static_cast<uint8_t>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  size_t need = 0;
  uint32_t cp = 0;
  uint32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  for (size_t i = 1; i <= need; ++i) {
    if (pos + i >= s.size()) return {kReplacement, 1};
    const auto b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0u) != 0x80u) return {kReplacement, 1};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, need + 1};
}

// Appends `cp` encoded; values past U+10FFFF append nothing.
inline void append(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace vireolay::css_tokenizer::utf8
