#include "korva/korva_vm/value/number.h"

#include <cstring>

namespace korva {

Value Number::heap_f64(Agent& agent, double x) {
    return box_in_line(agent, x);
}

#if defined(__i386__) && defined(__SSE2_MATH__)
// The common case keeps to the registers a call may take: a push that
// grows the numbers' vector, or a charge that overflows, goes on in a call
// made as the last act, so that the common case saves and restores none.
// The room is tested as the vector's append tests it (see `push_in_line`),
// and a 32-bit size_t needs no test of the record count: no vector of
// 8-byte records comes near 2^32 - 1 of them.
uint32_t Number::heap_f64_index(Agent& agent, double x) {
    std::vector<double>& numbers = agent.heap.numbers.items();
    uint32_t charged;
    if (numbers.data() + numbers.size() != numbers.data() + numbers.capacity() &&
        !__builtin_add_overflow(agent.allocated_since_collection, kHeapNumberBytes, &charged))
        [[likely]] {
        agent.allocated_since_collection = charged;
        numbers.push_back(x);
        return uint32_t(numbers.size());
    }
    return heap_f64_index_growing(agent, x);
}

uint32_t Number::heap_f64_index_growing(Agent& agent, double x) {
    return box_in_line(agent, x).heap_index();
}

Value Number::wide_f64(Agent& agent, double x) {
    // Through the x87 unit: the integral ones are Integers (none is -0).
    const int64_t i = int64_t(x);
    if (double(i) == x) return Value::integer(i);
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    if ((bits & 0xFF) == 0) return Value::small_f64_bits(bits);
    return heap_f64(agent, x);
}
#endif

void Number::not_a_number_panic() {
    panic("number read of a value that is not a number");
}

}  // namespace korva
