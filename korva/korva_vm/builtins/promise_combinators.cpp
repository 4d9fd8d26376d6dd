// Promise.all, allSettled, any and race, and the element step of a group.
// The input promises get the engine's reactions directly (their own "then"
// is not asked); a value that the "resolve" function answers and that is
// not a promise counts as a promise already fulfilled with it.
#include <optional>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/promise_builtins.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/root_stacks.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

using ScopedReaction = Scoped<OneKind<kRootPromiseReaction>>;

PromiseReactionRecord& reaction_record(Agent& agent, uint32_t reaction) {
    return agent.heap.promises.reactions[HeapIndex<PromiseReactionKind>{reaction}];
}

// Rejects the promise unless it is settled or already resolved.
void reject_unless_resolved(Agent& agent, uint32_t promise, Value reason) {
    // Both tests matter. promise_reject panics on a promise that is not pending, and a pending one
    // may already be locked to a thenable. When two inputs of an all group reject, the first
    // rejection settles the result and the second one ends here without effect.
    const PromiseRecord& p = Promise::record(agent, promise);
    if (p.state == PromiseState::Pending && !p.already_resolved)
        promise_reject(agent, promise, reason);
}

// A new AggregateError without a message whose "errors" is the array.
Value aggregate_error_of(Agent& agent, Value errors) {
    ErrorHeapData record;
    record.kind = ExceptionType::AggregateError;
    // Both values are rooted because creating the error and defining its property can allocate,
    // and the array has no other root here once the caller has passed it on.
    RootScope scope(agent);
    const ScopedValue errors_root = ScopedValue::scope(agent, errors);
    const ScopedValue error = ScopedValue::scope(agent, create_error(agent, record));
    // The three flags are writable, enumerable and configurable, so "errors" does not show up when
    // the error's keys are enumerated.
    auto defined = Object::internal_define_own_property(
        agent, error.get(agent), intrinsic_key(agent, "errors"),
        PropertyDescriptor::data(errors_root.get(agent), true, false, true));
    if (!defined || !*defined) panic("a new AggregateError refused its errors");
    return error.get(agent);
}

// Writes the element of a values array (its length already covers it).
void store_element(Agent& agent, Value values, uint32_t index, Value value) {
    // The element is defined rather than assigned, so setters or read-only indices on
    // Array.prototype are not consulted and no script runs here.
    auto defined =
        Object::internal_define_own_property(agent, values, PropertyKey{Value::integer(index)},
                                             PropertyDescriptor::data(value, true, true, true));
    if (!defined || !*defined) panic("a combinator's values array refused an element");
}

// The group settles: all and allSettled fulfil with the values, any
// rejects with them as the errors of an AggregateError.
void finish_group(Agent& agent, uint32_t holder) {
    // A holder is a reaction record put to another use: its capability names the result promise,
    // handler.function is the values array and handler.index is the count still open. The promise
    // and the values are copied out before anything below allocates.
    const PromiseReactionRecord& h = reaction_record(agent, holder);
    const uint32_t promise = h.capability->promise;
    const Value values = h.handler.function;
    if (h.handler.kind == kHandlerPromiseGroupAny) {
        RootScope scope(agent);
        const ScopedPromise promise_root = ScopedPromise::scope(agent, Promise::value_of(promise));
        const Value error = aggregate_error_of(agent, values);
        reject_unless_resolved(agent, promise_root.get(agent).heap_index(), error);
        return;
    }
    // The result passes through the ordinary resolve step, so an all group that was already
    // rejected stays as it is, and a "then" found on the array or its prototypes would be
    // honoured.
    promise_resolve_function(agent, promise, true, values);
}

// Counts one element (or the end of the iteration) down; the last one
// settles the group.
void count_down(Agent& agent, uint32_t holder) {
    // The count starts at 1 for the iteration itself and gains 1 per input. With two inputs it
    // goes 1, 2, 3, drops to 2 when the iterator ends, and reaches 0 with the second element.
    // Without that first 1, early elements could finish the group while inputs are still being
    // read.
    PromiseReactionRecord& h = reaction_record(agent, holder);
    if (h.handler.index == 0) panic("a promise group counted below zero");
    if (--h.handler.index == 0) finish_group(agent, holder);
}

// The holder's group settles an element with the value.
void settle_element(Agent& agent, uint32_t holder, uint32_t index, Value value) {
    // The loop stored an undefined placeholder at this index before it attached the reaction, so
    // the array is longer than the index by the time an element settles.
    const Value values = reaction_record(agent, holder).handler.function;
    if (index >= Array::length(agent, values.heap_index()))
        panic("a promise group element past its values");
    store_element(agent, values, index, value);
    count_down(agent, holder);
}

// An allSettled element: {status, value} or {status, reason}.
Value settled_result(Agent& agent, Value argument, bool rejected) {
    // The object and the argument are rooted because each step below may allocate. The prototype
    // comes from the running realm, which for an element job is the realm packed into its payload.
    RootScope scope(agent);
    const ScopedValue argument_root = ScopedValue::scope(agent, argument);
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    const ScopedValue object = ScopedValue::scope(
        agent, OrdinaryObject::value_of(create_empty_object(agent, realm.object_prototype)));
    const Value status = String::from_str(agent, rejected ? "rejected" : "fulfilled");
    // The order of the two definitions is the key order script sees. A rejection with 5 gives
    // {status: "rejected", reason: 5}, a fulfilment with 5 gives {status: "fulfilled", value: 5}.
    if (!ordinary_create_data_property(agent, object.get(agent), intrinsic_key(agent, "status"),
                                       status) ||
        !ordinary_create_data_property(agent, object.get(agent),
                                       intrinsic_key(agent, rejected ? "reason" : "value"),
                                       argument_root.get(agent)))
        panic("a settled result refused its own property");
    return object.get(agent);
}

// The prologue: the subclassing check is thrown; every later error rejects
// the result promise, which is answered.
struct Prologue {
    std::optional<JsResult<Value>> answer;  // set: the combinator answers this
    // This field and the ones below are handles in the caller's RootScope, so the caller must open
    // one before the setup and keep it for as long as it uses them. They are all set only when
    // `answer` is empty.
    ScopedValue constructor;
    ScopedValue resolve;
    ScopedPromise promise;
    ScopedValue iterator;
    ScopedValue next;
};

Prologue combinator_setup(Agent& agent, Value this_value, Value iterable) {
    Prologue out;
    // The iterable is rooted first, because the result promise is allocated and "resolve" is read,
    // possibly through a getter, before the iterable is used.
    const ScopedValue iterable_root = ScopedValue::scope(agent, iterable);
    // There is no result promise yet, so this failure is the one that leaves the combinator as a
    // throw.
    if (auto checked = check_promise_this(agent, this_value); !checked) {
        out.answer = fail(checked.error());
        return out;
    }
    out.constructor = ScopedValue::scope(agent, this_value);
    // The result promise is made before the first step that can run script, so that whatever fails
    // from here on has a promise to reject.
    out.promise = ScopedPromise::scope(agent, Promise::value_of(Promise::create(agent)));
    auto reject_and_answer = [&](JsError error) {
        reject_unless_resolved(agent, out.promise.get(agent).heap_index(), error.value);
        out.answer = out.promise.get(agent);
    };
    // "resolve" is read once, before the iterator is asked for, and the same function then serves
    // every input. Replacing Promise.resolve during the iteration does not affect a running
    // combinator.
    JsResult<Value> resolve = get(agent, this_value, intrinsic_key(agent, "resolve"));
    if (!resolve) {
        reject_and_answer(resolve.error());
        return out;
    }
    if (!resolve->is_function()) {
        reject_and_answer(type_error(agent, messages::kResolveFunctionNotCallable));
        return out;
    }
    out.resolve = ScopedValue::scope(agent, *resolve);
    JsResult<std::optional<Value>> method = get_method_of_value(
        agent, iterable_root.get(agent), well_known_key(WellKnownSymbol::Iterator));
    // Two outcomes are told apart: an error means the lookup itself failed and is passed on
    // unchanged, while an empty optional means there is no iterator method and gets a TypeError of
    // its own.
    if (!method) {
        reject_and_answer(method.error());
        return out;
    }
    if (!*method) {
        reject_and_answer(type_error(agent, messages::kIteratorMethodCannotUndefined));
        return out;
    }
    JsResult<IteratorAndNext> record =
        get_iterator_from_method(agent, iterable_root.get(agent), **method);
    if (!record) {
        reject_and_answer(record.error());
        return out;
    }
    // The iterator is rooted before the check of its next method, since building the TypeError
    // allocates. The next method is kept as well and is not read again for later steps.
    out.iterator = ScopedValue::scope(agent, record->iterator);
    if (!record->next_method) {
        reject_and_answer(type_error(agent, messages::kIteratorNotIterable));
        return out;
    }
    out.next = ScopedValue::scope(agent, *record->next_method);
    return out;
}

// An error after the iteration began: the iterator is closed unless it is
// done (the error given wins over the close's own), then the result
// promise is rejected.
Value reject_after_iteration_error(Agent& agent, const Prologue& p, JsError error, bool done) {
    if (!done) error = iterator_close_with_error(agent, p.iterator.get(agent), error);
    // The promise is read from its root only now, because closing the iterator may have run script
    // and collected.
    reject_unless_resolved(agent, p.promise.get(agent).heap_index(), error.value);
    return p.promise.get(agent);
}

// Call(promiseResolve, C, «value»): a result that is not a promise counts as
// one already fulfilled with it.
JsResult<uint32_t> resolve_input(Agent& agent, const Prologue& p, Value value) {
    // The constructor is the receiver, as in a plain Promise.resolve(value) call. The function may
    // be script's replacement, so its result can be anything.
    JsResult<Value> next_promise =
        call(agent, p.resolve.get(agent), p.constructor.get(agent), std::span<Value>(&value, 1));
    KORVA_RETURN_IF_ERROR(next_promise);
    if (next_promise->tag() == Tag::Promise) return next_promise->heap_index();
    RootScope scope(agent);
    const ScopedValue kept = ScopedValue::scope(agent, *next_promise);
    // The value is fulfilled directly instead of going through the resolve step, so an object with
    // a "then" method is taken as a plain value and its "then" is neither read nor called.
    const uint32_t fulfilled = Promise::create(agent);
    promise_fulfill(agent, fulfilled, kept.get(agent));
    return fulfilled;
}

// The loop of all, allSettled and any (`holder_kind` names the group).
JsResult<Value> perform_promise_group(Agent& agent, const Prologue& p, uint8_t holder_kind,
                                      bool& done) {
    JsResult<Value> values = array_create(agent, 0, 0);
    if (!values) return values;
    const ScopedValue values_root = ScopedValue::scope(agent, *values);
    // The holder is not attached to any promise. The elements reach it by its index, and its
    // handler kind decides what they do. The final 1 is the count held for the iteration.
    const uint32_t holder = create_promise_reaction(
        agent,
        {PromiseCapabilityRecord{p.promise.get(agent).heap_index(), true, current_realm(agent)},
         PromiseReactionHandler{holder_kind, *values, 1}, PromiseReactionType::Fulfill});
    const ScopedReaction holder_root =
        ScopedReaction::scope_record(agent, kRootPromiseReaction, holder);
    for (uint32_t index = 0;; ++index) {
        // A scope per step releases the handles of one input before the next, so the roots do not
        // pile up over a long iterable.
        RootScope step_scope(agent);
        JsResult<std::optional<Value>> next =
            iterator_step_value(agent, BuiltinIterator{p.iterator.get(agent), p.next.get(agent)});
        KORVA_RETURN_IF_ERROR(next);
        if (!*next) {
            done = true;
            // This gives back the count held for the iteration. For an empty iterable it goes from
            // 1 to 0 at once: all and allSettled fulfil with an empty array, any rejects with an
            // AggregateError whose errors are empty.
            count_down(agent, holder_root.get_index(agent));
            return p.promise.get(agent);
        }
        const ScopedValue value = ScopedValue::scope(agent, **next);
        // The values array grows by one undefined element for this input.
        store_element(agent, values_root.get(agent), index, Value::undefined());
        JsResult<uint32_t> input = resolve_input(agent, p, value.get(agent));
        KORVA_RETURN_IF_ERROR(input);
        // The index is read from the root again because resolving the input may have run script.
        // The count goes up before the reaction is attached, so the element has its share by the
        // time its job can run.
        const uint32_t group = holder_root.get_index(agent);
        ++reaction_record(agent, group).handler.index;
        const uint32_t realm = current_realm(agent);
        // Position and realm share one payload value, so the realm has to stay below this limit to
        // fit beside the position.
        if (realm >= kGroupElementRealmLimit) panic("too many realms for a promise group element");
        const PromiseReactionHandler element{kHandlerPromiseGroupElement,
                                             group_element_payload(index, realm), group};
        // One element serves both outcomes, and the job tells it which one occurred. There is no
        // derived promise, since the element settles the result through its holder.
        perform_promise_then(agent, *input, element, element, std::nullopt);
    }
}

JsResult<Value> group_combinator(Agent& agent, Value this_value, std::span<Value> arguments,
                                 uint8_t holder_kind) {
    RootScope scope(agent);
    Prologue p = combinator_setup(agent, this_value, argument(arguments, 0));
    // The answer is either the thrown subclassing error or the promise already rejected by the
    // setup.
    if (p.answer) return *p.answer;
    bool done = false;
    JsResult<Value> result = perform_promise_group(agent, p, holder_kind, done);
    if (!result) return reject_after_iteration_error(agent, p, result.error(), done);
    return result;
}

}  // namespace

JsResult<Value> promise_all(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return group_combinator(agent, this_value, arguments, kHandlerPromiseGroupAll);
}

JsResult<Value> promise_all_settled(Agent& agent, Value this_value, std::span<Value> arguments,
                                    Value) {
    return group_combinator(agent, this_value, arguments, kHandlerPromiseGroupAllSettled);
}

JsResult<Value> promise_any(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return group_combinator(agent, this_value, arguments, kHandlerPromiseGroupAny);
}

// A race needs no holder, values or count. Each input's reactions settle the result promise
// directly, and the first one to run wins.
JsResult<Value> promise_race(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    Prologue p = combinator_setup(agent, this_value, argument(arguments, 0));
    if (p.answer) return *p.answer;
    for (;;) {
        RootScope step_scope(agent);
        JsResult<std::optional<Value>> next =
            iterator_step_value(agent, BuiltinIterator{p.iterator.get(agent), p.next.get(agent)});
        if (!next) return reject_after_iteration_error(agent, p, next.error(), false);
        // The end of the iteration settles nothing, so a race over an empty iterable answers a
        // promise that stays pending.
        if (!*next) return p.promise.get(agent);
        JsResult<uint32_t> input = resolve_input(agent, p, **next);
        if (!input) return reject_after_iteration_error(agent, p, input.error(), false);
        // Empty handlers pass the value or the reason straight on to the derived promise, which
        // here is the shared result. Later inputs find it already resolved and change nothing.
        const PromiseReactionHandler pass{kHandlerEmpty, Value::empty(), 0};
        perform_promise_then(
            agent, *input, pass, pass,
            PromiseCapabilityRecord{p.promise.get(agent).heap_index(), true, current_realm(agent)});
    }
}

void promise_group_element(Agent& agent, const PromiseReactionHandler& element, Value argument,
                           bool rejected) {
    RootScope scope(agent);
    // The holder is rooted because building a settled result allocates, and its index is read back
    // from the root afterwards.
    const ScopedReaction holder_root =
        ScopedReaction::scope_record(agent, kRootPromiseReaction, element.index);
    const uint32_t index = group_element_position(element.function);
    const PromiseReactionRecord& h = reaction_record(agent, element.index);
    // The kind examined is the holder's: every element carries the same kind of its own, so only
    // the group tells all, allSettled and any apart.
    switch (h.handler.kind) {
        case kHandlerPromiseGroupAll:
            // One rejection decides the result, and this element does not count down. With three
            // inputs of which one rejects, the count stops at 1, so the group is never finished
            // with a gap in its values.
            if (rejected) {
                reject_unless_resolved(agent, h.capability->promise, argument);
                return;
            }
            settle_element(agent, element.index, index, argument);
            return;
        case kHandlerPromiseGroupAllSettled: {
            const Value result = settled_result(agent, argument, rejected);
            settle_element(agent, holder_root.get_index(agent), index, result);
            return;
        }
        case kHandlerPromiseGroupAny:
            // The mirror image of all: the first fulfilment decides, and the rejections are
            // collected as errors at their input's position, whatever order they arrive in.
            if (!rejected) {
                promise_resolve_function(agent, h.capability->promise, true, argument);
                return;
            }
            settle_element(agent, element.index, index, argument);
            return;
        default:
            panic("a promise group element without its group");
    }
}

}  // namespace korva
