// The methods of %Number.prototype%: valueOf, toString in a radix,
// toLocaleString, toFixed, toExponential and toPrecision. The digits of
// toExponential and toPrecision come from the exact decimal value of the
// double, so every rounding is made once, on the exact value.
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Turns Numbers into text for the prototype methods. Each method takes its receiver through this
// check, which accepts a Number or a wrapper around one, and the methods with a numeric argument
// convert it next and check its range before narrowing it. Exponential and precision text is then
// laid out from a digit string and a decimal exponent, both made from the absolute value, with the
// sign added last. Radix text is built separately, integer part and fraction part on their own,
// with an exact big-integer path for subnormals.
JsResult<Value> this_number_value(Agent& agent, Value value) {
    if (value.is_number()) return value;
    const Value primitive = wrapped_primitive(agent, value);
    if (primitive.is_number()) return primitive;
    return fail(type_error(agent, messages::kNotNumber));
}

// This value's Number and the integer of the first argument
// (ToIntegerOrInfinity, saturated to 64 bits); the Number stays rooted
// while the argument is converted.
struct NumberAndInteger {
    Value x;
    int64_t n;
};
JsResult<NumberAndInteger> number_and_integer(Agent& agent, Value this_value, Value arg) {
    JsResult<Value> x = this_number_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(x);
    // The receiver has been checked by now, so a bad receiver fails before the argument's
    // conversion can run script. An Integer argument needs no conversion and so no root.
    if (arg.tag() == Tag::Integer) return NumberAndInteger{*x, arg.signed_payload()};
    RootScope scope(agent);
    const ScopedValue held = ScopedValue::scope(agent, *x);
    JsResult<Value> n = to_number(agent, arg);
    KORVA_RETURN_IF_ERROR(n);
    // An undefined argument becomes NaN and then 0, which callers with an optional argument must
    // tell apart themselves.
    return NumberAndInteger{held.get(agent), Number::to_integer_or_infinity_i64(agent, *n)};
}

// The exact decimal value of a finite, non-zero |x|: digits (no leading
// zero) and the decimal exponent of the first digit.
struct ExactDecimal {
    std::string digits;
    int exponent;
};
// Precondition: ax is finite and above zero. A negative power of two becomes a power of ten
// through m * 2^-k = m * 5^k / 10^k, so the digits are those of an integer and nothing is rounded.
// For 0.5 the mantissa is 2^52 and q is -53; n is 2^52 * 5^53 = 5 * 10^52, which has 53 digits, so
// the exponent is 52 - 53 = -1 and the digits shrink to "5".
ExactDecimal exact_decimal(double ax) {
    int binary_exponent = 0;
    const double fraction = std::frexp(ax, &binary_exponent);
    // ax = mantissa * 2^q with a 53-bit integer mantissa.
    const uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    const int q = binary_exponent - 53;
    big_integer::BigUint n(mantissa);
    int decimal_shift = 0;
    if (q >= 0) {
        n = big_integer::shl(std::move(n), uint64_t(q));
    } else {
        n = big_integer::mul(n, big_integer::pow(big_integer::BigUint(5), uint32_t(-q)));
        decimal_shift = q;
    }
    std::string digits = big_integer::to_str_radix(n, 10);
    // Taken before the trailing zeros go, because it depends on the full digit count.
    const int exponent = int(digits.size()) - 1 + decimal_shift;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {std::move(digits), exponent};
}

// The exact value rounded to `count` significant digits, an exact half
// rounded up; the exponent grows when the rounding carries past the first
// digit.
ExactDecimal rounded_digits(double ax, uint32_t count) {
    ExactDecimal d = exact_decimal(ax);
    // The value has no more digits than asked for, so padding with zeros is exact: 0.5 to three
    // digits is "500".
    if (d.digits.size() <= count) {
        d.digits.append(count - d.digits.size(), '0');
        return d;
    }
    // One digit decides, since the digits are exact and not themselves rounded: '5' or more means
    // at least half. So 2.5 to one digit gives 3.
    const bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
        size_t i = count;
        while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
        // Every kept digit was 9. For 99.9 to two digits, "99" turns to "00", then "100", and is
        // cut back to "10" while the exponent goes from 1 to 2.
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
        } else {
            ++d.digits[i - 1];
        }
    }
    return d;
}

// "e+3", "e-7".
void append_exponent(std::string& text, int exponent) {
    text.push_back('e');
    text.push_back(exponent < 0 ? '-' : '+');
    text += std::to_string(exponent < 0 ? -exponent : exponent);
}

// The shortest digits that read back as |x| (non-zero, finite) in
// scientific form.
ExactDecimal shortest_digits(double ax) {
    char buffer[40];
    // Without a precision, to_chars writes the fewest digits that read back as the same double,
    // and 40 characters are ample for that. 1500 comes out as "1.5e+03", giving digits "15" and
    // exponent 3.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, ax, std::chars_format::scientific);
    const std::string_view text(buffer, size_t(r.ptr - buffer));
    const size_t e = text.find('e');
    ExactDecimal d{{}, 0};
    for (char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    std::string_view exponent = text.substr(e + 1);
    // from_chars accepts a leading minus but not a plus.
    if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
    return d;
}

// The fraction digits of a subnormal |x| (below 2^-1022, so its integer
// part is 0) by the steps of the double writer, computed exactly in units
// of 2^-1075: in doubles the half-ulp delta of these values is below the
// smallest double and would be raised to a whole ulp (so 5e-324 would be
// written 0). Answers the digit values and whether rounding carried into
// the integer part.
struct RadixFraction {
    std::string digits;
    bool carry = false;
};
RadixFraction subnormal_radix_fraction(double value, uint32_t radix) {
    constexpr uint64_t kUnitBits = 1075;
    const big_integer::BigUint one = big_integer::shl(big_integer::BigUint(1), kUnitBits);
    const big_integer::BigUint half = big_integer::shl(big_integer::BigUint(1), kUnitBits - 1);
    // The stored mantissa counts units of 2^-1074, hence the factor 2; a delta of 1 is then
    // exactly half an ulp.
    big_integer::BigUint fraction(2 * (std::bit_cast<uint64_t>(value) & ((uint64_t(1) << 52) - 1)));
    big_integer::BigUint delta(1);
    RadixFraction out;
    for (;;) {
        // Fraction and delta grow together, so delta stays the allowed error at the current digit.
        // The fraction was below one, so its new whole part is below the radix and fits one digit.
        big_integer::mul_by_digit(fraction, radix);
        big_integer::mul_by_digit(delta, radix);
        const big_integer::BigUint whole = big_integer::shr(fraction, kUnitBits);
        const uint32_t digit = whole.is_zero() ? 0 : whole.digits.data()[0];
        if (digit != 0)
            fraction = big_integer::sub(std::move(fraction), big_integer::shl(whole, kUnitBits));
        out.digits.push_back(char(digit));
        const auto against_half = big_integer::cmp(fraction, half);
        // Rounds up if the rest is over half, or is half after an odd digit, and the raised digit
        // still lies within delta of the value.
        if ((against_half > 0 || (against_half == 0 && (digit & 1))) &&
            big_integer::cmp(big_integer::add(fraction, delta), one) > 0) {
            for (;;) {
                if (out.digits.empty()) {
                    out.carry = true;
                    break;
                }
                const uint32_t d = uint8_t(out.digits.back());
                out.digits.pop_back();
                // A digit of radix - 1 cannot grow, so it is dropped and the one before it is
                // tried.
                if (d + 1 < radix) {
                    out.digits.push_back(char(d + 1));
                    break;
                }
            }
            return out;
        }
        // What is left lies within delta, so the digits so far identify the value. For 5e-324 in
        // radix 2 that happens at the 1074th digit, the first 1.
        if (big_integer::cmp(fraction, delta) <= 0) return out;
    }
}

}  // namespace

JsResult<Value> number_prototype_value_of(Agent& agent, Value this_value, std::span<Value>, Value) {
    return this_number_value(agent, this_value);
}

JsResult<Value> number_prototype_to_string(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    const Value radix = argument(arguments, 0);
    if (radix.is_undefined()) {
        JsResult<Value> x = this_number_value(agent, this_value);
        KORVA_RETURN_IF_ERROR(x);
        return number_to_string_radix_10(agent, *x);
    }
    JsResult<NumberAndInteger> a = number_and_integer(agent, this_value, radix);
    KORVA_RETURN_IF_ERROR(a);
    // Checked on the 64-bit integer, before the cast could wrap a large or negative radix into
    // range.
    if (a->n < 2 || a->n > 36) return fail(range_error(agent, messages::kRadixIntegerLeast2No));
    if (a->n == 10) return number_to_string_radix_10(agent, a->x);
    const uint32_t r = uint32_t(a->n);
    if (a->x.tag() == Tag::Integer)
        return String::from_str(agent, integer_to_radix_string(a->x.signed_payload(), r));
    return String::from_str(agent, double_to_radix_string(Number::to_f64(agent, a->x), r));
}

JsResult<Value> number_prototype_to_locale_string(Agent& agent, Value this_value, std::span<Value>,
                                                  Value) {
    // The caller's arguments are not passed on, so the text is that of toString in radix 10.
    return number_prototype_to_string(agent, this_value, {}, Value::empty());
}

JsResult<Value> number_prototype_to_fixed(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    JsResult<NumberAndInteger> a = number_and_integer(agent, this_value, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(a);
    // The range is checked whatever the receiver, so NaN with 101 digits is a RangeError here,
    // while toExponential and toPrecision answer "NaN".
    if (a->n < 0 || a->n > 100)
        return fail(range_error(agent, messages::kFractionDigitsCountOutRange));
    return number_to_fixed_text(agent, a->x, uint32_t(a->n));
}

JsResult<Value> number_prototype_to_exponential(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    const Value fraction_digits = argument(arguments, 0);
    JsResult<NumberAndInteger> a = number_and_integer(agent, this_value, fraction_digits);
    KORVA_RETURN_IF_ERROR(a);
    const double x = Number::to_f64(agent, a->x);
    // Comes after the argument's conversion, whose errors must still show, but before the range
    // check.
    if (!std::isfinite(x)) return number_to_string_radix_10(agent, a->x);
    if (a->n < 0 || a->n > 100)
        return fail(range_error(agent, messages::kFractionDigitsCountOutRange));
    const uint32_t f = uint32_t(a->n);
    ExactDecimal d;
    // Zero has no first significant digit to find, so its digits are written directly. An
    // undefined argument arrives as f = 0, giving "0e+0".
    if (x == 0)
        d = {std::string(f + 1, '0'), 0};
    else if (fraction_digits.is_undefined())
        d = shortest_digits(std::fabs(x));
    else
        d = rounded_digits(std::fabs(x), f + 1);
    std::string text;
    // False for -0, which therefore prints without a sign.
    if (x < 0) text.push_back('-');
    text.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        text.push_back('.');
        text.append(d.digits, 1);
    }
    // With one fraction digit, 255 is rounded from "255" to "26" with exponent 2, and reads
    // "2.6e+2".
    append_exponent(text, d.exponent);
    return String::from_str(agent, text);
}

JsResult<Value> number_prototype_to_precision(Agent& agent, Value this_value,
                                              std::span<Value> arguments, Value) {
    const Value precision = argument(arguments, 0);
    if (precision.is_undefined()) {
        JsResult<Value> x = this_number_value(agent, this_value);
        KORVA_RETURN_IF_ERROR(x);
        return number_to_string_radix_10(agent, *x);
    }
    JsResult<NumberAndInteger> a = number_and_integer(agent, this_value, precision);
    KORVA_RETURN_IF_ERROR(a);
    const double x = Number::to_f64(agent, a->x);
    if (!std::isfinite(x)) return number_to_string_radix_10(agent, a->x);
    if (a->n < 1 || a->n > 100) return fail(range_error(agent, messages::kPrecisionOutRange));
    const int p = int(a->n);
    const ExactDecimal d = x == 0 ? ExactDecimal{std::string(size_t(p), '0'), 0}
                                  : rounded_digits(std::fabs(x), uint32_t(p));
    // The exponent after rounding picks the layout: 99.9 to two digits has become "10" with
    // exponent 2, so it reads "1.0e+2" and not "100".
    const int e = d.exponent;
    std::string text;
    if (x < 0) text.push_back('-');
    if (e < -6 || e >= p) {
        text.push_back(d.digits[0]);
        if (p > 1) {
            text.push_back('.');
            text.append(d.digits, 1);
        }
        append_exponent(text, e);
    } else if (e == p - 1) {
        // All p digits belong to the integer part, so no point is written.
        text += d.digits;
    } else if (e >= 0) {
        // The first e + 1 digits are the integer part: 123.456 to four digits is "1235" with e =
        // 2, hence "123.5".
        text.append(d.digits, 0, size_t(e + 1));
        text.push_back('.');
        text.append(d.digits, size_t(e + 1));
    } else {
        text += "0.";
        // Zeros between the point and the first digit: e = -5 needs four, so 0.00001 to one digit
        // reads "0.00001".
        text.append(size_t(-(e + 1)), '0');
        text += d.digits;
    }
    return String::from_str(agent, text);
}

std::string double_to_radix_string(double x, uint32_t radix) {
    if (std::isnan(x)) return "NaN";
    // Both zeros print as "0".
    if (x == 0) return "0";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const double value = std::fabs(x);
    double integer = std::floor(value);
    double fraction = value - integer;
    const double r = double(radix);
    double delta;
    if (value == std::numeric_limits<double>::max()) {
        // The next bit pattern after the largest double is infinity, so half of its spacing of
        // 2^971 is given directly.
        delta = std::ldexp(1.0, 970);
    } else {
        // For a positive finite double, the bit pattern plus one is the next larger double; delta
        // is half the gap to it.
        const double next = std::bit_cast<double>(std::bit_cast<uint64_t>(value) + 1);
        delta = std::max(0.5 * (next - value), std::numeric_limits<double>::denorm_min());
    }
    std::string fraction_digits;
    bool carry_into_integer = false;
    if (value < std::numeric_limits<double>::min()) {
        RadixFraction exact = subnormal_radix_fraction(value, radix);
        fraction_digits = std::move(exact.digits);
        carry_into_integer = exact.carry;
    } else if (fraction > delta) {
        for (;;) {
            fraction *= r;
            delta *= r;
            const uint32_t digit = fraction >= 4294967295.0 ? 4294967295u : uint32_t(fraction);
            // Digits are kept as values, not characters, so that rounding can raise them; the
            // table is applied at the end.
            fraction_digits.push_back(char(digit));
            fraction -= digit;
            // Rounding up needs both a rest over half (or a tie after an odd digit) and a raised
            // digit that stays within delta.
            if ((fraction > 0.5 || (fraction == 0.5 && (digit & 1))) && fraction + delta > 1) {
                // Round up: the last digit that can grow grows, the ones
                // after it go.
                for (;;) {
                    if (fraction_digits.empty()) {
                        carry_into_integer = true;
                        break;
                    }
                    const uint32_t d = uint8_t(fraction_digits.back());
                    fraction_digits.pop_back();
                    if (d + 1 < radix) {
                        fraction_digits.push_back(char(d + 1));
                        break;
                    }
                }
                break;
            }
            if (fraction <= delta) break;
        }
    }
    // Must come before the integer digits are made, since the carry can change them.
    if (carry_into_integer) integer += 1;
    while (!fraction_digits.empty() && fraction_digits.back() == 0) fraction_digits.pop_back();

    std::string integer_digits;
    // While the quotient is at least 2^53 it is a whole double and the digit removed is written as
    // 0. For 2^60 in radix 16 this runs once, leaving 2^56, as 2^56 / 16 is below 2^53.
    while (integer / r >= 9007199254740992.0) {
        integer_digits.push_back('0');
        integer /= r;
    }
    // Runs at least once, so an integer part of 0 still gives "0". Digits come lowest first and
    // are reversed below.
    do {
        const double remainder = std::fmod(integer, r);
        const uint32_t index = uint32_t(remainder);
        // Keeps the index inside the 36 digits of the table.
        if (index > 35) panic("radix digit out of range");
        integer_digits.push_back(kDigits[index]);
        integer = (integer - remainder) / r;
    } while (integer > 0);

    std::string text;
    text.reserve(integer_digits.size() + fraction_digits.size() + 2);
    if (x < 0) text.push_back('-');
    text.append(integer_digits.rbegin(), integer_digits.rend());
    if (!fraction_digits.empty()) {
        text.push_back('.');
        // In radix 16, 255.5 has integer digits "ff" and the single fraction value 8, and reads
        // "ff.8".
        for (char d : fraction_digits) text.push_back(kDigits[uint8_t(d)]);
    }
    return text;
}

}  // namespace korva
