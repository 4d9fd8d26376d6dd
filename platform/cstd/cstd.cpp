/*
 * Reads integers and floating-point numbers from the front of a byte range and writes doubles as
 * text. Both float precisions run through parse_float, which handles white space, sign, nan and
 * infinity, then tries read_hex and falls back to read_decimal. Hexadecimal digits gather in a
 * 128-bit Wide that round_binary rounds once, steered by Format<T>; decimal doubles go to
 * decimal_to_double and decimal floats to std::from_chars. The sign is applied last, so the digit
 * readers see magnitudes only. Input without a number is reported through an end of 0, whereas a
 * library result that contradicts the scan aborts the process.
 */
#include "platform/cstd/cstd.h"

#include "platform/cstd/decimal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace cstd {

// The end index covers the whole run of digits even when the value is clamped, so a caller can
// continue after it. For "  -12x" the result is {-12, 5}.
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
        // The test comes before the multiplication: below kCap / 10, ten times the value plus 9
        // still stays under 2^63. Once at kCap the value stays there whatever digits follow.
        value = value >= kCap / 10 ? kCap : value * 10 + digit;
        if (value > kCap) value = kCap;
        ++digits;
        ++i;
    }
    // Digits are counted apart from the value because "0" is a number and a lone sign is not,
    // though both leave value at 0.
    if (digits == 0) return {};
    int64_t result;
    if (negative) {
        // The negative bound is one larger than the positive one, so "-2147483648" passes
        // unchanged while "2147483648" becomes 2147483647.
        result = value > uint64_t{2147483648} ? int64_t{-2147483648} : -static_cast<int64_t>(value);
    } else {
        result = value > uint64_t{2147483647} ? int64_t{2147483647} : static_cast<int64_t>(value);
    }
    return {result, i};
}

}  // namespace cstd

namespace cstd {
namespace {

// For results that earlier steps have already ruled out, not for malformed input, which is
// reported through the return value.
[[noreturn]] void invariant_failed(const char* place) {
    std::fprintf(stderr, "broken invariant: %s\n", place);
    std::abort();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The word must be lower-case letters, since only the text is folded (0x20 turns 'N' into 'n').
// `at` must not exceed text.size(), or the subtraction wraps around.
bool starts_with_ignoring_case(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if ((text[at + k] | 0x20) != word[k]) return false;
    }
    return true;
}

// The binary layout of one precision.
template <class T>
struct Format;
template <>
struct Format<double> {
    // Significand bits, the implicit leading one included.
    static constexpr int kDigits = 53;
    // Power of two of the smallest subnormal; no result has a finer last bit than this.
    static constexpr int64_t kMinQuantum = -1074;
    static constexpr int64_t kMaxExponent = 1023;
    // Takes the sign here because parse_float returns a NaN directly, without the negation other
    // values get. The double has all its fraction bits set, the float only the top one.
    static double nan(bool negative) {
        return std::bit_cast<double>(negative ? uint64_t{0xFFFFFFFFFFFFFFFF}
                                              : uint64_t{0x7FFFFFFFFFFFFFFF});
    }
};
template <>
struct Format<float> {
    static constexpr int kDigits = 24;
    static constexpr int64_t kMinQuantum = -149;
    static constexpr int64_t kMaxExponent = 127;
    static float nan(bool negative) {
        return std::bit_cast<float>(negative ? uint32_t{0xFFC00000} : uint32_t{0x7FC00000});
    }
};

// The 128-bit significand of a hexadecimal float, in two words (no wider
// integer type exists at 32 bits).
struct Wide {
    uint64_t hi = 0;
    uint64_t lo = 0;

    bool zero() const { return hi == 0 && lo == 0; }
    // this * 16 + digit; the caller keeps at most 32 digits.
    void push_digit(unsigned digit) {
        // hi goes first, as it takes the four top bits of lo before they are shifted out.
        hi = (hi << 4) | (lo >> 60);
        lo = (lo << 4) | digit;
    }
    int bit_length() const {
        if (hi != 0) return 128 - std::countl_zero(hi);
        return 64 - std::countl_zero(lo);
    }
    bool bit(int64_t n) const { return ((n >= 64 ? hi >> (n - 64) : lo >> n) & 1) != 0; }
    // Whether any bit below bit n is set (0 < n <= 128).
    bool any_below(int64_t n) const {
        if (n >= 64)
            return lo != 0 || (n > 64 && (hi & (n == 128 ? ~uint64_t{0}
                                                         : (uint64_t{1} << (n - 64)) - 1)) != 0);
        return (lo & ((uint64_t{1} << n) - 1)) != 0;
    }
    // The low 64 bits of this >> n (0 < n < 128).
    uint64_t shifted(int64_t n) const {
        // From 64 on the result lies wholly in hi. Below that, n must not be 0, since hi would
        // then be shifted by 64, which is undefined; round_binary calls this only for 1 to 127.
        if (n >= 64) return hi >> (n - 64);
        return (lo >> n) | (hi << (64 - n));
    }
};

// significand × 2^exponent rounded to T, `sticky` standing for non-zero
// digits below the significand.
template <class T>
T round_binary(Wide significand, int64_t exponent, bool sticky) {
    using F = Format<T>;
    if (significand.zero()) return T(0);
    const int bits = significand.bit_length();
    const int64_t top = bits - 1 + exponent;
    if (top > F::kMaxExponent) return std::numeric_limits<T>::infinity();
    // The quantum is the power of two of the result's last bit. The lower limit gives subnormals
    // fewer bits in the same single rounding. For the float "0x1.000001" the significand is
    // 0x1000001 and the exponent -24, so top is 0, quantum -23 and shift 1: an exact tie, which
    // stays at the even 0x800000 and gives 1.
    const int64_t quantum = std::max<int64_t>(top - (F::kDigits - 1), F::kMinQuantum);
    const int64_t shift = quantum - exponent;
    uint64_t mantissa = 0;
    // `sticky` cannot matter in this branch: read_hex sets it only after holding 32 digits with a
    // non-zero first one, so at least 125 bits, which always forces a positive shift.
    if (shift <= 0) {
        // The significand has at most kDigits bits here, so it is in the
        // low word.
        mantissa = significand.lo << -shift;
    } else {
        bool half = false;
        bool below = sticky;
        // At 128 the top bit of the significand can still be the half. Beyond that the value is
        // below half a quantum and rounds to zero.
        if (shift <= 128) {
            half = significand.bit(shift - 1);
            below = below || (shift > 1 && significand.any_below(shift - 1));
            mantissa = shift == 128 ? 0 : significand.shifted(shift);
        } else {
            below = true;
        }
        // The mantissa is now at most 2^kDigits, which T holds exactly. If the carry happens at
        // the largest exponent, ldexp turns it into infinity.
        if (half && (below || (mantissa & 1) != 0)) ++mantissa;
    }
    // A carry out of the top digit is still exact at the next exponent.
    return std::ldexp(static_cast<T>(mantissa), static_cast<int>(quantum));
}

// A hexadecimal float after "0x"; false without a digit.
template <class T>
bool read_hex(std::string_view text, size_t start, T& value, size_t& end) {
    Wide significand;
    int held = 0;
    bool sticky = false;
    bool any = false;
    bool point = false;
    int64_t exponent = 0;
    size_t j = start;
    for (; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        const int d = hex_value(c);
        if (d < 0) break;
        any = true;
        // Skipping leading zeros saves the 32 places for significant digits; held stays 0 until
        // the first non-zero one.
        if (held == 0 && d == 0) {
            if (point) exponent -= 4;  // a leading zero only moves the point
        } else if (held < 32) {
            significand.push_digit(static_cast<unsigned>(d));
            ++held;
            if (point) exponent -= 4;
        } else {
            // A digit past the 32nd is not stored, but before the point it still makes the value
            // 16 times larger.
            sticky = sticky || d != 0;
            if (!point) exponent += 4;
        }
    }
    // value and end are untouched on failure, so parse_float can read the same text again as a
    // decimal.
    if (!any) return false;
    if (j < text.size() && (text[j] == 'p' || text[j] == 'P')) {
        size_t k = j + 1;
        bool negative = false;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
        // Without a digit the 'p' and its sign are not consumed: "0x1p+" ends after the 1.
        if (k < text.size() && is_digit(text[k])) {
            // The cap keeps p * 10 within 64 bits for an exponent of any length.
            constexpr int64_t kCap = int64_t{1} << 40;
            int64_t p = 0;
            for (; k < text.size() && is_digit(text[k]); ++k)
                p = std::min(kCap, p * 10 + (text[k] - '0'));
            exponent += negative ? -p : p;
            j = k;
        }
    }
    // The exponent counts bits, four for each hexadecimal place. "0x1.8p1" arrives as 24 with
    // exponent -4 + 1 = -3, which is 3.
    value = round_binary<T>(significand, exponent, sticky);
    end = j;
    return true;
}

// A decimal float; false without a digit.
template <class T>
bool read_decimal(std::string_view text, size_t start, T& value, size_t& end) {
    size_t j = start;
    size_t digits = 0;
    int64_t integer_digits = 0;
    int64_t fraction_digits = 0;
    // Where the first non-zero digit stands: its index among the integer
    // digits, or its place after the point (1 for tenths).
    int64_t first_integer = -1;
    int64_t first_fraction = -1;
    bool point = false;
    for (; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(c)) break;
        ++digits;
        if (point) {
            ++fraction_digits;
            if (c != '0' && first_integer < 0 && first_fraction < 0)
                first_fraction = fraction_digits;
        } else {
            if (c != '0' && first_integer < 0) first_integer = integer_digits;
            ++integer_digits;
        }
    }
    if (digits == 0) return false;
    int64_t exponent = 0;
    // As with 'p' above, an 'e' without digits stays unread, so "1e+" ends after the 1.
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
        size_t k = j + 1;
        bool negative = false;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
        if (k < text.size() && is_digit(text[k])) {
            for (; k < text.size() && is_digit(text[k]); ++k) {
                exponent = std::min<int64_t>(int64_t{1} << 40, exponent * 10 + (text[k] - '0'));
            }
            if (negative) exponent = -exponent;
            j = k;
        }
    }
    T parsed = 0;
    // Doubles return from this branch, so the digit places and the exponent value gathered above
    // serve only the float path.
    if constexpr (std::is_same_v<T, double>) {
        // The whole scanned text is a decimal, so the reading never fails.
        const std::optional<double> read = decimal_to_double(text.substr(start, j - start));
        if (!read) invariant_failed("cstd: a scanned decimal number converts");
        value = *read;
        end = j;
        return true;
    }
    const auto result = std::from_chars(text.data() + start, text.data() + j, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small to represent: the first digit's place
        // tells which.
        const int64_t place =
            first_integer >= 0 ? integer_digits - first_integer - 1 : -first_fraction;
        // from_chars leaves its output alone on a range error, so the value is set here. "1e50"
        // has place 0, and 0 + 50 is positive: infinity. "0.001e-60" has place -3, and -63 gives
        // zero.
        parsed = place + exponent > 0 ? std::numeric_limits<T>::infinity() : T(0);
    } else if (result.ec != std::errc() || result.ptr != text.data() + j) {
        invariant_failed("cstd: a scanned decimal number converts");
    }
    value = parsed;
    end = j;
    return true;
}

// The returned index counts from the start of text, white space and sign included. A failure after
// those still gives 0, not the position reached.
template <class T>
std::pair<T, size_t> parse_float(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && is_c_space(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= n) return {T(0), 0};
    T value = 0;
    size_t end = 0;
    if (starts_with_ignoring_case(text, i, "nan")) {
        end = i + 3;
        // The tail is consumed only when it is closed: "nan(12)" ends at 7, while "nan(12" ends at
        // 3.
        if (end + 1 < n && text[end] == '(') {
            size_t k = end + 1;
            while (k < n &&
                   (is_digit(text[k]) || ((text[k] | 0x20) >= 'a' && (text[k] | 0x20) <= 'z') ||
                    text[k] == '_'))
                ++k;
            if (k < n && text[k] == ')') end = k + 1;
        }
        return {Format<T>::nan(negative), end};
    }
    if (starts_with_ignoring_case(text, i, "inf")) {
        // The longer word is tried first; anything short of it, such as "infin", still reads as
        // infinity and ends after three letters.
        end = starts_with_ignoring_case(text, i, "infinity") ? i + 8 : i + 3;
        const T inf = std::numeric_limits<T>::infinity();
        return {negative ? -inf : inf, end};
    }
    const bool hex = text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X');
    // "0x" without a hexadecimal digit falls through to the decimal reader, which takes the "0"
    // and stops at the 'x'. Negating the result afterwards lets "-0" give negative zero.
    if (!(hex && read_hex(text, i + 2, value, end)) && !read_decimal(text, i, value, end))
        return {T(0), 0};
    return {negative ? -value : value, end};
}

}  // namespace

DoubleParse strtod_exact(std::string_view text) {
    const auto [value, end] = parse_float<double>(text);
    return {value, end};
}

FloatParse strtof(std::string_view text) {
    const auto [value, end] = parse_float<float>(text);
    return {value, end};
}

std::string format_g(double x) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // Negative zero compares equal to 0, so the sign has to come from the sign bit.
    if (x == 0) return std::signbit(x) ? "-0" : "0";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
    if (result.ec != std::errc()) invariant_failed("cstd::format_g: six digits fit");
    return std::string(buffer, result.ptr);
}

// Rounding works on the exact binary value: 0.125 with 2 places is a true tie and gives "0.12". A
// negative value that rounds to zero keeps its sign, so -0.001 gives "-0.00".
std::string format_fixed(double x, int32_t decimals) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // A negative count is treated as 0, which also keeps the buffer size from wrapping when it is
    // cast to size_t.
    const int32_t places = std::max(decimals, 0);
    // The largest double has 309 integer digits.
    std::string text(static_cast<size_t>(places) + 320, '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, places);
    if (result.ec != std::errc()) invariant_failed("cstd::format_fixed: the expansion fits");
    // The buffer was sized for the worst case, so the unwritten rest is cut off.
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return text;
}

}  // namespace cstd
