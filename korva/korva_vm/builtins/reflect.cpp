// The Reflect object's functions.
#include <optional>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/define_property.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Answers the Reflect calls by checking the arguments and then handing the work to the object's
// internal operations or to call and construct. Functions that take a property key share
// keyed_target, which tests the target, roots it and converts the key; they open a RootScope
// before calling it and read the object back through its handle. Errors pass straight up as failed
// results, while an operation that was merely refused comes back as the Boolean false.
JsError not_an_object(Agent& agent) {
    return type_error(agent, messages::kValueNotObject);
}

Value boolean_result(bool b) {
    return Value::boolean(b);
}

// The target of a keyed function (argument 0, an object, rooted in the
// caller's scope) and its key (argument 1, converted after the target
// test). The caller roots the other arguments it needs first.
struct KeyedTarget {
    // A handle, not a bare value: it is read with get(agent) at the point of use and is good only
    // while the caller's RootScope is open.
    ScopedValue object;
    PropertyKey key;
};
// Needs an open RootScope in the caller, since the root made here has to outlive this function.
// Key conversion can run script when argument 1 is an object (its toString, for instance), so the
// target is tested and rooted first, and a bad target fails before that script runs.
JsResult<KeyedTarget> keyed_target(Agent& agent, std::span<Value> arguments) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent));
    const ScopedValue object = ScopedValue::scope(agent, target);
    JsResult<PropertyKey> key = property_key(agent, argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(key);
    return KeyedTarget{object, *key};
}

}  // namespace

JsResult<Value> reflect_apply(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_function()) return fail(type_error(agent, messages::kValueNotCallable));
    // Both roots are made before the argument list is read, because reading an array-like can run
    // getters. The function and this value are then fetched from their handles for the call.
    RootScope scope(agent);
    const ScopedValue function = ScopedValue::scope(agent, target);
    const ScopedValue this_argument = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<std::vector<Value>> list = create_list_from_array_like(agent, argument(arguments, 2));
    KORVA_RETURN_IF_ERROR(list);
    // The span only points into the list's storage, so the vector has to stay alive and unchanged
    // until the call returns.
    return call(agent, function.get(agent), this_argument.get(agent),
                std::span<Value>(list->data(), list->size()));
}

// Both constructor tests come before the argument list is read, so a bad target or new target
// fails without running any getter of the list.
JsResult<Value> reflect_construct(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_function() || !is_constructor(agent, target))
        return fail(type_error(agent, messages::kValueNotConstructor));
    Value new_target = target;
    // The count decides, not the value: with two arguments the target serves as new target, but an
    // explicit undefined as the third is tested like any other value and fails with a TypeError.
    if (arguments.size() > 2) {
        new_target = arguments[2];
        if (!new_target.is_function() || !is_constructor(agent, new_target))
            return fail(type_error(agent, messages::kValueNotConstructor));
    }
    RootScope scope(agent);
    const ScopedValue function = ScopedValue::scope(agent, target);
    const ScopedValue new_target_root = ScopedValue::scope(agent, new_target);
    JsResult<std::vector<Value>> list = create_list_from_array_like(agent, argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(list);
    return construct(agent, function.get(agent), std::span<Value>(list->data(), list->size()),
                     new_target_root.get(agent));
}

JsResult<Value> reflect_define_property(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // Rooted before keyed_target, whose key conversion may run script; the attributes object is
    // not read until after it.
    const ScopedValue attributes = ScopedValue::scope(agent, argument(arguments, 2));
    JsResult<KeyedTarget> keyed = keyed_target(agent, arguments);
    KORVA_RETURN_IF_ERROR(keyed);
    const ScopedValue object = keyed->object;
    const std::optional<PropertyKey> key = keyed->key;
    PropertyKey defined_key = *key;
    // The attributes are read only once the target and key are good, so an error in the key hides
    // one in the descriptor.
    JsResult<PropertyDescriptor> descriptor =
        definition_descriptor(agent, attributes.get(agent), defined_key);
    KORVA_RETURN_IF_ERROR(descriptor);
    JsResult<bool> defined =
        Object::internal_define_own_property(agent, object.get(agent), defined_key, *descriptor);
    KORVA_RETURN_IF_ERROR(defined);
    // A refused definition gives false here instead of throwing; only an error raised on the way
    // fails the call.
    return boolean_result(*defined);
}

JsResult<Value> reflect_delete_property(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<KeyedTarget> keyed = keyed_target(agent, arguments);
    KORVA_RETURN_IF_ERROR(keyed);
    const ScopedValue object = keyed->object;
    const std::optional<PropertyKey> key = keyed->key;
    JsResult<bool> deleted = Object::internal_delete(agent, object.get(agent), *key);
    KORVA_RETURN_IF_ERROR(deleted);
    return boolean_result(*deleted);
}

JsResult<Value> reflect_get(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // The receiver is what a getter sees as its this value. Reflect.get(o, "x") uses o, while
    // Reflect.get(o, "x", undefined) passes undefined on, which is why the argument count is
    // tested.
    const ScopedValue receiver =
        ScopedValue::scope(agent, arguments.size() > 2 ? arguments[2] : argument(arguments, 0));
    JsResult<KeyedTarget> keyed = keyed_target(agent, arguments);
    KORVA_RETURN_IF_ERROR(keyed);
    const ScopedValue object = keyed->object;
    const std::optional<PropertyKey> key = keyed->key;
    return Object::internal_get(agent, object.get(agent), *key, receiver.get(agent));
}

JsResult<Value> reflect_get_own_property_descriptor(Agent& agent, Value, std::span<Value> arguments,
                                                    Value) {
    RootScope scope(agent);
    JsResult<KeyedTarget> keyed = keyed_target(agent, arguments);
    KORVA_RETURN_IF_ERROR(keyed);
    const ScopedValue object = keyed->object;
    const std::optional<PropertyKey> key = keyed->key;
    JsResult<std::optional<PropertyDescriptor>> own =
        Object::internal_get_own_property(agent, object.get(agent), *key);
    KORVA_RETURN_IF_ERROR(own);
    // The optional is passed on as it is, so an absent property is not treated as an error here.
    // The object prototype comes from the realm current at this call, not from the target.
    return from_property_descriptor(agent, *own,
                                    realm_record(agent, current_realm(agent)).object_prototype);
}

JsResult<Value> reflect_get_prototype_of(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent));
    JsResult<std::optional<Value>> prototype = internal_get_prototype_of(agent, target);
    KORVA_RETURN_IF_ERROR(prototype);
    // No prototype is an empty optional inside the engine and null in script.
    return prototype->value_or(Value::null());
}

JsResult<Value> reflect_has(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<KeyedTarget> keyed = keyed_target(agent, arguments);
    KORVA_RETURN_IF_ERROR(keyed);
    const ScopedValue object = keyed->object;
    const std::optional<PropertyKey> key = keyed->key;
    JsResult<bool> has = Object::internal_has_property(agent, object.get(agent), *key);
    KORVA_RETURN_IF_ERROR(has);
    return boolean_result(*has);
}

JsResult<Value> reflect_is_extensible(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent));
    // No root is taken because the target is not used again after this call.
    JsResult<bool> extensible = Object::internal_is_extensible(agent, target);
    KORVA_RETURN_IF_ERROR(extensible);
    return boolean_result(*extensible);
}

JsResult<Value> reflect_own_keys(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent));
    JsResult<std::vector<PropertyKey>> keys = own_property_keys(agent, target);
    KORVA_RETURN_IF_ERROR(keys);
    std::vector<Value> values;
    values.reserve(keys->size());
    // Keys become script values in the order own_property_keys gave them, and the array keeps that
    // order.
    for (PropertyKey key : *keys) values.push_back(key_value(agent, key));
    return create_array_from_list(agent, std::span<const Value>(values.data(), values.size()));
}

JsResult<Value> reflect_prevent_extensions(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent));
    JsResult<bool> done = Object::internal_prevent_extensions(agent, target);
    KORVA_RETURN_IF_ERROR(done);
    return boolean_result(*done);
}

JsResult<Value> reflect_set(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // Value and receiver are both rooted ahead of the key conversion, as they are used only after
    // it.
    const ScopedValue value = ScopedValue::scope(agent, argument(arguments, 2));
    const ScopedValue receiver =
        ScopedValue::scope(agent, arguments.size() > 3 ? arguments[3] : argument(arguments, 0));
    JsResult<KeyedTarget> keyed = keyed_target(agent, arguments);
    KORVA_RETURN_IF_ERROR(keyed);
    const ScopedValue object = keyed->object;
    const std::optional<PropertyKey> key = keyed->key;
    JsResult<bool> done =
        Object::internal_set(agent, object.get(agent), *key, value.get(agent), receiver.get(agent));
    KORVA_RETURN_IF_ERROR(done);
    return boolean_result(*done);
}

JsResult<Value> reflect_set_prototype_of(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent));
    const Value prototype = argument(arguments, 1);
    // Only an object or null will do; a missing or undefined prototype is a TypeError, not a
    // request to clear it.
    if (!prototype.is_object() && !prototype.is_null())
        return fail(type_error(agent, messages::kPrototypeObjectNull));
    // Null is turned into an empty optional, the reverse of the mapping in
    // reflect_get_prototype_of.
    JsResult<bool> done = internal_set_prototype_of(
        agent, target, prototype.is_null() ? std::nullopt : std::optional<Value>(prototype));
    KORVA_RETURN_IF_ERROR(done);
    return boolean_result(*done);
}

}  // namespace korva
