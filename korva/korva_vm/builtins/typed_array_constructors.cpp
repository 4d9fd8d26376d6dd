// The eleven element-type constructors (one algorithm with the kind as its
// constant) and the abstract %TypedArray% with from and of: a new typed
// array from nothing, a length, another typed array, an ArrayBuffer (a view
// on it), an iterable or an array-like.
#include <algorithm>
#include <cstring>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/builtins/typed_array_kernels.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Caps a size at 2^32 - 1 instead of letting the cast wrap: 2^32 + 5 becomes 4294967295, where a
// plain cast would give 5 and a tiny buffer.
uint32_t saturate(uint64_t n) {
    return uint32_t(std::min<uint64_t>(n, UINT32_MAX));
}

// The prototype a new typed array of `kind` is to get: none for the kind's
// intrinsic of the running realm (the record then needs no backing object).
// `answer` is GetPrototypeFromConstructor's, none meaning the default of
// the constructor's realm.
std::optional<Value> prototype_to_give(Agent& agent, Tag kind, Value new_target,
                                       std::optional<Value> answer) {
    // Two defaults are in play: the intrinsic of the running realm, and that of the realm
    // new_target belongs to. They differ when the constructor comes from another realm, and then
    // the foreign prototype has to be stored explicitly.
    const ProtoIntrinsic member = typed_array_kind_member(kind);
    const Value running =
        default_prototype(agent.heap.realms[RealmIndex{current_realm(agent)}], member);
    Value wanted =
        answer ? *answer
               : default_prototype(
                     agent.heap.realms[RealmIndex{get_function_realm(agent, new_target)}], member);
    // A prototype that is the running realm's own intrinsic is reported as none, even if it was
    // found by lookup, so the ordinary case stays on the compact record.
    if (!wanted.is_object() || wanted.same_handle(running)) return std::nullopt;
    return wanted;
}

// GetPrototypeFromConstructor for `kind`, without script when it can be
// read so; `kept` are rooted across a lookup that runs script and read back.
JsResult<std::optional<Value>> lookup_prototype(Agent& agent, Tag kind, Value& new_target,
                                                std::span<Value> kept) {
    const ProtoIntrinsic member = typed_array_kind_member(kind);
    // The result has three layers: no outer value means the lookup needs script, an error in the
    // middle is passed on, and an empty inner optional means the default prototype applies.
    if (auto quick = try_get_prototype_from_constructor(agent, new_target, member)) {
        if (!*quick) return fail(quick->error());
        return prototype_to_give(agent, kind, new_target, **quick);
    }
    // From here a getter or Proxy may run. Callers must go on with the refreshed `new_target` and
    // `kept` values, not with copies they took before the call.
    RootScope scope(agent);
    const ScopedValue target_root = ScopedValue::scope(agent, new_target);
    std::vector<ScopedValue> roots;
    roots.reserve(kept.size());
    for (Value v : kept) roots.push_back(ScopedValue::scope(agent, v));
    JsResult<std::optional<Value>> full = get_prototype_from_constructor(agent, new_target, member);
    KORVA_RETURN_IF_ERROR(full);
    // Refreshed before prototype_to_give, which reads the function realm through this handle.
    new_target = target_root.get(agent);
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = roots[i].get(agent);
    return prototype_to_give(agent, kind, new_target, *full);
}

// A new zeroed fixed-length buffer for `length` elements of `kind` (the
// byte length saturates, so an overflow ends in the allocator's error).
JsResult<uint32_t> create_buffer_for(Agent& agent, Tag kind, uint32_t length) {
    // The product is formed in 64 bits. 2^30 elements of width 8 make 2^33 bytes, which the
    // allocator sees as 2^32 - 1; a 32-bit product would wrap to 0 and seem to succeed.
    const uint64_t bytes = uint64_t(length) * typed_array_element_width(kind);
    JsResult<std::vector<uint8_t>> block = create_byte_data_block(agent, saturate(bytes));
    KORVA_RETURN_IF_ERROR(block);
    ArrayBufferRecord buffer;
    buffer.byte_length = uint32_t(bytes);
    buffer.data = std::move(*block);
    return create_array_buffer(agent, std::move(buffer));
}

// The same buffer, viewed whole by `typed_array`.
JsResult<> attach_new_buffer(Agent& agent, Value typed_array, uint32_t length) {
    // The buffer comes first, so a failed allocation returns before the typed array is touched.
    // The element width follows from the array's own tag, which is why no kind is passed.
    JsResult<uint32_t> buffer = create_buffer_for(agent, typed_array.tag(), length);
    KORVA_RETURN_IF_ERROR(buffer);
    typed_array_set_buffer_and_lengths(agent, typed_array, *buffer, 0, length);
    return {};
}

// Element `k` of `target` set from `value` as [[Set]] does, converting
// through ToNumber or ToBigInt (which may run script).
JsResult<> set_element(Agent& agent, const ScopedValue& target, uint64_t k, Value value) {
    // Only an error is passed on; the boolean answer is dropped, so a store that reports false
    // does not stop the caller's loop.
    JsResult<bool> set = typed_array_set_element(agent, target.get(agent), int64_t(k), value);
    KORVA_RETURN_IF_ERROR(set);
    return {};
}

// The elements of a typed array made from another of the same content
// type, into its new buffer: one byte copy for the same kind, else a
// conversion per element.
void copy_from_typed_array(Agent& agent, Value target, Value source, uint32_t count) {
    // With nothing to copy, the slices are not taken at all, so an empty view needs no usable data
    // pointer.
    if (count == 0) return;
    const TypedArraySlice from = typed_array_slice(agent, source);
    const TypedArraySlice to = typed_array_slice(agent, target);
    // The caller measured `count` from the source and sized the target by it, so a shorter view
    // here means a broken internal rule, not a script error; hence a panic rather than a thrown
    // error.
    if (from.count < count || to.count < count) panic("a typed-array copy outside its views");
    // Equal width is not enough for the byte copy: Int32Array and Float32Array both use 4 bytes,
    // yet their bits mean different numbers, so differing tags go through the conversion. The
    // target's buffer is new, so memcpy never sees overlapping ranges.
    if (source.tag() == target.tag())
        std::memcpy(to.data, from.data, size_t(count) * typed_array_element_width(source.tag()));
    else
        convert_element_run(source.tag(), from.data, target.tag(), to.data, count);
}

// Step 6 of the constructor: a copy of another typed array.
JsResult<Value> from_typed_array(Agent& agent, Tag kind, std::optional<Value> prototype,
                                 Value source) {
    // One reading of the buffer's byte length serves both the bounds check and the element count,
    // so the two cannot disagree.
    const uint32_t source_bytes = typed_array_viewed_buffer_byte_length(agent, source);
    if (is_typed_array_out_of_bounds(agent, source, source_bytes))
        return fail(type_error(agent, messages::kTypedArrayOutBounds));
    // Numbers and BigInts do not convert into each other here: a BigInt64Array can be made from a
    // BigUint64Array but not from an Int32Array. This is checked before any memory is allocated.
    if (typed_array_holds_bigints(source.tag()) != typed_array_holds_bigints(kind))
        return fail(type_error(agent, messages::kBigintElementsAreIncompatibleWith));
    const uint32_t length = typed_array_length(agent, source, source_bytes);
    // From the measured length to the copy no script is called, so `length` still fits the source
    // when copy_from_typed_array checks it.
    JsResult<uint32_t> buffer = create_buffer_for(agent, kind, length);
    KORVA_RETURN_IF_ERROR(buffer);
    const JsResult<Value> allocated = allocate_typed_array_storage(agent, kind, prototype);
    if (!allocated) return allocated;
    const Value made = *allocated;
    typed_array_set_buffer_and_lengths(agent, made, *buffer, 0, length);
    copy_from_typed_array(agent, made, source, length);
    return made;
}

// InitializeTypedArrayFromArrayBuffer: a view on `buffer`, made after the
// offset and length are converted and checked.
JsResult<Value> from_array_buffer(Agent& agent, Tag kind, std::optional<Value> prototype,
                                  Value buffer_value, Value byte_offset, Value length) {
    // The order of the steps is visible to script: offset conversion, alignment check, length
    // conversion, detachment check, then the range checks. Both conversions can call user code, so
    // the buffer, length and prototype are rooted first and the buffer's size is read only after
    // the last conversion.
    const uint32_t width = typed_array_element_width(kind);
    RootScope scope(agent);
    const ScopedValue buffer = ScopedValue::scope(agent, buffer_value);
    const ScopedValue length_root = ScopedValue::scope(agent, length);
    // A root holds a plain Value, so a missing prototype is parked as undefined. Whether one was
    // given is later decided by the `prototype` optional itself, not by this root.
    const ScopedValue prototype_root =
        ScopedValue::scope(agent, prototype.value_or(Value::undefined()));
    uint64_t offset = 0;
    if (!byte_offset.is_undefined()) {
        JsResult<uint64_t> index = to_index_for_buffers(agent, byte_offset);
        KORVA_RETURN_IF_ERROR(index);
        offset = *index;
    }
    // An offset of 6 with 4-byte elements leaves 2 and is refused here, before the length argument
    // gets a chance to run its conversion.
    if (offset % width != 0)
        return fail(range_error(agent, messages::kOffsetNotMultipleElementSize));
    // The record is looked up afresh through the root at each use; a reference kept across a
    // conversion could outlive the storage or the handle it came from.
    auto record = [&]() -> const ArrayBufferRecord& {
        return agent.heap.exotics
            .array_buffers[HeapIndex<ArrayBufferKind>{buffer.get(agent).heap_index()}];
    };
    const bool fixed = record().max_byte_length == kNoMaxByteLength;
    std::optional<uint64_t> new_length;
    if (!length_root.get(agent).is_undefined()) {
        JsResult<uint64_t> index = to_index_for_buffers(agent, length_root.get(agent));
        KORVA_RETURN_IF_ERROR(index);
        new_length = *index;
    }
    // Tested only after both conversions, since a valueOf on either argument may have detached the
    // buffer.
    if (!record().data)
        return fail(type_error(agent, messages::kAttemptingAccessDetachedArrayBuffer));
    const uint64_t buffer_bytes = record().byte_length;
    std::optional<uint32_t> view_length;
    // No length over a resizable buffer: `view_length` stays empty, which makes the view follow
    // the buffer's size. Only the offset is checked, and an offset equal to the byte length is
    // accepted.
    if (!new_length && !fixed) {
        if (offset > buffer_bytes)
            return fail(range_error(agent, messages::kOffsetOutsideBoundsBuffer));
    } else if (!new_length) {
        // No length over a fixed buffer: the view takes all that remains. With width 4, a buffer
        // of 16 bytes and offset 4 give (16 - 4) / 4 = 3 elements; a buffer of 10 bytes is refused
        // because 10 % 4 is 2. The offset test must precede the unsigned subtraction, which would
        // otherwise wrap.
        if (buffer_bytes % width != 0)
            return fail(range_error(agent, messages::kBufferLengthNotMultipleElement));
        if (offset > buffer_bytes)
            return fail(range_error(agent, messages::kNewByteLengthNegative));
        view_length = uint32_t((buffer_bytes - offset) / width);
    } else {
        // With an explicit length the buffer's total size need not be a multiple of the width.
        // Width 4, offset 8 and length 3 need 8 + 12 = 20 bytes, so a 16-byte buffer is refused
        // while length 2 fits exactly. The capped sums keep the comparison within the range of a
        // buffer's byte length.
        const uint64_t bytes = std::min<uint64_t>(*new_length * width, UINT32_MAX);
        if (saturate(offset + bytes) > buffer_bytes)
            return fail(range_error(agent, messages::kOffsetOutsideBoundsBuffer));
        view_length = uint32_t(*new_length);
    }
    const Value given = prototype_root.get(agent);
    const JsResult<Value> made = allocate_typed_array_storage(
        agent, kind, prototype ? std::optional<Value>(given) : std::nullopt);
    if (!made) return made;
    // The view shares the given buffer, so writes through either are seen by both; no bytes are
    // copied.
    typed_array_set_buffer_and_lengths(agent, *made, buffer.get(agent).heap_index(),
                                       uint32_t(offset), view_length);
    return made;
}

// InitializeTypedArrayFromList and InitializeTypedArrayFromArrayLike: a new
// buffer of `length` elements, then Set of each element read by `read`. A
// value already of the content type is stored straight into the view's
// bytes (nothing can have changed them since the last step that ran
// script); any other is converted first, which may run script.
template <class Read>
JsResult<Value> fill_from(Agent& agent, const ScopedValue& target, uint64_t length,
                          bool reads_run_script, Read read) {
    // Array-like lengths can exceed 32 bits. Without the cap, 2^32 + 1 would be cast to 1 and the
    // loop would run on against a one-element array.
    if (length > UINT32_MAX) length = UINT32_MAX;
    if (auto attached = attach_new_buffer(agent, target.get(agent), uint32_t(length)); !attached)
        return fail(attached.error());
    const Tag kind = target.get(agent).tag();
    const uint32_t width = typed_array_element_width(kind);
    TypedArraySlice slice = typed_array_slice(agent, target.get(agent));
    for (uint64_t k = 0; k < length; ++k) {
        // Charged per element so that a very long fill can be stopped; the error then abandons the
        // partly filled array.
        if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
        JsResult<Value> value = read(k);
        if (!value) return value;
        // A getter run by `read` may have detached or resized the buffer, so the pointer and count
        // are renewed before the direct store. List reads run no script and keep the old slice.
        if (reads_run_script) slice = typed_array_slice(agent, target.get(agent));
        // The index test guards the raw write below. An element past the view's present end takes
        // the slower set_element path, as does one that still needs converting.
        if (k < slice.count && typed_array_has_content_type(kind, *value)) {
            const uint64_t bits = typed_array_element_bits(agent, kind, *value);
            uint8_t* p = slice.data + size_t(k) * width;
            // Bytes are written lowest first, whatever the host's order: the 16-bit pattern 0x0102
            // is stored as 02, 01.
            for (uint32_t b = 0; b < width; ++b) p[b] = uint8_t(bits >> (8 * b));
            continue;
        }
        if (auto set = set_element(agent, target, k, *value); !set) return fail(set.error());
        // The conversion may have run script, so the slice is renewed for the next element even
        // when the reads themselves run none.
        slice = typed_array_slice(agent, target.get(agent));
    }
    return target.get(agent);
}

// IteratorToList over an iterator and its next method.
JsResult<ScopedValueVec> drain_iterator(Agent& agent, Value iterable, Value method) {
    JsResult<IteratorAndNext> record = get_iterator_from_method(agent, iterable, method);
    KORVA_RETURN_IF_ERROR(record);
    // A `next` that is not callable is only noticed here, after the iterator was obtained.
    if (!record->next_method) return fail(type_error(agent, messages::kNotFunction));
    RootScope scope(agent);
    const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
    const ScopedValue next = ScopedValue::scope(agent, *record->next_method);
    // This list is handed back after the local RootScope has ended, so whoever receives it must
    // call `take` when done; on an error it is taken here instead.
    const ScopedValueVec values = ScopedValueVec::from_vec(agent, {});
    for (;;) {
        JsResult<std::optional<Value>> value =
            iterator_step_value(agent, BuiltinIterator{iterator.get(agent), next.get(agent)});
        if (!value) {
            values.take(agent);
            return fail(value.error());
        }
        if (!*value) return values;
        values.push(agent, **value);
    }
}

// The iterable's values as a list: an Array iterated by the intrinsic
// values method and next whose elements are plain data (holes read through
// prototypes without elements) is read directly, which no script can tell
// apart; any other iterable is drained.
JsResult<ScopedValueVec> snapshot_array(Agent& agent, Value iterable, Value method) {
    if (std::optional<Value> array = array_values_method_target(agent, iterable, method)) {
        const uint32_t a = array->heap_index();
        if (array_has_plain_elements(agent, a) && array_prototypes_hold_no_elements(agent, a)) {
            const uint32_t len = Array::length(agent, a);
            const std::span<Value> slots = Array::stored_elements(agent, a);
            // Starting from undefined covers both holes and a length beyond the stored slots:
            // length 5 with slots 1, hole, 3 gives 1, undefined, 3, undefined, undefined.
            std::vector<Value> values(len, Value::undefined());
            for (uint32_t k = 0; k < len && k < slots.size(); ++k)
                if (!slots[k].is_empty()) values[k] = slots[k];
            return ScopedValueVec::from_vec(agent, std::move(values));
        }
    }
    return drain_iterator(agent, iterable, method);
}

// Step 8 of the constructor: an object that is neither a typed array nor an
// ArrayBuffer, read through its iterator or as an array-like.
JsResult<Value> from_object(Agent& agent, Tag kind, std::optional<Value> prototype, Value object) {
    RootScope scope(agent);
    const ScopedValue source = ScopedValue::scope(agent, object);
    // The array is allocated before the iterator is looked up and stays without a buffer until
    // fill_from knows the length. It is rooted at once because that lookup can run script.
    const JsResult<Value> allocated = allocate_typed_array_storage(agent, kind, prototype);
    if (!allocated) return allocated;
    const ScopedValue target = ScopedValue::scope(agent, *allocated);
    JsResult<std::optional<Value>> using_iterator =
        get_method_of_value(agent, source.get(agent), well_known_key(WellKnownSymbol::Iterator));
    KORVA_RETURN_IF_ERROR(using_iterator);
    // Without an iterator method the object is read by index. Each `get` may call a getter, hence
    // the `true` that makes fill_from renew its slice.
    if (!*using_iterator) {
        JsResult<int64_t> length = length_of_array_like(agent, source.get(agent));
        KORVA_RETURN_IF_ERROR(length);
        return fill_from(agent, target, uint64_t(*length), true,
                         [&](uint64_t k) { return get(agent, source.get(agent), index_key(k)); });
    }
    JsResult<ScopedValueVec> values = snapshot_array(agent, source.get(agent), **using_iterator);
    KORVA_RETURN_IF_ERROR(values);
    // The values are complete before the buffer is made, as its size depends on their count. The
    // list is taken after fill_from whether that succeeded or failed.
    const ScopedValueVec list = *values;
    JsResult<Value> filled = fill_from(agent, target, list.len(agent), false, [&](uint64_t k) {
        return JsResult<Value>(list.get(agent, size_t(k)));
    });
    list.take(agent);
    return filled;
}

// Dispatches on the first argument. A primitive is a length and is converted before the prototype
// lookup; an object has its prototype looked up first and is examined afterwards, so a detached
// source is reported only after that lookup ran.
JsResult<Value> typed_array_constructor(Agent& agent, Tag kind, std::span<Value> arguments,
                                        Value new_target) {
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kCallingBuiltinTypedArrayConstructorWithout));
    const Value first = argument(arguments, 0);
    if (!first.is_object()) {
        uint64_t length = 0;
        if (!arguments.empty()) {
            JsResult<uint64_t> index = to_index_for_buffers(agent, first);
            KORVA_RETURN_IF_ERROR(index);
            length = *index;
        }
        // Nothing needs keeping alive here: the primitive argument has already been reduced to an
        // integer.
        JsResult<std::optional<Value>> prototype = lookup_prototype(agent, kind, new_target, {});
        KORVA_RETURN_IF_ERROR(prototype);
        RootScope scope(agent);
        const JsResult<Value> allocated = allocate_typed_array_storage(agent, kind, *prototype);
        if (!allocated) return allocated;
        const ScopedValue made = ScopedValue::scope(agent, *allocated);
        if (auto attached = attach_new_buffer(agent, made.get(agent), saturate(length)); !attached)
            return fail(attached.error());
        return made.get(agent);
    }
    // The lookup writes refreshed handles back into this array, so the code below uses `kept` and
    // no longer `first`.
    Value kept[3] = {first, argument(arguments, 1), argument(arguments, 2)};
    JsResult<std::optional<Value>> prototype = lookup_prototype(agent, kind, new_target, kept);
    KORVA_RETURN_IF_ERROR(prototype);
    const Value source = kept[0];
    if (source.is_typed_array()) return from_typed_array(agent, kind, *prototype, source);
    if (source.tag() == Tag::ArrayBuffer)
        return from_array_buffer(agent, kind, *prototype, source, kept[1], kept[2]);
    return from_object(agent, kind, *prototype, source);
}

JsError not_a_constructor(Agent& agent) {
    return type_error(agent, messages::kNotConstructor);
}

}  // namespace

// Each expansion fixes the kind as a constant and ignores the receiver; whether `new` was used is
// judged from `new_target` alone.
#define KORVA_TYPED_ARRAY_CONSTRUCTOR(name, tag)                                              \
    JsResult<Value> name(Agent& agent, Value, std::span<Value> arguments, Value new_target) { \
        return typed_array_constructor(agent, Tag::tag, arguments, new_target);               \
    }
KORVA_TYPED_ARRAY_CONSTRUCTOR(int8_array_constructor, Int8Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(uint8_array_constructor, Uint8Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(uint8_clamped_array_constructor, Uint8ClampedArray)
KORVA_TYPED_ARRAY_CONSTRUCTOR(int16_array_constructor, Int16Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(uint16_array_constructor, Uint16Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(int32_array_constructor, Int32Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(uint32_array_constructor, Uint32Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(big_int64_array_constructor, BigInt64Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(big_uint64_array_constructor, BigUint64Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(float32_array_constructor, Float32Array)
KORVA_TYPED_ARRAY_CONSTRUCTOR(float64_array_constructor, Float64Array)
#undef KORVA_TYPED_ARRAY_CONSTRUCTOR

JsResult<Value> typed_array_abstract_constructor(Agent& agent, Value, std::span<Value>, Value) {
    return fail(type_error(agent, messages::kAbstractClassTypedArrayNotDirectly));
}

// Creates the array through the receiver, so `of(1, 2, 3)` on a subclass constructs that subclass
// with length 3 and then stores the items in order. The check up front meets the precondition of
// typed_array_create_from_constructor.
JsResult<Value> typed_array_of(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    if (!this_value.is_function() || !is_constructor(agent, this_value))
        return fail(not_a_constructor(agent));
    RootScope scope(agent);
    const ScopedValue c = ScopedValue::scope(agent, this_value);
    // The arguments must survive the user's constructor and the conversions in each store. Every
    // return after this point goes through `items.finish`.
    const RootedArguments items(agent, arguments);
    const size_t len = items.len(agent);
    JsResult<Value> made = typed_array_create_from_constructor(agent, c.get(agent), int64_t(len));
    if (!made) return items.finish(made);
    const ScopedValue target = ScopedValue::scope(agent, *made);
    for (size_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll_unit(agent); !polled)
            return items.finish(fail(polled.error()));
        if (auto set = set_or_throw(agent, target.get(agent), index_key(k), items.get(agent, k));
            !set)
            return items.finish(fail(set.error()));
    }
    return items.finish(target.get(agent));
}

// Checks the receiver and the mapper before touching the source, then collects either an
// iterator's values or an array-like's length, constructs the target, and stores element by
// element.
JsResult<Value> typed_array_from(Agent& agent, Value this_value, std::span<Value> arguments,
                                 Value) {
    if (!this_value.is_function() || !is_constructor(agent, this_value))
        return fail(not_a_constructor(agent));
    const Value mapfn = argument(arguments, 1);
    const bool mapping = !mapfn.is_undefined();
    if (mapping && !is_callback_function(agent, mapfn))
        return fail(type_error(agent, messages::kMapFunctionArrayFromNot));
    RootScope scope(agent);
    const ScopedValue c = ScopedValue::scope(agent, this_value);
    const ScopedValue source = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 2));
    const ScopedValue mapper = ScopedValue::scope(agent, mapfn);
    // Writes value `k` (mapped first when asked) into the target.
    auto store = [&](const ScopedValue& target, uint64_t k, Value value) -> JsResult<> {
        // Mapping happens at store time, after the target exists, and the mapper's result is what
        // gets converted to the element type. The mapper receives the value and its index, with
        // `this_arg` as its receiver.
        if (mapping) {
            Value call_arguments[2] = {value, index_value(k)};
            JsResult<Value> mapped =
                call_value(agent, mapper.get(agent), this_arg.get(agent), call_arguments);
            KORVA_RETURN_IF_ERROR(mapped);
            value = *mapped;
        }
        return set_or_throw(agent, target.get(agent), index_key(k), value);
    };
    JsResult<std::optional<Value>> using_iterator =
        get_method_of_value(agent, source.get(agent), well_known_key(WellKnownSymbol::Iterator));
    KORVA_RETURN_IF_ERROR(using_iterator);
    if (*using_iterator) {
        // The iterable is exhausted before the constructor is called, because that call needs the
        // length. A mapper that changes the source therefore cannot alter the values used here.
        JsResult<ScopedValueVec> values =
            snapshot_array(agent, source.get(agent), **using_iterator);
        KORVA_RETURN_IF_ERROR(values);
        const ScopedValueVec list = *values;
        // Releases the list on each way out once it exists, including failures of the constructor,
        // the mapper or a store.
        auto finish = [&](JsResult<Value> answer) {
            list.take(agent);
            return answer;
        };
        const size_t len = list.len(agent);
        JsResult<Value> made =
            typed_array_create_from_constructor(agent, c.get(agent), int64_t(len));
        if (!made) return finish(made);
        const ScopedValue target = ScopedValue::scope(agent, *made);
        for (size_t k = 0; k < len; ++k)
            if (auto stored = store(target, k, list.get(agent, k)); !stored)
                return finish(fail(stored.error()));
        return finish(target.get(agent));
    }
    JsResult<Value> object = to_object(agent, source.get(agent));
    if (!object) return object;
    const ScopedValue array_like = ScopedValue::scope(agent, *object);
    JsResult<int64_t> length = length_of_array_like(agent, *object);
    KORVA_RETURN_IF_ERROR(length);
    JsResult<Value> made = typed_array_create_from_constructor(agent, c.get(agent), *length);
    if (!made) return made;
    const ScopedValue target = ScopedValue::scope(agent, *made);
    // The length is fixed once, but elements are read live: for length 2 with values 5 and 6 and a
    // doubling mapper, 5 is read and 10 stored before 6 is read, so the mapper can still affect
    // later elements.
    for (uint64_t k = 0; k < uint64_t(*length); ++k) {
        if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
        JsResult<Value> value = get(agent, array_like.get(agent), index_key(k));
        if (!value) return value;
        if (auto stored = store(target, k, *value); !stored) return fail(stored.error());
    }
    return target.get(agent);
}

}  // namespace korva
