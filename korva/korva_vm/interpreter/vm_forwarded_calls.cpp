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
        case Tag::Null:
            return std::span<const Value>();
        case Tag::Arguments:
            return arguments_values_in_place(agent, list.heap_index());
        case Tag::Array: {
            const uint32_t array = list.heap_index();
            if (!array_is_dense(agent, array)) return std::nullopt;
            const std::span<Value> elements = Array::stored_elements(agent, array);
            return std::span<const Value>(elements.data(), elements.size());
        }
        default:
            return std::nullopt;
    }
}

// The function that a builtin called by `selector` with `count` arguments
// (the stack `length` values high) calls: the builtin's this value, from
// below the callee or from the call's property reference, which then is
// `reference`. None when it is no script function.
std::optional<Value> forwarding_target(Vm& vm, size_t length, size_t count, uint8_t selector,
                                       Reference*& reference) {
    const bool on_this = selector == uint8_t(Instruction::EvaluateCallOnThis);
    const bool pops_reference = selector == uint8_t(Instruction::PopReferenceAndEvaluateCall);
    if (length <= count || (on_this && length < count + 2)) return std::nullopt;
    reference = nullptr;
    Value target;
    if (on_this) {
        target = vm.stack[length - count - 2];
    } else {
        reference = pops_reference
                        ? (vm.reference_stack.empty() ? nullptr : &vm.reference_stack.back())
                        : (vm.reference ? &*vm.reference : nullptr);
        if (!reference || (reference->plain_kind() != ReferenceKind::Property &&
                           reference->plain_kind() != ReferenceKind::PropertyExpression))
            return std::nullopt;
        target = reference->base;
    }
    if (target.tag() != Tag::ECMAScriptFunction) return std::nullopt;
    return target;
}

// Plants the this argument where the target's frame entry reads it.
void plant_this(Vm& vm, size_t first, Reference* reference, Value this_argument) {
    if (reference) {
        // A property reference whose base the frame entry reads as the this.
        reference->base = this_argument;
    } else {
        vm.stack[first - 2] = this_argument;
    }
}

// The target stands where the builtin apply whose first argument stands at
// `first` stood, and the values follow it.
void place_values(Vm& vm, Value target, Reference* reference, size_t first, Value this_argument,
                  std::span<const Value> values) {
    vm.stack[first - 1] = target;
    // The values (few) replace what lay above the target, one by one: the
    // library's resize fills the new slots before they are written. Values
    // of the stack's own lie below its frame's base, where it has room for
    // them already.
    ValueStack& stack = vm.stack;
    stack.erase(stack.begin() + std::ptrdiff_t(first), stack.end());
    stack.reserve(first + values.size());
    for (const Value v : values) {
        if (stack.size() == stack.capacity()) __builtin_unreachable();
        stack.push_back(v);
    }
    plant_this(vm, first, reference, this_argument);
}

// The request of a call of `target` with `values` in place of the builtin
// apply whose first argument stands at `first`: the target stands where the
// builtin stood, and the values follow it. None, with nothing changed, when
// the target may not run in place.
std::optional<InlineCallRequest> apply_in_place(Agent& agent, Vm& vm, Value target,
                                                Reference* reference, size_t first,
                                                Value this_argument, std::span<const Value> values,
                                                uint8_t selector) {
    // Longer lists take the general path, which refuses them.
    if (values.size() > kMaxCallArguments) return std::nullopt;
    std::optional<InlineCallRequest> request =
        script_call_request(agent, target.heap_index(), uint16_t(values.size()), selector);
    if (!request) return std::nullopt;
    place_values(vm, target, reference, first, this_argument, values);
    return request;
}

}  // namespace

std::optional<InlineCallRequest> prepare_forwarded_call(Agent& agent, Vm& vm, uint8_t id,
                                                        uint16_t count, uint8_t selector) {
    if (!known_builtin_forwards_call(id)) return std::nullopt;
    const size_t length = vm.stack.size();
    Reference* reference = nullptr;
    const std::optional<Value> target = forwarding_target(vm, length, count, selector, reference);
    if (!target) return std::nullopt;
    const size_t first = length - count;
    const Value this_argument = count >= 1 ? vm.stack[first] : Value::undefined();
    if (id == kKnownFunctionApply) {
        auto read =
            list_values_in_place(agent, count >= 2 ? vm.stack[first + 1] : Value::undefined());
        if (!read) return std::nullopt;
        return apply_in_place(agent, vm, *target, reference, first, this_argument, *read, selector);
    }
    // call: the arguments after the this argument move down one place.
    const size_t forwarded = count > 0 ? count - 1u : 0u;
    std::optional<InlineCallRequest> request =
        script_call_request(agent, target->heap_index(), uint16_t(forwarded), selector);
    if (!request) return std::nullopt;
    vm.stack[first - 1] = *target;
    if (count >= 1) {
        Value* to = vm.stack.data() + first;
        for (size_t i = 0; i < forwarded; ++i) to[i] = to[i + 1];
        vm.stack.pop_back();
    }
    plant_this(vm, first, reference, this_argument);
    return request;
}

std::optional<ForwardingCall> arguments_forwarding_call(Agent& agent, Vm& vm, uint16_t slot,
                                                        uint16_t call) {
    // The stack holds the call's callee and its this argument; the list
    // would be the second argument.
    const size_t length = vm.stack.size();
    if (slot >= length || length < 2) return std::nullopt;
    const Value held = vm.stack[slot];
    if (held.tag() != Tag::Integer) return std::nullopt;
    const Value callee = vm.stack[length - 2];
    if (callee.tag() != Tag::BuiltinFunction ||
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{callee.heap_index()}]
                .known_builtin_id != kKnownFunctionApply)
        return std::nullopt;
    ForwardingCall forwarding;
    forwarding.selector = uint8_t(call);
    const std::optional<Value> target =
        forwarding_target(vm, length + 1, 2, forwarding.selector, forwarding.reference);
    if (!target) return std::nullopt;
    forwarding.function = target->heap_index();
    forwarding.first = length - 1;
    // Arguments below the frame's base are placed from the stack's own
    // buffer, which the room for them is made in first: growing it would
    // move them.
    if (const int64_t position = held.signed_payload(); position < 0)
        vm.stack.reserve(forwarding.first + size_t(-1 - position));
    forwarding.values = forwarded_values(agent, vm, held);
    // Longer lists take the general path, which refuses them.
    if (forwarding.values.size() > kMaxCallArguments) return std::nullopt;
    forwarding.this_argument = vm.stack[length - 1];
    return forwarding;
}

void place_forwarding_call(Vm& vm, const ForwardingCall& call) {
    place_values(vm, Value::heap(Tag::ECMAScriptFunction, call.function), call.reference,
                 call.first, call.this_argument, call.values);
}

std::optional<InlineCallRequest> prepare_arguments_forwarding_call(Agent& agent, Vm& vm,
                                                                   uint16_t slot, uint16_t call) {
    const std::optional<ForwardingCall> forwarding =
        arguments_forwarding_call(agent, vm, slot, call);
    if (!forwarding) return std::nullopt;
    return apply_in_place(agent, vm, Value::heap(Tag::ECMAScriptFunction, forwarding->function),
                          forwarding->reference, forwarding->first, forwarding->this_argument,
                          forwarding->values, forwarding->selector);
}

}  // namespace korva
