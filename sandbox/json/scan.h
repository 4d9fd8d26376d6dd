#pragma once
// Byte scanning shared by the JSON reader and writer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace json::detail {

// The high bit of each of the eight bytes of `word` that a JSON string
// cannot hold as it is (a quotation mark, a backslash or a control byte),
// and possibly of bytes above such a one; the lowest flagged byte is the
// first match. A byte below 0x20 (or equal to the tested one) borrows into
// its high bit; bytes of 0x80 and above are masked out by ~word.
inline uint64_t special_bytes(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    const uint64_t quote = word ^ (kOnes * '"');
    const uint64_t backslash = word ^ (kOnes * '\\');
    return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
            ((word - kOnes * 0x20) & ~word)) &
           kHigh;
}

// The index of the first byte at or after `from` that a JSON string cannot
// hold as it is (a quotation mark, a backslash or a control byte), or `size`
// when there is none. Eight bytes are tested at once.
inline size_t plain_run_end(const char* data, size_t size, size_t from) {
    const auto special = special_bytes;
    size_t at = from;
    while (size - at >= 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        const uint64_t found = special(word);
        if (found != 0) {
            // Borrows only reach bytes above a true match, so on a little
            // endian machine the lowest flagged byte is the first match.
            if constexpr (std::endian::native == std::endian::little) {
                return at + static_cast<size_t>(std::countr_zero(found) / 8);
            }
            break;
        }
        at += 8;
    }
    while (at < size) {
        const unsigned char c = static_cast<unsigned char>(data[at]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++at;
    }
    return at;
}

// Whether the byte is JSON whitespace: space, tab, line feed or carriage
// return.
inline bool is_space(unsigned char c) {
    constexpr uint64_t kSpaces = (uint64_t{1} << ' ') | (uint64_t{1} << '\t') |
                                 (uint64_t{1} << '\n') | (uint64_t{1} << '\r');
    return c <= ' ' && ((kSpaces >> c) & 1) != 0;
}

// The index of the first byte at or after `from` that is not whitespace, or
// `size`. Runs of spaces (indentation) are passed eight bytes at a time.
inline size_t space_run_end(const char* data, size_t size, size_t from) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    size_t at = from;
    for (;;) {
        if constexpr (std::endian::native == std::endian::little) {
            while (size - at >= 8) {
                uint64_t word;
                std::memcpy(&word, data + at, 8);
                const uint64_t other = word ^ (kOnes * ' ');  // zero bytes are spaces
                if (other != 0) {
                    at += static_cast<size_t>(std::countr_zero(other) / 8);
                    break;
                }
                at += 8;
            }
        }
        if (at >= size || !is_space(static_cast<unsigned char>(data[at]))) return at;
        ++at;
    }
}

}  // namespace json::detail
