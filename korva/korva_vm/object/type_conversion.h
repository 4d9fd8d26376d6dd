#pragma once
// The type conversions on any value: ToPrimitive (Symbol.toPrimitive, then
// OrdinaryToPrimitive), ToNumber, ToNumeric, ToString, ToObject of
// undefined and null, and the integer conversions built on ToNumber.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

enum class PreferredType : uint8_t { Default, String, Number };

JsResult<Value> to_primitive(Agent& agent, Value value,
                             PreferredType hint = PreferredType::Default);
// OrdinaryToPrimitive: "toString" then "valueOf" for hint String, the other
// order otherwise; TypeError "Cannot convert object to primitive value".
JsResult<Value> ordinary_to_primitive(Agent& agent, Value object, PreferredType hint);
JsResult<Value> to_number(Agent& agent, Value value);
JsResult<double> to_number_f64(Agent& agent, Value value);
// ToNumeric: a Number or a BigInt.
JsResult<Value> to_numeric(Agent& agent, Value value);
JsResult<Value> to_string(Agent& agent, Value value);
// ToObject: objects unchanged, undefined and null TypeError "Cannot convert
// undefined or null to object", other primitives through the object
// model's wrapper maker.
JsResult<Value> to_object(Agent& agent, Value value);
// ToIntegerOrInfinity, ToLength, ToIndex ("Index out of range" past
// 2^53 - 1), ToInt32, ToUint32.
JsResult<double> to_integer_or_infinity(Agent& agent, Value value);
JsResult<int64_t> to_length(Agent& agent, Value value);
JsResult<int64_t> to_index(Agent& agent, Value value);
JsResult<int32_t> to_int32(Agent& agent, Value value);
JsResult<uint32_t> to_uint32(Agent& agent, Value value);
// ToUint16 of a Number value (its ToUint32 modulo 2^16).
uint16_t to_uint16(const Agent& agent, Value number);
// SameValueZero of two Number values.
bool number_same_value_zero(const Agent& agent, Value x, Value y);

}  // namespace korva
