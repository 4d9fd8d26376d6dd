#pragma once
// Property keys from script values: the key of a string name (canonical
// integer texts up to 2^53 - 1 become Integer keys, heap strings included)
// and ToPropertyKey in its allocation-free, garbage-free and full forms.
#include <optional>
#include <string_view>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

PropertyKey key_from_string_value(Agent& agent, Value name);
// The Integer key of a canonical integer text ("0", or an optional "-" and
// a digit 1-9 followed by digits) within 2^53 - 1; nothing otherwise.
std::optional<PropertyKey> parse_integer_key(std::string_view text);
// ToPropertyKey of the values whose key is fixed, without allocating:
// strings, symbols, undefined, null, booleans, Integers, -0 and the
// BigInts within 2^53 - 1. Nothing for heap numbers, other doubles, larger
// BigInts and objects.
std::optional<PropertyKey> to_property_key_fast(Agent& agent, Value value);
// ToPropertyKey without running script: nothing for an object, which needs
// ToPrimitive; numbers and BigInts without a fixed key through their text.
std::optional<JsResult<PropertyKey>> try_to_property_key(Agent& agent, Value value);
// ToPropertyKey; objects go through ToPrimitive with hint String.
JsResult<PropertyKey> to_property_key(Agent& agent, Value value);

}  // namespace korva
