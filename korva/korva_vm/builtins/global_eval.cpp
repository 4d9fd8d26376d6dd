#include "korva/korva_vm/builtins/global_eval.h"

#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {

JsResult<Value> global_eval(Agent& agent, Value this_value, std::span<Value> arguments,
                            Value new_target) {
    // Without the script drivers there is no compiler to run the text.
    if (!agent.perform_eval) return unsupported_builtin(agent, this_value, arguments, new_target);
    const Value x = arguments.empty() ? Value::undefined() : arguments[0];
    return agent.perform_eval(agent, x, false, false);
}

}  // namespace korva
