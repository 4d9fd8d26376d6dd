// isFinite, isNaN, parseFloat and parseInt.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "korva/korva_vm/builtins/global_object.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

Value argument(std::span<Value> arguments, size_t i) {
    return i < arguments.size() ? arguments[i] : Value::undefined();
}

// The length in bytes of a StrWhiteSpaceChar at the start of `s`, or 0.
size_t white_space_length(std::string_view s) {
    const auto b = [&](size_t i) { return i < s.size() ? uint8_t(s[i]) : uint8_t(0); };
    const uint8_t c = b(0);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
    if (c == 0xC2) return b(1) == 0xA0 ? 2 : 0;
    if (c == 0xE1) return b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;  // U+1680
    if (c == 0xE2) {
        if (b(1) == 0x80) {
            const uint8_t d = b(2);
            // U+2000..U+200A, U+2028, U+2029, U+202F
            return (d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
        }
        return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;  // U+205F
    }
    if (c == 0xE3) return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;  // U+3000
    if (c == 0xEF) return b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;  // U+FEFF
    return 0;
}

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of an ASCII digit or letter (0..35), else 36.
uint32_t digit_value(char c) {
    const uint8_t b = uint8_t(c);
    if (uint8_t(b - '0') <= 9) return b - '0';
    if (uint8_t((b & 0xDF) - 'A') <= 25) return (b & 0xDF) - 'A' + 10;
    return 36;
}

// An unsigned 128-bit integer in two words, for digit runs past 2^64
// (the 32-bit build has no native 128-bit type).
struct U128 {
    uint64_t high = 0;
    uint64_t low = 0;
};

// v * m + a for m, a < 2^32; false when the result needs 128 bits or more
// than 2^127 - 1.
bool multiply_add(U128& v, uint32_t m, uint32_t a) {
    const uint64_t l0 = v.low & 0xFFFFFFFFu, l1 = v.low >> 32;
    const uint64_t p0 = l0 * m + a;
    const uint64_t p1 = l1 * m + (p0 >> 32);
    const uint64_t low = (p1 << 32) | (p0 & 0xFFFFFFFFu);
    const uint64_t carry = p1 >> 32;
    const uint64_t h0 = v.high & 0xFFFFFFFFu, h1 = v.high >> 32;
    const uint64_t q0 = h0 * m + carry;
    const uint64_t q1 = h1 * m + (q0 >> 32);
    if (q1 >> 31) return false;  // past 2^127 - 1
    v.high = (q1 << 32) | (q0 & 0xFFFFFFFFu);
    v.low = low;
    return true;
}

// The nearest double to v (ties to even); `sticky` says that a set bit
// lies below v's lowest bit, which only matters for an exact tie.
double to_double(U128 v, bool sticky) {
    if (v.high == 0 && !sticky) return double(v.low);  // one rounding, exact below 2^53
    uint32_t bits = v.high != 0 ? 128 - uint32_t(__builtin_clzll(v.high))
                                : 64 - uint32_t(__builtin_clzll(v.low | 1));
    if (bits <= 53) return double(v.low);
    // The top 64 bits in `top`, what lies below them folded into `rest`.
    uint64_t top;
    bool rest = sticky;
    if (bits <= 64) {
        top = v.low << (64 - bits);
    } else {
        const uint32_t shift = bits - 64;  // 1..64
        if (shift == 64) {
            top = v.high;
            rest |= v.low != 0;
        } else {
            top = (v.high << (64 - shift)) | (v.low >> shift);
            rest |= (v.low & ((uint64_t(1) << shift) - 1)) != 0;
        }
    }
    // Round 64 bits to 53.
    uint64_t mantissa = top >> 11;
    const uint64_t tail = top & 0x7FF;
    if (tail > 0x400 || (tail == 0x400 && (rest || (mantissa & 1)))) ++mantissa;
    return std::ldexp(double(mantissa), int(bits) - 53);
}

// The digit-count bounds below which a run surely stays under 2^53.
uint32_t exact_digit_bound(uint32_t radix) {
    switch (radix) {
        case 2:
            return 53;
        case 8:
            return 18;
        case 10:
        case 11:
            return 16;
        case 16:
            return 14;
        default:
            return 11;
    }
}

// The nearest double to the digit run `digits` (all valid in `radix`).
double digit_run_value(std::string_view digits, uint32_t radix) {
    if (digits.size() < exact_digit_bound(radix)) {
        uint64_t v = 0;
        for (char c : digits) v = v * radix + digit_value(c);
        return double(v);
    }
    if (radix == 10) return parse_decimal_double(digits);
    U128 v;
    size_t i = 0;
    for (; i < digits.size(); ++i)
        if (!multiply_add(v, radix, digit_value(digits[i]))) break;
    if (i == digits.size()) return to_double(v, false);
    const size_t rest = digits.size() - i;
    if ((radix & (radix - 1)) == 0) {
        // A power of two: the digits left over only shift the value and
        // decide, through any set bit, the rounding of an exact tie.
        bool sticky = false;
        for (size_t j = i; j < digits.size(); ++j) sticky |= digit_value(digits[j]) != 0;
        const uint32_t digit_bits = uint32_t(__builtin_ctz(radix));
        const double scale = double(rest) * digit_bits;
        if (scale > 1100) return std::numeric_limits<double>::infinity();
        return std::ldexp(to_double(v, sticky), int(scale));
    }
    // Past 2^127 in another radix the value is approximated: the leading
    // digits exactly, times the radix to the power of the digits left.
    return to_double(v, false) * std::pow(double(radix), double(rest));
}

}  // namespace

std::string_view skip_str_white_space(std::string_view text) {
    while (!text.empty()) {
        const size_t n = white_space_length(text);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    return text;
}

double parse_float_text(std::string_view text) {
    const std::string_view s = skip_str_white_space(text);
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (s.starts_with("Infinity")) return kInfinity;
    if (s.starts_with("+Infinity")) return kInfinity;
    if (s.starts_with("-Infinity")) return -kInfinity;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t start = i;
    size_t digits = 0;
    while (i < s.size() && is_decimal_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_decimal_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && is_decimal_digit(s[j])) {
            while (j < s.size() && is_decimal_digit(s[j])) ++j;
            end = j;
        }
    }
    const double magnitude = parse_decimal_double(s.substr(start, end - start));
    return negative ? -magnitude : magnitude;
}

double parse_int_text(std::string_view text, int32_t radix) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::string_view s = skip_str_white_space(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    bool prefix = false;
    uint32_t r = 10;
    if (radix == 0) {
        prefix = true;
    } else if (radix < 2 || radix > 36) {
        return kNaN;
    } else {
        r = uint32_t(radix);
        prefix = r == 16;
    }
    if (prefix && s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        r = 16;
    }
    size_t n = 0;
    while (n < s.size() && digit_value(s[n]) < r) ++n;
    if (n == 0) return kNaN;
    const double magnitude = digit_run_value(s.substr(0, n), r);
    return negative ? -magnitude : magnitude;
}

JsResult<Value> global_is_nan(Agent& agent, Value, std::span<Value> arguments, Value) {
    KORVA_TRY(n, to_number_f64(agent, argument(arguments, 0)));
    return Value::boolean(std::isnan(*n));
}

JsResult<Value> global_is_finite(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value v = argument(arguments, 0);
    if (v.tag() == Tag::Integer) return Value::boolean(true);
    KORVA_TRY(n, to_number_f64(agent, v));
    return Value::boolean(std::isfinite(*n));
}

JsResult<Value> global_parse_float(Agent& agent, Value, std::span<Value> arguments, Value) {
    if (arguments.empty()) return Number::from_f64(agent, std::numeric_limits<double>::quiet_NaN());
    KORVA_TRY(s, to_string(agent, arguments[0]));
    double d;
    {
        NoGc scope(agent);
        StringText text(scope, *s);
        d = parse_float_text(text.view());
    }
    return Number::from_f64(agent, d);
}

JsResult<Value> global_parse_int(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value input = argument(arguments, 0);
    const Value radix_value = argument(arguments, 1);
    if (input.tag() == Tag::Integer && radix_value.tag() == Tag::Integer &&
        radix_value.signed_payload() == 10)
        return input;
    RootScope roots(agent);
    const ScopedValue radix = ScopedValue::scope(agent, radix_value);
    KORVA_TRY(s, to_string(agent, input));
    const ScopedValue string = ScopedValue::scope(agent, *s);
    KORVA_TRY(r, to_int32(agent, radix.get(agent)));
    const Value text_value = string.get(agent);
    if (String::len(agent, text_value) == 0)
        return Number::from_f64(agent, std::numeric_limits<double>::quiet_NaN());
    double d;
    {
        NoGc scope(agent);
        StringText text(scope, text_value);
        d = parse_int_text(text.view(), *r);
    }
    return Number::from_f64(agent, d);
}

}  // namespace korva
