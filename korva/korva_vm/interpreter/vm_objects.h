#pragma once
// The object-literal, data-copy, delete and private and super reference
// instructions (vm_objects.cpp) and the function and class instantiation
// instructions (vm_classes.cpp), with the small readers they share.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

bool is_object_instruction(uint8_t opcode);
KORVA_ARGUMENTS_IN_REGISTERS JsResult<> execute_object_instruction(Agent& agent, Vm& vm,
                                                                   uint32_t executable,
                                                                   ColdInstruction instruction);
bool is_class_instruction(uint8_t opcode);
JsResult<> execute_class_instruction(Agent& agent, Vm& vm, uint32_t executable,
                                     ColdInstruction instruction);

namespace vm_objects {

// The running context, which must run script code ("Agent is corrupted").
ExecutionContext& script_context(Agent& agent);
Value take_result(Vm& vm);
Value pop_value(Vm& vm);
// The object on top of the stack (not popped).
Value object_on_top(const Vm& vm);
// ToPropertyKey: a primitive at once, an object with the Vm parked.
JsResult<PropertyKey> to_key_parked(Agent& agent, Vm& vm, Value value);
// The constant at `index` of the Executable.
Value constant_of(const Agent& agent, uint32_t executable, uint32_t index);
// The private-name key of a name number.
PropertyKey private_name_key(uint32_t name);
// The operand that must be 0 or 1.
bool boolean_operand(uint16_t operand);

}  // namespace vm_objects

}  // namespace korva
