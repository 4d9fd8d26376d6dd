#pragma once
// [[Construct]] of the function kinds and IsConstructor over them.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// IsConstructor of a value: a bound function answers for its innermost
// target, a builtin by its record, a script function by its constructor
// status; every other value (a Proxy included) answers false.
bool is_constructor(const Agent& agent, Value function);

// [[Construct]] of a function for which `is_constructor` answered true,
// with `new_target` (a function object). The arguments may be renumbered
// in place by a collection while the construct runs.
JsResult<Value> construct(Agent& agent, Value function, std::span<Value> arguments,
                          Value new_target);

// The completion of a derived constructor whose body answered `result`
// (none counts as undefined): an object stays; another value other than
// undefined gives TypeError "derived class constructor returned invalid
// value <text>"; undefined gives the this value of the constructor's
// function environment (0: none), ReferenceError "Uninitialized this
// binding" while it is unbound.
JsResult<Value> derived_construct_result(Agent& agent, std::optional<Value> result,
                                         uint32_t constructor_env);

// The text of a value in an error message: an object through ToPrimitive
// with hint string (a conversion that throws gives the object's
// Object.prototype.toString kind name), then a Symbol as
// "Symbol(description)" and any other primitive by ToString.
Value value_text_for_message(Agent& agent, Value value);

}  // namespace korva
