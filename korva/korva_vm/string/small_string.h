#pragma once
// WTF-8 decoding and the UTF-16 index mapping of SmallStrings (the inline
// strings of up to 7 bytes). JavaScript positions count UTF-16 code units;
// for ASCII text byte and UTF-16 positions coincide, so every operation
// takes an all-ASCII shortcut first.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "korva/korva_vm/value/value.h"

namespace korva {

// Decodes the code point at text[i] (trusted WTF-8: no validation; a
// sequence cut short by the end uses 0 for its missing bits) and advances
// `i` past it. A lone surrogate decodes to its own value.
inline uint32_t decode_wtf8(const uint8_t* text, uint32_t length, uint32_t& i) {
    uint8_t b = text[i];
    uint32_t cp;
    uint32_t n;
    if (b < 0x80) {
        i += 1;
        return b;
    }
    if (b < 0xE0) {
        cp = b & 0x1F;
        n = 2;
    } else if (b < 0xF0) {
        cp = b & 0x0F;
        n = 3;
    } else {
        cp = b & 0x07;
        n = 4;
    }
    for (uint32_t k = 1; k < n; ++k) cp = (cp << 6) | (i + k < length ? text[i + k] & 0x3Fu : 0u);
    i += n;
    return cp;
}
inline uint32_t decode_wtf8(std::string_view text, uint32_t& i) {
    return decode_wtf8(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), i);
}

inline uint32_t utf16_units_of(uint32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}
inline uint16_t lead_surrogate_of(uint32_t cp) {
    return uint16_t(0xD800 | ((cp - 0x10000) >> 10));
}
inline uint16_t trail_surrogate_of(uint32_t cp) {
    return uint16_t(0xDC00 | (cp & 0x3FF));
}

// WTF-8 text as UTF-8: every lone surrogate becomes U+FFFD (also 3 bytes).
std::string wtf8_to_string_lossy(std::string_view text);

struct SmallString {
    // The bytes past the text are 0xFF, which well-formed text never holds:
    // their top bits, all marked at once as the zero bytes of the complement
    // (a borrow marks only bytes above a zero byte, which lie past the text
    // too).
    static constexpr uint64_t kTextTops = 0x0080808080808080ull;
    static constexpr uint64_t filler_tops(uint64_t payload) {
        const uint64_t complement = ~payload & 0x00FFFFFFFFFFFFFFull;
        return (complement - 0x0001010101010101ull) & ~complement & kTextTops;
    }
    // The length of text that is all ASCII, a unit a byte: text whose only
    // top bits are the filler's. None for other text.
    static std::optional<uint32_t> ascii_length(Value s) {
#ifdef __SSE2__
        // A bit a byte of the word: its top bits, and its 0xFF bytes (the
        // filler). The tag's byte (5) is in neither, nor are the lanes above.
        const __m128i word = _mm_castpd_si128(_mm_set_sd(value_detail::double_of_bits(s.word)));
        const uint32_t tops = uint32_t(_mm_movemask_epi8(word));
        const uint32_t filler =
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(word, _mm_cmpeq_epi8(word, word))));
        if (tops != filler) return std::nullopt;
        return uint32_t(std::countr_zero(filler | 0x100)) - 1;
#else
        const uint64_t payload = s.payload();
        const uint64_t past = filler_tops(payload);
        if ((payload & kTextTops) != past) return std::nullopt;
        return past == 0 ? 7u : lowest_set_bit(past) / 8;
#endif
    }
    // UTF-16 units: an ASCII text's in line, others counted out of line.
    static uint32_t utf16_len(Value s) {
        if (const std::optional<uint32_t> n = ascii_length(s)) return *n;
        return non_ascii_utf16_len(s);
    }
    static uint32_t non_ascii_utf16_len(Value s);
    // The byte where the code point at UTF-16 index i starts; none on
    // non-ASCII text for the trail half of a pair or i >= length. ASCII text
    // answers i unchecked.
    static std::optional<uint32_t> utf16_to_utf8_index(Value s, uint32_t i);
    // The UTF-16 index of byte b (a code point start or the text's end).
    static uint32_t utf8_to_utf16_index(Value s, uint32_t b);
    struct Located {
        uint32_t code_point;
        bool second_unit;
    };
    // The code point containing unit i of non-ASCII text.
    static Located locate_code_point(Value s, uint32_t i);
    static uint16_t code_unit_at(Value s, uint32_t i);
    static uint32_t code_point_at(Value s, uint32_t i);
    static std::string to_string_lossy(Value s);
};

}  // namespace korva
