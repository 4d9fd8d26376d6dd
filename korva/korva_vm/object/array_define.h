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
std::optional<PropertyDescriptor> array_get_own_property(Agent& agent, uint32_t array,
                                                         PropertyKey key);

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
// `array.length = value` where nothing can tell it from [[Set]]: an Integer
// that is a valid length, no more than the growth that needs no heap-limit
// check past the present length, over a writable "length" and plain
// elements (a shrink then stops nowhere). False leaves the array as it was.
bool array_try_put_length(Agent& agent, uint32_t array, Value value);

// No element of the array has attributes other than the default or is an
// accessor (its storage has no descriptor map), and none is kept on the
// backing object (the array is not sparse).
bool array_has_plain_elements(Agent& agent, uint32_t array);
// The array's prototype chain is the %Array.prototype% of the home realm
// (without a backing object) or of the running realm (without elements),
// then that realm's %Object.prototype% (without integer keys), then null.
// Without a backing object on the array and with no integer key ever added
// to a prototype's own shape, a few loads.
bool array_prototypes_hold_no_elements(Agent& agent, uint32_t array);
// Appends `value` as a plain element at "length" where nothing can tell
// the append from the full algorithm: a writable "length" over storage that
// holds every slot below it, plain elements, an extensible array that is no
// prototype itself, and a chain that holds no elements. False leaves the
// array as it was (also when the storage cannot grow, which the full path
// then reports).
bool array_try_append_element(Agent& agent, uint32_t array, Value value);
// [[Set]] of element `index`, which the array does not have, where nothing
// can tell the store from the full algorithm: a hole that the storage holds
// below "length" under the conditions above, or the append above (charged
// as [[Set]] charges a new element). False leaves the array as it was.
bool array_try_store_new_element(Agent& agent, uint32_t array, uint32_t index, Value value);

}  // namespace korva
