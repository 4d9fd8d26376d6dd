/*
 * Turns JavaScript values into primitives, numbers, strings, objects and bounded integers. An
 * object is first reduced by to_primitive, which can run user code, and the primitive then goes to
 * a converter for the wanted type. to_number feeds to_number_f64 and that feeds
 * to_integer_or_infinity, on which to_length and to_index set their own bounds. An exception
 * travels up as a failed JsResult, so a result has to be tested before its value is read.
 */
#include "korva/korva_vm/object/type_conversion.h"

#include <cmath>

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

inline constexpr uint32_t kSymbolToPrimitive = 11;

JsError type_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

}  // namespace

JsResult<Value> to_primitive(Agent& agent, Value value, PreferredType hint) {
    if (!value.is_object()) return value;
    // The method lookup and the call below can run user code and so collect garbage. The object is
    // therefore rooted here and read back through the scope, not through `value`.
    ScopedValue object = ScopedValue::scope(agent, value);
    JsResult<std::optional<Value>> method = get_method_of_value(
        agent, value, PropertyKey{Value::heap(Tag::Symbol, kSymbolToPrimitive)});
    KORVA_RETURN_IF_ERROR(method);
    if (*method) {
        Value hint_text = Value::small_string(hint == PreferredType::String   ? "string"
                                              : hint == PreferredType::Number ? "number"
                                                                              : "default");
        JsResult<Value> result =
            call(agent, **method, object.get(agent), std::span<Value>(&hint_text, 1));
        if (!result) return result;
        // An object returned by the Symbol.toPrimitive method is an error at once; there is no
        // fallback to the ordinary conversion.
        if (result->is_object()) return fail(type_error(agent, "Invalid toPrimitive return value"));
        return result;
    }
    // Without such a method, Default counts as Number, so "valueOf" is tried before "toString".
    return ordinary_to_primitive(
        agent, object.get(agent),
        hint == PreferredType::String ? PreferredType::String : PreferredType::Number);
}

JsResult<Value> ordinary_to_primitive(Agent& agent, Value object, PreferredType hint) {
    ScopedValue rooted = ScopedValue::scope(agent, object);
    PropertyKey to_string_key{String::from_str(agent, "toString")};
    PropertyKey value_of_key{Value::small_string("valueOf")};
    PropertyKey names[2] = {value_of_key, to_string_key};
    if (hint == PreferredType::String) std::swap(names[0], names[1]);
    // The first call that gives a primitive wins. For a plain {} with hint Number, valueOf returns
    // the object itself, so the loop goes on to toString. A property that is not callable is
    // skipped, while a throwing getter or method ends the conversion.
    for (PropertyKey name : names) {
        JsResult<Value> method = get(agent, rooted.get(agent), name);
        if (!method) return method;
        if (!method->is_function()) continue;
        JsResult<Value> result = call(agent, *method, rooted.get(agent), {});
        if (!result) return result;
        if (!result->is_object()) return result;
    }
    return fail(type_error(agent, "Could not convert to primitive"));
}

JsResult<Value> to_number(Agent& agent, Value value) {
    if (value.is_number()) return value;
    JsResult<Value> primitive = to_primitive(agent, value, PreferredType::Number);
    if (!primitive) return primitive;
    return primitive_to_number(agent, *primitive);
}

JsResult<double> to_number_f64(Agent& agent, Value value) {
    JsResult<Value> n = to_number(agent, value);
    KORVA_RETURN_IF_ERROR(n);
    return Number::to_f64(agent, *n);
}

JsResult<Value> to_numeric(Agent& agent, Value value) {
    JsResult<Value> primitive = to_primitive(agent, value, PreferredType::Number);
    if (!primitive) return primitive;
    // Tested before primitive_to_number so that a BigInt keeps its type.
    if (primitive->is_bigint()) return primitive;
    return primitive_to_number(agent, *primitive);
}

JsResult<Value> to_string(Agent& agent, Value value) {
    if (value.is_string()) return value;
    JsResult<Value> primitive = to_primitive(agent, value, PreferredType::String);
    if (!primitive) return primitive;
    return primitive_to_string(agent, *primitive);
}

JsResult<Value> to_object(Agent& agent, Value value) {
    if (value.is_object()) return value;
    if (value.is_undefined_or_null())
        return fail(type_error(agent, "Argument cannot be converted into an object"));
    const ObjectOperations& ops = object_operations(agent);
    // The wrapper maker is reached through a table of function pointers, so an empty slot is
    // reported by name before the call.
    if (!ops.to_object) object_operation_missing("to_object");
    return ops.to_object(agent, value);
}

JsResult<double> to_integer_or_infinity(Agent& agent, Value value) {
    if (value.tag() == Tag::Integer) return double(value.signed_payload());
    JsResult<double> d = to_number_f64(agent, value);
    if (!d) return d;
    // NaN and both zeros give +0.0; infinities pass through for the caller to bound.
    if (std::isnan(*d) || *d == 0) return 0.0;
    if (std::isinf(*d)) return *d;
    return std::trunc(*d);
}

JsResult<int64_t> to_length(Agent& agent, Value value) {
    JsResult<double> d = to_integer_or_infinity(agent, value);
    KORVA_RETURN_IF_ERROR(d);
    // Out-of-range values are clamped, not refused: -5 gives 0 and Infinity gives 2^53 - 1. Both
    // tests come before the cast, since casting an infinite double to int64_t is undefined.
    if (*d <= 0) return int64_t(0);
    if (*d >= double(kMaxSafeInteger)) return kMaxSafeInteger;
    return int64_t(*d);
}

JsResult<int64_t> to_index(Agent& agent, Value value) {
    if (value.is_undefined()) return int64_t(0);
    JsResult<double> d = to_integer_or_infinity(agent, value);
    KORVA_RETURN_IF_ERROR(d);
    // Unlike to_length, this throws outside the range. The test sees the truncated value, so -0.5
    // is accepted as index 0 while -1 is refused.
    if (*d < 0 || *d > double(kMaxSafeInteger))
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Index out of range"));
    return int64_t(*d);
}

JsResult<int32_t> to_int32(Agent& agent, Value value) {
    JsResult<Value> n = to_number(agent, value);
    KORVA_RETURN_IF_ERROR(n);
    return Number::to_int32(agent, *n);
}

JsResult<uint32_t> to_uint32(Agent& agent, Value value) {
    JsResult<Value> n = to_number(agent, value);
    KORVA_RETURN_IF_ERROR(n);
    return Number::to_uint32(agent, *n);
}

uint16_t to_uint16(const Agent& agent, Value number) {
    // The cast keeps the low 16 bits: 65537 gives 1, and -1 gives 65535 by way of 2^32 - 1.
    return uint16_t(Number::to_uint32(agent, number));
}

bool number_same_value_zero(const Agent& agent, Value x, Value y) {
    // Integers compare by payload; every other pair by its doubles (NaN
    // equal to NaN, the zeros equal to each other).
    if (x.tag() == Tag::Integer && y.tag() == Tag::Integer)
        return x.signed_payload() == y.signed_payload();
    double a = Number::to_f64(agent, x), b = Number::to_f64(agent, y);
    // If only `b` is NaN, the comparison below is already false.
    if (std::isnan(a)) return std::isnan(b);
    return a == b;
}

}  // namespace korva
