/*
 * Gives the fundamental builtins one common signature, so that a table can hold them side by side
 * and a caller can run them without knowing which one it has. A behaviour receives the agent, the
 * this value, the arguments and new_target, and answers a value or a thrown error through
 * JsResult. The native error constructors are declared as constants instead, but are bound as
 * behaviours too.
 */
#pragma once
// The behaviours of the fundamental builtins that the realm's tables bind:
// Object, Function.prototype, Boolean, the errors and Reflect.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// The declarations below use Agent by reference only, so a forward declaration is enough and the
// heap header stays out.
struct Agent;

// KORVA_BUILTIN(object_is); declares object_is with these four parameters. A definition must
// repeat the same types: other ones would make a separate overload and leave the declared function
// undefined at link time. The macro is undefined again at the end of the header, so it doesn't
// leak into includers.
#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// The Object constructor and its statics (object_constructor.cpp, object_statics.cpp)
KORVA_BUILTIN(object_constructor);
KORVA_BUILTIN(object_assign);
KORVA_BUILTIN(object_create);
KORVA_BUILTIN(object_define_properties);
KORVA_BUILTIN(object_define_property);
KORVA_BUILTIN(object_entries);
KORVA_BUILTIN(object_freeze);
KORVA_BUILTIN(object_from_entries);
KORVA_BUILTIN(object_get_own_property_descriptor);
KORVA_BUILTIN(object_get_own_property_descriptors);
KORVA_BUILTIN(object_get_own_property_names);
KORVA_BUILTIN(object_get_own_property_symbols);
KORVA_BUILTIN(object_get_prototype_of);
KORVA_BUILTIN(object_group_by);
KORVA_BUILTIN(object_has_own);
KORVA_BUILTIN(object_is);
KORVA_BUILTIN(object_is_extensible);
KORVA_BUILTIN(object_is_frozen);
KORVA_BUILTIN(object_is_sealed);
KORVA_BUILTIN(object_keys);
KORVA_BUILTIN(object_prevent_extensions);
KORVA_BUILTIN(object_seal);
KORVA_BUILTIN(object_set_prototype_of);
KORVA_BUILTIN(object_values);

// %Object.prototype% (object_prototype.cpp)
KORVA_BUILTIN(object_prototype_has_own_property);
KORVA_BUILTIN(object_prototype_is_prototype_of);
KORVA_BUILTIN(object_prototype_property_is_enumerable);
KORVA_BUILTIN(object_prototype_to_locale_string);
KORVA_BUILTIN(object_prototype_to_string);
KORVA_BUILTIN(object_prototype_value_of);

// Boolean (boolean.cpp)
KORVA_BUILTIN(boolean_constructor);
KORVA_BUILTIN(boolean_prototype_to_string);
KORVA_BUILTIN(boolean_prototype_value_of);

// %Function.prototype% (function_prototype.cpp)
KORVA_BUILTIN(function_prototype_apply);
KORVA_BUILTIN(function_prototype_bind);
KORVA_BUILTIN(function_prototype_call);
KORVA_BUILTIN(function_prototype_to_string);
// Apply, bind and call throw a TypeError themselves when the receiver isn't a function, while this
// one leaves the receiver to the instance test.
KORVA_BUILTIN(function_prototype_has_instance);

// Error, the native errors and AggregateError (errors.cpp)
KORVA_BUILTIN(error_constructor);
// The native errors share one behaviour template, one instance per kind.
extern const BuiltinBehaviour eval_error_constructor;
// A namespace-scope const is private to its source file by default in C++; extern gives these
// constants one definition that other files can link to.
extern const BuiltinBehaviour range_error_constructor;
extern const BuiltinBehaviour reference_error_constructor;
extern const BuiltinBehaviour syntax_error_constructor;
extern const BuiltinBehaviour type_error_constructor;
extern const BuiltinBehaviour uri_error_constructor;
KORVA_BUILTIN(aggregate_error_constructor);
KORVA_BUILTIN(error_prototype_to_string);

// The Function constructors (function_constructor.cpp)
KORVA_BUILTIN(function_constructor);
// These three and function_constructor forward to one helper and differ only in the kind number
// they pass.
KORVA_BUILTIN(generator_function_constructor);
KORVA_BUILTIN(async_function_constructor);
KORVA_BUILTIN(async_generator_function_constructor);

// Proxy (proxy_constructor.cpp)
KORVA_BUILTIN(proxy_constructor);
KORVA_BUILTIN(proxy_revocable);

// Reflect (reflect.cpp)
KORVA_BUILTIN(reflect_apply);
KORVA_BUILTIN(reflect_construct);
KORVA_BUILTIN(reflect_define_property);
KORVA_BUILTIN(reflect_delete_property);
KORVA_BUILTIN(reflect_get);
KORVA_BUILTIN(reflect_get_own_property_descriptor);
KORVA_BUILTIN(reflect_get_prototype_of);
KORVA_BUILTIN(reflect_has);
KORVA_BUILTIN(reflect_is_extensible);
KORVA_BUILTIN(reflect_own_keys);
KORVA_BUILTIN(reflect_prevent_extensions);
KORVA_BUILTIN(reflect_set);
KORVA_BUILTIN(reflect_set_prototype_of);

#undef KORVA_BUILTIN

}  // namespace korva
