#include "korva/korva_vm/value/number.h"

#include <cstring>

namespace korva {

namespace {

inline uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}

// Saturating double -> i64; NaN gives 0.
inline int64_t saturating_i64(double x) {
    if (!(x == x)) return 0;
    if (x >= 9223372036854775807.0) return INT64_MAX;
    if (x <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(x);
}

}  // namespace

Value Number::from_f64(Agent& agent, double x) {
    int64_t i = saturating_i64(x);
    uint64_t bits = bits_of(x);
    if (double(i) == x && bits != 0x8000000000000000ull && i <= kMaxSafeInteger && i >= -kMaxSafeInteger)
        return Value::integer(i);
    if (x != x && (bits & 0xFF) == 0) return Value::small_f64_bits(kCanonicalNaNBits);
    if ((bits & 0xFF) == 0) return Value::small_f64_bits(bits);
    NumberIndex index = agent.heap.numbers.push(x);
    agent.add_allocated(kHeapNumberBytes);
    return Value::heap(Tag::Number, index.one_based);
}

double Number::to_f64(const Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Integer: return double(v.signed_payload());
        case Tag::SmallF64: return v.small_f64();
        case Tag::Number: return agent.heap.numbers[NumberIndex{v.heap_index()}];
        default: panic("number read of a value that is not a number");
    }
}

}  // namespace korva
