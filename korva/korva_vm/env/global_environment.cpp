/*
 * Implements a realm's global scope as one record that points to a declarative half and an object
 * half. Lookups, initialization and deletion try the declarative half first, so a lexical name
 * hides a property of the global object. The can_declare functions answer whether a var or
 * function may be declared, and the create_global functions then put it on the global object
 * through the Agent's object operations. Those operations may collect, so handles and environment
 * indices used after them are rooted and read again.
 */
#include "korva/korva_vm/env/global_environment.h"

#include <string>

#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

const ObjectOperations& ops(Agent& agent) {
    return object_operations(agent);
}

// The name goes through text_for_message, so a clash on `x` reads "Redeclaration of global binding
// 'x'."
JsError redeclaration(Agent& agent, Value name) {
    std::string text = "Redeclaration of global binding '";
    text += text_for_message(agent, name);
    text += "'.";
    return throw_exception_with_message(agent, ExceptionType::TypeError, text);
}

// A successful result may still hold an empty optional, meaning that the object has no own
// property of that key. Callers therefore test the error first and the optional second.
JsResult<std::optional<PropertyDescriptor>> own_property(Agent& agent, Value object,
                                                         PropertyKey key) {
    auto& o = ops(agent);
    if (!o.get_own_property) object_operation_missing("get_own_property");
    return o.get_own_property(agent, object, key);
}

JsResult<bool> extensible(Agent& agent, Value object) {
    auto& o = ops(agent);
    if (!o.is_extensible) object_operation_missing("is_extensible");
    return o.is_extensible(agent, object);
}

}  // namespace

uint32_t GlobalEnvironment::create(Agent& agent, Value global_object, Value global_this) {
    // Both halves are pushed before the global record, which stores their indices. Neither has an
    // outer environment, so a search within a half ends there.
    uint32_t object =
        push_object_environment(agent, global_object, false, EnvironmentIndex::none());
    uint32_t declarative = push_declarative_environment(agent, EnvironmentIndex::none());
    GlobalEnvironmentRecord record;
    record.global_this = global_this;
    record.object_record = object;
    record.declarative = declarative;
    agent.add_allocated(kEnvironmentRecordBytes);
    // The index handed out is one-based, the form in which the other functions take `env`.
    return agent.heap.environments.global.push(std::move(record)).one_based;
}

Value GlobalEnvironment::global_object(Agent& agent, uint32_t env) {
    return object_record(agent, global_record(agent, env).object_record).binding_object;
}

JsResult<> GlobalEnvironment::create_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                     bool deletable) {
    uint32_t declarative = global_record(agent, env).declarative;
    // Looks at the declarative half alone. A clash with a property of the global object is not an
    // error here; the new binding simply hides it.
    if (DeclarativeEnvironment::has_binding(agent, declarative, name))
        return fail(redeclaration(agent, name));
    DeclarativeEnvironment::create_mutable_binding(agent, declarative, name, deletable);
    // Reached only when a binding was really added; a rejected redeclaration leaves the stamp as
    // it is.
    agent.heap.global_binding_stamp.clear();
    return {};
}

JsResult<> GlobalEnvironment::create_immutable_binding(Agent& agent, uint32_t env, Value name) {
    uint32_t declarative = global_record(agent, env).declarative;
    if (DeclarativeEnvironment::has_binding(agent, declarative, name))
        return fail(redeclaration(agent, name));
    DeclarativeEnvironment::create_immutable_binding(agent, declarative, name);
    agent.heap.global_binding_stamp.clear();
    return {};
}

JsResult<bool> GlobalEnvironment::has_binding(Agent& agent, uint32_t env, Value name) {
    auto& g = global_record(agent, env);
    // Both indices come from the record up front, so the record reference is not needed once the
    // object half is asked.
    uint32_t object = g.object_record;
    // After `let x = 1` a global object property x is not consulted, and no error can come from
    // this branch.
    if (DeclarativeEnvironment::has_binding(agent, g.declarative, name)) return true;
    return ObjectEnvironment::has_binding(agent, object, name);
}

TryResult<bool> GlobalEnvironment::try_has_binding(Agent& agent, uint32_t env, Value name,
                                                   uint32_t cache) {
    auto& g = global_record(agent, env);
    uint32_t object = g.object_record;
    // A hit in the declarative half is a finished answer, so it is wrapped as a completed result.
    // The cache is handed on solely for the property lookup in the object half.
    if (DeclarativeEnvironment::has_binding(agent, g.declarative, name))
        return JsResult<bool>(true);
    return ObjectEnvironment::try_has_binding(agent, object, name, cache);
}

JsResult<> GlobalEnvironment::initialize_binding(Agent& agent, uint32_t env, Value name,
                                                 Value value) {
    auto& g = global_record(agent, env);
    uint32_t declarative = g.declarative, object = g.object_record;
    // The name decides the half: a lexical declaration is initialized in its own record, any other
    // name becomes a write to the global object.
    if (DeclarativeEnvironment::has_binding(agent, declarative, name)) {
        DeclarativeEnvironment::initialize_binding(agent, declarative, name, value);
        return {};
    }
    return ObjectEnvironment::initialize_binding(agent, object, name, value);
}

TryResult<> GlobalEnvironment::try_initialize_binding(Agent& agent, uint32_t env, Value name,
                                                      Value value) {
    auto& g = global_record(agent, env);
    uint32_t declarative = g.declarative, object = g.object_record;
    if (DeclarativeEnvironment::has_binding(agent, declarative, name)) {
        DeclarativeEnvironment::initialize_binding(agent, declarative, name, value);
        // A declarative initialization is complete at once; the object half may instead report
        // that it could not finish through the try path.
        return JsResult<>();
    }
    return ObjectEnvironment::try_initialize_binding(agent, object, name, value);
}

JsResult<bool> GlobalEnvironment::can_declare_global_var(Agent& agent, uint32_t env, Value name) {
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, global_object(agent, env));
    KORVA_TRY(desc, own_property(agent, object.get(agent), property_key_from_string(agent, name)));
    // An existing own property is enough for a var, whatever its attributes, so extensibility
    // matters just for a missing one. The object is read from its root again for that second
    // question.
    if (*desc) return true;
    return extensible(agent, object.get(agent));
}

JsResult<bool> GlobalEnvironment::can_declare_global_function(Agent& agent, uint32_t env,
                                                              Value name) {
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, global_object(agent, env));
    KORVA_TRY(desc, own_property(agent, object.get(agent), property_key_from_string(agent, name)));
    if (!*desc) return extensible(agent, object.get(agent));
    const PropertyDescriptor& d = **desc;
    // A configurable property can be redefined completely. Otherwise the function can replace just
    // the value, which needs a property both writable and enumerable: the global NaN is none of
    // the three, so `function NaN() {}` is refused.
    if (d.configurable) return true;
    return d.writable == 1 && d.enumerable;
}

JsResult<> GlobalEnvironment::create_global_var_binding(Agent& agent, uint32_t env, Value name,
                                                        bool deletable) {
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, global_object(agent, env));
    ScopedValue name_root = ScopedValue::scope(agent, name);
    // The environment index is rooted like the handles, because a collection can renumber
    // environment records as well.
    uint32_t env_slot = scope_environment(agent, EnvironmentIndex::global(env));
    KORVA_TRY(desc, own_property(agent, object.get(agent), property_key_from_string(agent, name)));
    // Asked even when the property exists, so an error from this operation surfaces in both cases.
    KORVA_TRY(can_extend, extensible(agent, object.get(agent)));
    env = scoped_environment(agent, env_slot).index;
    name = name_root.get(agent);
    // An existing property keeps its value: `var x` with a global x of 5 leaves 5. A missing
    // property on an object that is not extensible is passed over with success, so callers that
    // want a refusal ask can_declare_global_var beforehand.
    if (!*desc && *can_extend) {
        uint32_t object_env = global_record(agent, env).object_record;
        if (auto made =
                ObjectEnvironment::create_mutable_binding(agent, object_env, name, deletable);
            !made)
            return made;
        // Creating the property may have collected, so the environment, its object half and the
        // name are all fetched again before the second step gives the property its undefined
        // value.
        env = scoped_environment(agent, env_slot).index;
        object_env = global_record(agent, env).object_record;
        name = name_root.get(agent);
        if (auto set =
                ObjectEnvironment::initialize_binding(agent, object_env, name, Value::undefined());
            !set)
            return set;
    }
    return {};
}

JsResult<> GlobalEnvironment::create_global_function_binding(Agent& agent, uint32_t env, Value name,
                                                             Value function, bool deletable) {
    auto& o = ops(agent);
    // Both hooks are checked before any work, so a missing `set` cannot show up after the property
    // has been defined.
    if (!o.define_own_property || !o.set) object_operation_missing("define_own_property");
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, global_object(agent, env));
    ScopedValue name_root = ScopedValue::scope(agent, name);
    ScopedValue function_root = ScopedValue::scope(agent, function);
    PropertyKey key = property_key_from_string(agent, name);
    // The key may refer to a heap string made from the name, so it needs its own root apart from
    // the name's.
    ScopedValue key_root = ScopedValue::scope(agent, key.value);
    KORVA_TRY(existing, own_property(agent, object.get(agent), key));
    PropertyDescriptor desc;
    function = function_root.get(agent);
    if (!*existing || (*existing)->configurable) {
        // Writable and enumerable are on, and `deletable` becomes the configurable attribute,
        // which decides whether a later delete can remove the function.
        desc = PropertyDescriptor::data(function, true, true, deletable);
    } else {
        // Only the value: the attributes of a property that cannot be
        // reconfigured stay as they are.
        desc.value = function;
        desc.has_enumerable = false;
        desc.has_configurable = false;
    }
    key = PropertyKey{key_root.get(agent)};
    KORVA_TRY(defined, o.define_own_property(agent, object.get(agent), key, desc));
    // A refused definition is a plain false and not an error, so it is turned into the TypeError
    // here.
    if (!*defined) {
        std::string text = "Cannot redefine property: ";
        text += text_for_message(agent, name_root.get(agent));
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    }
    Value target = object.get(agent);
    // The define step may have collected, so key and function come from their roots once more. The
    // global object is both the target and the receiver of this write.
    auto set =
        o.set(agent, target, PropertyKey{key_root.get(agent)}, function_root.get(agent), target);
    if (!set) panic("setting a just-defined global function failed");
    return {};
}

JsResult<bool> GlobalEnvironment::delete_binding(Agent& agent, uint32_t env, Value name) {
    uint32_t declarative = global_record(agent, env).declarative;
    // A lexical name is settled by its own half, and a global object property of the same name is
    // left alone.
    if (DeclarativeEnvironment::has_binding(agent, declarative, name))
        return DeclarativeEnvironment::delete_binding(agent, declarative, name);
    RootScope scope(agent);
    ScopedValue name_root = ScopedValue::scope(agent, name);
    // Rooted before the property query, as the object half's index is used again after it.
    uint32_t object_slot =
        scope_environment(agent, EnvironmentIndex::object(global_record(agent, env).object_record));
    auto desc =
        own_property(agent, global_object(agent, env), property_key_from_string(agent, name));
    KORVA_RETURN_IF_ERROR(desc);
    // No own property means nothing to remove, and the delete counts as successful. A property
    // merely inherited from the global object's prototype takes this path too.
    if (!*desc) return true;
    return ObjectEnvironment::delete_binding(agent, scoped_environment(agent, object_slot).index,
                                             name_root.get(agent));
}

}  // namespace korva
