/*
 * Declares the native function behind the DataView constructor, which needs a new target and an
 * ArrayBuffer argument.
 */
#pragma once
// The DataView constructor.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

JsResult<Value> data_view_constructor(Agent& agent, Value this_value, std::span<Value> arguments,
                                      Value new_target);

}  // namespace korva
