#pragma once
// The iteration instructions out of line (interpreter/vm_iteration.cpp).
#include <cstdint>

#include "korva/korva_vm/interpreter/vm.h"

namespace korva {

struct Agent;

bool is_iteration_instruction(uint8_t opcode);
// `vm.ip` is past the instruction; a jump writes its target there.
JsResult<ColdResult> execute_iteration_instruction(Agent& agent, Vm& vm, ColdInstruction instruction);

}  // namespace korva
