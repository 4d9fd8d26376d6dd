/*
 * Settles promises on the engine's behalf and adapts a synchronous iterator to async iteration.
 * Each iterator step calls into the iterator, and a usable result goes on to the continuation,
 * which reads it, wraps its value in a promise and registers reactions that settle the step's
 * promise later. Failures on the way reject that promise, so callers get a promise back and no
 * error. Script may run and the heap may be collected at many of these calls, so values needed
 * afterwards are kept in scoped roots and read back from them.
 */
#include "korva/korva_vm/interpreter/vm_await.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/promise_operations.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

// The characters lie lowest byte first (0x74 is 't'), and the three bytes above them are 0xFF.
constexpr Value kThen = Value::inline_payload(Tag::SmallString, 0xFFFFFF6E656874ULL);  // "then"

}  // namespace

// The state stays Pending: the mark only records that a resolution has been accepted, while the
// settling may follow at once or in a later job.
void mark_promise_resolved(Agent& agent, uint32_t promise) {
    PromiseRecord& p = Promise::record(agent, promise);
    if (p.state != PromiseState::Pending) panic("internal error: entered unreachable code");
    p.already_resolved = true;
}

// Every path that gets past the first checks sets the mark before it settles the promise or queues
// a job. With only_if_unresolved false, a promise that is marked but still pending is resolved all
// the same.
void PromiseCapability::resolve(Agent& agent, uint32_t promise, bool only_if_unresolved,
                                Value resolution) {
    {
        // The record reference ends with this block, so no later step can use it after an
        // allocation.
        const PromiseRecord& p = Promise::record(agent, promise);
        if (p.state != PromiseState::Pending) return;
        if (only_if_unresolved && p.already_resolved) return;
    }
    // Has to come before the lookup of "then": a promise is itself an object with that method, and
    // one waiting for itself would never settle.
    if (resolution.tag() == Tag::Promise && resolution.heap_index() == promise) {
        mark_promise_resolved(agent, promise);
        Value error = create_exception_with_static_message(
            agent, ExceptionType::TypeError, "Tried to resolve a promise with itself.");
        promise_reject(agent, promise, error);
        return;
    }
    if (!resolution.is_object()) {
        mark_promise_resolved(agent, promise);
        promise_fulfill(agent, promise, resolution);
        return;
    }
    TryGetResult then = Object::try_get(agent, resolution, PropertyKey{kThen}, resolution);
    switch (then.kind) {
        case TryGetResult::Kind::Unset:
            mark_promise_resolved(agent, promise);
            promise_fulfill(agent, promise, resolution);
            return;
        case TryGetResult::Kind::Value:
            mark_promise_resolved(agent, promise);
            // A callable "then" is left to the job, so the promise is still pending on return. An
            // object such as {then: 1} is not a thenable and becomes the fulfilment value itself.
            if (then.value.is_function()) {
                enqueue_job(agent, new_promise_resolve_thenable_job(agent, promise, resolution,
                                                                    then.value));
            } else {
                promise_fulfill(agent, promise, resolution);
            }
            return;
        case TryGetResult::Kind::Break:
            // A Break with a value carries the rejection reason; one with an empty value is
            // deferred like a getter or a Proxy.
            if (!then.value.is_empty()) {
                mark_promise_resolved(agent, promise);
                promise_reject(agent, promise, then.value);
                return;
            }
            break;
        case TryGetResult::Kind::Get:
        case TryGetResult::Kind::Proxy:
            break;
    }
    // Reading "then" needs script: the job resolves later. The mark is set
    // now, so a second resolution cannot overtake the one that was first.
    mark_promise_resolved(agent, promise);
    // The job runs after this call has returned, so its values are held as GlobalValues and not in
    // a scope that ends here.
    Job job;
    job.kind = kJobDeferredResolve;
    job.argument = GlobalValue::make(agent, resolution);
    job.promise = GlobalValue::make(agent, Promise::value_of(promise));
    enqueue_job(agent, job);
}

// Does nothing on a settled promise, so callers need not test the state first.
void PromiseCapability::reject(Agent& agent, uint32_t promise, bool only_if_unresolved,
                               Value reason) {
    const PromiseRecord& p = Promise::record(agent, promise);
    if (p.state != PromiseState::Pending || (only_if_unresolved && p.already_resolved)) return;
    promise_reject(agent, promise, reason);
}

// Nobody else has seen this promise yet, so it is rejected directly, without the checks of
// PromiseCapability::reject.
Value create_rejected_promise(Agent& agent, Value reason) {
    uint32_t promise = Promise::create(agent);
    promise_reject(agent, promise, reason);
    return Promise::value_of(promise);
}

// --- async-from-sync iteration ----------------------------------------------------

namespace {

PropertyKey key_of(Agent& agent, std::string_view text) {
    return PropertyKey::from_string(String::from_str(agent, text));
}

Value type_error(Agent& agent, std::string_view text) {
    return create_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

// A new pending promise, rooted while the step runs.
struct StepPromise {
    ScopedPromise root;
    explicit StepPromise(Agent& agent)
        : root(ScopedPromise::scope(agent, Promise::value_of(Promise::create(agent)))) {}
    // A collection can renumber the promise, so the index is read from the root at each use and
    // should not be kept across a call that may allocate.
    uint32_t index(Agent& agent) const { return root.get(agent).heap_index(); }
    // Answers the promise itself, which lets a step end with a single return on failure.
    Value reject(Agent& agent, Value reason) const {
        PromiseCapability::reject(agent, index(agent), true, reason);
        return root.get(agent);
    }
};

}  // namespace

// The step's promise is made only after the iterator has answered, so an earlier failure needs a
// rejected promise of its own. The result is rooted first, because creating the promise allocates.
Value AsyncFromSync::next(Agent& agent, Value iterator, Value next_method,
                          std::optional<Value> argument) {
    RootScope scope(agent);
    ScopedValue iterator_root = ScopedValue::scope(agent, iterator);
    JsResult<Value> result = iterator_next(agent, iterator, next_method, argument);
    if (!result) return create_rejected_promise(agent, result.error().value);
    ScopedValue result_root = ScopedValue::scope(agent, *result);
    StepPromise p(agent);
    return continuation(agent, result_root.get(agent), p.index(agent), iterator_root.get(agent),
                        true);
}

// An absent value and an undefined one differ: with no value the method is called with no
// arguments, although the result object made when there is no method holds undefined in both
// cases.
Value AsyncFromSync::return_(Agent& agent, Value iterator, std::optional<Value> value) {
    RootScope scope(agent);
    ScopedValue iterator_root = ScopedValue::scope(agent, iterator);
    ScopedValue value_root = ScopedValue::scope(agent, value.value_or(Value::undefined()));
    StepPromise p(agent);
    JsResult<std::optional<Value>> method = get_method(agent, iterator, key_of(agent, "return"));
    if (!method) return p.reject(agent, method.error().value);
    if (!*method) {
        JsResult<Value> done =
            create_iter_result_object(agent, current_realm(agent), value_root.get(agent), true);
        if (!done) return p.reject(agent, done.error().value);
        PromiseCapability::resolve(agent, p.index(agent), true, *done);
        return p.root.get(agent);
    }
    // Read back from the root only now, since looking up the method may have run a getter.
    Value argument = value_root.get(agent);
    JsResult<Value> result = call(agent, **method, iterator_root.get(agent),
                                  value ? std::span<Value>(&argument, 1) : std::span<Value>());
    if (!result) return p.reject(agent, result.error().value);
    if (!result->is_object())
        return p.reject(
            agent,
            type_error(agent,
                       "Iterator protocol violation: return method returned non-object value"));
    // Passes false because the iterator has already been asked to return, and a rejected value
    // must not close it again.
    return continuation(agent, *result, p.index(agent), iterator_root.get(agent), false);
}

Value AsyncFromSync::throw_(Agent& agent, Value iterator, Value error) {
    RootScope scope(agent);
    ScopedValue iterator_root = ScopedValue::scope(agent, iterator);
    ScopedValue error_root = ScopedValue::scope(agent, error);
    StepPromise p(agent);
    JsResult<std::optional<Value>> method = get_method(agent, iterator, key_of(agent, "throw"));
    if (!method) return p.reject(agent, method.error().value);
    if (!*method) {
        // No throw method: the delegation is broken, so the iterator is
        // closed before the protocol error is reported.
        JsResult<Value> closed =
            iterator_close_with_value(agent, iterator_root.get(agent), Value::undefined());
        // An error thrown while closing takes the place of the protocol TypeError.
        if (!closed) return p.reject(agent, closed.error().value);
        return p.reject(agent,
                        type_error(agent, "Iterator protocol violation: no throw method found"));
    }
    Value argument = error_root.get(agent);
    JsResult<Value> result =
        call(agent, **method, iterator_root.get(agent), std::span<Value>(&argument, 1));
    if (!result) return p.reject(agent, result.error().value);
    if (!result->is_object())
        return p.reject(
            agent,
            type_error(agent,
                       "Iterator protocol violation: throw method returned non-object value"));
    // A throw method that returns a result may let the iteration go on, so a rejected value still
    // closes the iterator, as in next.
    return continuation(agent, *result, p.index(agent), iterator_root.get(agent), true);
}

Value AsyncFromSync::continuation(Agent& agent, Value result, uint32_t promise, Value iterator,
                                  bool close_on_rejection) {
    RootScope scope(agent);
    ScopedPromise promise_root = ScopedPromise::scope(agent, Promise::value_of(promise));
    ScopedValue iterator_root = ScopedValue::scope(agent, iterator);
    ScopedValue result_root = ScopedValue::scope(agent, result);
    auto reject = [&](Value reason) {
        PromiseCapability::reject(agent, promise_root.get(agent).heap_index(), true, reason);
        return promise_root.get(agent);
    };
    // "done" is read before "value", an order that getters can observe. An error from either read
    // rejects the promise without closing the iterator.
    JsResult<Value> done_value =
        get(agent, result, PropertyKey::from_string(Value::small_string("done")));
    if (!done_value) return reject(done_value.error().value);
    const bool done = to_boolean(agent, *done_value);
    JsResult<Value> value =
        get(agent, result_root.get(agent), PropertyKey::from_string(Value::small_string("value")));
    if (!value) return reject(value.error().value);
    // For {done: false, value: a rejected promise} the iterator is closed after next or throw;
    // with done: true it has finished by itself and is left alone.
    const bool closes = !done && close_on_rejection;
    JsResult<Value> wrapper = promise_resolve(agent, *value);
    if (!wrapper) {
        JsError error = wrapper.error();
        if (closes) error = iterator_close_with_error(agent, iterator_root.get(agent), error);
        return reject(error.value);
    }
    const uint32_t realm = current_realm(agent);
    // The handler carries done along, because the value arrives only when the wrapper promise
    // settles.
    PromiseReactionHandler on_fulfilled{kHandlerAsyncFromSyncContinuation, Value::boolean(done),
                                        realm};
    PromiseReactionHandler on_rejected{kHandlerEmpty, Value::empty(), 0};
    // The close's job has no context; it calls return() in this realm.
    if (closes)
        on_rejected =
            PromiseReactionHandler{kHandlerAsyncFromSyncClose, iterator_root.get(agent), realm};
    const uint32_t p = promise_root.get(agent).heap_index();
    // The wrapper is held unrooted, so nothing that can collect may be put between promise_resolve
    // and this call.
    perform_promise_then(agent, wrapper->heap_index(), on_fulfilled, on_rejected,
                         PromiseCapabilityRecord{p, true, realm});
    return promise_root.get(agent);
}

}  // namespace korva
