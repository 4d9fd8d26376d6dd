#pragma once
// Property keys from script values: the key of a string name (canonical
// integer texts up to 2^53 - 1 become Integer keys, heap strings included)
// and ToPropertyKey in its garbage-free and full forms.
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

PropertyKey key_from_string_value(Agent& agent, Value name);
// ToPropertyKey without running script: nothing for an object, which needs
// ToPrimitive.
std::optional<JsResult<PropertyKey>> try_to_property_key(Agent& agent, Value value);
// ToPropertyKey; objects go through ToPrimitive with hint String.
JsResult<PropertyKey> to_property_key(Agent& agent, Value value);

}  // namespace korva
