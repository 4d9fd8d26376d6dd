// The DataView constructor: a view on an ArrayBuffer with a byte offset and
// a byte length, or a length that follows a resizable buffer.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/data_view_constructor.h"

#include <algorithm>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Marks a view whose length follows its buffer; the constructor stores it for a resizable buffer
// when no length was given.
constexpr uint32_t kAutoLength = UINT32_MAX;

ArrayBufferRecord& buffer_record(Agent& agent, Value buffer) {
    return agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer.heap_index()}];
}

// A buffer counts as detached once its data block is gone; byte_length is not consulted.
bool detached(const ArrayBufferRecord& r) {
    return !r.data;
}

JsError outside_the_buffer(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               messages::kOffsetOutsideBoundsBuffer);
}

JsError detached_buffer(Agent& agent) {
    return type_error(agent, messages::kAttemptingAccessDetachedArrayBuffer);
}

// Clamps instead of truncating, so an oversized request stays oversized: 2^32 + 4 becomes
// 4294967295, where a plain cast would give 4 and could pass the bounds checks.
uint32_t saturate(uint64_t n) {
    return uint32_t(std::min<uint64_t>(n, UINT32_MAX));
}

}  // namespace

JsResult<Value> data_view_constructor(Agent& agent, Value, std::span<Value> arguments,
                                      Value new_target) {
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kCallingBuiltinDataViewConstructorWithout));
    if (!new_target.is_function())
        return fail(type_error(agent, messages::kFunctionProxiesNotYetSupported));
    RootScope scope(agent);
    const ScopedValue target = ScopedValue::scope(agent, new_target);
    // The length is converted after the offset, whose conversion can run script, so it is rooted
    // here first. The offset argument is used before any script can run and needs no root.
    const ScopedValue length_argument = ScopedValue::scope(agent, argument(arguments, 2));
    const Value buffer_argument = argument(arguments, 0);
    if (buffer_argument.tag() != Tag::ArrayBuffer)
        return fail(type_error(agent, messages::kExpectedThisArrayBuffer));
    const ScopedValue buffer = ScopedValue::scope(agent, buffer_argument);
    JsResult<uint64_t> offset_index = to_index_for_buffers(agent, argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(offset_index);
    const uint32_t offset = saturate(*offset_index);
    {
        const ArrayBufferRecord& r = buffer_record(agent, buffer.get(agent));
        if (detached(r)) return fail(detached_buffer(agent));
        // An offset equal to the buffer's length is accepted and leaves an empty view: with 8
        // bytes, 8 passes and 9 fails.
        if (offset > r.byte_length) return fail(outside_the_buffer(agent));
    }
    bool tracking = false;
    uint32_t view_length = 0;
    if (length_argument.get(agent).is_undefined()) {
        const ArrayBufferRecord& r = buffer_record(agent, buffer.get(agent));
        // A fixed-size buffer settles the length now: 16 bytes with offset 4 give 12. The
        // subtraction cannot wrap, because the offset was checked above and no script has run
        // since.
        if (r.max_byte_length == kNoMaxByteLength)
            view_length = r.byte_length - offset;
        else
            tracking = true;
    } else {
        JsResult<uint64_t> length_index = to_index_for_buffers(agent, length_argument.get(agent));
        KORVA_RETURN_IF_ERROR(length_index);
        view_length = saturate(*length_index);
        // Converting the length may have run script that detached or resized the buffer, so its
        // record is fetched and checked again.
        const ArrayBufferRecord& r = buffer_record(agent, buffer.get(agent));
        if (detached(r)) return fail(detached_buffer(agent));
        if (saturate(uint64_t(offset) + view_length) > r.byte_length)
            return fail(outside_the_buffer(agent));
    }
    agent.add_allocated(kExoticRecordBytes);
    const Value fresh =
        Value::heap(Tag::DataView, agent.heap.exotics.data_views.push(DataViewRecord{}).one_based);
    // Reading the new target's "prototype" can run script too, which is why the bounds are checked
    // once more below, and why the view's fields are filled in only after that.
    JsResult<Value> made =
        set_prototype_from_constructor(agent, fresh, target.get(agent), ProtoIntrinsic::DataView);
    KORVA_RETURN_IF_ERROR(made);
    if (made->tag() != Tag::DataView) panic("DataView constructor: not a DataView");
    const ArrayBufferRecord& r = buffer_record(agent, buffer.get(agent));
    if (detached(r)) return fail(detached_buffer(agent));
    if (offset > r.byte_length) return fail(outside_the_buffer(agent));
    if (!tracking && saturate(uint64_t(offset) + view_length) > r.byte_length)
        return fail(outside_the_buffer(agent));
    DataViewRecord& view =
        agent.heap.exotics.data_views[HeapIndex<DataViewKind>{made->heap_index()}];
    view.buffer = buffer.get(agent).heap_index();
    view.byte_offset = offset;
    // Keeps a fixed length apart from the auto marker: 4294967295 would be stored as 4294967294.
    view.byte_length = tracking ? kAutoLength : std::min<uint32_t>(view_length, UINT32_MAX - 1);
    return *made;
}

}  // namespace korva
