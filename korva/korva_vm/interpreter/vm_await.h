#pragma once
// The engine's own promise resolution (no resolving functions, no script
// run in place), rejected promises made at once, and async-from-sync
// iteration: the next, return and throw steps over a synchronous iterator
// that answer promises of iterator results.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

struct PromiseCapability {
    // Resolves a pending promise with the semantics of the promise resolve
    // functions without running script: self-resolution rejects with
    // TypeError "Tried to resolve a promise with itself.", a non-object or
    // an object without a callable "then" fulfils, a callable "then" goes
    // to a thenable job. When "then" cannot be read without script (a
    // getter, a Proxy), the resolution is handed to a deferred-resolve job;
    // the already-resolved mark is set when that job is queued, so that a
    // later resolution honouring the mark cannot overtake it.
    static void resolve(Agent& agent, uint32_t promise, bool only_if_unresolved, Value resolution);
    // Rejects the promise when it is pending and not (with
    // `only_if_unresolved`) marked as already resolved.
    static void reject(Agent& agent, uint32_t promise, bool only_if_unresolved, Value reason);
};

// Sets the already-resolved mark of a pending promise (a settled one is a
// broken invariant).
void mark_promise_resolved(Agent& agent, uint32_t promise);
// A new promise, rejected with the reason.
Value create_rejected_promise(Agent& agent, Value reason);

// Async-from-sync iteration over the synchronous iterator `iterator`. Every
// script error becomes a rejection of the promise answered.
struct AsyncFromSync {
    // IteratorNext on the synchronous iterator, its result unwrapped.
    static Value next(Agent& agent, Value iterator, Value next_method,
                      std::optional<Value> argument);
    // Its "return" (none: {value, done: true}).
    static Value return_(Agent& agent, Value iterator, std::optional<Value> value);
    // Its "throw" (none: the iterator is closed and the promise rejected
    // with TypeError "Iterator protocol violation: no throw method found").
    static Value throw_(Agent& agent, Value iterator, Value error);
    // AsyncFromSyncIteratorContinuation: reads done and value of the
    // result, awaits the value and settles `promise` with {value, done};
    // with `close_on_rejection` a rejected value closes the iterator
    // (unless done).
    static Value continuation(Agent& agent, Value result, uint32_t promise, Value iterator,
                              bool close_on_rejection);
};

}  // namespace korva
