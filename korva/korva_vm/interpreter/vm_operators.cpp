// The full operators. Each first decides the cases that need no conversion
// with side effects; only then is the Vm parked and the conversions run,
// the left operand's first, with the operand that waits held in a scoped
// root across them.
#include "korva/korva_vm/interpreter/vm_operators.h"

#include <cmath>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/primitive_operators.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The Vm is on the Agent's vm_stack while a conversion may run script.
class Parked {
  public:
    // Parking is tied to the lifetime of this object, so each early return of an error in the
    // operators also unparks the Vm. It is declared before the RootScope in them, so the roots are
    // released first and the Vm is unparked last.
    Parked(Agent& agent, Vm& vm) : agent_(agent), vm_(vm) { park_vm(agent, vm); }
    ~Parked() { unpark_vm(agent_, vm_); }
    // A copy would unpark the same Vm a second time.
    Parked(const Parked&) = delete;
    Parked& operator=(const Parked&) = delete;

  private:
    Agent& agent_;
    Vm& vm_;
};

JsError type_error(Agent& agent, std::string_view message) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, message);
}

constexpr std::string_view kMixedTypes = "The left and right-hand sides do not have the same type.";

// The concatenation is checked before it is made. When the check fails, its error is returned and
// no string is built.
JsResult<Value> joined(Agent& agent, Value left, Value right) {
    if (auto checked = String::allocate_concatenation(agent, left, right); !checked)
        return fail(checked.error());
    return String::concat(agent, left, right);
}

// Passed to the relational comparison as its conversion function. The Number preference makes
// valueOf come before toString for ordinary objects.
JsResult<Value> to_primitive_number(Agent& agent, Value v) {
    return to_primitive(agent, v, PreferredType::Number);
}

}  // namespace

JsResult<Value> apply_addition(Agent& agent, Vm& vm, Value left, Value right) {
    if (left.is_number() && right.is_number()) return Number::add(agent, left, right);
    if (left.is_string() && right.is_string()) return joined(agent, left, right);
    if (left.is_bigint() && right.is_bigint()) return bigint_add(agent, left, right);
    // Exactly one side is a string here and the other a primitive, as in "1" + 2, which gives "12"
    // without parking. Symbols are left to the full path, where their conversion to a string or
    // number throws.
    if (left.is_primitive() && right.is_primitive() && left.is_string() != right.is_string() &&
        !left.is_symbol() && !right.is_symbol()) {
        auto l = primitive_to_string(agent, left);
        if (!l) return l;
        auto r = primitive_to_string(agent, right);
        if (!r) return r;
        return joined(agent, *l, *r);
    }
    Parked parked(agent, vm);
    RootScope scope(agent);
    // The right operand is rooted before the left is converted, because that conversion may run
    // script and a collection. It is read back from the root afterwards.
    ScopedValue right_root = ScopedValue::scope(agent, right);
    Value lp = left;
    if (left.is_object()) {
        // No preference is given, unlike in to_primitive_number. That is why adding 1 to a Date
        // joins strings while comparing a Date compares numbers.
        auto p = to_primitive(agent, left);
        if (!p) return p;
        lp = *p;
    }
    ScopedValue left_root = ScopedValue::scope(agent, lp);
    Value rp = right_root.get(agent);
    if (rp.is_object()) {
        auto p = to_primitive(agent, rp);
        if (!p) return p;
        rp = *p;
    }
    lp = left_root.get(agent);
    // Whether to join or to add is decided only after both sides are primitive: [1] + 2 becomes
    // "1" + 2 and gives "12".
    if (lp.is_string() || rp.is_string()) {
        auto l = primitive_to_string(agent, lp);
        if (!l) return l;
        auto r = primitive_to_string(agent, rp);
        if (!r) return r;
        return joined(agent, *l, *r);
    }
    Value ln = lp, rn = rp;
    // BigInts are kept and every other primitive becomes a number, so true + null is 1 + 0. A
    // BigInt beside a number, as in 1n + 1, matches neither of the two additions and ends in the
    // TypeError.
    if (!lp.is_bigint()) {
        auto n = primitive_to_number(agent, lp);
        if (!n) return n;
        ln = *n;
    }
    if (!rp.is_bigint()) {
        auto n = primitive_to_number(agent, rp);
        if (!n) return n;
        rn = *n;
    }
    if (ln.is_bigint() && rn.is_bigint()) return bigint_add(agent, ln, rn);
    if (ln.is_number() && rn.is_number()) return Number::add(agent, ln, rn);
    return fail(type_error(agent, kMixedTypes));
}

namespace {

Value number_operator(Agent& agent, uint8_t opcode, Value left, Value right) {
    // The result is dereferenced without a check, so both operands must already be numbers. The
    // two callers test that first.
    if (opcode == kOpExponent) return *try_number_binary_operator(agent, opcode, left, right);
    return Number::binary_operator(agent, opcode, left, right);
}

}  // namespace

// Unlike addition this never joins strings: "3" * "4" converts both sides and gives 12.
JsResult<Value> apply_numeric_binary_operator(Agent& agent, Vm& vm, uint8_t opcode, Value left,
                                              Value right) {
    if (left.is_number() && right.is_number()) return number_operator(agent, opcode, left, right);
    if (left.is_bigint() && right.is_bigint())
        return bigint_binary_operator(agent, opcode, left, right);
    Parked parked(agent, vm);
    RootScope scope(agent);
    ScopedValue right_root = ScopedValue::scope(agent, right);
    // The left operand is converted all the way to a number or BigInt before the right one is
    // touched. If it throws, the valueOf of the right side does not run.
    auto ln = to_numeric(agent, left);
    if (!ln) return ln;
    ScopedValue left_root = ScopedValue::scope(agent, *ln);
    auto rn = to_numeric(agent, right_root.get(agent));
    if (!rn) return rn;
    Value l = left_root.get(agent);
    if (l.is_bigint() && rn->is_bigint()) return bigint_binary_operator(agent, opcode, l, *rn);
    if (l.is_number() && rn->is_number()) return number_operator(agent, opcode, l, *rn);
    return fail(type_error(agent, kMixedTypes));
}

JsResult<bool> apply_relational(Agent& agent, Vm& vm, Relation relation, Value left, Value right) {
    if (left.is_number() && right.is_number()) {
        // Two integers are compared as 64-bit values, without a detour through doubles.
        if (left.tag() == Tag::Integer && right.tag() == Tag::Integer)
            return holds_relation<int64_t>(relation, left.signed_payload(), right.signed_payload());
        return holds_relation(relation, Number::to_f64(agent, left), Number::to_f64(agent, right));
    }
    // < and >= ask whether left < right; > and <= whether right < left,
    // with the left operand still converted first.
    bool swapped = relation == Relation::Greater || relation == Relation::LessEquals;
    Parked parked(agent, vm);
    KORVA_TRY(answer,
              swapped ? is_less_than_with_conversion(
                            agent, right, left, ConversionOrder::RightFirst, &to_primitive_number)
                      : is_less_than_with_conversion(agent, left, right, ConversionOrder::LeftFirst,
                                                     &to_primitive_number));
    // NaN makes the comparison undefined, and every relation is then false. This must come before
    // the negation, or undefined >= 1 would turn out true.
    if (*answer == LessThan::Undefined) return false;
    bool less = *answer == LessThan::True;
    return (relation == Relation::Less || relation == Relation::Greater) ? less : !less;
}

// Numbers and BigInts come back unchanged, and other primitives convert without script, so "5"
// gives 5 at once. Only an object is worth parking for.
JsResult<Value> to_numeric_parked(Agent& agent, Vm& vm, Value value) {
    if (value.is_numeric()) return value;
    if (value.is_primitive()) return primitive_to_number(agent, value);
    Parked parked(agent, vm);
    return to_numeric(agent, value);
}

// Each turn either answers or replaces an operand by a simpler one and tries again. For true ==
// "1", x becomes 1, and the next turn converts "1" to 1 and finds them equal.
JsResult<bool> is_loosely_equal(Agent& agent, Vm& vm, Value x, Value y) {
    for (;;) {
        if (same_type_group(x, y)) return strictly_equal(agent, x, y);
        if (x.is_undefined_or_null() && y.is_undefined_or_null()) return true;
        if (x.is_number() && y.is_string())
            return strictly_equal(agent, x, string_to_number(agent, y));
        if (x.is_string() && y.is_number())
            return strictly_equal(agent, string_to_number(agent, x), y);
        if (x.is_bigint() && y.is_string()) {
            // A string that is not a valid integer gives no BigInt, so 1n == "x" is false and not
            // an error.
            auto n = string_to_big_int(agent, y);
            return n && BigInt::equals(agent, x, *n);
        }
        if (x.is_string() && y.is_bigint()) {
            auto n = string_to_big_int(agent, x);
            return n && BigInt::equals(agent, *n, y);
        }
        if (x.is_boolean()) {
            x = Value::integer(x.as_boolean() ? 1 : 0);
            continue;
        }
        if (y.is_boolean()) {
            y = Value::integer(y.as_boolean() ? 1 : 0);
            continue;
        }
        // undefined and null are left out so that null == {} does not convert the object. It falls
        // through to the false at the end, as does null == 0.
        const bool x_plain = x.is_primitive() && !x.is_undefined_or_null() && !x.is_boolean();
        const bool y_plain = y.is_primitive() && !y.is_undefined_or_null() && !y.is_boolean();
        if ((x_plain && y.is_object()) || (x.is_object() && y_plain)) {
            Parked parked(agent, vm);
            RootScope scope(agent);
            bool convert_y = y.is_object();
            // Only the object is converted. The other operand waits in a root and is put back on
            // its own side afterwards, so x and y keep their order.
            ScopedValue waiting = ScopedValue::scope(agent, convert_y ? x : y);
            KORVA_TRY(p, to_primitive(agent, convert_y ? y : x));
            if (convert_y) {
                x = waiting.get(agent);
                y = *p;
            } else {
                x = *p;
                y = waiting.get(agent);
            }
            // Leaving the block unparks the Vm and ends the root scope, so the next turn starts
            // without either.
            continue;
        }
        if ((x.is_bigint() && y.is_number()) || (x.is_number() && y.is_bigint())) {
            Value big = x.is_bigint() ? x : y;
            double d = Number::to_f64(agent, x.is_bigint() ? y : x);
            // NaN and the infinities equal no BigInt. Finite numbers are compared by exact value
            // and not rounded, so 1n == 1.5 is false.
            if (!std::isfinite(d)) return false;
            auto order = bigint_compare_f64(BigInt::to_bigint(agent, big), d);
            return order && *order == std::partial_ordering::equivalent;
        }
        return false;
    }
}

Value typeof_operator(Agent& agent, Value v) {
    // The two longest names, "undefined" and "function" with 9 and 8 characters, are made by
    // from_str. The others have at most 7 and are built as small strings.
    switch (typeof_code(agent, v)) {
        case 0:
            return String::from_str(agent, "undefined");
        case 1:
            return Value::small_string("boolean");
        case 2:
            return Value::small_string("string");
        case 3:
            return Value::small_string("symbol");
        case 4:
            return Value::small_string("number");
        case 5:
            return Value::small_string("bigint");
        case 7:
            return String::from_str(agent, "function");
        default:
            return Value::small_string("object");
    }
}

JsError in_requires_object_error(Agent& agent, Value value) {
    // The message depends on the type of the value, so the error is built from a record here and
    // not with the static-message helper used elsewhere.
    ErrorHeapData record;
    record.kind = ExceptionType::TypeError;
    record.message = String::concat(
        agent, String::from_str(agent, "right-hand side of 'in' should be an object, got "),
        typeof_operator(agent, value));
    return JsError{create_error(agent, record)};
}

// Follows bound functions and proxies to their targets in a loop, so a long chain of them does not
// deepen the native stack.
bool is_constructor(Agent& agent, Value v) {
    for (;;) {
        switch (v.tag()) {
            case Tag::ECMAScriptFunction:
                return agent.heap.functions
                           .ecmascript[HeapIndex<ECMAScriptFunctionKind>{v.heap_index()}]
                           .constructor_status != 0;
            case Tag::BuiltinFunction:
                return agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{v.heap_index()}]
                    .constructor;
            case Tag::BuiltinConstructorFunction:
                return true;
            case Tag::BoundFunction:
                // Binding does not change the answer: a bound class constructs, a bound arrow
                // function does not.
                v = agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{v.heap_index()}].target;
                continue;
            case Tag::Proxy: {
                // A live proxy constructs when its target does; a revoked
                // record does not keep that.
                const ProxyRecord& record =
                    agent.heap.exotics.proxies[HeapIndex<ProxyKind>{v.heap_index()}];
                if (record.state != ProxyState::Live) return false;
                v = record.target;
                continue;
            }
            default:
                return false;
        }
    }
}

// An empty optional means that the join was not attempted because it is long and allow_long is
// false. The caller can then repeat it with allow_long set. Errors come back inside the JsResult.
std::optional<JsResult<Value>> concat_strings(Agent& agent, std::span<const Value> parts,
                                              bool allow_long) {
    if (parts.empty()) return JsResult<Value>(Value::empty_string());
    if (std::optional<Value> known = String::remembered_concat(agent, parts))
        return JsResult<Value>(*known);
    uint64_t total = 0;
    for (Value p : parts) {
        if (!p.is_string()) panic("interpreter: a concatenation of a value that is not a string");
        total += String::len(agent, p);
    }
    // A single part skips this path. The loop below then has nothing to append, and the part
    // itself is returned.
    if (parts.size() >= 2 && total < kConcatOwnedThreshold)
        return JsResult<Value>(String::concat_short(agent, parts));
    // Tested before the maximum length, so the RangeError is thrown only by a call that allows
    // long results.
    if (!allow_long && total > kInlineConcatBytes) return std::nullopt;
    if (total > kMaxStringLength)
        return JsResult<Value>(fail(throw_exception_with_static_message(
            agent, ExceptionType::RangeError, "Invalid string length")));
    // Joined from the left: for a, b, c this makes ab first and then abc. The separate check
    // before each step is made only when the total is long.
    Value acc = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        if (total > kInlineConcatBytes) {
            if (auto checked = String::allocate_concatenation(agent, acc, parts[i]); !checked)
                return JsResult<Value>(fail(checked.error()));
        }
        acc = String::concat(agent, acc, parts[i]);
    }
    return JsResult<Value>(acc);
}

// A template substitution prefers toString, while an operand of + has no preference. For an object
// whose valueOf gives 1 and whose toString gives "a", `${o}` is "a" but "" + o is "1".
JsResult<Value> to_string_operand(Agent& agent, Vm& vm, Value value, bool substitution) {
    if (value.is_primitive()) return primitive_to_string(agent, value);
    Parked parked(agent, vm);
    if (substitution) return to_string(agent, value);
    auto p = to_primitive(agent, value);
    if (!p) return p;
    return primitive_to_string(agent, *p);
}

}  // namespace korva
