#include "korva/js_regexp_syntax/reader.h"

#include "korva/js_span/utf8.h"
#include "platform/system/fatal.h"

namespace korva::js_regexp_syntax {
namespace {

// Decodes one well-formed UTF-8 sequence at `i`; returns its length, or 0.
uint32_t decode_one(std::string_view text, size_t i, uint32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  const size_t left = text.size() - i;
  auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && cont(i + 1)) {
    cp = ((b0 & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && cont(i + 1) && cont(i + 2)) {
    cp = ((b0 & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    cp = ((b0 & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads \uXXXX at `i` (pointing at the backslash); returns the value or -1.
int64_t four_hex_escape(std::string_view s, size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  int64_t v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    int h = hex_value(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

uint32_t checked_offset(uint32_t base, uint32_t offset) {
  uint32_t sum;
  if (__builtin_add_overflow(base, offset, &sum)) platform::fatal_stop("internal error: regexp span offset overflows u32");
  return sum;
}

PatternReader::PatternReader(std::string_view text, bool unicode_mode) : text_(text) {
  if (text.size() > 0xFFFFFFFFu) platform::fatal_stop("internal error: regexp text longer than u32");
  units_.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = 0;
    uint32_t len = decode_one(text, i, cp);
    if (len == 0) {
      cp = 0xFFFD;
      len = 1;
    }
    const uint32_t start = static_cast<uint32_t>(i);
    const uint32_t end = static_cast<uint32_t>(i + len);
    if (!unicode_mode && cp > 0xFFFF) {
      units_.push_back({start, end, 0xD800 + ((cp - 0x10000) >> 10)});
      units_.push_back({start, end, 0xDC00 + (cp & 0x3FF)});
    } else {
      units_.push_back({start, end, cp});
    }
    i += len;
  }
}

void PatternReader::advance() {
  if (at_end()) return;
  offset_ = units_[index_].end;
  ++index_;
}

bool PatternReader::eat(char c) {
  if (!peek_is(c)) return false;
  advance();
  return true;
}

std::string_view PatternReader::slice(uint32_t start, uint32_t end) const {
  if (start > end || end > text_.size()) platform::fatal_stop("internal error: regexp text slice out of range");
  return text_.substr(start, end - start);
}

Span PatternParserState::span(uint32_t start, uint32_t end) const {
  if (start > end) platform::fatal_stop("internal error: reversed regexp span");
  return Span{checked_offset(span_offset, start), checked_offset(span_offset, end)};
}

std::optional<size_t> PatternParserState::find_group(std::string_view decoded) const {
  auto it = group_index.find(std::string(decoded));
  if (it == group_index.end()) return std::nullopt;
  return it->second;
}

std::string decode_group_name(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  char buf[4];
  while (i < s.size()) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'u') {
      int64_t lead = four_hex_escape(s, i);
      if (lead >= 0) {
        uint32_t cp = static_cast<uint32_t>(lead);
        size_t used = 6;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          int64_t trail = four_hex_escape(s, i + 6);
          if (trail >= 0xDC00 && trail <= 0xDFFF) {
            cp = ((cp - 0xD800) << 10) + (static_cast<uint32_t>(trail) - 0xDC00) + 0x10000;
            used = 12;
          }
        }
        out.append(buf, encode_utf8(cp, buf));
        i += used;
        continue;
      }
      if (i + 2 < s.size() && s[i + 2] == '{') {
        size_t k = i + 3;
        uint32_t v = 0;
        bool ok = k < s.size() && hex_value(s[k]) >= 0;
        while (ok && k < s.size() && hex_value(s[k]) >= 0) {
          v = v * 16 + static_cast<uint32_t>(hex_value(s[k]));
          if (v > 0x10FFFF) ok = false;
          ++k;
        }
        if (ok && k < s.size() && s[k] == '}') {
          out.append(buf, encode_utf8(v, buf));
          i = k + 1;
          continue;
        }
      }
    }
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

}  // namespace korva::js_regexp_syntax
