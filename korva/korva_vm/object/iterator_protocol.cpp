#include "korva/korva_vm/object/iterator_protocol.h"

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

JsError type_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

PropertyKey return_key(Agent& agent) { return PropertyKey::from_string(String::from_str(agent, "return")); }

// GetMethod(iterator, "return") and its call with no arguments; nothing
// when there is no method.
JsResult<std::optional<Value>> call_return(Agent& agent, Value iterator) {
    RootScope scope(agent);
    ScopedValue root = ScopedValue::scope(agent, iterator);
    JsResult<std::optional<Value>> method = get_method(agent, iterator, return_key(agent));
    if (!method) return fail(method.error());
    if (!*method) return std::optional<Value>{};
    JsResult<Value> r = call(agent, **method, root.get(agent), {});
    if (!r) return fail(r.error());
    return std::optional<Value>{*r};
}

}  // namespace

JsResult<Value> iterator_next(Agent& agent, Value iterator, Value next_method, std::optional<Value> argument) {
    Value arg = argument ? *argument : Value::undefined();
    JsResult<Value> r = call_value(agent, next_method, iterator,
                                   argument ? std::span<Value>(&arg, 1) : std::span<Value>());
    if (!r) return r;
    if (!r->is_object()) return fail(type_error(agent, "The iterator result was not an object"));
    return r;
}

JsResult<Value> iterator_close_with_value(Agent& agent, Value iterator, Value completion) {
    RootScope scope(agent);
    ScopedValue kept = ScopedValue::scope(agent, completion);
    JsResult<std::optional<Value>> r = call_return(agent, iterator);
    if (!r) return fail(r.error());
    if (*r && !(*r)->is_object()) return fail(type_error(agent, "Invalid iterator 'return' method return value"));
    return kept.get(agent);
}

JsError iterator_close_with_error(Agent& agent, Value iterator, JsError error) {
    RootScope scope(agent);
    ScopedValue kept = ScopedValue::scope(agent, error.value);
    (void)call_return(agent, iterator);
    return JsError{kept.get(agent)};
}

}  // namespace korva
