/*
 * Settles promises, turns their reactions into jobs and runs those jobs when the host calls back.
 * Attaching a reaction either stores it on a pending promise or builds a job at once. Settling
 * takes the stored reactions out and hands one job for each to the host, which owns the queue. A
 * job keeps its values, reaction and realm in global roots until run_job takes them back, enters
 * the realm and runs the handler. The handler's completion then settles the derived promise, which
 * may queue further jobs. Records are found by one-based index, so 0 can stand for none.
 */
#include "korva/korva_vm/builtins/promise_jobs.h"

#include <algorithm>
#include <utility>

#include "korva/korva_vm/builtins/promise_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/interpreter/vm_generators.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// These sizes are what each new record adds to the agent's allocation account. A pair of resolving
// functions is charged as two reactions.
constexpr uint32_t kPromiseRecordBytes = 32;
constexpr uint32_t kPromiseReactionBytes = 24;
constexpr uint8_t kRootPromiseReactionKind = kRootPromiseReaction;

void hand_to_host(Agent& agent, const Job& job) {
    // The queue hook is mandatory, since the engine keeps no queue of its own and a dropped job
    // would leave promises pending forever. The rejection tracker below is optional.
    if (!agent.host_hooks.enqueue_promise_job) panic("the host has no promise job queue");
    agent.host_hooks.enqueue_promise_job(agent.host_hooks.data, job);
}

// Operation 0 reports a rejection that no reaction was waiting for, and 1 reports that such a
// promise has been given a reaction after all.
void track_rejection(Agent& agent, uint32_t promise, uint8_t operation) {
    if (agent.host_hooks.promise_rejection_tracker)
        agent.host_hooks.promise_rejection_tracker(agent.host_hooks.data, promise, operation);
}

void queue_reactions(Agent& agent, const std::vector<uint32_t>& reactions, Value argument) {
    // The jobs go out in the order in which the reactions were attached, which is the order script
    // expects its callbacks in.
    for (uint32_t reaction : reactions)
        hand_to_host(agent, enqueue_promise_reaction_job(agent, reaction, argument));
}

}  // namespace

void ReactionList::append(uint32_t reaction) {
    // A single reaction is kept in `one`, without a vector. The second append moves both over in
    // order: after 7 and then 9, `many` is {7, 9} and `one` is back to 0. At most one of the two
    // forms is in use at a time.
    if (!many.empty()) {
        many.push_back(reaction);
    } else if (one == 0) {
        one = reaction;
    } else {
        many.reserve(2);
        many.push_back(one);
        many.push_back(reaction);
        one = 0;
    }
}

std::vector<uint32_t> ReactionList::to_vector() const {
    if (!many.empty()) return many;
    if (one != 0) return {one};
    return {};
}

uint32_t Promise::create(Agent& agent) {
    agent.add_allocated(kPromiseRecordBytes);
    const uint32_t promise = agent.heap.promises.promises.push(PromiseRecord{}).one_based;
    Object::keep_running_realm_prototype(agent, Promise::value_of(promise));
    return promise;
}

PromiseRecord& Promise::record(Agent& agent, uint32_t promise) {
    return agent.heap.promises.promises[HeapIndex<PromiseKind>{promise}];
}

uint32_t create_promise_reaction(Agent& agent, PromiseReactionRecord record) {
    agent.add_allocated(kPromiseReactionBytes);
    return agent.heap.promises.reactions.push(record).one_based;
}

void promise_fulfill(Agent& agent, uint32_t promise, Value value) {
    // Callers must make sure that the promise is still pending. The reactions are copied out and
    // both lists emptied before any job is handed over, so a reaction cannot be queued twice and
    // the losing side is released.
    PromiseRecord& p = Promise::record(agent, promise);
    if (p.state != PromiseState::Pending) panic("internal error: entered unreachable code");
    std::vector<uint32_t> reactions = p.fulfill_reactions.to_vector();
    p.fulfill_reactions = ReactionList{};
    p.reject_reactions = ReactionList{};
    p.state = PromiseState::Fulfilled;
    // State and result are complete before the host hook runs, so the host finds a settled
    // promise.
    p.result = value;
    queue_reactions(agent, reactions, value);
}

void promise_reject(Agent& agent, uint32_t promise, Value reason) {
    PromiseRecord& p = Promise::record(agent, promise);
    if (p.state != PromiseState::Pending) panic("settling a promise that is not pending");
    std::vector<uint32_t> reactions = p.reject_reactions.to_vector();
    p.fulfill_reactions = ReactionList{};
    p.reject_reactions = ReactionList{};
    p.state = PromiseState::Rejected;
    p.result = reason;
    // perform_promise_then appends to both lists, so a then with only a fulfilment callback also
    // counts as handling here. The unhandled rejection moves on to the derived promise, which
    // reports it if nothing is attached there either.
    p.is_handled = !reactions.empty();
    if (!p.is_handled) track_rejection(agent, promise, 0);
    queue_reactions(agent, reactions, reason);
}

void promise_resolve_function(Agent& agent, uint32_t promise, bool must_be_unresolved,
                              Value resolution) {
    PromiseRecord& p = Promise::record(agent, promise);
    // A caller that passes true gives way to any earlier resolution, even one still waiting for a
    // thenable. The thenable's own job passes false, because its promise is already marked
    // resolved and must still be settled. A settled promise is left alone in both cases.
    if ((must_be_unresolved && p.already_resolved) || p.state != PromiseState::Pending) return;
    // The mark is set before "then" is read, so a getter that calls the resolving functions again
    // finds the promise taken.
    p.already_resolved = true;
    if (resolution.tag() == Tag::Promise && resolution.heap_index() == promise) {
        Value error = create_exception_with_static_message(
            agent, ExceptionType::TypeError, "Tried to resolve a promise with itself.");
        promise_reject(agent, promise, error);
        return;
    }
    // Primitives cannot be thenables here, so no "then" is looked up on their prototypes.
    if (!resolution.is_object()) {
        promise_fulfill(agent, promise, resolution);
        return;
    }
    auto& ops = object_operations(agent);
    if (!ops.get) object_operation_missing("get");
    RootScope scope(agent);
    // Reading "then" may run a getter and collect, so the promise and the resolution are rooted
    // before it and read back after it. The old record reference is not used again either.
    ScopedValue resolution_root = ScopedValue::scope(agent, resolution);
    ScopedPromise promise_root = ScopedPromise::scope(agent, Promise::value_of(promise));
    constexpr Value kThen = Value::inline_payload(Tag::SmallString, 0xFFFFFF6E656874ULL);  // "then"
    auto then = ops.get(agent, resolution, PropertyKey{kThen}, resolution);
    promise = promise_root.get(agent).heap_index();
    resolution = resolution_root.get(agent);
    PromiseRecord& again = Promise::record(agent, promise);
    // The getter may have led to the promise being settled in the meantime, and the settling
    // functions panic on a promise that is not pending.
    if (again.state != PromiseState::Pending) return;
    if (!then) {
        promise_reject(agent, promise, then.error().value);
        return;
    }
    // An object whose "then" is not callable is an ordinary value and fulfils the promise as it
    // is.
    if (!then->is_function()) {
        promise_fulfill(agent, promise, resolution);
        return;
    }
    // "then" is not called here but in a job of its own, so resolving with a thenable or another
    // promise takes at least one more turn of the queue.
    hand_to_host(agent, new_promise_resolve_thenable_job(agent, promise, resolution, *then));
}

Job new_promise_resolve_thenable_job(Agent& agent, uint32_t promise, Value thenable, Value then) {
    Job job;
    job.kind = kJobResolveThenable;
    // The job waits in the host's queue, out of the collector's sight, so everything it needs is
    // held by global roots that run_job takes back.
    job.argument = GlobalValue::make(agent, thenable);
    job.then_function = GlobalValue::make(agent, then);
    job.promise = GlobalValue::make(agent, Promise::value_of(promise));
    job.realm_present = 1;
    // The job runs in the realm of the "then" function, which may differ from the realm of the
    // promise.
    job.realm_slot = global_root_record(agent, kRootRealm, get_function_realm(agent, then));
    return job;
}

void enqueue_job(Agent& agent, const Job& job) {
    hand_to_host(agent, job);
}

ResolvingFunctions create_resolving_functions(Agent& agent, uint32_t promise,
                                              bool must_be_unresolved) {
    // The two records name each other as partners. The index of reject is known only after its
    // push, so resolve is pushed with 0 as its partner and completed afterwards.
    auto& resolving = agent.heap.functions.resolving;
    agent.add_allocated(2 * kPromiseReactionBytes);
    uint8_t check = must_be_unresolved ? 1 : 0;
    uint32_t resolve =
        resolving.push(PromiseResolvingFunctionRecord{promise, check, 0, 0, 0, 0}).one_based;
    uint32_t reject =
        resolving
            .push(PromiseResolvingFunctionRecord{promise, check, kResolvingReject, 0, resolve, 0})
            .one_based;
    resolving[HeapIndex<PromiseResolvingFunctionKind>{resolve}].partner = reject;
    const ResolvingFunctions made{Value::heap(Tag::BuiltinPromiseResolvingFunction, resolve),
                                  Value::heap(Tag::BuiltinPromiseResolvingFunction, reject)};
    Object::keep_running_realm_prototype(agent, made.resolve);
    Object::keep_running_realm_prototype(agent, made.reject);
    return made;
}

Job enqueue_promise_reaction_job(Agent& agent, uint32_t reaction, Value argument) {
    // This only builds the job, and the caller hands it to the host. The record is copied, so no
    // reference into the table is held while the realm is looked up.
    PromiseReactionRecord r =
        agent.heap.promises.reactions[HeapIndex<PromiseReactionKind>{reaction}];
    // The realm comes from whatever will run: the callback, the suspended function, the generator,
    // the group element's payload or the module. An empty handler has none, and its job starts
    // without a context.
    std::optional<uint32_t> realm;
    if (r.handler.kind == kHandlerFunction) {
        if (r.handler.function.is_function()) realm = get_function_realm(agent, r.handler.function);
    } else if (r.handler.kind == kHandlerAwait) {
        AwaitReactionRecord& a =
            agent.heap.promises.await_reactions[HeapIndex<AwaitReactionKind>{r.handler.index}];
        if (!a.context) panic("an await reaction without its saved context");
        realm = a.context->realm;
    } else if (r.handler.kind == kHandlerAsyncGenerator) {
        realm =
            agent.heap.generators.async_generators[HeapIndex<AsyncGeneratorKind>{r.handler.index}]
                .realm;
    } else if (r.handler.kind == kHandlerPromiseGroupElement) {
        realm = group_element_realm(r.handler.function);
    } else if (is_module_reaction_handler(r.handler.kind)) {
        realm = module_reaction_realm(agent, r.handler.kind, r.handler.index);
    }
    Job job;
    job.reaction_slot = global_root_record(agent, kRootPromiseReactionKind, reaction);
    job.argument = GlobalValue::make(agent, argument);
    if (realm) {
        job.realm_present = 1;
        job.realm_slot = global_root_record(agent, kRootRealm, *realm);
    }
    return job;
}

void perform_promise_then(Agent& agent, uint32_t promise, PromiseReactionHandler on_fulfilled,
                          PromiseReactionHandler on_rejected,
                          std::optional<PromiseCapabilityRecord> capability) {
    // Both reactions are made whatever the state is, and share the handler pair's one capability.
    // The promise's record is looked up only after these allocations.
    uint32_t fulfil =
        create_promise_reaction(agent, {capability, on_fulfilled, PromiseReactionType::Fulfill});
    uint32_t reject =
        create_promise_reaction(agent, {capability, on_rejected, PromiseReactionType::Reject});
    PromiseRecord& p = Promise::record(agent, promise);
    switch (p.state) {
        // Each settling function reads only its own list, and since both lists are filled
        // together, either outcome finds its half of the pair.
        case PromiseState::Pending:
            p.fulfill_reactions.append(fulfil);
            p.reject_reactions.append(reject);
            return;
        case PromiseState::Fulfilled: {
            Value value = p.result;
            // Even on a promise that is already settled the handler runs from a job and never
            // inside this call.
            hand_to_host(agent, enqueue_promise_reaction_job(agent, fulfil, value));
            return;
        }
        case PromiseState::Rejected: {
            Value reason = p.result;
            // The tracker hears of a late handler only once, because the flag is set before the
            // report and later reactions find it set.
            if (!p.is_handled) {
                p.is_handled = true;
                track_rejection(agent, promise, 1);
            }
            hand_to_host(agent, enqueue_promise_reaction_job(agent, reject, reason));
            return;
        }
    }
}

namespace {

// The handler's completion for a reaction.
JsResult<Value> run_handler(Agent& agent, const PromiseReactionRecord& r, Value argument) {
    bool rejected = r.type == PromiseReactionType::Reject;
    switch (r.handler.kind) {
        case kHandlerFunction: {
            // An absent callback behaves like kHandlerEmpty: a value passes through and a
            // rejection stays a rejection.
            if (r.handler.function.is_empty() || r.handler.function.is_undefined()) {
                if (rejected) return fail(JsError{argument});
                return argument;
            }
            Value arg = argument;
            return call_value(agent, r.handler.function, Value::undefined(),
                              std::span<Value>(&arg, 1));
        }
        case kHandlerAwait: {
            auto& ops = interpreter_operations(agent);
            if (!ops.resume_await) interpreter_operation_missing("resume_await");
            // The resumed function deals with its own outcome, so the undefined answered here says
            // nothing about how it went on.
            ops.resume_await(agent, r.handler.index, argument, rejected);
            return Value::undefined();
        }
        case kHandlerAsyncGenerator:
            async_generator_reaction(agent, r.handler.index, argument, rejected);
            return Value::undefined();
        case kHandlerEmpty:
            if (rejected) return fail(JsError{argument});
            return argument;
        case kHandlerPromiseGroupElement:
            // The element has already settled its group if it was the last one. Its reaction has
            // no capability, so this undefined goes nowhere.
            promise_group_element(agent, r.handler, argument, rejected);
            return Value::undefined();
        case kHandlerAsyncFromSyncContinuation:
            // For this kind handler.function is no function but the iterator's done flag, stored
            // as a boolean.
            return create_iter_result_object(agent, r.handler.index, argument,
                                             r.handler.function.same_handle(Value::boolean(true)));
        case kHandlerAsyncFromSyncClose: {
            // The reaction keeps the iterator in handler.function and the realm in handler.index.
            // It always ends in a failure, with the error that the close answers, so the derived
            // promise is rejected even if return() succeeds.
            if (!rejected) panic("an async-from-sync close reaction on a fulfilment");
            // The close reads and calls return() in the realm the reaction
            // was made in: the job itself runs with no context.
            ExecutionContext context;
            context.realm = r.handler.index;
            push_execution_context(agent, context);
            JsError closed =
                iterator_close_with_error(agent, r.handler.function, JsError{argument});
            pop_execution_context(agent);
            return fail(closed);
        }
        default: {
            if (is_module_reaction_handler(r.handler.kind))
                return run_module_reaction(agent, r.handler.kind, r.handler.index, argument,
                                           rejected);
            auto& ops = object_operations(agent);
            if (!ops.internal_promise_reaction)
                object_operation_missing("internal_promise_reaction");
            return ops.internal_promise_reaction(agent, r.handler.kind, r.handler.index, argument,
                                                 rejected);
        }
    }
}

JsResult<> run_thenable_job(Agent& agent, Value thenable, Value then, uint32_t promise) {
    RootScope scope(agent);
    // A pair of its own: the promise is already resolved to the thenable,
    // so the pair answers to its own already-resolved state.
    ResolvingFunctions pair = create_resolving_functions(agent, promise, false);
    ScopedFunction reject_root = ScopedFunction::scope(agent, pair.reject);
    Value arguments[2] = {pair.resolve, pair.reject};
    auto called = call_value(agent, then, thenable, std::span<Value>(arguments, 2));
    // A throw from "then" rejects the promise only if neither function of the pair has been
    // called. A thenable that resolves with 1 and then throws leaves the 1 in force.
    if (!called) {
        Value reason[] = {called.error().value};
        KORVA_TRY(rejected, call(agent, reject_root.get(agent), Value::undefined(), reason));
    }
    return {};
}

// Calls the registry's cleanup callback once per held value whose target
// was collected: the last one first, then the others in order. A throw ends
// the job with that error; the values not yet passed go back to the
// registry and wait for the job that a later collection queues.
JsResult<> run_cleanup_job(Agent& agent, Value registry) {
    if (registry.tag() != Tag::FinalizationRegistry)
        panic("a cleanup job without a FinalizationRegistry");
    // The record is looked up by value each time, because a callback may allocate and a reference
    // taken before it could be stale.
    auto record = [&](Value r) -> FinalizationRegistryHeapData& {
        return agent.heap.exotics
            .finalization_registries[HeapIndex<FinalizationRegistryKind>{r.heap_index()}];
    };
    FinalizationRegistryHeapData& r = record(registry);
    // Flag and list are reset before any callback runs, so a collection during the callbacks can
    // queue a new job with newly cleared values.
    r.cleanup_queued = 0;
    std::vector<Value> held = std::exchange(r.cleared, {});
    if (held.empty()) return {};
    // The last value moves to the front: a, b, c are passed as c, a, b. The empty case has to
    // return earlier, since end() - 1 needs an element.
    std::rotate(held.begin(), held.end() - 1, held.end());
    ScopedValue registry_root = ScopedValue::scope(agent, registry);
    ScopedValue callback = ScopedValue::scope(agent, r.cleanup_callback);
    // All values are rooted before the first callback: they have left the registry's list, and any
    // callback may collect.
    std::vector<ScopedValue> held_roots;
    held_roots.reserve(held.size());
    for (Value v : held) held_roots.push_back(ScopedValue::scope(agent, v));
    for (size_t i = 0; i < held_roots.size(); ++i) {
        Value argument = held_roots[i].get(agent);
        JsResult<Value> called = call_value(agent, callback.get(agent), Value::undefined(),
                                            std::span<Value>(&argument, 1));
        if (called) continue;
        FinalizationRegistryHeapData& now = record(registry_root.get(agent));
        // Only the values after the failing one go back. With four values and a throw at i = 1,
        // those at 2 and 3 return to the registry, while the one that was passed is not offered
        // again.
        for (size_t k = i + 1; k < held_roots.size(); ++k)
            now.cleared.push_back(held_roots[k].get(agent));
        return fail(called.error());
    }
    return {};
}

}  // namespace

JsResult<> run_job(Agent& agent, const Job& job) {
    // Every global root of the job is taken back before the termination test, so a job that is not
    // going to run still releases what it held.
    Value argument = job.argument.take(agent);
    std::optional<uint32_t> reaction;
    if (job.kind == kJobPromiseReaction)
        reaction = global_take_record(agent, job.reaction_slot, kRootPromiseReaction);
    Value then = job.then_function.take(agent);
    Value promise = job.promise.take(agent);
    std::optional<uint32_t> realm;
    if (job.realm_present) realm = global_take_record(agent, job.realm_slot, kRootRealm);
    if (agent.termination_state != kTerminationRunning) return check_termination(agent);

    ScriptEntry entry(agent);
    RootScope scope(agent);
    bool pushed = false;
    if (realm) {
        ExecutionContext context;
        context.realm = *realm;
        push_execution_context(agent, context);
        pushed = true;
    }
    JsResult<> outcome;
    if (job.kind == kJobDeferredResolve) {
        // False lets the deferred resolution through on a promise that is already marked resolved
        // but still pending.
        promise_resolve_function(agent, promise.heap_index(), false, argument);
    } else if (job.kind == kJobResolveThenable) {
        outcome = run_thenable_job(agent, argument, then, promise.heap_index());
    } else if (job.kind == kJobFinalizationCleanup) {
        outcome = run_cleanup_job(agent, argument);
    } else {
        // The record is copied because the handler can create reactions, and a reference into the
        // table might not survive that.
        PromiseReactionRecord r =
            agent.heap.promises.reactions[HeapIndex<PromiseReactionKind>{*reaction}];
        // The derived promise must outlive the handler, which may collect.
        ScopedPromise derived_root;
        if (r.capability)
            derived_root = ScopedPromise::scope(agent, Promise::value_of(r.capability->promise));
        auto result = run_handler(agent, r, argument);
        if (r.capability) {
            uint32_t derived = derived_root.get(agent).heap_index();
            // The settle runs in the derived promise's realm: a job whose
            // handler has no realm (an absent handler, an internal one) has
            // no context of its own, and the reactions it queues need one.
            const bool settle_context = r.capability->realm != 0;
            // This context lies on top of the handler's, if there is one, and is popped before it,
            // so pushes and pops stay balanced on both paths.
            if (settle_context) {
                ExecutionContext context;
                context.realm = r.capability->realm;
                push_execution_context(agent, context);
            }
            if (result) {
                promise_resolve_function(agent, derived, r.capability->must_be_unresolved, *result);
            } else {
                // The derived promise may have been settled by someone else while the handler ran,
                // as the shared result of a race can be. promise_reject would panic then, so state
                // and mark are tested first.
                PromiseRecord& p = Promise::record(agent, derived);
                if (p.state == PromiseState::Pending &&
                    !(r.capability->must_be_unresolved && p.already_resolved))
                    promise_reject(agent, derived, result.error().value);
            }
            if (settle_context) pop_execution_context(agent);
        } else if (!result) {
            // Without a derived promise there is nothing to reject, so the error becomes the job's
            // own answer to the host.
            outcome = fail(result.error());
        }
    }
    if (pushed) pop_execution_context(agent);
    // A stop during the job's work (taken there, say, as the rejection of a
    // reaction's promise) is still the job's answer.
    if (agent.termination_state != kTerminationRunning) return check_termination(agent);
    return outcome;
}

}  // namespace korva
