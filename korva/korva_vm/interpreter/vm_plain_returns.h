#pragma once
// The return of a plain in-loop call, which the loop's return instruction
// runs in line (out of line, its prologue and the packing of the registers
// cost a third of it): the caller's stacks, heights and code come back from
// its frame slot. The rare steps are out of line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/presized_objects.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"

namespace korva {

// Cuts `v` back to the byte length `bytes`, which takes a division only
// when there is something to cut.
template <class T>
[[gnu::always_inline]] inline void truncate_to_bytes(std::vector<T>& v, size_t bytes) {
    if (byte_length(v) > bytes) v.resize(bytes / sizeof(T));
}

// The same to `height` entries.
template <class T>
[[gnu::always_inline]] inline void truncate_to_height(std::vector<T>& v, size_t height) {
    if (byte_length(v) > height * sizeof(T)) v.resize(height);
}
[[gnu::always_inline]] inline void truncate_to_height(ExceptionHandlerStack& v, size_t height) {
    if (v.size() > height) v.truncate(height);
}

// The rare steps of a frame's end: the scoped roots and collections cut
// back to the caller's heights (an argument list given back to its pool),
// a callee stack that grew large freed, an idle pool cut back.
void cut_roots_after_return(Agent& agent, size_t scoped_height, size_t collections_height);
void free_large_frame_stack(InlineCallFrame& slot);
void cut_idle_frame_pool(VmBufferPools& pools);

// The caller's stack at the end of its callee's frame: the caller's frame
// again when the callee ran on its stack; otherwise the caller's stack
// from the slot, where the callee's stays, emptied, unless it grew large.
[[gnu::always_inline]] inline void restore_caller_stack(Vm& vm, InlineCallFrame& slot) {
    if (slot.shares_stack) [[likely]] {
        vm.stack.leave_frame(slot.caller_base, slot.caller_top);
        return;
    }
    vm.stack.swap(slot.saved_stack);
    slot.saved_stack.reset();
    if (slot.saved_stack.capacity() > kPooledBufferCapacity) [[unlikely]]
        free_large_frame_stack(slot);
}

// The end of a plain call's frame at a return, whose completion stays in
// the result register: the frame's end for the slot `slot`, the innermost
// of the `in_use` slots in use, with the loop's registers set from the
// caller's return offset. `kDepthChecked`: the caller has found the Vm's
// depth above 0.
template <bool kDepthChecked = false>
[[gnu::always_inline]] inline void return_from_call(Agent& agent, VmBufferPools& pools,
                                                    InlineCallFrame& slot, uint32_t in_use, Vm& vm,
                                                    RunningCode& running, uint32_t& ip,
                                                    uint32_t& limit, uint32_t& bound) {
    const uint32_t carried = budget_left(ip, limit);
    ExecutionContextStack& contexts = agent.execution_context_stack;
    if (!contexts.empty()) [[likely]]
        contexts.pop_back();
    if (!kDepthChecked && vm.depth == 0)
        panic("interpreter: an in-loop return without its call frame");
    --vm.depth;
    pools.frames_in_use = in_use - 1;

    restore_caller_stack(vm, slot);

    truncate_to_bytes(vm.reference_stack, slot.reference_bytes);
    truncate_to_bytes(vm.iterator_stack, slot.iterator_bytes);
    truncate_to_height(vm.exception_handler_stack, vm.handler_base);
    vm.handler_base = slot.caller_handler_base;

    const uint32_t return_ip = slot.return_ip;
    vm.ip = return_ip;
    vm.reference.reset();
    copy_by_moves(running, slot.caller);
    vm.executable = running.handle;
    const size_t scoped_height = running.scoped_height;
    const size_t collections_height = running.collections_height;

    // Slot 0 stays where it is when an idle pool is cut.
    if (in_use == 1 && pools.frames.size() > kIdleFramePoolSlots) [[unlikely]]
        cut_idle_frame_pool(pools);

    if (agent.scoped_roots.size() > scoped_height ||
        agent.scoped_collections.size() > collections_height) [[unlikely]]
        cut_roots_after_return(agent, scoped_height, collections_height);

    if (agent.loaded_code_stamp() != running.seen_collections) [[unlikely]]
        load_running_code(agent, running);
    ip = return_ip;
    limit = checked_offset(return_ip, carried);
    if (!agent.trace) [[likely]] {
        bound = std::min(limit, running.length);
    } else {
        bound = 0;
    }
}

// The completion of a base constructor's construct after its frame ended
// at a return: the this object made before the entry waits on top of the
// restored caller's stack; it is the result unless the constructor
// returned an object.
[[gnu::always_inline]] inline void complete_construct_return(Agent& agent, Vm& vm) {
    Value created = Value::empty();
    if (!vm.stack.empty()) [[likely]] {
        created = vm.stack.back();
        vm.stack.pop_back();
    }
    if (!vm.result || !vm.result->is_object()) {
        vm.result = created;
        note_constructed_object_in_line(agent, created);
    }
}

// The return instruction's in-line path, for a Vm whose depth the loop has
// found above 0: when the innermost in-loop frame is a plain call's or a
// base constructor's construct, it ends and the loop's registers are the
// caller's (true); false leaves everything as it was.
[[gnu::always_inline]] inline bool return_from_plain_call(Agent& agent, Vm& vm,
                                                          RunningCode& running, uint32_t& ip,
                                                          uint32_t& limit, uint32_t& bound) {
    // `Vm::run` has made the pools, which live as long as the Agent.
    VmBufferPools& pools = *agent.vm_buffer_pools;
    const uint32_t in_use = pools.frames_in_use;
    if (in_use == 0) [[unlikely]]
        return false;
    InlineCallFrame& slot = pools.frames[in_use - 1];
    const InlineFrameKind kind = slot.kind;
    if (kind == InlineFrameKind::Call) [[likely]] {
        return_from_call<true>(agent, pools, slot, in_use, vm, running, ip, limit, bound);
        return true;
    }
    if (kind != InlineFrameKind::Construct) return false;
    return_from_call<true>(agent, pools, slot, in_use, vm, running, ip, limit, bound);
    complete_construct_return(agent, vm);
    return true;
}

}  // namespace korva
