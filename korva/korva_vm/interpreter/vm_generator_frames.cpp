// Generator steps run in the loop: a for-of step over a generator whose next
// is the realm's own resumes the generator's body as an in-loop frame of the
// stepping code. A yield hands the value straight to the step; a return
// completes the generator and the step jumps out of its loop; an error
// completes it and unwinds into the stepping code's handlers.
#include <cstdio>
#include <iterator>
#include <typeinfo>
#include <utility>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_generators.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_iteration.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/iterator_results.h"

namespace korva {

namespace {

GeneratorRecord& generator_at(Agent& agent, uint32_t generator) {
    auto& generators = agent.heap.generators.generators;
    if (generator == 0 || generator > generators.size())
        panic("a generator index outside the Generator vector");
    return generators[HeapIndex<GeneratorKind>{generator}];
}

bool is_suspended(uint32_t state) {
    return state == uint32_t(GeneratorState::SuspendedStart) ||
           state == uint32_t(GeneratorState::SuspendedYield);
}

// The record is of the final type the interpreter makes; its type is
// compared, not searched.
SuspendedVmState& saved_state(SuspendedVm& state) {
    SuspendedMachine* machine = state.get();
    if (!machine || typeid(*machine) != typeid(SuspendedVmState))
        panic("interpreter: a suspended machine that the interpreter did not make");
    return static_cast<SuspendedVmState&>(*machine);
}

// The entries of `from` above `height` move, in order, to the end of `to`.
template <class T>
inline void move_entries(std::vector<T>& from, size_t height, std::vector<T>& to) {
    if (from.size() <= height) [[likely]]
        return;
    to.insert(to.end(), std::make_move_iterator(from.begin() + std::ptrdiff_t(height)),
              std::make_move_iterator(from.end()));
    from.resize(height);
}
inline void move_entries(ExceptionHandlerStack& from, size_t height, ExceptionHandlerStack& to) {
    if (from.size() <= height) [[likely]]
        return;
    to.append(from.begin() + height, from.end());
    from.truncate(height);
}

InlineCallFrame& innermost_frame(Agent& agent) {
    VmBufferPools& pools = vm_pools(agent);
    if (pools.frames_in_use == 0) panic("interpreter: a generator yield without its step frame");
    return pools.frames[pools.frames_in_use - 1];
}

// The caller's reference register, saved on its reference stack at entry.
void restore_reference(Vm& vm, bool pushed) {
    if (!pushed) return;
    if (vm.reference_stack.empty())
        panic("interpreter: the saved reference of a generator step is missing");
    vm.reference = std::move(vm.reference_stack.back());
    vm.reference_stack.pop_back();
}

}  // namespace

uint32_t generator_step_eligible(const std::vector<VmIteratorRecord>& iterator_stack,
                                 Agent& agent) {
    if (iterator_stack.empty()) return 0;
    const VmIteratorRecord& top = iterator_stack.back();
    if (top.kind != VmIteratorKind::GenericIterator || top.iterator.tag() != Tag::Generator)
        return 0;
    if (top.next_method.tag() != Tag::BuiltinFunction) return 0;
    const BuiltinFunctionRecord& next =
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{top.next_method.heap_index()}];
    if (next.behaviour != generator_prototype_next || next.constructor ||
        next.realm != current_realm(agent))
        return 0;
    const uint32_t generator = top.iterator.heap_index();
    if (!is_suspended(generator_at(agent, generator).state)) return 0;
    if (agent.execution_context_stack.size() > kMaxExecutionContexts) return 0;
    return generator;
}

void enter_generator_frame(Agent& agent, Vm& vm, RunningCode& running, uint32_t generator,
                           uint32_t target) {
    GeneratorRecord& g = generator_at(agent, generator);
    if (!is_suspended(g.state))
        panic("internal error: entered unreachable code: the generator was seen to be suspended");
    if (!g.context || !g.vm || g.executable == 0)
        panic("a suspended generator has its execution context");
    g.state = uint32_t(GeneratorState::Executing);
    SuspendedVmState& state = saved_state(g.vm);

    InlineCallFrame& slot = take_frame_slot(agent);
    // The caller's stack waits in the slot; the generator's becomes the
    // Vm's, and its record keeps the slot's empty buffer meanwhile.
    vm.stack.swap(slot.saved_stack);
    vm.stack.swap(state.stack);
    slot.reference_pushed = vm.reference.has_value();
    if (vm.reference) {
        vm.reference_stack.push_back(std::move(*vm.reference));
        vm.reference.reset();
    }
    slot.reference_bytes = byte_length(vm.reference_stack);
    slot.iterator_bytes = byte_length(vm.iterator_stack);
    slot.caller_handler_base = vm.handler_base;
    vm.handler_base = uint32_t(vm.exception_handler_stack.size());
    move_entries(state.reference_stack, 0, vm.reference_stack);
    move_entries(state.iterator_stack, 0, vm.iterator_stack);
    move_entries(state.exception_handler_stack, 0, vm.exception_handler_stack);
    const uint32_t resume_at = state.ip;

    save_caller(agent, vm, running, slot, InlineFrameKind::GeneratorStep);
    slot.generator = generator;
    slot.generator_state = std::move(g.vm);
    slot.step_target = target;
    const uint32_t executable = g.executable;
    push_execution_context(agent, *g.context);
    g.context.reset();
    switch_to_code(agent, vm, running, executable);
    vm.ip = resume_at;
    vm.result = Value::undefined();
}

bool in_generator_step_frame(Agent& agent) {
    const VmBufferPools& pools = vm_pools(agent);
    return pools.frames_in_use != 0 &&
           pools.frames[pools.frames_in_use - 1].kind == InlineFrameKind::GeneratorStep;
}

uint32_t yield_from_generator_frame(Agent& agent, Vm& vm, RunningCode& running) {
    InlineCallFrame& slot = innermost_frame(agent);
    if (slot.kind != InlineFrameKind::GeneratorStep || slot.generator == 0 || !slot.generator_state)
        panic("the frame of a resumed generator has it");
    SuspendedVmState& state = saved_state(slot.generator_state);
    // The generator's stacks go back into its record; the Vm keeps the
    // slot's empty buffer, which the frame's end hands back to the slot.
    vm.stack.swap(state.stack);
    move_entries(vm.reference_stack, slot.reference_bytes / sizeof(Reference),
                 state.reference_stack);
    move_entries(vm.iterator_stack, slot.iterator_bytes / sizeof(VmIteratorRecord),
                 state.iterator_stack);
    move_entries(vm.exception_handler_stack, vm.handler_base, state.exception_handler_stack);
    state.ip = vm.ip;
    // The frame's end touches no generator record.
    GeneratorRecord& g = generator_at(agent, slot.generator);
    g.context = running_context(agent);

    EndedFrame ended = end_inline_frame(agent, vm, running);
    g.vm = std::move(ended.generator_state);
    g.state = uint32_t(GeneratorState::SuspendedYield);
    restore_reference(vm, ended.reference_pushed);
    return ended.step_target;
}

void complete_generator_frame(Agent& agent, Vm& vm, EndedFrame& ended, bool delivered) {
    if (ended.generator == 0 || !ended.generator_state)
        panic("the frame of a resumed generator has it");
    GeneratorRecord& g = generator_at(agent, ended.generator);
    g.state = uint32_t(GeneratorState::Completed);
    g.context.reset();
    g.vm.reset();
    ended.generator_state.reset();
    restore_reference(vm, ended.reference_pushed);
    if (delivered) {
        vm.result.reset();
        vm.ip = ended.step_target;
        if (agent.trace)
            std::fprintf(stderr, "Iterator finished, jumping to %u\n", ended.step_target);
        return;
    }
    // As after a failed step: nothing closes the iterator while the error
    // unwinds.
    Vm::release_top_iterator(vm.iterator_stack);
}

JsResult<std::optional<Value>> delegated_step_result(Agent& agent, Vm& vm, Value result) {
    JsResult<std::optional<Value>> step =
        parked(agent, vm, [&] { return iterator_result_done_and_value(agent, result); });
    if (!step) Vm::release_top_iterator(vm.iterator_stack);
    return step;
}

}  // namespace korva
