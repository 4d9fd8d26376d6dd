#pragma once
// Making arrays: ArrayCreate (the element storage class chosen from the
// capacity, large stores first tested against the heap limit) and
// CreateArrayFromList.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// A new array of `length` with room for `capacity` elements, all holes.
// `prototype` absent: the running realm's %Array.prototype%. An array
// without a backing object takes the home realm's %Array.prototype%; any
// other prototype gets a backing object that carries it. Capacities above
// 4096 are tested against the heap limit (8 bytes an element).
JsResult<Value> array_create(Agent& agent, uint32_t length, uint32_t capacity,
                             std::optional<Value> prototype = std::nullopt);

// A new array of %Array.prototype% holding `values` in order, written into
// its storage as it is made and charged as `charge_element_slots` does: the
// array `array_create(values.size(), values.size())` gives once filled.
JsResult<Value> array_of_values(Agent& agent, std::span<const Value> values);

// Charges `count` element slots that a fresh array's storage was filled
// with at once, as a property write charges its slot; the charge stops below
// the counter's ceiling.
void charge_element_slots(Agent& agent, uint64_t count);

// A new array holding `values` in order, its slots charged. Never fails: when the storage
// cannot be had, the agent is put on the way to termination (out of
// memory) and an empty array is answered.
Value create_array_from_list(Agent& agent, std::span<const Value> values);

// `create_array_from_list` of `elements` with its backing object made at
// once: an ordinary object of `shape` holding `named` (the shape's keys'
// values, in order, data properties with the default attributes), which
// also gives the array its prototype. What defining those properties on the
// fresh array makes, without the defines.
Value create_array_with_named_values(Agent& agent, std::span<const Value> elements, uint32_t shape,
                                     std::span<const Value> named);

}  // namespace korva
