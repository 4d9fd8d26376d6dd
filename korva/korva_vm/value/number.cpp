#include "korva/korva_vm/value/number.h"

#include <cstring>

namespace korva {

Value Number::heap_f64(Agent& agent, double x) {
    return box_in_line(agent, x);
}

#if defined(__i386__) && defined(__SSE2_MATH__)
uint32_t Number::heap_f64_index(Agent& agent, double x) {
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
