#pragma once
// [[Set]] of every kind in its full form (`Object::internal_set`) and its
// garbage-free form (`Object::try_set`), both in object/internal_get.h;
// here the pieces other operations call. Both walk the prototype chain in a
// loop, so a chain of any length costs no native recursion.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/object/object_results.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// OrdinarySet of `object`, whose own-property and prototype reads are its
// kind's; its kind's own rules ("length" of functions, an Error's slots) are
// not applied to `object` itself.
JsResult<bool> ordinary_set(Agent& agent, Value object, PropertyKey key, Value value,
                            Value receiver);

// CreateDataProperty without running script.
TryResult<bool> try_create_data_property(Agent& agent, Value object, PropertyKey key, Value value,
                                         uint32_t cache = 0);

}  // namespace korva
