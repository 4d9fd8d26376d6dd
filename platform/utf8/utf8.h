#pragma once
// UTF-8 decoding and encoding of single code points, shared by every reader
// of UTF-8 text in the system (JSON, HTML, CSS, regular expressions, the
// desktop's UTF-16 names).
//
// `decode` reads one sequence and, where the bytes are not well formed,
// reports U+FFFD over the longest start of a well-formed sequence (at least
// one byte), so that a caller walking the text replaces each malformed
// stretch the way the web's UTF-8 decoder does. A caller that wants
// another policy reads `status` and `length` and applies its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::utf8 {

inline constexpr uint32_t kReplacement = 0xFFFD;

enum class DecodeStatus : uint8_t {
    kOk,         // a well-formed sequence: a scalar value, never a surrogate
    kMalformed,  // a byte that cannot start or continue a sequence
    kTruncated,  // the text ends inside a sequence that was well formed so far
};

struct Decoded {
    uint32_t code_point;  // U+FFFD unless the status is kOk
    uint32_t length;      // bytes read: 1 to 4; 0 only at or past the end
    DecodeStatus status;
};

// Decodes the sequence that starts at byte `pos` of `text`. Overlong forms,
// encoded surrogates (ED A0..BF) and values past U+10FFFF are malformed at
// the first byte that rules them out. At or past the end of the text the
// answer is kTruncated with length 0.
constexpr Decoded decode(std::string_view text, size_t pos) {
    if (pos >= text.size()) return {kReplacement, 0, DecodeStatus::kTruncated};
    const auto b0 = static_cast<uint8_t>(text[pos]);
    if (b0 < 0x80) return {b0, 1, DecodeStatus::kOk};
    uint32_t need = 0;
    uint32_t cp = 0;
    // The range of the second byte; every later one is 80..BF.
    uint8_t lower = 0x80;
    uint8_t upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0Fu;
        if (b0 == 0xE0) lower = 0xA0;  // overlong below U+0800
        if (b0 == 0xED) upper = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07u;
        if (b0 == 0xF0) lower = 0x90;  // overlong below U+10000
        if (b0 == 0xF4) upper = 0x8F;  // past U+10FFFF
    } else {
        return {kReplacement, 1, DecodeStatus::kMalformed};
    }
    for (uint32_t k = 1; k <= need; ++k) {
        if (pos + k >= text.size()) return {kReplacement, k, DecodeStatus::kTruncated};
        const auto b = static_cast<uint8_t>(text[pos + k]);
        if (b < lower || b > upper) return {kReplacement, k, DecodeStatus::kMalformed};
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return {cp, need + 1, DecodeStatus::kOk};
}

// Writes `cp` to `out` and returns the number of bytes, 1 to 4; a surrogate
// is written in its three-byte form (as WTF-8 and generalized UTF-8 keep
// it). A value past U+10FFFF writes nothing and returns 0.
constexpr uint32_t encode(uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp > 0x10FFFF) return 0;
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Appends the encoding of `cp` to `out` (nothing for a value past U+10FFFF).
inline void append(std::string& out, uint32_t cp) {
    char buf[4];
    out.append(buf, encode(cp, buf));
}

}  // namespace platform::utf8
