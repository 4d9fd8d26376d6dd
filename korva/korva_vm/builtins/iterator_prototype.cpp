// The methods of %Iterator.prototype% that consume an iterator: every,
// find, forEach, some, reduce and toArray, and its Symbol.toStringTag
// accessor. Errors of next never close the iterator; errors of the
// callback always do, and the callback's error wins over the close's.
#include <cstdint>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/iterator_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Selects how predicate_method words its callback error, reads the callback's answer and answers
// for an exhausted iterator.
enum class Predicate : uint8_t { Every, Find, ForEach, Some };

// Callers return this without a close, since there is no iterator object to close.
JsError not_an_object(Agent& agent) {
    return type_error(agent, messages::kThisNotObject);
}

// The iterator and next method of the this object, rooted in the caller's
// scope.
struct DirectIterator {
    // Held as roots rather than raw values, because callbacks run script and a collection may come
    // between two steps.
    ScopedValue iterator;
    ScopedValue next;
    // Built afresh for each step. A record kept across a callback would hold raw handles that a
    // collection can make stale.
    BuiltinIterator record(const Agent& agent) const {
        return {iterator.get(agent), next.get(agent)};
    }
};

// Opens no RootScope of its own: the two roots land in the caller's scope and so outlive this
// return. The caller must have a scope open.
JsResult<DirectIterator> direct_iterator(Agent& agent, Value object) {
    JsResult<BuiltinIterator> record = get_iterator_direct(agent, object);
    KORVA_RETURN_IF_ERROR(record);
    DirectIterator out;
    out.iterator = ScopedValue::scope(agent, record->iterator);
    out.next = ScopedValue::scope(agent, record->next);
    return out;
}

// every, find, forEach and some.
JsResult<Value> predicate_method(Agent& agent, Value this_value, Value callback, Predicate which) {
    if (!this_value.is_object()) return fail(not_an_object(agent));
    if (!callback.is_function()) {
        const JsError error =
            type_error(agent, which == Predicate::ForEach ? "'procedure' is not callable"
                                                          : "'predicate' is not callable");
        // The iterator is closed although its next method has not been read yet, so this_value
        // itself is what gets closed.
        return fail(iterator_close_with_error(agent, this_value, error));
    }
    RootScope scope(agent);
    const ScopedValue callback_root = ScopedValue::scope(agent, callback);
    JsResult<DirectIterator> it = direct_iterator(agent, this_value);
    KORVA_RETURN_IF_ERROR(it);
    for (int64_t counter = 0;; ++counter) {
        // A scope for each step drops that step's roots, so a long iteration does not pile them
        // up.
        RootScope step_scope(agent);
        JsResult<std::optional<Value>> next = iterator_step_value(agent, it->record(agent));
        KORVA_RETURN_IF_ERROR(next);
        // Reached when no item ended the loop early. On an empty iterator every gives true, some
        // gives false, and find and forEach give undefined. The iterator finished by itself, so it
        // is not closed.
        if (!*next) {
            if (which == Predicate::Every) return Value::boolean(true);
            if (which == Predicate::Some) return Value::boolean(false);
            return Value::undefined();
        }
        // find hands this item back after the callback has run script, so it is rooted first.
        const ScopedValue value = ScopedValue::scope(agent, **next);
        Value call_arguments[2] = {**next, Value::integer(counter)};
        JsResult<Value> result =
            call(agent, callback_root.get(agent), Value::undefined(), call_arguments);
        if (!result)
            return fail(iterator_close_with_error(agent, it->iterator.get(agent), result.error()));
        // forEach ignores the callback's answer and leaves the loop only on exhaustion or an
        // error.
        if (which == Predicate::ForEach) continue;
        const bool truthy = to_boolean(agent, *result);
        // An early answer closes the iterator, since items may remain. For items 1, 2, 3 and the
        // test x > 1, every stops at 1 with false, some stops at 2 with true, and find stops at 2
        // and returns 2.
        if (which == Predicate::Every && !truthy)
            return iterator_close_with_value(agent, it->iterator.get(agent), Value::boolean(false));
        if (which == Predicate::Some && truthy)
            return iterator_close_with_value(agent, it->iterator.get(agent), Value::boolean(true));
        if (which == Predicate::Find && truthy)
            return iterator_close_with_value(agent, it->iterator.get(agent), value.get(agent));
    }
}

}  // namespace

JsResult<Value> iterator_prototype_every(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    return predicate_method(agent, this_value, argument(arguments, 0), Predicate::Every);
}

JsResult<Value> iterator_prototype_find(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    return predicate_method(agent, this_value, argument(arguments, 0), Predicate::Find);
}

JsResult<Value> iterator_prototype_for_each(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value) {
    return predicate_method(agent, this_value, argument(arguments, 0), Predicate::ForEach);
}

JsResult<Value> iterator_prototype_some(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    return predicate_method(agent, this_value, argument(arguments, 0), Predicate::Some);
}

JsResult<Value> iterator_prototype_reduce(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // Rooted in the method's own scope, because this slot is overwritten on each step and must
    // outlive the step scopes.
    ScopedValue accumulator = ScopedValue::scope(agent, argument(arguments, 1));
    const Value reducer = argument(arguments, 0);
    if (!this_value.is_object()) return fail(not_an_object(agent));
    // As in predicate_method, a bad callback closes the object before next is ever read.
    if (!reducer.is_function())
        return fail(iterator_close_with_error(agent, this_value,
                                              type_error(agent, messages::kReducerNotCallable)));
    const ScopedValue reducer_root = ScopedValue::scope(agent, reducer);
    JsResult<DirectIterator> it = direct_iterator(agent, this_value);
    KORVA_RETURN_IF_ERROR(it);
    int64_t counter = 0;
    // Tests the argument count, not the value: reduce(f, undefined) starts from undefined, while
    // reduce(f) takes the first item as its start. Summing 5, 6, 7 the second way starts at 5 with
    // counter 1 and makes two calls, giving 11 and then 18.
    if (arguments.size() < 2) {
        JsResult<std::optional<Value>> first = iterator_step_value(agent, it->record(agent));
        KORVA_RETURN_IF_ERROR(first);
        // An empty iterator without a start value has no result to give. It is already done, so
        // nothing is closed.
        if (!*first) return fail(type_error(agent, messages::kThisDone));
        accumulator.replace(agent, **first);
        counter = 1;
    }
    for (;; ++counter) {
        Value result_value;
        {
            RootScope step_scope(agent);
            JsResult<std::optional<Value>> next = iterator_step_value(agent, it->record(agent));
            KORVA_RETURN_IF_ERROR(next);
            // With a start value and no items, this returns the start value and the reducer is
            // never called.
            if (!*next) return accumulator.get(agent);
            Value call_arguments[3] = {accumulator.get(agent), **next, Value::integer(counter)};
            JsResult<Value> result =
                call(agent, reducer_root.get(agent), Value::undefined(), call_arguments);
            if (!result)
                return fail(
                    iterator_close_with_error(agent, it->iterator.get(agent), result.error()));
            result_value = *result;
        }
        // Outside the step's scope: a replace that has to root the value
        // pushes its entry in the method's own scope, which outlives the loop.
        accumulator.replace(agent, result_value);
    }
}

JsResult<Value> iterator_prototype_to_array(Agent& agent, Value this_value, std::span<Value>,
                                            Value) {
    if (!this_value.is_object()) return fail(not_an_object(agent));
    RootScope scope(agent);
    JsResult<DirectIterator> it = direct_iterator(agent, this_value);
    KORVA_RETURN_IF_ERROR(it);
    // The items are kept in a rooted list, since every further step may run script while earlier
    // items wait here.
    const ScopedValueVec list = ScopedValueVec::from_vec(agent, {});
    for (;;) {
        JsResult<std::optional<Value>> next = iterator_step_value(agent, it->record(agent));
        if (!next) {
            // The rooted list is emptied before the error leaves.
            list.take(agent);
            return fail(next.error());
        }
        if (!*next) break;
        list.push(agent, **next);
    }
    // From here the items are raw values outside the rooted list, so nothing that may collect
    // belongs between this line and the array creation.
    const std::vector<Value> values = list.take(agent);
    return create_array_from_list(agent, std::span<const Value>(values.data(), values.size()));
}

JsResult<Value> iterator_prototype_get_to_string_tag(Agent& agent, Value, std::span<Value>, Value) {
    return String::from_str(agent, "Iterator");
}

// SetterThatIgnoresPrototypeProperties with %Iterator.prototype% as home.
JsResult<Value> iterator_prototype_set_to_string_tag(Agent& agent, Value this_value,
                                                     std::span<Value> arguments, Value) {
    // The home object comes from the current realm, so the prototype of another realm is treated
    // like any other object.
    const Value home =
        default_prototype(realm_record(agent, current_realm(agent)), ProtoIntrinsic::Iterator);
    if (!this_value.is_object()) return fail(type_error(agent, messages::kThisValueNotObject));
    // Assigning on the prototype itself fails, as it would for a read-only property.
    if (this_value.same_handle(home))
        return fail(type_error(agent, messages::kCouldNotCreateProperty));
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, this_value);
    const ScopedValue value = ScopedValue::scope(agent, argument(arguments, 0));
    const PropertyKey key = well_known_key(WellKnownSymbol::ToStringTag);
    JsResult<std::optional<PropertyDescriptor>> own =
        Object::internal_get_own_property(agent, this_value, key);
    KORVA_RETURN_IF_ERROR(own);
    // An object that inherits this accessor needs an own property defined: a plain set would find
    // the accessor through the prototype chain and call this setter again. Once an own property
    // exists, the set reaches that one.
    if (!*own) {
        JsResult<> created =
            create_data_property_or_throw(agent, object.get(agent), key, value.get(agent));
        KORVA_RETURN_IF_ERROR(created);
    } else {
        JsResult<> stored = set_or_throw(agent, object.get(agent), key, value.get(agent));
        KORVA_RETURN_IF_ERROR(stored);
    }
    return Value::undefined();
}

}  // namespace korva
