// Map: the constructor with its fast path for arrays of pairs, the
// prototype methods, Map iterators, and the grouping shared by Map.groupBy
// and Object.groupBy.
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/builtins/map_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Implements Map for script: construction from an iterable, the prototype methods, iterators and
// grouping. Methods check their receiver with this_map and then work by index on the Map's record
// in the agent's heap, where a key and its value share a position; walks move between positions
// with map_next_position. Construction looks up the adder once, tries a direct copy of plain pairs
// and otherwise runs an iterator loop, which the one-argument adders share. Code that calls script
// roots its values in ScopedValue and reads them back afterwards, since a collection can run
// during the call.
constexpr uint32_t kCollectionIteratorRecordBytes = 16;

// Yields the index of the receiver's record, or a TypeError for any other tag. A Proxy around a
// Map has its own tag and is refused as well.
JsResult<MapIndex> this_map(Agent& agent, Value this_value) {
    if (this_value.tag() != Tag::Map) return fail(type_error(agent, messages::kObjectNotMap));
    return MapIndex{this_value.heap_index()};
}

// The reverse of MapIndex{value.heap_index()}: both sides carry the same one-based index.
Value map_value(MapIndex map) {
    return Value::heap(Tag::Map, map.one_based);
}

// Makes an iterator that holds the Map's index and a position, not a copy of the entries, so
// changes made to the Map while it runs are seen. The kind is 0 for keys, 1 for values and 2 for
// pairs, the numbers map_iterator_step tests.
JsResult<Value> make_map_iterator(Agent& agent, Value this_value, uint8_t kind) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    agent.add_allocated(kCollectionIteratorRecordBytes);
    const auto index =
        agent.heap.exotics.map_iterators.push(MapIteratorRecord{0, map->one_based, 0, kind});
    const Value iterator = Value::heap(Tag::MapIterator, index.one_based);
    Object::keep_running_realm_prototype(agent, iterator);
    return iterator;
}

// A new Map in NewTarget's prototype.
JsResult<Value> map_from_constructor(Agent& agent, Value new_target) {
    const Value map = map_value(map_create(agent));
    // Looking up the prototype on NewTarget can run script, so a caller has to root what it still
    // needs, as map_constructor does with the iterable.
    return set_prototype_from_constructor(agent, map, new_target, ProtoIntrinsic::Map);
}

// The fast path of AddEntriesFromIterable: an Array of two-element Arrays
// walked by the intrinsic array iterator, with the intrinsic adder. Writes
// straight into the record; false when any condition fails (nothing is
// written then).
bool add_entries_from_pairs(Agent& agent, MapIndex map, Value iterable, Value adder) {
    // A replaced set method must be called for each entry, so only the builtin one may be
    // bypassed. The test compares the behaviour, not the function object.
    if (adder.tag() != Tag::BuiltinFunction ||
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{adder.heap_index()}]
                .behaviour != map_prototype_set)
        return false;
    // If script has changed how arrays iterate, walking the storage directly would skip that
    // change.
    if (iterable.tag() != Tag::Array || !is_array_iteration_intact(agent, iterable)) return false;
    std::optional<std::span<Value>> outer = plain_array_elements(agent, iterable);
    if (!outer) return false;
    // A full pass over the pairs before the first write. For [[1, 2], [3]] the second pair has
    // length 1, so the answer is false with the Map still empty, and the caller can begin again
    // with the iterator loop without adding anything twice.
    for (Value pair : *outer) {
        // The length is tested separately because plain_array_elements also accepts empty arrays
        // and longer ones.
        if (pair.tag() != Tag::Array || Array::length(agent, pair.heap_index()) != 2) return false;
        if (!plain_array_elements(agent, pair)) return false;
    }
    // Nothing below allocates element storage, so the spans stay valid.
    for (Value pair : *outer) {
        const Value key = Array::element(agent, pair.heap_index(), 0);
        const Value value = Array::element(agent, pair.heap_index(), 1);
        // Pairs are written in array order, so with a repeated key the last value wins: [[1, "a"],
        // [1, "b"]] leaves 1 with "b".
        map_set_entry(agent, map, key, value);
    }
    return true;
}

// --- grouping ---------------------------------------------------------------

enum class GroupKeys : uint8_t { Zero, Property };

// GroupBy: the groups in the order their keys were first seen, as a Map
// from each key to an Array of its values. The Map is the group index while
// the callback runs; the values wait in a rooted list as (group number,
// value) pairs and become the Arrays at the end.
JsResult<Value> group_by(Agent& agent, Value items, Value callback, GroupKeys keys) {
    if (items.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    if (!callback.is_function()) return fail(type_error(agent, messages::kCallbackNotCallable));
    RootScope scope(agent);
    const ScopedValue function = ScopedValue::scope(agent, callback);
    const ScopedValue groups = ScopedValue::scope(agent, map_value(map_create(agent)));
    // This list has to be taken back on every way out from here, errors included, which is why the
    // returns below go through abandon or call take themselves.
    const ScopedValueVec arrivals = ScopedValueVec::from_vec(agent, {});
    JsResult<BuiltinIterator> record = get_iterator_for_builtin(agent, items);
    if (!record) {
        arrivals.take(agent);
        return fail(record.error());
    }
    const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
    const ScopedValue next = ScopedValue::scope(agent, record->next);
    // Does not close the iterator. A failed step is passed on as it is, while failures of the
    // callback or the key conversion are wrapped in iterator_close_with_error by the code that
    // meets them.
    auto abandon = [&](JsError error) {
        arrivals.take(agent);
        return fail(error);
    };
    for (uint32_t k = 0;; ++k) {
        // A scope for each turn releases that turn's roots, so their number does not grow with the
        // number of items.
        RootScope step(agent);
        JsResult<std::optional<Value>> item =
            iterator_step_value(agent, BuiltinIterator{iterator.get(agent), next.get(agent)});
        if (!item) return abandon(item.error());
        if (!*item) break;
        // Rooted before the callback runs, because the value is needed again afterwards, when it
        // joins the list.
        const ScopedValue value = ScopedValue::scope(agent, **item);
        Value args[2] = {**item, Value::integer(k)};
        JsResult<Value> key = call(agent, function.get(agent), Value::undefined(), args);
        if (!key)
            return abandon(iterator_close_with_error(agent, iterator.get(agent), key.error()));
        Value group_key = *key;
        // Converting here makes 1 and "1" the same group for Object.groupBy, while Map.groupBy
        // keeps them apart. The conversion can run script and fail, so its error closes the
        // iterator too.
        if (keys == GroupKeys::Property) {
            JsResult<PropertyKey> converted = property_key(agent, *key);
            if (!converted)
                return abandon(
                    iterator_close_with_error(agent, iterator.get(agent), converted.error()));
            group_key = converted->value;
        }
        // Read from the root on each turn, after the callback and the conversion, either of which
        // can collect.
        const MapIndex map{groups.get(agent).heap_index()};
        // Done before both the lookup and the store so that they agree on the key: a callback
        // answering 0 and then -0 fills one group.
        group_key = normalize_map_key(agent, group_key);
        Value number = map_get(agent, map, group_key);
        // Stored values are group numbers, so undefined can only mean a new key. The size before
        // the insertion becomes its number: the keys a, b, a get 0, 1, 0.
        if (number.is_undefined()) {
            number = Value::integer(map_size(agent, map));
            map_set_entry(agent, map, group_key, number);
        }
        arrivals.push(agent, number);
        arrivals.push(agent, value.get(agent));
        // Stops at item 4294967295, when k is 4294967294, so that the counter cannot wrap and hand
        // the callback an index twice.
        if (k + 1 == UINT32_MAX)
            return abandon(iterator_close_with_error(
                agent, iterator.get(agent), type_error(agent, messages::kMaximumArraySize253)));
    }
    // No script runs from here on: the values can be held unrooted.
    const std::vector<Value> pairs = arrivals.take(agent);
    const MapIndex map{groups.get(agent).heap_index()};
    // Group numbers run from 0 to the size less one, so each of them is an index into lists.
    std::vector<std::vector<Value>> lists(map_size(agent, map));
    // Even slots hold the number and odd slots the value: 0, x, 1, y, 0, z gives the lists x, z
    // and y, each in order of arrival.
    for (size_t i = 0; i < pairs.size(); i += 2)
        lists[size_t(pairs[i].signed_payload())].push_back(pairs[i + 1]);
    std::vector<Value> arrays;
    arrays.reserve(lists.size());
    for (const std::vector<Value>& list : lists)
        arrays.push_back(create_array_from_list(agent, list));
    std::vector<Value>& values = agent.heap.maps[map].values;
    // Replaces each group number by its Array in place, which keeps the order of the keys. Script
    // has not had access to this Map and no entry was deleted, so every slot still holds a number.
    for (Value& slot : values) slot = arrays[size_t(slot.signed_payload())];
    return groups.get(agent);
}

}  // namespace

// Gives the elements as a span if each index below the length is a plain value in storage; holes,
// descriptors or a short store give none. The span points into the heap's storage, so it must not
// be used after element storage has been allocated.
std::optional<std::span<Value>> plain_array_elements(Agent& agent, Value array) {
    const ElementsVector v = agent.heap.arrays.elements(ArrayIndex{array.heap_index()});
    // An empty array counts as plain and gives an empty span, which callers must tell apart from
    // none. Tested first, as the class check below would otherwise turn it away.
    if (v.len == 0) return std::span<Value>{};
    if (is_empty_class(v.cls) || agent.heap.elements.values(v.cls).has_descriptors_bit(v.index))
        return std::nullopt;
    std::span<Value> slots = Array::stored_elements(agent, array.heap_index());
    // Fewer stored slots than the length means that the tail is missing: an array of length 5 with
    // 3 slots is not plain.
    if (slots.size() != v.len) return std::nullopt;
    // An empty slot is a hole, and reading a hole goes on to the prototype chain, which a direct
    // copy would miss.
    for (Value slot : slots)
        if (slot.is_empty()) return std::nullopt;
    return slots;
}

namespace {

// The loop the collection constructors share: every value of the iterable
// goes to `add_one` (with the rooted collection and adder), whose error
// closes the iterator.
template <class AddOne>
JsResult<Value> fill_from_iterable(Agent& agent, Value collection, Value iterable, Value adder,
                                   AddOne&& add_one) {
    RootScope scope(agent);
    const ScopedValue target = ScopedValue::scope(agent, collection);
    const ScopedValue add = ScopedValue::scope(agent, adder);
    JsResult<BuiltinIterator> record = get_iterator_for_builtin(agent, iterable);
    // No iterator exists yet at this point, so there is nothing to close.
    KORVA_RETURN_IF_ERROR(record);
    const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
    const ScopedValue next = ScopedValue::scope(agent, record->next);
    for (;;) {
        // Drops the roots that add_one creates for its item before the next turn.
        RootScope step(agent);
        JsResult<std::optional<Value>> item =
            iterator_step_value(agent, BuiltinIterator{iterator.get(agent), next.get(agent)});
        // An error from the iterator's own step is returned without closing it; only a failure of
        // add_one, below, does that.
        KORVA_RETURN_IF_ERROR(item);
        if (!*item) return target.get(agent);
        if (JsResult<> added = add_one(**item, target, add); !added)
            return fail(iterator_close_with_error(agent, iterator.get(agent), added.error()));
    }
}

}  // namespace

// Reads "0" and then "1" from each item with ordinary gets, so getters run in that order, and
// passes both to the adder with the collection as its this value. This is the general route for
// pairs that cannot be copied directly.
JsResult<Value> add_entries_from_iterable(Agent& agent, Value collection, Value iterable,
                                          Value adder) {
    return fill_from_iterable(
        agent, collection, iterable, adder,
        [&](Value item, const ScopedValue& target, const ScopedValue& add) -> JsResult<> {
            // A primitive item is an error here, and the shared loop then closes the iterator.
            if (!item.is_object())
                return fail(type_error(agent, messages::kInvalidIteratorNextReturnValue));
            // The first get can run a getter and collect, so the second reads the item through
            // this root; the key is rooted across the second get for the same reason.
            const ScopedValue entry = ScopedValue::scope(agent, item);
            JsResult<Value> k = get(agent, item, PropertyKey{Value::integer(0)});
            KORVA_RETURN_IF_ERROR(k);
            const ScopedValue key = ScopedValue::scope(agent, *k);
            JsResult<Value> v = get(agent, entry.get(agent), PropertyKey{Value::integer(1)});
            KORVA_RETURN_IF_ERROR(v);
            Value args[2] = {key.get(agent), *v};
            JsResult<Value> added = call(agent, add.get(agent), target.get(agent), args);
            KORVA_RETURN_IF_ERROR(added);
            return {};
        });
}

// For adders of one argument: the item is passed on unexamined. It needs no root in the callback,
// being used at once in the call.
JsResult<Value> add_values_from_iterable(Agent& agent, Value collection, Value iterable,
                                         Value adder) {
    return fill_from_iterable(
        agent, collection, iterable, adder,
        [&](Value item, const ScopedValue& target, const ScopedValue& add) -> JsResult<> {
            Value args[1] = {item};
            JsResult<Value> added = call(agent, add.get(agent), target.get(agent), args);
            KORVA_RETURN_IF_ERROR(added);
            return {};
        });
}

// --- the constructor and the statics ------------------------------------------

JsResult<Value> map_constructor(Agent& agent, Value, std::span<Value> arguments, Value new_target) {
    // An empty or undefined NewTarget means that Map was called without new.
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kConstructorMapRequiresNew));
    if (!new_target.is_function())
        return fail(type_error(agent, messages::kFunctionProxiesNotYetSupported));
    const Value iterable = argument(arguments, 0);
    // Returns before the adder is looked up, so new Map() works even if Map.prototype.set has been
    // replaced by something that cannot be called.
    if (iterable.is_undefined_or_null()) return map_from_constructor(agent, new_target);
    RootScope scope(agent);
    // Needed because both making the Map and reading its set property can run script before the
    // iterable is used.
    const ScopedValue source = ScopedValue::scope(agent, iterable);
    JsResult<Value> made = map_from_constructor(agent, new_target);
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue map = ScopedValue::scope(agent, *made);
    // Looked up once on the new Map itself, so a subclass's set is found through the prototype and
    // the same function serves all entries.
    JsResult<Value> adder = get(agent, *made, intrinsic_key(agent, "set"));
    KORVA_RETURN_IF_ERROR(adder);
    if (!adder->is_function())
        return fail(type_error(agent, messages::kMapPrototypeSetNotCallable));
    const Value target = map.get(agent);
    if (target.tag() != Tag::Map) panic("target is still of the type that was passed in");
    // False guarantees that nothing was written, so the loop below can start from the first item.
    // The adder may stay unrooted up to there: the direct copy runs no script, and the loop roots
    // it on entry.
    if (add_entries_from_pairs(agent, MapIndex{target.heap_index()}, source.get(agent), *adder))
        return target;
    return add_entries_from_iterable(agent, target, source.get(agent), *adder);
}

// Keys stay the values the callback returned, apart from normalization, so objects can name
// groups.
JsResult<Value> map_group_by(Agent& agent, Value, std::span<Value> arguments, Value) {
    return group_by(agent, argument(arguments, 0), argument(arguments, 1), GroupKeys::Zero);
}

// Groups under property keys, then moves the groups into an object with a null prototype, so that
// a group named "toString" meets nothing inherited.
JsResult<Value> object_group_by(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> grouped =
        group_by(agent, argument(arguments, 0), argument(arguments, 1), GroupKeys::Property);
    KORVA_RETURN_IF_ERROR(grouped);
    // Defining data properties on a fresh ordinary object runs no script,
    // so nothing here can collect.
    const Value object = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    const MapIndex map{grouped->heap_index()};
    for (std::optional<uint32_t> p = map_next_position(agent, map, 0); p;
         p = map_next_position(agent, map, *p + 1)) {
        const MapRecord record = agent.heap.maps[map];
        // group_by has already converted the keys, so wrapping them is enough and no conversion
        // runs again.
        const PropertyKey key{record.keys[*p]};
        const Value elements = record.values[*p];
        if (auto made = create_data_property_or_throw(agent, object, key, elements); !made)
            return fail(made.error());
    }
    return object;
}

// --- Map.prototype ------------------------------------------------------------

JsResult<Value> map_prototype_clear(Agent& agent, Value this_value, std::span<Value>, Value) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    map_clear(agent, *map);
    return Value::undefined();
}

JsResult<Value> map_prototype_delete(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    return Value::boolean(map_delete(agent, *map, argument(arguments, 0)));
}

JsResult<Value> map_prototype_entries(Agent& agent, Value this_value, std::span<Value>, Value) {
    // Kind 2 is the case map_iterator_step falls through to, yielding [key, value] Arrays.
    return make_map_iterator(agent, this_value, 2);
}

JsResult<Value> map_prototype_keys(Agent& agent, Value this_value, std::span<Value>, Value) {
    return make_map_iterator(agent, this_value, 0);
}

JsResult<Value> map_prototype_values(Agent& agent, Value this_value, std::span<Value>, Value) {
    return make_map_iterator(agent, this_value, 1);
}

// Keeps only a position between calls, not a list of entries, so the callback may change the Map:
// an entry added behind the current one is still visited, and one deleted before its turn is
// passed over.
JsResult<Value> map_prototype_for_each(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    JsResult<MapIndex> checked = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(checked);
    const Value callback = argument(arguments, 0);
    if (!callback.is_function())
        return fail(type_error(agent, messages::kCallbackFunctionParameterNotCallable));
    RootScope scope(agent);
    const ScopedValue function = ScopedValue::scope(agent, callback);
    const ScopedValue map = ScopedValue::scope(agent, this_value);
    const ScopedValue this_argument = ScopedValue::scope(agent, argument(arguments, 1));
    for (uint32_t p = 0;;) {
        const Value current = map.get(agent);
        if (current.tag() != Tag::Map) panic("Map.prototype.forEach: the rooted Map changed kind");
        const MapIndex index{current.heap_index()};
        std::optional<uint32_t> position = map_next_position(agent, index, p);
        if (!position) return Value::undefined();
        // Fetched again on every turn, since the callback may have changed the Map's storage.
        const MapRecord record = agent.heap.maps[index];
        // The callback takes the value before the key, the reverse of the order in which entries
        // are written.
        Value args[3] = {record.values[*position], record.keys[*position], current};
        if (args[0].is_empty()) panic("a Map entry without a value");
        JsResult<Value> called = call(agent, function.get(agent), this_argument.get(agent), args);
        KORVA_RETURN_IF_ERROR(called);
        // Continues after the position just visited, not after a count of entries: if position 3
        // was found from 1, the next search starts at 4.
        p = *position + 1;
    }
}

JsResult<Value> map_prototype_get(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    // A missing key and a key stored with undefined both answer undefined; only has tells them
    // apart.
    return map_get(agent, *map, argument(arguments, 0));
}

JsResult<Value> map_prototype_has(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    return Value::boolean(map_has(agent, *map, argument(arguments, 0)));
}

JsResult<Value> map_prototype_set(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    map_set_entry(agent, *map, argument(arguments, 0), argument(arguments, 1));
    // Answering the receiver allows chained calls. The same function is the behaviour that
    // add_entries_from_pairs looks for before it bypasses the adder.
    return this_value;
}

JsResult<Value> map_prototype_size(Agent& agent, Value this_value, std::span<Value>, Value) {
    JsResult<MapIndex> map = this_map(agent, this_value);
    KORVA_RETURN_IF_ERROR(map);
    return Value::integer(map_size(agent, *map));
}

// --- %MapIteratorPrototype% ---------------------------------------------------

std::optional<Value> map_iterator_step(Agent& agent, Value iterator) {
    // The caller must have checked the tag, as map_iterator_prototype_next does; the index is used
    // here without a test.
    MapIteratorRecord& it =
        agent.heap.exotics.map_iterators[HeapIndex<MapIteratorKind>{iterator.heap_index()}];
    // Zero marks a finished iterator, which no real Map can have because indices are one-based.
    // Clearing the field at the end makes that state final: entries added later do not revive the
    // iterator.
    if (it.map == 0) return std::nullopt;
    const MapIndex map{it.map};
    std::optional<uint32_t> position = map_next_position(agent, map, it.next_index);
    if (!position) {
        it.map = 0;
        return std::nullopt;
    }
    // The position is advanced and the kind read before the pair's Array is created, so the
    // reference into the iterator table is not used after that allocation.
    it.next_index = *position + 1;
    const uint8_t kind = it.kind;
    const MapRecord record = agent.heap.maps[map];
    const Value key = record.keys[*position];
    const Value value = record.values[*position];
    if (value.is_empty()) panic("a Map entry without a value");
    if (kind == 0) return key;
    if (kind == 1) return value;
    const Value pair[2] = {key, value};
    return create_array_from_list(agent, pair);
}

JsResult<Value> map_iterator_prototype_next(Agent& agent, Value this_value, std::span<Value>,
                                            Value) {
    if (this_value.tag() != Tag::MapIterator)
        return fail(type_error(agent, messages::kMapIteratorExpected));
    const std::optional<Value> step = map_iterator_step(agent, this_value);
    // None becomes a result with undefined and done true. A stored undefined is still a step, so
    // it is reported with done false.
    return create_iter_result_object(agent, current_realm(agent), step.value_or(Value::undefined()),
                                     !step);
}

}  // namespace korva
