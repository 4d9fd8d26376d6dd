/*
 * Reads a decimal integer from the start of the text: skips whitespace, takes at most one sign,
 * gathers digits, then clamps to the signed 32-bit range and returns the value with the index
 * where reading stopped.
 */
#include "widget/cstd/cstd.h"

namespace cstd {

IntParse strtoll(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && is_c_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i == n) return {};
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
        if (i == n) return {};
    }
    // The accumulator saturates at 2^63, far beyond the 32-bit clamp, so no
    // run of digits can overflow it.
    constexpr uint64_t kCap = uint64_t{1} << 63;
    uint64_t value = 0;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        value = value >= kCap / 10 ? kCap : value * 10 + digit;
        if (value > kCap) value = kCap;
        ++digits;
        ++i;
    }
    // Without a digit the skipped spaces and sign are not counted as consumed: "- 1" gives end 0.
    if (digits == 0) return {};
    int64_t result;
    if (negative) {
        result = value > uint64_t{2147483648} ? int64_t{-2147483648} : -static_cast<int64_t>(value);
    } else {
        result = value > uint64_t{2147483647} ? int64_t{2147483647} : static_cast<int64_t>(value);
    }
    return {result, i};
}

}  // namespace cstd
