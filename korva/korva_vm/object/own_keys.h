#pragma once
// [[OwnPropertyKeys]] of every kind without running script: array indexes
// ascending, then the other string keys in creation order, then symbols in
// creation order.
#include <optional>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// The keys of the ordinary storage `object` (an ordinary object, an
// arguments object or any backing object), appended to `out`.
void ordinary_own_property_keys(Agent& agent, uint32_t object, std::vector<PropertyKey>& out);

// The own keys of any object but a Proxy, for which it answers none (the
// caller asks the trap instead). Never runs script or collects garbage.
std::optional<std::vector<PropertyKey>> try_own_property_keys(Agent& agent, Value object);

// [[OwnPropertyKeys]] of any object: a Proxy runs its "ownKeys" trap
// (inside a roots scope), which may run script and collect garbage.
JsResult<std::vector<PropertyKey>> own_property_keys(Agent& agent, Value object);

}  // namespace korva
