#pragma once
// Steps of an iterator entry that run no script and collect nothing, so the
// interpreter takes them with its Vm in place: arrays whose next element is
// stored, argument lists, the Map, Set and String iterators stepped by
// their builtin next, and for-in walks whose objects answer without script.
// Each answers a value, done, an error, or that the full step is needed;
// the full step then starts from the entry exactly as the quick one found
// it.
#include <cstdint>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/vm_iteration_records.h"

namespace korva {

struct QuickStep {
    enum class Kind : uint8_t { Value, Done, Error, Full };
    Kind kind = Kind::Full;
    Value value = Value::empty();  // the value, or the thrown error

    static QuickStep of(Value v) { return {Kind::Value, v}; }
    static QuickStep done() { return {Kind::Done, Value::empty()}; }
    static QuickStep error(Value thrown) { return {Kind::Error, thrown}; }
    static QuickStep full() { return {}; }
};

// An ArrayValues entry: done at or past the array's current length, the
// stored element at the index (the index moves on), and the full step for a
// hole or an element the storage does not hold as a plain value.
inline QuickStep array_values_quick_step(Agent& agent, VmIteratorRecord& record) {
    const uint32_t array = record.iterator.heap_index();
    if (array == 0 || array > agent.heap.arrays.size()) panic("Invalid Array reference");
    if (record.index >= Array::length(agent, array)) return QuickStep::done();
    const Value element = Array::element(agent, array, record.index);
    if (element.is_empty()) return QuickStep::full();
    record.index += 1;
    return QuickStep::of(element);
}

// The argument list of a SliceIterator entry; a position that holds no live
// list stops the process.
ScopedCollection& live_argument_list(Agent& agent, uint32_t position);

// A SliceIterator entry: the next argument (the cursor moves on), or none
// at the end of the list.
inline std::optional<Value> slice_step(Agent& agent, const VmIteratorRecord& record) {
    ScopedCollection& list = live_argument_list(agent, record.index);
    if (list.taken >= list.values.size()) return std::nullopt;
    return list.values[list.taken++];
}

// A GenericIterator entry whose iterator is a MapIterator, a SetIterator or
// a StringIterator and whose next method is a builtin with that iterator's
// next behaviour (of any realm), or an ArrayIterator over an Array with
// the running realm's %ArrayIteratorPrototype%.next: one step of the
// iterator itself (an array hole needs the full step). Every other entry
// needs the full step.
QuickStep builtin_iterator_quick_step(Agent& agent, const VmIteratorRecord& record);

// The step of IteratorStepValue before the Vm is parked: ArrayValues,
// ObjectProperties and the builtin iterators above.
QuickStep quick_step_value(Agent& agent, VmIteratorRecord& record);

}  // namespace korva
