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

#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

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
    std::optional<std::vector<PropertyKey>> remaining_keys;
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

    bool has_iterator_object() const {
        return kind == VmIteratorKind::InvalidIterator || kind == VmIteratorKind::GenericIterator ||
               kind == VmIteratorKind::AsyncFromSyncGenericIterator;
    }
};

}  // namespace korva
