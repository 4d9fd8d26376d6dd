#pragma once
// Doubles as engine values: an Integer for safe integers, a SmallF64 for
// doubles whose low 8 bits are zero, otherwise a new heap number.
#include "korva/korva_vm/agent.h"

namespace korva {

struct Number {
    // The only way a double becomes a number value. Never fails; a heap
    // number is pushed for every result that needs one (never shared).
    static Value from_f64(Agent& agent, double x);
    // Reads a number value (Number, Integer or SmallF64) as a double.
    static double to_f64(const Agent& agent, Value v);
};

inline constexpr uint32_t kHeapNumberBytes = 16;

}  // namespace korva
