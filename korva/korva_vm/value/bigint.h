#pragma once
// BigInt values: inline SmallBigInts for -2^55 .. 2^55 - 1, heap BigInts for
// everything else (so a heap BigInt is never zero and never in the inline
// range), the 2^20-bit size limit, StringToBigInt, decimal text, addition,
// subtraction, small shifts and remainders.
#include <compare>
#include <cstdint>
#include <optional>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/base/errors.h"

namespace korva {

inline constexpr uint64_t kMaxBigIntBits = uint64_t(1) << 20;
inline constexpr std::string_view kBigIntTooLarge = "BigInt is too large to allocate";

// Bytes counted for a new heap BigInt record.
inline constexpr uint32_t kHeapBigIntBytes = 16;

struct BigInt {
    // Inline when the value fits 56 bits, else a new heap BigInt.
    static Value from_i64(Agent& agent, int64_t v);
    // The same for an unsigned value (BigUint64Array elements): below 2^55
    // inline, else a heap BigInt.
    static Value from_u64(Agent& agent, uint64_t v);
    // Inline when the value fits, else a new heap BigInt that takes over v's
    // digit storage.
    static Value from_bigint(Agent& agent, big_integer::BigInteger v);
    // A copy of the value of a BigInt Value (tags 10, 11) as a big integer.
    static big_integer::BigInteger to_bigint(const Agent& agent, Value v);

    static JsResult<Value> to_string_radix_10(Agent& agent, Value v);
    // RangeError for a heap value past 2^20 bits.
    static JsResult<Value> check_size(Agent& agent, Value v);
    // For a left shift (a negative count to a right shift is one), the bit
    // length of x plus the count must stay within 2^20.
    static JsResult<> check_shift_size(Agent& agent, Value x, int64_t count, bool right);

    static Value add(Agent& agent, Value x, Value y);
    static Value subtract(Agent& agent, Value x, Value y);
    // x inline, n >= 0.
    static Value shift_left_small(Agent& agent, int64_t x, uint64_t n);
    static Value shift_right_small(Agent& agent, int64_t x, uint64_t n);

    // Ordering of two BigInt values.
    static std::strong_ordering compare(const Agent& agent, Value x, Value y);
    // Value equality of two BigInt values.
    static bool equals(const Agent& agent, Value x, Value y);
};

// Bit length of |x| of a BigInt value.
uint64_t bigint_bit_length(const Agent& agent, Value v);

// b compared with d: none when d is NaN.
std::optional<std::partial_ordering> bigint_compare_f64(const big_integer::BigInteger& b, double d);

// StringToBigInt of a string value: SyntaxError "Cannot convert <text> to a
// BigInt", RangeError for text of more than 2^20 bits, or a termination.
JsResult<Value> string_to_big_int(Agent& agent, Value string);

// Charges quadratic conversion work against `poll_countdown`.
JsResult<> charge_bigint_work(Agent& agent, uint64_t size_bits);

}  // namespace korva
