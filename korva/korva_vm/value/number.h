#pragma once
// Doubles as engine values: an Integer for safe integers, a SmallF64 for
// doubles whose low 8 bits are zero, otherwise a new heap number.
#include <cstring>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

// An Integer payload as a double. A 32-bit x86 build converts an int64_t
// through the x87 unit and memory; the 32-bit range converts in one SSE2
// instruction.
[[gnu::always_inline]] inline double integer_to_f64(int64_t i) {
#if defined(__i386__) && defined(__SSE2_MATH__)
    if (i == int64_t(int32_t(i))) return double(int32_t(i));
#endif
    return double(i);
}

inline constexpr uint32_t kHeapNumberBytes = 16;

struct Number {
    // The only way a double becomes a number value. Never fails; a heap
    // number is pushed for every result that needs one (never shared).
    // `kBoxInLine` lays the push of a heap number out in the caller when the
    // numbers' vector has room (its growth stays out of line): for the
    // interpreter's result paths that run most.
    template <bool kBoxInLine = false>
    [[gnu::always_inline]] static Value from_f64(Agent& agent, double x) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
        // x87 arithmetic keeps excess precision in registers: the value is
        // rounded to a double here, as a call's argument would be.
        volatile double rounded = x;
        x = rounded;
#endif
#if defined(__i386__) && defined(__SSE2_MATH__)
        // Without 64-bit registers the double stays in its SSE register:
        // its bits are read there a half at a time (an 8-byte move to
        // general registers goes through memory, and so would the value of
        // every caller that keeps a double live across this). The 32-bit
        // range, where nearly all integral results lie, converts in one
        // instruction; integral doubles past it convert out of line.
        if (x > -2147483649.0 && x < 2147483648.0) {
            const int32_t i = int32_t(x);
            // -0 is no Integer: it goes on to the SmallF64 below.
            if (double(i) == x && (i != 0 || (_mm_movemask_pd(_mm_set_sd(x)) & 1) == 0))
                return Value::integer(i);
        } else if (x >= -double(kMaxSafeInteger) && x <= double(kMaxSafeInteger)) {
            return wide_f64(agent, x);
        }
        const __m128i bits = _mm_castpd_si128(_mm_set_sd(x));
        const uint32_t low = uint32_t(_mm_cvtsi128_si32(bits));
        if ((low & 0xFF) == 0) {
            if (x != x) return Value::small_f64_bits(kCanonicalNaNBits);
            const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm_srli_epi64(bits, 32)));
            return Value::small_f64_bits(uint64_t(high) << 32 | low);
        }
        if constexpr (kBoxInLine) return box_in_line(agent, x);
        return Value::heap(Tag::Number, heap_f64_index(agent, x));
#else
        uint64_t bits;
        std::memcpy(&bits, &x, 8);
        // Safe integers other than -0 are Integers.
        if (x >= -double(kMaxSafeInteger) && x <= double(kMaxSafeInteger)) {
            const int64_t i = int64_t(x);
            if (double(i) == x && bits != 0x8000000000000000ull) return Value::integer(i);
        }
        if ((bits & 0xFF) == 0) return Value::small_f64_bits(x != x ? kCanonicalNaNBits : bits);
        if constexpr (kBoxInLine) return box_in_line(agent, x);
        return heap_f64(agent, x);
#endif
    }
    // Reads a number value (Number, Integer or SmallF64) as a double.
    [[gnu::always_inline]] static double to_f64(const Agent& agent, Value v) {
        switch (v.tag()) {
            case Tag::Integer:
                return integer_to_f64(v.signed_payload());
            case Tag::SmallF64:
                return v.small_f64();
            case Tag::Number:
                return agent.heap.numbers[NumberIndex{v.heap_index()}];
            default:
                not_a_number_panic();
        }
    }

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

  private:
    // A new heap number for a double that no inline kind holds.
    static KORVA_DOUBLES_IN_SSE Value heap_f64(Agent& agent, double x);
    [[gnu::always_inline]] static Value box_in_line(Agent& agent, double x) {
        const NumberIndex index = agent.heap.numbers.push_in_line(x);
        agent.add_allocated(kHeapNumberBytes);
        return Value::heap(Tag::Number, index.one_based);
    }
#if defined(__i386__) && defined(__SSE2_MATH__)
    // `heap_f64` as the new number's index, for the calls of `from_f64`:
    // the Agent and the double come in registers, and so does the index
    // back, where a Value may come back through memory (it does on Linux).
    [[gnu::noinline]] static KORVA_DOUBLES_IN_SSE KORVA_ARGUMENTS_IN_REGISTERS uint32_t
    heap_f64_index(Agent& agent, double x);
    // Its growing or overflowing case.
    [[gnu::noinline]] static KORVA_DOUBLES_IN_SSE KORVA_ARGUMENTS_IN_REGISTERS uint32_t
    heap_f64_index_growing(Agent& agent, double x);
    // from_f64 of a double past the 32-bit range within the safe range.
    [[gnu::noinline]] static KORVA_DOUBLES_IN_SSE Value wide_f64(Agent& agent, double x);
#endif
    [[noreturn]] static void not_a_number_panic();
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

}  // namespace korva
