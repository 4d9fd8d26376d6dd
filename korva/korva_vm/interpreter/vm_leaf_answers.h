#pragma once
// Calls of script functions whose whole code is one read off their this
// value (`return this.NAME;`, `return this.NAME.NAME2;`,
// `return this.NAME[p];`, see `leaf_read_of`), answered in the caller's
// frame, in line in the call instruction's entry: the reads go through the
// callee's own site memos, exactly as its instructions would read them when
// they hit. Anything the memos do not answer takes the ordinary call, which
// runs the callee's instructions from the very same state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"

namespace korva {

// The work bound a call must have left beyond the callee's code to be
// answered here: with less, the callee's own instructions meet the bound
// and the ordinary call runs them.
inline constexpr uint32_t kLeafBoundMargin = 16;

// The this value of a call instruction with `argument_count` arguments
// and opcode `selector` that a leaf answers: the slot below the callee of
// a call on this or the base of a property reference, an object; false
// for every other source, which takes the ordinary call. `keep` is the
// height the caller's stack keeps after the call, and `popped` tells a
// reference that the call pops. The loop has checked that the callee lies
// below the arguments.
[[gnu::always_inline]] inline bool leaf_call_this(const Vm& vm, uint8_t selector,
                                                  uint16_t argument_count, Value& this_value,
                                                  size_t& keep, bool& popped) {
    const ValueStack& stack = vm.stack;
    const size_t first = stack.size() - argument_count;
    popped = selector == uint8_t(bytecode::Instruction::PopReferenceAndEvaluateCall);
    if (selector == uint8_t(bytecode::Instruction::EvaluateCallOnThis)) {
        if (first < 2) return false;
        this_value = stack[first - 2];
        keep = first - 2;
    } else {
        const Reference* reference = nullptr;
        if (popped) {
            if (!vm.reference_stack.empty()) reference = &vm.reference_stack.back();
        } else if (vm.reference) {
            reference = &*vm.reference;
        }
        if (!reference || reference->is_none()) return false;
        const ReferenceKind kind = reference->plain_kind();
        if (kind != ReferenceKind::Property && kind != ReferenceKind::PropertyExpression)
            return false;
        this_value = reference->base;
        keep = first - 1;
    }
    // An object this is the callee's this value in strict and sloppy code
    // alike.
    return this_value.tag() == Tag::Object;
}

// The same for a callee whose code does not use its this value, which any
// source may then give: `keep` and `popped` as there; false only for a
// call that would pop a reference the stack lacks.
[[gnu::always_inline]] inline bool leaf_call_without_this(const Vm& vm, uint8_t selector,
                                                          uint16_t argument_count, size_t& keep,
                                                          bool& popped) {
    const size_t first = vm.stack.size() - argument_count;
    popped = selector == uint8_t(bytecode::Instruction::PopReferenceAndEvaluateCall);
    if (selector == uint8_t(bytecode::Instruction::EvaluateCallOnThis)) {
        if (first < 2) return false;
        keep = first - 2;
        return true;
    }
    if (popped && vm.reference_stack.empty()) return false;
    keep = first - 1;
    return true;
}

// The read of a callee of one of the read forms (`memo`'s) off the object
// `this_value`, with `key` its first argument for the Indexed form,
// through the callee's site memos only (`memos`, which the caller has
// found long enough for the memo's sites); false when they do not answer.
[[gnu::always_inline]] inline bool leaf_read(Agent& agent, const ScriptCallMemo& memo,
                                             const std::vector<bytecode::PropertySiteMemo>& memos,
                                             Value this_value, Value key, Value& out) {
    const LeafForm form = memo.leaf.form;
    Value object = Value::undefined();
    if (!memo_read(agent, memos[memo.leaf.first_site], this_value.heap_index(), object))
        return false;
    out = object;
    if (form == LeafForm::Named) {
        if (object.tag() == Tag::Object) {
            if (!memo_read(agent, memos[memo.leaf.second_site], object.heap_index(), out))
                return false;
        } else if (memo.leaf.length && object.tag() == Tag::Array) {
            // The array is held through this value's property (see
            // held_elements).
            out = Value::integer(
                agent.heap.arrays.held_elements(ArrayIndex{object.heap_index()}).len);
        } else {
            return false;
        }
    } else if (form == LeafForm::Indexed) {
        if (!dense_element_read(agent, object, key, out)) return false;
    } else if (form != LeafForm::Own) {
        return false;
    }
    return true;
}

// The call's end, as the callee's return leaves it: the this value's
// source, the callee and the arguments gone, the value in the result
// register, and `used` bytes of the work bound used up (the code the
// callee would have run).
[[gnu::always_inline]] inline SwitchedRegisters end_answered_call(Vm& vm,
                                                                  const RunningCode& running,
                                                                  bool popped, size_t keep,
                                                                  Value out, uint32_t ip,
                                                                  uint32_t limit, uint32_t used) {
    const uint32_t next = ip + 3;
    if (popped) vm.reference_stack.pop_back();
    vm.reference.reset();
    // The height only shrinks.
    vm.stack.truncate(keep);
    vm.result = out;
    vm.ip = next;
    vm.limit = limit;
    const uint32_t left = limit - used;
    return switched_to(next, left, std::min(left, running.length));
}

// Whether a call at `ip` may be answered without running `code_length`
// bytes of code: not in trace mode or after a termination, whose
// instructions print and stop, and with the work bound reaching past the
// call by the code and the margin. Their sum is far below 2^32 and
// `limit` is compared with `ip` first, so no difference wraps: 32-bit
// words, one register each where the word is 32 bits.
[[gnu::always_inline]] inline bool may_answer_call(const Agent& agent, uint32_t ip, uint32_t limit,
                                                   uint32_t code_length) {
    if (agent.trace || agent.termination_state != kTerminationRunning) return false;
    const uint32_t reach = 3 + code_length + kLeafBoundMargin;
    return limit >= ip && limit - ip >= reach;
}

// A call instruction at `ip` (3 bytes, opcode `selector`, with
// `argument_count` arguments) of the function whose memo `memo` names one
// of the read forms, answered without a frame: when every read of the
// callee's code hits its site memos as its own instructions would read
// them, the callee, its arguments and the this value's source are popped,
// the value is in the result register and the registers go on past the
// call with the callee's work bound used up. Otherwise nothing has
// changed (`switched` 0), and the caller enters the callee's frame.
// Written so that few values stay live across the reads: the stack height
// the call leaves, the this value's source and the key are worked out
// first.
[[gnu::always_inline]] inline SwitchedRegisters answered_leaf_call(
    Agent& agent, Vm& vm, const RunningCode& running, const ScriptCallMemo& memo, uint8_t selector,
    uint16_t argument_count, uint32_t ip, uint32_t limit) {
    const uint32_t code_length = memo.leaf.code_length;
    if (!may_answer_call(agent, ip, limit, code_length)) return not_switched();
    Value this_value = Value::undefined();
    size_t keep;
    bool popped;
    if (!leaf_call_this(vm, selector, argument_count, this_value, keep, popped))
        return not_switched();
    // The first argument, the key of an indexed read.
    Value key = Value::undefined();
    if (memo.leaf.form == LeafForm::Indexed) {
        if (argument_count == 0) return not_switched();
        key = vm.stack[vm.stack.size() - argument_count];
    }
    // The sites are checked by the byte length the fill worked out, which
    // takes no multiply.
    const std::vector<bytecode::PropertySiteMemo>& memos =
        agent.executables[memo.executable - 1].property_site_memos;
    if (byte_length(memos) < memo.leaf.site_bytes) return not_switched();
    Value out;
    if (!leaf_read(agent, memo, memos, this_value, key, out)) return not_switched();
    return end_answered_call(vm, running, popped, keep, out, ip, limit, code_length);
}

}  // namespace korva
