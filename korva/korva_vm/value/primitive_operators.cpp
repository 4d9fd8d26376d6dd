/*
 * Evaluates binary operators on primitives and cached property writes without running the general
 * operator. `try_number_binary_operator` takes the widest set of operands: it reads both sides as
 * doubles and computes at once, and when a side is no number it passes the pair on to
 * `try_relational_or_addition`, which sends addition to `try_string_addition`. Remainder, shifts
 * and bitwise operators on numbers end in `try_numeric_operator`. An empty answer travels back
 * unchanged through these layers and leaves the operation to the caller. The property write at the
 * end shares no state with the operators and gives its refusal as false.
 */
#include "korva/korva_vm/value/primitive_operators.h"

#include <cmath>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

constexpr uint8_t kGreaterThan = 139;
constexpr uint8_t kGreaterThanEquals = 140;
constexpr uint8_t kLessThan = 155;
constexpr uint8_t kLessThanEquals = 156;

bool is_relational(uint8_t opcode) {
    return opcode == kGreaterThan || opcode == kGreaterThanEquals || opcode == kLessThan ||
           opcode == kLessThanEquals;
}

// A number operand as a double; a heap number past the vector is not one.
std::optional<double> number_operand(const Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Integer:
            return double(v.signed_payload());
        case Tag::SmallF64:
            return Number::to_f64(agent, v);
        case Tag::Number:
            // Heap indices count from one, so 0 names no number and an index equal to size() is
            // still the last valid one.
            if (v.heap_index() == 0 || v.heap_index() > agent.heap.numbers.size())
                return std::nullopt;
            return Number::to_f64(agent, v);
        default:
            return std::nullopt;
    }
}

// The default branch stands for <=, so an opcode must pass `is_relational` before it comes here.
// With a NaN operand each comparison is false.
bool relation_holds(uint8_t opcode, double l, double r) {
    switch (opcode) {
        case kGreaterThan:
            return l > r;
        case kGreaterThanEquals:
            return l >= r;
        case kLessThan:
            return l < r;
        default:
            return l <= r;
    }
}

// base ** exponent of two Integers by repeated squaring; none on overflow
// or outside the safe range.
std::optional<Value> integer_power(int64_t base, int64_t exponent) {
    // A negative exponent gives a fraction, which an Integer cannot hold.
    if (exponent < 0 || exponent > int64_t(UINT32_MAX)) return std::nullopt;
    int64_t result = 1;
    uint64_t e = uint64_t(exponent);
    // For 3 ** 5 the bits of e are 101: result becomes 3, base 9, then base 81, then result 243.
    // An exponent of 0 skips the loop and leaves 1.
    while (e != 0) {
        if (e & 1) {
            if (__builtin_mul_overflow(result, base, &result)) return std::nullopt;
        }
        e >>= 1;
        // Squaring after the last bit could overflow on a base that is no longer used: 4294967296
        // ** 1 would be refused although its result fits.
        if (e != 0 && __builtin_mul_overflow(base, base, &base)) return std::nullopt;
    }
    // A product can fit 64 bits and still be refused here: 2 ** 53 is one above the limit.
    if (result > kMaxSafeInteger || result < -kMaxSafeInteger) return std::nullopt;
    return Value::integer(result);
}

}  // namespace

std::optional<Value> try_string_addition(Agent& agent, Value left, Value right) {
    if (!left.is_string() && !right.is_string()) return std::nullopt;
    auto as_string = [&](Value v) -> std::optional<Value> {
        if (v.is_string()) return v;
        // An object would need ToPrimitive, and a Symbol has no implicit string form.
        if (!v.is_primitive() || v.is_symbol()) return std::nullopt;
        auto s = primitive_to_string(agent, v);
        if (!s) return std::nullopt;
        return *s;
    };
    auto l = as_string(left);
    if (!l) return std::nullopt;
    auto r = as_string(right);
    if (!r) return std::nullopt;
    // The first length is widened so that the sum cannot wrap in 32 bits before it is compared.
    if (uint64_t(String::len(agent, *l)) + String::len(agent, *r) > kInlineConcatBytes)
        return std::nullopt;
    return String::concat(agent, *l, *r);
}

std::optional<Value> try_relational_or_addition(Agent& agent, uint8_t opcode, Value left,
                                                Value right) {
    if (opcode == kOpAdd) return try_string_addition(agent, left, right);
    // Two primitives other than Symbols compare without side effects.
    if (!is_relational(opcode) || !left.is_primitive() || !right.is_primitive() ||
        left.is_symbol() || right.is_symbol())
        return std::nullopt;
    // x > y and x <= y ask whether y < x.
    bool swapped = opcode == kGreaterThan || opcode == kLessThanEquals;
    auto less = swapped ? is_less_than_primitive(agent, right, left)
                        : is_less_than_primitive(agent, left, right);
    if (!less) return std::nullopt;
    // NaN must be answered before the negation below, or 1 <= NaN would come out true.
    if (*less == LessThan::Undefined) return Value::boolean(false);
    bool is_less = *less == LessThan::True;
    bool strict = opcode == kGreaterThan || opcode == kLessThan;
    // 3 <= 5 asks whether 5 < 3, gets no, and negates it to true; the strict operators take the
    // answer as it is.
    return Value::boolean(strict ? is_less : !is_less);
}

std::optional<Value> try_numeric_operator(Agent& agent, uint8_t opcode, Value left, Value right) {
    if (opcode != kOpRemainder && (opcode < kOpShiftLeft || opcode > kOpBitwiseAnd))
        return std::nullopt;
    if (!left.is_number() || !right.is_number()) return std::nullopt;
    return Number::binary_operator(agent, opcode, left, right);
}

std::optional<Value> try_number_binary_operator(Agent& agent, uint8_t opcode, Value left,
                                                Value right) {
    auto l = number_operand(agent, left);
    auto r = l ? number_operand(agent, right) : std::nullopt;
    if (!l || !r) return try_relational_or_addition(agent, opcode, left, right);
    switch (opcode) {
        case kOpAdd:
            return Number::from_f64(agent, *l + *r);
        case kOpSubtract:
            return Number::from_f64(agent, *l - *r);
        case kOpMultiply:
            return Number::from_f64(agent, *l * *r);
        case kOpDivide:
            return Number::from_f64(agent, *l / *r);
        case kOpExponent:
            if (left.tag() == Tag::Integer && right.tag() == Tag::Integer) {
                // An empty power is no failure: 2 ** -1 goes on to the general exponent operator.
                if (auto power = integer_power(left.signed_payload(), right.signed_payload()))
                    return power;
            }
            return Number::binary_operator(agent, kOpExponent, left, right);
        default:
            if (is_relational(opcode)) return Value::boolean(relation_holds(opcode, *l, *r));
            return try_numeric_operator(agent, opcode, left, right);
    }
}

bool try_set_property_at_offset(Agent& agent, Value object, uint32_t position, Value value) {
    if (object.tag() != Tag::Object) return false;
    ElementsVector values = OrdinaryObject::values_vector(agent, object.heap_index());
    return agent.heap.elements.try_set_existing(values, position, value);
}

}  // namespace korva
