#pragma once
// Doubles as engine values: an Integer for safe integers, a SmallF64 for
// doubles whose low 8 bits are zero, otherwise a new heap number.
#include "korva/korva_vm/heap/agent.h"

namespace korva {

struct Number {
    // The only way a double becomes a number value. Never fails; a heap
    // number is pushed for every result that needs one (never shared).
    static Value from_f64(Agent& agent, double x);
    // Reads a number value (Number, Integer or SmallF64) as a double.
    static double to_f64(const Agent& agent, Value v);

    // Addition and subtraction of two number values, with the exact Integer
    // fast path.
    static Value add(Agent& agent, Value x, Value y);
    static Value subtract(Agent& agent, Value x, Value y);
    // The other arithmetic, shift and bitwise operators, keyed by the
    // interpreter's opcode (110..120; 109 is `add`).
    static Value binary_operator(Agent& agent, uint8_t code, Value x, Value y);
    static Value abs(Agent& agent, Value x);
    static int32_t to_int32(const Agent& agent, Value x);
    static uint32_t to_uint32(const Agent& agent, Value x);
    // ToIntegerOrInfinity in 64 bits: INT64_MAX is +Infinity, INT64_MIN
    // -Infinity, finite results clamped to INT64_MIN + 1 .. INT64_MAX - 1.
    static int64_t to_integer_or_infinity_i64(const Agent& agent, Value x);
    // Only SmallF64 and heap numbers can be infinite.
    static bool is_pos_infinity(const Agent& agent, Value x);
    static bool is_neg_infinity(const Agent& agent, Value x);
};

// The interpreter's opcodes of the binary operators on numbers.
enum NumberOperatorCode : uint8_t {
    kOpAdd = 109,
    kOpSubtract = 110,
    kOpMultiply = 111,
    kOpDivide = 112,
    kOpRemainder = 113,
    kOpExponent = 114,
    kOpShiftLeft = 115,
    kOpShiftRight = 116,
    kOpShiftRightZeroFill = 117,
    kOpBitwiseOr = 118,
    kOpBitwiseXor = 119,
    kOpBitwiseAnd = 120,
};

inline constexpr uint32_t kHeapNumberBytes = 16;

}  // namespace korva
