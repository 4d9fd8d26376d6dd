// The BigInt operators. Values that fit 56 bits are computed in 64-bit
// arithmetic with overflow checks (no 128-bit types, so the 32-bit build
// computes the same); everything else goes through the big-integer module.
// Results past 2^20 bits are refused, predicted ones before any work, and the
// quadratic operations charge the termination poll.
#include <algorithm>
#include <bit>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

using big_integer::BigInteger;

namespace {

// Counts and exponents of this size or more never reach the arithmetic, so an accepted exponent
// fits uint32_t.
constexpr uint64_t kShiftCountLimit = uint64_t(1) << 32;

JsError range_error(Agent& agent, std::string_view message) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError, message);
}

JsResult<Value> size_checked(Agent& agent, Value v) {
    return BigInt::check_size(agent, v);
}

// Charges `cost` units of the termination poll; a check that fails ends the
// operation before any work.
JsResult<> charge_work(Agent& agent, uint64_t cost) {
    // Clamped so that the cast in the subtraction below loses nothing.
    cost = std::min<uint64_t>(cost, UINT32_MAX);
    // The comparison is strict, so a charge never brings the countdown to 0: with 1000 left, a
    // cost of 300 leaves 700, while a cost of 1000 sets it to 1 and runs the check now.
    if (agent.poll_countdown > cost) {
        agent.poll_countdown -= uint32_t(cost);
        return {};
    }
    agent.poll_countdown = 1;
    return check_termination(agent);
}

// Cost and size estimates must stay huge when they overflow; a wrapped product could look small
// and pass a limit.
uint64_t saturating_mul(uint64_t a, uint64_t b) {
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

bool is_small(Value v) {
    return v.tag() == Tag::SmallBigInt;
}

// Relies on zero being held in the small form; a heap BigInt is never taken for zero.
bool is_zero(Value v) {
    return is_small(v) && v.signed_payload() == 0;
}

bool is_negative(const Agent& agent, Value v) {
    if (is_small(v)) return v.signed_payload() < 0;
    return BigInt::to_bigint(agent, v).is_negative();
}

// base^e of a small base in 64 bits; none on overflow.
std::optional<int64_t> small_power(int64_t base, uint32_t e) {
    // Squares b once per exponent bit and multiplies it in where the bit is set. For 3^5: result
    // 3, b 9, then b 81, then result 243.
    int64_t result = 1;
    int64_t b = base;
    while (true) {
        if (e & 1) {
            if (__builtin_mul_overflow(result, b, &result)) return std::nullopt;
        }
        e >>= 1;
        // Returns before the next squaring, which would not be used and could overflow for
        // nothing: 2^32 fits, but squaring b once more would need 2^64.
        if (e == 0) return result;
        if (__builtin_mul_overflow(b, b, &b)) return std::nullopt;
    }
}

JsResult<Value> exponentiate(Agent& agent, Value base, Value exponent) {
    if (!is_small(exponent)) {
        // An exponent too wide for the small form is refused either way; its sign only picks the
        // message.
        if (is_negative(agent, exponent))
            return fail(range_error(agent, "exponent must be positive"));
        return fail(range_error(agent, "exponent over bounds"));
    }
    int64_t e = exponent.signed_payload();
    if (e < 0) return fail(range_error(agent, "exponent must be positive"));
    if (uint64_t(e) >= kShiftCountLimit) return fail(range_error(agent, "exponent over bounds"));
    if (e == 1) return base;
    uint64_t bits = bigint_bit_length(agent, base);
    // A base of n bits is at least 2^(n-1) in magnitude, so the power has at least (n-1)*e + 1
    // bits. For base 2, which has 2 bits, an exponent of kMaxBigIntBits - 1 still passes and
    // kMaxBigIntBits is refused. Bases 0, 1 and -1 never grow and skip the test, which also keeps
    // bits - 1 from wrapping at 0.
    if (bits >= 2 && saturating_mul(bits - 1, uint64_t(e)) > kMaxBigIntBits - 1)
        return fail(range_error(agent, kBigIntTooLarge));
    // An upper estimate of the result's 64-bit words; the charge grows with its square.
    uint64_t n = saturating_mul(bits, uint64_t(e)) / 64 + 1;
    if (auto charged = charge_work(agent, saturating_mul(n, n) / 128); !charged)
        return fail(charged.error());
    // When the 64-bit power overflows, the code falls through to the big-integer path.
    if (is_small(base)) {
        if (auto p = small_power(base.signed_payload(), uint32_t(e)))
            return BigInt::from_i64(agent, *p);
    }
    return BigInt::from_bigint(agent,
                               big_integer::pow(BigInt::to_bigint(agent, base), uint32_t(e)));
}

// left << count (right shifts are negative counts), with the sound results
// for counts of 2^32 and more: a right shift gives 0n or -1n, a left shift
// of zero gives 0n, and any other left shift is too large.
JsResult<Value> shift(Agent& agent, Value left, Value count, bool right) {
    bool huge = !is_small(count);
    int64_t n = huge ? 0 : count.signed_payload();
    if (!huge && (n >= int64_t(kShiftCountLimit) || n <= -int64_t(kShiftCountLimit))) huge = true;
    if (huge) {
        bool count_negative = is_negative(agent, count);
        // A negative count reverses the direction, so a right shift by -2^32 counts as a left
        // shift.
        bool shifts_left = right ? count_negative : !count_negative;
        if (is_zero(left)) return Value::small_bigint(0);
        if (shifts_left) return fail(range_error(agent, kBigIntTooLarge));
        return Value::small_bigint(is_negative(agent, left) ? -1 : 0);
    }
    // From here a positive k shifts left and a negative one right. The negation cannot overflow,
    // since n lies strictly between -2^32 and 2^32.
    int64_t k = right ? -n : n;
    // A left shift by k adds exactly k bits, so the size is known before any work. Zero is exempt
    // because it stays zero.
    if (k > 0 && !is_zero(left) && bigint_bit_length(agent, left) + uint64_t(k) > kMaxBigIntBits)
        return fail(range_error(agent, kBigIntTooLarge));
    if (is_small(left)) {
        int64_t x = left.signed_payload();
        return k >= 0 ? BigInt::shift_left_small(agent, x, uint64_t(k))
                      : BigInt::shift_right_small(agent, x, uint64_t(0) - uint64_t(k));
    }
    BigInteger x = BigInt::to_bigint(agent, left);
    // Right shifts take the magnitude of k, negated in unsigned arithmetic: -3 becomes 3.
    if (k >= 0) return BigInt::from_bigint(agent, big_integer::shl(std::move(x), uint64_t(k)));
    return BigInt::from_bigint(agent, big_integer::shr(std::move(x), uint64_t(0) - uint64_t(k)));
}

// The cost is the product of both operands' word counts, charged before anything else, even before
// the test for a zero divisor.
JsResult<Value> multiplicative(Agent& agent, uint8_t opcode, Value left, Value right) {
    uint64_t cost = saturating_mul(bigint_bit_length(agent, left) / 64 + 1,
                                   bigint_bit_length(agent, right) / 64 + 1);
    if (auto charged = charge_work(agent, cost / 128); !charged) return fail(charged.error());
    if (opcode != kOpMultiply && is_zero(right))
        return fail(range_error(agent, "Division by zero"));
    // Division by 1n hands back the dividend itself, without converting it.
    if (opcode == kOpDivide && is_small(right) && right.signed_payload() == 1) return left;
    if (is_small(left) && is_small(right)) {
        int64_t a = left.signed_payload(), b = right.signed_payload();
        // Both operands fit 56 bits, so the one overflowing case, INT64_MIN / -1, cannot occur.
        // C++ truncates toward zero as BigInt does: -7n / 2n is -3n and -7n % 2n is -1n.
        if (opcode == kOpDivide) return BigInt::from_i64(agent, a / b);
        if (opcode == kOpRemainder) return BigInt::from_i64(agent, a % b);
        int64_t p;
        // Two 56-bit factors can need more than 64 bits; such a product is computed again below
        // with big integers.
        if (!__builtin_mul_overflow(a, b, &p)) return BigInt::from_i64(agent, p);
    }
    BigInteger a = BigInt::to_bigint(agent, left);
    BigInteger b = BigInt::to_bigint(agent, right);
    Value r;
    switch (opcode) {
        case kOpMultiply:
            r = BigInt::from_bigint(agent, big_integer::mul(std::move(a), std::move(b)));
            break;
        case kOpDivide:
            r = BigInt::from_bigint(agent, big_integer::div(std::move(a), b));
            break;
        default:
            r = BigInt::from_bigint(agent, big_integer::rem(std::move(a), b));
            break;
    }
    return size_checked(agent, r);
}

JsResult<Value> bitwise(Agent& agent, uint8_t opcode, Value left, Value right) {
    if (is_small(left) && is_small(right)) {
        int64_t a = left.signed_payload(), b = right.signed_payload();
        int64_t r = opcode == kOpBitwiseOr ? (a | b) : opcode == kOpBitwiseXor ? (a ^ b) : (a & b);
        // No range check is needed: both operands are sign-extended from 56 bits, and so is any
        // bitwise combination of them. For example, -1n & 255n is 255n.
        return Value::small_bigint(r);
    }
    BigInteger a = BigInt::to_bigint(agent, left);
    BigInteger b = BigInt::to_bigint(agent, right);
    switch (opcode) {
        case kOpBitwiseOr:
            big_integer::bitor_assign(a, b);
            break;
        case kOpBitwiseXor:
            big_integer::bitxor_assign(a, b);
            break;
        default:
            big_integer::bitand_assign(a, b);
            break;
    }
    return size_checked(agent, BigInt::from_bigint(agent, std::move(a)));
}

}  // namespace

JsResult<Value> bigint_add(Agent& agent, Value left, Value right) {
    return size_checked(agent, BigInt::add(agent, left, right));
}

JsResult<Value> bigint_binary_operator(Agent& agent, uint8_t opcode, Value left, Value right) {
    switch (opcode) {
        case kOpSubtract:
            return size_checked(agent, BigInt::subtract(agent, left, right));
        case kOpMultiply:
        case kOpDivide:
        case kOpRemainder:
            return multiplicative(agent, opcode, left, right);
        case kOpExponent:
            return exponentiate(agent, left, right);
        case kOpShiftLeft:
            return shift(agent, left, right, false);
        case kOpShiftRight:
            return shift(agent, left, right, true);
        case kOpShiftRightZeroFill:
            // A BigInt has no fixed width from which zeros could be shifted in, so this operator
            // throws whatever the operands are.
            return fail(throw_exception_with_static_message(
                agent, ExceptionType::TypeError,
                "BigInts have no unsigned right shift, use >> instead"));
        case kOpBitwiseOr:
        case kOpBitwiseXor:
        case kOpBitwiseAnd:
            return bitwise(agent, opcode, left, right);
        default:
            panic("internal error: entered unreachable code: a BigInt operator outside 110..120");
    }
}

// The one must be of the operand's own kind, because BigInts and Numbers do not mix in arithmetic.
Value numeric_step(Agent& agent, Value numeric, bool decrement) {
    if (numeric.is_bigint()) {
        Value one = Value::small_bigint(1);
        return decrement ? BigInt::subtract(agent, numeric, one) : BigInt::add(agent, numeric, one);
    }
    if (!numeric.is_number()) panic("interpreter: a step of a value that is not numeric");
    Value one = Value::integer(1);
    return decrement ? Number::subtract(agent, numeric, one) : Number::add(agent, numeric, one);
}

Value numeric_unary_minus(Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Integer:
            // An integer cannot hold a negative zero, so negating 0 has to go through a double.
            if (v.signed_payload() == 0) return Number::from_f64(agent, -0.0);
            return Value::integer(-v.signed_payload());
        case Tag::SmallF64:
        case Tag::Number:
            return Number::from_f64(agent, -Number::to_f64(agent, v));
        case Tag::SmallBigInt:
            // Negating the smallest small value, -2^55, gives 2^55, which no longer fits 56 signed
            // bits; from_i64 therefore chooses the form.
            return BigInt::from_i64(agent, -v.signed_payload());
        case Tag::BigInt:
            return BigInt::from_bigint(agent, big_integer::neg(BigInt::to_bigint(agent, v)));
        default:
            panic("interpreter: a negation of a value that is not numeric");
    }
}

JsResult<Value> numeric_bitwise_not(Agent& agent, Value v) {
    if (v.is_number()) return Value::integer(~Number::to_int32(agent, v));
    // Unlike negation, the complement stays within 56 bits: ~(-2^55) is 2^55 - 1.
    if (v.tag() == Tag::SmallBigInt) return Value::small_bigint(~v.signed_payload());
    if (v.tag() != Tag::BigInt) panic("interpreter: a complement of a value that is not numeric");
    // ~x = -x - 1.
    BigInteger x = big_integer::neg(BigInt::to_bigint(agent, v));
    // The magnitude can grow by one bit, as 2^k - 1 becomes -2^k, so the size is checked again.
    return size_checked(
        agent, BigInt::from_bigint(agent, big_integer::sub(std::move(x), BigInteger::from_i64(1))));
}

}  // namespace korva
