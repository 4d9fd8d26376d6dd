#pragma once
// Promise settlement and promise jobs: fulfilling and rejecting a pending
// promise, the resolve step of a resolving pair, attaching reactions
// (PerformPromiseThen), making a reaction job for the host's queue, and
// running one.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/promise_records.h"
#include "korva/korva_vm/gc/roots.h"

namespace korva {

inline constexpr uint32_t kJobDeferredResolve = 0;
inline constexpr uint32_t kJobResolveThenable = 1;
inline constexpr uint32_t kJobPromiseReaction = 2;
inline constexpr uint32_t kJobFinalizationCleanup = 3;

// A pending promise job; everything it refers to is rooted in
// `global_roots` until it runs. A reaction job (kind 2) passes `argument`
// to the reaction's handler; a thenable job (kind 1) calls `then_function`
// on the thenable `argument` with the resolving pair of `promise`; a
// deferred resolve (kind 0) resolves `promise` with `argument` through the
// full resolve steps, not honouring the already-resolved mark. A
// cleanup job (kind 3, made by the collector) holds its registry in
// `argument`.
struct Job {
    uint32_t realm_present = 0;
    uint32_t realm_slot = 0;  // global root of kind 132
    uint32_t kind = kJobPromiseReaction;
    GlobalValue argument;
    uint32_t reaction_slot = 0;  // global root of kind 130
    GlobalValue then_function;
    GlobalValue promise;
};

struct Promise {
    // A new pending promise (`Promise::create`).
    static uint32_t create(Agent& agent);
    static Value value_of(uint32_t promise) { return Value::heap(Tag::Promise, promise); }
    static PromiseRecord& record(Agent& agent, uint32_t promise);
};

uint32_t create_promise_reaction(Agent& agent, PromiseReactionRecord record);

// PromiseCapability::settle: fulfils a pending promise and hands a job for
// each fulfil reaction to the host, in registration order.
void promise_fulfill(Agent& agent, uint32_t promise, Value value);
// Rejects a pending promise (reports an unhandled rejection to the host
// tracker) and hands a job for each reject reaction to the host.
void promise_reject(Agent& agent, uint32_t promise, Value reason);
// The resolve step of a resolving pair: self-resolution rejects with
// TypeError "Tried to resolve a promise with itself.", a thenable is
// followed through a job, other values fulfil.
void promise_resolve_function(Agent& agent, uint32_t promise, bool must_be_unresolved,
                              Value resolution);

// The resolving pair of a promise (resolve first).
struct ResolvingFunctions {
    Value resolve;
    Value reject;
};
ResolvingFunctions create_resolving_functions(Agent& agent, uint32_t promise,
                                              bool must_be_unresolved);

// The thenable job of `promise` (kind 1, with the then function's realm;
// not queued).
Job new_promise_resolve_thenable_job(Agent& agent, uint32_t promise, Value thenable, Value then);
// Hands a job to the host's queue.
void enqueue_job(Agent& agent, const Job& job);

// A reaction job for the reaction and its argument (not queued).
Job enqueue_promise_reaction_job(Agent& agent, uint32_t reaction, Value argument);
// PerformPromiseThen: never runs script.
void perform_promise_then(Agent& agent, uint32_t promise, PromiseReactionHandler on_fulfilled,
                          PromiseReactionHandler on_rejected,
                          std::optional<PromiseCapabilityRecord> capability);

// Runs one job and takes its roots back. A terminated agent answers the
// termination error without running anything; a job during which the agent
// was stopped answers it after its work.
JsResult<> run_job(Agent& agent, const Job& job);

}  // namespace korva
