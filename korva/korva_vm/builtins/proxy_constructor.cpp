// The Proxy constructor and Proxy.revocable.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/proxy.h"

namespace korva {

// Makes a proxy from a target and a handler, and refuses the revocable form outright. The
// constructor tests in a fixed order: a missing new target (a plain call) first, then the target,
// then the handler, so when both arguments are bad the target's error is the one reported. Only
// when both are objects does create_proxy run.
JsResult<Value> proxy_constructor(Agent& agent, Value, std::span<Value> arguments,
                                  Value new_target) {
    if (new_target.is_empty())
        return fail(type_error(agent, messages::kCallingBuiltinProxyConstructorWithout));
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(type_error(agent, messages::kProxyTargetObject));
    const Value handler = argument(arguments, 1);
    if (!handler.is_object()) return fail(type_error(agent, messages::kProxyHandlerObject));
    return create_proxy(agent, target, handler);
}

// Revocable proxies are not offered: every call is refused.
JsResult<Value> proxy_revocable(Agent& agent, Value, std::span<Value>, Value) {
    return fail(throw_exception_with_static_message(agent, ExceptionType::Error,
                                                    messages::kProxyRevocableNotImplemented));
}

}  // namespace korva
