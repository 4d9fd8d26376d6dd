#pragma once
// Value tests the interpreter's fast paths and executors share: strict
// equality, the relations of the compare-and-jump family, type tests and
// the debug text of values.
#include <cstdint>
#include <optional>
#include <string>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The relation of a compare-and-jump: 0 <, 1 <=, 2 >, 3 >=.
enum class Relation : uint8_t { Less = 0, LessEquals = 1, Greater = 2, GreaterEquals = 3 };

// The relation of two ordered values (doubles: any NaN makes it false).
// Inlined on 32-bit x86, where a call passes the relation in a stack slot
// as a byte store that the callee reads back as a whole word: that load
// waits for the store to retire instead of taking its value forwarded.
#if defined(__i386__) && defined(__GNUC__)
#define KORVA_RELATION_INLINE [[gnu::always_inline]]
#else
#define KORVA_RELATION_INLINE
#endif
template <class T>
KORVA_RELATION_INLINE constexpr bool holds_relation(Relation relation, T x, T y) {
    switch (relation) {
        case Relation::Less:
            return x < y;
        case Relation::LessEquals:
            return x <= y;
        case Relation::Greater:
            return x > y;
        case Relation::GreaterEquals:
            return x >= y;
    }
    return false;
}

// IsStrictlyEqual.
bool strictly_equal(const Agent& agent, Value x, Value y);
// The relation of two numbers in any representation (NaN: false); empty
// for any other pair.
std::optional<bool> numeric_relation(const Agent& agent, Relation relation, Value x, Value y);
// The relation of two primitives with the full IsLessThan.
JsResult<bool> primitive_relation(Agent& agent, Relation relation, Value x, Value y);
// The type group of a value for loose equality: the numbers, the BigInts,
// the strings and the objects each form one.
inline uint8_t loose_type_group(Value v) {
    if (v.is_number()) return 7;
    if (v.is_bigint()) return 10;
    if (v.is_string()) return 4;
    if (v.is_object()) return 12;
    return uint8_t(v.tag());
}
// Whether loose equality of the two equals strict equality (same type group).
inline bool same_type_group(Value x, Value y) {
    return loose_type_group(x) == loose_type_group(y);
}
// Loose equality where no conversion is needed: the same type group, or
// undefined or null on either side (equal only to each other); false
// leaves the general operator to decide.
inline bool loosely_equal_without_conversion(const Agent& agent, Value x, Value y, bool& equal) {
    if (same_type_group(x, y)) {
        equal = strictly_equal(agent, x, y);
        return true;
    }
    if (x.is_undefined_or_null() || y.is_undefined_or_null()) {
        equal = x.is_undefined_or_null() && y.is_undefined_or_null();
        return true;
    }
    return false;
}
// IsLooselyEqual of two primitives.
JsResult<bool> primitive_loosely_equal(Agent& agent, Value x, Value y);
// The typeof codes of JumpIfResultComparesWithConstant: 0 undefined,
// 1 boolean, 2 string, 3 symbol, 4 number, 5 bigint, 6 object, 7 function.
uint8_t typeof_code(Agent& agent, Value v);
// ToNumeric of a primitive.
JsResult<Value> primitive_to_numeric(Agent& agent, Value v);

std::string raw_value_text(Value v);
std::string debug_value(Agent& agent, Value v);

}  // namespace korva
