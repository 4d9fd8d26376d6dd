// BigInt(), NumberToBigInt, BigInt.asIntN and BigInt.asUintN, the methods
// of %BigInt.prototype%, and the correctly rounded BigInt-to-Number
// conversion.
#include <bit>
#include <cmath>
#include <string>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/builtins/typed_array_arguments.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

using big_integer::BigInteger;
using big_integer::Digit;

// Bits [from, from + count) of a magnitude, count <= 64.
uint64_t magnitude_bits(std::span<const Digit> digits, uint64_t from, uint32_t count) {
    uint64_t out = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t bit = from + i;
        const uint64_t word = bit / 32;
        // A bit past the last digit reads as zero, so a range may run beyond the magnitude. Bit
        // 40, for example, is bit 8 of digit 1.
        if (word < digits.size() && (digits[word] >> (bit % 32)) & 1) out |= uint64_t(1) << i;
    }
    return out;
}

// Whether any bit below `below` is set.
bool any_bit_below(std::span<const Digit> digits, uint64_t below) {
    // Whole digits are tested first, then the low part of the next one. With `below` = 70, digits
    // 0 and 1 are compared with zero and digit 2 is masked with 63, its low six bits.
    const uint64_t whole = below / 32;
    for (uint64_t i = 0; i < whole && i < digits.size(); ++i)
        if (digits[i] != 0) return true;
    if (whole < digits.size() && below % 32 != 0)
        return (digits[whole] & ((Digit(1) << (below % 32)) - 1)) != 0;
    return false;
}

// The radix of toString: 10 for undefined, else ToIntegerOrInfinity
// within 2..36.
JsResult<uint32_t> radix_of(Agent& agent, Value radix) {
    if (radix.is_undefined()) return 10u;
    // An in-range integer is answered at once; other values take the full conversion, which may
    // run script when the radix is an object.
    if (radix.tag() == Tag::Integer && radix.signed_payload() >= 2 && radix.signed_payload() <= 36)
        return uint32_t(radix.signed_payload());
    JsResult<double> r = to_integer_or_infinity(agent, radix);
    KORVA_RETURN_IF_ERROR(r);
    // The cast below is reached only with a value from 2 to 36; infinities are turned away here
    // too.
    if (!(*r >= 2 && *r <= 36))
        return fail(throw_exception_with_message(
            agent, ExceptionType::RangeError,
            "radix must be an integer at least 2 and no greater than 36"));
    return uint32_t(*r);
}

// Accepts a BigInt or a wrapper object holding one. For any other object wrapped_primitive gives
// the empty value or a primitive of another type, and both end in the TypeError.
JsResult<Value> this_bigint_value(Agent& agent, Value value) {
    if (value.is_bigint()) return value;
    const Value primitive = wrapped_primitive(agent, value);
    if (primitive.is_bigint()) return primitive;
    return fail(type_error(agent, messages::kNotBigInt));
}

// The common prefix of asIntN and asUintN: the width (ToIndex, then below
// 2^32) and ToBigInt of the operand.
struct WrapArguments {
    uint64_t bits;
    Value x;
};
JsResult<WrapArguments> wrap_arguments(Agent& agent, std::span<Value> arguments,
                                       std::string_view too_wide) {
    RootScope scope(agent);
    // The operand is rooted because converting the width may run script and so collect. The order
    // is visible to scripts: width first, then its range check, then the operand, so a width that
    // is too large throws before the operand is converted.
    const ScopedValue operand = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<uint64_t> bits = to_index_for_buffers(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(bits);
    if (*bits >= (uint64_t(1) << 32))
        return fail(throw_exception_with_message(agent, ExceptionType::RangeError, too_wide));
    JsResult<Value> x = to_big_int(agent, operand.get(agent));
    KORVA_RETURN_IF_ERROR(x);
    return WrapArguments{*bits, *x};
}

// x modulo 2^bits, in 0 .. 2^bits - 1 (bits <= 2^20).
BigInteger wrap_unsigned(const BigInteger& x, uint64_t bits) {
    // The mask is `bits` ones, and the wrap relies on bitand_ reading a negative x as two's
    // complement: with 8 bits, -1 & 255 gives 255.
    const BigInteger mask =
        big_integer::sub(big_integer::shl(BigInteger::from_i64(1), bits), BigInteger::from_i64(1));
    return big_integer::bitand_(x, mask);
}

}  // namespace

// Gives the magnitude times 2^scale as a double. Digits are 32 bits wide, least significant first,
// and the last one must not be zero, because the bit length is taken from its leading zeros.
double scaled_magnitude_to_f64(std::span<const Digit> digits, int scale) {
    if (digits.empty()) return 0;
    const uint64_t bits =
        32 * uint64_t(digits.size() - 1) + uint64_t(32 - std::countl_zero(digits.back()));
    if (bits <= 53) return std::ldexp(double(magnitude_bits(digits, 0, uint32_t(bits))), scale);
    // The value is at least 2^(bits + scale - 1), so past this limit it exceeds every finite
    // double. Returning here also keeps the exponent handed to ldexp small enough for an int.
    if (int64_t(bits) + scale > 1025) return HUGE_VAL;
    // 53 bits, the rounding bit below them and whether anything is below it.
    const uint64_t low = bits - 54;
    const uint64_t top = magnitude_bits(digits, low, 54);
    uint64_t mantissa = top >> 1;
    const bool round = (top & 1) != 0;
    // Rounds to nearest, ties to even. For 2^53 + 1 the mantissa is 2^52 with the rounding bit set
    // and nothing below; it is even, so the result is 2^53. For 2^53 + 3 the mantissa 2^52 + 1 is
    // odd and goes up, giving 2^53 + 4.
    if (round && (any_bit_below(digits, low) || (mantissa & 1))) ++mantissa;
    // A carry can raise the mantissa to 2^53, which a double still holds exactly, so it needs no
    // renormalizing.
    return std::ldexp(double(mantissa), int(int64_t(low) + 1 + scale));
}

double bigint_to_f64(const Agent& agent, Value bigint) {
    if (bigint.tag() == Tag::SmallBigInt) {
        const int64_t v = bigint.signed_payload();
        // Negating as unsigned avoids signed overflow for the lowest int64_t.
        const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        const Digit digits[2] = {Digit(magnitude), Digit(magnitude >> 32)};
        // The span leaves out leading zero digits, as scaled_magnitude_to_f64 requires; zero
        // becomes an empty span and gives 0.
        const double d =
            scaled_magnitude_to_f64(std::span<const Digit>(digits, digits[1] != 0   ? 2
                                                                   : digits[0] != 0 ? 1
                                                                                    : 0),
                                    0);
        return v < 0 ? -d : d;
    }
    const BigInteger& record = agent.heap.bigints[BigIntIndex{bigint.heap_index()}];
    const double d = scaled_magnitude_to_f64(record.magnitude.digits.span(), 0);
    return record.is_negative() ? -d : d;
}

JsResult<Value> number_to_big_int(Agent& agent, Value number) {
    if (number.tag() == Tag::Integer) return Value::small_bigint(number.signed_payload());
    const double d = Number::to_f64(agent, number);
    // Infinity equals its own truncation, so the finite test is needed beside the comparison.
    // Negative zero passes both.
    if (!std::isfinite(d) || d != std::trunc(d))
        return fail(throw_exception_with_message(
            agent, ExceptionType::RangeError,
            "Can't convert number to BigInt because it isn't an integer"));
    std::optional<BigInteger> exact = BigInteger::from_f64(d);
    if (!exact) panic("an integral double without an exact big integer");
    return BigInt::from_bigint(agent, std::move(*exact));
}

// A non-empty new_target means the call came through `new`, which is refused. An object is first
// reduced to a primitive, and only then is the number test made, since ToBigInt rejects Numbers
// while BigInt(5) must work.
JsResult<Value> bigint_constructor(Agent& agent, Value, std::span<Value> arguments,
                                   Value new_target) {
    if (!new_target.is_empty()) return fail(type_error(agent, messages::kBigIntNotConstructor));
    Value prim = argument(arguments, 0);
    if (prim.is_object()) {
        JsResult<Value> p = to_primitive(agent, prim, PreferredType::Number);
        KORVA_RETURN_IF_ERROR(p);
        prim = *p;
    }
    if (prim.is_number()) return number_to_big_int(agent, prim);
    return to_big_int(agent, prim);
}

JsResult<Value> bigint_as_int_n(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<WrapArguments> a =
        wrap_arguments(agent, arguments, "Ridiculous bits value for BigInt.asIntN");
    KORVA_RETURN_IF_ERROR(a);
    const uint64_t bits = a->bits;
    // Width 0 has a single result. The arithmetic below would get it wrong: m is 1 and m >> 1 is
    // 0, so r = 0 would become -1.
    if (bits == 0) return Value::small_bigint(0);
    if (a->x.tag() == Tag::SmallBigInt) {
        const int64_t x = a->x.signed_payload();
        // Relies on a small payload fitting in 56 signed bits, so these widths leave it unchanged;
        // it also keeps the shift below in range.
        if (bits >= 56) return a->x;
        const int64_t m = int64_t(1) << bits;
        int64_t r = x % m;
        // The C++ remainder takes the sign of x, so it is moved into 0 .. m - 1 before the upper
        // half is mapped to negatives. With 8 bits, 200 gives -56, and -200 gives first -200, then
        // 56.
        if (r < 0) r += m;
        return Value::small_bigint(r >= (m >> 1) ? r - m : r);
    }
    if (bits > kMaxBigIntBits) return a->x;
    const BigInteger x = BigInt::to_bigint(agent, a->x);
    // A magnitude shorter than `bits` fits beside the sign. -2^63 at width 64 does not pass this
    // test, but the wrap below brings it back to the same value.
    if (x.magnitude.bit_length() < bits) return a->x;
    BigInteger r = wrap_unsigned(x, bits);
    // A full-length r has its top bit set, so it stands for r - 2^bits.
    if (r.magnitude.bit_length() == bits)
        r = big_integer::sub(std::move(r), big_integer::shl(BigInteger::from_i64(1), bits));
    return BigInt::from_bigint(agent, std::move(r));
}

JsResult<Value> bigint_as_uint_n(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<WrapArguments> a =
        wrap_arguments(agent, arguments, "Ridiculous bits value for BigInt.asUintN");
    KORVA_RETURN_IF_ERROR(a);
    const uint64_t bits = a->bits;
    if (bits == 0) return Value::small_bigint(0);
    const bool negative = a->x.tag() == Tag::SmallBigInt
                              ? a->x.signed_payload() < 0
                              : agent.heap.bigints[BigIntIndex{a->x.heap_index()}].is_negative();
    // A non-negative x is already in range at such a width. A negative one would wrap to 2^bits -
    // |x|, a result too long to build.
    if (bits > kMaxBigIntBits) {
        if (!negative) return a->x;
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::RangeError, kBigIntTooLarge));
    }
    // Up to 62 bits the modulus and the result fit in int64_t; -1 at width 8 gives 255. The result
    // may outgrow a small BigInt, hence from_i64 rather than small_bigint.
    if (a->x.tag() == Tag::SmallBigInt && bits <= 62) {
        const int64_t m = int64_t(1) << bits;
        int64_t r = a->x.signed_payload() % m;
        if (r < 0) r += m;
        return BigInt::from_i64(agent, r);
    }
    const BigInteger x = BigInt::to_bigint(agent, a->x);
    // A short negative x must still be wrapped: -1 at width 64 becomes 2^64 - 1.
    if (!negative && x.magnitude.bit_length() <= bits) return a->x;
    return BigInt::from_bigint(agent, wrap_unsigned(x, bits));
}

JsResult<Value> bigint_prototype_value_of(Agent& agent, Value this_value, std::span<Value>, Value) {
    return this_bigint_value(agent, this_value);
}

JsResult<Value> bigint_prototype_to_string(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    JsResult<Value> x = this_bigint_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(x);
    RootScope scope(agent);
    // Converting the radix may run script and collect, so x is rooted and read back afterwards.
    const ScopedValue held = ScopedValue::scope(agent, *x);
    JsResult<uint32_t> radix = radix_of(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(radix);
    const Value v = held.get(agent);
    if (*radix == 10) return BigInt::to_string_radix_10(agent, v);
    if (v.tag() == Tag::SmallBigInt)
        return String::from_str(agent, integer_to_radix_string(v.signed_payload(), *radix));
    // The work is charged by bit length before the digits are made, so a refusal costs no
    // conversion.
    if (auto charged = charge_bigint_work(agent, bigint_bit_length(agent, v)); !charged)
        return fail(charged.error());
    const std::string text = agent.heap.bigints[BigIntIndex{v.heap_index()}].to_string(*radix);
    return String::from_str(agent, text);
}

// The caller's arguments are dropped, so the radix reads as undefined and the text is decimal.
JsResult<Value> bigint_prototype_to_locale_string(Agent& agent, Value this_value, std::span<Value>,
                                                  Value) {
    return bigint_prototype_to_string(agent, this_value, {}, Value::empty());
}

std::string integer_to_radix_string(int64_t v, uint32_t radix) {
    if (radix < 2 || radix > 36) panic("integer text in a radix outside 2..36");
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Room for 64 binary digits and a sign.
    char buffer[65];
    uint32_t n = 0;
    uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    // Digits come out lowest first and are reversed at the end: -255 in radix 16 is stored as
    // "ff-" and returned as "-ff". The test sits after the body so that 0 yields "0".
    do {
        buffer[n++] = kDigits[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    if (v < 0) buffer[n++] = '-';
    std::string text(buffer, n);
    return std::string(text.rbegin(), text.rend());
}

}  // namespace korva
