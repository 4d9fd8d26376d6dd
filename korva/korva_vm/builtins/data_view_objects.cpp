// DataView.prototype. A view holds its buffer, offset and length (or the
// auto length of a view that follows a resizable buffer) and nothing of
// the buffer's state: every member reads the buffer's record after the
// last step that can run script, and checks the bounds against it then.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/data_view_objects.h"

#include <algorithm>
#include <cstring>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Must equal the constant of the same name in data_view_constructor.cpp, which writes it into the
// record; with different values a tracking view would be taken for one of fixed length.
constexpr uint32_t kAutoLength = UINT32_MAX;

const DataViewRecord& record_of(const Agent& agent, Value view) {
    return agent.heap.exotics.data_views[HeapIndex<DataViewKind>{view.heap_index()}];
}

// record_of indexes the view table without looking at the tag, so a receiver has to pass this
// check before its record is read.
JsResult<Value> this_view(Agent& agent, Value this_value) {
    if (this_value.tag() != Tag::DataView)
        return fail(type_error(agent, messages::kExpectedThisDataView));
    return this_value;
}

JsError out_of_bounds(Agent& agent) {
    return type_error(agent, messages::kDataViewOutBounds);
}

// The receiver's view record, or TypeError "DataView is out of bounds".
JsResult<DataViewWithBufferWitness> view_in_bounds(Agent& agent, Value view) {
    // The witness holds the buffer's length as of this moment. It is out of date once script runs,
    // so it is made after the conversions and not kept across them.
    const DataViewWithBufferWitness record = make_data_view_with_buffer_witness_record(agent, view);
    if (is_view_out_of_bounds(agent, record)) return fail(out_of_bounds(agent));
    return record;
}

// ToIndex of the request index, saturated to 32 bits. An object index may
// run script: the view (and `kept`, the setter's value) stay rooted across
// it and are read back.
struct ViewIndex {
    Value view;
    Value kept;
    uint32_t index = 0;
};
JsResult<ViewIndex> request_index(Agent& agent, Value view, Value request, Value kept) {
    ViewIndex result{view, kept, 0};
    uint64_t index = 0;
    // Converting a primitive runs no script, so that path skips the roots. It can still fail, for
    // example with a RangeError for -1.
    if (request.is_object()) {
        RootScope scope(agent);
        const ScopedValue view_root = ScopedValue::scope(agent, view);
        const ScopedValue kept_root = ScopedValue::scope(agent, kept);
        JsResult<uint64_t> converted = to_index_for_buffers(agent, request);
        KORVA_RETURN_IF_ERROR(converted);
        index = *converted;
        // Callers must go on with the view and value returned here, not with the ones they passed
        // in.
        result.view = view_root.get(agent);
        result.kept = kept_root.get(agent);
        if (result.view.tag() != Tag::DataView) panic("Attempted to convert mismatched Scoped");
    } else {
        JsResult<uint64_t> converted = to_index_for_buffers(agent, request);
        KORVA_RETURN_IF_ERROR(converted);
        index = *converted;
    }
    // Clamping keeps a huge index out of range: 2^32 becomes 4294967295, where a plain cast would
    // give 0 and reach the first byte.
    result.index = uint32_t(std::min<uint64_t>(index, UINT32_MAX));
    return result;
}

// The address in the buffer's block of `size` bytes at `index` of the
// view, after the bounds checks of the view record made now.
JsResult<uint8_t*> element_address(Agent& agent, Value view, uint32_t index, uint32_t size) {
    const uint32_t offset = record_of(agent, view).byte_offset;
    // Catches a buffer that was detached, or shrunk below the view, while the arguments were
    // converted; that is a TypeError, whereas an index past an intact view is a RangeError.
    JsResult<DataViewWithBufferWitness> record = view_in_bounds(agent, view);
    KORVA_RETURN_IF_ERROR(record);
    const uint32_t view_size = get_view_byte_length(agent, *record);
    // The sum is taken in 64 bits so it cannot wrap. For a 4-byte element in an 8-byte view, index
    // 4 ends at 8 and passes, while index 5 ends at 9 and fails.
    if (std::min<uint64_t>(uint64_t(index) + size, UINT32_MAX) > view_size)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kIndexOutBounds));
    // Turns the view's index into a position in the buffer: index 4 in a view at offset 8 is byte
    // 12.
    const uint64_t at = uint64_t(index) + offset;
    ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{record_of(agent, view).buffer}];
    // The checks above rely on the recorded byte_length; this one compares with the block's real
    // size, so a mismatch between the two stops here instead of touching memory outside the block.
    if (!buffer.data || at + size > buffer.data->size())
        panic("a DataView element outside its data block");
    // The pointer goes straight into the block and holds only until the buffer is resized or
    // detached, so callers copy through it at once.
    return buffer.data->data() + at;
}

// GetViewValue of the element kind `kind` (a typed-array tag).
JsResult<Value> get_view_value(Agent& agent, Value this_value, std::span<Value> arguments,
                               Tag kind) {
    const uint32_t size = typed_array_element_width(kind);
    // A missing flag is undefined and so means big-endian. ToBoolean runs no script, so evaluating
    // it before the receiver check cannot be observed. One-byte elements ignore the flag.
    const bool little_endian = size > 1 && to_boolean(agent, argument(arguments, 1));
    JsResult<Value> receiver = this_view(agent, this_value);
    KORVA_RETURN_IF_ERROR(receiver);
    JsResult<ViewIndex> index =
        request_index(agent, *receiver, argument(arguments, 0), Value::undefined());
    KORVA_RETURN_IF_ERROR(index);
    JsResult<uint8_t*> address = element_address(agent, index->view, index->index, size);
    KORVA_RETURN_IF_ERROR(address);
    uint8_t bytes[8];
    // Copied rather than read through a cast pointer, because a view may place an element at an
    // unaligned address.
    std::memcpy(bytes, *address, size);
    // The decoder takes the low byte first, so big-endian data is reversed: bytes 12 34 (hex)
    // become 34 12 and read as 0x1234.
    if (!little_endian) std::reverse(bytes, bytes + size);
    return typed_array_element_from_bytes(agent, kind, bytes);
}

// SetViewValue of the element kind `kind`.
JsResult<Value> set_view_value(Agent& agent, Value this_value, std::span<Value> arguments,
                               Tag kind) {
    const uint32_t size = typed_array_element_width(kind);
    const bool little_endian = size > 1 && to_boolean(agent, argument(arguments, 2));
    JsResult<Value> receiver = this_view(agent, this_value);
    KORVA_RETURN_IF_ERROR(receiver);
    // The index is converted before the value, so the value travels along as `kept` to survive any
    // script the index runs.
    JsResult<ViewIndex> index =
        request_index(agent, *receiver, argument(arguments, 0), argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(index);
    Value view = index->view;
    Value content = index->kept;
    // A value already of the element's content type needs no conversion. Otherwise the conversion
    // may run script, so the view is rooted again; the index is a plain integer by now and needs
    // no root.
    if (!typed_array_has_content_type(kind, content)) {
        RootScope scope(agent);
        const ScopedValue view_root = ScopedValue::scope(agent, view);
        JsResult<Value> converted = typed_array_content(agent, kind, content);
        KORVA_RETURN_IF_ERROR(converted);
        content = *converted;
        view = view_root.get(agent);
    }
    const uint64_t bits = typed_array_element_bits(agent, kind, content);
    uint8_t bytes[8];
    // Byte i of the value, counted from the lowest, goes to slot i or to its mirror. For 0x1234 in
    // two bytes that gives 34 12 little-endian and 12 34 big-endian.
    for (uint32_t i = 0; i < size; ++i)
        bytes[little_endian ? i : size - 1 - i] = uint8_t(bits >> (8 * i));
    // Taken only after both conversions, since either may have detached or resized the buffer. A
    // failed conversion is therefore reported ahead of an index out of bounds.
    JsResult<uint8_t*> address = element_address(agent, view, index->index, size);
    KORVA_RETURN_IF_ERROR(address);
    std::memcpy(*address, bytes, size);
    return Value::undefined();
}

}  // namespace

// Pairs the view with its buffer's current length, or with kDetachedByteLength when the data block
// is gone, so the checks that follow work from one reading.
DataViewWithBufferWitness make_data_view_with_buffer_witness_record(const Agent& agent,
                                                                    Value view) {
    const ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{record_of(agent, view).buffer}];
    return DataViewWithBufferWitness{view, buffer.data ? buffer.byte_length : kDetachedByteLength};
}

// A fixed view at offset 4 with length 8 ends at 12: it fits a 12-byte buffer but is out of bounds
// once that shrinks to 10, and fits again if it grows back, as nothing is stored. An auto-length
// view ends where the buffer does, so only its start can fall outside.
bool is_view_out_of_bounds(const Agent& agent, const DataViewWithBufferWitness& record) {
    const uint32_t length = record.buffer_byte_length;
    if (length == kDetachedByteLength) return true;
    const DataViewRecord& view = record_of(agent, record.view);
    const uint64_t start = view.byte_offset;
    const uint64_t end = view.byte_length == kAutoLength ? length : start + view.byte_length;
    return start > length || end > length;
}

// Callers must have ruled out an out-of-bounds view, or this panics; that also keeps the
// subtraction from wrapping. An auto-length view at offset 4 of a 16-byte buffer answers 12.
uint32_t get_view_byte_length(const Agent& agent, const DataViewWithBufferWitness& record) {
    if (is_view_out_of_bounds(agent, record))
        panic("assertion failed: !is_view_out_of_bounds(agent, view_record)");
    const DataViewRecord& view = record_of(agent, record.view);
    if (view.byte_length != kAutoLength) return view.byte_length;
    return record.buffer_byte_length - view.byte_offset;
}

// Makes no bounds check, so it still answers when the buffer is detached or the view no longer
// fits.
JsResult<Value> data_view_prototype_buffer(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    JsResult<Value> view = this_view(agent, this_value);
    KORVA_RETURN_IF_ERROR(view);
    return Value::heap(Tag::ArrayBuffer, record_of(agent, *view).buffer);
}

JsResult<Value> data_view_prototype_byte_length(Agent& agent, Value this_value, std::span<Value>,
                                                Value) {
    JsResult<Value> view = this_view(agent, this_value);
    KORVA_RETURN_IF_ERROR(view);
    JsResult<DataViewWithBufferWitness> record = view_in_bounds(agent, *view);
    KORVA_RETURN_IF_ERROR(record);
    return Value::integer(get_view_byte_length(agent, *record));
}

JsResult<Value> data_view_prototype_byte_offset(Agent& agent, Value this_value, std::span<Value>,
                                                Value) {
    JsResult<Value> view = this_view(agent, this_value);
    KORVA_RETURN_IF_ERROR(view);
    // Only the failure matters here: the offset comes from the view's own record, but an
    // out-of-bounds view must throw instead of reporting it.
    if (JsResult<DataViewWithBufferWitness> record = view_in_bounds(agent, *view); !record)
        return fail(record.error());
    return Value::integer(record_of(agent, *view).byte_offset);
}

// Gives each builtin the common native signature, ignoring the new target, and fixes the element
// kind as a tag.
#define KORVA_VIEW_GETTER(name, kind)                                                         \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, Value) { \
        return get_view_value(agent, this_value, arguments, kind);                            \
    }
#define KORVA_VIEW_SETTER(name, kind)                                                         \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, Value) { \
        return set_view_value(agent, this_value, arguments, kind);                            \
    }

// Getters need a kind per sign, as byte FF reads as -1 or 255. Storing either number writes the
// same byte, so the 8-bit and 32-bit integer setters below each serve both signs.
KORVA_VIEW_GETTER(data_view_prototype_get_int8, Tag::Int8Array)
KORVA_VIEW_GETTER(data_view_prototype_get_uint8, Tag::Uint8Array)
KORVA_VIEW_GETTER(data_view_prototype_get_int16, Tag::Int16Array)
KORVA_VIEW_GETTER(data_view_prototype_get_uint16, Tag::Uint16Array)
KORVA_VIEW_GETTER(data_view_prototype_get_int32, Tag::Int32Array)
KORVA_VIEW_GETTER(data_view_prototype_get_uint32, Tag::Uint32Array)
KORVA_VIEW_GETTER(data_view_prototype_get_float32, Tag::Float32Array)
KORVA_VIEW_GETTER(data_view_prototype_get_float64, Tag::Float64Array)
KORVA_VIEW_GETTER(data_view_prototype_get_big_int64, Tag::BigInt64Array)
KORVA_VIEW_GETTER(data_view_prototype_get_big_uint64, Tag::BigUint64Array)
KORVA_VIEW_SETTER(data_view_prototype_set_int8_or_uint8, Tag::Uint8Array)
KORVA_VIEW_SETTER(data_view_prototype_set_int16, Tag::Int16Array)
KORVA_VIEW_SETTER(data_view_prototype_set_uint16, Tag::Uint16Array)
KORVA_VIEW_SETTER(data_view_prototype_set_int32_or_uint32, Tag::Uint32Array)
KORVA_VIEW_SETTER(data_view_prototype_set_float32, Tag::Float32Array)
KORVA_VIEW_SETTER(data_view_prototype_set_float64, Tag::Float64Array)
KORVA_VIEW_SETTER(data_view_prototype_set_big_int64, Tag::BigInt64Array)
KORVA_VIEW_SETTER(data_view_prototype_set_big_uint64, Tag::BigUint64Array)

#undef KORVA_VIEW_GETTER
#undef KORVA_VIEW_SETTER

}  // namespace korva
