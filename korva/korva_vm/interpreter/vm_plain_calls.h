#pragma once
// The plain entry of an in-loop call, which the loop's call instructions
// run in line (out of line, its prologue and the packing of the loop's
// registers into its answer and out again cost a sixth of a call): the
// callee's frame begins at its first argument on the caller's stack, its
// context is its call memo's, and the caller waits in the next slot of the
// frame pool. Every other call goes by `call_in_place`.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/ordinary_call_context.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_arguments.h"
#include "korva/korva_vm/interpreter/vm_internal.h"

namespace korva {

// The length of the code a forwarding function begins with, which its
// forwarding entry leaves out (see `forwarding_entry_length`).
inline constexpr uint32_t kForwardingEntryLength = 7;

// The collection that became due at an entry, and the registers after it.
SwitchedRegisters collect_after_entry(Agent& agent, Vm& vm, RunningCode& running, uint32_t carried);

// `p` as a value the compiler cannot see through: the reads through it then
// share one base register, where the compiler would otherwise rebuild the
// address from the index it came from before each of them.
template <class T>
[[gnu::always_inline]] inline T* opaque_pointer(T* p) {
    asm("" : "+r"(p));
    return p;
}

// The bytes `v` has room for beyond its length.
template <class Stack>
[[gnu::always_inline]] inline size_t spare_bytes(const Stack& v) {
    return size_t(reinterpret_cast<const char*>(v.data() + v.capacity()) -
                  reinterpret_cast<const char*>(v.data() + v.size()));
}

// The this value of an in-loop call whose arguments start at `first` in
// the caller's stack, worked out from the reference in place, which is
// used up; `cut` is set to the height the caller's stack keeps, below the
// this slot of a call on this and below the callee otherwise.
[[gnu::always_inline]] inline Value take_call_this(Agent& agent, Vm& vm, uint8_t selector,
                                                   const ValueStack& caller, size_t first,
                                                   size_t& cut) {
    Value this_value = Value::undefined();
    if (selector == uint8_t(bytecode::Instruction::EvaluateCallOnThis)) {
        if (first >= 2) [[likely]] {
            this_value = caller[first - 2];
            cut = first - 2;
        } else {
            cut = 0;
        }
    } else {
        if (selector == uint8_t(bytecode::Instruction::PopReferenceAndEvaluateCall)) {
            if (!vm.reference_stack.empty()) {
                this_value = call_this_value(agent, &vm.reference_stack.back());
                vm.reference_stack.pop_back();
            }
        } else {
            this_value = call_this_value(agent, vm.reference ? &*vm.reference : nullptr);
        }
        if (first == 0) panic("interpreter: an in-loop call without its callee");
        cut = first - 1;
    }
    vm.reference.reset();
    return this_value;
}

// Whether `slot` is a free slot of the pool and the Vm's stack has room
// for the parameters of the memo's function.
[[gnu::always_inline]] inline bool slot_fits(const VmBufferPools& pools, const Vm& vm,
                                             const InlineCallFrame* slot,
                                             const ScriptCallMemo& memo) {
    return slot != pools.frames.data() + pools.frames.size() &&
           spare_bytes(vm.stack) >= memo.parameter_bytes;
}

// The plain entry of a call or construct of the function whose memo is
// `memo`, from the instruction at `at` (3 bytes) with `argument_count`
// arguments on top of the caller's stack: the arguments become the
// callee's first stack slots in the free slot `slot` of the pool, whose
// buffer has room for every parameter, and its context is the memo's.
// `take_this(caller, first, cut)` answers the this value, with the
// caller's stack and the position of its first argument, and sets the
// height that stack keeps.
// The forwarding entry (`kForwarding`, for a memo that `forwards`) leaves
// the arguments where they are: the callee's frame begins above them with
// their count in its one slot, where its forwarding calls read them, and
// its code runs from past the instructions that would have kept its list.
// They go with the caller's values above the cut when the callee returns.
// A frame entered at `resume.at` (not forwarding) goes on from that offset
// of the callee's code, whose instructions before it have been done, using
// `resume.used` bytes of the work bound, which has room for them, and
// leaving the parameters `resume` names with the values they gave them
// and the values they pushed above the parameters.
template <bool kForwarding = false, class TakeThis>
[[gnu::always_inline]] inline SwitchedRegisters enter_plain_frame(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, InlineCallFrame* slot,
    const ScriptCallMemo& memo, InlineFrameKind kind, uint32_t at, uint16_t argument_count,
    uint32_t limit, TakeThis take_this, const FrameResume& resume = FrameResume{}) {
    const uint32_t next = at + 3;
    const uint32_t carried = budget_left(next, limit);
    vm.limit = limit;
    constexpr uint32_t start = kForwarding ? kForwardingEntryLength : 0;

    // The callee's frame begins at its first argument on the caller's
    // stack, which keeps the values below the cut when the callee returns.
    ValueStack& stack = vm.stack;
    const size_t n = argument_count;
    // The loop has checked that the callee lies below the arguments.
    const size_t first = stack.size() - n;

    // The this value's source and the cut point of the caller's stack.
    size_t cut;
    const Value this_value = take_this(stack, first, cut);

    slot->reference_bytes = byte_length(vm.reference_stack);
    slot->iterator_bytes = byte_length(vm.iterator_stack);
    slot->caller_handler_base = vm.handler_base;
    vm.handler_base = uint32_t(vm.exception_handler_stack.size());

    // The parameters are the arguments, padded with undefined in the room
    // checked above.
    const size_t caller_base = stack.base_offset();
    slot->caller_base = caller_base;
    slot->caller_top = caller_base + cut;
    slot->shares_stack = true;
    if constexpr (kForwarding) {
        stack.enter_frame(first + n, 1);
        stack[0] = arguments_below_frame(uint32_t(n));
        // The instructions left out would leave the result register empty.
        vm.result.reset();
    } else {
        stack.enter_frame(first, memo.parameter_count);
        if (resume.replaced != 0) [[unlikely]] {
            for (uint32_t p = 0; p < kMaxReplacedParameters; ++p)
                if ((resume.replaced >> p) & 1u) stack[p] = resume.values[p];
        }
        if (resume.height != 0) [[unlikely]] {
            stack.make_room(resume.height);
            for (uint32_t i = 0; i < resume.height; ++i) stack.push_in_room(resume.stack[i]);
        }
    }

    // The caller waits in the slot with the root heights at the call; the
    // callee starts with the same heights.
    slot->return_ip = next;
    copy_by_moves(slot->caller, running);
    const uint32_t scoped_height = uint32_t(agent.scoped_roots.size());
    const uint32_t collections_height = uint32_t(agent.scoped_collections.size());
    slot->caller.scoped_height = scoped_height;
    slot->caller.collections_height = collections_height;
    slot->kind = kind;
    slot->function_environment = 0;
    ++pools.frames_in_use;
    // Each in-loop frame holds a context, and the entries refuse a call past
    // kMaxExecutionContexts contexts: the depth cannot wrap.
    ++vm.depth;
    vm.ip = start + resume.at;
    running.scoped_height = scoped_height;

    push_prepared_call_context(agent, memo.context, memo.this_mode, memo.environment_mode,
                               this_value);

    // The callee's code, as of the present collection count: only a
    // collection run at the entry makes it stale. The memo's fill has
    // checked the handle.
    const uint32_t executable = memo.executable;
    vm.executable = executable;
    running.handle = executable;
    load_memoised_code(agent, agent.executables[executable - 1], running);
    running.collections_height = collections_height;
    if (collection_due(agent)) [[unlikely]]
        return collect_after_entry(agent, vm, running, carried - resume.used);
    // The callee starts at its first instruction (past the forwarding
    // function's beginning, which then uses none of the budget). Code that
    // a jump passed over before the resumption used none either.
    const uint32_t callee_limit =
        kForwarding ? checked_offset(start, carried) : resume.at + (carried - resume.used);
    return switched_to(start + resume.at, callee_limit,
                       agent.trace ? 0 : std::min(callee_limit, running.length));
}

// The call instruction at `ip` (opcode `selector`, `argument_count`
// arguments above the script function `function`) by the plain entry, when
// the function's call memo holds and serves it and a free slot of the pool
// fits: the loop's registers are then the callee's (true). False leaves
// everything as it was, for `call_in_place`.
[[gnu::always_inline]] inline bool call_plain_in_line(Agent& agent, Vm& vm, RunningCode& running,
                                                      uint32_t function, uint8_t selector,
                                                      uint16_t argument_count, uint32_t& ip,
                                                      uint32_t& limit, uint32_t& bound) {
    // `Vm::run` has made the pools, which live as long as the Agent.
    VmBufferPools& pools = *agent.vm_buffer_pools;
    const ScriptCallMemo& memo = *opaque_pointer(&pools.script_calls[function % kScriptCallMemos]);
    if (memo.function != function || memo.epoch != agent.collection_epoch || !memo.plain)
        [[unlikely]]
        return false;
    if (agent.execution_context_stack.size() > kMaxExecutionContexts) [[unlikely]]
        return false;
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (!slot_fits(pools, vm, slot, memo)) [[unlikely]]
        return false;
    const SwitchedRegisters entered = enter_plain_frame(
        agent, pools, vm, running, slot, memo, InlineFrameKind::Call, ip, argument_count, limit,
        [&](const ValueStack& caller, size_t first, size_t& cut) __attribute__((always_inline)) {
            return take_call_this(agent, vm, selector, caller, first, cut);
        });
    ip = switched_ip(entered);
    limit = switched_limit(entered);
    bound = switched_bound(entered, agent.trace, running);
    return true;
}

}  // namespace korva
