#pragma once
// The instanceof operator and OrdinaryHasInstance with its prototype-chain
// walk.
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// InstanceofOperator(value, target).
JsResult<bool> instanceof_operator(Agent& agent, Value value, Value target);
// OrdinaryHasInstance(constructor, value).
JsResult<bool> ordinary_has_instance(Agent& agent, Value constructor, Value value);
// Whether `prototype` is on the prototype chain of `object`; the walk
// counts towards the termination poll.
JsResult<bool> prototype_chain_contains(Agent& agent, Value object, Value prototype);

}  // namespace korva
