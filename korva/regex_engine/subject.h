// The three subject kinds the matcher reads, and the character tests of the
// instructions.
#pragma once

#include <cstdint>
#include <type_traits>

namespace korva::regex_engine {

// All-ASCII subjects: one byte per character (the bytes are also the UTF-16
// units).
struct ByteInput {
    const uint8_t* data;
    uint32_t length;
    bool unicode;  // the program has the unicode or unicodeSets flag
};

// 16-bit units read by code point: a lead surrogate followed by a trail
// surrogate is one character. Used for unicode programs.
struct Utf16Input {
    const uint16_t* data;
    uint32_t length;
    bool unicode;
};

// 16-bit units, every unit one character.
struct Ucs2Input {
    const uint16_t* data;
    uint32_t length;
    bool unicode;
};

inline bool is_lead_surrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_trail_surrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Reads the character at pos (forward) or the one ending at pos (backward);
// false when there is none. width is in units.
inline bool read_forward(const ByteInput& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if (pos >= in.length) return false;
    c = in.data[pos];
    width = 1;
    return true;
}
inline bool read_backward(const ByteInput& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if (pos == 0) return false;
    c = in.data[pos - 1];
    width = 1;
    return true;
}
inline bool read_forward(const Ucs2Input& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if (pos >= in.length) return false;
    c = in.data[pos];
    width = 1;
    return true;
}
inline bool read_backward(const Ucs2Input& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if (pos == 0) return false;
    c = in.data[pos - 1];
    width = 1;
    return true;
}
inline bool read_forward(const Utf16Input& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if (pos >= in.length) return false;
    const uint32_t u = in.data[pos];
    if (is_lead_surrogate(u) && pos + 1 < in.length && is_trail_surrogate(in.data[pos + 1])) {
        c = 0x10000 + ((u - 0xD800) << 10) + (in.data[pos + 1] - 0xDC00u);
        width = 2;
    } else {
        c = u;
        width = 1;
    }
    return true;
}
inline bool read_backward(const Utf16Input& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if (pos == 0) return false;
    const uint32_t u = in.data[pos - 1];
    if (is_trail_surrogate(u) && pos - 1 > 0 && is_lead_surrogate(in.data[pos - 2])) {
        c = 0x10000 + ((in.data[pos - 2] - 0xD800u) << 10) + (u - 0xDC00);
        width = 2;
    } else {
        c = u;
        width = 1;
    }
    return true;
}

// The unit at an index (anchors and word boundaries look at units: every
// character they test for lies in the Basic Multilingual Plane).
template <typename In>
inline uint32_t unit_at(const In& in, uint32_t index) {
    return in.data[index];
}

// Whether a position lies between the two units of a surrogate pair, which
// a run that reads by code point never stops at. Only the 16-bit input read
// by code point has such positions.
template <typename In>
inline bool splits_pair(const In& in, uint32_t index) {
    if constexpr (std::is_same_v<In, Utf16Input>) {
        return index > 0 && index < in.length && is_trail_surrogate(in.data[index]) &&
               is_lead_surrogate(in.data[index - 1]);
    } else {
        (void)in;
        (void)index;
        return false;
    }
}

inline bool is_line_terminator(uint32_t c) {
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

inline bool is_word_char(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The word characters of case-insensitive Unicode patterns.
inline bool is_word_char_unicode_icase(uint32_t c) {
    return is_word_char(c) || c == 0x17F || c == 0x212A;
}

}  // namespace korva::regex_engine
