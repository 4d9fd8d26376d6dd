#pragma once
// The global environment of a realm: a declarative half for the script's
// lexical declarations and an object half whose binding object is the
// global object (var and function declarations and every property of the
// global object), with the operations that global declaration
// instantiation and eval use to declare global names.
#include <cstdint>

#include "korva/korva_vm/env/environment.h"

namespace korva {

struct GlobalEnvironment {
    // Creates the record with both halves (three records).
    static uint32_t create(Agent& agent, Value global_object, Value global_this);

    // CreateMutableBinding / CreateImmutableBinding of the declarative half:
    // TypeError "Redeclaration of global binding 'x'." when it binds the name
    // already; empties the global binding stamp.
    static JsResult<> create_mutable_binding(Agent& agent, uint32_t env, Value name,
                                             bool deletable);
    static JsResult<> create_immutable_binding(Agent& agent, uint32_t env, Value name);

    static JsResult<bool> has_binding(Agent& agent, uint32_t env, Value name);
    static TryResult<bool> try_has_binding(Agent& agent, uint32_t env, Value name, uint32_t cache);
    static JsResult<> initialize_binding(Agent& agent, uint32_t env, Value name, Value value);
    static TryResult<> try_initialize_binding(Agent& agent, uint32_t env, Value name, Value value);

    static JsResult<bool> can_declare_global_var(Agent& agent, uint32_t env, Value name);
    static JsResult<bool> can_declare_global_function(Agent& agent, uint32_t env, Value name);
    static JsResult<> create_global_var_binding(Agent& agent, uint32_t env, Value name,
                                                bool deletable);
    static JsResult<> create_global_function_binding(Agent& agent, uint32_t env, Value name,
                                                     Value function, bool deletable);

    // DeleteBinding of the global record (the `delete` of an identifier):
    // the declarative half first, else the global object's own property.
    static JsResult<bool> delete_binding(Agent& agent, uint32_t env, Value name);

    // The global object and the global this value.
    static Value global_object(Agent& agent, uint32_t env);
};

}  // namespace korva
