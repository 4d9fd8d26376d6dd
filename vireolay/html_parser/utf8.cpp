#include "vireolay/html_parser/utf8.h"

#include <array>

#include "vireolay/base/invariant.h"

namespace vireolay::html_parser {

namespace {

// A table-driven automaton over byte classes that accepts exactly the
// well-formed UTF-8 byte sequences. Classes: 0 00-7F, 1 80-8F, 9 90-9F,
// 7 A0-BF, 8 C0-C1 and F5-FF, 2 C2-DF, 10 E0, 3 E1-EC and EE-EF, 4 ED, 11 F0,
// 6 F1-F3, 5 F4. With these numbers the payload bits of a first byte are
// (0xFF >> class) & byte.
constexpr uint8_t byte_class(uint32_t b) {
  if (b <= 0x7F) return 0;
  if (b <= 0x8F) return 1;
  if (b <= 0x9F) return 9;
  if (b <= 0xBF) return 7;
  if (b <= 0xC1) return 8;
  if (b <= 0xDF) return 2;
  if (b == 0xE0) return 10;
  if (b == 0xED) return 4;
  if (b <= 0xEF) return 3;
  if (b == 0xF0) return 11;
  if (b <= 0xF3) return 6;
  if (b == 0xF4) return 5;
  return 8;
}

// States, as multiples of 12 so that state + class indexes one flat table.
enum : uint8_t {
  kAccept = 0,
  kReject = 12,
  kNeed1 = 24,        // one more 80-BF
  kNeed2 = 36,        // two more 80-BF
  kAfterE0 = 48,      // A0-BF, then one more
  kAfterED = 60,      // 80-9F, then one more
  kAfterF0 = 72,      // 90-BF, then two more
  kAfterF1F3 = 84,    // 80-BF, then two more
  kAfterF4 = 96,      // 80-8F, then two more
  kStateCount = 9,
};

constexpr uint8_t transition(uint8_t state, uint8_t cls) {
  const bool c80_8f = cls == 1, c90_9f = cls == 9, cA0_bf = cls == 7;
  const bool continuation = c80_8f || c90_9f || cA0_bf;
  switch (state) {
    case kAccept:
      switch (cls) {
        case 0: return kAccept;
        case 2: return kNeed1;
        case 3: return kNeed2;
        case 4: return kAfterED;
        case 5: return kAfterF4;
        case 6: return kAfterF1F3;
        case 10: return kAfterE0;
        case 11: return kAfterF0;
        default: return kReject;
      }
    case kNeed1: return continuation ? kAccept : kReject;
    case kNeed2: return continuation ? kNeed1 : kReject;
    case kAfterE0: return cA0_bf ? kNeed1 : kReject;
    case kAfterED: return (c80_8f || c90_9f) ? kNeed1 : kReject;
    case kAfterF0: return (c90_9f || cA0_bf) ? kNeed2 : kReject;
    case kAfterF1F3: return continuation ? kNeed2 : kReject;
    case kAfterF4: return c80_8f ? kNeed2 : kReject;
    default: return kReject;
  }
}

constexpr std::array<uint8_t, 256> kByteClasses = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) t[b] = byte_class(b);
  return t;
}();

constexpr std::array<uint8_t, 12 * kStateCount> kTransitions = [] {
  std::array<uint8_t, 12 * kStateCount> t{};
  for (uint8_t s = 0; s < kStateCount; ++s)
    for (uint8_t c = 0; c < 12; ++c) t[s * 12 + c] = transition(static_cast<uint8_t>(s * 12), c);
  return t;
}();

}  // namespace

bool is_disallowed_code_point(uint32_t cp) {
  if ((cp >= 0x01 && cp <= 0x08) || cp == 0x0B || (cp >= 0x0E && cp <= 0x1F)) return true;
  if (cp >= 0x7F && cp <= 0x9F) return true;
  if (cp >= 0xFDD0 && cp <= 0xFDEF) return true;
  return (cp & 0xFFFE) == 0xFFFE;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void ParseErrorList::push(ParseError error) {
  if (max_errors < 0 || errors.size() < static_cast<size_t>(max_errors)) errors.push_back(std::move(error));
}

InputCursor::InputCursor(std::string_view source, ParseErrorList& errors) : source_(source), errors_(&errors) {
  if (source.size() >= 0xFFFFFFFFu) vireolay::invariant_failed("InputCursor: a source of 4 GiB or more");
  end_ = static_cast<uint32_t>(source.size());
  decode();
}

void InputCursor::record(uint32_t kind, uint32_t length) {
  if (pos_ < reported_until_) return;
  reported_until_ = pos_ + length;
  int64_t bytes = 0;
  for (uint32_t i = 0; i < length; ++i) bytes = (bytes << 8) | static_cast<uint8_t>(source_[pos_ + i]);
  errors_->push(ParseError{pos_, bytes, kind, position_});
}

void InputCursor::decode_slow() {
  if (pos_ >= end_) {
    current_ = kEndOfInput;
    width_ = 0;
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(source_.data());
  const uint8_t first = bytes[pos_];
  if (first < 0x80) {
    width_ = 1;
    current_ = first;
  } else {
    uint8_t state = kAccept;
    uint32_t value = 0;
    uint32_t k = 0;
    for (;;) {
      if (pos_ + k >= end_) {
        width_ = end_ - pos_;
        current_ = 0xFFFD;
        record(kErrorTruncatedUtf8, width_);
        break;
      }
      const uint8_t b = bytes[pos_ + k];
      const uint8_t cls = kByteClasses[b];
      value = state == kAccept ? ((0xFFu >> cls) & b) : ((value << 6) | (b & 0x3Fu));
      state = kTransitions[state + cls];
      if (state == kReject) {
        width_ = k > 0 ? k : 1;
        current_ = 0xFFFD;
        record(kErrorMalformedUtf8, width_);
        break;
      }
      ++k;
      if (state == kAccept) {
        width_ = k;
        current_ = static_cast<int32_t>(value);
        if (is_disallowed_code_point(value)) {
          record(kErrorMalformedUtf8, width_);
          current_ = 0xFFFD;
        }
        break;
      }
    }
    return;
  }
  if (current_ == '\r') {
    if (pos_ + 1 < end_ && bytes[pos_ + 1] == '\n') {
      ++pos_;
      ++position_.offset;
    }
    current_ = '\n';
  } else if (is_disallowed_code_point(static_cast<uint32_t>(current_))) {
    record(kErrorMalformedUtf8, 1);
    current_ = 0xFFFD;
  }
}

void InputCursor::move_position(uint32_t tab_stop) {
  if (current_ == '\t') {
    position_.column = tab_stop * (position_.column / tab_stop + 1);
  } else if (current_ == '\n') {
    ++position_.line;
    position_.column = 1;
  } else if (current_ != kEndOfInput) {
    ++position_.column;
  }
}

void InputCursor::mark() {
  mark_ = pos_;
  mark_position_ = position_;
}

void InputCursor::reset_to_mark() {
  pos_ = mark_;
  position_ = mark_position_;
  decode();
}

bool InputCursor::match_and_consume(std::string_view literal, bool case_sensitive, uint32_t tab_stop) {
  if (static_cast<uint64_t>(pos_) + literal.size() > end_) return false;
  for (size_t i = 0; i < literal.size(); ++i) {
    uint8_t a = static_cast<uint8_t>(source_[pos_ + i]);
    uint8_t b = static_cast<uint8_t>(literal[i]);
    if (!case_sensitive) {
      if (a >= 'A' && a <= 'Z') a = static_cast<uint8_t>(a + 0x20);
      if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 0x20);
    }
    if (a != b) return false;
  }
  for (size_t i = 0; i < literal.size(); ++i) advance(tab_stop);
  return true;
}

void InputCursor::advance_by(uint32_t count, uint32_t tab_stop) {
  if (count == 0 || static_cast<uint64_t>(pos_) + count > end_) return;
  for (uint32_t i = 0; i < count; ++i) advance(tab_stop);
}

}  // namespace vireolay::html_parser
