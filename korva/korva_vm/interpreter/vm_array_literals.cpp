// Array literals: an array made from the values on the stack, or made
// empty and filled element by element, with holes as a raised length.
#include <algorithm>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// The array is only read here, not popped, so it stays on top of the stack for the next element of
// the same literal.
uint32_t array_on_top(const Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    if (vm.stack.back().tag() != Tag::Array)
        panic("internal error: entered unreachable code: no array on the stack");
    return vm.stack.back().heap_index();
}

// The span points straight into the stack's storage, and the values leave the stack only once the
// array exists; a failure returns earlier with the stack unchanged. With the stack [x, a, b] and a
// count of 2, the span starts at index 1 and [x] remains. A count of 0 gives an empty array.
JsResult<> array_from_stack(Agent& agent, Vm& vm, uint16_t count) {
    // Guards the unsigned subtraction below, which would wrap with, say, one value on the stack
    // and a count of 2.
    if (count > vm.stack.size())
        panic("attempt to subtract with overflow: an array of more values than the stack holds");
    KORVA_TRY(array,
              array_of_values(agent, std::span<const Value>(
                                         vm.stack.data() + (vm.stack.size() - count), count)));
    // Only drops values, so no growing path is laid out.
    vm.stack.erase(vm.stack.end() - ptrdiff_t(count), vm.stack.end());
    vm.result = *array;
    return {};
}

// Appends the result register's value at the index equal to the current length, so holes counted
// earlier are kept: in [1,,2] the first push writes index 0, the elision raises the length to 2,
// and the next push writes index 2.
JsResult<> array_push(Agent& agent, Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    Value value = *vm.result;
    vm.result.reset();
    const uint32_t array = array_on_top(vm);
    const uint32_t length = Array::length(agent, array);
    const PropertyKey key{Value::integer(length)};
    // Three outcomes: no answer means the general path must define the property, an error is
    // passed on, and false falls through to the TypeError at the end.
    if (auto quick = array_try_create_data_property(agent, array, key, value)) {
        if (!*quick) return fail(quick->error());
        if (**quick) return {};
    } else {
        park_vm(agent, vm);
        RootScope scope(agent);
        auto defined = Object::internal_define_own_property(
            agent, Array::value_of(array), key, PropertyDescriptor::data(value, true, true, true));
        // The Vm is unparked before the error is looked at, so success and failure both leave it
        // usable.
        unpark_vm(agent, vm);
        KORVA_RETURN_IF_ERROR(defined);
        if (*defined) return {};
    }
    Value text =
        String::from_str(agent, "Could not create property '" + std::to_string(length) + "'.");
    ErrorHeapData record;
    record.kind = ExceptionType::TypeError;
    record.message = text;
    return fail(JsError{create_error(agent, record)});
}

JsResult<> array_elision(Agent& agent, Vm& vm) {
    const uint32_t array = array_on_top(vm);
    const uint32_t length = Array::length(agent, array);
    // Tested before the addition, because a length of UINT32_MAX plus one no longer fits an array
    // length.
    if (length == UINT32_MAX)
        panic("attempt to add with overflow: an array literal past the largest length");
    park_vm(agent, vm);
    auto set = set_property(agent, Array::value_of(array), length_key(),
                            Value::integer(int64_t(length) + 1), true);
    unpark_vm(agent, vm);
    return set;
}

}  // namespace

namespace {

// The array literal instructions other than an array made whole from the
// stack.
[[gnu::noinline]] JsResult<> execute_other_array_literal_instruction(Agent& agent, Vm& vm,
                                                                     ColdInstruction in) {
    switch (Instruction(in.opcode)) {
        // The new array goes to the result register, while push and elision look for it on top of
        // the stack, so it has to be moved there before the first element.
        case Instruction::ArrayCreate: {
            KORVA_TRY(array, array_create(agent, 0, in.a()));
            vm.result = *array;
            return {};
        }
        case Instruction::ArrayPush:
            return array_push(agent, vm);
        case Instruction::ArrayElision:
            return array_elision(agent, vm);
        default:
            panic("internal error: entered unreachable code: not an array literal instruction");
    }
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS JsResult<> execute_array_literal_instruction(Agent& agent, Vm& vm,
                                                                          ColdInstruction in) {
    // The array made whole, the most common of them, is tested first so
    // that it does not pay for the frame the other instructions need.
    if (Instruction(in.opcode) == Instruction::ArrayFromStack) [[likely]]
        return array_from_stack(agent, vm, in.a());
    return execute_other_array_literal_instruction(agent, vm, in);
}

}  // namespace korva
