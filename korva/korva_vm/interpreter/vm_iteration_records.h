#pragma once
// The entries of a Vm's iterator stack: one per running for-of, for-in,
// spread, array destructuring, yield* or for-await, and the argument list of
// a called function. Arrays, argument lists and for-in walks are kept
// without iterator objects; the other kinds hold the iterator and its next
// method.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;
struct QuickStep;

// In this order; the numbers are the kinds' codes.
enum class VmIteratorKind : uint32_t {
    InvalidIterator = 0,               // the next method is not callable: stepping throws
    ObjectProperties = 1,              // a for-in key walk
    ArrayValues = 2,                   // an Array walked by index
    AsyncFromSyncGenericIterator = 3,  // a synchronous iterator under an async loop
    GenericIterator = 4,               // any other iterator
    SliceIterator = 5,                 // a rooted argument list, walked by its cursor
    EmptySliceIterator = 6,            // finished: every step is done, closing does nothing
};

// The state of one for-in walk. `object` starts as the converted loop value
// and moves up its prototype chain. The keys handled on earlier objects
// shadow the same keys further up: `visited_keys` is their set, kept with
// `visited_list` (the same keys in a list the collector rewrites; the set is
// made again from it after a collection, whose stamp is `visited_built_at`).
// `pending_keys` are handled keys not yet in the set; `remaining_keys` are
// the keys of `object` not yet visited, last one next (none until fetched).
struct ObjectPropertiesIteratorRecord {
    Value object = Value::undefined();
    PropertyKeySet visited_keys;
    std::vector<PropertyKey> visited_list;
    uint64_t visited_built_at = 0;
    std::vector<PropertyKey> pending_keys;
    bool inherited = false;
    // How many keys `remaining_keys` held when it was taken: the key at its
    // back is the object's own key at (this - its size), as the object's
    // storage lists them unless the object changed since.
    uint32_t taken_keys = 0;
    std::optional<std::vector<PropertyKey>> remaining_keys;

    // The step without script or collection (vm_iteration_quick.h): the
    // objects' keys, own properties and prototypes are read with the forms
    // that run no script; a proxy on the walk, or a poll that is due, needs
    // the full step. Handled keys wait in `pending_keys` until a key of a
    // prototype is looked up. Gives the same keys as the full step.
    QuickStep try_step(Agent& agent);
};

struct VmIteratorRecord {
    VmIteratorKind kind = VmIteratorKind::EmptySliceIterator;
    // ArrayValues: the next element index. SliceIterator: the position of
    // the argument list among the Agent's scoped collections (its cursor is
    // the list's `taken` count).
    uint32_t index = 0;
    // The iterator object (InvalidIterator, GenericIterator,
    // AsyncFromSyncGenericIterator) or the array (ArrayValues).
    Value iterator = Value::undefined();
    // The next method (GenericIterator, AsyncFromSyncGenericIterator).
    Value next_method = Value::undefined();
    // ObjectProperties only; freed with the entry.
    std::unique_ptr<ObjectPropertiesIteratorRecord> properties;

    static VmIteratorRecord invalid(Value iterator) {
        VmIteratorRecord r;
        r.kind = VmIteratorKind::InvalidIterator;
        r.iterator = iterator;
        return r;
    }
    static VmIteratorRecord object_properties(Value object) {
        VmIteratorRecord r;
        r.kind = VmIteratorKind::ObjectProperties;
        r.properties = std::make_unique<ObjectPropertiesIteratorRecord>();
        r.properties->object = object;
        return r;
    }
    static VmIteratorRecord array_values(Value array, uint32_t index = 0) {
        VmIteratorRecord r;
        r.kind = VmIteratorKind::ArrayValues;
        r.iterator = array;
        r.index = index;
        return r;
    }
    static VmIteratorRecord generic(Value iterator, Value next_method) {
        VmIteratorRecord r;
        r.kind = VmIteratorKind::GenericIterator;
        r.iterator = iterator;
        r.next_method = next_method;
        return r;
    }
    static VmIteratorRecord async_from_sync(Value iterator, Value next_method) {
        VmIteratorRecord r = generic(iterator, next_method);
        r.kind = VmIteratorKind::AsyncFromSyncGenericIterator;
        return r;
    }
    static VmIteratorRecord slice(uint32_t position) {
        VmIteratorRecord r;
        r.kind = VmIteratorKind::SliceIterator;
        r.index = position;
        return r;
    }
    static VmIteratorRecord empty_slice() { return VmIteratorRecord{}; }

    // GetIterator for synchronous iteration: an Array whose iteration is
    // untouched is walked by index; otherwise Symbol.iterator is called
    // (TypeError "Iterator method cannot be undefined" without one). May run
    // script: the caller parks its Vm first.
    static JsResult<VmIteratorRecord> from_value(Agent& agent, Value value);
    // One step of the top entry of the parked Vm (the top of the Agent's
    // `vm_stack`): the value, or none when done. May run script.
    static JsResult<std::optional<Value>> step_value(Agent& agent);
    // How many values the entry is known to still hold; none for an
    // iterator object.
    static std::optional<uint32_t> size_hint(Agent& agent, const VmIteratorRecord& record);
    // Turns the parked Vm's top ArrayValues entry into a GenericIterator
    // over a new ArrayIterator object at the same index.
    static void materialize_array_iterator(Agent& agent);

    bool has_iterator_object() const {
        return kind == VmIteratorKind::InvalidIterator || kind == VmIteratorKind::GenericIterator ||
               kind == VmIteratorKind::AsyncFromSyncGenericIterator;
    }
};

// The operations on the top entry that closing and yield* need.
struct VmIterator {
    // Whether closing the entry calls anything; never runs script.
    static bool needs_close(Agent& agent, const VmIteratorRecord& record);
    // GetMethod(iterator, "throw") and its call with the value, on the
    // parked Vm's top GenericIterator (an ArrayValues entry is materialized
    // first): none without a throw method, else the raw result.
    static JsResult<std::optional<Value>> throw_into(Agent& agent, Value value);
};

// Return with an optional value on the parked Vm's top entry: none when
// there is no return method to call, else its raw result. An ArrayValues
// entry calls a return only when %ArrayIteratorPrototype% has one.
JsResult<std::optional<Value>> vm_iterator_close(Agent& agent, std::optional<Value> value);

// The parked Vm (the top of the Agent's `vm_stack`; "No VM found" without
// one) and its top iterator entry ("Iterator stack is empty").
struct Vm;
Vm& parked_vm(Agent& agent);
VmIteratorRecord& top_iterator(Vm& vm);

// One step of an ArrayValues entry: the element at its index (a hole or
// an accessor through [[Get]]), or none at or past the current length.
struct ArrayValuesIterator {
    static JsResult<std::optional<Value>> step(Agent& agent, VmIteratorRecord& record);
};

// One step of a for-in walk: the next key as a string, or none once the
// walk is finished. May run script (proxies).
JsResult<std::optional<Value>> object_properties_step(Agent& agent,
                                                      ObjectPropertiesIteratorRecord& record);

}  // namespace korva
