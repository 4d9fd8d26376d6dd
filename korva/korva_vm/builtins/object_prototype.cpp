// The methods of %Object.prototype%, and Boolean with its prototype.
#include <string>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/instance_of.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The builtin tag of Object.prototype.toString.
JsResult<std::string_view> builtin_tag_of(Agent& agent, Value object) {
    // Comes first because an array check looks through proxies: a Proxy around an array is tagged
    // Array. It fails for a revoked proxy, which is why this function returns a JsResult.
    JsResult<bool> array = is_array(agent, object);
    KORVA_RETURN_IF_ERROR(array);
    if (*array) return std::string_view("Array");
    // A callable Proxy counts as a function. Other non-array proxies match no case below, so a
    // Proxy around a Date ends up as Object.
    if (object.is_function() || (object.tag() == Tag::Proxy && proxy_is_callable(agent, object)))
        return std::string_view("Function");
    switch (object.tag()) {
        case Tag::Arguments:
            return std::string_view("Arguments");
        case Tag::Error:
            return std::string_view("Error");
        case Tag::Date:
            return std::string_view("Date");
        case Tag::RegExp:
            return std::string_view("RegExp");
        default:
            break;
    }
    // Wrappers are recognised by the primitive they hold, so new Number(1) gives Number. Symbol
    // and BigInt wrappers fall through to Object and get their names from Symbol.toStringTag.
    const Value primitive = wrapped_primitive(agent, object);
    if (primitive.tag() == Tag::Boolean) return std::string_view("Boolean");
    if (!primitive.is_empty() && primitive.is_number()) return std::string_view("Number");
    if (!primitive.is_empty() && primitive.is_string()) return std::string_view("String");
    return std::string_view("Object");
}

// ToPropertyKey(key), then ToObject(this) and its own property.
JsResult<std::optional<PropertyDescriptor>> own_property_of_this(Agent& agent, Value this_value,
                                                                 Value key_value) {
    RootScope scope(agent);
    // Rooted because the key conversion can run script before the receiver is used. That order
    // shows: with a null receiver and a key whose toString throws, the key's error is reported.
    const ScopedValue receiver = ScopedValue::scope(agent, this_value);
    JsResult<PropertyKey> key = property_key(agent, key_value);
    KORVA_RETURN_IF_ERROR(key);
    const ScopedValue key_root = ScopedValue::scope(agent, key->value);
    JsResult<Value> object = to_object(agent, receiver.get(agent));
    KORVA_RETURN_IF_ERROR(object);
    return Object::internal_get_own_property(agent, *object, PropertyKey{key_root.get(agent)});
}

}  // namespace

JsResult<Value> object_prototype_has_own_property(Agent& agent, Value this_value,
                                                  std::span<Value> arguments, Value) {
    JsResult<std::optional<PropertyDescriptor>> own =
        own_property_of_this(agent, this_value, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(own);
    // Looks at the object alone, so inherited properties give false.
    return Value::boolean(own->has_value());
}

JsResult<Value> object_prototype_is_prototype_of(Agent& agent, Value this_value,
                                                 std::span<Value> arguments, Value) {
    const Value v = argument(arguments, 0);
    // Checked before the receiver is converted, so a call with a null receiver and a primitive
    // argument returns false instead of throwing.
    if (!v.is_object()) return Value::boolean(false);
    RootScope scope(agent);
    const ScopedValue candidate = ScopedValue::scope(agent, v);
    JsResult<Value> object = to_object(agent, this_value);
    KORVA_RETURN_IF_ERROR(object);
    const ScopedValue target = ScopedValue::scope(agent, *object);
    JsResult<std::optional<Value>> prototype =
        internal_get_prototype_of(agent, candidate.get(agent));
    // The walk starts at the candidate's prototype, not the candidate, so o.isPrototypeOf(o) is
    // false. The check at the top covers the first lookup and each later one, as a proxy in the
    // chain can fail at any step.
    for (;;) {
        KORVA_RETURN_IF_ERROR(prototype);
        if (!*prototype) return Value::boolean(false);
        if ((*prototype)->same_handle(target.get(agent))) return Value::boolean(true);
        prototype = internal_get_prototype_of(agent, **prototype);
    }
}

JsResult<Value> object_prototype_property_is_enumerable(Agent& agent, Value this_value,
                                                        std::span<Value> arguments, Value) {
    JsResult<std::optional<PropertyDescriptor>> own =
        own_property_of_this(agent, this_value, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(own);
    // A missing property and a non-enumerable one both give false.
    return Value::boolean(own->has_value() && (*own)->enumerable);
}

JsResult<Value> object_prototype_to_locale_string(Agent& agent, Value this_value, std::span<Value>,
                                                  Value) {
    // Calls whatever toString the receiver provides, so an override takes effect. The receiver is
    // passed unconverted.
    return invoke(agent, this_value, intrinsic_key(agent, "toString"), {});
}

JsResult<Value> object_prototype_to_string(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    // Both are answered before to_object, which would throw for them.
    if (this_value.is_undefined()) return String::from_str(agent, "[object Undefined]");
    if (this_value.is_null()) return String::from_str(agent, "[object Null]");
    JsResult<Value> converted = to_object(agent, this_value);
    KORVA_RETURN_IF_ERROR(converted);
    JsResult<std::string_view> builtin = builtin_tag_of(agent, *converted);
    KORVA_RETURN_IF_ERROR(builtin);
    // The builtin tag is worked out even if a custom one replaces it, so a revoked proxy fails
    // before Symbol.toStringTag is read.
    const std::string fallback = "[object " + std::string(*builtin) + "]";
    JsResult<Value> tag = get(agent, *converted, well_known_key(WellKnownSymbol::ToStringTag));
    KORVA_RETURN_IF_ERROR(tag);
    // Only a string overrides the tag: { [Symbol.toStringTag]: 5 } still gives "[object Object]".
    if (tag->is_string())
        return String::from_str(agent, "[object " + text_for_message(agent, *tag) + "]");
    return String::from_str(agent, fallback);
}

JsResult<Value> object_prototype_value_of(Agent& agent, Value this_value, std::span<Value>, Value) {
    // Objects return themselves, primitives return a wrapper, and null or undefined throws.
    return to_object(agent, this_value);
}

// --- Boolean ------------------------------------------------------------------------

namespace {

// Accepts a boolean or its wrapper and does not coerce, so Boolean.prototype.toString.call(1) is a
// TypeError.
JsResult<bool> this_boolean_value(Agent& agent, Value value) {
    if (value.tag() == Tag::Boolean) return value.as_boolean();
    const Value primitive = wrapped_primitive(agent, value);
    if (primitive.tag() == Tag::Boolean) return primitive.as_boolean();
    return fail(type_error(agent, messages::kNotBooleanBooleanObject));
}

}  // namespace

JsResult<Value> boolean_constructor(Agent& agent, Value, std::span<Value> arguments,
                                    Value new_target) {
    const bool b = to_boolean(agent, argument(arguments, 0));
    // A plain call only converts: Boolean("false") is true, being a non-empty string. With new,
    // the result is a wrapper object, which is itself truthy even around false.
    if (new_target.is_empty()) return Value::boolean(b);
    // new_target is passed along so that a subclass instance gets its own prototype.
    return create_primitive_wrapper(agent, Value::boolean(b), new_target, ProtoIntrinsic::Boolean);
}

JsResult<Value> boolean_prototype_to_string(Agent& agent, Value this_value, std::span<Value>,
                                            Value) {
    JsResult<bool> b = this_boolean_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(b);
    return Value::small_string(*b ? "true" : "false");
}

JsResult<Value> boolean_prototype_value_of(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    // Unwraps: new Boolean(false).valueOf() is the primitive false.
    JsResult<bool> b = this_boolean_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(b);
    return Value::boolean(*b);
}

}  // namespace korva
