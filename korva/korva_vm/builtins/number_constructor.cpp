// The Number constructor and the Number predicates.
#include <cmath>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The known ids of the four predicates.
constexpr uint8_t kIsFinite = 16;
constexpr uint8_t kIsInteger = 17;
constexpr uint8_t kIsNaN = 18;
constexpr uint8_t kIsSafeInteger = 19;

// Compared as bits because -0.0 == 0.0 holds for doubles.
constexpr uint64_t kMinusZeroBits = uint64_t(1) << 63;

// The Number of `value`: ToNumeric, with a BigInt rounded to the nearest
// Number.
JsResult<Value> number_of(Agent& agent, Value value) {
    Value numeric = value;
    // Only an object needs ToNumeric, which may run script. A primitive goes straight to the
    // checks below, and a BigInt is rounded there instead of being rejected by the plain Number
    // conversion.
    if (value.is_object()) {
        JsResult<Value> converted = to_numeric(agent, value);
        KORVA_RETURN_IF_ERROR(converted);
        numeric = *converted;
    }
    if (numeric.is_bigint()) return Number::from_f64(agent, bigint_to_f64(agent, numeric));
    if (numeric.is_number()) return numeric;
    return primitive_to_number(agent, numeric);
}

}  // namespace

bool number_static_predicate(const Agent& agent, uint8_t id, Value v) {
    // An Integer is finite, integral and safe, so NaN is the one predicate it fails; no double is
    // read.
    if (v.tag() == Tag::Integer) return id != kIsNaN;
    if (!v.is_number()) return false;
    const double d = Number::to_f64(agent, v);
    switch (id) {
        case kIsFinite:
            return std::isfinite(d);
        case kIsInteger:
            // Finite is asked first; trunc then drops the fraction, so 2.5 leaves 0.5 and fails.
            return std::isfinite(d) && d - std::trunc(d) == 0;
        case kIsNaN:
            return std::isnan(d);
        case kIsSafeInteger:
            // Among Numbers without the Integer tag only -0 is answered true. The answer for other
            // safe integers therefore rests on their carrying that tag.
            return std::bit_cast<uint64_t>(d) == kMinusZeroBits;
        default:
            return false;
    }
}

JsResult<Value> number_constructor(Agent& agent, Value, std::span<Value> arguments,
                                   Value new_target) {
    Value n = Value::integer(0);
    if (!arguments.empty()) {
        RootScope scope(agent);
        // The conversion below can run script and move or free objects, so new_target is held in a
        // root meanwhile. Undefined fills the slot when there is no new_target.
        const ScopedValue target =
            ScopedValue::scope(agent, new_target.is_empty() ? Value::undefined() : new_target);
        JsResult<Value> converted = number_of(agent, arguments[0]);
        KORVA_RETURN_IF_ERROR(converted);
        n = *converted;
        // Read back from the root, since the old copy may be stale after the conversion.
        if (!new_target.is_empty()) new_target = target.get(agent);
    }
    // No new_target means a plain call, which answers the primitive; `new Number(x)` gets a
    // wrapper. Without arguments either one uses 0.
    if (new_target.is_empty()) return n;
    return create_primitive_wrapper(agent, n, new_target, ProtoIntrinsic::Number);
}

JsResult<Value> number_is_finite(Agent& agent, Value, std::span<Value> arguments, Value) {
    return Value::boolean(number_static_predicate(agent, kIsFinite, argument(arguments, 0)));
}
JsResult<Value> number_is_integer(Agent& agent, Value, std::span<Value> arguments, Value) {
    return Value::boolean(number_static_predicate(agent, kIsInteger, argument(arguments, 0)));
}
JsResult<Value> number_is_nan(Agent& agent, Value, std::span<Value> arguments, Value) {
    return Value::boolean(number_static_predicate(agent, kIsNaN, argument(arguments, 0)));
}
JsResult<Value> number_is_safe_integer(Agent& agent, Value, std::span<Value> arguments, Value) {
    return Value::boolean(number_static_predicate(agent, kIsSafeInteger, argument(arguments, 0)));
}

}  // namespace korva
