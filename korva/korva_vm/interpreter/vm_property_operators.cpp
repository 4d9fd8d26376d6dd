// The in and instanceof operators out of line.
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/instance_of.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/property_key_conversion.h"

namespace korva {

using bytecode::Instruction;

namespace {

// The operands of a binary operator: the left one from the stack, the
// right one from the result register.
std::pair<Value, Value> take_operands(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    if (!vm.result) panic("Expected result value to not be empty");
    Value left = vm.stack.back();
    vm.stack.pop_back();
    Value right = *vm.result;
    vm.result.reset();
    return {left, right};
}

JsResult<> has_property_operator(Agent& agent, Vm& vm) {
    auto [key_value, object] = take_operands(vm);
    if (!object.is_object()) return fail(in_requires_object_error(agent, object));
    park_vm(agent, vm);
    JsResult<bool> answer = false;
    auto key = to_property_key(agent, key_value);
    if (key) {
        answer = has_property(agent, object, *key);
    } else {
        answer = fail(key.error());
    }
    unpark_vm(agent, vm);
    if (!answer) return fail(answer.error());
    vm.result = Value::boolean(*answer);
    return {};
}

JsResult<> instanceof_instruction(Agent& agent, Vm& vm) {
    auto [value, target] = take_operands(vm);
    park_vm(agent, vm);
    auto answer = instanceof_operator(agent, value, target);
    unpark_vm(agent, vm);
    if (!answer) return fail(answer.error());
    vm.result = Value::boolean(*answer);
    return {};
}

}  // namespace

bool is_property_operator(uint8_t op) {
    return op == uint8_t(Instruction::HasProperty) || op == uint8_t(Instruction::InstanceofOperator);
}

JsResult<> execute_property_operator(Agent& agent, Vm& vm, ColdInstruction in) {
    switch (Instruction(in.opcode)) {
        case Instruction::HasProperty: return has_property_operator(agent, vm);
        case Instruction::InstanceofOperator: return instanceof_instruction(agent, vm);
        default: panic("internal error: entered unreachable code: not a property operator");
    }
}

}  // namespace korva
