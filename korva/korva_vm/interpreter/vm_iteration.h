#pragma once
// The iteration instructions out of line (interpreter/vm_iteration.cpp).
#include <cstdint>

#include "korva/korva_vm/interpreter/vm.h"

namespace korva {

struct Agent;

// Runs `f` with the Vm parked, so the collector and nested runs see it.
template <class F>
auto parked(Agent& agent, Vm& vm, F&& f) {
    park_vm(agent, vm);
    auto answer = f();
    unpark_vm(agent, vm);
    return answer;
}

bool is_iteration_instruction(uint8_t opcode);
// `vm.ip` is past the instruction; a jump writes its target there.
JsResult<ColdResult> execute_iteration_instruction(Agent& agent, Vm& vm,
                                                   ColdInstruction instruction);

// The rest of the top entry's values as a new Array; the entry is finished
// afterwards, on completion and on an error alike.
JsResult<Value> iterator_rest_into_array(Agent& agent, Vm& vm);

// The simple binding patterns: a Begin instruction runs the whole pattern
// (interpreter/vm_iteration_patterns.cpp); an element instruction met on
// its own is a broken instruction stream.
bool is_binding_pattern_instruction(uint8_t opcode);
JsResult<ColdResult> execute_binding_pattern(Agent& agent, Vm& vm, uint32_t executable,
                                             ColdInstruction instruction);

}  // namespace korva
