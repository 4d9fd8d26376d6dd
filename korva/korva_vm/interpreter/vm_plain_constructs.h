#pragma once
// The plain entry of an in-loop construct of a base constructor, which the
// loop's construct instruction runs in line as it runs a plain call's: the
// this object is made from the constructor's memo and waits in the
// constructor's place below the arguments until the return takes it. Every
// other construct goes by `construct_in_place`.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_calls_construct.h"
#include "korva/korva_vm/heap/presized_objects.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_leaf_answers.h"
#include "korva/korva_vm/interpreter/vm_plain_calls.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

// The this object of a construct in place of the base constructor whose
// record is `f` and whose memo is `memo`, when the caches' memo reads its
// "prototype" as an object and the memo keeps the root shape for that
// prototype: made in `created` with that root (true); false otherwise, with
// nothing made. The caches' memo is read without their refresh: it holds
// only under the memo epoch it was taken in, which every collection ends,
// and the miss path refreshes them.
[[gnu::always_inline]] inline bool memo_constructed_this(Agent& agent, VmBufferPools& pools,
                                                         ScriptCallMemo& memo,
                                                         const ECMAScriptFunctionRecord& f,
                                                         Value& created) {
    const uint32_t backing = f.backing_object;
    Value prototype;
    ConstructedRoot& root = memo.constructed;
    if (backing == 0 ||
        !memo_read(agent, pools.function_key_caches.prototype_memo, backing, prototype) ||
        !prototype.is_object() || root.shape == 0 || !same_object(root.prototype, prototype))
        [[unlikely]]
        return false;
    created = OrdinaryObject::value_of(create_object_of_root(agent, root));
    return true;
}

// The same, made otherwise as `this_object_without_script` makes it. The
// empty value when there is none: a plain value stays in a register where
// an optional one goes through the stack.
[[gnu::always_inline]] inline Value constructed_this(Agent& agent, VmBufferPools& pools,
                                                     ScriptCallMemo& memo,
                                                     const ECMAScriptFunctionRecord& f,
                                                     uint32_t function) {
    if (Value created; memo_constructed_this(agent, pools, memo, f, created)) [[likely]]
        return created;
    return this_object_without_script(agent, Value::heap(Tag::ECMAScriptFunction, function),
                                      &memo.constructed)
        .value_or(Value::empty());
}

// The plain entry of the construct instruction at `at` of the function
// whose memo is `memo`, with its this object `created` made, into the free
// slot `slot`, which fits; at `resume` as for `enter_plain_frame`.
[[gnu::always_inline]] inline SwitchedRegisters enter_plain_construct(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, InlineCallFrame* slot,
    const ScriptCallMemo& memo, Value created, uint32_t at, uint16_t argument_count, uint32_t limit,
    const FrameResume& resume = FrameResume{}) {
    vm.result.reset();
    vm.reference.reset();
    return enter_plain_frame(
        agent, pools, vm, running, slot, memo, InlineFrameKind::Construct, at, argument_count,
        limit,
        [&](ValueStack & caller, size_t first, size_t & cut) __attribute__((always_inline)) {
            // The this object waits in the constructor's place on top
            // of the caller's stack until the return takes it.
            caller[first - 1] = created;
            cut = first;
            return created;
        },
        resume);
}

// The column class (below kColumnClassCount) of the storages of the
// presized root `presized`, when its column is unboxed and the storage its
// next push makes (rows of 1 << kColumnShift slots) has no attributes: a
// construct made whole takes that storage. kColumnClassCount otherwise.
[[gnu::always_inline]] inline uint32_t made_whole_storage_class(Agent& agent,
                                                                const PresizedObjects& presized) {
    const uint32_t c = uint32_t(uint8_t(presized.storage_class)) - 2u;
    if (c >= kColumnClassCount) [[unlikely]]
        return kColumnClassCount;
    const ElementArray& column = agent.heap.elements.stored_values(c);
    const SlotStore<Value>& slots = column.slots;
    if (slots.boxed() || column.has_descriptors_bit(
                             uint32_t(slots.column.size() >> kColumnShift[c]) + 1u)) [[unlikely]]
        return kColumnClassCount;
    return c;
}

// The end of a construct made whole: the new object of the shape `shape`
// with the storage `storage`, which holds its `count` additions, charged as
// an object of a presized root whose objects are charged `charge` and its
// additions, with the property change count of the additions; then the
// construct instruction at `at` ends as the stores' construct ends it: the
// constructor and its arguments (from `first`) popped, the object in the
// result register and its shape noted, `used` bytes of the bound used up.
[[gnu::always_inline]] inline SwitchedRegisters end_construct_made_whole(
    Agent& agent, Vm& vm, const RunningCode& running, uint32_t shape, uint32_t storage,
    uint32_t charge, uint32_t count, size_t first, uint32_t at, uint32_t limit, uint32_t used) {
    const Value created = OrdinaryObject::value_of(
        agent.heap.objects.push_in_line(OrdinaryObject{shape, storage}).one_based);
    agent.add_allocated(charge + count * kPropertyValueBytes);
    uint64_t& changes = agent.heap.property_change_counter;
    if (__builtin_add_overflow(changes, uint64_t(count), &changes)) [[unlikely]]
        counter_overflow("property_change_counter");
    // The height only shrinks.
    vm.stack.erase(vm.stack.begin() + std::ptrdiff_t(first - 1), vm.stack.end());
    vm.reference.reset();
    vm.result = created;
    note_constructed_shape_in_line(agent, created, shape);
    const uint32_t next = at + 3;
    vm.ip = next;
    vm.limit = limit;
    const uint32_t left = limit - used;
    return switched_to(next, left, std::min(left, running.length));
}

// The record, the charge and the property change count of `added` additions
// to a new object that end at `shape`.
[[gnu::always_inline]] inline void settle_fresh_stores(Agent& agent, OrdinaryObject& record,
                                                       uint32_t shape, uint32_t added) {
    record.shape = shape;
    agent.add_allocated(added * kPropertyValueBytes);
    uint64_t& changes = agent.heap.property_change_counter;
    if (__builtin_add_overflow(changes, uint64_t(added), &changes)) [[unlikely]]
        counter_overflow("property_change_counter");
}

// The leading stores of a construct into its new this object `object`
// that add keys its chain lacks, each by the transition its memo keeps, as
// `memo_write` and `memo_add` would make them, without their reads of the
// object's record at every store and the call: the shape is carried from
// one store to the next, and the record, the charge and the property
// change count are written once at the end. The parameters are the
// `argument_count` values at `arguments`. Answers the offset of the first
// store it leaves to `memo_write` (`stores_end` when none). When every
// store adds its key in the storage's next slot, `made` keeps the
// additions for `repeat_fresh_stores`.
[[gnu::always_inline]] inline uint32_t add_fresh_stores(Agent& agent, const uint8_t* code,
                                                        uint32_t stores_end,
                                                        const bytecode::PropertySiteMemo* memos,
                                                        uint32_t object, const Value* arguments,
                                                        uint32_t argument_count,
                                                        bytecode::ConstructedAdditions& made) {
    OrdinaryObject& record = agent.heap.objects.items()[object - 1];
    const uint32_t from = record.shape;
    uint32_t shape = from;
    const uint32_t values = record.values;
    const uint32_t epoch = agent.heap.site_memo_epoch;
    if (shape & kNonExtensibleBit) [[unlikely]]
        return 0;
    ElementArray* column = nullptr;
    uint8_t shift = 0;
    bool in_order = true;
    bool parameters_in_order = true;
    uint32_t done = 0;
    for (; done < stores_end; done += kLeafStoreLength) {
        const uint8_t* const store = code + done;
        const bytecode::PropertySiteMemo& memo = memos[bytecode::read_u16(store + 6)];
        // A memo without a column adds by the storage.
        if (memo.epoch != epoch || memo.kind != bytecode::SiteMemoKind::Absent ||
            memo.shape != inherited_memo_shape(shape) || memo.added == 0 || memo.values == nullptr)
            break;
        // The storage's attributes, tested once: the additions leave them.
        if (memo.values != column) [[unlikely]] {
            if (column != nullptr || memo.values->has_descriptors_bit(values)) break;
            column = memo.values;
            shift = memo.column_shift;
        }
        in_order =
            in_order && memo.added_slot == done / kLeafStoreLength && memo.column_shift == shift;
        const uint32_t parameter = bytecode::read_u16(store + 1);
        parameters_in_order = parameters_in_order && parameter == done / kLeafStoreLength;
        *column_storage_slot(*column, memo.column_shift, values, memo.added_slot,
                             "a construct's addition") =
            parameter < argument_count ? arguments[parameter] : Value::undefined();
        shape = memo.added;
    }
    if (done != 0) {
        settle_fresh_stores(agent, record, shape, done / kLeafStoreLength);
        if (done == stores_end && in_order) [[likely]]
            made = {column, agent.heap.site_memo_epoch_to_take(),
                    from,   shape,
                    shift,  parameters_in_order};
    }
    return done;
}

// The additions `made` kept, made again into the new this object `object`
// whose shape is the one they began from while their epoch holds: each
// store's parameter into the storage's next slot and the shape they ended
// with, without the memos' tests at every store. False, with nothing
// changed, when they do not hold.
[[gnu::always_inline]] inline bool repeat_fresh_stores(Agent& agent,
                                                       const bytecode::ConstructedAdditions& made,
                                                       const uint8_t* code, uint32_t stores_end,
                                                       uint32_t object, const Value* arguments,
                                                       uint32_t argument_count) {
    OrdinaryObject& record = agent.heap.objects.items()[object - 1];
    if (made.epoch != agent.heap.site_memo_epoch || record.shape != made.from) [[unlikely]]
        return false;
    ElementArray& column = *made.column;
    const uint32_t values = record.values;
    if (column.has_descriptors_bit(values)) [[unlikely]]
        return false;
    const uint32_t count = stores_end / kLeafStoreLength;
    if (made.in_order && count <= argument_count) [[likely]] {
        // The slots of the row lie below its last one, which is checked as
        // every other slot is.
        Value* const row = column_storage_slot(column, made.shift, values, count - 1,
                                               "a construct's repeated addition") -
                           (count - 1);
        for (uint32_t slot = 0; slot < count; ++slot) row[slot] = arguments[slot];
        settle_fresh_stores(agent, record, made.to, count);
        return true;
    }
    uint32_t slot = 0;
    for (uint32_t done = 0; done < stores_end; done += kLeafStoreLength, ++slot) {
        const uint32_t parameter = bytecode::read_u16(code + done + 1);
        *column_storage_slot(column, made.shift, values, slot, "a construct's repeated addition") =
            parameter < argument_count ? arguments[parameter] : Value::undefined();
    }
    settle_fresh_stores(agent, record, made.to, slot);
    return true;
}

// The additions of a construct's stores to its new this object, made one
// after another as `memo_write` and `memo_add` would make them, without
// their reads of the object's record at every store and the call: the
// object's shape is carried from one addition to the next, and its record,
// the charge and the property change count are written once when they are settled.
// An addition answers for a memo of a key the object's chain lacks or
// holds as a writable data property of default attributes on a prototype,
// into a storage kept in one column; any other store is left to
// `memo_write`, after `settle_carried_additions`. The guarded form's
// stores take it (their keys are often a prototype's defaults); the plain
// form keeps `add_fresh_stores`, whose loop without the holder's tests
// serves its far more numerous constructs for fewer instructions.
struct CarriedAdditions {
    OrdinaryObject* record = nullptr;
    uint32_t shape = 0;
    uint32_t values = 0;
    uint32_t added = 0;
    const ElementArray* checked = nullptr;
};

[[gnu::always_inline]] inline bool begin_carried_additions(Agent& agent, uint32_t object,
                                                           CarriedAdditions& carried) {
    OrdinaryObject& record = agent.heap.objects.items()[object - 1];
    if (record.shape & kNonExtensibleBit) [[unlikely]]
        return false;
    carried.record = &record;
    carried.shape = record.shape;
    carried.values = record.values;
    return true;
}

// The addition of `value` through `memo`; false with nothing changed when
// the memo does not answer it.
[[gnu::always_inline]] inline bool carried_addition(Agent& agent,
                                                    const bytecode::PropertySiteMemo& memo,
                                                    CarriedAdditions& carried, Value value) {
    if (!memo_valid(agent, memo) || memo.shape != inherited_memo_shape(carried.shape) ||
        memo.added == 0)
        return false;
    ElementArray* array;
    uint32_t shift;
    if (memo.kind == bytecode::SiteMemoKind::Absent) {
        if (memo.values == nullptr) return false;
        array = memo.values;
        shift = memo.column_shift;
    } else {
        // The holder's slot must still hold a value in a storage of default
        // attributes (see `memo_add`).
        const OrdinaryObject& h = memo_holder_record(agent, memo);
        if ((h.shape & ~kNonExtensibleBit) != memo.holder_shape ||
            memo_storage_slot(memo, h.values, "an addition's holder")->is_empty() ||
            memo.values->covered_descriptors_bit(h.values))
            return false;
        const uint32_t c = uint32_t(memo.added_class) - 2u;
        if (c >= kColumnClassCount) return false;
        array = &agent.heap.elements.stored_values(c);
        shift = kColumnShift[c];
    }
    // The storage's attributes, tested once for each column: the additions
    // leave them.
    if (array != carried.checked) {
        if (array->has_descriptors_bit(carried.values)) return false;
        carried.checked = array;
    }
    *column_storage_slot(*array, uint8_t(shift), carried.values, memo.added_slot,
                         "a construct's addition") = value;
    carried.shape = memo.added;
    ++carried.added;
    return true;
}

[[gnu::always_inline]] inline void settle_carried_additions(Agent& agent,
                                                            CarriedAdditions& carried) {
    if (carried.added == 0) return;
    carried.record->shape = carried.shape;
    agent.add_allocated(carried.added * kPropertyValueBytes);
    uint64_t& changes = agent.heap.property_change_counter;
    if (__builtin_add_overflow(changes, uint64_t(carried.added), &changes)) [[unlikely]]
        counter_overflow("property_change_counter");
    carried.added = 0;
}

// The construct instruction at `at` (`argument_count` arguments above the
// constructor) whose this object `created` is made, run by the function
// whose memo `memo` has the Stores form (the constructor, or the
// initializer a forwarding constructor hands its arguments to). The
// stores are made through that function's own site memos, exactly as its
// instructions would make them when they hit; then the construct ends as
// the function's return would end it: the constructor and its arguments
// popped, the object in the result register and the function's code used
// up of the work bound. At the first store the memos do not answer (and in
// trace mode, after a termination, or with less of the bound left than the
// code and a margin) `enter_at(resume)` enters the function's frame at
// that store instead, its stores before it made.
template <class EnterAt>
[[gnu::always_inline]] inline SwitchedRegisters construct_by_stores(
    Agent& agent, Vm& vm, const RunningCode& running, const ScriptCallMemo& memo, Value created,
    uint32_t at, uint16_t argument_count, uint32_t limit, EnterAt enter_at) {
    const uint32_t code_length = memo.leaf.code_length;
    const uint32_t stores_end = code_length - kLeafStoresEndLength;
    uint32_t done = 0;
    bytecode::Executable& exe = agent.executables[memo.executable - 1];
    const std::vector<bytecode::PropertySiteMemo>& memos = exe.property_site_memos;
    // The sum is far below 2^32 and `limit` is compared with `at` first.
    const uint32_t reach = 3 + code_length + kLeafBoundMargin;
    if (!agent.trace && agent.termination_state == kTerminationRunning && limit >= at &&
        limit - at >= reach && byte_length(memos) >= memo.leaf.site_bytes) [[likely]] {
        const uint8_t* const code = exe.code_begin();
        ValueStack& stack = vm.stack;
        // The loop has checked that the constructor lies below the
        // arguments.
        const size_t first = stack.size() - argument_count;
        const uint32_t object = created.heap_index();
        if (repeat_fresh_stores(agent, exe.constructed_additions, code, stores_end, object,
                                stack.data() + first, argument_count)) [[likely]]
            done = stores_end;
        else
            done =
                add_fresh_stores(agent, code, stores_end, memos.data(), object,
                                 stack.data() + first, argument_count, exe.constructed_additions);
        for (; done < stores_end; done += kLeafStoreLength) {
            const uint8_t* const store = code + done;
            const uint32_t parameter = bytecode::read_u16(store + 1);
            const uint32_t site = bytecode::read_u16(store + 6);
            const Value value =
                parameter < argument_count ? stack[first + parameter] : Value::undefined();
            if (!memo_write(agent, memos[site], object, value)) [[unlikely]]
                break;
        }
        if (done == stores_end) [[likely]] {
            // The height only shrinks.
            stack.erase(stack.begin() + std::ptrdiff_t(first - 1), stack.end());
            vm.reference.reset();
            vm.result = created;
            note_constructed_object_in_line(agent, created);
            const uint32_t next = at + 3;
            vm.ip = next;
            vm.limit = limit;
            const uint32_t left = limit - code_length;
            return switched_to(next, left, std::min(left, running.length));
        }
    }
    return enter_at(FrameResume{done, done});
}

// ToBoolean of an argument a guarded store tests, which runs no script:
// the numbers that are the usual arguments in line, those kept in the heap
// among them (a coordinate computed in doubles).
[[gnu::always_inline]] inline bool argument_truth(const Agent& agent, Value v) {
    if (v.tag() == Tag::SmallF64) {
        const double d = v.small_f64();
        return d == d && d != 0;
    }
    if (v.tag() == Tag::Number) {
        const double d = agent.heap.numbers.in_line(NumberIndex{v.heap_index()});
        return d == d && d != 0;
    }
    if (v.tag() == Tag::Integer) return v.payload() != 0;
    return to_boolean(agent, v);
}

// The piece at `piece` of a GuardedStores form's code, told apart by its
// first instruction (the Stores form's pieces are all of the first kind):
// a store, whose value, length and the bytes its path uses it answers
// (true), or a replacement of a falsy parameter by a constant, made in
// `resume` and `replaced` (false, nothing stored). `parameter(p)` reads
// parameter p as the pieces before have left it.
template <class Parameter>
[[gnu::always_inline]] inline bool guarded_piece(const Agent& agent, const uint8_t* piece,
                                                 const Value* constants, Parameter& parameter,
                                                 FrameResume& resume, Value* replaced, Value& value,
                                                 uint32_t& length, uint32_t& used) {
    using bytecode::Instruction;
    if (piece[0] == uint8_t(Instruction::GetValueFromIndex)) [[likely]] {
        value = parameter(bytecode::read_u16(piece + 1));
        length = kLeafStoreLength;
        used = kLeafStoreLength;
        return true;
    }
    if (piece[0] == uint8_t(Instruction::JumpIfIndexNot)) {
        value = parameter(bytecode::read_u16(piece + 1));
        length = kLeafChosenStoreLength;
        used = kLeafChosenStoreUsedTruthy;
        if (!argument_truth(agent, value)) {
            value = constants[bytecode::read_u16(piece + kLeafChosenConstantAt + 1)];
            used = kLeafChosenStoreUsedFalsy;
        }
        return true;
    }
    const uint32_t p = bytecode::read_u16(piece + 1);
    if (argument_truth(agent, parameter(p))) {
        resume.used += kLeafReplacementUsedTruthy;
    } else {
        replaced[p] = constants[bytecode::read_u16(piece + 9 + 1)];
        resume.replaced |= 1u << p;
        resume.used += kLeafReplacementLength;
    }
    resume.at += kLeafReplacementLength;
    return false;
}
// The site of the store piece at `piece` of `length` bytes.
[[gnu::always_inline]] inline uint32_t stored_site(const uint8_t* piece, uint32_t length) {
    return bytecode::read_u16(piece + length - kLeafPutLength + 3);
}

// The same for a function whose memo has the GuardedStores form: each store
// is of the parameter or, where the code chooses so, of the constant in its
// place when the parameter is falsy, and a parameter the code replaces by a
// constant when it is falsy is read as that constant after it. The
// construct uses up the bytes of the instructions that the code's path
// runs, and a frame entered at a store has the parameters replaced before
// it replaced. Kept apart from the Stores form's loop, which the far more
// numerous constructs of plain stores run.
template <class EnterAt>
[[gnu::always_inline]] inline SwitchedRegisters construct_by_guarded_stores(
    Agent& agent, Vm& vm, const RunningCode& running, const ScriptCallMemo& memo, Value created,
    uint32_t at, uint16_t argument_count, uint32_t limit, EnterAt enter_at) {
    const uint32_t code_length = memo.leaf.code_length;
    const uint32_t stores_end = code_length - kLeafStoresEndLength;
    FrameResume resume;
    // Read only where `resume.replaced` has the parameter's bit.
    Value replaced[kMaxReplacedParameters];
    const bytecode::Executable& exe = agent.executables[memo.executable - 1];
    const std::vector<bytecode::PropertySiteMemo>& memos = exe.property_site_memos;
    // The sum is far below 2^32 and `limit` is compared with `at` first.
    const uint32_t reach = 3 + code_length + kLeafBoundMargin;
    if (!agent.trace && agent.termination_state == kTerminationRunning && limit >= at &&
        limit - at >= reach && byte_length(memos) >= memo.leaf.site_bytes) [[likely]] {
        const uint8_t* const code = exe.code_begin();
        const Value* const constants = exe.code->constants.data();
        ValueStack& stack = vm.stack;
        // The loop has checked that the constructor lies below the
        // arguments.
        const size_t first = stack.size() - argument_count;
        const uint32_t object = created.heap_index();
        CarriedAdditions carried;
        bool carrying = begin_carried_additions(agent, object, carried);
        auto parameter = [&](uint32_t p) __attribute__((always_inline)) {
            if (p < kMaxReplacedParameters && ((resume.replaced >> p) & 1u)) [[unlikely]]
                return replaced[p];
            return p < argument_count ? stack[first + p] : Value::undefined();
        };
        // The form's fill has checked every piece of the code.
        while (resume.at < stores_end) {
            const uint8_t* const piece = code + resume.at;
            Value value;
            uint32_t length;
            uint32_t used;
            if (!guarded_piece(agent, piece, constants, parameter, resume, replaced, value, length,
                               used))
                continue;
            const bytecode::PropertySiteMemo& site = memos[stored_site(piece, length)];
            if (!carrying || !carried_addition(agent, site, carried, value)) [[unlikely]] {
                settle_carried_additions(agent, carried);
                carrying = false;
                if (!memo_write(agent, site, object, value)) break;
            }
            resume.at += length;
            resume.used += used;
        }
        settle_carried_additions(agent, carried);
        if (resume.at == stores_end) [[likely]] {
            // The height only shrinks.
            stack.erase(stack.begin() + std::ptrdiff_t(first - 1), stack.end());
            vm.reference.reset();
            vm.result = created;
            note_constructed_object_in_line(agent, created);
            const uint32_t next = at + 3;
            vm.ip = next;
            vm.limit = limit;
            const uint32_t left = limit - (resume.used + kLeafStoresEndLength);
            return switched_to(next, left, std::min(left, running.length));
        }
    }
    resume.values = replaced;
    return enter_at(resume);
}

}  // namespace korva
