// Async generators over hand-made bodies in a real realm: requests queued
// before the body runs, settled in call order; the body's awaits; return and
// throw on generators that never started or have finished; a return that
// waits at a yield running the return path at once; the refusal of other
// this values; the queue across a collection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/tests/realm_jobs_fixture.h"
#include "korva/korva_vm/interpreter/vm_await.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/internal_get.h"

namespace korva {
namespace {

using I = bytecode::Instruction;
using testing_code::Code;

// start() makes a generator from a hand-made body, call() queues a request and answers its
// promise, and the jobs run only when a test calls turn() or drain(). Between these steps a test
// can therefore look at promises that are still pending.
struct AsyncGeneratorTest : RealmJobsFixture {
    // An async generator function; constant 0 is undefined.
    Value start(const Code& body, std::vector<Value> constants = {}) {
        // Undefined goes in front, so the constants a test passes are numbered from 1: start(c,
        // {q}) makes `q` constant 1.
        constants.insert(constants.begin(), Value::undefined());
        Value f = script_function(body, std::move(constants), 3);
        JsResult<Value> g = call_value(agent, f, Value::undefined(), {});
        EXPECT_TRUE(g);
        EXPECT_EQ(g->tag(), Tag::AsyncGenerator);
        return *g;
    }
    AsyncGeneratorState state(Value g) {
        return AsyncGeneratorState(
            agent.heap.generators.async_generators[HeapIndex<AsyncGeneratorKind>{g.heap_index()}]
                .state);
    }
    // Calls the realm's %AsyncGeneratorPrototype% method: its promise.
    Value call(std::string_view name, Value this_value,
               std::optional<Value> argument = std::nullopt) {
        // The method is taken from the realm's prototype and not looked up on `this_value`, so it
        // can also be called on values that are not async generators.
        Value m = get(record().async_generator_prototype, name);
        std::vector<Value> args;
        // Without an argument the list stays empty, which is not the same call as one that passes
        // undefined.
        if (argument) args.push_back(*argument);
        JsResult<Value> p = call_value(agent, m, this_value, args);
        // The call itself must not fail, even for a wrong this value: errors come back as a
        // rejected promise.
        EXPECT_TRUE(p) << name;
        EXPECT_EQ(p->tag(), Tag::Promise);
        return *p;
    }
    PromiseRecord& promise(Value p) { return Promise::record(agent, p.heap_index()); }
    Value read(Value object, std::string_view k) {
        auto v = Object::internal_get(agent, object, key(k), object);
        EXPECT_TRUE(v);
        // A failed read is reported above and gives the empty value, so the comparison in the
        // caller fails too instead of reading a missing result.
        return v ? *v : Value::empty();
    }
    void expect_result(Value p, Value value, bool done, const char* what) {
        // A fatal assertion leaves only this helper, and the test goes on after it. It also needs
        // the helper to return void.
        ASSERT_EQ(promise(p).state, PromiseState::Fulfilled) << what;
        Value r = promise(p).result;
        EXPECT_TRUE(read(r, "value").same_handle(value))
            << what << ": " << debug_value(agent, read(r, "value"));
        EXPECT_TRUE(read(r, "done").same_handle(Value::boolean(done))) << what;
    }
    void expect_rejected(Value p, Value reason, const char* what) {
        ASSERT_EQ(promise(p).state, PromiseState::Rejected) << what;
        EXPECT_TRUE(promise(p).result.same_handle(reason)) << what;
    }
    // Nothing settles this promise until the test does, so a body that awaits it stays where it is
    // for as long as the test needs.
    Value pending_promise() { return Promise::value_of(Promise::create(agent)); }
};

Code body_start() {
    // The code is moved out of the temporary while it is still alive. This opening yield answers
    // no request: in the first test the first next gets 1, the value of the yield after it.
    return std::move(Code{}.op(I::StoreConstant).u16(0).op(I::Yield));
}

// The compiler's yield in an async generator: the operand is awaited, then
// yielded; the return path awaits the returned value.
void yield_constant(Code& c, uint16_t k) {
    // When next resumes the body, the Jump after Yield runs and skips the return path. When return
    // resumes it, the body goes on behind the Jump's operand, at the Await, with the returned
    // value in the result register.
    c.op(I::StoreConstant).u16(k).op(I::Await).op(I::Yield).op(I::Jump);
    // Remembers where the Jump's operand is. The 0 written there holds the place until patch()
    // puts in the position behind the return path.
    uint32_t at = c.here();
    c.u32(0).op(I::Await).op(I::Return);
    c.patch(at, c.here());
}
void return_constant(Code& c, uint16_t k) {
    c.op(I::StoreConstant).u16(k).op(I::Await).op(I::Return);
}

TEST_F(AsyncGeneratorTest, RequestsQueuedAtOnceSettleInCallOrder) {
    Code c = body_start();
    yield_constant(c, 1);
    yield_constant(c, 2);
    return_constant(c, 3);
    Value g = start(c, {Value::integer(1), Value::integer(2), Value::integer(3)});
    Value p[4];
    // All four requests are made before any job runs, so the later ones have to wait in the queue.
    for (Value& q : p) q = call("next", g);
    // The first next ran the body at once up to its first await. The other three calls did not
    // disturb it.
    EXPECT_EQ(state(g), AsyncGeneratorState::ExecutingAwait);
    // The turn in which each promise settled never goes down.
    int settled[4] = {-1, -1, -1, -1};
    // The limit of 20 turns keeps the test from looping forever if jobs go on making new jobs.
    for (int turn_number = 0; turn_number < 20 && !jobs.empty(); ++turn_number) {
        turn();
        for (int i = 0; i < 4; ++i)
            if (settled[i] < 0 && promise(p[i]).state != PromiseState::Pending)
                settled[i] = turn_number;
    }
    // Equal turns are allowed, because several promises may settle in one. A later promise that
    // never settles keeps -1 and fails here against an earlier one that did.
    for (int i = 1; i < 4; ++i) EXPECT_LE(settled[i - 1], settled[i]) << i;
    expect_result(p[0], Value::integer(1), false, "first");
    expect_result(p[1], Value::integer(2), false, "second");
    expect_result(p[2], Value::integer(3), true, "third");
    // The body ended with the third request, so the fourth finds nothing left to run and gets
    // undefined with `done` true.
    expect_result(p[3], Value::undefined(), true, "fourth");
    EXPECT_EQ(state(g), AsyncGeneratorState::Completed);
    // No execution context of the body may stay on the stack after its many suspensions.
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

TEST_F(AsyncGeneratorTest, ABodyThatReturnsSettlesTheRequestsThatWait) {
    // await q; return 5;
    Value q = pending_promise();
    Code c = body_start();
    // The await of `q` holds the body, so that all three requests are waiting when it goes on.
    c.op(I::StoreConstant).u16(1).op(I::Await);
    c.op(I::StoreConstant).u16(2).op(I::Return);
    Value g = start(c, {q, Value::integer(5)});
    Value first = call("next", g);
    Value second = call("next", g);
    Value thrown = call("throw", g, Value::integer(9));
    EXPECT_EQ(promise(first).state, PromiseState::Pending);
    // The body overwrites the awaited 1 with constant 2, so the first promise has to give 5 and
    // not 1.
    promise_fulfill(agent, q.heap_index(), Value::integer(1));
    drain();
    expect_result(first, Value::integer(5), true, "the return");
    expect_result(second, Value::undefined(), true, "a waiting next");
    // Once the body has returned, each waiting request is settled by its own kind: next gets
    // undefined, while throw rejects with the reason it was given.
    expect_rejected(thrown, Value::integer(9), "a waiting throw");
    EXPECT_EQ(state(g), AsyncGeneratorState::Completed);
}

TEST_F(AsyncGeneratorTest, ReturnAndThrowOnANeverStartedGeneratorRunNoBody) {
    // A body that would yield 1 first.
    Code c = body_start();
    yield_constant(c, 1);
    return_constant(c, 0);
    Value returned = start(c, {Value::integer(1)});
    // If the body ran, the answer would be 1 with `done` false. Instead the argument itself is the
    // result.
    Value r = call("return", returned, Value::integer(7));
    EXPECT_EQ(promise(r).state, PromiseState::Pending);  // 7 is awaited first
    drain();
    expect_result(r, Value::integer(7), true, "return(7)");
    Value after = call("next", returned);
    // There is no drain() before this check: next on a completed generator answers with a promise
    // that is already settled.
    expect_result(after, Value::undefined(), true, "next after return");

    Value thrown_into = start(c, {Value::integer(1)});
    // Unlike return, throw awaits nothing, so its promise is rejected as soon as the call comes
    // back.
    Value t = call("throw", thrown_into, Value::integer(6));
    expect_rejected(t, Value::integer(6), "throw(6)");
    EXPECT_EQ(state(thrown_into), AsyncGeneratorState::Completed);
    Value next = call("next", thrown_into);
    expect_result(next, Value::undefined(), true, "next after throw");
    // Neither the throw nor the next after it may leave a job behind.
    EXPECT_TRUE(jobs.empty());
}

TEST_F(AsyncGeneratorTest, ReturnOfARejectedPromiseOnAFinishedGeneratorRejects) {
    Code c = body_start();
    return_constant(c, 0);
    Value g = start(c);
    // The body awaits its value before it returns, so it takes the drain() as well to complete the
    // generator.
    call("next", g);
    drain();
    ASSERT_EQ(state(g), AsyncGeneratorState::Completed);
    // The promise is awaited, so its reason 4 becomes the rejection. The result is not an object
    // with the promise as its value.
    Value r = call("return", g, create_rejected_promise(agent, Value::integer(4)));
    drain();
    expect_rejected(r, Value::integer(4), "return(rejected)");
    EXPECT_EQ(state(g), AsyncGeneratorState::Completed);
}

JsResult<Value> throwing_getter(Agent&, Value, std::span<Value>, Value) {
    // The number 13 is what the test later expects as the reason of the rejected return.
    return fail(JsError{Value::integer(13)});
}

TEST_F(AsyncGeneratorTest, AReturnOfAThenableWhoseThenThrowsRejectsAndLaterRequestsSettle) {
    Code c = body_start();
    return_constant(c, 0);
    Value g = start(c);
    // Awaiting this object reads its `then`, which runs the getter and fails, so the error comes
    // from setting up the await and not from a promise that rejects.
    Value thenable =
        OrdinaryObject::value_of(create_empty_object(agent, record().object_prototype));
    BuiltinFunctionRecord getter;
    getter.behaviour = throwing_getter;
    getter.realm = realm;
    PropertyDescriptor d;
    d.get = create_builtin_function(agent, getter);
    d.set = Value::undefined();
    d.enumerable = true;
    d.configurable = true;
    ASSERT_TRUE(PropertyStorage::set(agent, thenable.heap_index(), thenable, key("then"), d));
    Value returned = call("return", g, thenable);
    // A request made after the failing return must still be settled. If the queue stopped at the
    // error, this promise would stay pending.
    Value next = call("next", g);
    drain();
    expect_rejected(returned, Value::integer(13), "return(thenable)");
    expect_result(next, Value::undefined(), true, "the next after it");
    EXPECT_EQ(state(g), AsyncGeneratorState::Completed);
}

TEST_F(AsyncGeneratorTest, AReturnWaitingAtAYieldRunsTheReturnPathAtOnce) {
    // try { yield 1; } finally { yield 2; } return 3; the first yield's
    // return path keeps the value on the stack while the finally code
    // yields.
    Code c = body_start();
    // Written out by hand because the return path differs from the one yield_constant makes: it
    // runs finally code before it returns.
    c.op(I::StoreConstant).u16(1).op(I::Await).op(I::Yield).op(I::Jump);
    uint32_t to_normal = c.here();
    c.u32(0);
    // Saves the returned value, here 7, on the stack while the finally code yields 2 through the
    // result register. Store takes it back for the Await and Return below.
    c.op(I::Load);
    yield_constant(c, 2);
    c.op(I::Store).op(I::Await).op(I::Return);
    c.patch(to_normal, c.here());
    // The path for a normal resume, with its own copy of the finally code. This test does not take
    // it, so a result of 3 would show that the return was lost.
    yield_constant(c, 2);
    return_constant(c, 3);
    Value g = start(c, {Value::integer(1), Value::integer(2), Value::integer(3)});
    Value first = call("next", g);
    // Made while the body is still in its first await, so the return is already waiting when the
    // body yields 1.
    Value returned = call("return", g, Value::integer(7));
    drain();
    expect_result(first, Value::integer(1), false, "next");
    // The finally code's yield answers the return request.
    expect_result(returned, Value::integer(2), false, "return(7)");
    // Both requests are answered by now, so the generator rests at the finally code's yield until
    // the next call.
    EXPECT_EQ(state(g), AsyncGeneratorState::SuspendedYield);
    Value last = call("next", g);
    drain();
    expect_result(last, Value::integer(7), true, "next after the finally code");
}

TEST_F(AsyncGeneratorTest, AnAwaitedRejectionContinuesInTheCatch) {
    // try { await rejected; } catch (e) { yield e; }
    Code c = body_start();
    // The handler is set before the await and removed right after it, so it covers only the
    // awaited value.
    c.op(I::PushExceptionJumpTarget);
    uint32_t to_catch = c.here();
    c.u32(0);
    c.op(I::StoreConstant).u16(1).op(I::Await).op(I::PopExceptionJumpTarget);
    // The way without an error returns undefined with `done` true, so the result tells whether the
    // catch was taken.
    return_constant(c, 0);
    c.patch(to_catch, c.here());
    // On entry to the catch the reason is already in the result register, so it goes straight into
    // the await and yield without loading a constant.
    c.op(I::Await).op(I::Yield).op(I::Jump);
    uint32_t at = c.here();
    c.u32(0).op(I::Await).op(I::Return);
    c.patch(at, c.here());
    return_constant(c, 0);
    Value g = start(c, {create_rejected_promise(agent, Value::integer(8))});
    Value p = call("next", g);
    drain();
    expect_result(p, Value::integer(8), false, "the caught reason");
}

TEST_F(AsyncGeneratorTest, OtherThisValuesGetARejectedPromise) {
    Code c = body_start();
    return_constant(c, 0);
    Value sync_generator =
        call_value(agent, script_function(c, {Value::undefined()}, 2), Value::undefined(), {})
            .value();
    // A primitive, a plain object and a generator of the other kind. The last shows that being
    // some generator is not enough.
    const Value others[] = {Value::integer(1),
                            OrdinaryObject::value_of(create_empty_object(agent, Value::null())),
                            sync_generator};
    for (std::string_view name : {"next", "return", "throw"}) {
        for (Value other : others) {
            Value p = call(name, other, Value::integer(1));
            // Checked without running any jobs: the promise is already rejected when the method
            // returns it.
            ASSERT_EQ(promise(p).state, PromiseState::Rejected) << name;
            EXPECT_EQ(text(read(promise(p).result, "message")), "Not an async generator object")
                << name;
        }
    }
}

TEST_F(AsyncGeneratorTest, WaitingRequestsSurviveACollection) {
    Value q = pending_promise();
    Code c = body_start();
    // The body waits for `q` during the collection, so the throw made below is still in the queue
    // when objects move.
    c.op(I::StoreConstant).u16(1).op(I::Await);
    yield_constant(c, 0);
    return_constant(c, 0);
    // A collection can move objects, which leaves plain values outdated. What the test uses
    // afterwards is therefore held in scoped values and read again with get().
    RootScope scope(agent);
    ScopedValue g = ScopedValue::scope(agent, start(c, {q}));
    ScopedValue q_root = ScopedValue::scope(agent, q);
    ScopedValue first = ScopedValue::scope(agent, call("next", g.get(agent)));
    // Garbage made before the waiting request, so that its promise and
    // its heap-string argument move.
    for (int i = 0; i < 50; ++i) (void)Promise::create(agent);
    (void)String::from_str(agent, "a string that is garbage at once");
    // Only the promise is rooted here. Once the call is back, the reason string is kept by the
    // waiting request alone, so the collector has to find it there.
    ScopedValue second = ScopedValue::scope(
        agent, call("throw", g.get(agent), String::from_str(agent, "a reason kept by the queue")));
    // Without a collection that really took place, the checks below would prove nothing.
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    // Read through its root, because the local `q` still has the position from before the
    // collection.
    promise_fulfill(agent, q_root.get(agent).heap_index(), Value::integer(1));
    drain();
    expect_result(first.get(agent), Value::undefined(), false, "the yield");
    ASSERT_EQ(promise(second.get(agent)).state, PromiseState::Rejected);
    // Compared by text, as the test kept no handle to the string. The body has no handler at its
    // yield, so the thrown reason comes back as the rejection.
    EXPECT_EQ(text(promise(second.get(agent)).result), "a reason kept by the queue");
}

}  // namespace
}  // namespace korva
