#pragma once
// The behaviours of the weak collections and references that the realm's
// tables bind, and the key rule they share (CanBeHeldWeakly).
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/weak_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// CanBeHeldWeakly: the key of an object, or of a symbol that the global
// registry does not hold; none for every other value.
std::optional<WeakKey> can_be_held_weakly(Agent& agent, Value value);
// TypeError "<value> is not a non-null object or unique symbol".
JsError not_held_weakly_error(Agent& agent, Value value);

#define KORVA_WEAK_BUILTIN(name)                                                     \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

KORVA_WEAK_BUILTIN(weak_map_constructor);
KORVA_WEAK_BUILTIN(weak_map_prototype_delete);
KORVA_WEAK_BUILTIN(weak_map_prototype_get);
KORVA_WEAK_BUILTIN(weak_map_prototype_has);
KORVA_WEAK_BUILTIN(weak_map_prototype_set);
KORVA_WEAK_BUILTIN(weak_set_constructor);
KORVA_WEAK_BUILTIN(weak_set_prototype_add);
KORVA_WEAK_BUILTIN(weak_set_prototype_delete);
KORVA_WEAK_BUILTIN(weak_set_prototype_has);
KORVA_WEAK_BUILTIN(weak_ref_constructor);
KORVA_WEAK_BUILTIN(weak_ref_prototype_deref);
KORVA_WEAK_BUILTIN(finalization_registry_constructor);
KORVA_WEAK_BUILTIN(finalization_registry_prototype_register);
KORVA_WEAK_BUILTIN(finalization_registry_prototype_unregister);

#undef KORVA_WEAK_BUILTIN

}  // namespace korva
