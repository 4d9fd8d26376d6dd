/*
 * Strips ASCII whitespace from the text, takes off the padding, then turns each four characters
 * into three bytes through a table built at compile time. The public entry wraps this work and
 * answers a failed allocation just as it answers malformed input. Callers therefore cannot tell
 * the two apart.
 */
#include "sandbox/korva_embed/web/base64.h"

#include <array>
#include <new>

namespace korva::web {

namespace {

constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> make_alphabet() {
    std::array<uint8_t, 256> table{};
    for (uint8_t& v : table) v = kInvalid;
    for (int i = 0; i < 26; ++i) {
        table[size_t('A' + i)] = uint8_t(i);
        table[size_t('a' + i)] = uint8_t(26 + i);
    }
    for (int i = 0; i < 10; ++i) table[size_t('0' + i)] = uint8_t(52 + i);
    table[size_t('+')] = 62;
    table[size_t('/')] = 63;
    return table;
}
constexpr std::array<uint8_t, 256> kAlphabet = make_alphabet();

constexpr bool is_ascii_whitespace(uint8_t b) {
    return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

std::optional<std::vector<uint8_t>> decode(std::string_view input) {
    std::vector<uint8_t> stripped;
    stripped.reserve(input.size() < 8 ? 8 : input.size());
    for (char c : input)
        if (!is_ascii_whitespace(uint8_t(c))) stripped.push_back(uint8_t(c));

    size_t m = stripped.size();
    // Padding counts only when the length is a multiple of 4: "ab==" shrinks from 4 to 2, while
    // "ab=" keeps its "=", which the table then refuses. A nonzero multiple of 4 also keeps m - 2
    // in range.
    if (m != 0 && m % 4 == 0 && stripped[m - 1] == '=') m -= stripped[m - 2] == '=' ? 2 : 1;
    if (m % 4 == 1) return std::nullopt;

    std::vector<uint8_t> out;
    out.reserve(m < 12 ? 8 : 3 * (m / 4) + 2);
    uint32_t buffer = 0;
    uint32_t pending = 0;
    for (size_t i = 0; i < m; ++i) {
        const uint8_t v = kAlphabet[stripped[i]];
        if (v == kInvalid) return std::nullopt;
        buffer = (buffer << 6) | v;
        if (++pending == 4) {
            out.push_back(uint8_t(buffer >> 16));
            out.push_back(uint8_t(buffer >> 8));
            out.push_back(uint8_t(buffer));
            buffer = 0;
            pending = 0;
        }
    }
    // Two characters carry 12 bits; the low 4 are dropped unchecked, so "YR" gives 0x61 just as
    // "YQ" does.
    if (pending == 2) {
        out.push_back(uint8_t(buffer >> 4));
    } else if (pending == 3) {
        out.push_back(uint8_t(buffer >> 10));
        out.push_back(uint8_t(buffer >> 2));
    }
    return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> forgiving_base64_decode(std::string_view input) {
    try {
        return decode(input);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace korva::web
