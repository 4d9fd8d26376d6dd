#pragma once
// The Promise constructor, its statics and %Promise.prototype% methods,
// the combinators and the element step of their groups. Only the current
// realm's %Promise% is accepted as a constructor: the engine does not
// support subclassing Promise.
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;
struct PromiseReactionHandler;

#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// The constructor and its statics (promise_constructor.cpp)
KORVA_BUILTIN(promise_constructor);
KORVA_BUILTIN(promise_resolve_static);
KORVA_BUILTIN(promise_reject_static);
KORVA_BUILTIN(promise_try);
KORVA_BUILTIN(promise_with_resolvers);

// %Promise.prototype% (promise_constructor.cpp)
KORVA_BUILTIN(promise_prototype_then);
KORVA_BUILTIN(promise_prototype_catch);
KORVA_BUILTIN(promise_prototype_finally);

// The combinators (promise_combinators.cpp)
KORVA_BUILTIN(promise_all);
KORVA_BUILTIN(promise_all_settled);
KORVA_BUILTIN(promise_any);
KORVA_BUILTIN(promise_race);

#undef KORVA_BUILTIN

// Whether the value is the current realm's %Promise%.
bool is_intrinsic_promise(Agent& agent, Value constructor);
// Error "Promise subclassing is not supported".
JsError promise_subclassing_error(Agent& agent);
// The this value of a static: TypeError "Expected the this value to be a
// constructor." for anything but a constructor, the subclassing Error for
// a constructor other than %Promise%.
JsResult<> check_promise_this(Agent& agent, Value this_value);

// The element step of a combinator's group, run by the reaction job of an
// input promise that settled (`element` is the reaction's handler).
void promise_group_element(Agent& agent, const PromiseReactionHandler& element, Value argument,
                           bool rejected);

}  // namespace korva
