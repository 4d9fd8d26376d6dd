#pragma once
// The argument conversions of the typed-array builtins that can run script:
// the value and range of `fill`, the positions of `copyWithin`, and ToIndex
// with an ArrayBuffer kept alive. Each roots what it works on while script
// may run and checks the typed array again afterwards, since script can
// shrink, grow or detach its buffer.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The relative-index rule: ToIntegerOrInfinity of the argument (an
// Integer as it is), negative values counted from `length`, the result
// clamped to 0 .. length.
JsResult<uint32_t> relative_index(Agent& agent, Value argument, uint32_t length);

// ToBigInt: objects through ToPrimitive (hint Number), booleans as 1n and
// 0n, strings through StringToBigInt; undefined, null, Numbers and Symbols
// are TypeErrors.
JsResult<Value> to_big_int(Agent& agent, Value value);

struct TypedArrayFillPreparation {
    Value value;        // the converted value (a Number, or a BigInt for the 64-bit kinds)
    Tag kind;           // the typed array's tag
    Value typed_array;  // taken back from its root
    uint32_t start = 0;
    uint32_t count = 0;
};
// The preparation of `fill` on `typed_array`, valid with `length` elements
// when the builtin checked it: the value converted, start and end as
// relative indexes against `length`, then the array checked again (a
// TypeError "TypedArray out of bounds") and the end clamped to its
// current length.
JsResult<TypedArrayFillPreparation> typed_array_fill_prepare(Agent& agent, Value typed_array,
                                                             uint32_t length, Value value,
                                                             Value start, Value end);

struct TypedArrayCopyWithinPreparation {
    Tag kind;
    Value typed_array;
    uint32_t length = 0;  // the current length after the conversions
    uint32_t target = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};
// The preparation of `copyWithin`: target, start and end as relative
// indexes against `length`, then the array checked again (a TypeError
// "TypedArray is out of bounds").
JsResult<TypedArrayCopyWithinPreparation> typed_array_copy_within_prepare(
    Agent& agent, Value typed_array, uint32_t length, Value target, Value start, Value end);

struct BufferIndex {
    Value buffer;  // taken back from its root
    int64_t index = 0;
};
// ToIndex of `argument` while `buffer` (an ArrayBuffer) stays rooted.
JsResult<BufferIndex> to_index_with_buffer_rooted(Agent& agent, Value buffer, Value argument);

}  // namespace korva
