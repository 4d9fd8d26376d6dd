#pragma once
// The global eval function: an indirect eval of its first argument through
// the Agent's PerformEval (the script drivers install it).
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

JsResult<Value> global_eval(Agent& agent, Value this_value, std::span<Value> arguments,
                            Value new_target);

}  // namespace korva
