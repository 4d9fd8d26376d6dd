/*
 * Does arithmetic, shifts, bitwise operators and integer conversions on number values. Addition,
 * subtraction and multiplication try exact 64-bit integer arithmetic when both operands are
 * Integers; otherwise the operands are read with `to_f64`, computed as doubles and boxed by
 * `from_f64`, which picks the kind of the result. Shifts and bitwise operators go through
 * `to_uint32` and yield Integers without a new heap number. Operands must already be numbers,
 * since `to_f64` panics on other values.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/base/panic.h"

namespace korva {

namespace {

bool both_integers(Value x, Value y) {
    return x.tag() == Tag::Integer && y.tag() == Tag::Integer;
}

// ToUint32 of a double: NaN, infinities and zeros give 0; otherwise the
// truncation modulo 2^32.
uint32_t double_to_uint32(double d) {
    // The 32-bit range truncates in one conversion (NaN fails the test).
    if (d > -2147483649.0 && d < 2147483648.0) return uint32_t(int32_t(d));
    if (!std::isfinite(d) || d == 0) return 0;
    double t = std::trunc(d);
    // int64_t cannot hold a magnitude of 2^63 or more, so such a value is first reduced by fmod,
    // which is exact. The casts then wrap negatives: -4294967297 becomes 4294967295.
    if (std::fabs(t) >= 9223372036854775808.0) t = std::fmod(t, 4294967296.0);
    return uint32_t(uint64_t(int64_t(t)));
}

// fmod keeps the sign of `e`, so -3 leaves -1, which is moved up to 1. 2.5 leaves 0.5 and an
// infinity leaves NaN; both answer false.
bool is_odd_integer(double e) {
    double m = std::fmod(e, 2.0);
    if (m < 0) m += 2.0;
    return m == 1.0;
}

// Special cases are settled before std::pow, which answers 1 for 1 to the NaN and for 1 or -1 to
// an infinity, where ECMAScript wants NaN. The order counts: a zero exponent gives 1 even for a
// NaN base, so it is tested before the base.
double exponentiate(double b, double e) {
    if (std::isnan(e)) return NAN;
    if (e == 0) return 1;
    if (std::isnan(b)) return NAN;
    if (b == INFINITY) return e > 0 ? INFINITY : 0.0;
    if (b == -INFINITY) {
        if (is_odd_integer(e)) return e > 0 ? -INFINITY : -0.0;
        return e > 0 ? INFINITY : 0.0;
    }
    if (b != 0) {
        if (std::isinf(e)) {
            double ab = std::fabs(b);
            if (ab == 1) return NAN;
            // 0.5 to the Infinity and 2 to the -Infinity shrink to 0; the two opposite pairings
            // grow to Infinity.
            return (e > 0) != (ab > 1) ? 0.0 : INFINITY;
        }
        if (b < 0 && std::trunc(e) != e) return NAN;
        return std::pow(b, e);
    }
    // Both zeros compare equal to 0, so the sign bit tells them apart. Only odd exponents keep the
    // sign: -0 cubed is -0, -0 squared is 0.
    if (std::signbit(b)) {
        if (is_odd_integer(e)) return e > 0 ? -0.0 : -INFINITY;
        return e > 0 ? 0.0 : INFINITY;
    }
    return e > 0 ? 0.0 : INFINITY;
}

}  // namespace

Value Number::add(Agent& agent, Value x, Value y) {
    if (both_integers(x, y)) {
        int64_t a = x.signed_payload(), b = y.signed_payload();
        int64_t r = a + b;  // both within 2^53: no overflow
        if (r <= kMaxSafeInteger && r >= -kMaxSafeInteger) return Value::integer(r);
        // Both operands are exact as doubles, so the sum is rounded once: 9007199254740991 + 2
        // gives 9007199254740992, the even neighbour of the tie.
        return from_f64(agent, double(a) + double(b));
    }
    return from_f64(agent, to_f64(agent, x) + to_f64(agent, y));
}

Value Number::subtract(Agent& agent, Value x, Value y) {
    if (both_integers(x, y)) {
        int64_t a = x.signed_payload(), b = y.signed_payload();
        int64_t r = a - b;
        if (r <= kMaxSafeInteger && r >= -kMaxSafeInteger) return Value::integer(r);
        return from_f64(agent, double(a) - double(b));
    }
    return from_f64(agent, to_f64(agent, x) - to_f64(agent, y));
}

int32_t Number::to_int32(const Agent& agent, Value x) {
    return int32_t(to_uint32(agent, x));
}

uint32_t Number::to_uint32(const Agent& agent, Value x) {
    if (x.tag() == Tag::Integer) return uint32_t(uint64_t(x.signed_payload()));
    return double_to_uint32(to_f64(agent, x));
}

int64_t Number::to_integer_or_infinity_i64(const Agent& agent, Value x) {
    if (x.tag() == Tag::Integer) return x.signed_payload();
    double d = to_f64(agent, x);
    if (std::isnan(d)) return 0;
    if (std::isinf(d)) return d > 0 ? INT64_MAX : INT64_MIN;
    d = std::trunc(d);
    // 2^63 is the first double past the clamp; every double below it in
    // magnitude converts exactly.
    if (d >= 9223372036854775808.0) return INT64_MAX - 1;
    // -2^63 would fit int64_t, but INT64_MIN stands for -Infinity, so the finite value moves up by
    // one.
    if (d <= -9223372036854775808.0) return INT64_MIN + 1;
    return std::clamp(int64_t(d), INT64_MIN + 1, INT64_MAX - 1);
}

// `kOpAdd` has no case here and ends in the panic; addition is reached through `add`.
Value Number::binary_operator(Agent& agent, uint8_t code, Value x, Value y) {
    switch (code) {
        case kOpSubtract:
            return subtract(agent, x, y);
        case kOpMultiply: {
            if (both_integers(x, y)) {
                int64_t a = x.signed_payload(), b = y.signed_payload();
                int64_t p;
                bool overflow = __builtin_mul_overflow(a, b, &p);
                if (!overflow && p != 0 && p <= kMaxSafeInteger && p >= -kMaxSafeInteger)
                    return Value::integer(p);
                // An Integer cannot hold -0, so a zero product with a negative factor goes through
                // `from_f64`: 0 * -5 is -0, while 0 * 5 is the Integer 0.
                if (!overflow && p == 0) {
                    if (a < 0 || b < 0) return from_f64(agent, -0.0);
                    return Value::integer(0);
                }
                if (!overflow) return from_f64(agent, double(p));
                return from_f64(agent, double(a) * double(b));
            }
            return from_f64(agent, to_f64(agent, x) * to_f64(agent, y));
        }
        case kOpDivide:
            return from_f64(agent, to_f64(agent, x) / to_f64(agent, y));
        case kOpRemainder:
            // fmod gives the result the sign of the dividend, so -4 % 2 is -0. A zero divisor
            // gives NaN.
            return from_f64(agent, std::fmod(to_f64(agent, x), to_f64(agent, y)));
        case kOpExponent:
            return from_f64(agent, exponentiate(to_f64(agent, x), to_f64(agent, y)));
        case kOpShiftLeft: {
            uint32_t n = to_uint32(agent, y) & 31;
            // The shift is done unsigned and the result read as signed: 1 << 31 is -2147483648.
            // The mask makes a count of 33 shift by 1.
            return Value::integer(int32_t(to_uint32(agent, x) << n));
        }
        case kOpShiftRight: {
            uint32_t n = to_uint32(agent, y) & 31;
            return Value::integer(to_int32(agent, x) >> n);
        }
        case kOpShiftRightZeroFill: {
            uint32_t n = to_uint32(agent, y) & 31;
            // Widening to int64_t keeps the result unsigned: -1 >>> 0 is 4294967295.
            return Value::integer(int64_t(to_uint32(agent, x) >> n));
        }
        case kOpBitwiseOr:
            return Value::integer(to_int32(agent, x) | to_int32(agent, y));
        case kOpBitwiseXor:
            return Value::integer(to_int32(agent, x) ^ to_int32(agent, y));
        case kOpBitwiseAnd:
            return Value::integer(to_int32(agent, x) & to_int32(agent, y));
        default:
            panic("internal error: entered unreachable code");
    }
}

Value Number::abs(Agent& agent, Value x) {
    switch (x.tag()) {
        case Tag::Integer: {
            int64_t i = x.signed_payload();
            return Value::integer(i < 0 ? -i : i);
        }
        case Tag::SmallF64: {
            uint64_t bits = x.small_f64_bits();
            double d = x.small_f64();
            // -0 is stored as a SmallF64, and its magnitude is the Integer 0.
            if (d == 0) return Value::integer(0);
            if (std::isnan(d)) return Value::small_f64_bits(kCanonicalNaNBits);
            // Clearing the sign bit leaves the low 8 bits zero, so the result still fits a
            // SmallF64.
            return Value::small_f64_bits(bits & ~(uint64_t(1) << 63));
        }
        case Tag::Number: {
            double d = to_f64(agent, x);
            if (d > 0) return x;
            return from_f64(agent, -d);
        }
        default:
            panic("number read of a value that is not a number");
    }
}

bool Number::is_pos_infinity(const Agent& agent, Value x) {
    // The tag is tested first, so a value that is no number answers false instead of reaching the
    // panic in `to_f64`.
    if (x.tag() != Tag::SmallF64 && x.tag() != Tag::Number) return false;
    return to_f64(agent, x) == INFINITY;
}

bool Number::is_neg_infinity(const Agent& agent, Value x) {
    if (x.tag() != Tag::SmallF64 && x.tag() != Tag::Number) return false;
    return to_f64(agent, x) == -INFINITY;
}

}  // namespace korva
