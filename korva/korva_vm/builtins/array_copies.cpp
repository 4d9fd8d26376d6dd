// The Array.prototype methods that copy elements into a new object or move
// runs of them: concat, slice, splice, toSpliced, with and toReversed.
#include <algorithm>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Raises the RangeError for a toSpliced result that is too long for an array. The caller wraps the
// returned JsError in fail().
JsError invalid_array_length(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               messages::kInvalidArrayLength2);
}

// A new Array of the intrinsic prototype holding copies of `values`.
JsResult<Value> array_of_slots(Agent& agent, std::span<const Value> values) {
    JsResult<Value> a = array_create(agent, uint32_t(values.size()), uint32_t(values.size()));
    if (!a) return a;
    std::span<Value> slots = Array::stored_elements(agent, a->heap_index());
    std::copy(values.begin(), values.end(), slots.begin());
    charge_element_slots(agent, values.size());
    return a;
}

// IsConcatSpreadable.
JsResult<bool> is_concat_spreadable(Agent& agent, Value item) {
    if (!item.is_object()) return false;
    RootScope scope(agent);
    // The symbol lookup can run a getter, so the item is held in a root and reread for the array
    // test afterwards.
    const ScopedValue held = ScopedValue::scope(agent, item);
    JsResult<Value> spreadable =
        get(agent, item, well_known_key(WellKnownSymbol::IsConcatSpreadable));
    KORVA_RETURN_IF_ERROR(spreadable);
    // Only undefined falls back to the array test. Any other value is decided by its truthiness,
    // so null or false on a real array makes concat append that array as one element.
    if (!spreadable->is_undefined()) return to_boolean(agent, *spreadable);
    return is_array(agent, held.get(agent));
}

// The arguments of splice and toSpliced after ToObject and "length": the
// start, the delete (or skip) count and the new length, which may not pass
// 2^53 - 1. `object` is a root of the caller's scope.
struct SpliceBounds {
    uint64_t len = 0;
    uint64_t start = 0;
    uint64_t count = 0;
    uint64_t new_len = 0;
};
// Turns the raw arguments into clamped positions and stores the converted receiver in `object`.
// For length 5 and the call splice(-2, 9, x), the start is 3, the count is cut from 9 to 2 and the
// new length is 5 + 1 - 2 = 4. It opens no RootScope, so its roots belong to the caller's scope.
JsResult<SpliceBounds> splice_bounds(Agent& agent, Value this_value, std::span<Value> arguments,
                                     uint64_t item_count, ScopedValue& object) {
    // Both arguments are rooted before the first step that can run script. Reading the length,
    // converting the start and converting the count happen in that order, and script can observe
    // it.
    const ScopedValue start_arg = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue count_arg = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    SpliceBounds b;
    b.len = uint64_t(*length);
    JsResult<int64_t> relative_start = relative_integer(agent, start_arg.get(agent));
    KORVA_RETURN_IF_ERROR(relative_start);
    b.start = clamp_relative(*relative_start, b.len);
    // The number of arguments matters here, not whether they are undefined: splice(1) removes
    // everything from index 1, splice(1, undefined) removes nothing, and splice() keeps the
    // default count of 0.
    if (arguments.size() == 1) {
        b.count = b.len - b.start;
    } else if (arguments.size() > 1) {
        JsResult<int64_t> count = relative_integer(agent, count_arg.get(agent));
        KORVA_RETURN_IF_ERROR(count);
        // A negative count becomes 0 before the cast to unsigned, which would otherwise turn it
        // into a huge number. The upper bound keeps start + count within the length, so the
        // subtractions in the callers cannot wrap.
        b.count = *count < 0 ? 0 : std::min<uint64_t>(uint64_t(*count), b.len - b.start);
    }
    // The count is at most `len`, so this cannot go below zero. Callers that need an array of this
    // size have to apply the stricter 32-bit limit themselves.
    b.new_len = b.len + item_count - b.count;
    if (b.new_len > uint64_t(kMaxSafeInteger))
        return fail(type_error(agent, messages::kTargetIndexOverflowed));
    return b;
}

}  // namespace

// --- concat ------------------------------------------------------------------

JsResult<Value> array_prototype_concat(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    RootScope scope(agent);
    const RootedArguments items(agent, arguments);
    JsResult<Value> converted = to_object(agent, this_value);
    if (!converted) return items.finish(converted);
    const ScopedValue object = ScopedValue::scope(agent, *converted);
    JsResult<Value> created = array_species_create(agent, *converted, 0);
    if (!created) return items.finish(created);
    const ScopedValue a = ScopedValue::scope(agent, *created);
    uint64_t n = 0;
    const size_t count = items.len(agent);
    // Index 0 stands for the receiver and index i for argument i - 1, hence the inclusive bound:
    // two arguments give three rounds.
    for (size_t i = 0; i <= count; ++i) {
        // A scope per round releases that round's roots, so they do not pile up over a long
        // argument list.
        const RootScope iteration(agent);
        const ScopedValue element =
            ScopedValue::scope(agent, i == 0 ? object.get(agent) : items.get(agent, i - 1));
        JsResult<bool> spreadable = is_concat_spreadable(agent, element.get(agent));
        if (!spreadable) return items.finish(fail(spreadable.error()));
        if (!*spreadable) {
            if (n >= uint64_t(kMaxSafeInteger))
                return items.finish(fail(type_error(agent, messages::kArrayOverflow)));
            if (auto defined = create_data_property_or_throw(agent, a.get(agent), index_key(n),
                                                             element.get(agent));
                !defined)
                return items.finish(fail(defined.error()));
            ++n;
            continue;
        }
        JsResult<int64_t> length = length_of_array_like(agent, element.get(agent));
        if (!length) return items.finish(fail(length.error()));
        const uint64_t len = uint64_t(*length);
        // Both terms are at most 2^53 - 1, so the 64-bit sum cannot wrap before it is compared.
        if (n + len > uint64_t(kMaxSafeInteger))
            return items.finish(fail(type_error(agent, messages::kArrayOverflow)));
        // as_array gives 0 for a value that is not an array, and the block copy below needs both
        // handles to be nonzero.
        const uint32_t e = as_array(element.get(agent));
        const uint32_t target = as_array(a.get(agent));
        // The block copy requires that the result ends exactly at `n`. After an item with a
        // trailing hole, such as [1, , ], `n` is 2 while the result's length is still 1, so the
        // next item goes through the element loop. The two arrays must also differ, since a
        // species constructor can return one of the inputs.
        if (e != 0 && target != 0 && e != target && Array::length(agent, e) == len &&
            Array::length(agent, target) == n && n + len <= UINT32_MAX - 1 &&
            array_is_dense(agent, e) && array_can_append_directly(agent, target) &&
            Array::stored_elements(agent, target).size() == n) {
            if (auto polled = charge_poll(agent); !polled)
                return items.finish(fail(polled.error()));
            // `v` is a local copy of the array's storage record, so the grown version with its new
            // length has to be written back before the elements are stored.
            ElementsVector v = agent.heap.arrays.elements(ArrayIndex{target});
            if (!agent.heap.elements.grow(v, uint32_t(n + len)))
                return items.finish(fail(array_allocation_error(agent)));
            v.len = uint32_t(n + len);
            agent.heap.arrays.elements(ArrayIndex{target}) = v;
            // Both spans are taken after the growth, because growing can move storage and would
            // leave earlier spans dangling.
            std::span<Value> from = Array::stored_elements(agent, e);
            std::span<Value> to = Array::stored_elements(agent, target);
            std::copy(from.begin(), from.end(), to.begin() + ptrdiff_t(n));
            charge_element_slots(agent, len);
            n += len;
            continue;
        }
        // Copies one element at a time for holes, Proxies, array-likes and results that cannot be
        // appended to directly. Each read can run script, so both objects are fetched from their
        // roots again.
        for (uint64_t k = 0; k < len; ++k) {
            if (auto polled = charge_poll(agent); !polled)
                return items.finish(fail(polled.error()));
            JsResult<std::optional<Value>> read =
                array_get_if_present(agent, element.get(agent), k);
            if (!read) return items.finish(fail(read.error()));
            // A missing index is skipped but still counts in `n`, so holes keep their place in the
            // result.
            if (!*read) continue;
            if (auto defined =
                    create_data_property_or_throw(agent, a.get(agent), index_key(n + k), **read);
                !defined)
                return items.finish(fail(defined.error()));
        }
        n += len;
    }
    // Defining elements does not cover trailing holes: [1].concat([ , ]) ends with n == 2 and only
    // index 0 defined, and this step brings the length to 2.
    if (auto set = set_length(agent, a.get(agent), n); !set) return items.finish(fail(set.error()));
    return items.finish(a.get(agent));
}

// --- slice ---------------------------------------------------------------------

JsResult<Value> array_prototype_slice(Agent& agent, Value this_value, std::span<Value> arguments,
                                      Value) {
    RootScope scope(agent);
    const ScopedValue start_arg = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue end_arg = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    JsResult<uint64_t> start_position = relative_position(agent, start_arg.get(agent), len);
    KORVA_RETURN_IF_ERROR(start_position);
    uint64_t k = uint64_t(*start_position);
    JsResult<uint64_t> end_position = relative_end(agent, end_arg.get(agent), len);
    KORVA_RETURN_IF_ERROR(end_position);
    uint64_t final_index = *end_position;
    // An end at or before the start gives 0, where a plain unsigned subtraction would wrap.
    const uint64_t count = final_index > k ? final_index - k : 0;
    JsResult<Value> created = array_species_create(agent, object.get(agent), count);
    if (!created) return created;
    const ScopedValue a = ScopedValue::scope(agent, *created);
    // One block copy while both arrays still qualify after the species step.
    if (const uint32_t source = as_array(object.get(agent)), target = as_array(a.get(agent));
        count > 0 && source != 0 && target != 0 && array_has_plain_elements(agent, source) &&
        array_can_append_directly(agent, target) && Array::length(agent, target) == count) {
        std::span<Value> from = Array::stored_elements(agent, source);
        std::span<Value> to = Array::stored_elements(agent, target);
        // The stored elements may have shrunk since the length was read, so the end is checked
        // before iterators are formed. A hole sends the whole range to the loop below, which tests
        // each index for presence.
        const bool source_full =
            final_index <= from.size() &&
            std::none_of(from.begin() + ptrdiff_t(k), from.begin() + ptrdiff_t(final_index),
                         [](const Value& v) { return v.is_empty(); });
        // The target must hold exactly `count` empty slots, so no existing element is overwritten.
        // If the species constructor returned the source itself, this and source_full cannot both
        // be true.
        const bool target_empty =
            to.size() == count &&
            std::all_of(to.begin(), to.end(), [](const Value& v) { return v.is_empty(); });
        if (source_full && target_empty) {
            std::copy(from.begin() + ptrdiff_t(k), from.begin() + ptrdiff_t(final_index),
                      to.begin());
            charge_element_slots(agent, count);
            // Moving `k` to the end makes the element loop below do nothing, while the final
            // length step still runs.
            k = final_index;
        }
    }
    // Starts at 0 when nothing was copied and at `count` after the block copy. With start 4 and
    // end 1 the subtraction wraps and `n` becomes 3, but the loop does not run then and the length
    // uses `count`.
    uint64_t n = count - (final_index - k);
    for (; k < final_index; ++k, ++n) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<std::optional<Value>> read = array_get_if_present(agent, object.get(agent), k);
        KORVA_RETURN_IF_ERROR(read);
        if (!*read) continue;
        if (auto defined = create_data_property_or_throw(agent, a.get(agent), index_key(n), **read);
            !defined)
            return fail(defined.error());
    }
    // Skipped holes at the end of the range leave the result shorter than `count`, so the length
    // is set explicitly.
    if (auto set = set_length(agent, a.get(agent), count); !set) return fail(set.error());
    return a.get(agent);
}

// --- splice and toSpliced --------------------------------------------------------

JsResult<Value> array_prototype_splice(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    RootScope scope(agent);
    // Only the arguments after the start and the count are items to insert. With two or fewer
    // arguments the span is empty and the call only deletes.
    const RootedArguments items(agent,
                                arguments.size() > 2 ? arguments.subspan(2) : std::span<Value>());
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    const uint64_t item_count = items.len(agent);
    JsResult<SpliceBounds> bounds = splice_bounds(agent, this_value, arguments, item_count, object);
    if (!bounds) return items.finish(fail(bounds.error()));
    const uint64_t len = bounds->len, start = bounds->start, delete_count = bounds->count;
    JsResult<Value> created = array_species_create(agent, object.get(agent), delete_count);
    if (!created) return items.finish(created);
    const ScopedValue a = ScopedValue::scope(agent, *created);
    for (uint64_t k = 0; k < delete_count; ++k) {
        if (auto polled = charge_poll(agent); !polled) return items.finish(fail(polled.error()));
        JsResult<std::optional<Value>> read =
            array_get_if_present(agent, object.get(agent), start + k);
        if (!read) return items.finish(fail(read.error()));
        // A hole in the removed range stays a hole in the result. The length step after the loop
        // accounts for holes at its end.
        if (!*read) continue;
        if (auto defined = create_data_property_or_throw(agent, a.get(agent), index_key(k), **read);
            !defined)
            return items.finish(fail(defined.error()));
    }
    if (auto set = set_length(agent, a.get(agent), delete_count); !set)
        return items.finish(fail(set.error()));
    // A dense array of plain elements, its length writable, extensible and
    // its prototypes holding no elements, still of the length read above:
    // its later elements move in its storage, as the steps below would move
    // them, without a lookup per element.
    const uint64_t new_len = len - delete_count + item_count;
    if (const uint32_t s = as_array(object.get(agent));
        s != 0 && new_len < UINT32_MAX && Array::length(agent, s) == len &&
        array_is_dense(agent, s) && array_can_push_directly(agent, s)) {
        // The storage is enlarged and its length raised first, so that the span taken below
        // already covers the shifted tail.
        if (new_len > len) {
            ElementsVector v = agent.heap.arrays.elements(ArrayIndex{s});
            if (!agent.heap.elements.grow(v, uint32_t(new_len)))
                return items.finish(fail(array_allocation_error(agent)));
            v.len = uint32_t(new_len);
            agent.heap.arrays.elements(ArrayIndex{s}) = v;
        }
        const std::span<Value> slots = Array::stored_elements(agent, s);
        const auto tail = slots.begin() + ptrdiff_t(start + delete_count);
        const auto end = slots.begin() + ptrdiff_t(len);
        // The direction follows the overlap: a tail moving down is copied front to back, a tail
        // moving up back to front, so no element is overwritten before it is read. On length 5,
        // splice(1, 2, x) moves slots 3-4 to 2-3, and splice(1, 1, x, y, z) moves slots 2-4 to
        // 4-6. Equal counts move nothing.
        if (item_count < delete_count)
            std::copy(tail, end, slots.begin() + ptrdiff_t(start + item_count));
        else if (item_count > delete_count)
            std::copy_backward(tail, end, slots.begin() + ptrdiff_t(new_len));
        for (uint64_t i = 0; i < item_count; ++i)
            slots[size_t(start + i)] = items.get(agent, size_t(i));
        if (new_len < len) {
            // The slots left over past the new end are emptied before the length drops, so no
            // stale values remain in the storage. In the splice(1, 2, x) case slot 4 is cleared
            // and the length becomes 4.
            std::fill(slots.begin() + ptrdiff_t(new_len), end, Value::empty());
            agent.heap.arrays.elements(ArrayIndex{s}).len = uint32_t(new_len);
        }
        return items.finish(a.get(agent));
    }
    // Moves one element by the generic protocol. A missing source index deletes the destination,
    // so a hole moves along with its neighbours and no old value stays behind.
    auto move = [&](uint64_t from, uint64_t to) -> JsResult<> {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<bool> present =
            Object::internal_has_property(agent, object.get(agent), index_key(from));
        KORVA_RETURN_IF_ERROR(present);
        if (!*present) return delete_index_or_throw(agent, object.get(agent), to);
        JsResult<Value> value = get(agent, object.get(agent), index_key(from));
        KORVA_RETURN_IF_ERROR(value);
        return set_or_throw(agent, object.get(agent), index_key(to), *value);
    };
    if (item_count < delete_count) {
        // Ascending order reads each source before a later step writes to it. With length 5, start
        // 1, two deletions and one item, index 3 goes to 2 and then 4 to 3.
        for (uint64_t k = start; k < len - delete_count; ++k)
            if (auto moved = move(k + delete_count, k + item_count); !moved)
                return items.finish(fail(moved.error()));
        // Removes the indices from the old end down to the new length, which is index 4 alone in
        // that example. An array-like object has no length rule that would drop them.
        for (uint64_t k = len; k > len - delete_count + item_count; --k) {
            if (auto polled = charge_poll(agent); !polled)
                return items.finish(fail(polled.error()));
            if (auto deleted = delete_index_or_throw(agent, object.get(agent), k - 1); !deleted)
                return items.finish(fail(deleted.error()));
        }
    } else if (item_count > delete_count) {
        // Descending order for a growing tail. With length 5, start 1, one deletion and three
        // items, index 4 goes to 6, 3 to 5 and 2 to 4, and the loop stops before the inserted
        // range.
        for (uint64_t k = len - delete_count; k > start; --k)
            if (auto moved = move(k + delete_count - 1, k + item_count - 1); !moved)
                return items.finish(fail(moved.error()));
    }
    // The items go in last, because until the tail has moved their positions may still hold
    // elements that are needed.
    for (uint64_t i = 0; i < item_count; ++i)
        if (auto set = set_or_throw(agent, object.get(agent), index_key(start + i),
                                    items.get(agent, size_t(i)));
            !set)
            return items.finish(fail(set.error()));
    // Written even when the length is unchanged. On an array-like receiver this is what records
    // the new size, as its length does not follow its indices.
    if (auto set = set_length(agent, object.get(agent), len - delete_count + item_count); !set)
        return items.finish(fail(set.error()));
    return items.finish(a.get(agent));
}

// Builds a new plain array in three runs: the elements before the start, the inserted items, and
// the elements after the skipped range. [1, 2, 3, 4].toSpliced(1, 2, 9) copies index 0, writes 9
// and copies index 3, giving [1, 9, 4]. The receiver is only read and no species constructor is
// consulted.
JsResult<Value> array_prototype_to_spliced(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const RootedArguments items(agent,
                                arguments.size() > 2 ? arguments.subspan(2) : std::span<Value>());
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    const uint64_t item_count = items.len(agent);
    JsResult<SpliceBounds> bounds = splice_bounds(agent, this_value, arguments, item_count, object);
    if (!bounds) return items.finish(fail(bounds.error()));
    const uint64_t start = bounds->start, skip = bounds->count, new_len = bounds->new_len;
    // splice_bounds has already thrown a TypeError for lengths past 2^53 - 1. This narrower limit
    // covers what an array can hold, and it makes the casts below exact.
    if (new_len > UINT32_MAX) return items.finish(fail(invalid_array_length(agent)));
    JsResult<Value> created = array_create(agent, uint32_t(new_len), uint32_t(new_len));
    if (!created) return items.finish(created);
    // All the slots are charged at once here, so the writes below carry no charge of their own.
    charge_element_slots(agent, new_len);
    const ScopedValue a = ScopedValue::scope(agent, *created);
    uint64_t i = 0;
    // Reads one source index and appends it at `i`, the write position shared by all three runs. A
    // hole is read as undefined, so the result has none.
    auto copy_from = [&](uint64_t r) -> JsResult<> {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<Value> read = get(agent, object.get(agent), index_key(r));
        KORVA_RETURN_IF_ERROR(read);
        // The slots are looked up only after the read, because a getter can run script that
        // allocates and moves the storage.
        std::span<Value> slots = Array::stored_elements(agent, a.get(agent).heap_index());
        slots[size_t(i++)] = *read;
        return {};
    };
    for (uint64_t r = 0; r < start; ++r)
        if (auto copied = copy_from(r); !copied) return items.finish(fail(copied.error()));
    for (uint64_t j = 0; j < item_count; ++j) {
        std::span<Value> slots = Array::stored_elements(agent, a.get(agent).heap_index());
        slots[size_t(i++)] = items.get(agent, size_t(j));
    }
    // The bound is on the write position: the new_len - start - item_count slots left equal the
    // len - start - skip elements after the skipped range, so `r` stops at the old length.
    for (uint64_t r = start + skip; i < new_len; ++r)
        if (auto copied = copy_from(r); !copied) return items.finish(fail(copied.error()));
    return items.finish(a.get(agent));
}

// --- with and toReversed -----------------------------------------------------------

JsResult<Value> array_prototype_with(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    const Value index = argument(arguments, 0);
    if (const uint32_t s = as_array(this_value);
        s != 0 && index.tag() == Tag::Integer && array_is_dense(agent, s)) {
        const uint32_t len = Array::length(agent, s);
        const int64_t relative = index.signed_payload();
        // A negative index counts from the end: with length 3, -1 selects slot 2, and -4 gives -1,
        // which is out of range. The sum is done in 64 bits so that it cannot overflow.
        const int64_t actual = relative >= 0 ? relative : int64_t(len) + relative;
        if (actual < 0 || actual >= int64_t(len))
            return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                            messages::kInvalidOutRangeIndex));
        const Value value = argument(arguments, 1);
        std::vector<Value> copy(Array::stored_elements(agent, s).begin(),
                                Array::stored_elements(agent, s).end());
        copy[size_t(actual)] = value;
        return array_of_slots(agent, copy);
    }
    RootScope scope(agent);
    const ScopedValue index_arg = ScopedValue::scope(agent, index);
    const ScopedValue value = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    // The length is read before the index is converted. The index is therefore checked against the
    // old length even if its conversion changes the receiver.
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const int64_t len = *length;
    JsResult<int64_t> relative = relative_integer(agent, index_arg.get(agent));
    KORVA_RETURN_IF_ERROR(relative);
    // INT64_MIN is mapped straight to -1, so it fails the range check whatever the length is.
    const int64_t actual =
        *relative >= 0 ? *relative : (*relative == INT64_MIN ? -1 : len + *relative);
    if (actual < 0 || actual >= len)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kInvalidOutRangeIndex));
    JsResult<Value> created = array_create_checked(agent, uint64_t(len));
    if (!created) return created;
    charge_element_slots(agent, uint64_t(len));
    const ScopedValue a = ScopedValue::scope(agent, *created);
    for (int64_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        Value element = value.get(agent);
        // The replaced position is never read from the source, so a getter at that index does not
        // run.
        if (k != actual) {
            JsResult<Value> read = get(agent, object.get(agent), index_key(uint64_t(k)));
            if (!read) return read;
            element = *read;
        }
        // Fetched again in each round, since the read above can run script and an earlier span
        // might no longer be valid.
        Array::stored_elements(agent, a.get(agent).heap_index())[size_t(k)] = element;
    }
    return a.get(agent);
}

// Returns a reversed copy and leaves the receiver as it was. A dense array is copied through
// reverse iterators without running script, and the loop further down handles holes, Proxies and
// array-likes.
JsResult<Value> array_prototype_to_reversed(Agent& agent, Value this_value, std::span<Value>,
                                            Value) {
    if (const uint32_t s = as_array(this_value); s != 0 && array_is_dense(agent, s)) {
        std::vector<Value> copy(Array::stored_elements(agent, s).rbegin(),
                                Array::stored_elements(agent, s).rend());
        return array_of_slots(agent, copy);
    }
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    JsResult<Value> created = array_create_checked(agent, len);
    if (!created) return created;
    charge_element_slots(agent, len);
    const ScopedValue a = ScopedValue::scope(agent, *created);
    for (uint64_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // Reads run from the last index down while writes go up: with length 3, k = 0 reads index
        // 2. As k < len inside the loop, the subtraction cannot wrap, and an empty source is never
        // read. A hole is read as undefined, not skipped.
        JsResult<Value> read = get(agent, object.get(agent), index_key(len - 1 - k));
        if (!read) return read;
        Array::stored_elements(agent, a.get(agent).heap_index())[size_t(k)] = *read;
    }
    return a.get(agent);
}

}  // namespace korva
