#pragma once
// References: where an identifier or a property access lives, before it is
// read or written. ResolveBinding walks the environment chain of the
// running context; GetValue and PutValue read and write through a
// reference. Each comes as a garbage-free form that answers break where it
// would have to run script (`resolve_binding`, `Reference::get_value`,
// `Reference::put_value`) and a full form (`get_identifier_reference`,
// `Reference::get_value_full`, `Reference::put_value_full`). The
// interpreter calls the first, and on break parks its frame and calls the
// second.
#include <cstdint>
#include <optional>
#include <string>

#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

// The kind byte; its lowest bit is the strict flag.
enum class ReferenceKind : uint8_t {
    Unresolvable = 0,
    UnresolvableStrict = 1,
    Variable = 2,
    VariableStrict = 3,
    Property = 4,
    PropertyStrict = 5,
    PropertyExpression = 12,
    PropertyExpressionStrict = 13,
    Super = 20,
    SuperStrict = 21,
    SuperExpression = 28,
    SuperExpressionStrict = 29,
    None = 30,  // no reference: break, or a thrown error
};

struct Reference {
    ReferenceKind kind = ReferenceKind::None;
    // Variable: the environment that binds the name.
    EnvironmentIndex environment;
    // Property and super kinds: the base value.
    Value base = Value::empty();
    // Unresolvable and Variable: the String name; Property and Super: the
    // PropertyKey's value; the expression kinds: the value not yet converted
    // to a key.
    Value name = Value::empty();
    // Super kinds: the this value.
    Value this_value = Value::empty();
    // Variable: a property lookup cache handle, 0 = none.
    uint32_t cache = 0;

    static Reference unresolvable(Value name, bool strict);
    static Reference variable(EnvironmentIndex env, Value name, uint32_t cache, bool strict);
    static Reference property(Value base, PropertyKey key, bool strict);
    static Reference property_expression(Value base, Value name, bool strict);
    static Reference super_property(Value base, PropertyKey key, Value this_value, bool strict);
    static Reference super_expression(Value base, Value name, Value this_value, bool strict);

    bool strict() const { return uint8_t(kind) & 1; }
    // The kind without its strict bit.
    ReferenceKind plain_kind() const { return ReferenceKind(uint8_t(kind) & ~1u); }
    bool is_none() const { return kind == ReferenceKind::None; }
    bool is_variable() const { return plain_kind() == ReferenceKind::Variable; }
    bool is_unresolvable() const { return plain_kind() == ReferenceKind::Unresolvable; }
    bool is_property_kind() const { return uint8_t(kind) >= 4 && uint8_t(kind) < 30; }

    // The diagnostic name of the kind ("VariableStrict", ...).
    std::string_view kind_name() const;

    // GetValue: the value, a thrown error, or break (empty).
    static TryResult<Value> get_value(Agent& agent, const Reference& reference, uint32_t cache);
    // GetValue that may run script.
    static JsResult<Value> get_value_full(Agent& agent, const Reference& reference);
    // PutValue: done, a thrown error, or break (empty).
    static TryResult<> put_value(Agent& agent, const Reference& reference, Value value,
                                 uint32_t cache);
    // PutValue that may run script.
    static JsResult<> put_value_full(Agent& agent, const Reference& reference, Value value);
    // GetThisValue: the receiver of a read or write through the reference.
    static Value get_this_value(Agent& agent, const Reference& reference);
};

// ResolveBinding from the running context's lexical environment without
// running script: kind None is break.
Reference resolve_binding(Agent& agent, Value name, uint32_t cache);
// GetIdentifierReference that may run script.
JsResult<Reference> get_identifier_reference(Agent& agent, EnvironmentIndex env, Value name,
                                             uint32_t cache, bool strict);
// ResolveBinding from the running context's lexical environment, or from
// `env` when given, with the running context's strictness.
JsResult<Reference> resolve_binding_in_running_context(Agent& agent, Value name,
                                                       std::optional<EnvironmentIndex> env);

// The value of the `this` keyword in the running context, written into
// `result` (the interpreter's result register).
JsResult<> resolve_this_binding(Agent& agent, Value& result);

// Set(O, P, V, Throw): TypeError "Could not set property 'p'." when the set
// fails and `throw_on_failure` is set.
JsResult<> set_property(Agent& agent, Value object, PropertyKey key, Value value,
                        bool throw_on_failure);

// The text of a property key in messages: strings as text (unpaired
// surrogates replaced), integers in decimal, symbols by their descriptive
// string.
std::string property_key_text(Agent& agent, PropertyKey key);

// TypeError "Cannot read property 'k' of undefined." (or "of null.").
JsError throw_cannot_read_property(Agent& agent, PropertyKey key, bool base_is_null);
// The same for an expression key not yet converted to a property key.
JsError throw_cannot_read_expression_key(Agent& agent, Value key, bool base_is_null);

}  // namespace korva
