#pragma once
// What environments, references, calls and promise jobs ask of the object
// model: the internal methods of objects of every kind and the conversions
// that may run script, as one table of operations that the object model
// installs in the Agent (`Agent::object_operations`). Until it exists the
// embedding's tests install their own.
//
// Operations named `try_` never run script and never collect garbage; an
// empty answer is break: the caller repeats the step with the full form.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva::js_ast {
struct Function;
}

namespace korva {

// A private element found on an object (PrivateElementFind).
struct PrivateElement {
    enum class Kind : uint8_t { Field, Method, Accessor };
    Kind kind = Kind::Field;
    Value value = Value::undefined();  // field or method
    Value getter = Value::empty();     // accessor parts, empty when missing
    Value setter = Value::empty();
};

struct ObjectOperations {
    // [[HasProperty]], [[Get]], [[Set]] of any object kind (Proxy traps,
    // getters and setters may run).
    JsResult<bool> (*has_property)(Agent& agent, Value object, PropertyKey key) = nullptr;
    JsResult<Value> (*get)(Agent& agent, Value object, PropertyKey key, Value receiver) = nullptr;
    JsResult<bool> (*set)(Agent& agent, Value object, PropertyKey key, Value value,
                          Value receiver) = nullptr;
    // The garbage-free forms; `cache` is a property lookup cache handle or 0.
    std::optional<JsResult<bool>> (*try_has_property)(Agent& agent, Value object, PropertyKey key,
                                                      uint32_t cache) = nullptr;
    std::optional<JsResult<Value>> (*try_get)(Agent& agent, Value object, PropertyKey key,
                                              Value receiver, uint32_t cache) = nullptr;
    std::optional<JsResult<bool>> (*try_set)(Agent& agent, Value object, PropertyKey key,
                                             Value value, Value receiver, uint32_t cache) = nullptr;
    // [[GetOwnProperty]], [[DefineOwnProperty]], [[Delete]],
    // [[IsExtensible]].
    JsResult<std::optional<PropertyDescriptor>> (*get_own_property)(Agent& agent, Value object,
                                                                    PropertyKey key) = nullptr;
    JsResult<bool> (*define_own_property)(Agent& agent, Value object, PropertyKey key,
                                          const PropertyDescriptor& descriptor) = nullptr;
    JsResult<bool> (*delete_property)(Agent& agent, Value object, PropertyKey key) = nullptr;
    JsResult<bool> (*is_extensible)(Agent& agent, Value object) = nullptr;
    // ToObject of a primitive other than undefined and null (a wrapper).
    Value (*to_object)(Agent& agent, Value primitive) = nullptr;
    // The property key of a string name (canonical array indexes become
    // integer keys).
    PropertyKey (*key_from_string)(Agent& agent, Value name) = nullptr;
    // ToPropertyKey without running script (break for objects that would
    // need ToPrimitive).
    std::optional<JsResult<PropertyKey>> (*try_to_property_key)(Agent& agent,
                                                                Value value) = nullptr;
    // ToPropertyKey that may run script.
    JsResult<PropertyKey> (*to_property_key)(Agent& agent, Value value) = nullptr;
    // Whether a key is a private name, and PrivateElementFind on an object.
    bool (*is_private_name)(PropertyKey key) = nullptr;
    std::optional<PrivateElement> (*private_element_find)(Agent& agent, Value object,
                                                          PropertyKey key) = nullptr;
    // Replaces the value of a private field found by `private_element_find`.
    void (*private_field_set)(Agent& agent, Value object, PropertyKey key, Value value) = nullptr;
    // [[Get]] of a Proxy (its get trap), reached from the object model's
    // [[Get]] when the walk meets a Proxy.
    JsResult<Value> (*proxy_get)(Agent& agent, Value proxy, PropertyKey key,
                                 Value receiver) = nullptr;
    // [[Set]] of a Proxy (its set trap), reached from the object model's
    // [[Set]] when the walk meets a Proxy.
    JsResult<bool> (*proxy_set)(Agent& agent, Value proxy, PropertyKey key, Value value,
                                Value receiver) = nullptr;
    // [[HasProperty]] of a Proxy (its has trap).
    JsResult<bool> (*proxy_has_property)(Agent& agent, Value proxy, PropertyKey key) = nullptr;
    // [[Call]] of a Proxy (its apply trap).
    JsResult<Value> (*proxy_call)(Agent& agent, Value proxy, Value this_value,
                                  std::span<Value> arguments) = nullptr;
    // The behaviour of a promise finally function (tag 18).
    JsResult<Value> (*promise_finally_call)(Agent& agent, uint32_t function, Value this_value,
                                            std::span<Value> arguments) = nullptr;
    // Gives a new generator or async generator object its prototype from the
    // function's "prototype" property, `default_prototype` otherwise.
    JsResult<> (*set_prototype_from_constructor)(Agent& agent, Value object, Value constructor,
                                                 Value default_prototype) = nullptr;
    // A promise reaction of one of the engine's internal handlers (kinds
    // 2..9: async generators, module evaluation, combinators).
    JsResult<Value> (*internal_promise_reaction)(Agent& agent, uint8_t handler_kind,
                                                 uint32_t handler_index, Value argument,
                                                 bool rejected) = nullptr;
    // OrdinaryFunctionCreate for a function declaration (its compiled code,
    // the environment and private environment it closes over, the default
    // prototype by its kind), SetFunctionName and MakeConstructor.
    Value (*ordinary_function_create)(Agent& agent, const js_ast::Function* node,
                                      EnvironmentIndex environment,
                                      uint32_t private_environment) = nullptr;
    void (*set_function_name)(Agent& agent, Value function, Value name) = nullptr;
    void (*make_constructor)(Agent& agent, Value function) = nullptr;
    // The Object.prototype.toString tag of an object, for set-failure
    // messages ("Object", "Array", ...).
    std::string_view (*builtin_tag)(Agent& agent, Value object) = nullptr;
};

// The installed table; calling an operation that is not installed stops
// with "object model operation missing: " and its name.
const ObjectOperations& object_operations(const Agent& agent);
[[noreturn]] void object_operation_missing(std::string_view name);

// ToBoolean.
bool to_boolean(const Agent& agent, Value value);

// The property key of a string name, through the installed table when it
// converts names, else the string itself.
PropertyKey property_key_from_string(Agent& agent, Value name);

}  // namespace korva
