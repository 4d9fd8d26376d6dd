#pragma once
// The instanceof answers kept per target function and shape of the left
// operand (`VmBufferPools::instanceof_memos`): the lookup that the loop
// tries first, and that the operator's executor fills.
#include <cstddef>
#include <cstdint>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"

namespace korva {

// The first slot of the pair in the instanceof memo table for a target and
// the shape of the left operand. Mixed in 32-bit words, one multiply each
// where the machine word is 32 bits too.
inline size_t instanceof_memo_pair(Value target, uint32_t shape) {
    const uint32_t key = (target.heap_index() * 0x9E3779B9u) ^ shape;
    return size_t((key * 0x85EBCA6Bu) >> (32 - VmBufferPools::kInstanceofMemoBits)) & ~size_t(1);
}

// instanceof answered from the memo of its target and the left operand's
// shape; false on a miss (nothing has changed then).
[[gnu::always_inline]] inline bool instanceof_from_memo(Agent& agent, Value value, Value target,
                                                        bool& answer) {
    uint32_t shape = 0;
    if (value.tag() == Tag::Object) {
        // The running code holds the value: a live object's record.
        shape = live_record(agent, value.heap_index()).shape & ~kNonExtensibleBit;
    } else if (value.is_object()) {
        return false;
    }
    const auto& memos = vm_pools(agent).instanceof_memos;
    const size_t at = instanceof_memo_pair(target, shape);
    const VmBufferPools::InstanceofMemo* kept = &memos[at];
    if (!kept->target.bits_equal(target) || kept->value_shape != shape) {
        kept = &memos[at + 1];
        if (!kept->target.bits_equal(target) || kept->value_shape != shape) return false;
    }
    const VmBufferPools::InstanceofMemo& memo = *kept;
    if (memo.steps >= agent.poll_countdown) return false;
    // The way, of an own property, holds only under the epoch it was taken
    // in; its slot must still hold the prototype (an object, so never the
    // empty slot of an accessor).
    const bytecode::PropertySiteMemo& way = memo.prototype_way;
    if (!memo_valid(agent, way)) return false;
    const OrdinaryObject backing = memo_receiver(agent, memo.backing);
    if ((backing.shape & ~kNonExtensibleBit) != way.shape ||
        !memo_storage_slot(way, backing.values, "an instanceof memo's prototype")
             ->bits_equal(memo.prototype))
        return false;
    agent.poll_countdown -= memo.steps;
    answer = memo.answer;
    return true;
}

}  // namespace korva
