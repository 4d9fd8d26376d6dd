// Generators over hand-made bodies in a real realm: next, return and throw
// through %GeneratorPrototype%, return paths with finally code, throws into
// catching and non-catching bodies, re-entry, the raw answers of the
// in-engine resumption, and the state changes of each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_generators.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/interpreter/tests/realm_jobs_fixture.h"

namespace korva {
namespace {

using I = bytecode::Instruction;
using testing_code::Code;

constexpr uint16_t kUndefined = 0;  // every body's constant 0

// Holds one iterator result taken apart by read(), so that a test can compare the value and the
// done flag without touching the result object again.
struct Result {
    Value value;
    bool done = false;
};

// Builds on a realm with a live agent. Tests make a generator with start(), drive it through
// method() or the step helpers, and look at the record behind it with generator() and state().
struct GeneratorTest : RealmJobsFixture {
    // A generator function with the body and constants (constant 0 is
    // undefined).
    Value function(const Code& body, std::vector<Value> constants) {
        // The insertion shifts the test's own list up by one: with {1, 2} passed in, u16(1) in a
        // body names integer 1 and u16(2) names integer 2. Index 0 stays undefined, which
        // generators_body_start() relies on.
        constants.insert(constants.begin(), Value::undefined());
        return script_function(body, std::move(constants), 2);
    }
    // Calls a generator function: the generator object.
    Value start(Value generator_function) {
        // The call runs no further than the Yield that opens the body, so the code after it has
        // not run when the generator object comes back.
        JsResult<Value> g = call_value(agent, generator_function, Value::undefined(), {});
        EXPECT_TRUE(g);
        EXPECT_EQ(g->tag(), Tag::Generator);
        return *g;
    }
    Value start(const Code& body, std::vector<Value> constants = {}) {
        return start(function(body, std::move(constants)));
    }

    // Finds the record by the value's heap index on each use. The reference points into the heap's
    // own storage, so the tests read it at once and do not hold it across a call.
    GeneratorRecord& generator(Value g) {
        return agent.heap.generators.generators[HeapIndex<GeneratorKind>{g.heap_index()}];
    }
    GeneratorState state(Value g) { return GeneratorState(generator(g).state); }

    // Calls the realm's %GeneratorPrototype% method `name` on `this_value`.
    JsResult<Value> method(std::string_view name, Value this_value,
                           std::optional<Value> argument = std::nullopt) {
        // The method is looked up on the prototype and not on `this_value`, so the same helper can
        // call it on an integer or a plain object that has no such method.
        Value m = get(record().generator_prototype, name);
        std::vector<Value> args;
        // With no argument the list stays empty, which calls next() and not next(undefined).
        if (argument) args.push_back(*argument);
        return call_value(agent, m, this_value, args);
    }
    Result read(Value result) {
        EXPECT_TRUE(result.is_object());
        auto value = Object::internal_get(agent, result, key("value"), result);
        auto done = Object::internal_get(agent, result, key("done"), result);
        EXPECT_TRUE(value && done);
        // The done flag is true for the boolean true itself; any other value, even a truthy one,
        // reads as false.
        return {*value, done->same_handle(Value::boolean(true))};
    }
    // For calls that must not throw. A throw marks the test as failed, with the thrown value in
    // the message, and an empty value comes back so that the test can go on. Where a throw is
    // expected, tests use method() instead.
    Result step(std::string_view name, Value g, std::optional<Value> argument = std::nullopt) {
        JsResult<Value> r = method(name, g, argument);
        EXPECT_TRUE(r) << name << ": " << (r ? "" : debug_value(agent, r.error().value));
        return r ? read(*r) : Result{Value::empty(), false};
    }
    void expect_step(std::string_view name, Value g, std::optional<Value> argument, Value value,
                     bool done) {
        Result r = step(name, g, argument);
        // Compares handles and not contents, so an object matches only if it is the very same
        // object.
        EXPECT_TRUE(r.value.same_handle(value)) << name << " gave " << debug_value(agent, r.value);
        EXPECT_EQ(r.done, done) << name;
    }
    std::string message(Value error) {
        auto m = Object::internal_get(agent, error, key("message"), error);
        return m ? text(*m) : "<no message>";
    }
};

// The start every generator body has: StoreConstant undefined, Yield.
Code generators_body_start() {
    // The chained calls hand back a reference to the temporary Code, so std::move is what lets the
    // return value take over its contents before the temporary ends.
    return std::move(Code{}.op(I::StoreConstant).u16(kUndefined).op(I::Yield));
}

// yield constant `c` (YieldValue, the Jump over the return path, a bare
// Return as that path); the label after it is where the Jump goes.
void generators_yield_constant(Code& code, uint16_t c) {
    // Emits the layout that both kinds of resumption depend on. After next(v) the Jump runs and
    // goes past the Return with v as the current result; after return(v) execution goes on behind
    // the Jump, where the bare Return completes with v.
    code.op(I::StoreConstant).u16(c).op(I::YieldValue).op(I::Jump);
    uint32_t at = code.here();
    // The zero is a placeholder for the jump target. It can be filled in only once the Return has
    // been emitted and the address behind it is known.
    code.u32(0).op(I::Return);
    code.patch(at, code.here());
}

// function* g() { yield 1; const x = yield 2; return x; }
Code two_yields() {
    Code c = generators_body_start();
    generators_yield_constant(c, 1);
    generators_yield_constant(c, 2);
    c.op(I::Return);  // the value of the second yield
    return c;
}

TEST_F(GeneratorTest, NextRunsTheBodyFromYieldToYieldAndThenAnswersDone) {
    Value g = start(two_yields(), {Value::integer(1), Value::integer(2)});
    EXPECT_EQ(state(g), GeneratorState::SuspendedStart);
    // The body's next instruction is a StoreConstant, which overwrites the 9 before anything reads
    // it. The 5 sent below is lost in the same way, while the 6 is still the current result when
    // the final Return runs.
    expect_step("next", g, Value::integer(9), Value::integer(1), false);  // 9 goes nowhere
    EXPECT_EQ(state(g), GeneratorState::SuspendedYield);
    expect_step("next", g, Value::integer(5), Value::integer(2), false);
    expect_step("next", g, Value::integer(6), Value::integer(6), true);  // the second yield's value
    EXPECT_EQ(state(g), GeneratorState::Completed);
    // Completion drops the saved execution state and context; a completed generator has nothing
    // left to resume.
    EXPECT_FALSE(generator(g).vm);
    EXPECT_FALSE(generator(g).context);
    expect_step("next", g, std::nullopt, Value::undefined(), true);
    // Back to a single entry, so no resumption left its context pushed.
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

TEST_F(GeneratorTest, RawResumptionAnswersYieldedValuesAndDoneWithoutResultObjects) {
    Value g = start(two_yields(), {Value::integer(1), Value::integer(2)});
    const uint32_t index = g.heap_index();
    // Counted after start(), so that whatever making the generator allocates does not enter the
    // comparison at the end.
    const size_t objects = agent.heap.objects.size();
    struct Case {
        GeneratorResumeKind kind;
        int64_t value;
    } expected[] = {{GeneratorResumeKind::Yielded, 1},
                    {GeneratorResumeKind::Yielded, 2},
                    {GeneratorResumeKind::Done, 0},
                    {GeneratorResumeKind::Done, 0}};
    // Four resumptions of a body with two yields: 1, 2, the return, and one more on the completed
    // generator, which answers Done again. The value in the Done rows is not compared.
    for (const Case& c : expected) {
        GeneratorResumeResult r = generator_resume(agent, index, Value::integer(3), false);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == GeneratorResumeKind::Yielded) {
            EXPECT_EQ(r.value.signed_payload(), c.value);
        }
    }
    EXPECT_EQ(agent.heap.objects.size(), objects);
}

TEST_F(GeneratorTest, AYieldOfAnInnerResultHandsItOnAsItIs) {
    // yield* yields the inner iterator's result object itself (`Yield`).
    Value inner = create_iter_result_object(agent, realm, Value::integer(4), false).value();
    Code c = generators_body_start();
    c.op(I::StoreConstant).u16(1).op(I::Yield).op(I::Jump);
    uint32_t at = c.here();
    c.u32(0).op(I::Return);
    c.patch(at, c.here());
    c.op(I::Return);
    Value g = start(c, {inner});
    // Calls method() and not step(), because step() would take the result object apart and the
    // check here is on the object's identity.
    JsResult<Value> r = method("next", g);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->same_handle(inner));
    // Needs a second generator from the same body, as the first one is already suspended past its
    // start. The kind ResultValue tells the caller that the value already is a result object,
    // where Yielded means a bare value.
    GeneratorResumeResult raw =
        generator_resume(agent, start(c, {inner}).heap_index(), Value::undefined(), false);
    EXPECT_EQ(raw.kind, GeneratorResumeKind::ResultValue);
    EXPECT_TRUE(raw.value.same_handle(inner));
}

// function* g() { try { yield 1; } finally { yield 7; } return 3; }: the
// first yield's return path keeps the returned value on the stack while the
// finally code yields, then returns it.
Code yield_in_try_finally() {
    Code c = generators_body_start();
    c.op(I::StoreConstant).u16(1).op(I::YieldValue).op(I::Jump);
    uint32_t to_normal = c.here();
    c.u32(0);
    // Pushes the value given to return() before the finally code runs. Without it the
    // StoreConstant of the inner yield would overwrite that value.
    c.op(I::Load);  // the return path: keep the value
    generators_yield_constant(c, 2);
    // Store pops the kept value back into the current result, replacing whatever the resumption of
    // the inner yield sent, and Return completes with it.
    c.op(I::Store).op(I::Return);
    c.patch(to_normal, c.here());
    // The finally code a second time, for the normal path. Nothing has to be kept on the stack
    // here, since the body goes on to load 3 itself.
    generators_yield_constant(c, 2);
    c.op(I::StoreConstant).u16(3).op(I::Return);
    return c;
}

TEST_F(GeneratorTest, ReturnMidwayRunsTheFinallyCodeOfTheYield) {
    const std::vector<Value> constants = {Value::integer(1), Value::integer(7), Value::integer(3)};
    Value g = start(yield_in_try_finally(), constants);
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // The finally code yields, so return(5) answers its yield; the next
    // step finishes the return with 5.
    expect_step("return", g, Value::integer(5), Value::integer(7), false);
    EXPECT_EQ(state(g), GeneratorState::SuspendedYield);
    // This next() sends undefined. The inner yield's Jump skips its own Return, and Store then
    // puts the kept 5 back, so the answer is 5 and not undefined.
    expect_step("next", g, std::nullopt, Value::integer(5), true);
    EXPECT_EQ(state(g), GeneratorState::Completed);
    expect_step("next", g, std::nullopt, Value::undefined(), true);

    // Without a return: the body's own path.
    Value plain = start(yield_in_try_finally(), constants);
    expect_step("next", plain, std::nullopt, Value::integer(1), false);
    expect_step("next", plain, std::nullopt, Value::integer(7), false);
    expect_step("next", plain, std::nullopt, Value::integer(3), true);
}

TEST_F(GeneratorTest, ReturnAtABareReturnPathCompletesAtOnce) {
    Value g = start(two_yields(), {Value::integer(1), Value::integer(2)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // Resumes at the Return behind the first yield's Jump, so the second yield is never reached
    // and done is true at once, unlike the finally case above.
    expect_step("return", g, Value::integer(5), Value::integer(5), true);
    EXPECT_EQ(state(g), GeneratorState::Completed);
    expect_step("next", g, std::nullopt, Value::undefined(), true);
    // Completed: return answers its own value, throw throws it.
    expect_step("return", g, Value::integer(8), Value::integer(8), true);
    JsResult<Value> thrown = method("throw", g, Value::integer(9));
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().value.signed_payload(), 9);
}

TEST_F(GeneratorTest, AbruptResumptionOfANeverStartedGeneratorRunsNothing) {
    // A body that would throw 4 at once if it ran.
    Code c = generators_body_start();
    // Constant 1 is the 4, so a 4 thrown in any step below would show that the body ran. The
    // answers are 7 and 6, the values passed in.
    c.op(I::StoreConstant).u16(1).op(I::Throw);
    Value returned = start(c, {Value::integer(4)});
    expect_step("return", returned, Value::integer(7), Value::integer(7), true);
    EXPECT_EQ(state(returned), GeneratorState::Completed);
    expect_step("next", returned, std::nullopt, Value::undefined(), true);

    // A fresh generator is needed because return() has already completed the other one, and the
    // case under test is a throw into one that has not started.
    Value thrown_into = start(c, {Value::integer(4)});
    JsResult<Value> r = method("throw", thrown_into, Value::integer(6));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().value.signed_payload(), 6);
    EXPECT_EQ(state(thrown_into), GeneratorState::Completed);
    expect_step("next", thrown_into, std::nullopt, Value::undefined(), true);
}

// function* g() { try { yield 1; } catch (e) { yield e; } }
Code yield_in_try_catch() {
    Code c = generators_body_start();
    // The handler is pushed before the yield and is still in force while the generator is
    // suspended there, which is how a throw() from outside finds the catch.
    c.op(I::PushExceptionJumpTarget);
    uint32_t to_catch = c.here();
    c.u32(0);
    generators_yield_constant(c, 1);
    // The path without a throw removes the handler before it leaves the try block. Return then
    // gives back the value that next() sent.
    c.op(I::PopExceptionJumpTarget).op(I::Return);
    c.patch(to_catch, c.here());
    // On entry to the catch the thrown value is already the current result, so YieldValue can
    // yield it with no StoreConstant before it.
    c.op(I::YieldValue).op(I::Jump);  // the caught value
    uint32_t at = c.here();
    c.u32(0).op(I::Return);
    c.patch(at, c.here());
    c.op(I::Return);
    return c;
}

TEST_F(GeneratorTest, ThrowIntoACatchingGeneratorContinuesInItsCatch) {
    Value g = start(yield_in_try_catch(), {Value::integer(1)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // The 8 enters the body as an exception, lands in the catch and is yielded from there, so the
    // caller gets an ordinary result with done false and not an error.
    expect_step("throw", g, Value::integer(8), Value::integer(8), false);
    EXPECT_EQ(state(g), GeneratorState::SuspendedYield);
    expect_step("next", g, Value::integer(4), Value::integer(4), true);
}

TEST_F(GeneratorTest, ThrowWithoutAHandlerCompletesTheGenerator) {
    Value g = start(two_yields(), {Value::integer(1), Value::integer(2)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    JsResult<Value> r = method("throw", g, Value::integer(8));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().value.signed_payload(), 8);
    EXPECT_EQ(state(g), GeneratorState::Completed);
    expect_step("next", g, std::nullopt, Value::undefined(), true);
    // The error path must also take the generator's context off the stack, as the normal one does.
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

TEST_F(GeneratorTest, TheTraceTellsAThrowResumptionThatRunsNoCode) {
    Value g = start(two_yields(), {Value::integer(1), Value::integer(2)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // Switched on only now, so that the earlier start and next write nothing into the captured
    // text.
    agent.trace = true;
    ::testing::internal::CaptureStderr();
    JsResult<Value> r =
        generator_resume_abrupt(agent, g.heap_index(), GeneratorAbrupt::Throw, Value::integer(8));
    std::string written = ::testing::internal::GetCapturedStderr();
    // Comes before the ASSERT, which leaves the test at once when it fails.
    agent.trace = false;
    ASSERT_FALSE(r);
    // An exact match: with no handler to go to, the one line and the blank after it are the whole
    // trace, with no instruction listed.
    EXPECT_EQ(written, "Resuming function with error\n\n");
}

TEST_F(GeneratorTest, ABodyThatThrowsCompletesAndThrowsToItsCaller) {
    Code c = generators_body_start();
    generators_yield_constant(c, 1);
    c.op(I::StoreConstant).u16(2).op(I::Throw);
    Value g = start(c, {Value::integer(1), Value::integer(5)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // A normal resumption this time; the error comes from the body's own Throw of constant 2, the
    // 5, and completes the generator just as a throw() from outside does.
    JsResult<Value> r = method("next", g);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().value.signed_payload(), 5);
    expect_step("next", g, std::nullopt, Value::undefined(), true);
}

TEST_F(GeneratorTest, ATerminatingAgentNeverEntersTheCatchOfAResumedGenerator) {
    Value g = start(yield_in_try_catch(), {Value::integer(1)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // Set after the first next(), which has to reach the yield inside the try block. The handler
    // is in force, and the same throw without termination would yield 8 from the catch, as in the
    // catching test above.
    agent.termination_state = kTerminationInterrupted;
    JsResult<Value> r =
        generator_resume_abrupt(agent, g.heap_index(), GeneratorAbrupt::Throw, Value::integer(8));
    agent.termination_state = kTerminationRunning;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().value.signed_payload(), 8);
    EXPECT_EQ(state(g), GeneratorState::Completed);
}

TEST_F(GeneratorTest, ABodyCallingItsOwnNextGetsTheRunningErrorAndKeepsRunning) {
    // function* g() { try { g.next(); } catch (e) { yield e; } return 3; }
    // with the generator and %GeneratorPrototype%.next as constants 1 and 2,
    // filled in once the generator exists.
    Code c = generators_body_start();
    c.op(I::PushExceptionJumpTarget);
    uint32_t to_catch = c.here();
    c.u32(0);
    // Pushes the generator as the this value and then the function to call. The call happens while
    // this same generator is running, so it throws into the handler pushed above.
    c.op(I::LoadConstant).u16(1).op(I::LoadConstant).u16(2).op(I::EvaluateCallOnThis).u16(0);
    c.op(I::PopExceptionJumpTarget).op(I::Return);
    c.patch(to_catch, c.here());
    c.op(I::YieldValue).op(I::Jump);
    uint32_t at = c.here();
    c.u32(0).op(I::Return);
    c.patch(at, c.here());
    c.op(I::StoreConstant).u16(3).op(I::Return);
    // The two undefined entries hold places 1 and 2, so that integer 3 ends up at index 3, where
    // the body's last StoreConstant looks for it.
    Value g = start(c, {Value::undefined(), Value::undefined(), Value::integer(3)});
    // Possible because start() stopped at the opening Yield, before the body read these constants.
    // It must happen before the first next(), and with no other function built in between, as
    // blocks.back() is taken to be this body's code.
    blocks.back()->constants[1] = g;
    blocks.back()->constants[2] = get(record().generator_prototype, "next");
    // Uses step() because the yielded value is a newly made error object, which no handle known
    // beforehand could match.
    Result caught = step("next", g);
    ASSERT_TRUE(caught.value.is_object());
    EXPECT_EQ(message(caught.value), "The generator is currently running");
    EXPECT_FALSE(caught.done);
    // The refused call did no harm to the outer run: the generator was suspended in its catch as
    // usual and now goes on to its return.
    expect_step("next", g, std::nullopt, Value::integer(3), true);
}

TEST_F(GeneratorTest, TheMethodsRefuseWhatIsNotAGenerator) {
    // An async generator is a generator by name but has its own tag and record type. The record is
    // pushed straight into the heap with default contents, since the methods must refuse it by its
    // kind.
    Value async_generator =
        Value::heap(Tag::AsyncGenerator,
                    agent.heap.generators.async_generators.push(AsyncGeneratorRecord{}).one_based);
    const Value others[] = {Value::integer(1),
                            OrdinaryObject::value_of(create_empty_object(agent, Value::null())),
                            async_generator};
    // Three methods on three values make nine calls, and all of them must give the same message.
    for (std::string_view name : {"next", "return", "throw"}) {
        for (Value other : others) {
            JsResult<Value> r = method(name, other, Value::integer(1));
            ASSERT_FALSE(r) << name;
            EXPECT_EQ(message(r.error().value), "Generator expected") << name;
        }
    }
}

TEST_F(GeneratorTest, AReturnResumptionAtAYieldWithoutItsJumpStopsTheProcess) {
    // A hand-made body whose yield is followed by a Return, not a Jump.
    Code c = generators_body_start();
    // next() does not need the Jump, so the first step works. return() has to find the code behind
    // a Jump, and this body has none.
    c.op(I::StoreConstant).u16(1).op(I::YieldValue).op(I::Return);
    Value g = start(c, {Value::integer(1)});
    expect_step("next", g, std::nullopt, Value::integer(1), false);
    // EXPECT_DEATH runs the call in a child process and matches the text against what that process
    // writes to stderr, so the test itself survives the stop.
    EXPECT_DEATH((void)method("return", g, Value::integer(2)), "not followed by a Jump");
}

}  // namespace
}  // namespace korva
