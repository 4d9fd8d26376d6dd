#pragma once
// The binding operations of environment records (records in
// environment_records.h; the global record's own operations in
// global_environment.h). Names are String values.
//
// Operations named `try_` never run script and never collect; an empty
// answer is break, and the caller repeats the step with the plain form.
// Only object-backed records (object records and the global record's object
// half) can break.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/environment_records.h"

namespace korva {

template <class T = void>
using TryResult = std::optional<JsResult<T>>;  // empty: break

// Record access; a handle outside its vector stops with "Invalid
// environment handle".
DeclarativeEnvironmentRecord& declarative_record(Agent& agent, uint32_t index);
FunctionEnvironmentRecord& function_record(Agent& agent, uint32_t index);
GlobalEnvironmentRecord& global_record(Agent& agent, uint32_t index);
ModuleEnvironmentRecord& module_record(Agent& agent, uint32_t index);
ObjectEnvironmentRecord& object_record(Agent& agent, uint32_t index);

// Pushes a new record (40 bytes counted each) and answers its index.
uint32_t push_declarative_environment(Agent& agent, EnvironmentIndex outer);
uint32_t push_object_environment(Agent& agent, Value binding_object, bool with_environment,
                                 EnvironmentIndex outer);
uint32_t push_module_environment(Agent& agent, EnvironmentIndex outer);
uint32_t push_private_environment(Agent& agent, uint32_t outer);

// The binding table lookup: the last hit, then without an index a scan
// from position 0; with one, the filter, then the map.
std::optional<uint32_t> find_key_index(DeclarativeEnvironmentRecord& record, BindingKey key);

// Whether the binding last found or made bears the key: a name is often
// read or written right after it is made or read.
[[gnu::always_inline]] inline bool last_hit_is(const DeclarativeEnvironmentRecord& record,
                                               BindingKey key) {
    return record.last_hit < record.bindings.size() && record.bindings[record.last_hit].name == key;
}

// The declarative record that holds the bindings of a declarative,
// function or module record (0 for the other kinds).
uint32_t own_declarative_record(Agent& agent, EnvironmentIndex env);

// Roots an environment handle on `scoped_roots` (root kind 136 + kind - 1)
// and answers the slot; `scoped_environment` reads it back (another kind in
// the slot stops with "Attempted to convert mismatched Scoped").
uint32_t scope_environment(Agent& agent, EnvironmentIndex env);
EnvironmentIndex scoped_environment(const Agent& agent, uint32_t slot);

struct DeclarativeEnvironment {
    // The single writer of the table: overwrites the entry of the name, or
    // appends one and indexes it (the index is built past 16 bindings).
    // The table's growth is charged to the collector's allowance.
    static void set_or_create_binding(Agent& agent, DeclarativeEnvironmentRecord& record,
                                      const Binding& binding);
    // Room for `room` bindings in the table, charged as its growth is.
    static void reserve_room(Agent& agent, DeclarativeEnvironmentRecord& record, uint32_t room);
    // The append half of the writer, for a caller that has just found the
    // name unbound.
    static void append_binding(Agent& agent, DeclarativeEnvironmentRecord& record,
                               const Binding& binding);
    static bool has_binding(Agent& agent, uint32_t record, Value name);
    // The name must not be bound yet.
    static void create_mutable_binding(Agent& agent, uint32_t record, Value name, bool deletable);
    static void create_immutable_binding(Agent& agent, uint32_t record, Value name);
    // Creates a binding of a declaration: mutable (the name must not be
    // bound yet) or immutable, holding `value` (empty: uninitialized). An
    // empty table first takes room for the `room` bindings the code
    // declares in the record.
    static void declare_binding(Agent& agent, uint32_t record, Value name, bool immutable,
                                Value value, uint32_t room);
    // Appends to `record` the bindings `added` that a run of declarations
    // made before into a table of the same length and room, none of whose
    // names it held, the table taking room for `capacity` as that run left
    // it. A table without an index takes `index` (null: none), which that
    // run left in a table of the same bindings; one with an index indexes
    // the names it takes. Charged as the declarations one by one would be.
    static void append_declared(Agent& agent, DeclarativeEnvironmentRecord& record,
                                std::span<const Binding> added, size_t capacity,
                                const BindingMap* index);
    // The binding must exist.
    static void initialize_binding(Agent& agent, uint32_t record, Value name, Value value);
    // InitializeBinding of `key` where the record holds it; false (nothing
    // written) where it does not.
    static bool initialize_held_binding(Agent& agent, uint32_t record, BindingKey key, Value value);
    static JsResult<Value> get_binding_value(Agent& agent, uint32_t record, Value name);
    // SetMutableBinding of a declarative record.
    static JsResult<> set_mutable_binding(Agent& agent, uint32_t record, Value name, Value value,
                                          bool strict);
    // Removes a deletable binding: the last entry moves into its place.
    // False leaves a binding that is not deletable. The name must be bound.
    static bool delete_binding(Agent& agent, uint32_t record, Value name);
};

struct FunctionEnvironment {
    static void create_mutable_binding(Agent& agent, uint32_t env, Value name, bool deletable);
    static JsResult<> set_mutable_binding(Agent& agent, uint32_t env, Value name, Value value,
                                          bool strict);
};

struct ModuleEnvironment {
    static bool has_binding(Agent& agent, uint32_t env, Value name);
    static void create_binding(Agent& agent, uint32_t env, Value name, bool deletable);
    // Import bindings are immutable: TypeError "Cannot assign to immutable
    // binding 'x'.".
    static JsResult<> set_mutable_binding(Agent& agent, uint32_t env, Value name, Value value);
    // The binding's value, import bindings followed to their target; empty
    // for an uninitialized binding (or one that does not exist).
    static std::optional<Value> lookup(Agent& agent, uint32_t env, Value name);
    // Enters an import binding: `name` reads the binding `target_name` of
    // the module environment `target`.
    static void create_import_binding(Agent& agent, uint32_t env, Value name, uint32_t target,
                                      Value target_name);
};

struct ObjectEnvironment {
    static JsResult<bool> has_binding(Agent& agent, uint32_t env, Value name);
    static TryResult<bool> try_has_binding(Agent& agent, uint32_t env, Value name, uint32_t cache);
    // DefinePropertyOrThrow(binding object, N, {undefined, writable,
    // enumerable, configurable D}).
    static JsResult<> create_mutable_binding(Agent& agent, uint32_t env, Value name,
                                             bool deletable);
    static JsResult<> initialize_binding(Agent& agent, uint32_t env, Value name, Value value);
    static TryResult<> try_initialize_binding(Agent& agent, uint32_t env, Value name, Value value);
    static JsResult<Value> get_binding_value(Agent& agent, uint32_t env, Value name, bool strict);
    static TryResult<Value> try_get_binding_value(Agent& agent, uint32_t env, Value name,
                                                  bool strict, uint32_t cache);
    // Set on the binding object; a false answer in strict code throws
    // TypeError "Could not set property 'x'.".
    static JsResult<> set_mutable_binding(Agent& agent, uint32_t env, Value name, Value value,
                                          bool strict);
    static TryResult<> try_set_mutable_binding(Agent& agent, uint32_t env, Value name, Value value,
                                               bool strict, uint32_t cache);
    static JsResult<bool> delete_binding(Agent& agent, uint32_t env, Value name);
};

struct Environment {
    // Declarative: its outer link; function and module: their declarative
    // record's; object: its own; global: none.
    static EnvironmentIndex get_outer(Agent& agent, EnvironmentIndex env);
    static JsResult<bool> has_binding(Agent& agent, EnvironmentIndex env, Value name);
    // A thrown error is answered like break by the callers on the fast path.
    static TryResult<bool> try_has_binding(Agent& agent, EnvironmentIndex env, Value name,
                                           uint32_t cache);
    static JsResult<> create_mutable_binding(Agent& agent, EnvironmentIndex env, Value name,
                                             bool deletable);
    static JsResult<> create_immutable_binding(Agent& agent, EnvironmentIndex env, Value name);
    static JsResult<> initialize_binding(Agent& agent, EnvironmentIndex env, Value name,
                                         Value value);
    static TryResult<> try_initialize_binding(Agent& agent, EnvironmentIndex env, Value name,
                                              Value value);
    // SetMutableBinding that may run script.
    static JsResult<> set_mutable_binding(Agent& agent, EnvironmentIndex env, Value name,
                                          Value value, bool strict);
};

}  // namespace korva
