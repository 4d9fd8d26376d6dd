#pragma once
// The abstract operations on objects that builtins, the interpreter and the
// embedding call: Get (garbage-free first), GetV, GetMethod, Invoke,
// HasProperty, LengthOfArrayLike. Call and Call on any value are the
// calls' own (env/function_call.h).
#include <optional>
#include <span>
#include <type_traits>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

JsResult<Value> get(Agent& agent, Value object, PropertyKey key);
// GetV: primitives read from their prototype with themselves as receiver;
// strings answer "length" and their code units first.
JsResult<Value> get_v(Agent& agent, Value value, PropertyKey key);
// GetMethod: undefined and null give nothing, a function kind itself,
// anything else TypeError "not a function".
JsResult<std::optional<Value>> get_method(Agent& agent, Value object, PropertyKey key);
JsResult<std::optional<Value>> get_method_of_value(Agent& agent, Value value, PropertyKey key);
JsResult<Value> invoke(Agent& agent, Value value, PropertyKey key, std::span<Value> arguments);
// [[HasProperty]] of the kinds with records here, walking the chain in a
// loop; a Proxy goes to the installed table's has_property.
JsResult<bool> has_property(Agent& agent, Value object, PropertyKey key);
// LengthOfArrayLike: ToLength(Get(object, "length")).
JsResult<int64_t> length_of_array_like(Agent& agent, Value object);

// The object a read on `value` starts from (GetV's choice): the object
// itself, or the realm prototype of a primitive; undefined and null throw
// ToObject's TypeError. A string's own answer is returned in `own`.
JsResult<Value> read_start(Agent& agent, Value value, PropertyKey key, std::optional<Value>& own);

// The answers a string value gives itself: "length" in UTF-16 units, and
// the one-unit string at an integer index inside it.
std::optional<Value> string_own_property(Agent& agent, Value string, PropertyKey key);

// ArgumentsList::with_scoped: runs `inner` with `arguments` kept as a
// rooted list, then copies the (possibly renumbered) values back.
void with_rooted_arguments_run(Agent& agent, std::span<Value> arguments, void (*inner)(void*),
                               void* data);
template <class F>
void with_rooted_arguments(Agent& agent, std::span<Value> arguments, F&& inner) {
    with_rooted_arguments_run(
        agent, arguments, [](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); },
        &inner);
}

}  // namespace korva
