// The Array.prototype methods that call a script function per element:
// every, forEach, filter, map, some, reduce, reduceRight, the find family,
// flat and flatMap.
#include <iterator>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// What one element loop does with each callback result.
enum class LoopKind : uint8_t { Every, ForEach, Filter, Map, Some };

// The TypeError text of one method; the methods word it differently, so it is chosen by kind.
struct LoopRow {
    std::string_view not_callable;
};
constexpr LoopRow loop_row(LoopKind kind) {
    switch (kind) {
        case LoopKind::Every:
            return {"Callback is not a function"};
        case LoopKind::ForEach:
            return {"Callback function is not a function"};
        case LoopKind::Filter:
            return {"Callback function is not callable"};
        case LoopKind::Map:
            return {"Callback function is not a function"};
        case LoopKind::Some:
            return {"Callback function is not callable"};
    }
    // Reached only by a value outside the enumerators, as the cases above name all five.
    return {""};
}

// Values held in scoped roots, read once and read again only after a
// collection renumbered the heap.
class RootedReads {
  public:
    // Stores pointers to the roots, which must outlive this object. Values are cached at once, so
    // a root replaced later goes unnoticed until the next collection; element_loop therefore
    // stores its result array in the root before building this.
    RootedReads(Agent& agent, std::initializer_list<const ScopedValue*> roots) : agent_(agent) {
        if (roots.size() > std::size(roots_)) panic("RootedReads: more roots than it holds");
        for (const ScopedValue* root : roots) roots_[count_++] = root;
        refresh();
    }
    // `i` is the root's place in the constructor's list. The answer is a plain Value, good until
    // the next collection, so callers ask again after a step that may run script instead of
    // keeping it.
    Value get(size_t i) {
        if (agent_.collection_counter != seen_collections_) refresh();
        return values_[i];
    }

  private:
    void refresh() {
        // All roots are read again together, so that one counter vouches for the whole set.
        for (size_t i = 0; i < count_; ++i) values_[i] = roots_[i]->get(agent_);
        seen_collections_ = agent_.collection_counter;
    }
    Agent& agent_;
    const ScopedValue* roots_[3] = {};
    Value values_[3];
    size_t count_ = 0;
    uint64_t seen_collections_ = 0;
};

// One value kept across the calls of a sequence. The calls cut the scoped
// roots back to their height when the first began, so the value's root
// slot is made before: a placeholder (a heap value) takes it until the
// first heap value replaces it there; a value that needs no root is kept
// as it is.
class HeldValue {
  public:
    HeldValue(Agent& agent, Value placeholder, Value initial)
        : slot_(ScopedValue::scope(agent, placeholder)) {
        // Without a real slot there would be nowhere to put a heap value later, when new roots no
        // longer last. The callers here pass the callback after testing that it is callable.
        if (!slot_.is_rooted()) panic("HeldValue: the placeholder needs no root");
        set(agent, initial);
    }
    void set(Agent& agent, Value v) {
        // Exactly one place is current: a heap value goes to the slot and empties plain_, another
        // value goes to plain_ and hides the slot. Changing one without the other would make get
        // answer an older value.
        if (needs_rooting(v)) {
            slot_.replace(agent, v);
            plain_ = Value::empty();
        } else {
            plain_ = v;
        }
    }
    Value get(const Agent& agent) const { return plain_.is_empty() ? slot_.get(agent) : plain_; }

  private:
    // After a plain value is set, this still roots the heap value before it until another replaces
    // it.
    ScopedValue slot_;
    Value plain_ = Value::empty();
};

// The calls of every, forEach, filter, map and some, one index at a time:
// one poll unit and a fresh presence test per index, no call for a hole.
// Each callback answer is taken before the next index is read.
class ElementCalls final : public CallSequence {
  public:
    // `held` must list O, thisArg and the result array in that order, since next reads them by
    // position 0, 1 and 2. It and `element` are borrowed and must outlive the sequence.
    ElementCalls(LoopKind kind, uint64_t len, RootedReads& held, HeldValue& element)
        : kind_(kind), len_(len), held_(held), element_(element) {}

    // True asks for one call with this_value and arguments filled in; false ends the sequence.
    // `previous` is absent the first time and afterwards holds the answer of the call last asked
    // for, so the final element's answer is handled on an extra entry that finds k_ at len_.
    JsResult<bool> next(Agent& agent, std::optional<Value> previous, Value& this_value,
                        std::span<Value>& arguments) override {
        if (previous) {
            switch (kind_) {
                case LoopKind::Every:
                    // The first falsy answer settles the result, so later elements are not read.
                    if (!to_boolean(agent, *previous)) return stop();
                    break;
                case LoopKind::ForEach:
                    break;
                case LoopKind::Some:
                    // The identity test spares the conversion for a plain true; other answers go
                    // through to_boolean.
                    if (previous->same_handle(Value::boolean(true)) || to_boolean(agent, *previous))
                        return stop();
                    break;
                case LoopKind::Map:
                    // k_ has already moved past the element that was called, so its answer belongs
                    // at k_ - 1. Holes get no call and hence no store: mapping [1, , 3] writes
                    // indices 0 and 2 and leaves 1 absent.
                    if (auto stored = array_store_element(agent, held_.get(2), k_ - 1, *previous);
                        !stored)
                        return fail(stored.error());
                    break;
                case LoopKind::Filter:
                    if (!to_boolean(agent, *previous)) break;
                    // Kept elements are packed by to_, apart from the source index: keeping the
                    // even ones of [5, 6, 7, 8] stores 6 at 0 and 8 at 1. The stored value is the
                    // one read before the callback, even if the callback changed the source.
                    if (auto stored =
                            array_store_element(agent, held_.get(2), to_, element_.get(agent));
                        !stored)
                        return fail(stored.error());
                    ++to_;
                    break;
            }
        }
        // len_ was fixed before the first call, so elements appended by a callback are not
        // visited, while one deleted before its turn is found absent and skipped.
        for (; k_ < len_; ++k_) {
            // Charged for holes as well, so a long sparse array cannot run through the loop
            // uncounted.
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            JsResult<std::optional<Value>> read = array_get_if_present(agent, held_.get(0), k_);
            KORVA_RETURN_IF_ERROR(read);
            if (!*read) continue;
            // filter keeps the element across the callback.
            if (kind_ == LoopKind::Filter) element_.set(agent, **read);
            arguments_[0] = **read;
            arguments_[1] = index_value(k_);
            // O is asked for after the element read, which may have run a getter and caused a
            // collection.
            arguments_[2] = held_.get(0);
            this_value = held_.get(1);
            arguments = std::span<Value>(arguments_, 3);
            // Advanced before returning, because the loop's own increment is skipped; without it
            // the same element would be called again.
            ++k_;
            return true;
        }
        return false;
    }
    // Whether an answer ended the calls early (every's false, some's true).
    bool stopped() const { return stopped_; }

  private:
    // Ends the sequence without an error; the flag tells an early end from running out of
    // elements.
    JsResult<bool> stop() {
        stopped_ = true;
        return false;
    }
    LoopKind kind_;
    uint64_t len_;
    RootedReads& held_;
    HeldValue& element_;
    // The next source index to look at, one past the element whose answer is awaited.
    uint64_t k_ = 0;
    // The next free index in filter's result; it never passes k_, as it grows by at most one per
    // call.
    uint64_t to_ = 0;
    bool stopped_ = false;
    // The span given to the caller points here, so the arguments live as long as the sequence and
    // are overwritten for each call.
    Value arguments_[3] = {Value::undefined(), Value::undefined(), Value::undefined()};
};

// The shared loop of every, forEach, filter, map and some: the callback
// and thisArg rooted before ToObject, O after it, the callable test after
// "length".
JsResult<Value> element_loop(Agent& agent, Value this_value, std::span<Value> arguments,
                             LoopKind kind) {
    RootScope scope(agent);
    const ScopedValue callback = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    // Only a slot for now; object_and_length puts O into it.
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    // Reading "length" can run script, so an error thrown there comes before the one for a
    // callback that is not callable.
    if (!is_callback_function(agent, callback.get(agent)))
        return fail(type_error(agent, loop_row(kind).not_callable));
    ScopedValue result = ScopedValue::scope(agent, Value::undefined());
    if (kind == LoopKind::Filter || kind == LoopKind::Map) {
        // map asks for the full length up front, so trailing holes still count; filter starts at 0
        // because its count is not yet known.
        JsResult<Value> created =
            array_species_create(agent, object.get(agent), kind == LoopKind::Map ? len : 0);
        if (!created) return created;
        result.replace(agent, *created);
    }
    // Must exist before call_each starts, since its root slot has to lie below the height to which
    // the calls cut the roots. Only filter stores elements in it.
    HeldValue element(agent, callback.get(agent), Value::undefined());
    const PreparedCall prepared(agent, callback.get(agent));
    // O, thisArg and A as of the last collection: only a collection moves
    // the values the roots hold.
    RootedReads held(agent, {&object, &this_arg, &result});
    ElementCalls calls(kind, len, held, element);
    if (auto made = prepared.call_each(agent, calls); !made) return fail(made.error());
    switch (kind) {
        case LoopKind::Every:
            // With no elements, or none but holes, nothing stops the sequence: every answers true
            // and some answers false.
            return Value::boolean(!calls.stopped());
        case LoopKind::Some:
            return Value::boolean(calls.stopped());
        case LoopKind::ForEach:
            return Value::undefined();
        default:
            // filter and map. The array is read from its root now, as the handle from its creation
            // may be out of date after the calls.
            return result.get(agent);
    }
}

// The calls of reduce and reduceRight: the accumulator is the answer of
// the call before, kept in one root.
class FoldCalls final : public CallSequence {
  public:
    // `k` is the first index to visit and `step` is 1 or -1. The accumulator must already hold the
    // starting value.
    FoldCalls(int64_t k, int64_t len, int64_t step, RootedReads& object, HeldValue& accumulator)
        : k_(k), len_(len), step_(step), object_(object), accumulator_(accumulator) {}

    JsResult<bool> next(Agent& agent, std::optional<Value> previous, Value& this_value,
                        std::span<Value>& arguments) override {
        // Done before the range test, so the last call's answer is kept even though no further
        // element follows.
        if (previous) accumulator_.set(agent, *previous);
        // The indices are signed because the descending walk ends at -1, which an unsigned index
        // could not show. Both bounds are tested, so one loop serves either direction.
        for (; k_ >= 0 && k_ < len_; k_ += step_) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            JsResult<std::optional<Value>> read =
                array_get_if_present(agent, object_.get(0), uint64_t(k_));
            KORVA_RETURN_IF_ERROR(read);
            if (!*read) continue;
            // Taken after the element read, which can run a getter and collect; a handle fetched
            // earlier could be out of date.
            arguments_[0] = accumulator_.get(agent);
            arguments_[1] = **read;
            arguments_[2] = index_value(k_);
            arguments_[3] = object_.get(0);
            this_value = Value::undefined();
            arguments = std::span<Value>(arguments_, 4);
            // Steps past this element before handing out its call, for the loop's increment does
            // not run on return.
            k_ += step_;
            return true;
        }
        return false;
    }

  private:
    int64_t k_;
    int64_t len_;
    int64_t step_;
    RootedReads& object_;
    HeldValue& accumulator_;
    Value arguments_[4] = {Value::undefined(), Value::undefined(), Value::undefined(),
                           Value::undefined()};
};

// reduce and reduceRight.
JsResult<Value> fold(Agent& agent, Value this_value, std::span<Value> arguments, bool ascending) {
    RootScope scope(agent);
    const ScopedValue callback = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue initial = ScopedValue::scope(agent, argument(arguments, 1));
    // Decided by the number of arguments, not the value: an explicit undefined is a real initial
    // value.
    const bool has_initial = arguments.size() >= 2;
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const int64_t len = *length;
    if (!is_callback_function(agent, callback.get(agent)))
        return fail(type_error(agent, messages::kCallbackFunctionNotFunction));
    constexpr std::string_view kEmpty = "Array length is 0 and no initial value provided";
    // Only the plainly empty case; an array made of holes alone is found out after the search
    // below.
    if (len == 0 && !has_initial) return fail(type_error(agent, kEmpty));
    // Made ahead of the calls so that its slot survives them. Without an initial argument it holds
    // undefined until the search finds an element.
    HeldValue accumulator(agent, callback.get(agent), initial.get(agent));
    const int64_t step = ascending ? 1 : -1;
    int64_t k = ascending ? 0 : len - 1;
    auto inside = [&](int64_t i) { return i >= 0 && i < len; };
    if (!has_initial) {
        bool found = false;
        // The increment still runs after the element is found, so k ends on the index after it.
        // For reduceRight over [1, 2, 3] with no initial value the accumulator starts at 3 and k
        // at 1; a summing callback then gets (3, 2) and (5, 1), giving 6.
        for (; inside(k) && !found; k += step) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            JsResult<bool> present =
                Object::internal_has_property(agent, object.get(agent), index_key(uint64_t(k)));
            KORVA_RETURN_IF_ERROR(present);
            if (!*present) continue;
            JsResult<Value> read = get(agent, object.get(agent), index_key(uint64_t(k)));
            if (!read) return read;
            accumulator.set(agent, *read);
            found = true;
        }
        if (!found) return fail(type_error(agent, kEmpty));
    }
    const PreparedCall prepared(agent, callback.get(agent));
    RootedReads o(agent, {&object});
    FoldCalls calls(k, len, step, o, accumulator);
    if (auto made = prepared.call_each(agent, calls); !made) return fail(made.error());
    // Also right when no call was made: [7] without an initial value gives 7, and an empty array
    // gives its initial value.
    return accumulator.get(agent);
}

// FindViaPredicate: the index and value of the first match, or -1 and
// undefined.
struct Found {
    int64_t index = -1;
    Value value = Value::undefined();
};
// The calls of the find family, one index at a time through Get (holes
// read as undefined), until an answer is true.
class PredicateCalls final : public CallSequence {
  public:
    PredicateCalls(uint64_t len, bool ascending, RootedReads& held, HeldValue& element)
        : len_(len), ascending_(ascending), held_(held), element_(element) {}

    // Follows the same protocol as ElementCalls, but with no presence test, so a hole gets its
    // call too. On a truthy answer, last_ and element_ still describe the element just called,
    // which makes them the match.
    JsResult<bool> next(Agent& agent, std::optional<Value> previous, Value& this_value,
                        std::span<Value>& arguments) override {
        if (previous && to_boolean(agent, *previous)) {
            found_ = true;
            return false;
        }
        if (i_ >= len_) return false;
        // i_ counts steps and k is the index: descending over length 4 visits 3, 2, 1, 0. The test
        // above keeps i_ below len_, so the subtraction cannot wrap.
        const uint64_t k = ascending_ ? i_ : len_ - 1 - i_;
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<Value> read = get(agent, held_.get(0), index_key(k));
        KORVA_RETURN_IF_ERROR(read);
        // Kept in a root across the callback, so a match returns the value that was tested, even
        // if the callback overwrote the element.
        element_.set(agent, *read);
        arguments_[0] = *read;
        arguments_[1] = index_value(k);
        arguments_[2] = held_.get(0);
        this_value = held_.get(1);
        arguments = std::span<Value>(arguments_, 3);
        // Recorded apart from i_, which has moved on by the time the answer arrives and does not
        // equal the index when descending.
        last_ = k;
        ++i_;
        return true;
    }
    bool found() const { return found_; }
    uint64_t last() const { return last_; }

  private:
    uint64_t len_;
    bool ascending_;
    RootedReads& held_;
    HeldValue& element_;
    uint64_t i_ = 0;
    uint64_t last_ = 0;
    bool found_ = false;
    Value arguments_[3] = {Value::undefined(), Value::undefined(), Value::undefined()};
};

// `object` comes as a root, not a value, so that it can be read again after a collection.
// `predicate` is a plain value and is put to use before any callback runs.
JsResult<Found> find_via_predicate(Agent& agent, const ScopedValue& object, uint64_t len,
                                   bool ascending, Value predicate, Value this_argument) {
    if (!is_callback_function(agent, predicate))
        return fail(type_error(agent, messages::kPredicateNotFunction));
    RootScope scope(agent);
    const ScopedValue this_arg = ScopedValue::scope(agent, this_argument);
    HeldValue element(agent, predicate, Value::undefined());
    const PreparedCall prepared(agent, predicate);
    RootedReads held(agent, {&object, &this_arg});
    PredicateCalls calls(len, ascending, held, element);
    if (auto made = prepared.call_each(agent, calls); !made) return fail(made.error());
    // Needed because last() is 0 at the start and, after a failed search, names the last index
    // tried; neither is a match.
    if (!calls.found()) return Found{};
    return Found{int64_t(calls.last()), element.get(agent)};
}

// Which half of Found a method returns to script.
enum class FindAnswer : uint8_t { Value, Index };
JsResult<Value> find_front(Agent& agent, Value this_value, std::span<Value> arguments,
                           bool ascending, FindAnswer answer) {
    RootScope scope(agent);
    const ScopedValue predicate = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    // The predicate's callable test sits inside this call and so comes after "length" has been
    // read; an error from a length getter wins.
    JsResult<Found> found = find_via_predicate(agent, object, uint64_t(*length), ascending,
                                               predicate.get(agent), this_arg.get(agent));
    KORVA_RETURN_IF_ERROR(found);
    // On a miss the defaults of Found pass straight through: undefined for the value, -1 for the
    // index.
    return answer == FindAnswer::Value ? found->value : index_value(found->index);
}

// FlattenIntoArray: answers the next target index.
JsResult<uint32_t> flatten_into_array(Agent& agent, const ScopedValue& target, Value source_value,
                                      uint32_t source_len, uint32_t start, uint32_t depth,
                                      PreparedCall* mapper, Value this_argument) {
    // Nesting is set by the data, and an array may contain itself; with a large depth this test
    // turns the runaway recursion into a script error.
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    RootScope scope(agent);
    const ScopedValue source = ScopedValue::scope(agent, source_value);
    const ScopedValue this_arg = ScopedValue::scope(agent, this_argument);
    uint32_t target_index = start;
    // source_len is at most UINT32_MAX, so s reaches it and the loop ends without wrapping.
    for (uint32_t s = 0; s < source_len; ++s) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<bool> present =
            Object::internal_has_property(agent, source.get(agent), index_key(s));
        KORVA_RETURN_IF_ERROR(present);
        // Holes are dropped, not copied: nothing is defined and target_index stays, so later
        // elements close up.
        if (!*present) continue;
        JsResult<Value> read = get(agent, source.get(agent), index_key(s));
        KORVA_RETURN_IF_ERROR(read);
        Value element = *read;
        if (mapper) {
            Value call_arguments[3] = {element, index_value(uint64_t(s)), source.get(agent)};
            JsResult<Value> mapped = mapper->call(agent, this_arg.get(agent), call_arguments);
            KORVA_RETURN_IF_ERROR(mapped);
            element = *mapped;
        }
        if (depth > 0) {
            // Rooted because the array test and the length read can run script; the element is
            // needed after both.
            const ScopedValue held = ScopedValue::scope(agent, element);
            JsResult<bool> nested = is_array(agent, element);
            KORVA_RETURN_IF_ERROR(nested);
            if (*nested) {
                JsResult<int64_t> length = length_of_array_like(agent, held.get(agent));
                KORVA_RETURN_IF_ERROR(length);
                const uint32_t element_len =
                    *length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*length);
                // The nested call continues at target_index and returns where it stopped.
                // Flattening [1, [2, [3]]] with depth 1 puts 1 at 0, then the call for [2, [3]]
                // starts at 1 with depth 0, stores 2 at 1 and [3] whole at 2, and answers 3. No
                // mapper is passed down, so mapped results are not mapped again.
                JsResult<uint32_t> next =
                    flatten_into_array(agent, target, held.get(agent), element_len, target_index,
                                       depth - 1, nullptr, Value::undefined());
                if (!next) return next;
                target_index = *next;
                continue;
            }
            // Not an array after all: the handle is refreshed from its root before it is stored.
            element = held.get(agent);
        }
        // 2^32 - 1 is not an array index, the largest being 2^32 - 2. Stopping here also keeps the
        // increment below from wrapping to 0 and overwriting the start.
        if (target_index == UINT32_MAX)
            return fail(type_error(agent, messages::kTargetIndexOverflowed));
        if (auto defined = create_data_property_or_throw(agent, target.get(agent),
                                                         index_key(target_index), element);
            !defined)
            return fail(defined.error());
        ++target_index;
    }
    return target_index;
}

}  // namespace

JsResult<Value> array_prototype_every(Agent& agent, Value this_value, std::span<Value> arguments,
                                      Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Every);
}
JsResult<Value> array_prototype_for_each(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    return element_loop(agent, this_value, arguments, LoopKind::ForEach);
}
JsResult<Value> array_prototype_filter(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Filter);
}
JsResult<Value> array_prototype_map(Agent& agent, Value this_value, std::span<Value> arguments,
                                    Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Map);
}
JsResult<Value> array_prototype_some(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Some);
}
// Ascending: without an initial value the first present element seeds the accumulator.
JsResult<Value> array_prototype_reduce(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    return fold(agent, this_value, arguments, true);
}
// Descending: the walk starts at length - 1, and the seed is the last present element.
JsResult<Value> array_prototype_reduce_right(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value) {
    return fold(agent, this_value, arguments, false);
}
// The four find methods differ in two choices, direction and answer. Looking for an even number in
// [5, 8, 6], find gives 8, findIndex 1, findLast 6 and findLastIndex 2.
JsResult<Value> array_prototype_find(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    return find_front(agent, this_value, arguments, true, FindAnswer::Value);
}
JsResult<Value> array_prototype_find_index(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, true, FindAnswer::Index);
}
JsResult<Value> array_prototype_find_last(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, false, FindAnswer::Value);
}
JsResult<Value> array_prototype_find_last_index(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, false, FindAnswer::Index);
}

JsResult<Value> array_prototype_flat(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    RootScope scope(agent);
    // Rooted because the depth is converted only after O's length has been read, which may run
    // script.
    const ScopedValue depth_arg = ScopedValue::scope(agent, argument(arguments, 0));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    // Clamped, since a plain cast would turn a length of 2^32 + 5 into 5.
    const uint32_t source_len = *length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*length);
    uint32_t depth = 1;
    if (!depth_arg.get(agent).is_undefined()) {
        JsResult<int64_t> n = relative_integer(agent, depth_arg.get(agent));
        KORVA_RETURN_IF_ERROR(n);
        // A negative depth acts as 0, which copies the elements without unpacking any, though
        // holes are still dropped. A depth over 2^32 - 1 is clamped to it, beyond any nesting the
        // call limits allow.
        depth = *n < 0 ? 0 : (*n > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*n));
    }
    JsResult<Value> created = array_species_create(agent, object.get(agent), 0);
    if (!created) return created;
    // Rooted for the whole walk; every level of the recursion writes through this one root.
    const ScopedValue a = ScopedValue::scope(agent, *created);
    JsResult<uint32_t> flattened = flatten_into_array(agent, a, object.get(agent), source_len, 0,
                                                      depth, nullptr, Value::undefined());
    KORVA_RETURN_IF_ERROR(flattened);
    return a.get(agent);
}

JsResult<Value> array_prototype_flat_map(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    RootScope scope(agent);
    const ScopedValue mapper_fn = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint32_t source_len = *length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*length);
    // Tested before the result array is created, so a bad mapper does not reach the species
    // constructor.
    if (!is_callback_function(agent, mapper_fn.get(agent)))
        return fail(type_error(agent, messages::kMapperFunctionNotCallable));
    JsResult<Value> created = array_species_create(agent, object.get(agent), 0);
    if (!created) return created;
    const ScopedValue a = ScopedValue::scope(agent, *created);
    PreparedCall mapper(agent, mapper_fn.get(agent));
    // The depth is fixed at 1, so one level of each mapped result is unpacked: x => [x, [x]] over
    // [1, 2] gives 1, [1], 2, [2].
    JsResult<uint32_t> flattened = flatten_into_array(agent, a, object.get(agent), source_len, 0, 1,
                                                      &mapper, this_arg.get(agent));
    KORVA_RETURN_IF_ERROR(flattened);
    return a.get(agent);
}

}  // namespace korva
