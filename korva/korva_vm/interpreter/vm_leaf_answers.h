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

// A call instruction at `ip` (3 bytes, opcode `selector`, with
// `argument_count` arguments) of the function whose memo `memo` names a
// form other than None, answered without a frame: when every read
// of the callee's code hits its site memos as its own instructions would
// read them, the callee, its arguments and the this value's source are
// popped, the value is in the result register and the registers go on
// past the call with the callee's work bound used up. Otherwise nothing
// has changed (`switched` 0), and the caller enters the callee's frame.
// Written so that few values stay live across the reads: the stack height
// the call leaves, the this value's source and the key are worked out
// first.
[[gnu::always_inline]] inline SwitchedRegisters answered_leaf_call(
    Agent& agent, Vm& vm, const RunningCode& running, const ScriptCallMemo& memo, uint8_t selector,
    uint16_t argument_count, uint32_t ip, uint32_t limit) {
    // Trace mode and a termination take the ordinary call, whose
    // instructions print and stop.
    if (agent.trace || agent.termination_state != kTerminationRunning) return {};
    const uint32_t next = ip + 3;
    const uint32_t code_length = memo.leaf.code_length;
    // The bound must reach past the call by the callee's code and the
    // margin. Their sum is far below 2^32 and `limit` is compared with
    // `ip` first, so no difference wraps: 32-bit words, one register each
    // where the word is 32 bits.
    const uint32_t reach = 3 + code_length + kLeafBoundMargin;
    if (limit < ip || limit - ip < reach) return {};

    // The this value, from the slot below the callee of a call on this or
    // from a property reference; every other source takes the ordinary
    // call. The loop has checked that the callee lies below the arguments.
    // `keep` is the height the caller's stack keeps after the call.
    ValueStack& stack = vm.stack;
    const size_t first = stack.size() - argument_count;
    const bool popped = selector == uint8_t(bytecode::Instruction::PopReferenceAndEvaluateCall);
    Value this_value = Value::undefined();
    size_t keep;
    if (selector == uint8_t(bytecode::Instruction::EvaluateCallOnThis)) {
        if (first < 2) return {};
        this_value = stack[first - 2];
        keep = first - 2;
    } else {
        const Reference* reference = nullptr;
        if (popped) {
            if (!vm.reference_stack.empty()) reference = &vm.reference_stack.back();
        } else if (vm.reference) {
            reference = &*vm.reference;
        }
        if (!reference || reference->is_none()) return {};
        const ReferenceKind kind = reference->plain_kind();
        if (kind != ReferenceKind::Property && kind != ReferenceKind::PropertyExpression) return {};
        this_value = reference->base;
        keep = first - 1;
    }
    // An object this is the callee's this value in strict and sloppy code
    // alike.
    if (this_value.tag() != Tag::Object) return {};
    const LeafForm form = memo.leaf.form;
    // The first argument, the key of an indexed read.
    Value key = Value::undefined();
    if (form == LeafForm::Indexed) {
        if (argument_count == 0) return {};
        key = stack[first];
    }

    // The reads, through the callee's site memos only; the sites are
    // checked by the byte length the fill worked out, which takes no
    // multiply.
    const std::vector<bytecode::PropertySiteMemo>& memos =
        agent.executables[memo.executable - 1].property_site_memos;
    if (byte_length(memos) < memo.leaf.site_bytes) return {};
    Value object = Value::undefined();
    if (!memo_read(agent, memos[memo.leaf.first_site], this_value.heap_index(), object)) return {};
    Value out = object;
    if (form == LeafForm::Named) {
        ElementsVector* elements;
        if (object.tag() == Tag::Object) {
            if (!memo_read(agent, memos[memo.leaf.second_site], object.heap_index(), out))
                return {};
        } else if (memo.leaf.length && object.tag() == Tag::Array &&
                   agent.heap.arrays.find_elements(ArrayIndex{object.heap_index()}, elements)) {
            // An index past the records takes the ordinary call, whose
            // read reports it.
            out = Value::integer(elements->len);
        } else {
            return {};
        }
    } else if (form == LeafForm::Indexed) {
        if (!dense_element_read(agent, object, key, out)) return {};
    } else if (form != LeafForm::Own) {
        return {};
    }

    // The call's end, as the callee's return leaves it: the this value's
    // source, the callee and the arguments gone, the value in the result
    // register, and the callee's code used up of the work bound.
    if (popped) vm.reference_stack.pop_back();
    vm.reference.reset();
    // The height only shrinks.
    stack.erase(stack.begin() + std::ptrdiff_t(keep), stack.end());
    vm.result = out;
    vm.ip = next;
    vm.limit = limit;
    const uint32_t left = limit - code_length;
    return SwitchedRegisters{1, next, left, std::min(left, running.length)};
}

}  // namespace korva
