#pragma once
// Number values read as doubles and the arithmetic on them, shared by the
// loop's runs on doubles and by evaluated bodies.
#include <cstdint>
#include <emmintrin.h>
#include <string>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// A SmallF64's double. On 32-bit x86 joined from the word's halves in an
// SSE register: there the word is mostly in two general registers, or was
// just stored as two 4-byte halves, which an 8-byte load would wait for.
[[gnu::always_inline]] inline double small_f64_of(Value v) {
#if defined(__i386__) && defined(__SSE2__)
    const uint64_t bits = v.small_f64_bits();
    const __m128i low = _mm_cvtsi32_si128(int(uint32_t(bits)));
    const __m128i high = _mm_cvtsi32_si128(int(uint32_t(bits >> 32)));
    return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_unpacklo_epi32(low, high)));
#else
    return v.small_f64();
#endif
}

#ifdef KORVA_CHECKED
[[noreturn, gnu::noinline, gnu::cold]] inline void dead_number_panic(uint32_t number) {
    panic("interpreter: number " + std::to_string(number) + " lies past the heap numbers");
}
#endif

// A number value as a double; false for any other value. The loop reads
// numbers only from values it holds (its stacks and registers, storages'
// slots, the constants), which a collection traces and renumbers, and heap
// numbers leave their vector only in a collection: a held heap number is
// live, so its double is read with no bound. Checked builds stop on a
// breach.
[[gnu::always_inline]] inline bool number_of(const Agent& agent, Value v, double& out) {
    // Heap numbers first: the doubles that arithmetic leaves are mostly
    // those.
    const Tag tag = v.tag();
    if (tag == Tag::Number) {
        const std::vector<double>& numbers = agent.heap.numbers.items();
        const uint32_t position = v.heap_index() - 1u;
#ifdef KORVA_CHECKED
        if (position >= numbers.size()) dead_number_panic(v.heap_index());
#endif
        out = numbers.data()[position];
        return true;
    }
    if (tag == Tag::SmallF64) {
        out = small_f64_of(v);
        return true;
    }
    if (tag == Tag::Integer) {
        out = integer_to_f64(v.signed_payload());
        return true;
    }
    return false;
}

// x + y, x - y, x * y or x / y (opcodes 109..112) as the double a number
// value would hold.
[[gnu::always_inline]] inline double double_arithmetic(uint8_t op, double x, double y) {
    double d;
    switch (op) {
        case kOpAdd:
            d = x + y;
            break;
        case kOpSubtract:
            d = x - y;
            break;
        case kOpMultiply:
            d = x * y;
            break;
        default:
            d = x / y;
            break;
    }
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // x87 keeps excess precision: each step is rounded, as from_f64 does.
    volatile double rounded = d;
    d = rounded;
#endif
    return d;
}

}  // namespace korva
