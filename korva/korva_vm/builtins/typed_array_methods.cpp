#include "korva/korva_vm/builtins/typed_array_methods.h"

#include <algorithm>
#include <cmath>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/typed_array_arguments.h"
#include "korva/korva_vm/builtins/typed_array_kernels.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

namespace {

JsError range_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError, text);
}

// A receiver that passed ValidateTypedArray, with its length then.
struct Receiver {
    Value array;
    uint32_t length = 0;
};

JsResult<Receiver> validated_receiver(Agent& agent, Value this_value) {
    if (!this_value.is_typed_array()) return fail(type_error(agent, "Expected this to be TypedArray"));
    const std::optional<TypedArrayView> view = typed_array_view(agent, this_value);
    if (!view) return fail(type_error(agent, "TypedArray out of bounds"));
    return Receiver{this_value, view->element_count};
}

bool is_integer(Value v) { return v.tag() == Tag::Integer; }
bool is_integer_or_undefined(Value v) { return v.is_undefined() || v.tag() == Tag::Integer; }

uint32_t clamped_integer(Value v, uint32_t length) { return uint32_t(clamp_relative(v.signed_payload(), length)); }

uint32_t difference_or_zero(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

// reduce and reduceRight: the element at k, undefined when the index is no
// longer valid.
Value element_or_undefined(Agent& agent, Value array, uint32_t k) {
    return typed_array_element(agent, array, int64_t(k)).value_or(Value::undefined());
}

JsResult<Value> reduce_in(Agent& agent, Value this_value, std::span<Value> arguments, bool from_the_right) {
    const Value callback = argument(arguments, 0);
    auto receiver = validated_receiver(agent, this_value);
    if (!receiver) return fail(receiver.error());
    const uint32_t len = receiver->length;
    if (!is_callback_function(callback)) return fail(type_error(agent, "Callback is not callable"));
    const bool has_initial = arguments.size() >= 2;
    if (len == 0 && !has_initial) return fail(type_error(agent, "Array length is 0 and no initial value provided"));
    RootScope scope(agent);
    const ScopedValue array = ScopedValue::scope(agent, receiver->array);
    int64_t k = from_the_right ? int64_t(len) - 1 : 0;
    const int64_t step = from_the_right ? -1 : 1;
    ScopedValue accumulator = ScopedValue::scope(agent, Value::undefined());
    if (has_initial) {
        accumulator.replace(agent, arguments[1]);
    } else {
        accumulator.replace(agent, element_or_undefined(agent, receiver->array, uint32_t(k)));
        k += step;
    }
    const PreparedCall call_back(agent, callback);
    for (; k >= 0 && k < int64_t(len); k += step) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        const Value o = array.get(agent);
        Value call_arguments[4] = {accumulator.get(agent), Value::undefined(), Value::integer(k), o};
        call_arguments[1] = element_or_undefined(agent, o, uint32_t(k));
        JsResult<Value> next = call_back.call(agent, Value::undefined(), call_arguments);
        if (!next) return fail(next.error());
        accumulator.replace(agent, *next);
    }
    return accumulator.get(agent);
}

// set from an array-like: every element read, converted and written when
// its index is still valid.
JsResult<Value> set_from_array_like(Agent& agent, Value target, uint32_t target_length, int64_t offset,
                                    bool offset_infinite, Value source) {
    JsResult<Value> object = to_object(agent, source);
    if (!object) return fail(object.error());
    RootScope scope(agent);
    const ScopedValue target_root = ScopedValue::scope(agent, target);
    const ScopedValue src = ScopedValue::scope(agent, *object);
    uint64_t source_length = 0;
    if (object->tag() == Tag::Array) {
        source_length = Array::length(agent, object->heap_index());
    } else {
        JsResult<int64_t> length = length_of_array_like(agent, *object);
        if (!length) return fail(length.error());
        source_length = uint64_t(*length);
    }
    if (offset_infinite) return fail(range_error(agent, "targetOffset must be less than infinity"));
    if (source_length >= (uint64_t(1) << 32) || uint64_t(offset) >= (uint64_t(1) << 32) ||
        source_length + uint64_t(offset) > target_length)
        return fail(range_error(agent, "source length out of target bounds"));
    const Tag kind = target.tag();
    for (uint64_t k = 0; k < source_length; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<Value> value = get(agent, src.get(agent), index_key(k));
        if (!value) return fail(value.error());
        JsResult<Value> content = typed_array_content(agent, kind, *value);
        if (!content) return fail(content.error());
        typed_array_write_element(agent, target_root.get(agent), uint64_t(offset) + k, *content);
    }
    return Value::undefined();
}

}  // namespace

JsResult<Value> typed_array_prototype_copy_within(Agent& agent, Value this_value, std::span<Value> arguments,
                                                  Value) {
    auto receiver = validated_receiver(agent, this_value);
    if (!receiver) return fail(receiver.error());
    const uint32_t len = receiver->length;
    Value o = receiver->array;
    const Value target = argument(arguments, 0), start = argument(arguments, 1), end = argument(arguments, 2);
    uint32_t to, from, final, current = len;
    if (is_integer(target) && is_integer(start) && is_integer_or_undefined(end)) {
        to = clamped_integer(target, len);
        from = clamped_integer(start, len);
        final = end.is_undefined() ? len : clamped_integer(end, len);
    } else {
        auto prepared = typed_array_copy_within_prepare(agent, o, len, target, start, end);
        if (!prepared) return fail(prepared.error());
        o = prepared->typed_array;
        current = prepared->length;
        to = prepared->target;
        from = prepared->start;
        final = prepared->end;
    }
    uint32_t count = std::min(difference_or_zero(final, from), len - to);
    if (count == 0) return o;
    count = std::min({count, difference_or_zero(current, from), difference_or_zero(current, to)});
    if (count > 0) typed_array_move_elements(agent, o, to, from, count);
    return o;
}

JsResult<Value> typed_array_prototype_fill(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    auto receiver = validated_receiver(agent, this_value);
    if (!receiver) return fail(receiver.error());
    const uint32_t len = receiver->length;
    Value o = receiver->array;
    const Value value = argument(arguments, 0), start = argument(arguments, 1), end = argument(arguments, 2);
    Value content;
    uint32_t first, count;
    if (!value.is_object() && is_integer(start) && is_integer_or_undefined(end)) {
        std::optional<JsResult<Value>> converted = typed_array_try_content(agent, o.tag(), value);
        if (!*converted) return fail(converted->error());
        content = **converted;
        first = clamped_integer(start, len);
        count = difference_or_zero(end.is_undefined() ? len : clamped_integer(end, len), first);
    } else {
        auto prepared = typed_array_fill_prepare(agent, o, len, value, start, end);
        if (!prepared) return fail(prepared.error());
        o = prepared->typed_array;
        content = prepared->value;
        first = prepared->start;
        count = prepared->count;
    }
    if (count > 0) typed_array_fill_elements(agent, o, content, first, count);
    return o;
}

JsResult<Value> typed_array_prototype_reverse(Agent& agent, Value this_value, std::span<Value>, Value) {
    auto receiver = validated_receiver(agent, this_value);
    if (!receiver) return fail(receiver.error());
    typed_array_reverse_elements(agent, receiver->array, receiver->length);
    return receiver->array;
}

JsResult<Value> typed_array_prototype_set(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    if (!this_value.is_typed_array()) return fail(type_error(agent, "Expected this to be TypedArray"));
    Value target = this_value;
    Value source = argument(arguments, 0);
    const Value offset_argument = argument(arguments, 1);
    int64_t offset = 0;
    bool offset_infinite = false;
    if (is_integer(offset_argument)) {
        offset = offset_argument.signed_payload();
    } else {
        RootScope scope(agent);
        const ScopedValue target_root = ScopedValue::scope(agent, target);
        const ScopedValue source_root = ScopedValue::scope(agent, source);
        JsResult<Value> number = offset_argument.is_object() ? to_number(agent, offset_argument)
                                                             : primitive_to_number(agent, offset_argument);
        if (!number) return fail(number.error());
        const double d = Number::to_f64(agent, *number);
        offset_infinite = std::isinf(d) && d > 0;
        offset = Number::to_integer_or_infinity_i64(agent, *number);
        target = target_root.get(agent);
        source = source_root.get(agent);
    }
    if (offset < 0) return fail(range_error(agent, "invalid array length"));
    const std::optional<TypedArrayView> target_view = typed_array_view(agent, target);
    if (!target_view) return fail(type_error(agent, "TypedArray out of bounds"));
    const uint32_t target_length = target_view->element_count;
    if (!source.is_typed_array()) return set_from_array_like(agent, target, target_length, offset, offset_infinite, source);
    const std::optional<TypedArrayView> source_view = typed_array_view(agent, source);
    if (!source_view) return fail(type_error(agent, "TypedArray out of bounds"));
    const uint32_t source_length = source_view->element_count;
    if (offset_infinite) return fail(range_error(agent, "targetOffset must be less than infinity"));
    if (uint64_t(offset) >= (uint64_t(1) << 32) || uint64_t(source_length) + uint64_t(offset) > target_length)
        return fail(range_error(agent, "source length out of target bounds"));
    if (is_bigint_element_kind(target.tag()) != is_bigint_element_kind(source.tag()))
        return fail(type_error(agent, "source elements are incompatible with target"));
    if (auto copied = typed_array_set_from_typed_array(agent, target, uint32_t(offset), source, source_length);
        !copied)
        return fail(copied.error());
    return Value::undefined();
}

JsResult<Value> typed_array_prototype_sort(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    const Value comparefn = argument(arguments, 0);
    if (!comparefn.is_undefined() && !is_callback_function(comparefn))
        return fail(type_error(agent, "The comparison function must be either a function or undefined"));
    auto receiver = validated_receiver(agent, this_value);
    if (!receiver) return fail(receiver.error());
    if (comparefn.is_undefined()) {
        typed_array_sort_default(agent, receiver->array, receiver->length);
        return receiver->array;
    }
    RootScope scope(agent);
    const ScopedValue array = ScopedValue::scope(agent, receiver->array);
    if (auto sorted = typed_array_sort_with_comparator(agent, receiver->array, receiver->length, comparefn); !sorted)
        return fail(sorted.error());
    return array.get(agent);
}

JsResult<Value> typed_array_prototype_reduce(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return reduce_in(agent, this_value, arguments, false);
}

JsResult<Value> typed_array_prototype_reduce_right(Agent& agent, Value this_value, std::span<Value> arguments,
                                                   Value) {
    return reduce_in(agent, this_value, arguments, true);
}

}  // namespace korva
