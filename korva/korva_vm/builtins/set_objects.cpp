// Set: the constructor with its fast path for plain arrays, the prototype
// methods, the set methods that combine a Set with any set-like object, and
// Set iterators.
#include <cmath>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/map_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Reported to the agent for each iterator made, since the record is pushed straight into its heap
// list.
constexpr uint32_t kCollectionIteratorRecordBytes = 16;

// Checks the tag alone, so a wrong receiver gives a TypeError before anything else happens. The
// index it returns is not rooted: methods that go on to run script keep the Value in a ScopedValue
// and come back through rooted_set().
JsResult<SetIndex> this_set(Agent& agent, Value this_value) {
    if (this_value.tag() != Tag::Set) return fail(type_error(agent, messages::kObjectNotSet));
    return SetIndex{this_value.heap_index()};
}

Value set_value(SetIndex set) {
    return Value::heap(Tag::Set, set.one_based);
}

// Reads the index out of the root at each use, so no caller holds a bare index across a call that
// can run script or allocate. Another tag here is an engine bug, not a user error, hence the
// panic.
SetIndex rooted_set(Agent& agent, const ScopedValue& root) {
    const Value v = root.get(agent);
    if (v.tag() != Tag::Set) panic("a rooted Set changed kind");
    return SetIndex{v.heap_index()};
}

// The kind picks what set_iterator_step() yields: 1 gives the element, 2 gives an [element,
// element] pair; other kinds panic there.
JsResult<Value> make_set_iterator(Agent& agent, Value this_value, uint8_t kind) {
    JsResult<SetIndex> set = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(set);
    agent.add_allocated(kCollectionIteratorRecordBytes);
    // The record refers to the Set by its one-based index, which leaves 0 free to mark a finished
    // iterator.
    const auto index =
        agent.heap.exotics.set_iterators.push(SetIteratorRecord{0, set->one_based, 0, kind});
    const Value iterator = Value::heap(Tag::SetIterator, index.one_based);
    Object::keep_running_realm_prototype(agent, iterator);
    return iterator;
}

// The fast path of the constructor: a plain Array walked by the intrinsic
// array iterator, with the intrinsic adder.
bool add_from_plain_array(Agent& agent, SetIndex set, Value iterable, Value adder) {
    // The tag is tested first because the heap index only means a builtin function under that tag.
    // Comparing the behaviour pointer sends a Set whose `add` was replaced, or overridden in a
    // subclass, to the general path, where the replacement is really called.
    if (adder.tag() != Tag::BuiltinFunction ||
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{adder.heap_index()}]
                .behaviour != set_prototype_add)
        return false;
    // Each refusal comes before the first set_add(), so false means the Set is untouched and the
    // caller can start over with the general path.
    if (iterable.tag() != Tag::Array) return false;
    std::optional<std::span<Value>> elements = plain_array_elements(agent, iterable);
    if (!elements || !is_array_iteration_intact(agent, iterable)) return false;
    // Elements go in directly, with neither the iterator nor the adder called, which is why both
    // had to be proved intrinsic above.
    for (Value element : *elements) set_add(agent, set, element);
    return true;
}

// A copy of a Set's present elements in their order.
SetIndex copy_set(Agent& agent, SetIndex source) {
    const SetIndex copy = set_create(agent);
    // Positions may have gaps, so each round asks for the next one in use. With elements at
    // positions 0 and 2, p takes 0, then 2, then none. The source is looked up again each round
    // rather than held by reference while the copy grows.
    for (std::optional<uint32_t> p = set_next_position(agent, source, 0); p;
         p = set_next_position(agent, source, *p + 1))
        set_add(agent, copy, agent.heap.sets[source].values[*p]);
    return copy;
}

// --- set-like arguments -----------------------------------------------------

// GetSetRecord: the object with its size, has and keys, all rooted.
struct SetLike {
    // The roots belong to whichever RootScope the caller has open, so a SetLike must not outlive
    // that scope. `has` and `keys` are read once and reused, so later changes to those properties
    // have no effect on a running method.
    ScopedValue object;
    // A whole number, zero or more, possibly Infinity; it is what the object claims and is not
    // checked against its keys.
    double size;
    ScopedValue has;
    ScopedValue keys;
};

// Opens no scope of its own, because the roots it returns must survive it. The order of reads,
// size then has then keys, is visible to script through getters, and a failure stops the later
// reads.
JsResult<SetLike> get_set_record(Agent& agent, Value other) {
    if (!other.is_object()) return fail(type_error(agent, messages::kArgumentNotSetLikeObject));
    const ScopedValue object = ScopedValue::scope(agent, other);
    JsResult<Value> raw_size = get(agent, other, intrinsic_key(agent, "size"));
    KORVA_RETURN_IF_ERROR(raw_size);
    // The conversion can call a script's valueOf, so from here on the object is read back from its
    // root.
    JsResult<double> number = to_number_f64(agent, *raw_size);
    KORVA_RETURN_IF_ERROR(number);
    // A missing size is undefined, which converts to NaN, so this also rejects objects with no
    // size at all.
    if (std::isnan(*number)) return fail(type_error(agent, messages::kSizeSetLikeObjectNot));
    // Truncation goes toward zero and adding 0.0 turns -0 into +0. So 2.9 becomes 2, -0.5 becomes
    // 0 and passes, and -1.5 becomes -1 and is a RangeError.
    const double size = std::trunc(*number) + 0.0;
    if (size < 0)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kSizeSetLikeObjectNegative));
    JsResult<Value> has = get(agent, object.get(agent), intrinsic_key(agent, "has"));
    KORVA_RETURN_IF_ERROR(has);
    if (!has->is_function()) return fail(type_error(agent, messages::kMethodSetLikeObjectNot));
    // Rooted before `keys` is read, since that read can run a getter.
    const ScopedValue has_root = ScopedValue::scope(agent, *has);
    JsResult<Value> keys = get(agent, object.get(agent), intrinsic_key(agent, "keys"));
    KORVA_RETURN_IF_ERROR(keys);
    if (!keys->is_function()) return fail(type_error(agent, messages::kKeysMethodSetLikeObject));
    return SetLike{object, size, has_root, ScopedValue::scope(agent, *keys)};
}

// The keys iterator of a set-like object, rooted.
struct KeysIterator {
    ScopedValue iterator;
    ScopedValue next;
};

// Calls the stored `keys` method on the object and roots both the iterator and its `next` in the
// caller's scope, so they last for the whole walk.
JsResult<KeysIterator> keys_iterator(Agent& agent, const SetLike& other) {
    JsResult<BuiltinIterator> record =
        get_iterator_from_method_for_builtin(agent, other.object.get(agent), other.keys.get(agent));
    KORVA_RETURN_IF_ERROR(record);
    const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
    return KeysIterator{iterator, ScopedValue::scope(agent, record->next)};
}

JsResult<std::optional<Value>> step(Agent& agent, const KeysIterator& keys) {
    JsResult<std::optional<Value>> item =
        iterator_step_value(agent, BuiltinIterator{keys.iterator.get(agent), keys.next.get(agent)});
    // An error and the end of the keys both leave here unchanged; callers tell them apart by
    // testing the result first and the optional inside it second.
    if (!item || !*item) return item;
    return std::optional<Value>{normalize_map_key(agent, **item)};
}

// ToBoolean(Call(has, other, « element »)).
JsResult<bool> other_has(Agent& agent, const SetLike& other, Value element) {
    // The element is not rooted here. A visitor that needs it after this call must hold its own
    // root, because `has` may be script.
    Value args[1] = {element};
    JsResult<Value> answer = call(agent, other.has.get(agent), other.object.get(agent), args);
    KORVA_RETURN_IF_ERROR(answer);
    return to_boolean(agent, *answer);
}

// Calls `visit` with each element of the rooted Set in order, re-reading the
// record after every call; `visit` answers false to stop the walk.
template <class Visit>
JsResult<bool> walk_set(Agent& agent, const ScopedValue& set, Visit&& visit) {
    // Answers true when the end is reached and false when `visit` stopped the walk. Only the
    // position p is carried between rounds, so a callback may add to, delete from or clear the Set
    // while it is walked.
    for (uint32_t p = 0;;) {
        const SetIndex index = rooted_set(agent, set);
        std::optional<uint32_t> position = set_next_position(agent, index, p);
        if (!position) return true;
        // Frees the roots made by `visit` after each element, so a long walk does not pile them
        // up.
        RootScope step_scope(agent);
        JsResult<bool> go_on = visit(agent.heap.sets[index].values[*position]);
        KORVA_RETURN_IF_ERROR(go_on);
        if (!*go_on) return false;
        p = *position + 1;
    }
}

// A set method's receiver and its set-like argument, rooted in the
// caller's scope.
struct SetOperation {
    // The receiver stays live, not copied: script run by the argument's methods can still change
    // it, and methods that need a snapshot call copy_set().
    ScopedValue self;
    SetLike other;
};

// The caller must have a RootScope open. The receiver is checked before the argument is touched,
// so a wrong receiver throws without running any getter of the argument.
JsResult<SetOperation> begin_set_operation(Agent& agent, Value this_value,
                                           std::span<Value> arguments) {
    JsResult<SetIndex> checked = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(checked);
    // Rooted before the set-like record is read, as that can run script.
    const ScopedValue self = ScopedValue::scope(agent, this_value);
    JsResult<SetLike> other = get_set_record(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(other);
    return SetOperation{self, *other};
}

// Walks the keys of the set-like argument (-0 read as +0). `visit` answers
// a value to stop with, after the iterator is closed, or none to go on;
// the walk answers the value it stopped with, or empty at the end of the
// keys.
template <class Visit>
JsResult<Value> walk_keys(Agent& agent, const SetLike& other, Visit&& visit) {
    // Taken outside the loop so that the iterator's roots belong to the caller's scope and outlast
    // each step_scope.
    JsResult<KeysIterator> keys = keys_iterator(agent, other);
    KORVA_RETURN_IF_ERROR(keys);
    for (;;) {
        RootScope step_scope(agent);
        JsResult<std::optional<Value>> next = step(agent, *keys);
        // A failure while stepping is passed on without closing the iterator; only a stop asked
        // for by `visit` closes it.
        KORVA_RETURN_IF_ERROR(next);
        // The empty Value is an internal marker, so it cannot be confused with a boolean answer
        // from `visit`.
        if (!*next) return Value::empty();
        if (std::optional<Value> answer = visit(**next)) {
            JsResult<Value> closed =
                iterator_close_with_value(agent, keys->iterator.get(agent), *answer);
            // An exception thrown while closing replaces the answer.
            KORVA_RETURN_IF_ERROR(closed);
            return *answer;
        }
    }
}

// The answer of a set method that builds a new Set.
template <class Walked>
JsResult<Value> built_set(const JsResult<Walked>& walked, const ScopedValue& result, Agent& agent) {
    // What the walk answered is dropped; only its failure counts. The walk runs as this call's
    // argument, so the result's root is read after all of its script has finished.
    KORVA_RETURN_IF_ERROR(walked);
    return result.get(agent);
}

}  // namespace

// --- the constructor ------------------------------------------------------------

JsResult<Value> set_constructor(Agent& agent, Value, std::span<Value> arguments, Value new_target) {
    // Without `new` there is no new target, and the call is refused.
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kCannotCallSetAsFunction));
    if (!new_target.is_function())
        return fail(type_error(agent, messages::kFunctionProxiesNotYetSupported));
    const Value iterable = argument(arguments, 0);
    // No iterable means an empty Set, and `add` is not even looked up.
    if (iterable.is_undefined_or_null())
        return set_prototype_from_constructor(agent, set_value(set_create(agent)), new_target,
                                              ProtoIntrinsic::Set);
    RootScope scope(agent);
    // The iterable is needed after the Set is allocated and `add` is read, so it is rooted ahead
    // of both.
    const ScopedValue source = ScopedValue::scope(agent, iterable);
    JsResult<Value> made = set_prototype_from_constructor(agent, set_value(set_create(agent)),
                                                          new_target, ProtoIntrinsic::Set);
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue set = ScopedValue::scope(agent, *made);
    // Read from the new object, so a subclass's `add` is found. It is read once, before iteration
    // starts, and must be callable even when the iterable turns out to be empty.
    JsResult<Value> adder = get(agent, *made, intrinsic_key(agent, "add"));
    KORVA_RETURN_IF_ERROR(adder);
    if (!adder->is_function()) return fail(type_error(agent, messages::kInvalidAdderFunction));
    // False from the fast path means nothing was added, so the general path below handles the
    // whole iterable with no element added twice.
    if (add_from_plain_array(agent, rooted_set(agent, set), source.get(agent), *adder))
        return set.get(agent);
    return add_values_from_iterable(agent, set.get(agent), source.get(agent), *adder);
}

// --- Set.prototype ----------------------------------------------------------------

JsResult<Value> set_prototype_add(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value) {
    JsResult<SetIndex> set = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(set);
    set_add(agent, *set, argument(arguments, 0));
    // Returning the receiver lets calls be chained, as in s.add(1).add(2).
    return this_value;
}

JsResult<Value> set_prototype_clear(Agent& agent, Value this_value, std::span<Value>, Value) {
    JsResult<SetIndex> set = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(set);
    set_clear(agent, *set);
    return Value::undefined();
}

JsResult<Value> set_prototype_delete(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    JsResult<SetIndex> set = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(set);
    // True only if the element was there to delete.
    return Value::boolean(set_delete(agent, *set, argument(arguments, 0)));
}

JsResult<Value> set_prototype_entries(Agent& agent, Value this_value, std::span<Value>, Value) {
    return make_set_iterator(agent, this_value, 2);
}

JsResult<Value> set_prototype_values(Agent& agent, Value this_value, std::span<Value>, Value) {
    return make_set_iterator(agent, this_value, 1);
}

JsResult<Value> set_prototype_for_each(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    JsResult<SetIndex> checked = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(checked);
    const Value callback = argument(arguments, 0);
    // Checked before the walk, so a bad callback throws even on an empty Set.
    if (!callback.is_function())
        return fail(type_error(agent, messages::kCallbackFunctionNotFunction));
    RootScope scope(agent);
    const ScopedValue function = ScopedValue::scope(agent, callback);
    const ScopedValue set = ScopedValue::scope(agent, this_value);
    const ScopedValue this_argument = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<bool> walked = walk_set(agent, set, [&](Value element) -> JsResult<bool> {
        // A Set has no separate keys, so the element fills both the value and key places of the
        // callback's arguments.
        Value args[3] = {element, element, set.get(agent)};
        JsResult<Value> called = call(agent, function.get(agent), this_argument.get(agent), args);
        KORVA_RETURN_IF_ERROR(called);
        // The callback's own answer is ignored; only an exception ends the walk early.
        return true;
    });
    KORVA_RETURN_IF_ERROR(walked);
    return Value::undefined();
}

JsResult<Value> set_prototype_has(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value) {
    JsResult<SetIndex> set = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(set);
    return Value::boolean(set_has(agent, *set, argument(arguments, 0)));
}

JsResult<Value> set_prototype_size(Agent& agent, Value this_value, std::span<Value>, Value) {
    JsResult<SetIndex> set = this_set(agent, this_value);
    KORVA_RETURN_IF_ERROR(set);
    return Value::integer(set_size(agent, *set));
}

// --- the set methods --------------------------------------------------------------

JsResult<Value> set_prototype_union(Agent& agent, Value this_value, std::span<Value> arguments,
                                    Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    // Copied after the argument's getters have run but before its `keys` is called, so changes
    // that `keys` makes to the receiver do not reach the result. The receiver's elements come
    // first: {1, 2} with keys 2, 3 gives 1, 2, 3.
    const ScopedValue result =
        ScopedValue::scope(agent, set_value(copy_set(agent, rooted_set(agent, op->self))));
    return built_set(walk_keys(agent, op->other,
                               [&](Value key) -> std::optional<Value> {
                                   set_add(agent, rooted_set(agent, result), key);
                                   return std::nullopt;
                               }),
                     result, agent);
}

JsResult<Value> set_prototype_intersection(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    const ScopedValue result = ScopedValue::scope(agent, set_value(set_create(agent)));
    // Walks whichever side claims to be smaller, with ties going to the receiver. A receiver of 2
    // against a size of 5 costs about two `has` calls; a size of Infinity always takes this
    // branch.
    if (double(set_size(agent, rooted_set(agent, op->self))) <= op->other.size)
        return built_set(
            walk_set(agent, op->self,
                     [&](Value element) -> JsResult<bool> {
                         // Needed again after `has` has run, so it is rooted; walk_set() frees the
                         // root at the end of the step.
                         const ScopedValue held = ScopedValue::scope(agent, element);
                         JsResult<bool> in_other = other_has(agent, op->other, element);
                         KORVA_RETURN_IF_ERROR(in_other);
                         if (*in_other) set_add(agent, rooted_set(agent, result), held.get(agent));
                         return true;
                     }),
            result, agent);
    // Here the result follows the order of the argument's keys: {1, 2, 3} with keys 3, 1 gives 3,
    // 1. A repeated key is still held once.
    return built_set(walk_keys(agent, op->other,
                               [&](Value key) -> std::optional<Value> {
                                   if (set_has(agent, rooted_set(agent, op->self), key))
                                       set_add(agent, rooted_set(agent, result), key);
                                   return std::nullopt;
                               }),
                     result, agent);
}

JsResult<Value> set_prototype_difference(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    const ScopedValue result =
        ScopedValue::scope(agent, set_value(copy_set(agent, rooted_set(agent, op->self))));
    // No script runs between the copy and this test, so the receiver's size is also the copy's.
    if (double(set_size(agent, rooted_set(agent, op->self))) <= op->other.size)
        // The result is this Set's copy and nothing else changes it, so its
        // own walk visits exactly the elements copied.
        return built_set(
            walk_set(agent, result,
                     [&](Value element) -> JsResult<bool> {
                         const ScopedValue held = ScopedValue::scope(agent, element);
                         JsResult<bool> in_other = other_has(agent, op->other, element);
                         KORVA_RETURN_IF_ERROR(in_other);
                         // Deleting during the walk works because only the element being visited
                         // goes, and the walk resumes at the position after it. From {1, 2, 3},
                         // with `has` true for 2 alone, 1 and 3 remain.
                         if (*in_other)
                             set_delete(agent, rooted_set(agent, result), held.get(agent));
                         return true;
                     }),
            result, agent);
    // The receiver is the larger side, so the argument's keys are removed one by one; a key that
    // is not in the copy changes nothing.
    return built_set(walk_keys(agent, op->other,
                               [&](Value key) -> std::optional<Value> {
                                   set_delete(agent, rooted_set(agent, result), key);
                                   return std::nullopt;
                               }),
                     result, agent);
}

JsResult<Value> set_prototype_symmetric_difference(Agent& agent, Value this_value,
                                                   std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    const ScopedValue result =
        ScopedValue::scope(agent, set_value(copy_set(agent, rooted_set(agent, op->self))));
    // Sizes are not compared: every key of the argument has to be seen, since those not in the
    // receiver join the result.
    return built_set(walk_keys(agent, op->other,
                               [&](Value key) -> std::optional<Value> {
                                   const SetIndex out = rooted_set(agent, result);
                                   // The test is against the receiver, not the result, so repeated
                                   // keys do no harm. With receiver {1} and keys 2, 2, the second
                                   // 2 is added again; testing the result would have deleted it.
                                   if (set_has(agent, rooted_set(agent, op->self), key))
                                       set_delete(agent, out, key);
                                   else
                                       set_add(agent, out, key);
                                   return std::nullopt;
                               }),
                     result, agent);
}

JsResult<Value> set_prototype_is_subset_of(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    // A larger Set cannot fit in a smaller one, so this answers without calling `has`. Equal sizes
    // go on to the walk.
    if (double(set_size(agent, rooted_set(agent, op->self))) > op->other.size)
        return Value::boolean(false);
    // The answer of `has` doubles as the signal to go on, so the first element not found ends the
    // walk with false. An empty receiver reaches the end at once and gives true.
    JsResult<bool> all = walk_set(
        agent, op->self, [&](Value element) { return other_has(agent, op->other, element); });
    KORVA_RETURN_IF_ERROR(all);
    return Value::boolean(*all);
}

JsResult<Value> set_prototype_is_superset_of(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    // The mirror of the subset test: too few elements answers false before `keys` is called, and
    // so does a size of Infinity.
    if (double(set_size(agent, rooted_set(agent, op->self))) < op->other.size)
        return Value::boolean(false);
    JsResult<Value> missing = walk_keys(agent, op->other, [&](Value key) -> std::optional<Value> {
        // The first key not held stops the walk, which also closes the argument's iterator.
        if (set_has(agent, rooted_set(agent, op->self), key)) return std::nullopt;
        return Value::boolean(false);
    });
    KORVA_RETURN_IF_ERROR(missing);
    // Empty means the keys ran out with none missing.
    return missing->is_empty() ? Value::boolean(true) : *missing;
}

JsResult<Value> set_prototype_is_disjoint_from(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<SetOperation> op = begin_set_operation(agent, this_value, arguments);
    KORVA_RETURN_IF_ERROR(op);
    // As in the intersection, the side that claims to be smaller is walked.
    if (double(set_size(agent, rooted_set(agent, op->self))) <= op->other.size) {
        JsResult<bool> none = walk_set(agent, op->self, [&](Value element) -> JsResult<bool> {
            JsResult<bool> in_other = other_has(agent, op->other, element);
            KORVA_RETURN_IF_ERROR(in_other);
            // Negated, because a shared element is what should stop the walk; `none` is then true
            // only if the end was reached.
            return !*in_other;
        });
        KORVA_RETURN_IF_ERROR(none);
        return Value::boolean(*none);
    }
    JsResult<Value> shared = walk_keys(agent, op->other, [&](Value key) -> std::optional<Value> {
        if (!set_has(agent, rooted_set(agent, op->self), key)) return std::nullopt;
        return Value::boolean(false);
    });
    KORVA_RETURN_IF_ERROR(shared);
    // A stopped walk carries false, for a shared key; running out of keys gives true.
    return shared->is_empty() ? Value::boolean(true) : *shared;
}

// --- %SetIteratorPrototype% ----------------------------------------------------------

std::optional<Value> set_iterator_step(Agent& agent, Value iterator) {
    // Trusts its caller for the tag. The reference points into the heap's list of iterators, so
    // everything needed from it is read or written before the pair array is allocated.
    SetIteratorRecord& it =
        agent.heap.exotics.set_iterators[HeapIndex<SetIteratorKind>{iterator.heap_index()}];
    // Once finished, an iterator stays finished, even if the Set gains elements later.
    if (it.set == 0) return std::nullopt;
    const SetIndex set{it.set};
    std::optional<uint32_t> position = set_next_position(agent, set, it.next_index);
    if (!position) {
        it.set = 0;
        return std::nullopt;
    }
    // Stored as a position, not a count, so gaps left by deletions are skipped on the next step.
    it.next_index = *position + 1;
    const uint8_t kind = it.kind;
    const Value element = agent.heap.sets[set].values[*position];
    if (kind == 1) return element;
    if (kind != 2) panic("a SetIterator of kind keys");
    // Entries have the same [key, value] shape as a Map's, with the element in both places.
    const Value pair[2] = {element, element};
    return create_array_from_list(agent, pair);
}

JsResult<Value> set_iterator_prototype_next(Agent& agent, Value this_value, std::span<Value>,
                                            Value) {
    // Must come before the step, which uses the heap index as an iterator record without looking
    // at the tag.
    if (this_value.tag() != Tag::SetIterator)
        return fail(type_error(agent, messages::kSetIteratorExpected));
    // No value means done, reported with undefined. A Set that holds undefined itself yields a
    // present optional, so that step reports done as false.
    const std::optional<Value> step = set_iterator_step(agent, this_value);
    return create_iter_result_object(agent, current_realm(agent), step.value_or(Value::undefined()),
                                     !step);
}

}  // namespace korva
