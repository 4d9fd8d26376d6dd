#pragma once
// The behaviours of Number, Math, BigInt and Symbol, the String
// constructor and String.prototype.repeat, and the numeric operations they
// share with the builtin-call fast paths.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// Symbol, the global symbol registry and %Symbol.prototype% (symbol_constructor.cpp)
KORVA_BUILTIN(symbol_constructor);
KORVA_BUILTIN(symbol_for);
KORVA_BUILTIN(symbol_key_for);
KORVA_BUILTIN(symbol_prototype_description);
KORVA_BUILTIN(symbol_prototype_to_string);
KORVA_BUILTIN(symbol_prototype_value_of);

// Number and its statics (number_constructor.cpp)
KORVA_BUILTIN(number_constructor);
KORVA_BUILTIN(number_is_finite);
KORVA_BUILTIN(number_is_integer);
KORVA_BUILTIN(number_is_nan);
KORVA_BUILTIN(number_is_safe_integer);

// %Number.prototype% (number_prototype.cpp)
KORVA_BUILTIN(number_prototype_to_exponential);
KORVA_BUILTIN(number_prototype_to_fixed);
KORVA_BUILTIN(number_prototype_to_locale_string);
KORVA_BUILTIN(number_prototype_to_precision);
KORVA_BUILTIN(number_prototype_to_string);
KORVA_BUILTIN(number_prototype_value_of);

// BigInt, its statics and %BigInt.prototype% (bigint_constructor.cpp)
KORVA_BUILTIN(bigint_constructor);
KORVA_BUILTIN(bigint_as_int_n);
KORVA_BUILTIN(bigint_as_uint_n);
KORVA_BUILTIN(bigint_prototype_to_locale_string);
KORVA_BUILTIN(bigint_prototype_to_string);
KORVA_BUILTIN(bigint_prototype_value_of);

// The String constructor and String.prototype.repeat (string_function_and_repeat.cpp)
KORVA_BUILTIN(string_constructor);
KORVA_BUILTIN(string_prototype_repeat);

#undef KORVA_BUILTIN

// The text of a string repeated n >= 2 times; the caller has checked the
// length limits.
Value string_repeat(Agent& agent, Value s, uint32_t n);

// Number.isFinite, isInteger, isNaN and isSafeInteger of a value, without
// conversion (known ids 16..19).
bool number_static_predicate(const Agent& agent, uint8_t id, Value v);

// NumberToBigInt: RangeError for a Number that is not integral.
JsResult<Value> number_to_big_int(Agent& agent, Value number);
// The Number nearest to a BigInt value, rounded once (ties to even).
double bigint_to_f64(const Agent& agent, Value bigint);
// The double nearest to magnitude * 2^scale (32-bit digits, least
// significant first), rounded once, ties to even; a result whose exact
// value is a multiple of 2^-1074 below 2^-1021 is exact.
double scaled_magnitude_to_f64(std::span<const uint32_t> digits, int scale);

// The text of a double in a radix 2..36 other than 10: the shortest
// fraction digits that identify it, and zeros for the low integer digits
// that the double does not hold.
std::string double_to_radix_string(double x, uint32_t radix);
// The digits of a 64-bit integer in a radix 2..36, "-" first when negative.
std::string integer_to_radix_string(int64_t v, uint32_t radix);

}  // namespace korva
