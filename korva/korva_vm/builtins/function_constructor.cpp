// The Function, GeneratorFunction, AsyncFunction and AsyncGeneratorFunction
// constructors: the arguments split into parameters and body, handed to the
// script compiler's CreateDynamicFunction.
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {

namespace {

// `kind` is handed on unread: the four constructors below pass 0 for Function, 1 for generator, 2
// for async and 3 for async generator functions, and differ in nothing else.
JsResult<Value> dynamic_function(Agent& agent, Value this_value, std::span<Value> arguments,
                                 Value new_target, uint8_t kind) {
    // Without the script drivers there is no compiler to run the text.
    if (!agent.create_dynamic_function)
        return unsupported_builtin(agent, this_value, arguments, new_target);
    // A plain call such as Function("return 1") has an empty new_target. The running constructor
    // then takes its place, so calling and constructing follow the same path.
    const Value constructor = new_target.is_empty() ? active_function(agent) : new_target;
    // With no arguments there is no last one to take as the body, and size() - 1 would wrap
    // around, so this case passes no parameters and an empty body.
    if (arguments.empty())
        return agent.create_dynamic_function(agent, constructor, kind, {}, Value::empty_string());
    // The last argument is the body: ("a", "b", "return a") gives the parameters "a" and "b". A
    // single argument is all body.
    return agent.create_dynamic_function(agent, constructor, kind,
                                         arguments.first(arguments.size() - 1), arguments.back());
}

}  // namespace

JsResult<Value> function_constructor(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value new_target) {
    return dynamic_function(agent, this_value, arguments, new_target, 0);
}
JsResult<Value> generator_function_constructor(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value new_target) {
    return dynamic_function(agent, this_value, arguments, new_target, 1);
}
JsResult<Value> async_function_constructor(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value new_target) {
    return dynamic_function(agent, this_value, arguments, new_target, 2);
}
JsResult<Value> async_generator_function_constructor(Agent& agent, Value this_value,
                                                     std::span<Value> arguments, Value new_target) {
    return dynamic_function(agent, this_value, arguments, new_target, 3);
}

}  // namespace korva
