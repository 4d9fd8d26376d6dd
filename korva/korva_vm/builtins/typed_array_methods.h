#pragma once
// The producing and mutating methods of %TypedArray%.prototype: map,
// filter, reduce and reduceRight; copyWithin, fill and reverse; set; with;
// slice and subarray; sort, toSorted and toReversed. Each checks its
// receiver first, converts its arguments in the standard's order (plain
// integers and primitives without rooting), checks the view again after
// any script and hands the element work to the kernels.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

#define KORVA_TYPED_ARRAY_METHOD(name)                                               \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_copy_within);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_fill);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_reverse);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_set);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_sort);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_to_sorted);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_to_reversed);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_with);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_slice);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_subarray);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_map);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_filter);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_reduce);
KORVA_TYPED_ARRAY_METHOD(typed_array_prototype_reduce_right);
#undef KORVA_TYPED_ARRAY_METHOD

}  // namespace korva
