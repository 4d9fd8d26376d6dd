#pragma once
// ToNumber and ToString of primitive values, StringToNumber, the UTF-16
// order of two texts, and IsLessThan (the relational comparison behind <,
// >, <= and >=).
#include <compare>
#include <cstdint>
#include <string_view>

#include "korva/korva_vm/base/errors.h"

namespace korva {

// The text without the white space and line terminators of ECMAScript at
// either end.
std::string_view trim_js_white_space(std::string_view text);

// The nearest double to a decimal literal (digits, optional point and
// exponent; no sign, no white space). Out-of-range values give infinity or
// zero.
double parse_decimal_double(std::string_view literal);

// StringToNumber of WTF-8 text: white space and line terminators trimmed,
// the empty text is 0, decimal literals with an optional sign, "Infinity"
// with an optional sign, 0x/0o/0b integers of any length (no sign; rounded
// once to the nearest double, ties to even); anything else is NaN.
double string_text_to_number(std::string_view text);
Value string_to_number(Agent& agent, Value string);

// The order of two WTF-8 texts by their UTF-16 code units.
std::strong_ordering wtf8_cmp_utf16(std::string_view a, std::string_view b);

JsResult<Value> primitive_to_number(Agent& agent, Value primitive);
JsResult<Value> primitive_to_string(Agent& agent, Value primitive);

// The outcome of IsLessThan; Undefined (a NaN, or a string that is no BigInt
// literal) is false for the operators.
enum class LessThan : uint8_t { False = 0, True = 1, Undefined = 2 };

// IsLessThan of two primitives.
JsResult<LessThan> is_less_than_primitive(Agent& agent, Value x, Value y);

// ToPrimitive with hint Number, provided by the object operations.
using ToPrimitiveNumber = JsResult<Value> (*)(Agent& agent, Value object);

// Which operand is made primitive first (the LeftFirst flag).
enum class ConversionOrder : uint8_t { LeftFirst, RightFirst };

// IsLessThan with object operands converted through `to_primitive`; the other
// operand is rooted while the conversion may run script, and the first
// conversion's error is returned before the second runs.
JsResult<LessThan> is_less_than_with_conversion(Agent& agent, Value x, Value y,
                                                ConversionOrder order,
                                                ToPrimitiveNumber to_primitive);

}  // namespace korva
