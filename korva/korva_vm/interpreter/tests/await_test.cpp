// Promise resolution without resolving functions (with the deferred form
// for a "then" that needs script), the job order of async functions that
// await promises and thenables, and async-from-sync iteration over a
// synchronous iterator of promises and plain values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_await.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/interpreter/tests/realm_jobs_fixture.h"

namespace korva {
namespace {

using I = bytecode::Instruction;
using testing_code::Code;

// What the native functions of a test saw and do.
struct Natives {
    int then_calls = 0;
    int getter_calls = 0;
    int returns = 0;
    bool getter_throws = false;
    std::vector<Value> items;  // what the synchronous iterator's next gives, in order
    size_t at = 0;
    bool next_throws = false;
    Value return_answer = Value::undefined();
    Value error = Value::empty();
    static Natives& now() {
        static Natives n;
        return n;
    }
};

JsResult<Value> then_resolving_with_ten(Agent& agent, Value, std::span<Value> args, Value) {
    ++Natives::now().then_calls;
    Value ten = Value::integer(10);
    return call_value(agent, args[0], Value::undefined(), std::span<Value>(&ten, 1));
}

JsResult<Value> then_getter(Agent&, Value, std::span<Value>, Value) {
    ++Natives::now().getter_calls;
    if (Natives::now().getter_throws) return fail(JsError{Value::integer(13)});
    return Value::integer(42);  // not callable: the resolution fulfils
}

JsResult<Value> sync_next(Agent& agent, Value, std::span<Value>, Value) {
    Natives& n = Natives::now();
    if (n.next_throws) return fail(JsError{Value::integer(66)});
    if (n.at >= n.items.size())
        return create_iter_result_object(agent, current_realm(agent), Value::undefined(), true);
    return create_iter_result_object(agent, current_realm(agent), n.items[n.at++], false);
}

JsResult<Value> sync_return(Agent&, Value, std::span<Value>, Value) {
    ++Natives::now().returns;
    return Natives::now().return_answer;
}

struct PromiseResolutionTest : RealmJobsFixture {
    void SetUp() override {
        Natives::now() = Natives{};
        RealmJobsFixture::SetUp();
    }

    Value builtin(BuiltinBehaviour behaviour) {
        BuiltinFunctionRecord r;
        r.behaviour = behaviour;
        r.realm = realm;
        return create_builtin_function(agent, r);
    }
    Value object() {
        return OrdinaryObject::value_of(create_empty_object(agent, record().object_prototype));
    }
    void define(Value o, std::string_view k, Value v) {
        ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, key(k),
                                         PropertyDescriptor::data(v, true, true, true)));
    }
    void define_getter(Value o, std::string_view k, Value getter) {
        PropertyDescriptor d;
        d.get = getter;
        d.set = Value::undefined();
        d.enumerable = true;
        d.configurable = true;
        ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, key(k), d));
    }
    PromiseRecord& promise(Value p) { return Promise::record(agent, p.heap_index()); }
    Value fulfilled(Value v) {
        Value p = Promise::value_of(Promise::create(agent));
        promise_fulfill(agent, p.heap_index(), v);
        return p;
    }
    Value read(Value object, std::string_view k) {
        auto v = Object::internal_get(agent, object, key(k), object);
        EXPECT_TRUE(v);
        return v ? *v : Value::empty();
    }
    std::string message(Value error) { return text(read(error, "message")); }
    // A promise fulfilled with an iterator result {value, done}.
    void expect_result(Value p, Value value, bool done) {
        ASSERT_EQ(promise(p).state, PromiseState::Fulfilled);
        Value r = promise(p).result;
        EXPECT_TRUE(read(r, "value").same_handle(value))
            << text_for_message(agent, read(r, "value"));
        EXPECT_TRUE(read(r, "done").same_handle(Value::boolean(done)));
    }
};

// --- promise resolution -------------------------------------------------------------

TEST_F(PromiseResolutionTest, ResolutionsThatNeedNoScriptSettleAtOnce) {
    Value plain = object();
    Value then_not_callable = object();
    define(then_not_callable, "then", Value::integer(42));
    struct Case {
        const char* what;
        Value resolution;  // empty: the promise itself
        PromiseState state;
    } cases[] = {
        {"a number", Value::integer(42), PromiseState::Fulfilled},
        {"an object without then", plain, PromiseState::Fulfilled},
        {"then is 42", then_not_callable, PromiseState::Fulfilled},
        {"itself", Value::empty(), PromiseState::Rejected},
    };
    for (const Case& c : cases) {
        Value p = Promise::value_of(Promise::create(agent));
        Value resolution = c.resolution.is_empty() ? p : c.resolution;
        PromiseCapability::resolve(agent, p.heap_index(), true, resolution);
        EXPECT_EQ(promise(p).state, c.state) << c.what;
        EXPECT_TRUE(promise(p).already_resolved) << c.what;
        EXPECT_TRUE(jobs.empty()) << c.what;
        if (c.state == PromiseState::Fulfilled) {
            EXPECT_TRUE(promise(p).result.same_handle(resolution)) << c.what;
        } else {
            EXPECT_EQ(message(promise(p).result), "Tried to resolve a promise with itself.");
        }
    }
}

TEST_F(PromiseResolutionTest, AThenableIsCalledOnlyFromAJob) {
    Value thenable = object();
    define(thenable, "then", builtin(then_resolving_with_ten));
    Value p = Promise::value_of(Promise::create(agent));
    PromiseCapability::resolve(agent, p.heap_index(), true, thenable);
    EXPECT_EQ(Natives::now().then_calls, 0);
    EXPECT_EQ(promise(p).state, PromiseState::Pending);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, kJobResolveThenable);
    drain();
    EXPECT_EQ(Natives::now().then_calls, 1);
    ASSERT_EQ(promise(p).state, PromiseState::Fulfilled);
    EXPECT_EQ(promise(p).result.signed_payload(), 10);
}

TEST_F(PromiseResolutionTest, TheAlreadyResolvedMarkIsHonouredOnlyWhenAsked) {
    for (bool only_if_unresolved : {true, false}) {
        Value p = Promise::value_of(Promise::create(agent));
        mark_promise_resolved(agent, p.heap_index());
        PromiseCapability::resolve(agent, p.heap_index(), only_if_unresolved, Value::integer(3));
        EXPECT_EQ(promise(p).state,
                  only_if_unresolved ? PromiseState::Pending : PromiseState::Fulfilled);
        PromiseCapability::reject(agent, p.heap_index(), true,
                                  Value::integer(4));  // settled or marked: nothing
        EXPECT_NE(promise(p).state, PromiseState::Rejected);
    }
}

TEST_F(PromiseResolutionTest, AThenGetterIsReadByTheDeferredJobAndTheFirstResolutionWins) {
    for (bool throws : {false, true}) {
        Natives::now() = Natives{};
        Natives::now().getter_throws = throws;
        Value resolution = object();
        define_getter(resolution, "then", builtin(then_getter));
        Value p = Promise::value_of(Promise::create(agent));
        PromiseCapability::resolve(agent, p.heap_index(), true, resolution);
        EXPECT_EQ(Natives::now().getter_calls, 0);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].kind, kJobDeferredResolve);
        // The mark is set with the job queued: a later resolution or
        // rejection that honours it cannot overtake the first.
        EXPECT_TRUE(promise(p).already_resolved);
        PromiseCapability::resolve(agent, p.heap_index(), true, Value::integer(5));
        PromiseCapability::reject(agent, p.heap_index(), true, Value::integer(6));
        EXPECT_EQ(promise(p).state, PromiseState::Pending);
        drain();
        EXPECT_EQ(Natives::now().getter_calls, 1);
        if (throws) {
            ASSERT_EQ(promise(p).state, PromiseState::Rejected);
            EXPECT_EQ(promise(p).result.signed_payload(), 13);
        } else {
            ASSERT_EQ(promise(p).state, PromiseState::Fulfilled);
            EXPECT_TRUE(promise(p).result.same_handle(resolution));
        }
    }
}

// --- async functions --------------------------------------------------------------

struct AsyncFunctionTest : PromiseResolutionTest {
    // async function () { return await <constant 0>; }
    Value start(Value awaited) {
        Code c;
        c.op(I::StoreConstant).u16(0).op(I::Await).op(I::Return);
        Value function = script_function(c, {awaited}, 1);
        JsResult<Value> p = call_value(agent, function, Value::undefined(), {});
        EXPECT_TRUE(p);
        EXPECT_EQ(p->tag(), Tag::Promise);
        return *p;
    }
};

TEST_F(AsyncFunctionTest, AwaitsResumeInJobOrderAThenableTwoTurnsLater) {
    Value thenable = object();
    define(thenable, "then", builtin(then_resolving_with_ten));
    Value rejected = Promise::value_of(Promise::create(agent));
    // Started in this order: a thenable, a fulfilled promise, a number and
    // a promise rejected after the starts.
    Value by_thenable = start(thenable);
    Value by_promise = start(fulfilled(Value::integer(20)));
    Value by_number = start(Value::integer(30));
    Value by_rejection = start(rejected);
    promise_reject(agent, rejected.heap_index(), Value::integer(40));
    for (Value p : {by_thenable, by_promise, by_number, by_rejection})
        EXPECT_EQ(promise(p).state, PromiseState::Pending);
    EXPECT_EQ(Natives::now().then_calls, 0);
    // First turn: the thenable's then runs; the others resume.
    turn();
    EXPECT_EQ(Natives::now().then_calls, 1);
    EXPECT_EQ(promise(by_thenable).state, PromiseState::Pending);
    ASSERT_EQ(promise(by_promise).state, PromiseState::Fulfilled);
    EXPECT_EQ(promise(by_promise).result.signed_payload(), 20);
    ASSERT_EQ(promise(by_number).state, PromiseState::Fulfilled);
    EXPECT_EQ(promise(by_number).result.signed_payload(), 30);
    ASSERT_EQ(promise(by_rejection).state, PromiseState::Rejected);
    EXPECT_EQ(promise(by_rejection).result.signed_payload(), 40);
    // Second turn: the thenable's resolution resumes its function.
    turn();
    ASSERT_EQ(promise(by_thenable).state, PromiseState::Fulfilled);
    EXPECT_EQ(promise(by_thenable).result.signed_payload(), 10);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

// --- async-from-sync iteration --------------------------------------------------------

struct AsyncFromSyncTest : PromiseResolutionTest {
    Value iterator;
    Value next_method;
    void SetUp() override {
        PromiseResolutionTest::SetUp();
        iterator = object();
        next_method = builtin(sync_next);
        define(iterator, "next", next_method);
    }
    void with_return() { define(iterator, "return", builtin(sync_return)); }
    Value rejected(Value reason) { return create_rejected_promise(agent, reason); }
    Value step() { return AsyncFromSync::next(agent, iterator, next_method, std::nullopt); }
};

TEST_F(AsyncFromSyncTest, PromisesAmongTheValuesAreUnwrapped) {
    Natives::now().items = {fulfilled(Value::integer(1)), Value::integer(2)};
    Value first = step();
    Value second = step();
    Value last = step();
    drain();
    expect_result(first, Value::integer(1), false);
    expect_result(second, Value::integer(2), false);
    expect_result(last, Value::undefined(), true);
}

TEST_F(AsyncFromSyncTest, ARejectedValueClosesTheIteratorAndRejectsTheStep) {
    with_return();
    Natives::now().items = {rejected(Value::integer(7))};
    Value p = step();
    drain();
    EXPECT_EQ(Natives::now().returns, 1);
    ASSERT_EQ(promise(p).state, PromiseState::Rejected);
    EXPECT_EQ(promise(p).result.signed_payload(), 7);
}

TEST_F(AsyncFromSyncTest, TheClosingReactionKeepsItsIteratorAcrossACollection) {
    // Garbage made before the iterator, so that the collection moves it;
    // after the step only the pending reaction keeps it.
    for (int i = 0; i < 20; ++i) (void)object();
    iterator = object();
    next_method = builtin(sync_next);
    define(iterator, "next", next_method);
    with_return();
    RootScope scope(agent);
    ScopedValue awaited = ScopedValue::scope(agent, Promise::value_of(Promise::create(agent)));
    Natives::now().items = {awaited.get(agent)};
    ScopedValue p = ScopedValue::scope(agent, step());
    iterator = Value::undefined();
    next_method = Value::undefined();
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    promise_reject(agent, awaited.get(agent).heap_index(), Value::integer(7));
    drain();
    EXPECT_EQ(Natives::now().returns, 1);
    ASSERT_EQ(promise(p.get(agent)).state, PromiseState::Rejected);
    EXPECT_EQ(promise(p.get(agent)).result.signed_payload(), 7);
}

TEST_F(AsyncFromSyncTest, AThrowingNextRejectsWithoutClosing) {
    with_return();
    Natives::now().next_throws = true;
    Value p = step();
    ASSERT_EQ(promise(p).state, PromiseState::Rejected);
    EXPECT_EQ(promise(p).result.signed_payload(), 66);
    EXPECT_EQ(Natives::now().returns, 0);
}

TEST_F(AsyncFromSyncTest, AThrowingDoneGetterRejectsTheStep) {
    Value result = object();
    Natives::now().getter_throws = true;
    define_getter(result, "done", builtin(then_getter));
    define_getter(result, "value", builtin(then_getter));
    Value p = AsyncFromSync::continuation(agent, result, Promise::create(agent), iterator, true);
    ASSERT_EQ(promise(p).state, PromiseState::Rejected);
    EXPECT_EQ(promise(p).result.signed_payload(), 13);
    EXPECT_EQ(Natives::now().getter_calls, 1);  // "value" was not read
}

TEST_F(AsyncFromSyncTest, ReturnWithoutAMethodAnswersDoneWithTheValue) {
    Value p = AsyncFromSync::return_(agent, iterator, Value::integer(5));
    drain();
    expect_result(p, Value::integer(5), true);
}

TEST_F(AsyncFromSyncTest, ReturnAnswersTheMethodsResultOrRejectsANonObject) {
    with_return();
    Natives::now().return_answer = Value::integer(3);
    Value bad = AsyncFromSync::return_(agent, iterator, std::nullopt);
    ASSERT_EQ(promise(bad).state, PromiseState::Rejected);
    EXPECT_EQ(message(promise(bad).result),
              "Iterator protocol violation: return method returned non-object value");
    // A result whose value is a promise is unwrapped; a rejection of it
    // does not close the iterator again.
    Value inner = rejected(Value::integer(8));
    Natives::now().return_answer = create_iter_result_object(agent, realm, inner, false).value();
    Value p = AsyncFromSync::return_(agent, iterator, std::nullopt);
    drain();
    EXPECT_EQ(Natives::now().returns, 2);
    ASSERT_EQ(promise(p).state, PromiseState::Rejected);
    EXPECT_EQ(promise(p).result.signed_payload(), 8);
}

TEST_F(AsyncFromSyncTest, ThrowWithoutAMethodClosesAndRejectsWithTheProtocolError) {
    with_return();
    Natives::now().return_answer = object();
    Value p = AsyncFromSync::throw_(agent, iterator, Value::integer(9));
    EXPECT_EQ(Natives::now().returns, 1);
    ASSERT_EQ(promise(p).state, PromiseState::Rejected);
    EXPECT_EQ(message(promise(p).result), "Iterator protocol violation: no throw method found");
}

}  // namespace
}  // namespace korva
