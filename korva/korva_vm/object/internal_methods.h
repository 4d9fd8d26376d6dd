#pragma once
// [[GetOwnProperty]], [[HasProperty]], [[IsExtensible]] and
// [[PreventExtensions]] of every kind (the dispatchers are members of
// `Object`, object/internal_get.h), and the text of a key in messages.
#include <optional>
#include <string>

#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// The own property `key` of any object but a Proxy or a module namespace,
// as its kind answers it (synthesised from the record, or read from the
// backing object). Never runs script; makes a backing object only for a
// script function's pending "prototype" (object/own_property.h).
std::optional<PropertyDescriptor> own_property_descriptor(Agent& agent, Value object,
                                                          PropertyKey key);

// [[HasProperty]] without running script: none when the walk meets a
// Proxy.
std::optional<bool> try_has_property_without_proxies(Agent& agent, Value object, PropertyKey key);

// The text of a key in an error message: strings (lone surrogates as
// U+FFFD), integers in decimal, symbols as Symbol("description").
std::string display_key(Agent& agent, PropertyKey key);

}  // namespace korva
