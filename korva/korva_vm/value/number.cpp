#include "korva/korva_vm/value/number.h"

#include <cstring>

namespace korva {

Value Number::heap_f64(Agent& agent, double x) {
    NumberIndex index = agent.heap.numbers.push(x);
    agent.add_allocated(kHeapNumberBytes);
    return Value::heap(Tag::Number, index.one_based);
}

void Number::not_a_number_panic() {
    panic("number read of a value that is not a number");
}

}  // namespace korva
