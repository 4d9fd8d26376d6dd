/*
 * Converts primitive values to numbers and strings, and compares values for the less-than
 * operators. Text is trimmed and checked against the numeric grammar here before the decimal
 * parser sees it, while binary, octal and hex digits are rounded to a double by hand. Comparison
 * runs in stages: objects become primitives, two strings compare by UTF-16 units, and other pairs
 * compare as numbers or BigInts. Text is read in place only inside NoGc scopes, and values that
 * must survive a conversion of the other operand are rooted.
 */
#include "korva/korva_vm/value/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"
#include "platform/cstd/decimal.h"
#include "platform/system/fatal.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Decodes one character and moves i past it. The result is capped at 0x10FFFF, so units_of can
// always split it into a valid surrogate pair.
uint32_t decode_at(std::string_view s, size_t& i) {
    uint32_t at = uint32_t(i);
    uint32_t cp = decode_wtf8(s, at);
    i = at;
    return cp > 0x10FFFF ? 0x10FFFF : cp;
}

// The white space and line terminators of ECMAScript: U+FEFF counts, U+0085 doesn't.
bool is_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string_view trim_js_white_space(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t i = start;
        if (!is_white_space(decode_at(s, i))) break;
        start = i;
    }
    size_t end = s.size();
    while (end > start) {
        // Backs up from the last byte over continuation bytes (10xxxxxx) to the start of the last
        // character. For U+FEFF, stored as EF BB BF, that is two steps.
        size_t back = end - 1;
        while (back > start && (uint8_t(s[back]) & 0xC0) == 0x80) --back;
        size_t i = back;
        if (!is_white_space(decode_at(s, i))) break;
        // Cuts the whole character off, so the end stays on a character boundary.
        end = back;
    }
    return s.substr(start, end - start);
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// StrUnsignedDecimalLiteral without "Infinity".
bool is_unsigned_decimal(std::string_view s) {
    size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and the empty text
    // don't.
    if (int_digits + frac_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (exp_digits == 0) return false;
    }
    // Leftover characters, as in "12px", make the whole text invalid.
    return i == s.size();
}

// The UTF-16 units of one code point.
uint32_t units_of(uint32_t cp, uint16_t out[2]) {
    if (cp < 0x10000) {
        out[0] = uint16_t(cp);
        return 1;
    }
    // For U+1F600 the offset 0xF600 gives 0x3D in its upper bits, so the units are D83D and DE00.
    // The lower ten bits can be taken from cp itself, because subtracting 0x10000 doesn't change
    // them.
    out[0] = uint16_t(0xD800 | ((cp - 0x10000) >> 10));
    out[1] = uint16_t(0xDC00 | (cp & 0x3FF));
    return 2;
}

LessThan from_bool(bool b) {
    return b ? LessThan::True : LessThan::False;
}

// x < y for two numeric primitives (numbers or BigInts).
LessThan numeric_less(Agent& agent, Value x, Value y) {
    // Two integers compare exactly without becoming doubles; other number pairs go through double,
    // where a NaN on either side makes the answer Undefined, not False.
    if (x.is_number() && y.is_number()) {
        if (x.tag() == Tag::Integer && y.tag() == Tag::Integer)
            return from_bool(x.signed_payload() < y.signed_payload());
        double a = Number::to_f64(agent, x), b = Number::to_f64(agent, y);
        if (std::isnan(a) || std::isnan(b)) return LessThan::Undefined;
        return from_bool(a < b);
    }
    if (x.is_bigint() && y.is_bigint()) return from_bool(BigInt::compare(agent, x, y) < 0);
    if (!((x.is_bigint() && y.is_number()) || (x.is_number() && y.is_bigint())))
        panic(
            "assertion failed: nx.is_bigint() && ny.is_number() || nx.is_number() && "
            "ny.is_bigint()");
    bool bigint_left = x.is_bigint();
    // Sorts the mixed pair into b, the BigInt, and n, the number; bigint_left remembers the
    // original order for the final answer.
    Value b = bigint_left ? x : y;
    Value n = bigint_left ? y : x;
    if (b.tag() == Tag::SmallBigInt && n.tag() == Tag::Integer) {
        int64_t bi = b.signed_payload(), ni = n.signed_payload();
        return from_bool(bigint_left ? bi < ni : ni < bi);
    }
    double d = Number::to_f64(agent, n);
    // Compares exactly instead of rounding the BigInt to a double, which would turn 2^53 + 1 into
    // 2^53 and lose the difference.
    auto c = bigint_compare_f64(BigInt::to_bigint(agent, b), d);
    if (!c) return LessThan::Undefined;
    // c orders the BigInt against the number, so with the number on the left "less" means that the
    // BigInt is greater.
    return from_bool(bigint_left ? *c < 0 : *c > 0);
}

}  // namespace

double parse_decimal_double(std::string_view literal) {
    // Overflow gives infinity, underflow zero.
    const std::optional<double> v = cstd::decimal_to_double(literal);
    // Callers must have checked the grammar; text that is no decimal literal stops the process
    // instead of yielding NaN.
    if (!v) platform::fatal_stop("parse_decimal_double: not a decimal literal: ", literal);
    return *v;
}

namespace {

// The value of one digit in radix 2, 8 or 16, or -1.
int radix_digit(char c, int radix) {
    // 99 stands for no digit at all and fails the radix test, as does a digit too large for the
    // radix, such as '8' in octal.
    int d = is_digit(c)              ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : 99;
    return d < radix ? d : -1;
}

// The nearest double (ties to even) to the integer that `digits` spell in
// radix 2, 8 or 16, or NaN when a character is no digit of the radix or
// there is none. The digits are read bit by bit: the first 64 significant
// bits are kept, the rest only decide whether anything below them is set.
double radix_integer_to_double(std::string_view digits, int radix) {
    if (digits.empty()) return NAN;
    const uint32_t digit_bits = radix == 16 ? 4 : radix == 8 ? 3 : 1;
    uint64_t top = 0;         // the leading significant bits
    uint32_t top_bits = 0;    // how many of them (at most 64)
    uint64_t total_bits = 0;  // significant bits of the whole value
    bool sticky = false;      // a set bit below the kept ones
    for (char c : digits) {
        int d = radix_digit(c, radix);
        if (d < 0) return NAN;
        // Visits the digit's bits from the highest down: hex 'A' gives 1, 0, 1, 0.
        for (uint32_t b = digit_bits; b-- > 0;) {
            uint64_t bit = uint64_t(d >> b) & 1;
            if (total_bits == 0 && bit == 0) continue;  // leading zeros
            ++total_bits;
            if (top_bits < 64) {
                top = top << 1 | bit;
                ++top_bits;
            } else {
                sticky |= bit != 0;
            }
        }
    }
    // Up to 53 bits a double holds the integer exactly, and top contains all of them. This also
    // covers zero, where nothing was counted.
    if (total_bits <= 53) return double(top);
    // Keep 53 bits and round the rest to nearest, ties to even.
    uint32_t shift = top_bits - 53;
    // More than 53 bits were seen, so top holds 54 to 64 and shift is 1 to 11.
    uint64_t mantissa = top >> shift;
    uint64_t rest = top & ((uint64_t(1) << shift) - 1);
    uint64_t half = uint64_t(1) << (shift - 1);
    // Rounds up above the half, or at an exact half when lower bits were set or the mantissa is
    // odd. 2^53 + 1 is a half with an even mantissa and becomes 2^53; 2^53 + 3 has an odd one and
    // becomes 2^53 + 4.
    if (rest > half || (rest == half && (sticky || (mantissa & 1)))) ++mantissa;
    // Counts from total_bits and not from top_bits, so bits dropped after the 64th still scale the
    // result. A 100-bit value uses exponent 47.
    uint64_t exponent = total_bits - 53;
    // ldexp would overflow to infinity well before this bound; returning here keeps the cast to
    // int in range for very long texts.
    if (exponent > 1100) return INFINITY;
    return std::ldexp(double(mantissa), int(exponent));
}

}  // namespace

double string_text_to_number(std::string_view text) {
    std::string_view s = trim_js_white_space(text);
    // The common exact texts, answered without parsing.
    if (s.empty() || s == "0" || s == "+0" || s == "0.0" || s == "+0.0") return 0;
    // Negative zero needs its own answer, since an integer 0 would lose the sign.
    if (s == "-0" || s == "-0.0") return -0.0;
    if (s == "Infinity" || s == "+Infinity") return INFINITY;
    if (s == "-Infinity") return -INFINITY;
    // 0b, 0o and 0x integers: no sign, at least one digit of the radix.
    if (s.size() >= 2 && s[0] == '0') {
        char p = s[1];
        int radix = (p == 'x' || p == 'X')   ? 16
                    : (p == 'o' || p == 'O') ? 8
                    : (p == 'b' || p == 'B') ? 2
                                             : 0;
        // "0x" alone passes an empty view and gives NaN. "-0x10" never gets here, because it
        // begins with the sign, and fails the decimal grammar below.
        if (radix != 0) return radix_integer_to_double(s.substr(2), radix);
    }
    // Only the exact spelling counts, so "infinity" and "Inf" are NaN.
    if (s[0] == 'I' || s[0] == 'i') return NAN;
    bool negative = false;
    std::string_view body = s;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") return negative ? -INFINITY : INFINITY;
    // Guards parse_decimal_double, which stops on bad input. A lone sign leaves an empty body and
    // is refused here as well.
    if (!is_unsigned_decimal(body)) return NAN;
    double v = parse_decimal_double(body);
    // The sign is applied last, so "-0e5" still yields negative zero.
    return negative ? -v : v;
}

Value string_to_number(Agent& agent, Value string) {
    double d;
    {
        // The scope closes before from_f64, which may allocate; by then only the double is needed.
        NoGc scope(agent);
        d = string_text_to_number(StringText(scope, string).view());
    }
    return Number::from_f64(agent, d);
}

// Byte order isn't enough: it follows code points, while JavaScript compares UTF-16 units. U+1F600
// begins with unit D83D and so sorts before U+FF61, although its code point is larger.
std::strong_ordering wtf8_cmp_utf16(std::string_view a, std::string_view b) {
    // Walk both texts as UTF-16 unit streams; a supplementary character
    // yields its lead unit, then its trail unit.
    struct Units {
        std::string_view s;
        size_t i = 0;
        uint16_t pending[2] = {0, 0};
        uint32_t count = 0, at = 0;
        bool next(uint16_t& u) {
            // Decodes the next character only once the units of the previous one are used up.
            if (at == count) {
                if (i >= s.size()) return false;
                count = units_of(decode_at(s, i), pending);
                at = 0;
            }
            u = pending[at++];
            return true;
        }
    } ua{a}, ub{b};
    // Equal bytes up to a code point boundary are equal units: skip them.
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
    while (same > 0 && same < a.size() && (uint8_t(a[same]) & 0xC0) == 0x80) --same;
    while (same > 0 && same < b.size() && (uint8_t(b[same]) & 0xC0) == 0x80) --same;
    // The skipped prefix was first shortened to a character boundary in both texts. "é" (C3 A9)
    // and "è" (C3 A8) share a byte, but decoding has to begin again at C3.
    ua.i = ub.i = same;
    for (;;) {
        uint16_t x, y;
        bool hx = ua.next(x), hy = ub.next(y);
        // False orders before true, so a text that ends first is less, and two that end together
        // are equal.
        if (!hx || !hy) return hx <=> hy;
        if (x != y) return x <=> y;
    }
}

JsResult<Value> primitive_to_number(Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Undefined:
            // undefined becomes NaN while null becomes 0, so the two behave differently in numeric
            // comparisons.
            return Value::small_f64_bits(kCanonicalNaNBits);
        case Tag::Null:
            return Value::integer(0);
        case Tag::Boolean:
            return Value::integer(v.as_boolean() ? 1 : 0);
        case Tag::String:
        case Tag::SmallString:
            // Text that isn't a number gives NaN, not an exception; symbols and BigInts throw.
            return string_to_number(agent, v);
        case Tag::Symbol:
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            "cannot convert symbol to number"));
        case Tag::Number:
        case Tag::Integer:
        case Tag::SmallF64:
            return v;
        case Tag::BigInt:
        case Tag::SmallBigInt:
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            "cannot convert bigint to number"));
        default:
            // Objects must have gone through ToPrimitive before this call.
            panic("primitive conversion of a value that is not a primitive");
    }
}

JsResult<Value> primitive_to_string(Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Undefined:
            return static_string(agent, "undefined");
        case Tag::Null:
            return Value::small_string("null");
        case Tag::Boolean:
            return Value::small_string(v.as_boolean() ? "true" : "false");
        case Tag::String:
        case Tag::SmallString:
            return v;
        case Tag::Symbol:
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            "Cannot turn Symbol into string"));
        case Tag::Number:
        case Tag::Integer:
        case Tag::SmallF64:
            return number_to_string_radix_10(agent, v);
        case Tag::BigInt:
        case Tag::SmallBigInt:
            // Unlike the other successful cases this one is charged as work, so it can also fail
            // with a termination.
            return BigInt::to_string_radix_10(agent, v);
        default:
            panic("primitive conversion of a value that is not a primitive");
    }
}

JsResult<LessThan> is_less_than_primitive(Agent& agent, Value x, Value y) {
    // Two strings are never compared as numbers, so "10" is less than "9".
    if (x.is_string() && y.is_string()) {
        // Both texts are compared where they are stored.
        NoGc scope(agent);
        StringText a(scope, x), b(scope, y);
        return from_bool(wtf8_cmp_utf16(a.view(), b.view()) < 0);
    }
    // A BigInt against text is compared as two BigInts, so digits beyond a double's precision
    // still count.
    if (x.is_bigint() && y.is_string()) {
        auto ny = string_to_big_int(agent, y);
        if (!ny) return LessThan::Undefined;
        return from_bool(BigInt::compare(agent, x, *ny) < 0);
    }
    if (x.is_string() && y.is_bigint()) {
        auto nx = string_to_big_int(agent, x);
        if (!nx) return LessThan::Undefined;
        return from_bool(BigInt::compare(agent, *nx, y) < 0);
    }
    Value nx = x, ny = y;
    // BigInts skip the conversion, which would throw for them; numeric_less accepts them as they
    // are.
    if (!x.is_bigint()) {
        KORVA_TRY(r, primitive_to_number(agent, x));
        nx = *r;
    }
    if (!y.is_bigint()) {
        KORVA_TRY(r, primitive_to_number(agent, y));
        ny = *r;
    }
    return numeric_less(agent, nx, ny);
}

JsResult<LessThan> is_less_than_with_conversion(Agent& agent, Value x, Value y,
                                                ConversionOrder order,
                                                ToPrimitiveNumber to_primitive) {
    RootScope scope(agent);
    auto convert = [&](Value v) -> JsResult<Value> {
        if (!v.is_object()) return v;
        // Callers may pass no operation only when neither operand is an object.
        if (to_primitive == nullptr) panic("an object compared without a ToPrimitive operation");
        return to_primitive(agent, v);
    };
    Value px, py;
    if (order == ConversionOrder::LeftFirst) {
        // Converting x can run script and trigger a collection, so y is rooted first and read back
        // through its root afterwards.
        auto held = Scoped<>::scope(agent, y);
        KORVA_TRY(r, convert(x));
        // The first result needs a root as well, because converting the other operand can collect
        // again.
        auto held_x = Scoped<>::scope(agent, *r);
        KORVA_TRY(s, convert(held.get(agent)));
        px = held_x.get(agent);
        py = *s;
    } else {
        // The operands keep their sides but y is converted first. This serves a > b, evaluated as
        // b < a: the conversions must still run in source order, a before b.
        auto held = Scoped<>::scope(agent, x);
        KORVA_TRY(r, convert(y));
        auto held_y = Scoped<>::scope(agent, *r);
        KORVA_TRY(s, convert(held.get(agent)));
        px = *s;
        py = held_y.get(agent);
    }
    // Both sides are primitives from here on, so no object conversion can run during the
    // comparison.
    return is_less_than_primitive(agent, px, py);
}

}  // namespace korva
