#pragma once
// [[Get]] of every object kind with records in this heap, in its
// garbage-free form (`Object::try_get`, which answers what is left to do
// instead of running script) and its full form (`Object::internal_get`).
// Both walk the prototype chain in a loop, so chains of any length are read
// without native recursion; only a Proxy arm leaves the loop. Also here the
// [[Prototype]] slot of every such kind and `finish_try_get`.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_results.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// The answer of a garbage-free read: Unset (no property, or an accessor
// without a getter: undefined), a value, a getter to call with the
// receiver, a Proxy on the chain to ask, or Break (with a thrown value, or
// empty: retry with the full form).
struct TryGetResult {
    enum class Kind : uint8_t { Unset = 0, Value = 1, Get = 2, Proxy = 3, Break = 4 };
    Kind kind = Kind::Unset;
    Value value = Value::empty();  // the value, the getter, the Proxy or the thrown value

    static TryGetResult unset() { return {}; }
    static TryGetResult of_value(Value v) { return {Kind::Value, v}; }
    static TryGetResult getter(Value f) { return {Kind::Get, f}; }
    static TryGetResult proxy(Value p) { return {Kind::Proxy, p}; }
    static TryGetResult stop() { return {Kind::Break, Value::empty()}; }
};

struct Object {
    // [[GetPrototypeOf]] without running script: the prototype (an object)
    // or nothing for null. A Proxy is not asked: the caller must not pass
    // one.
    static std::optional<Value> internal_prototype(Agent& agent, Value object);
    // The ordinary object that holds the named properties of `object`
    // (itself for ordinary and arguments objects), 0 when none exists yet
    // (always for a module namespace).
    static uint32_t backing_object(Agent& agent, Value object);
    // The shape that stands for `object` in the lookup caches: an ordinary
    // record's whole shape word (the non-extensible bit included), the
    // backing object's, else the root shape of the kind's prototype (arrays:
    // the home realm's intrinsic shapes; Number and String wrappers: their
    // realm's).
    static uint32_t object_shape(Agent& agent, Value object);
    // For an exotic object just made, without a backing object, of a kind
    // that keeps no realm: made while a realm other than the home realm
    // runs, it gets a backing object in that realm's default prototype for
    // its kind, which it would not find without one.
    static void keep_running_realm_prototype(Agent& agent, Value object);
    // The [[Prototype]] slot's writer (no extensibility or cycle check): an
    // exotic object gets its backing object only for a prototype other than
    // its current one.
    static void internal_set_prototype(Agent& agent, Value object, std::optional<Value> prototype);
    // [[Get]] without running script or collecting. `cache` is a lookup
    // cache handle (the key's chain) or 0: the first object probes it and a
    // miss is recorded once the chain answers.
    static TryGetResult try_get(Agent& agent, Value object, PropertyKey key, Value receiver,
                                uint32_t cache = 0);
    // [[Get]]: getters run with `receiver` as this.
    static JsResult<Value> internal_get(Agent& agent, Value object, PropertyKey key,
                                        Value receiver);
    // [[GetOwnProperty]], [[HasProperty]], [[IsExtensible]] and
    // [[PreventExtensions]] of every kind (object/internal_methods.cpp); a
    // Proxy runs its trap inside a roots scope.
    static JsResult<std::optional<PropertyDescriptor>> internal_get_own_property(Agent& agent,
                                                                                 Value object,
                                                                                 PropertyKey key);
    static JsResult<bool> internal_has_property(Agent& agent, Value object, PropertyKey key);
    static JsResult<bool> internal_is_extensible(Agent& agent, Value object);
    static JsResult<bool> internal_prevent_extensions(Agent& agent, Value object);

    // --- own properties, backing objects, definition and [[Set]] ----------
    // (object/own_property.cpp, define_property.cpp, set_property.cpp)
    // The backing object of `object`, created with the kind's current
    // prototype when it has none (object/backing_objects.cpp); what the
    // record answered for itself ("length" and "name", an Error's message
    // and cause, a RegExp's lastIndex) is copied onto it.
    // A script function whose "prototype" is still to be made gets it there
    // first (object/own_property.h).
    static uint32_t create_backing_object(Agent& agent, Value object);
    // The [[Extensible]] slot: the storing ordinary object's flag, true for
    // a kind without a backing object.
    static bool internal_extensible(Agent& agent, Value object);
    // [[GetOwnProperty]] without running script; breaks only for a Proxy.
    static TryResult<std::optional<PropertyDescriptor>> try_get_own_property(Agent& agent,
                                                                             Value object,
                                                                             PropertyKey key,
                                                                             uint32_t cache = 0);
    // [[DefineOwnProperty]] and its garbage-free form.
    static JsResult<bool> internal_define_own_property(Agent& agent, Value object, PropertyKey key,
                                                       const PropertyDescriptor& descriptor);
    static TryResult<bool> try_define_own_property(Agent& agent, Value object, PropertyKey key,
                                                   const PropertyDescriptor& descriptor,
                                                   uint32_t cache = 0);
    // [[Set]] and its garbage-free form.
    static JsResult<bool> internal_set(Agent& agent, Value object, PropertyKey key, Value value,
                                       Value receiver);
    static TryResult<TrySetResult> try_set(Agent& agent, Value object, PropertyKey key, Value value,
                                           Value receiver, uint32_t cache = 0);

    // [[Delete]] (object/delete_property.cpp) without running script: breaks
    // only for a Proxy; and in full, where a Proxy runs its
    // "deleteProperty" trap inside a roots scope.
    static TryResult<bool> try_delete(Agent& agent, Value object, PropertyKey key);
    static JsResult<bool> internal_delete(Agent& agent, Value object, PropertyKey key);
};

// The [[Prototype]] writer of an ordinary object: in place on a shape of its
// own, else by replaying its keys from the new prototype's root shape
// through existing transitions (the missing tail is made). The
// non-extensible flag is kept.
void ordinary_set_prototype(Agent& agent, uint32_t object, std::optional<Value> prototype);

// Completes a read from a stopped try (receiver: the object itself).
JsResult<Value> finish_try_get(Agent& agent, Value object, PropertyKey key,
                               const TryGetResult& result);

// The predefined keys the kinds' own arms answer.
PropertyKey length_key();
PropertyKey name_key();
PropertyKey message_key();
PropertyKey cause_key();
PropertyKey last_index_key(Agent& agent);

}  // namespace korva
