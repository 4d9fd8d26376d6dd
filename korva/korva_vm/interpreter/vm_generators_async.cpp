// Async generators: the request queue, the runs of the body between its
// yields and awaits, the completion of requests and the draining of the
// queue once the body has finished.
#include <cstdio>
#include <optional>
#include <utility>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/vm_await.h"
#include "korva/korva_vm/interpreter/vm_generators.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/promise_operations.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

using State = AsyncGeneratorState;
using Completion = AsyncGeneratorCompletion;
using ScopedAsyncGenerator = Scoped<OneKind<uint8_t(Tag::AsyncGenerator)>>;
using ScopedExecutable = Scoped<OneKind<kRootExecutable>>;

// The body_kind that caller_realm demands of the function on the running context.
constexpr uint8_t kAsyncGeneratorBodyKind = 3;

AsyncGeneratorRecord& record(Agent& agent, uint32_t generator) {
    auto& generators = agent.heap.generators.async_generators;
    // Indexes start at 1, so 0 is refused and the last valid index equals the size.
    if (generator == 0 || generator > generators.size())
        panic("an async generator index outside the AsyncGenerator vector");
    return generators[HeapIndex<AsyncGeneratorKind>{generator}];
}
// Reads the index from the root at each call, so this is the form to use after a step that may
// have run code or collected.
AsyncGeneratorRecord& record(Agent& agent, const ScopedAsyncGenerator& slot) {
    return record(agent, slot.get(agent).heap_index());
}

State state_of(const AsyncGeneratorRecord& g) {
    // Checked before the cast, so the switches on State need no branch for a number outside the
    // enumeration.
    if (g.state > uint8_t(State::Completed)) panic("an async generator state outside 0..5");
    return State(g.state);
}

void set_state(AsyncGeneratorRecord& g, State s) {
    g.state = uint8_t(s);
}

// The same handler serves fulfilment and rejection; async_generator_reaction tells the two apart
// by its `rejected` argument and finds the generator by the index stored here.
PromiseReactionHandler reaction_of(uint32_t generator) {
    return PromiseReactionHandler{kHandlerAsyncGenerator, Value::empty(), generator};
}

// AsyncGeneratorCompleteStep: settles the oldest request.
void complete_step(Agent& agent, uint32_t generator, Completion kind, Value value, bool done,
                   std::optional<uint32_t> realm) {
    AsyncGeneratorRecord& g = record(agent, generator);
    if (g.queue.empty()) panic("an async generator completion step without a request");
    // The request is copied and removed before its promise is settled, so anything reached by the
    // settling already sees the next request in front.
    const AsyncGeneratorRequest request = g.queue.front();
    g.queue.pop_front();
    const bool honours = request.honours_resolved_mark != 0;
    if (kind == Completion::Throw) {
        PromiseCapability::reject(agent, request.promise, honours, value);
        return;
    }
    // A return request never settles as Return: its value is awaited or run through the body
    // first, and arrives here as Normal or Throw.
    if (kind == Completion::Return) panic("internal error: entered unreachable code");
    // Without a realm: the running one, or in a job that entered none the
    // generator's own.
    const uint32_t in_realm = realm                                   ? *realm
                              : agent.execution_context_stack.empty() ? g.realm
                                                                      : current_realm(agent);
    // A yield passes the realm of its caller explicitly. The other steps pass none, and after the
    // body's context was popped in a job the stack can be empty, which is when the generator's own
    // realm is used.
    JsResult<Value> result = create_iter_result_object(agent, in_realm, value, done);
    if (!result) panic("an async generator could not make its iterator result");
    PromiseCapability::resolve(agent, request.promise, honours, *result);
}

// AsyncGenerator::start_draining.
void start_draining(AsyncGeneratorRecord& g) {
    // A suspended generator still holds a frame that will not run again, so it is dropped here.
    // For Executing, run_body has already taken the frame out, and a completed generator has none
    // left.
    switch (state_of(g)) {
        case State::SuspendedStart:
        case State::SuspendedYield:
            g.context.reset();
            g.vm.reset();
            break;
        case State::Executing:
        case State::Completed:
            break;
        // While awaiting, a registered reaction is still going to continue the body, so its frame
        // must not be given up; while draining, another pass is already responsible for the queue.
        case State::ExecutingAwait:
        case State::DrainingQueue:
            panic("an async generator cannot start draining while it awaits or drains");
    }
    set_state(g, State::DrainingQueue);
}

// Declared ahead because await_return and drain_queue call each other: a return request stops the
// draining, and a failed await resumes it.
void drain_queue(Agent& agent, const ScopedAsyncGenerator& slot);

// AsyncGeneratorAwaitReturn: awaits the front return request's value.
void await_return(Agent& agent, const ScopedAsyncGenerator& slot) {
    {
        // The block keeps this reference from outliving the check; promise_resolve below may run
        // code, and the record is fetched afresh for it.
        AsyncGeneratorRecord& g = record(agent, slot);
        if (state_of(g) != State::DrainingQueue || g.queue.empty() ||
            g.queue.front().completion != Completion::Return)
            panic("an async generator awaits a return without a return request in front");
    }
    JsResult<Value> promise = promise_resolve(agent, record(agent, slot).queue.front().value);
    // Read from the root only after promise_resolve, so the index given to the reactions is the
    // current one.
    const uint32_t generator = slot.get(agent).heap_index();
    if (!promise) {
        // When the value cannot be turned into a promise, no reaction will ever come. The request
        // is rejected here and the draining goes on at once, or the requests behind it would wait
        // forever.
        complete_step(agent, generator, Completion::Throw, promise.error().value, true,
                      std::nullopt);
        drain_queue(agent, slot);
        return;
    }
    // The request stays at the front and the state stays DrainingQueue until
    // async_generator_reaction settles it.
    perform_promise_then(agent, promise->heap_index(), reaction_of(generator),
                         reaction_of(generator), std::nullopt);
}

// AsyncGeneratorDrainQueue: settles what waits once the body has finished.
void drain_queue(Agent& agent, const ScopedAsyncGenerator& slot) {
    // For a queue of next, throw(e), return(5), next: the first resolves to {undefined, done:
    // true}, the second rejects with e, and the third awaits 5 and leaves the loop. Its reaction
    // settles it with {5, done: true} and calls here again for the last next, after which the
    // generator is Completed.
    for (;;) {
        const uint32_t generator = slot.get(agent).heap_index();
        AsyncGeneratorRecord& g = record(agent, generator);
        if (state_of(g) != State::DrainingQueue)
            panic("an async generator drains its queue in another state");
        if (g.queue.empty()) {
            set_state(g, State::Completed);
            return;
        }
        // A copy, because complete_step removes the entry it is taken from.
        const AsyncGeneratorRequest front = g.queue.front();
        switch (front.completion) {
            case Completion::Return:
                // Leaves without touching the requests behind: await_return has either registered
                // the reaction that continues the draining or already finished it through its own
                // call.
                await_return(agent, slot);
                return;
            case Completion::Normal:
                complete_step(agent, generator, Completion::Normal, Value::undefined(), true,
                              std::nullopt);
                break;
            case Completion::Throw:
                complete_step(agent, generator, Completion::Throw, front.value, true, std::nullopt);
                break;
        }
    }
}

ExecutionResult resume_frame(Agent& agent, uint32_t executable, SuspendedVm frame, Completion kind,
                             Value value) {
    switch (kind) {
        case Completion::Normal:
            // Traced here because resume_with_value prints nothing, while the throw and return
            // resumptions write their own line.
            if (agent.trace) std::fputs("Resuming function with value\n\n", stderr);
            return SuspendedRun::resume_with_value(agent, executable, std::move(frame), value);
        case Completion::Throw:
            return SuspendedRun::resume_throw(agent, executable, std::move(frame), value);
        case Completion::Return:
            return SuspendedRun::resume_return(agent, executable, std::move(frame), value);
    }
    panic("internal error: entered unreachable code");
}

// The previous realm of a yield: the realm of the context below the body's.
uint32_t caller_realm(Agent& agent) {
    auto& stack = agent.execution_context_stack;
    // With a stack of caller and body, the caller's realm is answered. The body's context must
    // therefore still be on top when this is called.
    if (stack.size() < 2) panic("an async generator yields without a caller context");
    const ExecutionContext& running = stack.back();
    if (running.function.tag() != Tag::ECMAScriptFunction ||
        agent.heap.functions
                .ecmascript[HeapIndex<ECMAScriptFunctionKind>{running.function.heap_index()}]
                .body_kind != kAsyncGeneratorBodyKind)
        panic("an async generator yields outside an async generator body");
    return stack[stack.size() - 2].realm;
}

// AsyncGenerator::handle_execution_result with AsyncGeneratorYield folded
// in: acts on each outcome of the body, whose context is on top of the
// stack, and keeps running it while requests wait at a yield.
void continue_body(Agent& agent, const ScopedAsyncGenerator& slot, uint32_t executable,
                   ExecutionResult result) {
    // Only a yield with another request waiting goes round again; each other outcome returns.
    for (;;) {
        switch (result.kind) {
            case ExecutionResultKind::Return:
            case ExecutionResultKind::Throw: {
                if (agent.execution_context_stack.empty())
                    panic("an async generator run left no context to pop");
                // Popped before the request is settled, so complete_step picks the realm of
                // whoever is running below the body, not the body's own.
                pop_execution_context(agent);
                const uint32_t generator = slot.get(agent).heap_index();
                // Draining starts before the settling: a request that arrives meanwhile finds
                // DrainingQueue and is just queued, and drain_queue, which insists on that state,
                // picks it up afterwards.
                start_draining(record(agent, generator));
                // The end of the body settles one request: `return 9` resolves the oldest with {9,
                // done: true} and an uncaught error rejects it. Whatever is still queued is left
                // to drain_queue.
                complete_step(agent, generator,
                              result.kind == ExecutionResultKind::Return ? Completion::Normal
                                                                         : Completion::Throw,
                              result.value, true, std::nullopt);
                drain_queue(agent, slot);
                return;
            }
            case ExecutionResultKind::Await: {
                if (agent.execution_context_stack.empty())
                    panic("an async generator run left no context to pop");
                // Kept before the pop, since the record needs the context as the body left it in
                // order to push it again later.
                ExecutionContext context = running_context(agent);
                pop_execution_context(agent);
                const uint32_t generator = slot.get(agent).heap_index();
                AsyncGeneratorRecord& g = record(agent, generator);
                if (state_of(g) != State::Executing)
                    panic("an async generator awaits while not executing");
                // State, context and frame are all in the record before the reaction is
                // registered, because the reaction resumes from the record alone. The request
                // being served stays queued across the await.
                set_state(g, State::ExecutingAwait);
                g.context = context;
                g.vm = std::move(result.suspended);
                g.await_marker = 0;
                perform_promise_then(agent, result.value.heap_index(), reaction_of(generator),
                                     reaction_of(generator), std::nullopt);
                return;
            }
            case ExecutionResultKind::Yield: {
                // Taken first, while the body's context is still on top and the caller's directly
                // below it.
                const uint32_t realm = caller_realm(agent);
                const uint32_t generator = slot.get(agent).heap_index();
                complete_step(agent, generator, Completion::Normal, result.value, false, realm);
                // Looked up only after complete_step, whose settling can have changed the queue.
                AsyncGeneratorRecord& g = record(agent, generator);
                if (!g.queue.empty()) {
                    // A request waits: the body goes on without suspending.
                    const AsyncGeneratorRequest front = g.queue.front();
                    // The state stays Executing and the context stays pushed, so neither is saved
                    // nor restored. With two next() calls queued and a body yielding 1 and then 2,
                    // the first yield settles the first call and comes through here; the second
                    // yield settles the other, finds the queue empty and suspends.
                    result = resume_frame(agent, executable, std::move(result.suspended),
                                          front.completion, front.value);
                    continue;
                }
                ExecutionContext context = running_context(agent);
                pop_execution_context(agent);
                AsyncGeneratorRecord& again = record(agent, slot);
                if (state_of(again) != State::Executing)
                    panic("an async generator yields while not executing");
                // With no request left, the record gets back all that run_body took out of it, and
                // only then is marked SuspendedYield, the state from which a later call may resume
                // it.
                again.context = context;
                again.vm = std::move(result.suspended);
                set_state(again, State::SuspendedYield);
                return;
            }
        }
    }
}

// Takes the saved context and frame out of the record, pushes the context
// and runs the body with the completion until it suspends or finishes.
void run_body(Agent& agent, const ScopedAsyncGenerator& slot, Completion kind, Value value) {
    AsyncGeneratorRecord& g = record(agent, slot);
    if (!g.context) panic("a suspended async generator has its execution context");
    // Marked before the body runs, so calls made on this generator from inside the body only join
    // the queue instead of entering it a second time.
    set_state(g, State::Executing);
    ExecutionContext context = *g.context;
    g.context.reset();
    // The frame has a single owner: it leaves the record here and comes back through continue_body
    // if the body suspends, or is gone once the body ends.
    SuspendedVm frame = std::move(g.vm);
    g.vm = nullptr;
    const uint32_t executable = g.executable;
    if (executable == 0) panic("an async generator without its Executable");
    RootScope scope(agent);
    // The Executable must stay rooted for the whole run, as the resuming functions require of
    // their caller; this covers the further resumptions inside continue_body too.
    ScopedExecutable::scope_record(agent, kRootExecutable, executable);
    ScopedValue value_root = ScopedValue::scope(agent, value);
    push_execution_context(agent, context);
    ScriptEntry entry(agent);
    ExecutionResult result =
        resume_frame(agent, executable, std::move(frame), kind, value_root.get(agent));
    // Popping the context is left to continue_body, as it must first copy it when the body
    // suspends.
    continue_body(agent, slot, executable, std::move(result));
}

// AsyncGeneratorResume.
void resume(Agent& agent, const ScopedAsyncGenerator& slot, Completion kind, Value value) {
    // Guards the calls from the prototype methods. An await is continued through run_body
    // directly, because its state, ExecutingAwait, would be refused here.
    State s = state_of(record(agent, slot));
    if (s != State::SuspendedStart && s != State::SuspendedYield)
        panic("an async generator resumed while it is not suspended");
    run_body(agent, slot, kind, value);
}

void enqueue(Agent& agent, const ScopedAsyncGenerator& slot, Completion kind, Value value,
             uint32_t promise) {
    // Added at the back while complete_step takes from the front, so promises are settled in the
    // order of the calls. The trailing 1 is the mark that complete_step hands to the promise as
    // `honours`.
    record(agent, slot).queue.push_back(AsyncGeneratorRequest{kind, value, promise, 1});
}

// In these states something else will get to the request: the running body at its next yield or
// end, the pending reaction, or the draining. The caller just returns its promise.
bool waits_in_queue(State s) {
    return s == State::Executing || s == State::ExecutingAwait || s == State::DrainingQueue;
}

// The opening the three methods share: the promise they answer, rooted, and
// the generator when this is one (else the promise is rejected).
struct Request {
    ScopedPromise promise;
    // Empty when the this value was no async generator; the promise is then already rejected and
    // the caller has only to return it.
    std::optional<ScopedAsyncGenerator> generator;
    Value value = Value::undefined();

    // Read through the root at each use, so an index is not carried across steps that may collect.
    uint32_t promise_index(Agent& agent) const { return promise.get(agent).heap_index(); }
};

Request open_request(Agent& agent, Value this_value, std::span<Value> arguments) {
    Request r;
    r.promise = ScopedPromise::scope(agent, Promise::value_of(Promise::create(agent)));
    r.value = arguments.empty() ? Value::undefined() : arguments[0];
    if (this_value.tag() != Tag::AsyncGenerator) {
        Value error = create_exception_with_static_message(agent, ExceptionType::TypeError,
                                                           "Not an async generator object");
        // A wrong this value is not thrown: the caller still gets a promise, and the TypeError
        // shows up as its rejection.
        promise_reject(agent, r.promise_index(agent), error);
        return r;
    }
    r.generator = ScopedAsyncGenerator::scope(agent, this_value);
    return r;
}

}  // namespace

JsResult<Value> async_generator_prototype_next(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    RootScope scope(agent);
    Request r = open_request(agent, this_value, arguments);
    if (!r.generator) return r.promise.get(agent);
    const ScopedAsyncGenerator& slot = *r.generator;
    const State s = state_of(record(agent, slot));
    // Nothing is left to run or to wait for, so the promise is resolved directly with {undefined,
    // done: true} and the queue stays empty.
    if (s == State::Completed) {
        JsResult<Value> done =
            create_iter_result_object(agent, current_realm(agent), Value::undefined(), true);
        KORVA_RETURN_IF_ERROR(done);
        promise_resolve_function(agent, r.promise_index(agent), true, *done);
        return r.promise.get(agent);
    }
    // Queued even when the body can run at once, because complete_step settles the front of the
    // queue and panics when there is none.
    enqueue(agent, slot, Completion::Normal, r.value, r.promise_index(agent));
    if (s == State::SuspendedStart || s == State::SuspendedYield) {
        resume(agent, slot, Completion::Normal, r.value);
    } else if (!waits_in_queue(s)) {
        panic("internal error: entered unreachable code");
    }
    return r.promise.get(agent);
}

JsResult<Value> async_generator_prototype_return(Agent& agent, Value this_value,
                                                 std::span<Value> arguments, Value) {
    RootScope scope(agent);
    Request r = open_request(agent, this_value, arguments);
    if (!r.generator) return r.promise.get(agent);
    const ScopedAsyncGenerator& slot = *r.generator;
    const State s = state_of(record(agent, slot));
    enqueue(agent, slot, Completion::Return, r.value, r.promise_index(agent));
    // A completed generator goes back to DrainingQueue here, since the value must be awaited
    // first: return(p) with p fulfilling to 3 resolves to {3, done: true}, and drain_queue then
    // sets Completed again. A generator that never started takes the same way without running its
    // body.
    if (s == State::SuspendedStart || s == State::Completed) {
        start_draining(record(agent, slot));
        await_return(agent, slot);
    } else if (s == State::SuspendedYield) {
        // Suspended at a yield, the body has to run so that its finally blocks see the return. In
        // the remaining states the queued request waits its turn.
        resume(agent, slot, Completion::Return, r.value);
    }
    return r.promise.get(agent);
}

JsResult<Value> async_generator_prototype_throw(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    RootScope scope(agent);
    Request r = open_request(agent, this_value, arguments);
    if (!r.generator) return r.promise.get(agent);
    const ScopedAsyncGenerator& slot = *r.generator;
    AsyncGeneratorRecord& g = record(agent, slot);
    State s = state_of(g);
    if (s == State::SuspendedStart) {
        // Never started: the body never runs.
        g.context.reset();
        g.vm.reset();
        set_state(g, State::Completed);
        s = State::Completed;
    }
    if (s == State::Completed) {
        // Unlike a return value, the thrown value is not awaited, so the promise is rejected at
        // once and no request is queued.
        PromiseCapability::reject(agent, r.promise_index(agent), true, r.value);
        return r.promise.get(agent);
    }
    enqueue(agent, slot, Completion::Throw, r.value, r.promise_index(agent));
    // The error is thrown at the yield where the body stopped, and a handler there may catch it
    // and carry on; the request is then settled by the next yield or the end of the body.
    if (s == State::SuspendedYield) {
        resume(agent, slot, Completion::Throw, r.value);
    } else if (!waits_in_queue(s)) {
        panic("internal error: entered unreachable code");
    }
    return r.promise.get(agent);
}

void async_generator_reaction(Agent& agent, uint32_t generator, Value argument, bool rejected) {
    RootScope scope(agent);
    // Rooted before anything else happens, since both continuations below find the record again
    // through this slot.
    ScopedAsyncGenerator slot =
        ScopedAsyncGenerator::scope(agent, Value::heap(Tag::AsyncGenerator, generator));
    switch (state_of(record(agent, generator))) {
        case State::DrainingQueue:
            // The awaited value of the return request in front.
            complete_step(agent, generator, rejected ? Completion::Throw : Completion::Normal,
                          argument, true, std::nullopt);
            // The settled request was blocking those behind it, so the draining continues from the
            // next one.
            drain_queue(agent, slot);
            return;
        case State::ExecutingAwait:
            // A rejected await becomes an error thrown at the await inside the body; a fulfilled
            // one makes the argument the result of the await.
            run_body(agent, slot, rejected ? Completion::Throw : Completion::Normal, argument);
            return;
        default:
            panic("an async generator reaction for a generator that does not await");
    }
}

}  // namespace korva
