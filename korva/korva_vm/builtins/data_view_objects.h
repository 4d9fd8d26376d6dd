#pragma once
// DataView.prototype: the buffer, byteLength and byteOffset accessors and
// the element getters and setters, with the view-record rules that every
// one of them applies to the viewed buffer as it is at that moment.
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// A DataView with its buffer's byte length read at one moment
// (kDetachedByteLength: the buffer is detached).
struct DataViewWithBufferWitness {
    Value view;
    uint32_t buffer_byte_length = 0;
};
DataViewWithBufferWitness make_data_view_with_buffer_witness_record(const Agent& agent, Value view);
// IsViewOutOfBounds: a detached buffer, an offset past the buffer's end,
// or a fixed length that reaches past it.
bool is_view_out_of_bounds(const Agent& agent, const DataViewWithBufferWitness& record);
// GetViewByteLength of a view record that is in bounds.
uint32_t get_view_byte_length(const Agent& agent, const DataViewWithBufferWitness& record);

#define KORVA_DATA_VIEW_BUILTIN(name)                                                \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

KORVA_DATA_VIEW_BUILTIN(data_view_prototype_buffer);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_byte_length);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_byte_offset);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_int8);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_uint8);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_int16);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_uint16);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_int32);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_uint32);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_float32);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_float64);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_big_int64);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_get_big_uint64);
// setInt8 and setUint8 store the same byte, and setInt32 and setUint32 the
// same four: one behaviour serves each pair.
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_int8_or_uint8);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_int16);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_uint16);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_int32_or_uint32);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_float32);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_float64);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_big_int64);
KORVA_DATA_VIEW_BUILTIN(data_view_prototype_set_big_uint64);

#undef KORVA_DATA_VIEW_BUILTIN

}  // namespace korva
