// The Array.prototype methods that change their this object in place at its
// ends or throughout: push, pop, shift, unshift and reverse.
#include <algorithm>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// push and unshift raise this before they move or write an element, once the new length would pass
// kMaxSafeInteger.
JsError length_overflow(Agent& agent) {
    return type_error(agent, messages::kArrayLengthOverflow);
}

// Set(O, k, v, true) with an index key.
JsResult<> set_index(Agent& agent, Value object, uint64_t k, Value value) {
    return set_or_throw(agent, object, index_key(k), value);
}

// Returns the array's own record by reference, so an assignment through it changes the array at
// once. pop and shift use that to shorten len; push and unshift instead grow a copy and assign it
// back.
ElementsVector& elements_of(Agent& agent, uint32_t array) {
    return agent.heap.arrays.elements(ArrayIndex{array});
}

// Moves one element from `from` to `to` (HasProperty, Get and Set, or
// DeletePropertyOrThrow of the target).
JsResult<> move_element(Agent& agent, const ScopedValue& object, uint64_t from, uint64_t to) {
    // An absent source deletes the target, which is how holes travel along with the elements.
    // HasProperty also sees inherited indices, so a value found on the prototype is written to the
    // target as well.
    JsResult<bool> present =
        Object::internal_has_property(agent, object.get(agent), index_key(from));
    KORVA_RETURN_IF_ERROR(present);
    if (!*present) return delete_index_or_throw(agent, object.get(agent), to);
    JsResult<Value> value = get(agent, object.get(agent), index_key(from));
    KORVA_RETURN_IF_ERROR(value);
    return set_index(agent, object.get(agent), to, *value);
}

}  // namespace

// --- push and pop ----------------------------------------------------------

DirectAnswer array_push_directly(Agent& agent, Value this_value, std::span<const Value> arguments) {
    // Zero stands for "not an array" here and in the other direct paths.
    const uint32_t a = as_array(this_value);
    if (a == 0) return {DirectAnswer::Kind::NotTaken};
    // A single argument tries the cheapest append first. If that declines, the code below can
    // still take the argument.
    if (arguments.size() == 1 && array_try_append_element(agent, a, arguments[0])) {
        agent.add_allocated(kPropertyValueBytes);
        return {DirectAnswer::Kind::Done, Value::integer(elements_of(agent, a).len)};
    }
    if (!array_can_push_directly(agent, a)) return {DirectAnswer::Kind::NotTaken};
    // A copy of the record, not a reference: growth and appends work on v until it is assigned
    // back.
    ElementsVector v = elements_of(agent, a);
    const uint64_t new_len = uint64_t(v.len) + arguments.size();
    // A new length of 4,294,967,295 or more is left to the generic path, and so is an array that
    // stores fewer slots than its length, since appending to its storage would put the elements at
    // the wrong index. With no arguments new_len equals the old length, nothing is appended and
    // that length is the answer.
    if (new_len >= UINT32_MAX || Array::stored_elements(agent, a).size() != v.len)
        return {DirectAnswer::Kind::NotTaken};
    // The record takes the grown storage only once every append is done, so
    // a refusal leaves the array as it was.
    if (!agent.heap.elements.grow(v, uint32_t(new_len))) return {DirectAnswer::Kind::OutOfMemory};
    for (const Value& element : arguments)
        if (!agent.heap.elements.grow_for_push(v, element, ElementDescriptor{}))
            return {DirectAnswer::Kind::OutOfMemory};
    elements_of(agent, a) = v;
    charge_element_slots(agent, arguments.size());
    return {DirectAnswer::Kind::Done, index_value(new_len)};
}

// Leaves the array untouched unless it answers Done. NotWritable is only a report, and
// array_prototype_pop then clears the last slot and raises the error.
DirectAnswer array_pop_directly(Agent& agent, Value this_value) {
    const uint32_t a = as_array(this_value);
    if (a == 0 || !array_has_plain_elements(agent, a)) return {DirectAnswer::Kind::NotTaken};
    const uint32_t n = Array::length(agent, a);
    std::span<Value> slots = Array::stored_elements(agent, a);
    // The last slot must be stored and filled. A hole there would need a lookup through the
    // prototype, which the generic path does.
    if (n > 0 && (slots.size() != n || slots[n - 1].is_empty()))
        return {DirectAnswer::Kind::NotTaken};
    if (!Array::length_writable(agent, a)) return {DirectAnswer::Kind::NotWritable};
    // Placed after the writability test, so an empty array with a read-only length still ends in
    // an error rather than in undefined.
    if (n == 0) return {DirectAnswer::Kind::Done, Value::undefined()};
    const Value v = slots[n - 1];
    // The value was copied out above because this overwrites its slot. Only len shrinks; no
    // storage is released here.
    slots[n - 1] = Value::empty();
    elements_of(agent, a).len = n - 1;
    return {DirectAnswer::Kind::Done, v};
}

JsResult<Value> array_prototype_push(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    // NotTaken falls to the default and on to the generic path, which also serves objects that are
    // not arrays.
    switch (const DirectAnswer direct = array_push_directly(agent, this_value, arguments);
            direct.kind) {
        case DirectAnswer::Kind::Done:
            return direct.value;
        case DirectAnswer::Kind::OutOfMemory:
            return fail(array_allocation_error(agent));
        default:
            break;
    }
    RootScope scope(agent);
    // The arguments are rooted because the length read and each set can run script. From here on
    // each return goes through items.finish, and a new exit has to do the same.
    const RootedArguments items(agent, arguments);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return items.finish(fail(length.error()));
    uint64_t len = uint64_t(*length);
    const size_t count = items.len(agent);
    // len is at most 2^53 - 1, so the addition cannot wrap in 64 bits.
    if (len + count > uint64_t(kMaxSafeInteger)) return items.finish(fail(length_overflow(agent)));
    if (const uint32_t a = as_array(object.get(agent)); a != 0) {
        // Room for all items is reserved once, ahead of the loop. The sum is formed in 64 bits and
        // capped, since array_reserve takes a 32-bit count.
        const uint64_t wanted =
            std::min<uint64_t>(uint64_t(Array::length(agent, a)) + count, UINT32_MAX);
        if (!array_reserve(agent, a, uint32_t(wanted)))
            return items.finish(fail(array_allocation_error(agent)));
    }
    // len doubles as the write index and ends as the new length. With length 3 and two items,
    // indices 3 and 4 are written and the length is then set to 5.
    for (size_t i = 0; i < count; ++i, ++len) {
        if (auto set = set_index(agent, object.get(agent), len, items.get(agent, i)); !set)
            return items.finish(fail(set.error()));
    }
    // A plain object does not update its length when an index is set, so the length is written
    // explicitly.
    if (auto set = set_length(agent, object.get(agent), len); !set)
        return items.finish(fail(set.error()));
    return items.finish(index_value(len));
}

JsResult<Value> array_prototype_pop(Agent& agent, Value this_value, std::span<Value>, Value) {
    switch (const DirectAnswer direct = array_pop_directly(agent, this_value); direct.kind) {
        case DirectAnswer::Kind::Done:
            return direct.value;
        case DirectAnswer::Kind::NotWritable: {
            // The last element goes first, as DeletePropertyOrThrow before
            // the failing Set leaves it.
            const uint32_t a = this_value.heap_index();
            // An empty array has no slot to clear and goes straight to the error. For n above 0
            // the direct path has already found that n slots are stored, so n - 1 is in range.
            if (const uint32_t n = Array::length(agent, a); n > 0)
                Array::stored_elements(agent, a)[n - 1] = Value::empty();
            return fail(type_error(agent, messages::kCouldNotSetProperty));
        }
        default:
            break;
    }
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    if (*length == 0) {
        // The length is written even when nothing is removed, so popping from {} leaves it with a
        // length of 0.
        if (auto set = set_length(agent, object.get(agent), 0); !set) return fail(set.error());
        return Value::undefined();
    }
    const uint64_t index = uint64_t(*length) - 1;
    JsResult<Value> read = get(agent, object.get(agent), index_key(index));
    if (!read) return read;
    // Rooted because the delete and the length write that follow can run script, and the value is
    // returned after both.
    const ScopedValue element = ScopedValue::scope(agent, *read);
    if (auto deleted = delete_index_or_throw(agent, object.get(agent), index); !deleted)
        return fail(deleted.error());
    if (auto set = set_length(agent, object.get(agent), index); !set) return fail(set.error());
    return element.get(agent);
}

// --- shift and unshift -----------------------------------------------------

JsResult<Value> array_prototype_shift(Agent& agent, Value this_value, std::span<Value>, Value) {
    if (const uint32_t a = as_array(this_value); a != 0) {
        const uint32_t len = Array::length(agent, a);
        // An empty array with a read-only length is not answered here. It goes on to the generic
        // path, where writing the length raises the error.
        if (len == 0 && Array::length_writable(agent, a)) return Value::undefined();
        if (len > 0 && array_is_dense(agent, a)) {
            std::span<Value> slots = Array::stored_elements(agent, a);
            const Value first = slots[0];
            // Copying upward from the front is right for this overlap, as each slot is read before
            // it is overwritten. [a, b, c] becomes [b, c, c], and clearing the last slot leaves
            // two elements.
            std::copy(slots.begin() + 1, slots.end(), slots.begin());
            slots[len - 1] = Value::empty();
            if (Array::length_writable(agent, a)) {
                elements_of(agent, a).len = len - 1;
                return first;
            }
            // With a read-only length the elements have already moved when set_length reports the
            // failure, the same order of effects as in the generic path. The first element is
            // rooted across that call.
            RootScope scope(agent);
            const ScopedValue kept = ScopedValue::scope(agent, first);
            if (auto set = set_length(agent, this_value, len - 1); !set) return fail(set.error());
            return kept.get(agent);
        }
    }
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    if (len == 0) {
        if (auto set = set_length(agent, object.get(agent), 0); !set) return fail(set.error());
        return Value::undefined();
    }
    JsResult<Value> read = get(agent, object.get(agent), index_key(0));
    if (!read) return read;
    const ScopedValue first = ScopedValue::scope(agent, *read);
    // Runs from low to high because each target lies just below its source: 1 goes to 0, then 2 to
    // 1. The other direction would overwrite elements not yet moved.
    for (uint64_t k = 1; k < len; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (auto moved = move_element(agent, object, k, k - 1); !moved) return fail(moved.error());
    }
    // After the moves the last index still holds its old element, so it is deleted before the
    // length shrinks.
    if (auto deleted = delete_index_or_throw(agent, object.get(agent), len - 1); !deleted)
        return fail(deleted.error());
    if (auto set = set_length(agent, object.get(agent), len - 1); !set) return fail(set.error());
    return first.get(agent);
}

JsResult<Value> array_prototype_unshift(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    const uint64_t n = arguments.size();
    if (const uint32_t a = as_array(this_value); a != 0) {
        const uint32_t len = Array::length(agent, a);
        // The widened sum keeps the direct path to new lengths of at most 4,294,967,294, which
        // also makes the cast to 32 bits exact.
        if (uint64_t(len) + n <= UINT32_MAX - 1 && array_is_dense(agent, a) &&
            array_can_push_directly(agent, a)) {
            ElementsVector v = elements_of(agent, a);
            const uint32_t new_len = uint32_t(len + n);
            // Growth works on a copy, so a refusal returns before the array's record changes.
            if (!agent.heap.elements.grow(v, new_len)) return fail(array_allocation_error(agent));
            // The longer len goes into the record first, so that the span fetched next covers the
            // new slots and points at the grown storage. A span taken earlier could refer to the
            // old storage.
            v.len = new_len;
            elements_of(agent, a) = v;
            std::span<Value> slots = Array::stored_elements(agent, a);
            // Copies from the end because the target lies above the source. With [a, b, c] and two
            // new items, c goes to 4, b to 3 and a to 2; starting with a would overwrite c. Slots
            // 0 and 1 are then filled from the arguments.
            std::copy_backward(slots.begin(), slots.begin() + len, slots.begin() + new_len);
            for (size_t i = 0; i < arguments.size(); ++i) slots[i] = arguments[i];
            return index_value(uint64_t(new_len));
        }
    }
    RootScope scope(agent);
    const RootedArguments items(agent, arguments);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return items.finish(fail(length.error()));
    const uint64_t len = uint64_t(*length);
    // Without arguments no element moves, but the length is still written below.
    if (n > 0) {
        if (len + n > uint64_t(kMaxSafeInteger)) return items.finish(fail(length_overflow(agent)));
        // Descends for the same reason as the backward copy: with length 3 and n of 2 the moves
        // are 2 to 4, 1 to 3 and 0 to 2. k stays one above the source, so the unsigned counter can
        // stop at 0.
        for (uint64_t k = len; k > 0; --k) {
            if (auto polled = charge_poll(agent); !polled)
                return items.finish(fail(polled.error()));
            if (auto moved = move_element(agent, object, k - 1, k + n - 1); !moved)
                return items.finish(fail(moved.error()));
        }
        // The items go in only after the old elements have left indices 0 to n - 1.
        for (uint64_t j = 0; j < n; ++j) {
            if (auto set = set_index(agent, object.get(agent), j, items.get(agent, size_t(j)));
                !set)
                return items.finish(fail(set.error()));
        }
    }
    if (auto set = set_length(agent, object.get(agent), len + n); !set)
        return items.finish(fail(set.error()));
    return items.finish(index_value(len + n));
}

// --- reverse -------------------------------------------------------------------

JsResult<Value> array_prototype_reverse(Agent& agent, Value this_value, std::span<Value>, Value) {
    // Reversal keeps the length, so unlike in shift the length's writability is not asked about.
    if (const uint32_t a = as_array(this_value); a != 0 && array_is_dense(agent, a)) {
        std::span<Value> slots = Array::stored_elements(agent, a);
        std::reverse(slots.begin(), slots.end());
        return this_value;
    }
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    // Rounds down, so the middle element of an odd length stays put: for 5 the pairs are 0 with 4
    // and 1 with 3.
    const uint64_t middle = len / 2;
    for (uint64_t lower = 0; lower != middle; ++lower) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // A scope for each pass lets go of that pass's root, so roots do not pile up over a long
        // array.
        const RootScope iteration(agent);
        // Rooted since it must outlast the upper read, and in a swap the first set too.
        // upper_value is handed straight to the next set.
        ScopedValue lower_value = ScopedValue::scope(agent, Value::undefined());
        const uint64_t upper = len - lower - 1;
        JsResult<bool> lower_exists =
            Object::internal_has_property(agent, object.get(agent), index_key(lower));
        KORVA_RETURN_IF_ERROR(lower_exists);
        if (*lower_exists) {
            JsResult<Value> read = get(agent, object.get(agent), index_key(lower));
            if (!read) return read;
            lower_value.replace(agent, *read);
        }
        JsResult<bool> upper_exists =
            Object::internal_has_property(agent, object.get(agent), index_key(upper));
        KORVA_RETURN_IF_ERROR(upper_exists);
        Value upper_value = Value::undefined();
        if (*upper_exists) {
            JsResult<Value> read = get(agent, object.get(agent), index_key(upper));
            if (!read) return read;
            upper_value = *read;
        }
        // A hole changes sides like a value, and a pair of two holes is left alone. With indices
        // 0, 2 and 3 holding 1, 3 and 4, the first pass swaps 1 and 4; the second writes 3 to
        // index 1 and deletes index 2. In each branch the lower index is changed first, an order
        // that a proxy can observe.
        if (*lower_exists && *upper_exists) {
            if (auto set = set_index(agent, object.get(agent), lower, upper_value); !set)
                return fail(set.error());
            if (auto set = set_index(agent, object.get(agent), upper, lower_value.get(agent)); !set)
                return fail(set.error());
        } else if (*upper_exists) {
            if (auto set = set_index(agent, object.get(agent), lower, upper_value); !set)
                return fail(set.error());
            if (auto deleted = delete_index_or_throw(agent, object.get(agent), upper); !deleted)
                return fail(deleted.error());
        } else if (*lower_exists) {
            if (auto deleted = delete_index_or_throw(agent, object.get(agent), lower); !deleted)
                return fail(deleted.error());
            if (auto set = set_index(agent, object.get(agent), upper, lower_value.get(agent)); !set)
                return fail(set.error());
        }
    }
    // Returns the object that object_and_length supplied, not the raw this value.
    return object.get(agent);
}

}  // namespace korva
