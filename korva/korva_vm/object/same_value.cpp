#include "korva/korva_vm/object/same_value.h"

#include <cmath>
#include <cstring>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

bool number_same_value(const Agent& agent, Value x, Value y) {
    double a = Number::to_f64(agent, x);
    double b = Number::to_f64(agent, y);
    if (std::isnan(a)) return std::isnan(b);
    if (a == 0 && b == 0) return std::signbit(a) == std::signbit(b);
    return a == b;
}

bool same_value_non_number(const Agent& agent, Value x, Value y) {
    // Heap strings are interned, so equal texts share one index; a
    // SmallString never equals a heap string.
    if (x.is_bigint() && y.is_bigint()) return BigInt::equals(agent, x, y);
    return x.same_handle(y);
}

bool same_value(const Agent& agent, Value x, Value y) {
    if (x.is_number() && y.is_number()) return number_same_value(agent, x, y);
    return same_value_non_number(agent, x, y);
}

}  // namespace korva
