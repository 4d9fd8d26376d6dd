#pragma once
// The element kernels of the typed-array builtins: the bytes of a view,
// conversion of element runs between kinds, the copies of slice and set,
// fill, the block move of copyWithin, reversal, and the two sorts. Every
// kernel but the comparator sort runs no script and never collects, so
// callers hold plain handles across them; each one is called only after
// its builtin has checked the view and the range, and a range outside the
// view is a broken invariant.
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The current bytes of a view: the address of element 0 and the count of
// whole elements; no address and no elements when the buffer is detached
// or the view is out of bounds.
struct TypedArraySlice {
    uint8_t* data = nullptr;
    uint32_t count = 0;
};
TypedArraySlice typed_array_slice(Agent& agent, Value typed_array);

// Whether the kind is BigInt64 or BigUint64.
inline bool is_bigint_element_kind(Tag kind) {
    return (uint8_t(kind) & 0x3E) == 0x30;
}

// Writes `count` raw elements of `source_kind` at `source` as elements of
// `target_kind` at `target`, each converted as storing its numeric value
// would (modular integers, clamping with ties to even, nearest binary32);
// both kinds have one content type and the two runs do not overlap.
void convert_element_run(Tag source_kind, const uint8_t* source, Tag target_kind, uint8_t* target,
                         uint32_t count);

// slice through a species result: element `start` + k of `source` goes to
// element k of `target`, converted when the kinds differ; on a shared
// buffer each read sees the writes for the lower indexes.
void typed_array_slice_copy_elements(Agent& agent, Value target, Value source, uint32_t start,
                                     uint32_t count);

// slice of the same kind: `count` elements from `start` copied bit for bit
// to the start of a fresh block.
void typed_array_copy_to_block(Agent& agent, Value source, uint32_t start, uint32_t count,
                               std::span<uint8_t> block);

// set from a typed array: the first `source_length` elements of `source`
// to `target` from `target_offset` on, converted when the kinds differ; a
// source on the target's buffer is read from a copy of its bytes (the
// allocation's RangeError, with the target unchanged).
JsResult<> typed_array_set_from_typed_array(Agent& agent, Value target, uint32_t target_offset,
                                            Value source, uint32_t source_length);

// fill: the value (already of the kind's content type) is encoded once and
// stored in elements `start` .. `start` + `count` - 1.
void typed_array_fill_elements(Agent& agent, Value typed_array, Value content, uint32_t start,
                               uint32_t count);

// copyWithin: `count` elements from `start` to `target` as one block move.
void typed_array_move_elements(Agent& agent, Value typed_array, uint32_t target, uint32_t start,
                               uint32_t count);

// Exchanges element i and element len - 1 - i for every i < len / 2, as raw
// bytes.
void typed_array_reverse_elements(Agent& agent, Value typed_array, uint32_t len);

// Sorts the first `len` elements in the kind's default order: integers by
// value, floats with -0 before +0 and every NaN last (NaNs keep their
// order and their bits).
void typed_array_sort_default(Agent& agent, Value typed_array, uint32_t len);

// Sorts the first `len` elements with a comparison function: the elements
// are copied out, sorted stably by calls comparefn(x, y) whose ToNumber
// above 0 puts y first, and written back over the view as it is after the
// last call (nothing when it is detached or out of bounds, else the first
// min(len, current length)). An error of a call or of ToNumber ends the
// sort with the array unchanged.
JsResult<> typed_array_sort_with_comparator(Agent& agent, Value typed_array, uint32_t len,
                                            Value comparefn);

}  // namespace korva
