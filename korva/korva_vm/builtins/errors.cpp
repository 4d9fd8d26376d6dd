// Error, the native error constructors, AggregateError and
// Error.prototype.toString.
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Defines one of an error's own data properties (writable, not
// enumerable, configurable); a new error never refuses.
void define_error_property(Agent& agent, Value error, PropertyKey key, Value value) {
    // The three flags stand for writable, enumerable and configurable, in that order.
    auto defined = Object::internal_define_own_property(
        agent, error, key, PropertyDescriptor::data(value, true, false, true));
    // Covers both failures, an exception thrown and a plain refusal.
    if (!defined || !*defined) panic("an error refused its own property");
}

// Error(message, options) and the native errors of `kind`.
JsResult<Value> construct_error(Agent& agent, ExceptionType kind, ProtoIntrinsic member,
                                Value message, Value options, Value new_target) {
    RootScope scope(agent);
    // Finding the prototype through new_target and converting the message can both run user code,
    // so the two inputs are held in roots until they are used.
    const ScopedValue message_root = ScopedValue::scope(agent, message);
    const ScopedValue options_root = ScopedValue::scope(agent, options);
    // An empty new_target means a plain call without new; the running constructor then stands in,
    // so both ways create an error.
    const Value target = new_target.is_empty() ? active_function(agent) : new_target;
    ErrorHeapData record;
    record.kind = kind;
    // The object and its prototype come before the message conversion. Scripts can observe this
    // order through a prototype getter on new_target and a toString on the message.
    JsResult<Value> made =
        set_prototype_from_constructor(agent, create_error(agent, record), target, member);
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue error = ScopedValue::scope(agent, *made);
    // An undefined message defines no own property, so reading it falls through to the prototype.
    // An empty string does define one.
    if (!message_root.get(agent).is_undefined()) {
        JsResult<Value> text = to_string(agent, message_root.get(agent));
        KORVA_RETURN_IF_ERROR(text);
        define_error_property(agent, error.get(agent), message_key(), *text);
    }
    // Options that are not an object are ignored without an error.
    if (options_root.get(agent).is_object()) {
        JsResult<bool> has_cause = has_property(agent, options_root.get(agent), cause_key());
        KORVA_RETURN_IF_ERROR(has_cause);
        // Presence decides, not the value: { cause: undefined } still gives the error its own
        // cause property. An inherited cause counts too.
        if (*has_cause) {
            JsResult<Value> cause = get(agent, options_root.get(agent), cause_key());
            KORVA_RETURN_IF_ERROR(cause);
            define_error_property(agent, error.get(agent), cause_key(), *cause);
        }
    }
    return error.get(agent);
}

// IteratorToList over a builtin iterator record.
JsResult<std::vector<Value>> iterable_to_list(Agent& agent, const BuiltinIterator& record) {
    RootScope scope(agent);
    const ScopedValue iterator = ScopedValue::scope(agent, record.iterator);
    const ScopedValue next = ScopedValue::scope(agent, record.next);
    // The values gathered so far must stay rooted, since each step of the iterator can run user
    // code and trigger a collection.
    const ScopedValueVec list = ScopedValueVec::from_vec(agent, {});
    // Takes the values out of the rooted list on the error path too, as the normal return does.
    auto stop = [&](JsError error) -> JsResult<std::vector<Value>> {
        list.take(agent);
        return fail(error);
    };
    for (;;) {
        JsResult<std::optional<Value>> value =
            iterator_step_value(agent, BuiltinIterator{iterator.get(agent), next.get(agent)});
        if (!value) return stop(value.error());
        // An empty optional marks the end of the iteration; an undefined element is a value and is
        // collected.
        if (!*value) break;
        list.push(agent, **value);
    }
    // The returned values are no longer held by the list's root, so the caller has to use them
    // before anything else can trigger a collection.
    return list.take(agent);
}

}  // namespace

JsResult<Value> error_constructor(Agent& agent, Value, std::span<Value> arguments,
                                  Value new_target) {
    return construct_error(agent, ExceptionType::Error, ProtoIntrinsic::Error,
                           argument(arguments, 0), argument(arguments, 1), new_target);
}
// The six native errors: one behaviour per kind and prototype (each a
// function of its own, so that every constructor keeps its own pointer).
template <ExceptionType kKind, ProtoIntrinsic kMember>
JsResult<Value> native_error_constructor(Agent& agent, Value, std::span<Value> arguments,
                                         Value new_target) {
    return construct_error(agent, kKind, kMember, argument(arguments, 0), argument(arguments, 1),
                           new_target);
}

// A const at namespace scope is private to its file unless an extern declaration precedes it, so
// other files can reach these six constants only through such a declaration.
const BuiltinBehaviour eval_error_constructor =
    native_error_constructor<ExceptionType::EvalError, ProtoIntrinsic::EvalError>;
const BuiltinBehaviour range_error_constructor =
    native_error_constructor<ExceptionType::RangeError, ProtoIntrinsic::RangeError>;
const BuiltinBehaviour reference_error_constructor =
    native_error_constructor<ExceptionType::ReferenceError, ProtoIntrinsic::ReferenceError>;
const BuiltinBehaviour syntax_error_constructor =
    native_error_constructor<ExceptionType::SyntaxError, ProtoIntrinsic::SyntaxError>;
const BuiltinBehaviour type_error_constructor =
    native_error_constructor<ExceptionType::TypeError, ProtoIntrinsic::TypeError>;
const BuiltinBehaviour uri_error_constructor =
    native_error_constructor<ExceptionType::URIError, ProtoIntrinsic::URIError>;

JsResult<Value> aggregate_error_constructor(Agent& agent, Value, std::span<Value> arguments,
                                            Value new_target) {
    RootScope scope(agent);
    // The iterable comes first, which moves message and options one place along compared with the
    // other constructors. It is rooted because construct_error can run user code before the
    // iteration starts.
    const ScopedValue errors = ScopedValue::scope(agent, argument(arguments, 0));
    // The message is converted and the cause read before the iterable is touched. If either
    // throws, no iterator is requested.
    JsResult<Value> made =
        construct_error(agent, ExceptionType::AggregateError, ProtoIntrinsic::AggregateError,
                        argument(arguments, 1), argument(arguments, 2), new_target);
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue error = ScopedValue::scope(agent, *made);
    JsResult<BuiltinIterator> record = get_iterator_for_builtin(agent, errors.get(agent));
    KORVA_RETURN_IF_ERROR(record);
    JsResult<std::vector<Value>> list = iterable_to_list(agent, *record);
    KORVA_RETURN_IF_ERROR(list);
    // The list goes straight into the array with no call in between, as its values have lost their
    // root.
    const Value array =
        create_array_from_list(agent, std::span<const Value>(list->data(), list->size()));
    // Defined last, so a failure during the iteration returns that exception and the half-built
    // error is dropped.
    define_error_property(agent, error.get(agent), intrinsic_key(agent, "errors"), array);
    return error.get(agent);
}

// Works on any object with name and message properties, not just on errors; a primitive receiver
// is a TypeError.
JsResult<Value> error_prototype_to_string(Agent& agent, Value this_value, std::span<Value>, Value) {
    if (!this_value.is_object()) return fail(type_error(agent, messages::kThisNotObject));
    RootScope scope(agent);
    // Reading and converting the name can run user code, so the receiver is read from its root for
    // the message.
    const ScopedValue object = ScopedValue::scope(agent, this_value);
    JsResult<Value> name = get(agent, this_value, name_key());
    KORVA_RETURN_IF_ERROR(name);
    // The default applies only when name is undefined. An empty name stays empty, and null becomes
    // the text "null".
    std::string name_text = "Error";
    if (!name->is_undefined()) {
        JsResult<Value> text = to_string(agent, *name);
        KORVA_RETURN_IF_ERROR(text);
        // Copied into a std::string, which needs no root while the message is read.
        name_text = text_for_message(agent, *text);
    }
    JsResult<Value> message = get(agent, object.get(agent), message_key());
    KORVA_RETURN_IF_ERROR(message);
    std::string message_text;
    if (!message->is_undefined()) {
        JsResult<Value> text = to_string(agent, *message);
        KORVA_RETURN_IF_ERROR(text);
        message_text = text_for_message(agent, *text);
    }
    // The separator appears only between two texts that are not empty. An empty name with message
    // "x" gives "x", name "TypeError" with no message gives "TypeError", and both together give
    // "TypeError: x".
    if (name_text.empty()) return String::from_str(agent, message_text);
    if (message_text.empty()) return String::from_str(agent, name_text);
    return String::from_str(agent, name_text + ": " + message_text);
}

}  // namespace korva
