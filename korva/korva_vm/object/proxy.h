#pragma once
// Proxy objects: the record's maker and the traps of [[Get]], [[HasProperty]],
// [[GetOwnProperty]], [[IsExtensible]], [[PreventExtensions]], [[Set]],
// [[Delete]] and [[Call]],
// each checking the invariants of its answer against the target. The
// dispatchers run every trap but [[Call]] inside a roots scope.
#include <optional>
#include <span>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// Appends a live Proxy record (16 bytes charged); both must be objects.
Value create_proxy(Agent& agent, Value target, Value handler);

JsResult<Value> proxy_get(Agent& agent, Value proxy, PropertyKey key, Value receiver);
JsResult<bool> proxy_has_property(Agent& agent, Value proxy, PropertyKey key);
JsResult<std::optional<PropertyDescriptor>> proxy_get_own_property(Agent& agent, Value proxy,
                                                                   PropertyKey key);
JsResult<bool> proxy_is_extensible(Agent& agent, Value proxy);
// [[DefineOwnProperty]] of a Proxy: the "defineProperty" trap with the
// descriptor as an object, and the five invariants of its true answer.
JsResult<bool> proxy_define_own_property(Agent& agent, Value proxy, PropertyKey key,
                                         const PropertyDescriptor& descriptor);
JsResult<bool> proxy_prevent_extensions(Agent& agent, Value proxy);
// [[Set]] of a Proxy: the "set" trap, its true answer checked against a
// non-configurable target property (read-only data of another value, or an
// accessor without a setter, refuse it).
JsResult<bool> proxy_set(Agent& agent, Value proxy, PropertyKey key, Value value, Value receiver);
// [[Delete]] of a Proxy: the "deleteProperty" trap, its true answer refused
// for a non-configurable target property, or for a present one on a
// non-extensible target.
JsResult<bool> proxy_delete(Agent& agent, Value proxy, PropertyKey key);
// [[OwnPropertyKeys]] of a Proxy: the "ownKeys" trap's array-like of
// strings and symbols, checked for duplicates and against the target's
// non-configurable keys and, when it is non-extensible, its keys.
JsResult<std::vector<PropertyKey>> proxy_own_property_keys(Agent& agent, Value proxy);
// [[GetPrototypeOf]] and [[SetPrototypeOf]] of a Proxy: the
// "getPrototypeOf" and "setPrototypeOf" traps, their answers checked against
// a non-extensible target's prototype (null: nothing).
JsResult<std::optional<Value>> proxy_get_prototype_of(Agent& agent, Value proxy);
JsResult<bool> proxy_set_prototype_of(Agent& agent, Value proxy, std::optional<Value> prototype);
// [[Call]] of a Proxy: TypeError "not a function" unless the chain of
// targets ends in a function; the "apply" trap gets the arguments as an
// array.
JsResult<Value> proxy_call(Agent& agent, Value proxy, Value this_value, std::span<Value> arguments);
// Whether a Proxy is callable (its chain of targets ends in a function, or
// a revoked record says so).
bool proxy_is_callable(Agent& agent, Value proxy);

}  // namespace korva
