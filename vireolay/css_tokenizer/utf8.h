#pragma once

// UTF-8 reading and writing shared by the tokenizer and the token writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8/utf8.h"

namespace vireolay::css_tokenizer::utf8 {

inline constexpr uint32_t kEof = 0xFFFFFFFFu;
inline constexpr uint32_t kReplacement = platform::utf8::kReplacement;

struct Decoded {
    uint32_t cp;    // kEof at the end of the text
    size_t length;  // bytes read; 0 at the end
};

// Decodes one code point at `pos`. Anything that is not a complete, shortest,
// non-surrogate sequence reads as U+FFFD over one byte.
inline Decoded decode_at(std::string_view s, size_t pos) {
    if (pos >= s.size()) return {kEof, 0};
    const platform::utf8::Decoded d = platform::utf8::decode(s, pos);
    if (d.status != platform::utf8::DecodeStatus::kOk) return {kReplacement, 1};
    return {d.code_point, d.length};
}

// Appends `cp` encoded; values past U+10FFFF append nothing.
using platform::utf8::append;

}  // namespace vireolay::css_tokenizer::utf8
