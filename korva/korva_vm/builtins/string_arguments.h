#pragma once
// How the String methods read their receiver and their arguments:
// RequireObjectCoercible with ToString, integer positions, IsRegExp.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// RequireObjectCoercible then ToString: TypeError "Argument cannot be
// converted into an object" for undefined and null; a string is itself.
JsResult<Value> this_string_value(Agent& agent, Value this_value);

// ToString of a primitive or of an object (which may run script).
JsResult<Value> string_of(Agent& agent, Value value);

// ToIntegerOrInfinity as a saturated 64-bit integer: an inline integer as
// it is, anything else through ToNumber (which may run script).
JsResult<int64_t> integer_position(Agent& agent, Value value);

// A 64-bit position saturated into 0 .. 2^32 - 1.
inline uint32_t saturate_u32(int64_t v) {
    if (v < 0) return 0;
    if (v > int64_t(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(v);
}

// IsRegExp: false for primitives; else a Symbol.match that is not
// undefined decides by ToBoolean, and undefined means "is a RegExp object".
JsResult<bool> is_reg_exp(Agent& agent, Value value);

}  // namespace korva
