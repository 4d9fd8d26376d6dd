/*
 * Builds a message by converting each argument up front and then copying the pattern, with the
 * next converted argument put in at each placeholder. Both number forms are made in advance
 * because only the scan finds out which one is wanted.
 */
#pragma once
// Failure texts: fixed chunks around integers, "{}" in decimal and "{:x}"
// in lower-case hexadecimal without leading zeros.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Platform::WidgetHelper {

namespace text_detail {

struct Chunk {
    std::string decimal;
    std::string hex;
};

template <class T>
Chunk chunk(const T& value) {
    if constexpr (std::is_integral_v<T>) {
        static const char digits[] = "0123456789abcdef";
        uint64_t v = uint64_t(value);
        std::string hex;
        // The loop runs at least once, so zero gives "0". 0x2408 yields 8, 0, 4, 2, each put in
        // front.
        do {
            hex.insert(hex.begin(), digits[v & 0xF]);
            v >>= 4;
        } while (v != 0);
        return {std::to_string(value), hex};
    } else {
        return {std::string(std::string_view(value)), std::string(std::string_view(value))};
    }
}

}  // namespace text_detail

template <class... Args>
std::string text(std::string_view pattern, const Args&... args) {
    // The empty last element keeps the array valid when there are no arguments.
    const text_detail::Chunk chunks[] = {text_detail::chunk(args)..., {}};
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "{}") {
            out += chunks[next++].decimal;
            ++i;
        } else if (pattern.substr(i, 4) == "{:x}") {
            out += chunks[next++].hex;
            // The loop's own increment skips the fourth character.
            i += 3;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

}  // namespace Platform::WidgetHelper
