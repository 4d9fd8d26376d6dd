// The direction of the first strong character of an element's text, for
// dir=auto.

#include <cstdint>
#include <string_view>

#include "vireolay/computed/computed.h"

namespace vireolay::computed {
namespace {

// The next code point of UTF-8 text; a malformed byte counts as one
// character that has no direction.
uint32_t next_code_point(std::string_view text, size_t& p) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b = byte(p);
  size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (length == 0 || p + length > text.size()) {
    ++p;
    return 0xFFFD;
  }
  uint32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(p + i) & 0xC0) != 0x80) {
      ++p;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(p + i) & 0x3F);
  }
  p += length;
  return c;
}

bool is_rtl(uint32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Letters of the left-to-right scripts: Latin, Greek, Cyrillic, Armenian,
// the Indic and South-East Asian scripts, and CJK and Hangul.
bool is_ltr(uint32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  if (c >= 0x370 && c <= 0x58F) return c != 0x37E && c != 0x387;
  if (c >= 0x900 && c <= 0x1FFF) return true;
  if (c >= 0x3040 && c <= 0x9FFF) return true;
  return c >= 0xAC00 && c <= 0xD7AF;
}

int32_t text_direction(std::string_view text) {
  size_t p = 0;
  while (p < text.size()) {
    const uint32_t c = next_code_point(text, p);
    if (is_rtl(c)) return 1;
    if (is_ltr(c)) return -1;
  }
  return 0;
}

}  // namespace

int32_t first_strong_direction(const Document& document, ElementId element) {
  // Iterative, in document order: a stack of (element, next child index).
  std::vector<std::pair<ElementId, size_t>> stack{{element, 0}};
  while (!stack.empty()) {
    auto& [id, next] = stack.back();
    const Element& e = document.at(id);
    if (next >= e.children.size()) {
      stack.pop_back();
      continue;
    }
    const ElementId child = e.children[next++];
    const Element& c = document.at(child);
    if (c.kind == ElementKind::Text || c.kind == ElementKind::Space) {
      if (const int32_t d = text_direction(c.text); d != 0) return d;
    } else {
      stack.emplace_back(child, 0);
    }
  }
  return 0;
}

}  // namespace vireolay::computed
