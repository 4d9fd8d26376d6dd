/*
 * Converts the arguments of typed array and buffer built-ins and hands back values that are still
 * valid after the conversions. Converting an argument can call script, which may trigger a
 * collection or resize or detach the buffer. The prepare functions therefore root what they need
 * later, convert in the order scripts can observe, then read the array back from its root and
 * measure it again. Failures return early through KORVA_TRY with the pending exception.
 */
#include "korva/korva_vm/builtins/typed_array_arguments.h"

#include <algorithm>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

// Resolves a relative index against length: with length 10, -3 gives 7 and 25 gives 10. The
// Integer path skips to_number and so runs no script; other arguments may run some, and the
// caller's unrooted handles may be stale afterwards.
JsResult<uint32_t> relative_index(Agent& agent, Value argument, uint32_t length) {
    if (argument.tag() == Tag::Integer)
        return uint32_t(clamp_relative(argument.signed_payload(), length));
    KORVA_TRY(number, to_number(agent, argument));
    return uint32_t(clamp_relative(Number::to_integer_or_infinity_i64(agent, *number), length));
}

namespace {

// The current length of a typed array after script ran, or the TypeError
// `text` of a view that left its buffer (a detached buffer included).
JsResult<uint32_t> revalidated_length(Agent& agent, Value typed_array, std::string_view text) {
    const auto view = typed_array_view(agent, typed_array);
    if (!view) return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    return view->element_count;
}

// Start and end (undefined: the length) by the relative-index rule.
struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
};
// Takes roots instead of plain values because converting start can run script and move end. End is
// read from its root only after that. The result is not ordered: start may lie beyond end.
JsResult<Range> relative_range(Agent& agent, const ScopedValue& start, const ScopedValue& end,
                               uint32_t length) {
    KORVA_TRY(first, relative_index(agent, start.get(agent), length));
    Range range{*first, length};
    if (const Value e = end.get(agent); !e.same_handle(Value::undefined())) {
        KORVA_TRY(last, relative_index(agent, e, length));
        range.end = *last;
    }
    return range;
}

bool is_bigint_kind(Tag tag) {
    return tag == Tag::BigInt64Array || tag == Tag::BigUint64Array;
}

}  // namespace

// Objects are first reduced to a primitive, which can run script. Numbers are refused, even whole
// ones such as 1, while true becomes 1n and strings are parsed.
JsResult<Value> to_big_int(Agent& agent, Value value) {
    Value primitive = value;
    if (value.is_object()) {
        KORVA_TRY(p, to_primitive(agent, value, PreferredType::Number));
        primitive = *p;
    }
    auto type_error = [&](std::string_view text) {
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    };
    switch (primitive.tag()) {
        case Tag::BigInt:
        case Tag::SmallBigInt:
            return primitive;
        case Tag::Boolean:
            return Value::small_bigint(primitive.as_boolean() ? 1 : 0);
        case Tag::String:
        case Tag::SmallString:
            return string_to_big_int(agent, primitive);
        case Tag::Undefined:
            return type_error("Invalid primitive 'undefined'");
        case Tag::Null:
            return type_error("Invalid primitive 'null'");
        case Tag::Number:
        case Tag::Integer:
        case Tag::SmallF64:
            return type_error("Cannot convert Number to BigInt");
        case Tag::Symbol:
            return type_error("Cannot convert Symbol to BigInt");
        default:
            // Not reachable from script: to_primitive has already replaced objects, and the other
            // primitive tags are handled above.
            panic("ToBigInt of a value that is no primitive");
    }
}

// Length is the array's length before any conversion, and start and end are resolved against it.
// The result carries the element value, the array and a start and count that fit the array as it
// is now.
JsResult<TypedArrayFillPreparation> typed_array_fill_prepare(Agent& agent, Value typed_array,
                                                             uint32_t length, Value value,
                                                             Value start, Value end) {
    RootScope scope(agent);
    const Tag kind = typed_array.tag();
    ScopedValue array_root = ScopedValue::scope(agent, typed_array);
    ScopedValue start_root = ScopedValue::scope(agent, start);
    ScopedValue end_root = ScopedValue::scope(agent, end);
    // The value is converted before start and end, an order that scripts can observe through
    // valueOf. It is used up here, so only the converted result needs a root.
    KORVA_TRY(converted, is_bigint_kind(kind) ? to_big_int(agent, value) : to_number(agent, value));
    ScopedValue value_root = ScopedValue::scope(agent, *converted);
    KORVA_TRY(range, relative_range(agent, start_root, end_root, length));
    const Value array = array_root.get(agent);
    KORVA_TRY(current, revalidated_length(agent, array, "TypedArray out of bounds"));
    // Script may have shrunk the array. With length 10, start 2 and no end, a shrink to 6 gives
    // last 6 and count 4; a shrink to 1 gives last 1, and the comparison below yields 0 where the
    // unsigned subtraction would wrap.
    const uint32_t last = std::min(range->end, *current);
    return TypedArrayFillPreparation{value_root.get(agent), kind, array, range->start,
                                     last > range->start ? last - range->start : 0};
}

// Converts target, start and end in that order. Target needs no root because it is converted
// before anything else can run.
JsResult<TypedArrayCopyWithinPreparation> typed_array_copy_within_prepare(
    Agent& agent, Value typed_array, uint32_t length, Value target, Value start, Value end) {
    RootScope scope(agent);
    const Tag kind = typed_array.tag();
    ScopedValue array_root = ScopedValue::scope(agent, typed_array);
    ScopedValue start_root = ScopedValue::scope(agent, start);
    ScopedValue end_root = ScopedValue::scope(agent, end);
    KORVA_TRY(to, relative_index(agent, target, length));
    KORVA_TRY(range, relative_range(agent, start_root, end_root, length));
    const Value array = array_root.get(agent);
    KORVA_TRY(current, revalidated_length(agent, array, "TypedArray is out of bounds"));
    // The three positions were resolved against the old length and may exceed current if the array
    // shrank, so they are only meaningful together with it.
    return TypedArrayCopyWithinPreparation{kind, array, *current, *to, range->start, range->end};
}

// Returns the buffer along with the index because to_index can run script and trigger a
// collection; the caller must go on with the returned handle, not the one it passed in.
JsResult<BufferIndex> to_index_with_buffer_rooted(Agent& agent, Value buffer, Value argument) {
    if (buffer.tag() != Tag::ArrayBuffer) panic("Attempted to convert mismatched Scoped");
    RootScope scope(agent);
    ScopedValue buffer_root = ScopedValue::scope(agent, buffer);
    KORVA_TRY(index, to_index(agent, argument));
    const Value kept = buffer_root.get(agent);
    if (kept.tag() != Tag::ArrayBuffer) panic("Attempted to convert mismatched Scoped");
    return BufferIndex{kept, *index};
}

}  // namespace korva
