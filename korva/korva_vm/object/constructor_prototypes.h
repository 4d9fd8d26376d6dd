#pragma once
// GetPrototypeFromConstructor and its use on a freshly made object. The
// answer is absent whenever the prototype is the intrinsic default of the
// constructor's realm, so that the new object keeps its kind's default
// without a backing object.
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// The key "prototype" (kept by the Agent until the next collection).
PropertyKey prototype_key(Agent& agent);

// The full form: a "prototype" getter or a Proxy may run script.
JsResult<std::optional<Value>> get_prototype_from_constructor(Agent& agent, Value constructor,
                                                              ProtoIntrinsic default_member);
// The garbage-free form: none when script would have to run; a thrown
// error when the read threw.
std::optional<JsResult<std::optional<Value>>> try_get_prototype_from_constructor(
    Agent& agent, Value constructor, ProtoIntrinsic default_member);
// Gives `object` the prototype `constructor` asks for; a constructor of
// another realm without a prototype object of its own gives its realm's
// default. Answers the object (renumbered if a collection ran).
JsResult<Value> set_prototype_from_constructor(Agent& agent, Value object, Value constructor,
                                               ProtoIntrinsic default_member);

}  // namespace korva
