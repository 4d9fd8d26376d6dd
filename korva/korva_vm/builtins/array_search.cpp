// The Array.prototype methods that read or write runs of elements by
// position: at, includes, indexOf, lastIndexOf, fill and copyWithin.
#include <algorithm>
#include <cstring>

#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Two numbers compare with NaN equal to itself and +0 equal to -0. Other pairs can use SameValue,
// since the two comparisons differ only on signed zeros.
bool same_value_zero(const Agent& agent, Value x, Value y) {
    if (x.is_number() && y.is_number()) return number_same_value_zero(agent, x, y);
    return same_value(agent, x, y);
}

enum class Search : uint8_t { Includes, IndexOf };

// Both searches share one scan and differ in their answers: includes reports a boolean, indexOf a
// position or -1.
Value not_found(Search kind) {
    return kind == Search::Includes ? Value::boolean(false) : index_value(int64_t(-1));
}
Value found_at(Search kind, uint64_t k) {
    return kind == Search::Includes ? Value::boolean(true) : index_value(k);
}
// The comparison is why [NaN].includes(NaN) is true while [NaN].indexOf(NaN) is -1: strict
// equality never matches NaN.
bool matches(const Agent& agent, Search kind, Value x, Value y) {
    return kind == Search::Includes ? same_value_zero(agent, x, y) : strictly_equal(agent, x, y);
}

// Tries a scan of the Array's own slots first and falls back to the full algorithm, which converts
// the arguments and reads through the prototype chain. The fallback starts again from the
// beginning, which is harmless because the scan runs no script and changes nothing.
JsResult<Value> search_forward(Agent& agent, Value this_value, std::span<Value> arguments,
                               Search kind) {
    const Value search = argument(arguments, 0);
    const Value from = argument(arguments, 1);
    // The slot scan: nothing observable happens before it, so a hole sends
    // the whole search to the full algorithm.
    if (const uint32_t a = as_array(this_value);
        a != 0 && (from.is_undefined() || from.tag() == Tag::Integer)) {
        const uint32_t len = Array::length(agent, a);
        if (len == 0) return not_found(kind);
        const int64_t n = from.is_undefined() ? 0 : from.signed_payload();
        // A start at or past the end finds nothing. A negative one is resolved by `clamp_relative`
        // below: with length 4, -1 starts at 3 and -10 at 0.
        if (n >= int64_t(len)) return not_found(kind);
        std::span<Value> slots = Array::stored_elements(agent, a);
        // Storage shorter than "length" means missing elements at the end, so the loop is skipped
        // and the full algorithm decides.
        bool holey = slots.size() != len;
        for (uint64_t k = clamp_relative(n, len); k < slots.size() && !holey; ++k) {
            if (slots[k].is_empty()) {
                holey = true;
                break;
            }
            // A match ahead of the first hole is final, because the full algorithm visits the same
            // elements in the same order.
            if (matches(agent, kind, search, slots[k])) return found_at(kind, k);
        }
        if (!holey) return not_found(kind);
    }
    RootScope scope(agent);
    // Reading the length and converting the start can both run script, so the search value and
    // start are rooted first and fetched from their roots at each use.
    const ScopedValue search_root = ScopedValue::scope(agent, search);
    const ScopedValue from_root = ScopedValue::scope(agent, from);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    // An empty object answers before the start is converted, so a valueOf on that argument is not
    // called.
    if (len == 0) return not_found(kind);
    JsResult<int64_t> n = relative_integer(agent, from_root.get(agent));
    KORVA_RETURN_IF_ERROR(n);
    // INT64_MAX stands for positive infinity and can match nothing. Negative infinity needs no
    // test, as `clamp_relative` turns it into 0.
    if (*n == INT64_MAX) return not_found(kind);
    for (uint64_t k = clamp_relative(*n, len); k < len; ++k) {
        // The length of an array-like can far exceed its elements, so the loop polls on each
        // index, absent ones included, and an error from the poll ends the search.
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // indexOf skips absent indexes, whereas includes reads them as undefined. For an array
        // holding one hole, includes(undefined) is true and indexOf(undefined) is -1.
        if (kind == Search::IndexOf) {
            JsResult<bool> present =
                Object::internal_has_property(agent, object.get(agent), index_key(k));
            KORVA_RETURN_IF_ERROR(present);
            if (!*present) continue;
        }
        JsResult<Value> element = get(agent, object.get(agent), index_key(k));
        if (!element) return element;
        if (matches(agent, kind, search_root.get(agent), *element)) return found_at(kind, k);
    }
    return not_found(kind);
}

}  // namespace

JsResult<Value> array_prototype_includes(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    return search_forward(agent, this_value, arguments, Search::Includes);
}

JsResult<Value> array_prototype_index_of(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    return search_forward(agent, this_value, arguments, Search::IndexOf);
}

JsResult<Value> array_prototype_last_index_of(Agent& agent, Value this_value,
                                              std::span<Value> arguments, Value) {
    const Value search = argument(arguments, 0);
    // An omitted start and an explicit undefined differ here. In [7, 8, 7], lastIndexOf(7) starts
    // at 2 and answers 2, while lastIndexOf(7, undefined) starts at 0 and answers 0.
    const bool has_from = arguments.size() >= 2;
    const Value from = argument(arguments, 1);
    if (const uint32_t a = as_array(this_value);
        a != 0 && (!has_from || from.is_undefined() || from.tag() == Tag::Integer)) {
        const uint32_t len = Array::length(agent, a);
        if (len == 0) return index_value(int64_t(-1));
        int64_t k = int64_t(len) - 1;
        if (has_from) {
            const int64_t n = from.is_undefined() ? 0 : from.signed_payload();
            // A start past the end is held to the last index, and a negative one counts back from
            // the length. With length 3, -1 gives 2, and -4 gives -1, which the next test answers
            // as not found.
            k = n >= 0 ? std::min<int64_t>(n, int64_t(len) - 1) : int64_t(len) + n;
        }
        if (k < 0) return index_value(int64_t(-1));
        std::span<Value> slots = Array::stored_elements(agent, a);
        bool holey = false;
        for (; k >= 0; --k) {
            // The check is made per index, not for the whole array, so holes below a match do not
            // matter. An index past the stored slots is treated as a hole.
            if (uint64_t(k) >= slots.size() || slots[size_t(k)].is_empty()) {
                holey = true;
                break;
            }
            if (strictly_equal(agent, search, slots[size_t(k)])) return index_value(k);
        }
        if (!holey) return index_value(int64_t(-1));
    }
    RootScope scope(agent);
    const ScopedValue search_root = ScopedValue::scope(agent, search);
    const ScopedValue from_root = ScopedValue::scope(agent, from);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const int64_t len = *length;
    if (len == 0) return index_value(int64_t(-1));
    int64_t k = len - 1;
    if (has_from) {
        JsResult<int64_t> n = relative_integer(agent, from_root.get(agent));
        KORVA_RETURN_IF_ERROR(n);
        // INT64_MIN stands for negative infinity, which lies before every index. Past this test,
        // adding a negative `*n` to the length cannot overflow.
        if (*n == INT64_MIN) return index_value(int64_t(-1));
        k = *n >= 0 ? std::min<int64_t>(*n, len - 1) : len + *n;
    }
    for (; k >= 0; --k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<bool> present =
            Object::internal_has_property(agent, object.get(agent), index_key(uint64_t(k)));
        KORVA_RETURN_IF_ERROR(present);
        // An absent index is skipped and not read as undefined, as in indexOf.
        if (!*present) continue;
        JsResult<Value> element = get(agent, object.get(agent), index_key(uint64_t(k)));
        if (!element) return element;
        if (strictly_equal(agent, search_root.get(agent), *element)) return index_value(k);
    }
    return index_value(int64_t(-1));
}

JsResult<Value> array_prototype_at(Agent& agent, Value this_value, std::span<Value> arguments,
                                   Value) {
    RootScope scope(agent);
    // The index is rooted because fetching the object's length may run script; the length is read
    // first and the index converted second, an order script can observe.
    const ScopedValue index_arg = ScopedValue::scope(agent, argument(arguments, 0));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    JsResult<int64_t> relative = relative_integer(agent, index_arg.get(agent));
    KORVA_RETURN_IF_ERROR(relative);
    const int64_t len = *length;
    // Either infinity is out of range for any length, so both are answered before the arithmetic.
    if (*relative == INT64_MIN || *relative == INT64_MAX) return Value::undefined();
    const int64_t k = *relative >= 0 ? *relative : len + *relative;
    // Unlike a slice position, the index is not clamped: with length 3, -1 reads element 2, while
    // -4 becomes -1 and gives undefined.
    if (k < 0 || k >= len) return Value::undefined();
    return get(agent, object.get(agent), index_key(uint64_t(k)));
}

// --- fill and copyWithin ---------------------------------------------------------

JsResult<Value> array_prototype_fill(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    const Value value = argument(arguments, 0);
    const Value start = argument(arguments, 1);
    const Value end = argument(arguments, 2);
    // The direct fill needs Integer or undefined bounds, so no script runs during it. A dense
    // array only has values overwritten; one with holes must also be extensible and have no
    // elements on its prototypes, since a Set onto a hole could otherwise be refused or reach an
    // inherited setter.
    if (const uint32_t a = as_array(this_value);
        a != 0 && (start.is_undefined() || start.tag() == Tag::Integer) &&
        (end.is_undefined() || end.tag() == Tag::Integer) && array_has_plain_elements(agent, a) &&
        (array_is_dense(agent, a) || array_can_push_directly(agent, a))) {
        const uint32_t len = Array::length(agent, a);
        std::span<Value> slots = Array::stored_elements(agent, a);
        // Holes are filled in place, which needs a slot for every index; shorter storage goes to
        // the full algorithm.
        if (slots.size() == len) {
            const uint64_t k =
                start.is_undefined() ? 0 : clamp_relative(start.signed_payload(), len);
            const uint64_t final_index =
                end.is_undefined() ? len : clamp_relative(end.signed_payload(), len);
            uint32_t filled_holes = 0;
            // A range whose end is not after its start runs no iteration, and the array is
            // returned unchanged.
            for (uint64_t i = k; i < final_index; ++i) {
                if (slots[size_t(i)].is_empty()) ++filled_holes;
                slots[size_t(i)] = value;
            }
            // Each filled hole is charged 8 bytes. The product is formed in 64 bits and capped:
            // 536870912 holes would make 4294967296, one more than a 32-bit count can hold.
            agent.add_allocated(uint64_t(filled_holes) * 8 > UINT32_MAX ? UINT32_MAX
                                                                        : filled_holes * 8);
            return this_value;
        }
    }
    RootScope scope(agent);
    const ScopedValue value_root = ScopedValue::scope(agent, value);
    const ScopedValue start_root = ScopedValue::scope(agent, start);
    const ScopedValue end_root = ScopedValue::scope(agent, end);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    // Start is converted before end, and both use the length read above. Script run by either
    // conversion may resize the object, but the range stays as computed.
    JsResult<uint64_t> start_position = relative_position(agent, start_root.get(agent), len);
    KORVA_RETURN_IF_ERROR(start_position);
    uint64_t k = uint64_t(*start_position);
    JsResult<uint64_t> end_position = relative_end(agent, end_root.get(agent), len);
    KORVA_RETURN_IF_ERROR(end_position);
    uint64_t final_index = *end_position;
    for (; k < final_index; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // Each store is a full Set, so setters and Proxy traps run, and the first refusal ends the
        // fill with the earlier elements already written.
        if (auto set = set_or_throw(agent, object.get(agent), index_key(k), value_root.get(agent));
            !set)
            return fail(set.error());
    }
    return object.get(agent);
}

JsResult<Value> array_prototype_copy_within(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    const Value start = argument(arguments, 1);
    const Value end = argument(arguments, 2);
    // The block move: holes move as holes, so it is taken only where the
    // full algorithm would do the same. A hole read through the chain would
    // give an inherited value, and a value moved onto a hole of an
    // array that is not extensible must throw; both go the full way.
    if (const uint32_t a = as_array(this_value);
        a != 0 && target.tag() == Tag::Integer && start.tag() == Tag::Integer &&
        (end.is_undefined() || end.tag() == Tag::Integer) &&
        (array_is_dense(agent, a) || array_can_push_directly(agent, a))) {
        const uint32_t len = Array::length(agent, a);
        std::span<Value> slots = Array::stored_elements(agent, a);
        if (slots.size() == len) {
            const uint64_t to = clamp_relative(target.signed_payload(), len);
            const uint64_t from = clamp_relative(start.signed_payload(), len);
            const uint64_t final_index =
                end.is_undefined() ? len : clamp_relative(end.signed_payload(), len);
            // The count is limited both by the source range and by the room after the target. With
            // length 5, target 3, start 0 and no end, it is min(5, 2) = 2. It can be zero or
            // negative when the end precedes the start.
            const int64_t count =
                std::min<int64_t>(int64_t(final_index) - int64_t(from), int64_t(len) - int64_t(to));
            // The count must be known positive before the cast to size_t, which would turn a
            // negative one into a huge size. The ranges may overlap, which memmove allows and
            // memcpy does not.
            if (count > 0)
                std::memmove(slots.data() + to, slots.data() + from, size_t(count) * sizeof(Value));
            return this_value;
        }
    }
    RootScope scope(agent);
    const ScopedValue target_root = ScopedValue::scope(agent, target);
    const ScopedValue start_root = ScopedValue::scope(agent, start);
    const ScopedValue end_root = ScopedValue::scope(agent, end);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    // Target, start and end are converted in this order, each from its root, because every
    // conversion may run script.
    JsResult<uint64_t> target_position = relative_position(agent, target_root.get(agent), len);
    KORVA_RETURN_IF_ERROR(target_position);
    JsResult<uint64_t> start_position = relative_position(agent, start_root.get(agent), len);
    KORVA_RETURN_IF_ERROR(start_position);
    JsResult<uint64_t> end_position = relative_end(agent, end_root.get(agent), len);
    KORVA_RETURN_IF_ERROR(end_position);
    const uint64_t final_index = *end_position;
    int64_t to = int64_t(*target_position);
    int64_t from = int64_t(*start_position);
    int64_t count = std::min<int64_t>(int64_t(final_index) - from, int64_t(len) - to);
    int64_t direction = 1;
    // When the target lies inside the source range, a forward copy would overwrite elements before
    // reading them. With length 5, target 1, start 0 and end 4, the count is 4, so copying runs
    // backward from 3 to 4 down to 0 to 1. A count of zero or less never satisfies this test.
    if (from < to && to < from + count) {
        direction = -1;
        from += count - 1;
        to += count - 1;
    }
    for (; count > 0; --count, from += direction, to += direction) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<bool> present =
            Object::internal_has_property(agent, object.get(agent), index_key(uint64_t(from)));
        KORVA_RETURN_IF_ERROR(present);
        // A hole is copied as a hole: where the source index is absent the target is deleted, and
        // a refused delete throws. Presence includes inherited elements, whose values become
        // ordinary stores on the target.
        if (*present) {
            JsResult<Value> read = get(agent, object.get(agent), index_key(uint64_t(from)));
            if (!read) return read;
            if (auto set = set_or_throw(agent, object.get(agent), index_key(uint64_t(to)), *read);
                !set)
                return fail(set.error());
        } else if (auto deleted = delete_index_or_throw(agent, object.get(agent), uint64_t(to));
                   !deleted) {
            return fail(deleted.error());
        }
    }
    return object.get(agent);
}

}  // namespace korva
