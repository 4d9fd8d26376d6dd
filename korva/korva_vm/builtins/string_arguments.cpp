/*
 * Turns the receiver and arguments of the String methods into strings, integer positions or a
 * RegExp flag, handing any conversion error back in the JsResult.
 */
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/string_arguments.h"

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

JsResult<Value> this_string_value(Agent& agent, Value this_value) {
    if (this_value.is_string()) return this_value;
    // This test must precede string_of, because ToString accepts undefined and would yield the
    // text "undefined" instead of a TypeError.
    if (this_value.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    return string_of(agent, this_value);
}

JsResult<Value> string_of(Agent& agent, Value value) {
    if (value.is_string()) return value;
    if (value.is_primitive()) return primitive_to_string(agent, value);
    return to_string(agent, value);
}

JsResult<int64_t> integer_position(Agent& agent, Value value) {
    // An inline integer skips ToNumber, so no script can run on this path.
    if (value.tag() == Tag::Integer) return value.signed_payload();
    JsResult<Value> number = to_number(agent, value);
    KORVA_RETURN_IF_ERROR(number);
    return Number::to_integer_or_infinity_i64(agent, *number);
}

JsResult<bool> is_reg_exp(Agent& agent, Value value) {
    if (!value.is_object()) return false;
    JsResult<Value> matcher = get(agent, value, well_known_key(WellKnownSymbol::Match));
    KORVA_RETURN_IF_ERROR(matcher);
    // A defined Symbol.match outranks the tag: a RegExp object whose Symbol.match is false gives
    // false here.
    if (!matcher->is_undefined()) return to_boolean(agent, *matcher);
    return value.tag() == Tag::RegExp;
}

}  // namespace korva
