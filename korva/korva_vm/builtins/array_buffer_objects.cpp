// ArrayBuffer objects. A buffer's record owns its bytes; views keep no
// copy of its length or address, so a resize or a detach needs no word to
// them: they read the record again on their next access.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_buffer_objects.h"

#include <algorithm>
#include <cstring>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// ToIndex accepts 0 to 2^53 - 1, the integers a double holds exactly, so the first rejected value
// is 2^53 itself. The constructor's integer shortcut tests against it by hand because it skips the
// conversion.
constexpr uint64_t kIndexLimit = uint64_t(1) << 53;

// The index comes straight from the handle without a tag test, so callers check for
// Tag::ArrayBuffer first. The answer is a reference into the agent's heap: look it up again after
// a call that can run script or create buffers, as resize and slice do, instead of keeping it.
ArrayBufferRecord& record_of(Agent& agent, Value buffer) {
    return agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer.heap_index()}];
}

// Detached means that the block is missing, not that it is empty: a zero-length buffer holds an
// empty vector and counts as attached.
bool detached(const ArrayBufferRecord& r) {
    return !r.data;
}
// kNoMaxByteLength in the maximum is the only mark of a fixed-length buffer; no separate flag
// exists to keep in step with it.
bool fixed_length(const ArrayBufferRecord& r) {
    return r.max_byte_length == kNoMaxByteLength;
}
// A detached buffer reports 0 here whatever its byte_length field still says.
uint32_t current_length(const ArrayBufferRecord& r) {
    return r.data ? r.byte_length : 0;
}

// Tests the tag alone, with no coercion of the receiver. A detached buffer passes, so each caller
// decides for itself whether detachment is an error.
JsResult<Value> this_buffer(Agent& agent, Value this_value) {
    if (this_value.tag() != Tag::ArrayBuffer)
        return fail(type_error(agent, messages::kExpectedThisArrayBuffer));
    return this_value;
}

JsError over_maximum(Agent& agent) {
    return range_error(agent, messages::kByteLengthOverMaximummByte);
}

// A new record without data yet (16 bytes charged); it reads as an empty
// fixed-length buffer until `fill_buffer` gives it its block.
Value push_buffer(Agent& agent) {
    ArrayBufferRecord r;
    // An empty vector is stored, not left out, because a record without one would read as
    // detached.
    r.data = std::vector<uint8_t>();
    return Value::heap(Tag::ArrayBuffer, create_array_buffer(agent, std::move(r)));
}

// The block of a new buffer, stored in its record.
JsResult<Value> fill_buffer(Agent& agent, Value buffer, uint64_t byte_length,
                            std::optional<uint64_t> max) {
    // The block is made before the record is touched, so a failed allocation returns with the
    // record still empty and attached.
    JsResult<std::vector<uint8_t>> block =
        max ? create_resizable_data_block(agent, byte_length, *max)
            : create_byte_data_block(agent, byte_length);
    KORVA_RETURN_IF_ERROR(block);
    ArrayBufferRecord& r = record_of(agent, buffer);
    r.data = std::move(*block);
    // Both lengths are narrowed to 32 bits only after the block exists; a size over the allocation
    // limit has already failed above.
    r.byte_length = uint32_t(byte_length);
    r.max_byte_length = max ? uint32_t(*max) : kNoMaxByteLength;
    return buffer;
}

// ToIndex of an argument as the buffer builtins take it.
JsResult<uint64_t> to_buffer_index(Agent& agent, Value value) {
    return to_index_for_buffers(agent, value);
}

// ToIntegerOrInfinity of a slice bound clamped to 0 .. length.
JsResult<uint32_t> relative_bound(Agent& agent, Value value, uint32_t length) {
    JsResult<double> n = to_integer_or_infinity(agent, value);
    KORVA_RETURN_IF_ERROR(n);
    // The clamp is done in double, infinities included, because converting a double outside the
    // range of uint32_t is undefined. With length 10, -3 gives 7, -12 gives max(-2, 0) = 0, and
    // +Infinity gives 10.
    const double d = *n;
    if (d < 0) return uint32_t(std::max(double(length) + d, 0.0));
    return uint32_t(std::min(d, double(length)));
}

// The bytes `first` .. `first + count` of `from` into a new buffer of
// `length` bytes at offset 0 (both attached and distinct).
void copy_bytes(Agent& agent, Value from, uint32_t first, Value to, uint32_t count) {
    // Returns before the blocks are looked at: an empty vector's data() may be null, which memcpy
    // does not accept even for a count of 0.
    if (count == 0) return;
    const ArrayBufferRecord& source = record_of(agent, from);
    ArrayBufferRecord& target = record_of(agent, to);
    // The sum is taken in 64 bits because first + count could wrap in 32: 4294967295 + 1 would
    // become 0 and pass. The caller has to have clamped the range already, so a failure here is a
    // broken invariant and panics instead of raising a script error.
    if (!source.data || !target.data || uint64_t(first) + count > source.data->size() ||
        count > target.data->size())
        panic("an ArrayBuffer copy outside its blocks");
    std::memcpy(target.data->data(), source.data->data() + first, count);
}

}  // namespace

// For callers outside this file. The heap index is used without a tag test, so the value must
// already be known to be an ArrayBuffer.
bool is_detached_array_buffer(const Agent& agent, Value buffer) {
    return !agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer.heap_index()}].data;
}

JsResult<Value> allocate_array_buffer(Agent& agent, Value constructor, uint64_t byte_length,
                                      std::optional<uint64_t> max_byte_length) {
    if (max_byte_length && byte_length > *max_byte_length) return fail(over_maximum(agent));
    // The prototype is settled on the empty record and the data block comes last, so a "prototype"
    // getter that throws costs no block. From here on the buffer is the value handed back in
    // `made`, not the one pushed.
    JsResult<Value> made = set_prototype_from_constructor(agent, push_buffer(agent), constructor,
                                                          ProtoIntrinsic::ArrayBuffer);
    KORVA_RETURN_IF_ERROR(made);
    if (made->tag() != Tag::ArrayBuffer) panic("ArrayBuffer constructor: not an ArrayBuffer");
    return fill_buffer(agent, *made, byte_length, max_byte_length);
}

// Takes the prototype step out of allocate_array_buffer: the pushed record goes directly to its
// block, so there is no constructor to read and no script to wait for.
JsResult<Value> allocate_intrinsic_array_buffer(Agent& agent, uint64_t byte_length,
                                                std::optional<uint64_t> max_byte_length) {
    if (max_byte_length && byte_length > *max_byte_length) return fail(over_maximum(agent));
    return fill_buffer(agent, push_buffer(agent), byte_length, max_byte_length);
}

JsResult<Value> array_buffer_constructor(Agent& agent, Value, std::span<Value> arguments,
                                         Value new_target) {
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kConstructorArrayBufferRequiresNew));
    if (!new_target.is_function())
        return fail(type_error(agent, messages::kFunctionProxiesNotYetSupported));
    const Value length = argument(arguments, 0);
    // A lone integer needs no conversion, so no script can run before the allocation and no roots
    // are needed. A call without arguments takes the longer path below, as does one with a second
    // argument.
    if (arguments.size() <= 1 && length.tag() == Tag::Integer) {
        const int64_t n = length.signed_payload();
        if (n < 0 || uint64_t(n) >= kIndexLimit)
            return fail(range_error(agent, messages::kIndexOutRange));
        return allocate_array_buffer(agent, new_target, uint64_t(n));
    }
    RootScope scope(agent);
    const bool has_options = arguments.size() >= 2;
    // Converting the length can run script and so collect; options and new_target are used after
    // it and must be rooted. The length itself is consumed by that first conversion and needs no
    // root.
    const ScopedValue options = ScopedValue::scope(agent, argument(arguments, 1));
    const ScopedValue target = ScopedValue::scope(agent, new_target);
    JsResult<uint64_t> byte_length = to_buffer_index(agent, length);
    KORVA_RETURN_IF_ERROR(byte_length);
    std::optional<uint64_t> max;
    // The options are read after the length is converted, an order script can observe. A second
    // argument that is not an object is ignored, and an undefined maxByteLength leaves the buffer
    // fixed-length. For (8, {maxByteLength: 16}) the block holds 8 bytes and max is 16.
    if (const Value o = options.get(agent); has_options && o.is_object()) {
        JsResult<Value> option = get(agent, o, intrinsic_key(agent, "maxByteLength"));
        KORVA_RETURN_IF_ERROR(option);
        if (!option->is_undefined()) {
            JsResult<uint64_t> m = to_buffer_index(agent, *option);
            KORVA_RETURN_IF_ERROR(m);
            max = *m;
        }
    }
    return allocate_array_buffer(agent, target.get(agent), *byte_length, max);
}

// Answers from the tag alone, so a value that is no object gives false instead of an error.
JsResult<Value> array_buffer_is_view(Agent&, Value, std::span<Value> arguments, Value) {
    const Value v = argument(arguments, 0);
    return Value::boolean(v.tag() == Tag::DataView || v.is_typed_array());
}

// Reading the length of a detached buffer is no error: current_length turns it into 0.
JsResult<Value> array_buffer_prototype_byte_length(Agent& agent, Value this_value, std::span<Value>,
                                                   Value) {
    JsResult<Value> buffer = this_buffer(agent, this_value);
    KORVA_RETURN_IF_ERROR(buffer);
    return Value::integer(current_length(record_of(agent, *buffer)));
}

JsResult<Value> array_buffer_prototype_detached(Agent& agent, Value this_value, std::span<Value>,
                                                Value) {
    JsResult<Value> buffer = this_buffer(agent, this_value);
    KORVA_RETURN_IF_ERROR(buffer);
    return Value::boolean(detached(record_of(agent, *buffer)));
}

JsResult<Value> array_buffer_prototype_max_byte_length(Agent& agent, Value this_value,
                                                       std::span<Value>, Value) {
    JsResult<Value> buffer = this_buffer(agent, this_value);
    KORVA_RETURN_IF_ERROR(buffer);
    const ArrayBufferRecord& r = record_of(agent, *buffer);
    if (detached(r)) return Value::integer(0);
    // A fixed-length buffer reports its own length; the sentinel in max_byte_length must not reach
    // script.
    return Value::integer(fixed_length(r) ? r.byte_length : r.max_byte_length);
}

// Decided by the maximum alone, without looking at the block, so a detached receiver raises no
// error.
JsResult<Value> array_buffer_prototype_resizable(Agent& agent, Value this_value, std::span<Value>,
                                                 Value) {
    JsResult<Value> buffer = this_buffer(agent, this_value);
    KORVA_RETURN_IF_ERROR(buffer);
    return Value::boolean(!fixed_length(record_of(agent, *buffer)));
}

JsResult<Value> array_buffer_prototype_resize(Agent& agent, Value this_value,
                                              std::span<Value> arguments, Value) {
    JsResult<Value> receiver = this_buffer(agent, this_value);
    KORVA_RETURN_IF_ERROR(receiver);
    Value buffer = *receiver;
    // Comes before the argument is converted, so a fixed-length receiver fails without running the
    // argument's script.
    if (fixed_length(record_of(agent, buffer)))
        return fail(type_error(agent, messages::kAttemptedResizeFixedLengthArrayBuffer));
    uint64_t requested = 0;
    {
        // The conversion can run script, and a collection there may renumber the buffer, so its
        // handle is rooted and read back before the scope closes.
        RootScope scope(agent);
        const ScopedValue kept = ScopedValue::scope(agent, buffer);
        JsResult<uint64_t> index = to_buffer_index(agent, argument(arguments, 0));
        KORVA_RETURN_IF_ERROR(index);
        requested = *index;
        buffer = kept.get(agent);
    }
    // Clamped, not truncated: a request for 2^32 + 8 would otherwise become 8 and succeed. As
    // 4294967295 it fails the maximum test below.
    const uint32_t new_length = uint32_t(std::min<uint64_t>(requested, UINT32_MAX));
    ArrayBufferRecord& r = record_of(agent, buffer);
    // Tested after the conversion, since script run there could have changed the buffer since it
    // was first looked at.
    if (detached(r)) return fail(type_error(agent, messages::kCannotResizeDetachedArrayBuffer));
    if (new_length > r.max_byte_length)
        return fail(range_error(agent, messages::kAttemptedResizeBeyondArrayBufferMaxByteLength));
    if (auto resized = resize_data_block(agent, *r.data, new_length); !resized)
        return fail(resized.error());
    // The length is written once the block has its new size, so a failed resize leaves the old
    // length in place.
    record_of(agent, buffer).byte_length = new_length;
    return Value::undefined();
}

JsResult<Value> array_buffer_prototype_slice(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // `end` is rooted at once because converting the start bound can run script before `end` is
    // read.
    const ScopedValue end = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Value> receiver = this_buffer(agent, this_value);
    KORVA_RETURN_IF_ERROR(receiver);
    if (detached(record_of(agent, *receiver)))
        return fail(type_error(agent, messages::kCannotSliceDetachedArrayBuffer));
    // Both bounds are measured against this one length, even if a conversion resizes the buffer;
    // the copy at the end allows for that. With length 10, slice(-4, -1) gives first 6, last 9 and
    // new_length 3.
    const uint32_t length = record_of(agent, *receiver).byte_length;
    const ScopedValue buffer = ScopedValue::scope(agent, *receiver);
    JsResult<uint32_t> first = relative_bound(agent, argument(arguments, 0), length);
    KORVA_RETURN_IF_ERROR(first);
    uint32_t last = length;
    if (const Value e = end.get(agent); !e.is_undefined()) {
        JsResult<uint32_t> bound = relative_bound(agent, e, length);
        KORVA_RETURN_IF_ERROR(bound);
        last = *bound;
    }
    // Crossed bounds, such as first 8 and last 3, give an empty result; the bare subtraction would
    // wrap.
    const uint32_t new_length = last > *first ? last - *first : 0;
    JsResult<Value> constructor =
        species_constructor(agent, buffer.get(agent), ProtoIntrinsic::ArrayBuffer);
    KORVA_RETURN_IF_ERROR(constructor);
    Value construct_arguments[1] = {Value::integer(new_length)};
    JsResult<Value> made = construct(agent, *constructor, construct_arguments, *constructor);
    KORVA_RETURN_IF_ERROR(made);
    // The species constructor may be any script function, so its result is checked before use: an
    // ArrayBuffer, attached, distinct from the source and long enough. A longer result is
    // accepted, and its extra bytes are left as they are.
    if (made->tag() != Tag::ArrayBuffer)
        return fail(type_error(agent, messages::kExpectedThisArrayBuffer));
    const ArrayBufferRecord& fresh = record_of(agent, *made);
    if (detached(fresh))
        return fail(type_error(agent, messages::kConstructionProducedDetachedArrayBuffer));
    const Value original = buffer.get(agent);
    if (made->same_handle(original))
        return fail(type_error(agent, messages::kConstructionReturnedOriginalArrayBuffer));
    if (fresh.byte_length < new_length)
        return fail(type_error(agent, messages::kConstructionReturnedSmallerArrayBufferThan));
    // The source is looked up again, because the bound conversions and the constructor may have
    // detached or resized it.
    const ArrayBufferRecord& source = record_of(agent, original);
    if (detached(source))
        return fail(type_error(agent, messages::kConstructionDetachedArrayBufferBeingSliced));
    // Copies only what the source still holds. If it shrank from 10 to 7 bytes with first 6 and
    // new_length 3, min(3, 7 - 6) copies 1 byte. If it shrank to 6 or fewer nothing is copied, and
    // the test also keeps the subtraction from wrapping.
    if (*first < source.byte_length)
        copy_bytes(agent, original, *first, *made,
                   std::min(new_length, source.byte_length - *first));
    return *made;
}

// Not offered: a buffer is never detached by script. Whatever the receiver
// and the arguments, an Error naming the method.
JsResult<Value> array_buffer_prototype_transfer(Agent& agent, Value, std::span<Value>, Value) {
    return fail(throw_exception_with_message(
        agent, ExceptionType::Error,
        std::string("ArrayBuffer.prototype.transfer") + " not implemented"));
}

JsResult<Value> array_buffer_prototype_transfer_to_fixed_length(Agent& agent, Value,
                                                                std::span<Value>, Value) {
    return fail(throw_exception_with_message(
        agent, ExceptionType::Error,
        std::string("ArrayBuffer.prototype.transferToFixedLength") + " not implemented"));
}

}  // namespace korva
