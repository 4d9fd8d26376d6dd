#pragma once
// [[GetPrototypeOf]] and [[SetPrototypeOf]] of every object kind, and the
// one set-prototype algorithm that every kind but Proxy and the module
// namespace shares. A prototype (null: nothing) is carried as an optional
// object, as `Object::internal_prototype` answers it.
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// [[GetPrototypeOf]]: a Proxy runs its "getPrototypeOf" trap inside a roots
// scope, a module namespace answers null, every other kind its slot.
JsResult<std::optional<Value>> internal_get_prototype_of(Agent& agent, Value object);
// [[SetPrototypeOf]]: a Proxy runs its "setPrototypeOf" trap, a module
// namespace accepts only null (and keeps it), every other kind goes through
// `ordinary_set_prototype_of`. `prototype` must be an object or nothing.
JsResult<bool> internal_set_prototype_of(Agent& agent, Value object,
                                         std::optional<Value> prototype);
// OrdinarySetPrototypeOf: false for a non-extensible object asked for
// another prototype, or for a cycle (a chain is not followed past a Proxy or
// a module namespace). The new prototype gets a unique shape; when `object`
// itself has one (it serves as a prototype), the lookup-cache ways that its
// change makes wrong are rewritten. Never runs script or collects; a
// refused allocation of that shape is the RangeError of a failed allocation,
// with nothing changed.
JsResult<bool> ordinary_set_prototype_of(Agent& agent, Value object,
                                         std::optional<Value> prototype);

}  // namespace korva
