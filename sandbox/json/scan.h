#pragma once
// Byte scanning shared by the JSON reader and writer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace json::detail {

// The index of the first byte at or after `from` that a JSON string cannot
// hold as it is (a quotation mark, a backslash or a control byte), or `size`
// when there is none. Eight bytes are tested at once.
inline size_t plain_run_end(const char* data, size_t size, size_t from) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    size_t at = from;
    while (size - at >= 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        const uint64_t quote = word ^ (kOnes * '"');
        const uint64_t backslash = word ^ (kOnes * '\\');
        // A byte below 0x20 (or equal to the tested one) borrows into its
        // high bit; bytes of 0x80 and above are masked out by ~word.
        const uint64_t found = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                               ((word - kOnes * 0x20) & ~word);
        if ((found & kHigh) != 0) {
            // Borrows only reach bytes above a true match, so on a little
            // endian machine the lowest flagged byte is the first match.
            if constexpr (std::endian::native == std::endian::little) {
                return at + static_cast<size_t>(std::countr_zero(found & kHigh) / 8);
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

}  // namespace json::detail
