/*
 * Implements BigInt values in two representations, inline for small values and heap records for
 * the rest. Operations take a fast path on 64-bit integers when their operands are inline;
 * otherwise they compute a big integer, and from_bigint or from_i64 picks the representation of
 * the result. Equality relies on that choice being made the same way everywhere. Parsing and
 * printing first charge their estimated cost to the agent's poll countdown, so long conversions
 * reach a termination check.
 */
#include "korva/korva_vm/value/bigint.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

using big_integer::BigInteger;
using big_integer::Sign;

namespace {

bool fits_inline(int64_t v) {
    return v >= kSmallBigIntMin && v <= kSmallBigIntMax;
}

// Moves a value outside the inline range into a new heap record; its digit
// storage goes with it.
Value push_heap(Agent& agent, BigInteger&& v) {
    // Four bytes per digit, capped so that the count fits 32 bits. It must be read before the push
    // moves the digits out of v.
    uint32_t payload = uint32_t(std::min<size_t>(v.magnitude.len() * 4, UINT32_MAX / 2));
    BigIntIndex index = agent.heap.bigints.push(std::move(v));
    agent.add_allocated(kHeapBigIntBytes);
    agent.add_payload(payload);
    return Value::heap(Tag::BigInt, index.one_based);
}

const HeapBigInt& heap_record(const Agent& agent, Value v) {
    if (v.tag() != Tag::BigInt) panic("BigInt read of a value that is not a BigInt");
    return agent.heap.bigints[BigIntIndex{v.heap_index()}];
}

// The big integer of a BigInt value: borrowed from its heap record, or built
// for an inline value. A borrowed record stays valid until the next heap
// BigInt is pushed, so results are computed before they are stored.
class Operand {
  public:
    // For an inline value ptr_ points at this object's own local_, which is why copying is
    // deleted: a copy would point into the original.
    Operand(const Agent& agent, Value v) {
        if (v.tag() == Tag::SmallBigInt) {
            local_ = BigInteger::from_i64(v.signed_payload());
            ptr_ = &local_;
        } else {
            ptr_ = &heap_record(agent, v);
        }
    }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    const BigInteger& get() const { return *ptr_; }

  private:
    BigInteger local_;
    const BigInteger* ptr_;
};

// The text of a string value, copied out.
std::string string_text(Agent& agent, Value s) {
    // The text may be viewed only while this scope forbids collection; the copy outlives the scope
    // and stays usable across later allocations.
    NoGc scope(agent);
    StringText t(scope, s);
    return std::string(t.view());
}

}  // namespace

Value BigInt::from_i64(Agent& agent, int64_t v) {
    if (fits_inline(v)) return Value::small_bigint(v);
    return push_heap(agent, BigInteger::from_i64(v));
}

Value BigInt::from_u64(Agent& agent, uint64_t v) {
    // Compared as unsigned before the cast, since a value of 2^63 or more would turn negative as
    // int64_t and could pass for a small one.
    if (v <= uint64_t(kSmallBigIntMax)) return Value::small_bigint(int64_t(v));
    return push_heap(agent, BigInteger::from_u64(v));
}

Value BigInt::from_bigint(Agent& agent, BigInteger v) {
    // Results that shrink back into range become inline again, for example 2^55 - 1 computed from
    // heap operands. Skipping this would break equals, which treats different tags as different
    // values.
    if (auto small = v.to_i64(); small && fits_inline(*small)) return Value::small_bigint(*small);
    return push_heap(agent, std::move(v));
}

BigInteger BigInt::to_bigint(const Agent& agent, Value v) {
    return Operand(agent, v).get();
}

uint64_t bigint_bit_length(const Agent& agent, Value v) {
    if (v.tag() == Tag::SmallBigInt) {
        int64_t i = v.signed_payload();
        // Negates in unsigned arithmetic, which is defined for the lowest int64_t too.
        uint64_t a = i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i);
        // countl_zero of 0 is 64, so zero has bit length 0; 5 has 61 leading zeros and so 3 bits.
        return 64 - uint64_t(std::countl_zero(a));
    }
    return heap_record(agent, v).magnitude.bit_length();
}

JsResult<> charge_bigint_work(Agent& agent, uint64_t size_bits) {
    // Size in 64-bit words, rounded down, plus one. The cost is its square divided by 128: under
    // 704 bits it is 0, and at 2^20 bits base is 16385 and the cost 2097408.
    uint64_t base = (size_bits >> 6) + 1;
    uint64_t cost =
        base > 0xFFFFFFFFull ? UINT32_MAX : std::min<uint64_t>((base * base) >> 7, UINT32_MAX);
    if (agent.poll_countdown > cost) {
        agent.poll_countdown -= uint32_t(cost);
        return {};
    }
    // The budget is used up: the countdown is left at 1, not 0, and the termination check runs
    // now. The caller must pass on a failure.
    agent.poll_countdown = 1;
    return check_termination(agent);
}

JsResult<Value> BigInt::to_string_radix_10(Agent& agent, Value v) {
    // Charged before any digits are produced, because the conversion itself can't be interrupted.
    if (auto charged = charge_bigint_work(agent, bigint_bit_length(agent, v)); !charged)
        return fail(charged.error());
    if (v.tag() == Tag::SmallBigInt)
        return String::from_str(agent, std::to_string(v.signed_payload()));
    std::string text = heap_record(agent, v).to_string(10);
    return String::from_str(agent, text);
}

JsResult<Value> BigInt::check_size(Agent& agent, Value v) {
    // Inline values have at most 56 bits, so only heap values need measuring.
    if (v.tag() == Tag::BigInt && bigint_bit_length(agent, v) > kMaxBigIntBits)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::RangeError, kBigIntTooLarge));
    return v;
}

JsResult<> BigInt::check_shift_size(Agent& agent, Value x, int64_t count, bool right) {
    // A right shift by a negative count is a left shift. Real right shifts can't make the value
    // larger and pass at once.
    bool left = right ? count < 0 : count >= 0;
    if (!left) return {};
    uint64_t n = count < 0 ? uint64_t(0) - uint64_t(count) : uint64_t(count);
    uint64_t bits = bigint_bit_length(agent, x);
    // Zero stays zero under any shift, so it has no limit. 1n has one bit: a count of 2^20 - 1 is
    // accepted, 2^20 is refused.
    if (bits != 0 && (n > kMaxBigIntBits || bits + n > kMaxBigIntBits))
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::RangeError, kBigIntTooLarge));
    return {};
}

Value BigInt::add(Agent& agent, Value x, Value y) {
    // Both operands lie within 2^55 of zero, so the sum can't overflow int64_t; from_i64 moves it
    // to the heap if it leaves the inline range.
    if (x.tag() == Tag::SmallBigInt && y.tag() == Tag::SmallBigInt)
        return from_i64(agent, x.signed_payload() + y.signed_payload());
    // The operands may borrow heap records. big_integer::add finishes its own result before
    // from_bigint pushes a new record, which could invalidate them.
    return from_bigint(agent, big_integer::add(Operand(agent, x).get(), Operand(agent, y).get()));
}

Value BigInt::subtract(Agent& agent, Value x, Value y) {
    if (x.tag() == Tag::SmallBigInt && y.tag() == Tag::SmallBigInt)
        return from_i64(agent, x.signed_payload() - y.signed_payload());
    return from_bigint(agent, big_integer::sub(Operand(agent, x).get(), Operand(agent, y).get()));
}

Value BigInt::shift_left_small(Agent& agent, int64_t x, uint64_t n) {
    if (x == 0) return Value::small_bigint(0);
    uint64_t a = x < 0 ? uint64_t(0) - uint64_t(x) : uint64_t(x);
    uint64_t bits = 64 - uint64_t(std::countl_zero(a));
    // The shifted magnitude must stay below 2^63. For x = 3 (2 bits) n = 61 still fits; n = 62
    // takes the big integer path. The shift is done on the unsigned value, so negative x is
    // handled modulo 2^64.
    if (n < 64 && bits + n <= 63) return from_i64(agent, int64_t(uint64_t(x) << n));
    return from_bigint(agent, big_integer::shl(BigInteger::from_i64(x), n));
}

Value BigInt::shift_right_small(Agent& agent, int64_t x, uint64_t n) {
    // The built-in shift is undefined for counts of 64 and more.
    if (n >= 64) return from_bigint(agent, big_integer::shr(BigInteger::from_i64(x), n));
    // An arithmetic shift rounds towards minus infinity, as BigInt requires: -5 >> 1 is -3.
    return from_i64(agent, x >> n);
}

std::strong_ordering BigInt::compare(const Agent& agent, Value x, Value y) {
    if (x.tag() == Tag::SmallBigInt && y.tag() == Tag::SmallBigInt)
        return x.signed_payload() <=> y.signed_payload();
    return big_integer::cmp(Operand(agent, x).get(), Operand(agent, y).get());
}

bool BigInt::equals(const Agent& agent, Value x, Value y) {
    // A value has just one representation, inline or heap by its range, so different tags mean
    // different values.
    if (x.tag() != y.tag()) return false;
    if (x.tag() == Tag::SmallBigInt) return x.signed_payload() == y.signed_payload();
    return heap_record(agent, x) == heap_record(agent, y);
}

std::optional<std::partial_ordering> bigint_compare_f64(const BigInteger& b, double d) {
    if (std::isnan(d)) return std::nullopt;
    if (std::isinf(d)) return d > 0 ? std::partial_ordering::less : std::partial_ordering::greater;
    double t = std::trunc(d);
    // NaN and the infinities are gone by now, so the truncated value is an integer with an exact
    // big integer form.
    auto c = big_integer::cmp(b, *BigInteger::from_f64(t));
    if (c != 0 || d == t) return c;
    // The integer parts are equal and d has a fraction, so its sign decides: 3 is less than 3.5,
    // and -3 is greater than -3.5.
    return d > 0 ? std::partial_ordering::less : std::partial_ordering::greater;
}

JsResult<Value> string_to_big_int(Agent& agent, Value string) {
    // Works on a copy, since building an error message or the result allocates while text still
    // points into it.
    std::string input = string_text(agent, string);
    std::string_view text = trim_js_white_space(input);
    // Empty or blank text is 0n, not an error.
    if (text.empty()) return Value::small_bigint(0);
    uint32_t radix = 10;
    bool negative = false;
    if (text.size() >= 2 && text[0] == '0') {
        char p = text[1];
        if (p == 'b' || p == 'B')
            radix = 2;
        else if (p == 'o' || p == 'O')
            radix = 8;
        else if (p == 'x' || p == 'X')
            radix = 16;
        if (radix != 10) text.remove_prefix(2);
    }
    // Signs are accepted for decimal only. "-0x10" begins with the sign, so no prefix is
    // recognised and its "x" is refused below.
    if (radix == 10 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    auto syntax_error = [&] {
        std::string message = "Cannot convert " + text_for_message(agent, string) + " to a BigInt";
        return fail(throw_exception_with_message(agent, ExceptionType::SyntaxError, message));
    };
    // Nothing is left after a bare "0x", "+" or "-".
    if (text.empty()) return syntax_error();
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9' && uint32_t(c - '0') < radix) ||
                  (radix == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok) return syntax_error();
    }
    // Drops leading zeros but keeps the last digit, so "000" becomes "0" and the size estimates
    // count significant digits only.
    size_t lead = 0;
    while (lead + 1 < text.size() && text[lead] == '0') ++lead;
    text.remove_prefix(lead);
    uint64_t d = text.size();
    // Bits that each digit after the first surely adds; 3 is a lower bound for decimal.
    uint64_t m = radix == 2 ? 1 : radix == 16 ? 4 : 3;
    // d digits stand for at least 2^(m * (d - 1)), which has one bit more than the exponent.
    // 262145 hex digits give 2^20 + 1 bits, hence >= and not >.
    if (m * (d - 1) >= kMaxBigIntBits)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::RangeError, kBigIntTooLarge));
    if (auto charged = charge_bigint_work(agent, (m + 1) * d); !charged)
        return fail(charged.error());
    // A decimal text whose smallest value, 10^(d - 1), already has more than
    // 2^20 bits is refused without parsing it: the result is the same.
    if (radix == 10 && double(d - 1) * 3.321928094887362 > double(kMaxBigIntBits) + 1)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::RangeError, kBigIntTooLarge));
    auto magnitude = big_integer::from_str_radix(text, radix);
    if (!magnitude) panic("validated BigInt digits did not parse");
    BigInteger v(negative ? Sign::Negative : Sign::Positive, std::move(*magnitude));
    // The estimates above are lower bounds, so the exact length decides last. 349526 octal digits
    // pass them, yet with a leading 7 they have 1048578 bits.
    if (v.magnitude.bit_length() > kMaxBigIntBits)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::RangeError, kBigIntTooLarge));
    return BigInt::from_bigint(agent, std::move(v));
}

}  // namespace korva
