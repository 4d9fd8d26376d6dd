/*
 * Carries out the typed-array methods that write elements or build a new array, together with
 * reduce and reduceRight. A method fixes the receiver's length once, then converts its arguments;
 * plain integers and primitives take a direct path, while objects go through conversions that can
 * run script. After script the array is read back from its root and its view measured again, so
 * the element work covers only what is still there. The loops and copies themselves are left to
 * kernels, and reduce_in and sorted hold what two methods share.
 */
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/typed_array_methods.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/typed_array_arguments.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/builtins/typed_array_kernels.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// A receiver that passed ValidateTypedArray, with its length then.
struct Receiver {
    // Held as a plain Value, not a root, so a method that goes on to run script must put it in a
    // ScopedValue first and read it back afterwards.
    Value array;
    // A snapshot: script that shrinks or grows the buffer later does not change it. Loops and
    // relative indexes keep using this number, and each read or bulk copy has to allow for a view
    // that has become shorter.
    uint32_t length = 0;
};

JsResult<Receiver> validated_receiver(Agent& agent, Value this_value) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    return Receiver{witness->typed_array, typed_array_witness_length(agent, *witness)};
}

// Only the Integer tag counts. A number held under another tag answers false and takes the
// converting path, which gives the same kind of result at more cost.
bool is_integer(Value v) {
    return v.tag() == Tag::Integer;
}
// Undefined is let through because the callers replace an absent bound with its default
// themselves. It must be tested for again before clamped_integer, which reads the payload as an
// integer.
bool is_integer_or_undefined(Value v) {
    return v.is_undefined() || v.tag() == Tag::Integer;
}

// The value must carry the Integer tag. Callers rely on a result between 0 and length: copyWithin
// computes len - to without a check, and a larger result would wrap around there.
uint32_t clamped_integer(Value v, uint32_t length) {
    return uint32_t(clamp_relative(v.signed_payload(), length));
}

// Unsigned subtraction that stops at zero. An end of 3 and a start of 7 give 0, an empty range,
// where a plain 3 - 7 would wrap to 4294967292 and be taken for a huge count.
uint32_t difference_or_zero(uint32_t a, uint32_t b) {
    return a > b ? a - b : 0;
}

// reduce and reduceRight: the element at k, undefined when the index is no
// longer valid.
Value element_or_undefined(Agent& agent, Value array, uint32_t k) {
    return typed_array_element(agent, array, int64_t(k)).value_or(Value::undefined());
}

// Shared loop of reduce and reduceRight, which differ only in the starting index and the step. The
// number of passes is settled by the length at validation; if the callback shrinks the array, the
// remaining indexes are still visited and hand undefined to the callback.
JsResult<Value> reduce_in(Agent& agent, Value this_value, std::span<Value> arguments,
                          bool from_the_right) {
    const Value callback = argument(arguments, 0);
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    const uint32_t len = receiver->length;
    if (!is_callback_function(agent, callback))
        return fail(type_error(agent, messages::kCallbackNotCallable));
    // The count of arguments decides, not the value, so an explicit undefined is a real initial
    // value and starts the accumulator. An empty array is an error only when no second argument
    // was passed.
    const bool has_initial = arguments.size() >= 2;
    if (len == 0 && !has_initial) return fail(type_error(agent, messages::kArrayLength0NoInitial));
    RootScope scope(agent);
    const ScopedValue array = ScopedValue::scope(agent, receiver->array);
    // Signed 64 bits, since the backward walk ends by stepping to -1. With an unsigned index that
    // step would wrap and the test k >= 0 could not end the loop.
    int64_t k = from_the_right ? int64_t(len) - 1 : 0;
    const int64_t step = from_the_right ? -1 : 1;
    ScopedValue accumulator = ScopedValue::scope(agent, Value::undefined());
    if (has_initial) {
        accumulator.replace(agent, arguments[1]);
    } else {
        // Without an initial value the first element in walking order becomes the accumulator and
        // the loop starts at its neighbour. For a length of 4 from the right, index 3 seeds it and
        // the callback runs for 2, 1 and 0. The empty case has already returned, so k is a real
        // index here.
        accumulator.replace(agent, element_or_undefined(agent, receiver->array, uint32_t(k)));
        k += step;
    }
    const PreparedCall call_back(agent, callback);
    for (; k >= 0 && k < int64_t(len); k += step) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        const Value o = array.get(agent);
        Value call_arguments[4] = {accumulator.get(agent), Value::undefined(), Value::integer(k),
                                   o};
        call_arguments[1] = element_or_undefined(agent, o, uint32_t(k));
        JsResult<Value> next = call_back.call(agent, Value::undefined(), call_arguments);
        KORVA_RETURN_IF_ERROR(next);
        // The result goes straight back into the rooted slot, so the accumulator survives whatever
        // the next poll or callback does. When the loop makes no pass, the seed itself is the
        // answer.
        accumulator.replace(agent, *next);
    }
    return accumulator.get(agent);
}

// set from an array-like: every element read, converted and written when
// its index is still valid.
JsResult<Value> set_from_array_like(Agent& agent, Value target, uint32_t target_length,
                                    int64_t offset, bool offset_infinite, Value source) {
    // The order of steps can be observed by script: the source becomes an object, its length is
    // read, and only then is the offset judged. An infinite offset is therefore reported after a
    // throwing length getter, not before it. The caller has already turned away negative offsets.
    JsResult<Value> object = to_object(agent, source);
    KORVA_RETURN_IF_ERROR(object);
    RootScope scope(agent);
    const ScopedValue target_root = ScopedValue::scope(agent, target);
    const ScopedValue src = ScopedValue::scope(agent, *object);
    uint64_t source_length = 0;
    // An Array's length is taken from the heap without a property lookup. Any other object goes
    // through the general length read, which can run a getter and can fail.
    if (object->tag() == Tag::Array) {
        source_length = Array::length(agent, object->heap_index());
    } else {
        JsResult<int64_t> length = length_of_array_like(agent, *object);
        KORVA_RETURN_IF_ERROR(length);
        source_length = uint64_t(*length);
    }
    if (offset_infinite) return fail(range_error(agent, messages::kTargetOffsetLessThanInfinity));
    // Tested before the first element is read, so a source that does not fit leaves the target
    // untouched. An error later, in a getter or a conversion, stops the loop but leaves the
    // elements already written in place.
    if (source_length >= (uint64_t(1) << 32) || uint64_t(offset) >= (uint64_t(1) << 32) ||
        source_length + uint64_t(offset) > target_length)
        return fail(range_error(agent, messages::kSourceLengthOutTargetBounds));
    const Tag kind = target.tag();
    for (uint64_t k = 0; k < source_length; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // Reading and converting an element can both run script, so source and target are fetched
        // from their roots on each pass. The bounds test above used the earlier target length,
        // which is why the write has to allow for an index that has since gone out of range.
        JsResult<Value> value = get(agent, src.get(agent), index_key(k));
        KORVA_RETURN_IF_ERROR(value);
        JsResult<Value> content = typed_array_content(agent, kind, *value);
        KORVA_RETURN_IF_ERROR(content);
        typed_array_write_element(agent, target_root.get(agent), uint64_t(offset) + k, *content);
    }
    return Value::undefined();
}

}  // namespace

// Moves a block of elements inside the same array and returns that array. With a length of 10,
// target 2, start 5 and no end, the range 5 to 10 gives 5 elements and there is room for 8, so 5
// are moved to index 2.
JsResult<Value> typed_array_prototype_copy_within(Agent& agent, Value this_value,
                                                  std::span<Value> arguments, Value) {
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    const uint32_t len = receiver->length;
    Value o = receiver->array;
    const Value target = argument(arguments, 0), start = argument(arguments, 1),
                end = argument(arguments, 2);
    uint32_t to, from, final, current = len;
    if (is_integer(target) && is_integer(start) && is_integer_or_undefined(end)) {
        to = clamped_integer(target, len);
        from = clamped_integer(start, len);
        final = end.is_undefined() ? len : clamped_integer(end, len);
    } else {
        // Converting these arguments can run script, so the array comes back from the call
        // together with its length at that point. The three positions still refer to the old
        // length; only current tells how much of the array remains.
        KORVA_TRY(prepared, typed_array_copy_within_prepare(agent, o, len, target, start, end));
        o = prepared->typed_array;
        current = prepared->length;
        to = prepared->target;
        from = prepared->start;
        final = prepared->end;
    }
    uint32_t count = std::min(difference_or_zero(final, from), len - to);
    if (count == 0) return o;
    // Both the source range and the destination range must end inside the array as it is now. In
    // the example with 10 elements, if a conversion shrank it to 7, the count of 5 drops to min(5,
    // 7 - 5, 7 - 2) = 2. On the direct path current equals len and nothing changes.
    count = std::min({count, difference_or_zero(current, from), difference_or_zero(current, to)});
    if (count > 0) typed_array_move_elements(agent, o, to, from, count);
    return o;
}

// Converts the value once and writes it across the range, so the conversion is not repeated for
// each element. With a length of 10, start 3 and end 7 write 4 elements; end 2 gives a count of 0
// and the array comes back unchanged.
JsResult<Value> typed_array_prototype_fill(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    const uint32_t len = receiver->length;
    Value o = receiver->array;
    const Value value = argument(arguments, 0), start = argument(arguments, 1),
                end = argument(arguments, 2);
    Value content;
    uint32_t first, count;
    // An absent start is not an Integer, so it takes the preparing path as well. The value must
    // not be an object here because its conversion could run script, and this branch keeps the
    // array unrooted.
    if (!value.is_object() && is_integer(start) && is_integer_or_undefined(end)) {
        std::optional<JsResult<Value>> converted = typed_array_try_content(agent, o.tag(), value);
        // The optional is read without a test, which rests on the value not being an object. A
        // value that cannot become an element fails here, before the range is computed, so it is
        // an error even when the range turns out empty.
        if (!*converted) return fail(converted->error());
        content = **converted;
        first = clamped_integer(start, len);
        count = difference_or_zero(end.is_undefined() ? len : clamped_integer(end, len), first);
    } else {
        KORVA_TRY(prepared, typed_array_fill_prepare(agent, o, len, value, start, end));
        o = prepared->typed_array;
        content = prepared->value;
        first = prepared->start;
        count = prepared->count;
    }
    if (count > 0) typed_array_fill_elements(agent, o, content, first, count);
    return o;
}

JsResult<Value> typed_array_prototype_reverse(Agent& agent, Value this_value, std::span<Value>,
                                              Value) {
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    // The validated length can be used as it stands because no argument is converted and no script
    // runs between the check and the reversal.
    typed_array_reverse_elements(agent, receiver->array, receiver->length);
    return receiver->array;
}

// Copies a whole source into this array from an offset and answers undefined. Unlike its
// neighbours it does not validate the view at the start: converting the offset may run script, so
// whether target and source are in bounds is asked only afterwards.
JsResult<Value> typed_array_prototype_set(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    if (!this_value.is_typed_array())
        return fail(type_error(agent, messages::kExpectedThisTypedArray));
    Value target = this_value;
    Value source = argument(arguments, 0);
    const Value offset_argument = argument(arguments, 1);
    int64_t offset = 0;
    bool offset_infinite = false;
    // A negative integer passes this branch unharmed and is rejected by the common test below. In
    // the other branch target and source are rooted and read back, because turning an object
    // offset into a number can run script.
    if (is_integer(offset_argument)) {
        offset = offset_argument.signed_payload();
    } else {
        RootScope scope(agent);
        const ScopedValue target_root = ScopedValue::scope(agent, target);
        const ScopedValue source_root = ScopedValue::scope(agent, source);
        JsResult<Value> number = offset_argument.is_object()
                                     ? to_number(agent, offset_argument)
                                     : primitive_to_number(agent, offset_argument);
        KORVA_RETURN_IF_ERROR(number);
        const double d = Number::to_f64(agent, *number);
        // Recorded apart from the saturated 64-bit offset because the infinity error must wait its
        // turn: an array-like source first has its length read, and a typed-array source is first
        // checked for being in bounds.
        offset_infinite = std::isinf(d) && d > 0;
        offset = Number::to_integer_or_infinity_i64(agent, *number);
        target = target_root.get(agent);
        source = source_root.get(agent);
    }
    if (offset < 0) return fail(range_error(agent, messages::kInvalidArrayLength2));
    const std::optional<TypedArrayView> target_view = typed_array_view(agent, target);
    if (!target_view) return fail(type_error(agent, messages::kTypedArrayOutBounds));
    const uint32_t target_length = target_view->element_count;
    if (!source.is_typed_array())
        return set_from_array_like(agent, target, target_length, offset, offset_infinite, source);
    const std::optional<TypedArrayView> source_view = typed_array_view(agent, source);
    if (!source_view) return fail(type_error(agent, messages::kTypedArrayOutBounds));
    const uint32_t source_length = source_view->element_count;
    if (offset_infinite) return fail(range_error(agent, messages::kTargetOffsetLessThanInfinity));
    // The sum is made in 64 bits. In 32 bits a source of 10 elements at offset 4294967290 would
    // add up to 4 and seem to fit a target of 20. Passing this test also makes the narrowing of
    // offset in the copy call exact.
    if (uint64_t(offset) >= (uint64_t(1) << 32) ||
        uint64_t(source_length) + uint64_t(offset) > target_length)
        return fail(range_error(agent, messages::kSourceLengthOutTargetBounds));
    // BigInt and Number elements do not convert into each other, so such a pair is refused as a
    // whole. The range test comes first and wins when both apply.
    if (is_bigint_element_kind(target.tag()) != is_bigint_element_kind(source.tag()))
        return fail(type_error(agent, messages::kSourceElementsAreIncompatibleWith));
    if (auto copied = typed_array_set_from_typed_array(agent, target, uint32_t(offset), source,
                                                       source_length);
        !copied)
        return fail(copied.error());
    return Value::undefined();
}

namespace {

bool is_comparator(Agent& agent, Value comparefn) {
    return comparefn.is_undefined() || is_callback_function(agent, comparefn);
}

JsError comparator_error(Agent& agent) {
    return type_error(agent, messages::kComparisonFunctionEitherFunctionUndefined);
}

// Sorts the first `len` elements of `array` and answers it, read back.
JsResult<Value> sorted(Agent& agent, Value array, uint32_t len, Value comparefn) {
    // Without a comparator no script runs during the sort, so the array needs no root and the
    // Value passed in can be returned directly. A comparator is user code, hence the root on the
    // other path and the value read back from it.
    if (comparefn.is_undefined()) {
        typed_array_sort_default(agent, array, len);
        return array;
    }
    RootScope scope(agent);
    const ScopedValue kept = ScopedValue::scope(agent, array);
    if (auto done = typed_array_sort_with_comparator(agent, array, len, comparefn); !done)
        return fail(done.error());
    return kept.get(agent);
}

}  // namespace

// The comparator is checked before the receiver, so a call that has both wrong reports the
// comparator. Anything but undefined or a callable is refused, null included.
JsResult<Value> typed_array_prototype_sort(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    const Value comparefn = argument(arguments, 0);
    if (!is_comparator(agent, comparefn)) return fail(comparator_error(agent));
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    return sorted(agent, receiver->array, receiver->length, comparefn);
}

JsResult<Value> typed_array_prototype_to_sorted(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    const Value comparefn = argument(arguments, 0);
    if (!is_comparator(agent, comparefn)) return fail(comparator_error(agent));
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    // The copy is what gets sorted, so the order of the receiver's own elements is left alone. A
    // failed allocation returns its error before the comparator has been called.
    JsResult<Value> copy =
        typed_array_create_same_type_copy(agent, receiver->array, receiver->length);
    if (!copy) return copy;
    return sorted(agent, *copy, receiver->length, comparefn);
}

JsResult<Value> typed_array_prototype_to_reversed(Agent& agent, Value this_value, std::span<Value>,
                                                  Value) {
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    JsResult<Value> copy =
        typed_array_create_same_type_copy(agent, receiver->array, receiver->length);
    if (!copy) return copy;
    typed_array_reverse_elements(agent, *copy, receiver->length);
    return *copy;
}

// Makes a copy in which one element differs. Index and value are converted before the index is
// tested, and the copy is taken last, so changes that those conversions make to the array show up
// in the result.
JsResult<Value> typed_array_prototype_with(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    const uint32_t len = receiver->length;
    Value o = receiver->array;
    const Tag kind = o.tag();
    const Value index = argument(arguments, 0), value = argument(arguments, 1);
    RootScope scope(agent);
    int64_t relative;
    // Rooted because the copy is allocated after the conversion and before the write, and
    // converted content need not be a plain immediate value.
    ScopedValue content = ScopedValue::scope(agent, Value::undefined());
    if (is_integer(index) && !value.is_object()) {
        relative = index.signed_payload();
        std::optional<JsResult<Value>> converted = typed_array_try_content(agent, kind, value);
        if (!*converted) return fail(converted->error());
        content.replace(agent, **converted);
    } else {
        const ScopedValue array = ScopedValue::scope(agent, o);
        const ScopedValue value_root = ScopedValue::scope(agent, value);
        if (is_integer(index)) {
            relative = index.signed_payload();
        } else {
            JsResult<Value> number = to_number(agent, index);
            KORVA_RETURN_IF_ERROR(number);
            relative = Number::to_integer_or_infinity_i64(agent, *number);
        }
        JsResult<Value> converted = typed_array_content(agent, kind, value_root.get(agent));
        KORVA_RETURN_IF_ERROR(converted);
        content.replace(agent, *converted);
        o = array.get(agent);
    }
    // A negative index counts from the length at validation: -1 with 5 elements gives 4, and -7
    // gives -2, which is then rejected. Adding a non-negative length cannot overflow even for the
    // lowest 64-bit value.
    const int64_t actual = relative >= 0 ? relative : int64_t(len) + relative;
    // Judged against the array as it is now. If the conversions shrank it from 5 elements to 3,
    // index 4 is an error although it was valid at the start, while index 1 still works.
    if (!typed_array_is_valid_index(agent, o, actual))
        return fail(range_error(agent, messages::kIndexOutBounds));
    const uint32_t current = typed_array_slice(agent, o).count;
    // The result keeps the original length, so lost elements would have to be filled from
    // undefined. That has no BigInt value, which makes it an error for the BigInt kinds; Number
    // kinds go on and store a NaN instead.
    if (current < len && is_bigint_element_kind(kind))
        return fail(type_error(agent, messages::kCannotConvertUndefinedBigInt));
    JsResult<Value> copy = typed_array_create_same_type_copy(agent, o, len);
    if (!copy) return copy;
    const Value nan = Value::small_f64_bits(kCanonicalNaNBits);
    // Fills only the tail that vanished, for example 3 and 4 when 5 elements became 3. The
    // replaced index was found valid in the current view, so it lies below this tail and the two
    // writes do not meet.
    for (uint32_t k = current; k < len; ++k) typed_array_write_element(agent, *copy, k, nan);
    typed_array_write_element(agent, *copy, uint64_t(actual), content.get(agent));
    return *copy;
}

JsResult<Value> typed_array_prototype_slice(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value) {
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    const uint32_t len = receiver->length;
    const Value start = argument(arguments, 0), end = argument(arguments, 1);
    RootScope scope(agent);
    const ScopedValue o = ScopedValue::scope(agent, receiver->array);
    uint32_t first, final;
    // Each bound that is an integer or absent can be settled without script. Otherwise start is
    // converted before end, and end is rooted because converting start may run user code.
    if (is_integer_or_undefined(start) && is_integer_or_undefined(end)) {
        first = start.is_undefined() ? 0 : clamped_integer(start, len);
        final = end.is_undefined() ? len : clamped_integer(end, len);
    } else {
        const ScopedValue end_root = ScopedValue::scope(agent, end);
        JsResult<uint32_t> from = relative_index(agent, start, len);
        KORVA_RETURN_IF_ERROR(from);
        first = *from;
        final = len;
        if (!end_root.get(agent).is_undefined()) {
            JsResult<uint32_t> to = relative_index(agent, end_root.get(agent), len);
            KORVA_RETURN_IF_ERROR(to);
            final = *to;
        }
    }
    const uint32_t count = difference_or_zero(final, first);
    const Tag kind = receiver->array.tag();
    const ProtoIntrinsic member = typed_array_kind_member(kind);
    // Looking up the species can run user getters, so the source may have shrunk or been detached
    // by the time the elements are copied. Both paths below therefore measure the view again.
    JsResult<Value> c = species_constructor(agent, o.get(agent), member);
    if (!c) return c;
    const uint32_t width = typed_array_element_width(kind);
    // When the species is the current realm's own constructor for this kind, calling it would have
    // no effect that script could see, so the call is skipped and the result is built directly
    // over a new block.
    if (c->same_handle(realm_record(agent, current_realm(agent)).constructors[uint8_t(member)])) {
        // The kind's own constructor: a block of the result's size, the
        // elements still in the view copied in bit for bit.
        JsResult<std::vector<uint8_t>> block =
            create_byte_data_block(agent, uint64_t(count) * width);
        KORVA_RETURN_IF_ERROR(block);
        // An empty slice returns without looking at the view again, so a source that has gone out
        // of bounds is an error only when there is something to copy.
        if (count > 0) {
            const std::optional<TypedArrayView> view = typed_array_view(agent, o.get(agent));
            if (!view) return fail(type_error(agent, messages::kTypedArrayOutBounds));
            // The count of the result stays as computed, and only the copy shrinks. For the range
            // 2 to 8 over a view now 5 long, min(8, 5) - 2 = 3 elements are copied into a result
            // of 6.
            const uint32_t copied = difference_or_zero(std::min(final, view->element_count), first);
            typed_array_copy_to_block(agent, o.get(agent), first, copied, *block);
        }
        return create_typed_array_over_block(agent, kind, std::move(*block));
    }
    JsResult<Value> made = typed_array_create_from_constructor(agent, *c, count);
    if (!made) return made;
    // The check on the content type comes before the early return for a count of 0, so a species
    // of the wrong sort fails for an empty slice too.
    if (is_bigint_element_kind(made->tag()) != is_bigint_element_kind(kind))
        return fail(type_error(agent, messages::kTypedArraySpeciesDidNotMatch));
    if (count == 0) return made;
    const std::optional<TypedArrayView> view = typed_array_view(agent, o.get(agent));
    if (!view) return fail(type_error(agent, messages::kTypedArrayOutBounds));
    const uint32_t copied = difference_or_zero(std::min(final, view->element_count), first);
    if (copied > 0) typed_array_slice_copy_elements(agent, *made, o.get(agent), first, copied);
    return made;
}

// Builds a second view over the same buffer instead of copying. An out-of-bounds receiver is not
// rejected at the start: its length is taken as 0 and the constructor is left to judge the buffer.
JsResult<Value> typed_array_prototype_subarray(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    if (!this_value.is_typed_array())
        return fail(type_error(agent, messages::kExpectedThisTypedArray));
    const Tag kind = this_value.tag();
    const std::optional<TypedArrayView> view = typed_array_view(agent, this_value);
    const uint32_t source_length = view ? view->element_count : 0;
    const bool tracking = !typed_array_array_length(agent, this_value);
    const Value start = argument(arguments, 0), end = argument(arguments, 1);
    RootScope scope(agent);
    const ScopedValue o = ScopedValue::scope(agent, this_value);
    const ScopedValue end_root = ScopedValue::scope(agent, end);
    JsResult<uint32_t> first = relative_index(agent, start, source_length);
    KORVA_RETURN_IF_ERROR(first);
    std::optional<uint32_t> new_length;
    // A length-tracking source with no end passes no length on, so the new view can track the
    // buffer as well. In the other cases the length is fixed here: with 10 elements, 2 to 6 gives
    // 4.
    if (!tracking || !end_root.get(agent).is_undefined()) {
        uint32_t final = source_length;
        if (!end_root.get(agent).is_undefined()) {
            JsResult<uint32_t> to = relative_index(agent, end_root.get(agent), source_length);
            KORVA_RETURN_IF_ERROR(to);
            final = *to;
        }
        new_length = difference_or_zero(final, *first);
    }
    // Added up in 64 bits: a view at byte 8 with first 3 and 4-byte elements begins at byte 20. A
    // sum beyond 32 bits is held at the maximum so that it cannot wrap to a small offset that
    // looks valid.
    const uint64_t begin = uint64_t(typed_array_byte_offset(agent, o.get(agent))) +
                           uint64_t(*first) * typed_array_element_width(kind);
    const uint32_t begin_byte_offset = begin > UINT32_MAX ? UINT32_MAX : uint32_t(begin);
    const ScopedValue buffer = ScopedValue::scope(
        agent, Value::heap(Tag::ArrayBuffer, typed_array_viewed_buffer(agent, o.get(agent))));
    JsResult<Value> c = species_constructor(agent, o.get(agent), typed_array_kind_member(kind));
    if (!c) return c;
    Value construct_arguments[3] = {buffer.get(agent), Value::integer(begin_byte_offset),
                                    Value::integer(new_length.value_or(0))};
    // The third argument is passed only when a length was settled; otherwise its placeholder 0
    // stays outside the span. A constructor given 0 would make an empty view, not a tracking one.
    JsResult<Value> made =
        construct(agent, *c, std::span<Value>(construct_arguments, new_length ? 3 : 2), *c);
    if (!made) return made;
    JsResult<Value> checked = typed_array_create_validate(agent, *made, new_length);
    if (!checked) return checked;
    if (is_bigint_element_kind(made->tag()) != is_bigint_element_kind(kind))
        return fail(type_error(agent, messages::kCanTConvertBigIntNumber));
    return made;
}

JsResult<Value> typed_array_prototype_map(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    const Value callback = argument(arguments, 0);
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    const uint32_t len = receiver->length;
    if (!is_callback_function(agent, callback))
        return fail(type_error(agent, messages::kCallbackNotCallable));
    RootScope scope(agent);
    const ScopedValue o = ScopedValue::scope(agent, receiver->array);
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    const PreparedCall call_back(agent, callback);
    // The result exists before the first callback and has the original length. It comes from a
    // species constructor, so it can be of another kind, or even view the same buffer, in which
    // case stored results are seen by later reads.
    JsResult<Value> made = typed_array_species_create(agent, o.get(agent), len);
    if (!made) return made;
    const ScopedValue a = ScopedValue::scope(agent, *made);
    for (uint32_t k = 0; k < len; ++k) {
        const Value array = o.get(agent);
        Value call_arguments[3] = {element_or_undefined(agent, array, k), Value::integer(k), array};
        JsResult<Value> mapped = call_back.call(agent, this_arg.get(agent), call_arguments);
        if (!mapped) return mapped;
        // Storing converts the mapped value to the result's kind, which can run script or fail.
        // Both arrays are therefore read from their roots where they are used.
        if (auto stored = typed_array_set_element(agent, a.get(agent), k, *mapped); !stored)
            return fail(stored.error());
    }
    return a.get(agent);
}

// The size of the result is unknown until the last callback has answered, so kept elements are
// gathered in a block of their own and the result array is created afterwards with the exact
// count.
JsResult<Value> typed_array_prototype_filter(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value) {
    const Value callback = argument(arguments, 0);
    KORVA_TRY(receiver, validated_receiver(agent, this_value));
    if (!is_callback_function(agent, callback))
        return fail(type_error(agent, messages::kCallbackNotCallable));
    const uint32_t len = receiver->length;
    const Tag kind = receiver->array.tag();
    const uint32_t width = typed_array_element_width(kind);
    RootScope scope(agent);
    const ScopedValue o = ScopedValue::scope(agent, receiver->array);
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    const PreparedCall call_back(agent, callback);
    // The kept elements as raw bytes of O's kind; an element that cannot be
    // read is kept as what storing undefined leaves (NaN or 0).
    JsResult<std::vector<uint8_t>> kept = create_byte_data_block(agent, uint64_t(len) * width);
    KORVA_RETURN_IF_ERROR(kept);
    const uint64_t filler = kind == Tag::Float32Array   ? 0x7FC00000u
                            : kind == Tag::Float64Array ? kCanonicalNaNBits
                                                        : 0;
    uint32_t captured = 0;
    for (uint32_t k = 0; k < len; ++k) {
        const Value array = o.get(agent);
        const TypedArraySlice slice = typed_array_slice(agent, array);
        uint8_t element[8];
        Value k_value = Value::undefined();
        if (k < slice.count) {
            // The bytes are saved before the callback runs. If the callback overwrites the element
            // it was given, the filter still keeps the value that was tested. The slice pointer is
            // not used after the call.
            std::memcpy(element, slice.data + size_t(k) * width, width);
            k_value = typed_array_element_from_bytes(agent, kind, element);
        } else {
            std::memcpy(element, &filler, width);
        }
        Value call_arguments[3] = {k_value, Value::integer(k), array};
        JsResult<Value> selected = call_back.call(agent, this_arg.get(agent), call_arguments);
        if (!selected) return selected;
        // Kept elements are packed without gaps. In an Int16Array of 4 where indexes 1 and 3 pass,
        // they land at bytes 0 and 2, captured ends at 2 and the block is cut to 4 bytes.
        if (to_boolean(agent, *selected))
            std::memcpy(kept->data() + size_t(captured++) * width, element, width);
    }
    JsResult<Value> made = typed_array_species_create(agent, o.get(agent), captured);
    if (!made) return made;
    kept->resize(size_t(captured) * width);
    const uint32_t buffer_index = typed_array_viewed_buffer(agent, *made);
    ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer_index}];
    // The kept block can replace the buffer's whole data only if nothing else would be lost by it:
    // same kind, a view from byte 0, a buffer of fixed length and exactly the same number of
    // bytes. Otherwise the elements are copied into the view.
    if (made->tag() == kind && typed_array_byte_offset(agent, *made) == 0 &&
        buffer.max_byte_length == kNoMaxByteLength && buffer.data &&
        buffer.data->size() == kept->size()) {
        *buffer.data = std::move(*kept);  // an exact fit takes the kept block over
        return made;
    }
    const TypedArraySlice target = typed_array_slice(agent, *made);
    // The copies below write captured elements without another check, so a shorter target would
    // mean writing past its end. A longer one is fine and keeps its remaining elements.
    if (target.count < captured) panic("a filter result shorter than its kept elements");
    if (made->tag() == kind) {
        if (captured) std::memcpy(target.data, kept->data(), kept->size());
    } else {
        convert_element_run(kind, kept->data(), made->tag(), target.data, captured);
    }
    return made;
}

JsResult<Value> typed_array_prototype_reduce(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value) {
    return reduce_in(agent, this_value, arguments, false);
}

// Direction matters when the callback is not symmetric: over 1, 2, 3 with subtraction and no
// initial value, this one gives 3 - 2 - 1 = 0, while reduce gives 1 - 2 - 3 = -4.
JsResult<Value> typed_array_prototype_reduce_right(Agent& agent, Value this_value,
                                                   std::span<Value> arguments, Value) {
    return reduce_in(agent, this_value, arguments, true);
}

}  // namespace korva
