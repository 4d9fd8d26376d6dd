#pragma once
// Own data properties copied out of an object: the key and value pairs of
// its enumerable string-keyed properties, and the fresh object of an
// object-rest pattern; with them CreateDataPropertyOrThrow on an ordinary
// object and the garbage-free CreateDataProperty of an Array.
#include <cstdint>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_results.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// EnumerableOwnProperties(object, key+value): one two-element Array per
// enumerable own string key, in [[OwnPropertyKeys]] order. Plain data
// properties are read without script; from the first key that needs
// script on, the lists are rooted and the full methods run.
JsResult<std::vector<Value>> enumerable_own_entries(Agent& agent, Value object);

// CopyDataProperties onto a new ordinary object in the running realm's
// %Object.prototype%, leaving out the keys of `excluded` (which is taken
// back and dropped on every way out). The properties read without script
// make the object at once with its final shape; the rest are defined one
// by one through the full methods.
JsResult<Value> copy_data_properties_into_object(Agent& agent, Value source,
                                                 ScopedPropertyKeySet excluded);

// CopyDataProperties into the ordinary object `target` with nothing
// excluded (a spread in an object literal): undefined and null copy
// nothing; a plain source is adopted whole when the target is still empty;
// else key by key, without script as far as it goes, then through the full
// methods. An error leaves what was copied before it.
JsResult<> copy_data_properties(Agent& agent, Value target, Value source);

// CreateDataPropertyOrThrow on an ordinary object: a refused definition is
// TypeError "Could not create property '<key>'.".
JsResult<> ordinary_create_data_property(Agent& agent, Value object, PropertyKey key, Value value);

// CreateDataProperty on an Array without script (break: the full
// definition must act).
TryResult<bool> array_try_create_data_property(Agent& agent, uint32_t array, PropertyKey key,
                                               Value value);

}  // namespace korva
