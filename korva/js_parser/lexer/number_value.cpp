/*
 * Turns the source text of numeric literal tokens into values: a double with its number base for
 * ordinary numbers, a decimal digit string for BigInts. The token kind picks the route. Short
 * integers are summed exactly in 64 bits, longer binary, octal and hex ones are rounded bit by
 * bit, and long decimals, fractions and exponents go to the decimal conversion. The functions hold
 * no state and expect text whose digits already fit the radix. A kind that does not belong stops
 * the process, while an empty result is left for the caller to handle.
 */
#include "korva/js_parser/lexer/number_value.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "korva/big_integer/big_integer.h"
#include "korva/js_parser/lexer/escape.h"
#include "korva/js_span/span.h"
#include "platform/cstd/decimal.h"
#include "platform/system/fatal.h"

namespace korva::js_parser {
namespace {

// Needed before the decimal conversion, which takes digits, point and exponent but no `_`; the
// power-of-two and short paths skip `_` themselves.
std::string without_separators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '_') out.push_back(c);
    return out;
}

// Serves every radix up to 16 and does not check the digit against the radix, so callers must pass
// digits already known to fit.
uint32_t digit_value(char c) {
    return static_cast<uint32_t>(hex_value(static_cast<uint8_t>(c)));
}

// Digits of a power-of-two radix, accumulated exactly and rounded once: the
// leading 64 significant bits are kept, every further bit only counts as
// "something below" (sticky) and as a power of two.
double round_power_of_two_digits(std::string_view digits, uint32_t bits_per_digit) {
    uint64_t mantissa = 0;
    uint64_t dropped_bits = 0;
    bool sticky = false;
    for (char c : digits) {
        if (c == '_') continue;
        const uint32_t d = digit_value(c);
        for (int32_t bit = static_cast<int32_t>(bits_per_digit) - 1; bit >= 0; --bit) {
            const uint64_t b = (d >> bit) & 1;
            // Leading zeros leave the mantissa at 0 and use up no room. Once bit 63 is set another
            // shift would lose the top bit, so later bits are only counted.
            if (mantissa < (uint64_t{1} << 63)) {
                mantissa = mantissa << 1 | b;
            } else {
                ++dropped_bits;
                sticky |= b != 0;
            }
        }
    }
    if (mantissa == 0) return 0.0;
    const int32_t top = 63 - std::countl_zero(mantissa);
    // Up to 53 significant bits fit a double exactly. Past this line `shift` is at least 1, which
    // the `shift - 1` below relies on.
    if (top <= 52 && dropped_bits == 0) return static_cast<double>(mantissa);
    const int32_t shift = top - 52;
    uint64_t kept = mantissa >> shift;
    const uint64_t rest = mantissa & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    // Rounds to nearest, ties to even. For hex 20000000000001 (2^53 + 1) `shift` is 1, `rest`
    // equals `half` and `kept` is even, so the result is 2^53; with a final 3 `kept` is odd and
    // goes up, giving 2^53 + 4. A set sticky bit means the value lies above the tie.
    if (rest > half || (rest == half && (sticky || (kept & 1)))) ++kept;
    // Past the largest double the answer is infinity, decided here: on x87
    // builds the C library's ldexp may answer a finite extended value there.
    const int64_t exponent = int64_t(shift) + int64_t(dropped_bits);
    // `kept` has its top bit at 52, or at 53 when rounding carried over, which `kept >> 53` adds.
    // A hex 1 followed by 256 zeros drops 961 bits with a shift of 11, so 972 + 52 = 1024 and the
    // answer is infinity. The check also keeps the exponent small enough for the cast to
    // `int32_t`.
    if (exponent + 52 + (kept >> 53) > 1023) return HUGE_VAL;
    return std::ldexp(static_cast<double>(kept), static_cast<int32_t>(exponent));
}

// A short digit string accumulated exactly in 64 bits.
uint64_t accumulate(std::string_view digits, uint32_t radix) {
    // There is no overflow check; the caller's length limit must guarantee that the value fits.
    // Empty digits give 0.
    uint64_t value = 0;
    for (char c : digits)
        if (c != '_') value = value * radix + digit_value(c);
    return value;
}

// The correctly rounded double of a decimal text (digits, an optional point
// and fraction, an optional exponent), independent of the locale. Nothing
// when the text is not that whole.
std::optional<double> decimal_to_double(std::string_view text) {
    return cstd::decimal_to_double(text);
}

}  // namespace

// Separators must be removed beforehand. Text the conversion refuses stops the process, as opposed
// to the float path of `parse_number_value`, which returns nothing.
double parse_decimal_digits(std::string_view digits) {
    const std::optional<double> value = decimal_to_double(digits);
    if (!value) platform::fatal_stop("internal error: decimal literal rejected by the conversion");
    return *value;
}

double parse_binary_digits(std::string_view digits) {
    return round_power_of_two_digits(digits, 1);
}
// Same call as without separators, because the digit loop skips `_`; this holds for the octal and
// hex pairs too.
double parse_binary_digits_with_separators(std::string_view digits) {
    return round_power_of_two_digits(digits, 1);
}
double parse_octal_digits(std::string_view digits) {
    return round_power_of_two_digits(digits, 3);
}
double parse_octal_digits_with_separators(std::string_view digits) {
    return round_power_of_two_digits(digits, 3);
}
double parse_hex_digits(std::string_view digits) {
    return round_power_of_two_digits(digits, 4);
}
double parse_hex_digits_with_separators(std::string_view digits) {
    return round_power_of_two_digits(digits, 4);
}

std::optional<NumberValue> parse_number_value(std::string_view text, Kind kind,
                                              bool has_numeric_separator) {
    switch (kind) {
        case Kind::Decimal:
        case Kind::Binary:
        case Kind::Octal:
        case Kind::Hex: {
            uint32_t radix = 10;
            size_t prefix = 0;
            // The limits are exclusive and keep `accumulate` within 64 bits: 19 decimal digits
            // stay below 10^19, 64 binary digits and 16 hex digits fill exactly 64 bits, and 21
            // octal digits need 63.
            uint32_t short_limit = 20;
            NumberBase base = NumberBase::Decimal;
            if (kind == Kind::Binary) {
                radix = 2, prefix = 2, short_limit = 65, base = NumberBase::Binary;
            } else if (kind == Kind::Octal) {
                radix = 8, short_limit = 22, base = NumberBase::Octal;
                // `0o17` has a two-character prefix, while the old form `017` has only its leading
                // zero; both leave `17`, which is 15.
                prefix = text.size() > 1 && (text[1] == 'o' || text[1] == 'O') ? 2 : 1;
            } else if (kind == Kind::Hex) {
                radix = 16, prefix = 2, short_limit = 17, base = NumberBase::Hex;
            }
            const std::string_view digits = text.substr(prefix);
            // Separators count toward the length, so they can only send a literal to the long path
            // sooner, never let too many digits through.
            if (digits.size() < short_limit)
                return NumberValue{static_cast<double>(accumulate(digits, radix)), base};
            double value;
            if (kind == Kind::Decimal) {
                value = has_numeric_separator ? parse_decimal_digits(without_separators(digits))
                                              : parse_decimal_digits(digits);
            } else {
                const uint32_t bits = radix == 2 ? 1 : radix == 8 ? 3 : 4;
                value = round_power_of_two_digits(digits, bits);
            }
            return NumberValue{value, base};
        }
        case Kind::Float:
        case Kind::PositiveExponential:
        case Kind::NegativeExponential: {
            // A text the conversion does not take whole comes after a lexer error.
            const std::optional<double> converted =
                has_numeric_separator ? decimal_to_double(without_separators(text))
                                      : decimal_to_double(text);
            if (!converted) return std::nullopt;
            const double value = *converted;
            NumberBase base = NumberBase::Float;
            // An exponent literal with a whole value is reported as Decimal: `1e3` is, `15e-1`
            // (1.5) stays Float. An infinite value stays Float as well, since infinity minus
            // infinity is NaN and fails the comparison. A plain Float such as `1.0` is not
            // reclassified.
            if (kind != Kind::Float && value - std::trunc(value) == 0) base = NumberBase::Decimal;
            return NumberValue{value, base};
        }
        default:
            platform::fatal_stop(
                "internal error: parse_number_value called for a non-numeric token");
    }
}

// The result is the value in decimal digits without the `n`, so `0x1Fn` gives `31`. Nothing is
// returned when the conversion to decimal, which receives `stop`, yields no string; callers must
// handle that case.
std::optional<Atom> parse_bigint_value(std::string_view text, Kind kind, bool has_numeric_separator,
                                       Arena& arena, big_integer::StopCheck stop) {
    if (text.empty() || text.back() != 'n')
        platform::fatal_stop("internal error: BigInt literal without `n`");
    std::string_view digits = text.substr(0, text.size() - 1);
    if (kind == Kind::DecimalBigInt) {
        if (!has_numeric_separator) return Atom(digits);
        // The length with separators is an upper bound for what is pushed.
        ArenaString out(static_cast<uint32_t>(digits.size()), arena);
        for (char c : digits)
            if (c != '_') out.push_byte(c);
        return std::move(out).into_atom();
    }
    const uint32_t radix = kind == Kind::BinaryBigInt ? 2 : kind == Kind::OctalBigInt ? 8 : 16;
    // The radix above falls back to 16 for any other kind, so this check has to come before the
    // radix is used.
    if (kind != Kind::BinaryBigInt && kind != Kind::OctalBigInt && kind != Kind::HexBigInt)
        platform::fatal_stop("internal error: parse_bigint_value called for a non-BigInt token");
    // The lexer checked the digits and separators; the engine's BigInt
    // library reads them (separators included) and renders them in decimal.
    auto magnitude = big_integer::from_str_radix(digits.substr(2), radix);
    if (!magnitude)
        platform::fatal_stop(
            "internal error: BigInt literal digits the lexer accepted were refused");
    std::optional<std::string> decimal = big_integer::to_str_radix(*magnitude, 10, stop);
    if (!decimal) return std::nullopt;
    ArenaString out(static_cast<uint32_t>(decimal->size()), arena);
    for (char c : *decimal) out.push_byte(c);
    return std::move(out).into_atom();
}

}  // namespace korva::js_parser
