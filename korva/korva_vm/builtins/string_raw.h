#pragma once
// String.raw: the raw strings of a template object joined with the
// substitutions between them.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

JsResult<Value> string_raw(Agent& agent, Value this_value, std::span<Value> arguments,
                           Value new_target);

}  // namespace korva
