// The constructs of constructors whose code only stores its parameters
// into the new object, made whole from the code's kept additions: the
// object is made with the additions' final shape and its storage holding
// the arguments, before any register is saved. Apart from the other
// entries, so that their code stays as it is.
#include <cstddef>
#include <cstdint>
#include <span>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/presized_objects.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_leaf_answers.h"
#include "korva/korva_vm/interpreter/vm_plain_calls.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/function_records.h"

namespace korva {

namespace {

// Whether the code's kept additions may make the construct instruction at
// `at` whole, for the memo of the base constructor that the loop's route
// found holding with the Stores form and letting its constructs run in
// place: they hold, began from the root the memo keeps for the objects it
// presizes and store parameter k into slot k, and the construct has an
// argument for each store. A constructor that stores out of order or over
// several prototypes fails here first.
[[gnu::always_inline]] inline bool kept_additions_may_answer(const Agent& agent,
                                                             const ScriptCallMemo& memo,
                                                             const RunningCode& running,
                                                             uint32_t at) {
    const uint32_t count = (memo.leaf.code_length - kLeafStoresEndLength) / kLeafStoreLength;
    const bytecode::ConstructedAdditions& made =
        agent.executables[memo.executable - 1].constructed_additions;
    const uint32_t root = memo.constructed.presized.shape;
    return made.in_order && made.epoch == agent.heap.site_memo_epoch && made.from == root &&
           root != 0 && count != 0 && count <= bytecode::read_u16(running.code + at + 1);
}

// The construct instruction at `at` of `function`, made whole when
// `kept_additions_may_answer` admits it and the rest of the memo's tests
// hold: its prototype is the one its root shape was kept for, and the
// tests of `held_call_memo`, of the plain entry and of
// `construct_by_stores` that bear on an object made without a frame (the
// context limit, the constructor status, trace mode, termination, the
// work bound; a frame slot and the stack's room for the parameters it
// needs none of). The new object is then made with the
// additions' final shape and its storage holding the leading arguments,
// with the charges and the property change count of
// `create_presized_object_in_line` followed by `repeat_fresh_stores`, and
// the construct ends as `construct_by_stores` ends it. Nothing is changed
// when it answers no switch: the plain entry then decides, as it does for
// every other construct.
[[gnu::always_inline]] inline SwitchedRegisters construct_by_kept_additions(
    Agent& agent, Vm& vm, const RunningCode& running, uint32_t function, uint32_t at,
    uint32_t limit) {
    // The loop's route has made the pools and found the memo holding.
    VmBufferPools& pools = *agent.vm_buffer_pools;
    const ScriptCallMemo& memo = pools.script_calls[function % kScriptCallMemos];
#ifdef KORVA_CHECKED
    if (memo.function != function || memo.epoch != agent.collection_epoch || !memo.constructs ||
        memo.leaf.form != LeafForm::Stores)
        panic("a construct by stores without the route's memo");
#endif
    if (!kept_additions_may_answer(agent, memo, running, at)) [[unlikely]]
        return not_switched();
    const uint32_t code_length = memo.leaf.code_length;
    const uint32_t count = (code_length - kLeafStoresEndLength) / kLeafStoreLength;
    const uint16_t argument_count = bytecode::read_u16(running.code + at + 1);
    const bytecode::Executable& exe = agent.executables[memo.executable - 1];
    const bytecode::ConstructedAdditions& made = exe.constructed_additions;
    const ConstructedRoot& root = memo.constructed;
    if (agent.execution_context_stack.size() > kMaxExecutionContexts || memo.parameter_flag != 1 ||
        memo.environment_mode == 0) [[unlikely]]
        return not_switched();
    // The bounded read, though the constructor keeps its index while the
    // memo holds: a read in place (which also took this bound's failure
    // record out of the writable data, moving what follows it by 32 bytes)
    // ran two programs that make no such construct 12-14% slower on the
    // clock at the same instructions.
    const ECMAScriptFunctionRecord& record =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}];
    if (record.constructor_status != 1) [[unlikely]]
        return not_switched();
    // The prototype as `memo_constructed_this` reads it.
    const uint32_t backing = record.backing_object;
    Value prototype;
    if (backing == 0 ||
        !memo_read(agent, pools.function_key_caches.prototype_memo, backing, prototype) ||
        !prototype.is_object() || root.shape == 0 || !same_object(root.prototype, prototype))
        [[unlikely]]
        return not_switched();
    const uint32_t reach = 3 + code_length + kLeafBoundMargin;
    if (agent.trace || agent.termination_state != kTerminationRunning || limit < at ||
        limit - at < reach || byte_length(exe.property_site_memos) < memo.leaf.site_bytes)
        [[unlikely]]
        return not_switched();
    // The storage the presized root's class gives, which must be the
    // additions' column, and the number its next storage takes in an
    // unboxed class (rows of 1 << shift slots), whose room the push tests.
    const uint32_t c = uint32_t(uint8_t(root.presized.storage_class)) - 2u;
    if (c >= kColumnClassCount) [[unlikely]]
        return not_switched();
    ElementArray& column = agent.heap.elements.stored_values(c);
    const SlotStore<Value>& slots = column.slots;
    if (made.column != &column || made.shift != kColumnShift[c] || slots.boxed()) [[unlikely]]
        return not_switched();
    const uint32_t next_storage = uint32_t(slots.column.size() >> made.shift) + 1u;
    if (column.has_descriptors_bit(next_storage)) [[unlikely]]
        return not_switched();
    ValueStack& stack = vm.stack;
    const size_t first = stack.size() - argument_count;
    uint32_t storage;
    if (!agent.heap.elements.push_plain_in_room(root.presized.storage_class,
                                                std::span<const Value>(stack.data() + first, count),
                                                storage)) [[unlikely]]
        return not_switched();
    // The end written out as `end_construct_made_whole` makes it: with that
    // helper (and `made_whole_storage_class` above) the function came out
    // with fewer instructions but ran a Scheme program's pair constructs 5%
    // slower on the clock (its layout).
    const Value created = OrdinaryObject::value_of(
        agent.heap.objects.push_in_line(OrdinaryObject{made.to, storage}).one_based);
    agent.add_allocated(uint32_t(root.presized.charge) + count * kPropertyValueBytes);
    uint64_t& changes = agent.heap.property_change_counter;
    if (__builtin_add_overflow(changes, uint64_t(count), &changes)) [[unlikely]]
        counter_overflow("property_change_counter");
    // The height only shrinks.
    stack.erase(stack.begin() + std::ptrdiff_t(first - 1), stack.end());
    vm.reference.reset();
    vm.result = created;
    note_constructed_shape_in_line(agent, created, made.to);
    const uint32_t next = at + 3;
    vm.ip = next;
    vm.limit = limit;
    const uint32_t left = limit - code_length;
    return switched_to(next, left, std::min(left, running.length));
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters construct_by_stores_in_place(
    Agent& agent, Vm& vm, RunningCode& running, uint32_t function, uint32_t ip, uint32_t limit) {
    const SwitchedRegisters made =
        construct_by_kept_additions(agent, vm, running, function, ip, limit);
    if (is_switched(made)) [[likely]]
        return made;
    return construct_in_place(agent, vm, running, function, ip, limit);
}

}  // namespace korva
