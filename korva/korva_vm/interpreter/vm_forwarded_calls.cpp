#include "korva/korva_vm/interpreter/vm_forwarded_calls.h"

#include <span>

#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/vm_arguments.h"
#include "korva/korva_vm/interpreter/vm_internal.h"

namespace korva {

using bytecode::Instruction;

namespace {

// The values an apply list forwards, when reading them runs no script.
std::optional<std::span<const Value>> list_values_in_place(Agent& agent, Value list) {
    switch (list.tag()) {
        case Tag::Undefined:
        case Tag::Null: return std::span<const Value>();
        case Tag::Arguments: return arguments_values_in_place(agent, list.heap_index());
        case Tag::Array: {
            const uint32_t array = list.heap_index();
            if (!array_is_dense(agent, array)) return std::nullopt;
            const std::span<Value> elements = Array::stored_elements(agent, array);
            return std::span<const Value>(elements.data(), elements.size());
        }
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<InlineCallRequest> prepare_forwarded_call(Agent& agent, Vm& vm, uint8_t id, uint16_t count,
                                                        uint8_t selector) {
    if (!known_builtin_forwards_call(id)) return std::nullopt;
    const size_t length = vm.stack.size();
    const bool on_this = selector == uint8_t(Instruction::EvaluateCallOnThis);
    const bool pops_reference = selector == uint8_t(Instruction::PopReferenceAndEvaluateCall);
    if (length <= count || (on_this && length < size_t(count) + 2)) return std::nullopt;

    // The builtin's this value: the function it calls.
    Reference* reference = nullptr;
    Value target;
    if (on_this) {
        target = vm.stack[length - count - 2];
    } else {
        reference = pops_reference ? (vm.reference_stack.empty() ? nullptr : &vm.reference_stack.back())
                                   : (vm.reference ? &*vm.reference : nullptr);
        if (!reference || (reference->plain_kind() != ReferenceKind::Property &&
                           reference->plain_kind() != ReferenceKind::PropertyExpression))
            return std::nullopt;
        target = reference->base;
    }
    if (target.tag() != Tag::ECMAScriptFunction) return std::nullopt;

    const size_t first = length - count;
    const Value this_argument = count >= 1 ? vm.stack[first] : Value::undefined();
    std::span<const Value> values;
    size_t forwarded = count > 0 ? count - 1u : 0u;
    if (id == kKnownFunctionApply) {
        auto read = list_values_in_place(agent, count >= 2 ? vm.stack[first + 1] : Value::undefined());
        if (!read) return std::nullopt;
        values = *read;
        // Longer lists take the general path, which refuses them.
        if (values.size() > kMaxCallArguments) return std::nullopt;
        forwarded = values.size();
    }
    std::optional<InlineCallRequest> request =
        script_call_request(agent, target.heap_index(), uint16_t(forwarded), selector);
    if (!request) return std::nullopt;

    // The stack of a call of the target: it stands where the builtin stood,
    // and the forwarded arguments follow it.
    vm.stack[first - 1] = target;
    if (id == kKnownFunctionApply) {
        vm.stack.resize(first + forwarded);
        Value* to = vm.stack.data() + first;
        for (size_t i = 0; i < forwarded; ++i) to[i] = values[i];
    } else if (count >= 1) {
        Value* to = vm.stack.data() + first;
        for (size_t i = 0; i < forwarded; ++i) to[i] = to[i + 1];
        vm.stack.pop_back();
    }
    if (on_this) {
        vm.stack[first - 2] = this_argument;
    } else {
        // A property reference whose base the frame entry reads as the this.
        reference->base = this_argument;
    }
    return request;
}

}  // namespace korva
