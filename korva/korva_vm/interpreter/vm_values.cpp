/*
 * Compares and classifies tagged values and renders them as debug text. Loose equality rewrites
 * its operands until strict equality can settle them, and turns to the less-than test only for a
 * BigInt against a Number or String. Relations have two routes: one that takes number pairs only
 * and cannot fail, and one for primitives that passes on errors from the less-than test.
 */
#include "korva/korva_vm/interpreter/vm_values.h"

#include <cmath>
#include <cstdio>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/propagate/propagate.h"

namespace korva {

bool strictly_equal(const Agent& agent, Value x, Value y) {
    if (x.tag() == Tag::Integer && y.tag() == Tag::Integer)
        return x.signed_payload() == y.signed_payload();
    // Comparing as doubles makes NaN unequal to itself and -0 equal to 0, whatever form each
    // number is stored in.
    if (x.is_number() && y.is_number()) return Number::to_f64(agent, x) == Number::to_f64(agent, y);
    if (x.is_bigint() && y.is_bigint()) return BigInt::equals(agent, x, y);
    // All other pairs, strings included, are decided by the handle alone; no heap contents are
    // read.
    return x.same_handle(y);
}

std::optional<bool> numeric_relation(const Agent& agent, Relation relation, Value x, Value y) {
    // Empty means "not two numbers", which a caller must keep apart from a relation that is false.
    if (!x.is_number() || !y.is_number()) return std::nullopt;
    return holds_relation(relation, Number::to_f64(agent, x), Number::to_f64(agent, y));
}

JsResult<bool> primitive_relation(Agent& agent, Relation relation, Value x, Value y) {
    // x < y and x >= y ask IsLessThan(x, y); x > y and x <= y ask
    // IsLessThan(y, x). An undefined answer is false for every relation.
    bool swapped = relation == Relation::Greater || relation == Relation::LessEquals;
    auto answer =
        swapped ? is_less_than_primitive(agent, y, x) : is_less_than_primitive(agent, x, y);
    KORVA_RETURN_IF_ERROR(answer);
    // This must come before the negation below, which would otherwise make 1 >= NaN true.
    if (*answer == LessThan::Undefined) return false;
    bool less = *answer == LessThan::True;
    // For 3 <= 5 the swapped question is 5 < 3; its answer, false, is negated to true.
    return (relation == Relation::Less || relation == Relation::Greater) ? less : !less;
}

JsResult<bool> primitive_loosely_equal(Agent& agent, Value x, Value y) {
    if (same_type_group(x, y)) return strictly_equal(agent, x, y);
    if (x.is_undefined_or_null() && y.is_undefined_or_null()) return true;
    // Exactly one side is undefined or null here, so null == 0 is false without any conversion.
    if (x.is_undefined_or_null() || y.is_undefined_or_null()) return false;
    if (x.is_symbol() || y.is_symbol()) return false;
    // Each round replaces one boolean by 1 or 0, so the recursion ends: true == "1" becomes 1 ==
    // "1", then 1 == 1.
    if (x.is_boolean())
        return primitive_loosely_equal(agent, Value::integer(x.as_boolean() ? 1 : 0), y);
    if (y.is_boolean())
        return primitive_loosely_equal(agent, x, Value::integer(y.as_boolean() ? 1 : 0));
    if (x.is_number() && y.is_string()) return strictly_equal(agent, x, string_to_number(agent, y));
    if (x.is_string() && y.is_number()) return strictly_equal(agent, string_to_number(agent, x), y);
    // BigInt against Number or String: equal when IsLessThan answers false
    // both ways.
    KORVA_TRY(a, is_less_than_primitive(agent, x, y));
    KORVA_TRY(b, is_less_than_primitive(agent, y, x));
    // An undefined answer counts as unequal, as for 1n == "abc".
    return *a == LessThan::False && *b == LessThan::False;
}

uint8_t typeof_code(Agent& agent, Value v) {
    if (v.is_undefined()) return 0;
    if (v.is_boolean()) return 1;
    if (v.is_string()) return 2;
    if (v.is_symbol()) return 3;
    if (v.is_number()) return 4;
    if (v.is_bigint()) return 5;
    if (v.is_function()) return 7;
    if (v.tag() == Tag::Proxy) return proxy_is_callable(agent, v) ? 7 : 6;
    return 6;  // null and the other objects
}

JsResult<Value> primitive_to_numeric(Agent& agent, Value v) {
    if (v.is_numeric()) return v;
    return primitive_to_number(agent, v);
}

std::string raw_value_text(Value v) {
    char buffer[48];
    std::string_view name = tag_name(v.tag());
    if (v.tag() == Tag::Integer) {
        std::snprintf(buffer, sizeof buffer, "Integer(%lld)",
                      static_cast<long long>(v.signed_payload()));
    } else if (v.is_small_string()) {
        return "SmallString(\"" + std::string(v.small_string_view()) + "\")";
    } else if (tag_has_heap_index(v.tag())) {
        // The precision bounds the read, since a string_view need not end in a NUL.
        std::snprintf(buffer, sizeof buffer, "%.*s(%u)", int(name.size()), name.data(),
                      v.heap_index());
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*s", int(name.size()), name.data());
    }
    return buffer;
}

std::string debug_value(Agent& agent, Value v) {
    if (v.tag() == Tag::Error) return "Error(\"" + error_message(agent, v) + "\")";
    // Numbers print by value, so an Integer 5 gives "5", not "Integer(5)".
    if (v.is_number()) return std::string(number_to_js_string(Number::to_f64(agent, v)).view());
    return raw_value_text(v);
}

}  // namespace korva
