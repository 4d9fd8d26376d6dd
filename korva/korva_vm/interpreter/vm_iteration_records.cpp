// Making, stepping, closing and throwing into the entries of a Vm's
// iterator stack.
#include "korva/korva_vm/interpreter/vm_iteration_records.h"

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_await.h"
#include "korva/korva_vm/interpreter/vm_iteration_quick.h"
#include "korva/korva_vm/object/array_iterator.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Opens an iterator entry from a value, steps it, and closes it or throws into it, with a switch
// on the entry's kind choosing the work. Stepping, closing and throwing act on the top entry of
// the parked Vm, so the caller must have parked its Vm and pushed the entry first. Arrays are
// walked by index without an iterator object until a return or throw method has to be looked up on
// one; materialize_array_iterator then replaces the entry in place. Failures that script can cause
// travel as JsResult errors, while a wrong kind or an empty stack panics.
JsError type_error_of(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

// A finished step (built in place: GCC 12 otherwise warns about the
// optional's unset payload).
JsResult<std::optional<Value>> done_step() {
    return JsResult<std::optional<Value>>(std::in_place, std::nullopt);
}

// Widening to 64 bits first keeps large indexes positive: 3000000000 stays itself, where a signed
// 32-bit integer would turn it negative.
PropertyKey index_key(uint32_t index) {
    return PropertyKey{Value::integer(int64_t(index))};
}

}  // namespace

Vm& parked_vm(Agent& agent) {
    if (agent.vm_stack.empty()) panic("No VM found");
    return *agent.vm_stack.back();
}

VmIteratorRecord& top_iterator(Vm& vm) {
    if (vm.iterator_stack.empty()) panic("Iterator stack is empty");
    return vm.iterator_stack.back();
}

JsResult<VmIteratorRecord> VmIteratorRecord::from_value(Agent& agent, Value value) {
    if (value.tag() == Tag::Array && is_array_iteration_intact(agent, value))
        return array_values(value);
    RootScope scope(agent);
    // Looking up the iterator method can run a getter, and with it a collection, so the value is
    // rooted here and read back before its next use.
    ScopedValue root = ScopedValue::scope(agent, value);
    JsResult<std::optional<Value>> method =
        get_method_of_value(agent, value, well_known_key(WellKnownSymbol::Iterator));
    KORVA_RETURN_IF_ERROR(method);
    if (!*method) return fail(type_error_of(agent, "Iterator method cannot be undefined"));
    value = root.get(agent);
    // A value that failed the first check can still end up as an index walk, judged by the method
    // just found. Otherwise that method is called to get the iterator.
    if (std::optional<Value> array = array_values_method_target(agent, value, **method))
        return array_values(*array);
    JsResult<IteratorAndNext> opened = get_iterator_from_method(agent, value, **method);
    KORVA_RETURN_IF_ERROR(opened);
    // A next method that can't be called is no error yet: the entry is made invalid, and the
    // TypeError comes from the first step_value.
    if (!opened->next_method) return invalid(opened->iterator);
    return generic(opened->iterator, *opened->next_method);
}

JsResult<std::optional<Value>> ArrayValuesIterator::step(Agent& agent, VmIteratorRecord& record) {
    if (record.kind != VmIteratorKind::ArrayValues)
        panic("internal error: entered unreachable code");
    Value array = record.iterator;
    if (array.tag() != Tag::Array || array.heap_index() == 0 ||
        array.heap_index() > agent.heap.arrays.size())
        panic("Invalid Array reference");
    const uint32_t index = record.index;
    // The length is read at each step, so changes made by the loop body count: a three-element
    // array that gets one push during the loop yields four values.
    if (index >= Array::length(agent, array.heap_index())) return done_step();
    // The index moves on before the element is read, since that read may run script or fail. For a
    // hole at index 1 the entry already says 2 while key 1 is looked up.
    record.index = index + 1;
    if (const Value stored = Array::element(agent, array.heap_index(), index); !stored.is_empty())
        return std::optional<Value>{stored};
    const PropertyKey key = index_key(index);
    // Only an empty slot gets here. The lookup that may give up is tried first, and the full
    // [[Get]] runs when it has no answer.
    TryGetResult r = Object::try_get(agent, array, key, array);
    switch (r.kind) {
        case TryGetResult::Kind::Unset:
            // A missing property is still an element: it yields undefined, and the walk goes on.
            return std::optional<Value>{Value::undefined()};
        case TryGetResult::Kind::Value:
            return std::optional<Value>{r.value};
        case TryGetResult::Kind::Break:
            // A Break that carries a value is a thrown error; an empty one only means that the
            // full [[Get]] below must decide.
            if (!r.value.is_empty()) return fail(JsError{r.value});
            break;
        default:
            break;
    }
    JsResult<Value> full = Object::internal_get(agent, array, key, array);
    KORVA_RETURN_IF_ERROR(full);
    return std::optional<Value>{*full};
}

JsResult<std::optional<Value>> VmIteratorRecord::step_value(Agent& agent) {
    VmIteratorRecord& record = top_iterator(parked_vm(agent));
    switch (record.kind) {
        case VmIteratorKind::InvalidIterator:
            return fail(type_error_of(agent, "not a function"));
        case VmIteratorKind::ObjectProperties:
            return object_properties_step(agent, *record.properties);
        case VmIteratorKind::ArrayValues:
            return ArrayValuesIterator::step(agent, record);
        case VmIteratorKind::AsyncFromSyncGenericIterator:
            panic("internal error: entered unreachable code");
        case VmIteratorKind::GenericIterator: {
            // The intrinsic next of the running realm is stepped directly, without a call or a
            // result object. With any other next, even an ArrayIterator goes through the call
            // below.
            if (record.iterator.tag() == Tag::ArrayIterator &&
                record.next_method.same_handle(realm_intrinsic(
                    realm_record(agent, current_realm(agent)), RealmIntrinsic::ArrayIteratorNext)))
                return ArrayIterator::step(agent, record.iterator.heap_index());
            RootScope scope(agent);
            JsResult<Value> result = call_value(agent, record.next_method, record.iterator, {});
            KORVA_RETURN_IF_ERROR(result);
            return iterator_result_done_and_value(agent, *result);
        }
        case VmIteratorKind::SliceIterator:
            return slice_step(agent, record);
        case VmIteratorKind::EmptySliceIterator:
            return done_step();
    }
    panic("internal error: entered unreachable code");
}

std::optional<uint32_t> VmIteratorRecord::size_hint(Agent& agent, const VmIteratorRecord& record) {
    switch (record.kind) {
        case VmIteratorKind::InvalidIterator:
        case VmIteratorKind::EmptySliceIterator:
            return 0;
        case VmIteratorKind::ObjectProperties:
            // Counts just the keys fetched for the current object. It is 0 before the first fetch
            // and leaves out prototypes further up, so 0 does not mean that the walk is over.
            return record.properties->remaining_keys
                       ? uint32_t(record.properties->remaining_keys->size())
                       : 0;
        case VmIteratorKind::ArrayValues: {
            uint32_t length = Array::length(agent, record.iterator.heap_index());
            // The array may have shrunk below the index: length 2 with index 5 gives 0, where the
            // plain unsigned difference would wrap to 4294967293.
            return length > record.index ? length - record.index : 0;
        }
        case VmIteratorKind::SliceIterator: {
            ScopedCollection& list = live_argument_list(agent, record.index);
            return list.values.size() > list.taken ? uint32_t(list.values.size() - list.taken) : 0;
        }
        case VmIteratorKind::GenericIterator:
            // None means unknown, unlike 0: only stepping the iterator can tell how many values it
            // has.
            return std::nullopt;
        case VmIteratorKind::AsyncFromSyncGenericIterator:
            panic("internal error: entered unreachable code");
    }
    panic("internal error: entered unreachable code");
}

void VmIteratorRecord::materialize_array_iterator(Agent& agent) {
    VmIteratorRecord& record = top_iterator(parked_vm(agent));
    if (record.kind != VmIteratorKind::ArrayValues)
        panic("internal error: entered unreachable code");
    // The current index goes into the new object, so an entry that stood at index 2 yields element
    // 2 next.
    Value iterator =
        ArrayIterator::create(agent, record.iterator, record.index, ArrayIterationKind::Values);
    Value next = realm_intrinsic(realm_record(agent, current_realm(agent)),
                                 RealmIntrinsic::ArrayIteratorNext);
    VmIteratorRecord& top = top_iterator(parked_vm(agent));
    // The whole entry is replaced, so kind, iterator and next method change together; its own
    // index returns to 0 because the ArrayIterator now keeps the position.
    top = generic(iterator, next);
}

bool VmIterator::needs_close(Agent& agent, const VmIteratorRecord& record) {
    switch (record.kind) {
        case VmIteratorKind::ObjectProperties:
        case VmIteratorKind::SliceIterator:
        case VmIteratorKind::EmptySliceIterator:
            return false;
        case VmIteratorKind::ArrayValues:
            // An index walk has no iterator object of its own, so a return method could only come
            // from the prototype that a materialized iterator would have.
            return array_iterator_prototype_has_return(agent);
        case VmIteratorKind::InvalidIterator:
        case VmIteratorKind::AsyncFromSyncGenericIterator:
        case VmIteratorKind::GenericIterator:
            return iterator_may_have_return(agent, record.iterator);
    }
    panic("internal error: entered unreachable code");
}

// The entry is not popped here; that stays with the caller.
JsResult<std::optional<Value>> vm_iterator_close(Agent& agent, std::optional<Value> value) {
    VmIteratorRecord& record = top_iterator(parked_vm(agent));
    switch (record.kind) {
        case VmIteratorKind::ArrayValues:
            if (!array_iterator_prototype_has_return(agent)) return done_step();
            // A return method needs an iterator object as its this value, so one is made only once
            // it is known that there is something to call.
            VmIteratorRecord::materialize_array_iterator(agent);
            [[fallthrough]];
        case VmIteratorKind::InvalidIterator:
        case VmIteratorKind::GenericIterator:
            // The top entry is read after any materializing, so the iterator passed on is the new
            // ArrayIterator and not the array. An invalid iterator is closed the same way, as its
            // return method does not depend on next.
            return call_return_method(agent, top_iterator(parked_vm(agent)).iterator, value);
        case VmIteratorKind::AsyncFromSyncGenericIterator:
            return std::optional<Value>{AsyncFromSync::return_(agent, record.iterator, value)};
        case VmIteratorKind::SliceIterator:
        case VmIteratorKind::EmptySliceIterator:
            return done_step();
        case VmIteratorKind::ObjectProperties:
            // A for-in walk has nothing to close, and asking for it panics; needs_close answers
            // false for this kind.
            break;
    }
    panic("internal error: entered unreachable code");
}

JsResult<std::optional<Value>> VmIterator::throw_into(Agent& agent, Value value) {
    RootScope scope(agent);
    // Both the thrown value and, below, the iterator are rooted because looking up "throw" can run
    // a getter. After that lookup they are read from their roots and no longer from the entry.
    ScopedValue kept = ScopedValue::scope(agent, value);
    if (top_iterator(parked_vm(agent)).kind == VmIteratorKind::ArrayValues)
        VmIteratorRecord::materialize_array_iterator(agent);
    const VmIteratorRecord& record = top_iterator(parked_vm(agent));
    if (record.kind != VmIteratorKind::GenericIterator)
        panic("internal error: entered unreachable code");
    ScopedValue iterator = ScopedValue::scope(agent, record.iterator);
    JsResult<std::optional<Value>> method =
        get_method(agent, record.iterator, PropertyKey::from_string(Value::small_string("throw")));
    KORVA_RETURN_IF_ERROR(method);
    // None tells the caller that there was no throw method, which differs from a method that
    // returned undefined.
    if (!*method) return done_step();
    // The span passed to the call points at this local, so it has to live until the call returns.
    Value argument = kept.get(agent);
    JsResult<Value> result =
        call_value(agent, **method, iterator.get(agent), std::span<Value>(&argument, 1));
    KORVA_RETURN_IF_ERROR(result);
    return std::optional<Value>{*result};
}

}  // namespace korva
