/*
 * Checks promise resolution and the functions behind "finally" without a host event loop. The
 * enqueue hook collects jobs in a global list, and a test settles its chains by calling run_jobs,
 * which runs them until none are left. The realm gets a small "then" and a "constructor" on its
 * promise prototype, because the operations under test look these up as ordinary properties. The
 * globals outlive a test, so the fixture's constructor clears the job list and the throw flag.
 */
#include "korva/korva_vm/object/promise_operations.h"

#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

std::vector<Job> g_jobs;
void keep_job(void*, const Job& job) {
    g_jobs.push_back(job);
}

// A stand-in for Promise.prototype.then: a derived promise that the first
// argument's result resolves.
JsResult<Value> then_stand_in(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    uint32_t derived = Promise::create(agent);
    PromiseReactionHandler on_fulfilled;
    // Without a function as first argument, the default handler stays in place. Only the fulfilled
    // side takes a handler; a rejection uses the default one.
    if (!arguments.empty() && arguments[0].is_function())
        on_fulfilled = PromiseReactionHandler::of_function(arguments[0]);
    perform_promise_then(agent, this_value.heap_index(), on_fulfilled, PromiseReactionHandler{},
                         PromiseCapabilityRecord{derived, true});
    return Promise::value_of(derived);
}

Value g_on_finally_answer = Value::undefined();
bool g_on_finally_throws = false;
JsResult<Value> on_finally(Agent& agent, Value, std::span<Value>, Value) {
    if (g_on_finally_throws)
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::Error, "from onFinally"));
    return g_on_finally_answer;
}

struct PromiseOperationsTest : ObjectFixture {
    PromiseOperationsTest() {
        g_jobs.clear();
        g_on_finally_throws = false;
        agent.host_hooks.enqueue_promise_job = keep_job;
        define(realm_record().promise_prototype, "then", builtin(then_stand_in));
        // The realm's constructor slot and the prototype's "constructor" must hold the same
        // function: promise_resolve returns a promise unchanged when its "constructor" matches, as
        // the test of this realm's promises relies on.
        realm_record().constructors[uint8_t(ProtoIntrinsic::Promise)] = builtin(then_stand_in);
        define(realm_record().promise_prototype, "constructor",
               realm_record().constructors[uint8_t(ProtoIntrinsic::Promise)]);
    }
    void run_jobs() {
        while (!g_jobs.empty()) {
            // A running job may enqueue more. Taking the batch out first keeps those pushes away
            // from the vector being iterated; the outer loop then picks them up.
            std::vector<Job> jobs = std::move(g_jobs);
            g_jobs.clear();
            for (const Job& j : jobs) ASSERT_TRUE(run_job(agent, j));
        }
    }
    const PromiseRecord& record(Value p) { return Promise::record(agent, p.heap_index()); }
    // What the second argument means depends on the kind: the value to return or throw for a thunk
    // or thrower, the onFinally callback for the other two.
    Value finally_function(uint32_t kind, Value first) {
        return create_promise_finally_function(agent, {kind, first, Value::undefined(), 0});
    }
};

// The promise settles at once, without a job, so no run_jobs is needed before reading its state.
TEST_F(PromiseOperationsTest, ResolvingAPromiseWithItselfRejectsIt) {
    uint32_t p = Promise::create(agent);
    promise_resolve_function(agent, p, true, Promise::value_of(p));
    EXPECT_EQ(Promise::record(agent, p).state, PromiseState::Rejected);
    EXPECT_EQ(message(JsError{Promise::record(agent, p).result}),
              "Tried to resolve a promise with itself.");
}

TEST_F(PromiseOperationsTest, PromiseResolveKeepsAPromiseOfThisRealm) {
    uint32_t p = Promise::create(agent);
    EXPECT_VALUE(*promise_resolve(agent, Promise::value_of(p)), Promise::value_of(p));

    // A promise whose "constructor" was replaced is followed by a new one.
    uint32_t q = Promise::create(agent);
    uint32_t backing = Object::create_backing_object(agent, Promise::value_of(q));
    // An own property on the backing object hides the prototype's "constructor", so q no longer
    // passes as a promise of this realm. The new promise stays pending, since q is never settled.
    define(OrdinaryObject::value_of(backing), "constructor", Value::integer(1));
    Value other = *promise_resolve(agent, Promise::value_of(q));
    EXPECT_FALSE(other.same_handle(Promise::value_of(q)));
    EXPECT_EQ(record(other).state, PromiseState::Pending);

    Value seven = *promise_resolve(agent, Value::integer(7));
    EXPECT_EQ(record(seven).state, PromiseState::Fulfilled);
    EXPECT_VALUE(record(seven).result, Value::integer(7));
}

TEST_F(PromiseOperationsTest, ThunksAndThrowersAnswerTheirValue) {
    // The argument 5 must have no effect: both functions answer with the value they were created
    // with.
    Value arguments[1] = {Value::integer(5)};
    EXPECT_VALUE(
        *call(agent, finally_function(kFinallyValueThunk, str("v")), Value::undefined(), arguments),
        str("v"));
    JsResult<Value> thrown =
        call(agent, finally_function(kFinallyThrower, str("r")), Value::undefined(), arguments);
    ASSERT_FALSE(thrown);
    EXPECT_VALUE(thrown.error().value, str("r"));
}

// The callback's answer 2 is waited for and then dropped; the chain fulfils with the 1 that was
// passed in. The call returns the derived promise, which settles once the jobs have run.
TEST_F(PromiseOperationsTest, ThenFinallyKeepsTheOriginalValue) {
    g_on_finally_answer = Value::integer(2);
    Value then_finally = finally_function(kFinallyThen, builtin(on_finally));
    Value arguments[1] = {Value::integer(1)};
    JsResult<Value> chained = call(agent, then_finally, Value::undefined(), arguments);
    ASSERT_TRUE(chained);
    run_jobs();
    EXPECT_EQ(record(*chained).state, PromiseState::Fulfilled);
    EXPECT_VALUE(record(*chained).result, Value::integer(1));
}

TEST_F(PromiseOperationsTest, CatchFinallyThrowsTheReasonAgainOrTheErrorOfOnFinally) {
    Value catch_finally = finally_function(kFinallyCatch, builtin(on_finally));
    Value arguments[1] = {str("reason")};
    JsResult<Value> chained = call(agent, catch_finally, Value::undefined(), arguments);
    ASSERT_TRUE(chained);
    run_jobs();
    // onFinally returned normally, so the original reason is thrown again and rejects the derived
    // promise.
    EXPECT_EQ(record(*chained).state, PromiseState::Rejected);
    EXPECT_VALUE(record(*chained).result, str("reason"));

    // When onFinally itself throws, the call fails directly with that error. There is no derived
    // promise to inspect and no job to run.
    g_on_finally_throws = true;
    JsResult<Value> failed = call(agent, catch_finally, Value::undefined(), arguments);
    ASSERT_FALSE(failed);
    EXPECT_EQ(message(failed.error()), "from onFinally");
}

}  // namespace
}  // namespace korva::object_testing
