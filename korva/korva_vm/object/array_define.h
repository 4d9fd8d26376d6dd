#pragma once
// [[DefineOwnProperty]] and [[GetOwnProperty]] of arrays over their element
// storage: "length" (ArraySetLength), array indexes (elements with their
// attributes in the storage's descriptor map) and every other key on the
// backing object.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_results.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// The array's own property `key`: "length", an element, or a property of
// its backing object. Never runs script.
std::optional<PropertyDescriptor> array_get_own_property(Agent& agent, uint32_t array, PropertyKey key);

// The full definition: a new "length" goes through ToUint32 and ToNumber
// (RangeError "invalid array length" when they differ); storage that cannot
// grow is RangeError "Out of memory: array storage could not grow".
JsResult<bool> array_define_own_property(Agent& agent, uint32_t array, PropertyKey key,
                                         const PropertyDescriptor& descriptor);
// The definition without script or collection: break for a "length" that
// is not a number or not a valid length, and for storage that cannot grow.
TryResult<bool> array_try_define_own_property(Agent& agent, uint32_t array, PropertyKey key,
                                              const PropertyDescriptor& descriptor);
// ArraySetLength once the new length is known: shrinking stops above the
// highest non-configurable element (answering false); growing adds holes.
AllocResult<bool> array_set_length(Agent& agent, uint32_t array, uint32_t new_length,
                                   const PropertyDescriptor& descriptor);
// Makes "length" read-only.
void array_set_length_non_writable(Agent& agent, uint32_t array);

}  // namespace korva
