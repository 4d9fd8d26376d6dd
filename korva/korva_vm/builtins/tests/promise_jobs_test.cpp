// Promise fulfilment and rejection, reaction jobs, then-reactions, the
// resolve step and running jobs.
#include <gtest/gtest.h>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;

// The log is static because record_argument is a plain function pointer with no captured state. It
// therefore outlives each test, and SetUp has to clear it before a test reads it.
struct Order {
    static inline std::vector<int64_t> seen;
};

// Records its argument (an Integer) and answers it plus 100.
JsResult<Value> record_argument(Agent&, Value, std::span<Value> arguments, Value) {
    // The integer occupies the low 56 bits of the payload. Shifting left by 8 puts bit 55 in the
    // sign position, and the signed shift back copies it down, so 56 one bits read as -1 while 5
    // stays 5.
    int64_t v = int64_t(arguments[0].payload() << 8) >> 8;
    Order::seen.push_back(v);
    return Value::integer(v + 100);
}

struct Promises : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;
    Value recorder;
    void SetUp() override {
        Order::seen.clear();
        recorder = e.builtin(record_argument);
    }
    PromiseReactionHandler handler() { return PromiseReactionHandler::of_function(recorder); }
    // Runs one turn only. The queue is moved out first because a running job may append to e.jobs,
    // which would upset a loop over it; jobs added that way stay in e.jobs for the caller.
    void run_all() {
        std::vector<Job> jobs = std::move(e.jobs);
        e.jobs.clear();
        for (const Job& j : jobs) ASSERT_TRUE(run_job(agent, j));
    }
    // Counts occupied entries rather than taking the list's size, since a released slot stays in
    // the list as an empty entry. Tests use it to see that jobs give back the roots they took.
    size_t global_slots_used() {
        auto slots = agent.global_roots.borrow();
        size_t used = 0;
        for (const RootEntry& r : *slots) used += !r.is_empty();
        return used;
    }
};

TEST_F(Promises, FulfilmentWithoutReactionsOnlyChangesTheState) {
    uint32_t p = Promise::create(agent);
    promise_fulfill(agent, p, Value::integer(1));
    EXPECT_EQ(Promise::record(agent, p).state, PromiseState::Fulfilled);
    EXPECT_TRUE(e.jobs.empty());
}

TEST_F(Promises, OneFulfilReactionAndThreeRejectReactionsMakeOneJob) {
    uint32_t p = Promise::create(agent);
    perform_promise_then(agent, p, handler(), handler(), std::nullopt);
    // perform_promise_then adds one reaction to each list, so the two extra reject reactions are
    // appended to the record directly. That leaves one fulfil and three reject reactions.
    for (int i = 0; i < 2; ++i)
        Promise::record(agent, p).reject_reactions.append(
            create_promise_reaction(agent, {std::nullopt, handler(), PromiseReactionType::Reject}));
    EXPECT_EQ(Promise::record(agent, p).reject_reactions.many.size(), 3u);
    promise_fulfill(agent, p, Value::integer(1));
    EXPECT_EQ(e.jobs.size(), 1u);
    // Settling empties both lists, including the one whose reactions were not chosen.
    EXPECT_TRUE(Promise::record(agent, p).reject_reactions.empty());
}

TEST_F(Promises, ReactionsRunInTheOrderTheyWereAdded) {
    uint32_t p = Promise::create(agent);
    PromiseRecord* record = &Promise::record(agent, p);
    for (int i = 0; i < 3; ++i) {
        uint32_t derived = Promise::create(agent);
        perform_promise_then(agent, p, handler(), handler(),
                             PromiseCapabilityRecord{derived, true});
        // Fetched again after Promise::create, so the check does not rely on the record staying at
        // the same address while promises are added.
        record = &Promise::record(agent, p);
        // A single reaction is stored inline in `one` and leaves the vector unused. From the
        // second on, all of them are in `many`: i = 1 expects 2 entries and i = 2 expects 3.
        if (i == 0) {
            EXPECT_NE(record->fulfill_reactions.one, 0u);
            EXPECT_TRUE(record->fulfill_reactions.many.empty());
        } else {
            EXPECT_EQ(record->fulfill_reactions.many.size(), size_t(i + 1));
        }
    }
    EXPECT_TRUE(e.jobs.empty());
    promise_fulfill(agent, p, Value::integer(5));
    ASSERT_EQ(e.jobs.size(), 3u);
    Order::seen.clear();
    std::vector<Job> jobs = e.jobs;
    e.jobs.clear();
    for (const Job& j : jobs) ASSERT_TRUE(run_job(agent, j));
    EXPECT_EQ(Order::seen, (std::vector<int64_t>{5, 5, 5}));
    // Each derived promise is resolved with the handler's answer.
    uint32_t derived_first = agent.heap.promises.reactions.items()[0].capability->promise;
    EXPECT_EQ(Promise::record(agent, derived_first).state, PromiseState::Fulfilled);
    // The handler was given 5 and answered 5 + 100 = 105, so this result can only come from the
    // handler and not from the fulfilment value being passed through.
    EXPECT_TRUE(Promise::record(agent, derived_first).result.same_handle(Value::integer(105)));
    // The roots taken when the jobs were queued are released by running them.
    EXPECT_EQ(global_slots_used(), 0u);
}

TEST_F(Promises, JobsKeepTheirArgumentAndRealmRooted) {
    uint32_t p = Promise::create(agent);
    perform_promise_then(agent, p, handler(), handler(), std::nullopt);
    promise_fulfill(agent, p, Value::integer(1));
    ASSERT_EQ(e.jobs.size(), 1u);
    // An integer is held in the value itself, so the job needs no root slot for it.
    EXPECT_FALSE(e.jobs[0].argument.is_rooted());
    EXPECT_EQ(e.jobs[0].realm_present, 1u);
    EXPECT_EQ(global_slots_used(), 2u);  // the reaction and the realm

    uint32_t q = Promise::create(agent);
    perform_promise_then(agent, q, PromiseReactionHandler{4, Value::empty(), 1}, handler(),
                         std::nullopt);
    promise_fulfill(agent, q, name(agent, "a heap string argument"));
    ASSERT_EQ(e.jobs.size(), 2u);
    // This argument lives on the heap and nothing else is sure to keep it until the job runs, so
    // the job holds it through a root.
    EXPECT_TRUE(e.jobs[1].argument.is_rooted());
    EXPECT_EQ(e.jobs[1].realm_present, 0u);  // internal handlers need no realm
}

TEST_F(Promises, TheRealmOfABoundHandlerIsItsInnermostTarget) {
    // A realm other than the fixture's own, so that the checks can tell the function's realm from
    // the current one.
    uint32_t other_realm = agent.heap.realms.push(RealmRecord{}).one_based;
    BuiltinFunctionRecord r;
    r.behaviour = record_argument;
    r.realm = other_realm;
    Value inner = create_builtin_function(agent, r);
    // Bound twice, so finding the realm takes more than one step: outer bound function, inner
    // bound function, then the builtin that carries other_realm.
    Value bound = create_bound_function(
        agent, create_bound_function(agent, inner, Value::undefined(), {}), Value::undefined(), {});
    EXPECT_EQ(get_function_realm(agent, bound), other_realm);
    uint32_t p = Promise::create(agent);
    perform_promise_then(agent, p, PromiseReactionHandler::of_function(bound), handler(),
                         std::nullopt);
    promise_fulfill(agent, p, Value::integer(1));
    ASSERT_EQ(e.jobs.size(), 1u);
    // realm_slot is a position in global_roots, and the entry found there holds the realm's index.
    EXPECT_EQ((*agent.global_roots.borrow())[e.jobs[0].realm_slot].index, other_realm);
}

TEST_F(Promises, ThenOnSettledPromises) {
    uint32_t fulfilled = Promise::create(agent);
    promise_fulfill(agent, fulfilled, Value::integer(1));
    // On a settled promise the reaction is turned into a job at once and is not stored, which is
    // why the list is still empty below.
    perform_promise_then(agent, fulfilled, handler(), handler(), std::nullopt);
    EXPECT_EQ(e.jobs.size(), 1u);
    EXPECT_TRUE(Promise::record(agent, fulfilled).fulfill_reactions.empty());

    uint32_t rejected = Promise::create(agent);
    promise_reject(agent, rejected, Value::integer(2));
    ASSERT_EQ(e.tracked.size(), 1u);
    // The second member tells the two reports apart: 0 when a promise is rejected with no handler
    // attached, 1 when a handler is attached to it later.
    EXPECT_EQ(e.tracked[0], std::make_pair(rejected, uint8_t(0)));
    perform_promise_then(agent, rejected, handler(), handler(), std::nullopt);
    ASSERT_EQ(e.tracked.size(), 2u);
    EXPECT_EQ(e.tracked[1], std::make_pair(rejected, uint8_t(1)));
    EXPECT_EQ(e.jobs.size(), 2u);
    perform_promise_then(agent, rejected, handler(), handler(), std::nullopt);
    // The first then already marked the promise as handled, so a second one queues its job without
    // another report.
    EXPECT_EQ(e.tracked.size(), 2u);
    EXPECT_EQ(e.jobs.size(), 3u);
    run_all();
    EXPECT_EQ(Order::seen, (std::vector<int64_t>{1, 2, 2}));
}

TEST_F(Promises, ResolvingAPromiseWithItselfRejectsIt) {
    uint32_t p = Promise::create(agent);
    // A promise that followed itself would wait for its own settlement for ever, so this case is
    // caught and rejected directly, with no job to run first.
    promise_resolve_function(agent, p, true, Promise::value_of(p));
    PromiseRecord& record = Promise::record(agent, p);
    ASSERT_EQ(record.state, PromiseState::Rejected);
    EXPECT_EQ(error_kind(agent, record.result), ExceptionType::TypeError);
    EXPECT_EQ(error_message(agent, record.result), "Tried to resolve a promise with itself.");
    // Once resolved, the pair does nothing more.
    promise_resolve_function(agent, p, true, Value::integer(1));
    // A repeated resolve is ignored here, whereas calling promise_fulfill on a settled promise
    // ends the process, as the death test at the end shows.
    EXPECT_EQ(Promise::record(agent, p).state, PromiseState::Rejected);
}

// A then method that resolves with 77 through the resolve function it is
// handed.
JsResult<Value> then_method(Agent& agent, Value, std::span<Value> arguments, Value) {
    Value v[] = {Value::integer(77)};
    return call(agent, arguments[0], Value::undefined(), v);
}

TEST_F(Promises, ThenablesAreFollowedThroughAJob) {
    Value thenable = e.object();
    e.define(thenable, "then", e.builtin(then_method));
    uint32_t p = Promise::create(agent);
    promise_resolve_function(agent, p, true, thenable);
    // Resolving does not call the then method itself; it only queues a job for it, so the promise
    // is still pending.
    EXPECT_EQ(Promise::record(agent, p).state, PromiseState::Pending);
    ASSERT_EQ(e.jobs.size(), 1u);
    EXPECT_EQ(e.jobs[0].kind, kJobResolveThenable);
    // One turn is enough: then_method calls resolve with 77 inside the job, and since 77 is not an
    // object the promise is fulfilled there and then.
    run_all();
    EXPECT_EQ(Promise::record(agent, p).state, PromiseState::Fulfilled);
    EXPECT_TRUE(Promise::record(agent, p).result.same_handle(Value::integer(77)));
    // A plain object fulfils at once.
    uint32_t q = Promise::create(agent);
    Value plain = e.object();
    promise_resolve_function(agent, q, true, plain);
    EXPECT_EQ(Promise::record(agent, q).state, PromiseState::Fulfilled);
}

TEST_F(Promises, AJobOnAStoppedAgentAnswersTheTerminationText) {
    uint32_t p = Promise::create(agent);
    perform_promise_then(agent, p, handler(), handler(), std::nullopt);
    promise_fulfill(agent, p, Value::integer(1));
    ASSERT_EQ(e.jobs.size(), 1u);
    // Set only after the job is queued, so that it is run_job which meets the stop. It must answer
    // an error without calling the handler.
    agent.termination_state = kTerminationInterrupted;
    auto r = run_job(agent, e.jobs[0]);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_message(agent, r.error().value), "Script terminated: interrupted");
    EXPECT_TRUE(Order::seen.empty());
    // The job's roots are released on this early way out as well; otherwise each stopped job would
    // keep its slots occupied.
    EXPECT_EQ(global_slots_used(), 0u);
}

TEST_F(Promises, AHandlerThatThrowsRejectsTheDerivedPromise) {
    Value thrower = e.builtin([](Agent&, Value, std::span<Value> a, Value) -> JsResult<Value> {
        return fail(JsError{a[0]});
    });
    uint32_t p = Promise::create(agent);
    uint32_t derived = Promise::create(agent);
    perform_promise_then(agent, p, PromiseReactionHandler::of_function(thrower), handler(),
                         PromiseCapabilityRecord{derived, true});
    promise_fulfill(agent, p, Value::integer(3));
    // run_all asserts that every job succeeds, so a throwing handler must not make run_job fail.
    // The error goes to the derived promise, which is rejected with the same value, 3.
    run_all();
    EXPECT_EQ(Promise::record(agent, derived).state, PromiseState::Rejected);
    EXPECT_TRUE(Promise::record(agent, derived).result.same_handle(Value::integer(3)));
}

using PromisesDeathTest = Promises;

// EXPECT_DEATH runs its statement in a child process, so the first death leaves this process
// untouched and both statements start from the same fulfilled promise.
TEST_F(PromisesDeathTest, SettlingASettledPromiseStops) {
    uint32_t p = Promise::create(agent);
    promise_fulfill(agent, p, Value::integer(1));
    EXPECT_DEATH(promise_fulfill(agent, p, Value::integer(2)), "entered unreachable code");
    EXPECT_DEATH(promise_reject(agent, p, Value::integer(2)), "not pending");
}

}  // namespace
