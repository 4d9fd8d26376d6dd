#pragma once
// The behaviours of the keyed collections that the realm's tables bind:
// the Map and Set constructors, their prototypes and iterators, the set
// methods, and the grouping statics Map.groupBy and Object.groupBy.
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

#define KORVA_COLLECTION_BUILTIN(name)                                               \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// Map (map_objects.cpp)
KORVA_COLLECTION_BUILTIN(map_constructor);
KORVA_COLLECTION_BUILTIN(map_group_by);
KORVA_COLLECTION_BUILTIN(map_prototype_clear);
KORVA_COLLECTION_BUILTIN(map_prototype_delete);
KORVA_COLLECTION_BUILTIN(map_prototype_entries);
KORVA_COLLECTION_BUILTIN(map_prototype_for_each);
KORVA_COLLECTION_BUILTIN(map_prototype_get);
KORVA_COLLECTION_BUILTIN(map_prototype_has);
KORVA_COLLECTION_BUILTIN(map_prototype_keys);
KORVA_COLLECTION_BUILTIN(map_prototype_set);
KORVA_COLLECTION_BUILTIN(map_prototype_size);
KORVA_COLLECTION_BUILTIN(map_prototype_values);
KORVA_COLLECTION_BUILTIN(map_iterator_prototype_next);

// Set (set_objects.cpp)
KORVA_COLLECTION_BUILTIN(set_constructor);
KORVA_COLLECTION_BUILTIN(set_prototype_add);
KORVA_COLLECTION_BUILTIN(set_prototype_clear);
KORVA_COLLECTION_BUILTIN(set_prototype_delete);
KORVA_COLLECTION_BUILTIN(set_prototype_difference);
KORVA_COLLECTION_BUILTIN(set_prototype_entries);
KORVA_COLLECTION_BUILTIN(set_prototype_for_each);
KORVA_COLLECTION_BUILTIN(set_prototype_has);
KORVA_COLLECTION_BUILTIN(set_prototype_intersection);
KORVA_COLLECTION_BUILTIN(set_prototype_is_disjoint_from);
KORVA_COLLECTION_BUILTIN(set_prototype_is_subset_of);
KORVA_COLLECTION_BUILTIN(set_prototype_is_superset_of);
KORVA_COLLECTION_BUILTIN(set_prototype_size);
KORVA_COLLECTION_BUILTIN(set_prototype_symmetric_difference);
KORVA_COLLECTION_BUILTIN(set_prototype_union);
KORVA_COLLECTION_BUILTIN(set_prototype_values);
KORVA_COLLECTION_BUILTIN(set_iterator_prototype_next);

#undef KORVA_COLLECTION_BUILTIN

// One step of a MapIterator or SetIterator object: the next key, value or
// [key, value] entry by the iterator's kind (an entry is a new Array), or
// none once the walk is past the last entry, which then drops its
// collection. Entries removed before they are reached are skipped. Runs no
// script and no collection.
std::optional<Value> map_iterator_step(Agent& agent, Value iterator);
std::optional<Value> set_iterator_step(Agent& agent, Value iterator);

// The elements of an Array that the constructors' fast paths may read in
// place: every slot below "length" present and a plain data element. None
// for holes, accessors or other attributes. Valid until the element storage
// changes.
std::optional<std::span<Value>> plain_array_elements(Agent& agent, Value array);

// AddEntriesFromIterable for the Map and WeakMap constructors: Get(entry,
// 0) and Get(entry, 1) of every value, then the adder; the iterator is
// closed on an error of those steps. Answers the collection, read back
// from its root.
JsResult<Value> add_entries_from_iterable(Agent& agent, Value collection, Value iterable,
                                          Value adder);
// The loop of the Set and WeakSet constructors: the adder with every value.
JsResult<Value> add_values_from_iterable(Agent& agent, Value collection, Value iterable,
                                         Value adder);

}  // namespace korva
