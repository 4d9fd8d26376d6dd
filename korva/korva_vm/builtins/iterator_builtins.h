/*
 * Declares the native entry points of the Iterator constructor and its prototype, which share one
 * call signature so that the engine can invoke them alike.
 */
#pragma once
// The Iterator constructor and the methods of %Iterator.prototype%.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// Spells the shared signature once; it is undefined again below so that the name does not leak
// into including files.
#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// iterator_constructor.cpp
KORVA_BUILTIN(iterator_constructor);

// iterator_prototype.cpp
KORVA_BUILTIN(iterator_prototype_every);
KORVA_BUILTIN(iterator_prototype_find);
KORVA_BUILTIN(iterator_prototype_for_each);
KORVA_BUILTIN(iterator_prototype_some);
KORVA_BUILTIN(iterator_prototype_reduce);
KORVA_BUILTIN(iterator_prototype_to_array);
KORVA_BUILTIN(iterator_prototype_get_to_string_tag);
KORVA_BUILTIN(iterator_prototype_set_to_string_tag);

#undef KORVA_BUILTIN

}  // namespace korva
