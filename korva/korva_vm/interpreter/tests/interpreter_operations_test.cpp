// The interpreter's operations table as calls, function bodies, binding
// sites and promise jobs use it: answers from the Executable record, register
// parameters, binding-site writes and the resumption of awaiting functions.
#include <gtest/gtest.h>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;

using testing_code::Code;

// What one executable under test is made of. Tests fill it by position, so the order of the fields
// matters: code, constants, registers, mode, sites.
struct Made {
    Code code;
    std::vector<Value> constants;
    // No value and 0 differ: without a value the parameters do not live in registers at all, while
    // 0 says they do and there are none. Both answer a register count of 0.
    std::optional<uint16_t> registers;
    uint8_t mode = 0;
    uint32_t sites = 0;
};

// Base of both groups of tests. A test installs code, wraps it in a function if it has to be
// called, and drives queued promise jobs by hand.
struct InterpreterOperationsTest : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;
    // Null until SetUp has installed the interpreter in the agent.
    const InterpreterOperations* ops = nullptr;

    void SetUp() override {
        install_interpreter(agent);
        ops = &interpreter_operations(agent);
    }

    // Answers the executable's index, which counts from 1: tests find its record at
    // `agent.executables[exe - 1]`.
    uint32_t install(Made m) {
        testing_code::CodeTables tables;
        tables.constants = std::move(m.constants);
        tables.registers = m.registers;
        tables.mode = m.mode;
        tables.sites = m.sites;
        return testing_code::install_code(agent, m.code.bytes, std::move(tables));
    }

    // Closes over the global environment in the fixture's realm. The plain tests leave `body_kind`
    // at 0; the await tests pass 1, and such a call answers a promise.
    Value function(uint32_t executable, uint8_t body_kind = 0) {
        return testing_code::script_function(
            agent, executable, EnvironmentIndex::global(e.global_env), e.realm, 0, body_kind);
    }

    // Runs the jobs queued so far. The queue is taken out first because a job may queue others,
    // and growing the vector being walked would invalidate the loop's reference. Jobs queued
    // meanwhile wait in `e.jobs` for the next call.
    void run_jobs() {
        std::vector<Job> jobs = std::move(e.jobs);
        e.jobs.clear();
        for (const Job& j : jobs) ASSERT_TRUE(run_job(agent, j));
    }
};

// The pair nullopt and 0 separates "no register parameters" from "zero of them", and 65535 is the
// largest count a uint16_t holds, so a narrower or signed copy on the way would show.
TEST_F(InterpreterOperationsTest, CallQueriesAnswerFromTheExecutableRecord) {
    struct Case {
        std::optional<uint16_t> registers;
        uint8_t mode;
    } cases[] = {{std::nullopt, 0}, {uint16_t(0), 1}, {uint16_t(3), 2}, {uint16_t(65535), 7}};
    for (const Case& c : cases) {
        uint32_t exe = install({Code{}.op(I::Return), {}, c.registers, c.mode, 0});
        EXPECT_EQ(ops->function_environment_mode(agent, exe), c.mode);
        EXPECT_EQ(ops->parameters_as_registers(agent, exe), c.registers.has_value());
        EXPECT_EQ(ops->register_count(agent, exe), c.registers.value_or(0));
    }
}

// With two registers, index 1 is the second parameter, so the call with 7, 8, 9 answers 8 and the
// 9 has no register to go to.
TEST_F(InterpreterOperationsTest, RegisterParametersAreTheFirstStackSlots) {
    // Answers its second parameter.
    uint32_t exe =
        install({Code{}.op(I::GetValueFromIndex).u16(1).op(I::Return), {}, uint16_t(2), 0, 0});
    Value f = function(exe);
    Value three[] = {Value::integer(7), Value::integer(8), Value::integer(9)};
    JsResult<Value> r = call_value(agent, f, Value::undefined(), three);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->signed_payload(), 8);
    // The arguments moved into the registers, and the extra one was dropped.
    for (Value v : three) EXPECT_TRUE(v.is_undefined());
    // With one argument, register 1 gets no value from the caller and has to read undefined, not
    // whatever the stack held there before.
    Value one[] = {Value::integer(7)};
    JsResult<Value> missing = call_value(agent, f, Value::undefined(), one);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->is_undefined());
}

// Covers both ways to write a site: through a rooted slot and through the executable's index.
TEST_F(InterpreterOperationsTest, BindingSiteWritesFillOneSiteInPlace) {
    uint32_t exe = install({Code{}.op(I::Return), {}, std::nullopt, 0, 2});
    const auto& sites = agent.executables[exe - 1].binding_site_caches;
    // Kept to show that a write changes an entry where it stands; a table made anew or grown would
    // answer another address.
    const bytecode::BindingSiteCache* before = sites.data();
    EXPECT_EQ(ops->binding_site_count(agent, exe), 2u);
    // Has to stay alive as long as `slot` is used, since the slot belongs to this scope.
    RootScope scope(agent);
    // store_binding_site takes the index of the root slot that holds the executable, not the
    // executable's own index, so the executable is rooted first and the slot read from the handle.
    uint32_t slot = Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, exe)
                        .raw()
                        .heap_index();
    // The part's values are slot, kind and property index, in that order, as the checks on site 1
    // show.
    store_binding_site(agent, slot, 1, BindingSitePart{12, kSiteGlobalProperty, 40});
    store_binding_site(agent, slot, 2, BindingSitePart{1, 1, 1});  // past the table: nothing
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites.data(), before);
    // Site 0 still has the values of a site nobody has written: slot 0, kind 0xFFFF, property
    // index 0.
    EXPECT_EQ(sites[0].slot, 0u);
    EXPECT_EQ(sites[0].kind, 0xFFFFu);
    EXPECT_EQ(sites[0].property_index, 0u);
    EXPECT_EQ(sites[1].slot, 12u);
    EXPECT_EQ(sites[1].kind, kSiteGlobalProperty);
    EXPECT_EQ(sites[1].property_index, 40u);
    EXPECT_EQ(sites[1].name[0], 1);  // the compiler's name is kept
    // The operations table takes the executable's index directly. This write also goes over a
    // filled site, so 12 and 40 must give way to 3 and 0 instead of being kept or merged.
    ops->write_binding_site(agent, exe, 1, BindingSitePart{3, 2, 0});
    EXPECT_EQ(sites[1].slot, 3u);
    EXPECT_EQ(sites[1].kind, 2u);
    EXPECT_EQ(sites[1].property_index, 0u);
}

TEST_F(InterpreterOperationsTest, BindingSiteWritesStayWithTheirAgent) {
    // Compiled code handed to another Agent shares its code block; a site
    // cache names one Agent's heap, so a write must not reach the other.
    uint32_t exe = install({Code{}.op(I::Return), {}, std::nullopt, 0, 1});
    EngineFixture other;
    // Copies the whole record: the code pointer is shared, while the site caches become the second
    // agent's own.
    other.agent.executables.push_back(agent.executables[exe - 1]);
    // The premise of the test: if the two records did not share their code, the checks below would
    // hold for an uninteresting reason.
    ASSERT_EQ(other.agent.executables.back().code, agent.executables[exe - 1].code);
    ops->write_binding_site(agent, exe, 0, BindingSitePart{9, kSiteGlobalProperty, 4});
    EXPECT_EQ(agent.executables[exe - 1].binding_site_caches[0].slot, 9u);
    const bytecode::BindingSiteCache& theirs =
        other.agent.executables.back().binding_site_caches[0];
    // The unwritten values again, although the first agent's site 0 now has slot 9.
    EXPECT_EQ(theirs.slot, 0u);
    EXPECT_EQ(theirs.kind, 0xFFFFu);
    EXPECT_EQ(theirs.property_index, 0u);
}

// An async function awaiting the promises in its constants one after the
// other, then answering what the last await gave; with `caught`, a throw at
// an await is caught and its value answered.
struct AwaitingFunction {
    uint32_t executable = 0;
    Value function;
    uint32_t promise = 0;  // the promise the call answered
};

// Body of the promise constructor made in SetUp, which the tests need as a value to compare and
// not for what a call to it does.
JsResult<Value> no_behaviour(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

struct AwaitTest : InterpreterOperationsTest {
    // Await hands on a promise whose "constructor" is the realm's %Promise%:
    // the real object model reads it from the promise prototype.
    void SetUp() override {
        InterpreterOperationsTest::SetUp();
        install_object_model(agent);
        BuiltinFunctionRecord constructor;
        constructor.behaviour = no_behaviour;
        constructor.realm = e.realm;
        constructor.constructor = true;
        Value promise_constructor = create_builtin_function(agent, constructor);
        RealmRecord& realm = agent.heap.realms[RealmIndex{e.realm}];
        // The prototype is completed with its "constructor" before the realm gets it.
        Value prototype =
            OrdinaryObject::value_of(create_empty_object(agent, realm.object_prototype));
        ASSERT_TRUE(
            PropertyStorage::set(agent, prototype.heap_index(), prototype,
                                 PropertyKey::from_string(String::from_str(agent, "constructor")),
                                 PropertyDescriptor::data(promise_constructor, true, false, true)));
        // Looked up again and not reused from `realm`, so the writes do not depend on the earlier
        // reference outliving the allocations in between.
        RealmRecord& r = agent.heap.realms[RealmIndex{e.realm}];
        r.promise_prototype = prototype;
        // The same function stands here and under "constructor". Following ECMAScript's
        // PromiseResolve, a promise is handed on unwrapped when those two agree.
        r.constructors[uint8_t(ProtoIntrinsic::Promise)] = promise_constructor;
    }

    // Builds the body, calls it once and returns with the function suspended at its first await.
    // No job has to run for that.
    AwaitingFunction start(std::vector<Value> awaited, bool caught) {
        Code c;
        // The operand is a placeholder, since the handler's address is known once the awaits have
        // been written.
        if (caught) c.op(I::PushExceptionJumpTarget).u32(0);
        for (uint16_t i = 0; i < awaited.size(); ++i) c.op(I::StoreConstant).u16(i).op(I::Await);
        c.op(I::Return);
        if (caught) {
            // The handler starts after the normal Return. With one await that is 5 bytes for the
            // push, 4 for the constant and the await, and 1 for Return, so target 10, written low
            // byte first into bytes 1 to 4 as 10, 0, 0, 0.
            uint32_t target = c.here();
            c.op(I::Return);
            for (int i = 0; i < 4; ++i) c.bytes[1 + i] = uint8_t(target >> (8 * i));
        }
        AwaitingFunction a;
        a.executable = install({c, std::move(awaited), std::nullopt, 0, 0});
        a.function = function(a.executable, 1);
        // A suspended call has to take its execution context off the stack again, or later code
        // would run on top of it.
        size_t contexts = agent.execution_context_stack.size();
        JsResult<Value> r = call_value(agent, a.function, Value::undefined(), {});
        EXPECT_TRUE(r);
        EXPECT_EQ(r->tag(), Tag::Promise);
        EXPECT_EQ(agent.execution_context_stack.size(), contexts);
        a.promise = r->heap_index();
        return a;
    }
    PromiseRecord& record(uint32_t promise) { return Promise::record(agent, promise); }
};

TEST_F(AwaitTest, AwaitSuspendsOnAPromiseOrOnTheValueTurnedIntoOne) {
    // A promise of this realm is handed on as it is; the number 5 becomes a
    // new promise fulfilled with 5. Resuming puts the value in the result.
    Value own = Promise::value_of(Promise::create(agent));
    Code c;
    c.op(I::StoreConstant).u16(0).op(I::Await).op(I::Return);
    for (Value awaited : {own, Value::integer(5)}) {
        uint32_t exe = install(Made{c, {awaited}, std::nullopt, 0, 0});
        Vm vm = Vm::create(agent);
        ExecutionResult r = Vm::run(agent, vm, exe);
        ASSERT_EQ(r.kind, ExecutionResultKind::Await);
        ASSERT_EQ(r.value.tag(), Tag::Promise);
        // The promise must come back as the same handle; the number comes back inside a new
        // promise that is already fulfilled.
        if (awaited.tag() == Tag::Promise) {
            EXPECT_TRUE(r.value.same_handle(own));
        } else {
            EXPECT_EQ(record(r.value.heap_index()).state, PromiseState::Fulfilled);
            EXPECT_EQ(record(r.value.heap_index()).result.signed_payload(), 5);
        }
        // StoreConstant with its two operand bytes takes 0 to 2 and Await is 3, so execution goes
        // on at 4, the Return. Checked before the state is moved into resume.
        EXPECT_EQ(dynamic_cast<SuspendedVmState*>(r.suspended.get())->ip, 4u);
        // Resumed with 6, not with the 5 that was awaited, to show that the result comes from the
        // resume argument.
        ExecutionResult done = Vm::resume(agent, exe, std::move(r.suspended), Value::integer(6));
        ASSERT_EQ(done.kind, ExecutionResultKind::Return);
        EXPECT_EQ(done.value.signed_payload(), 6);
    }
    // A rejection with no handler completes as a throw without running.
    uint32_t exe = install(Made{c, {own}, std::nullopt, 0, 0});
    Vm vm = Vm::create(agent);
    ExecutionResult again = Vm::run(agent, vm, exe);
    // This code pushes no exception target, so the error value 4 comes straight back as the throw.
    ExecutionResult failed =
        Vm::resume_with_error(agent, exe, std::move(again.suspended), JsError{Value::integer(4)});
    ASSERT_EQ(failed.kind, ExecutionResultKind::Throw);
    EXPECT_EQ(failed.value.signed_payload(), 4);
}

TEST_F(AwaitTest, FulfilmentResumesTheBodyWithTheValue) {
    uint32_t q = Promise::create(agent);
    AwaitingFunction a = start({Promise::value_of(q)}, false);
    // The call's promise stays pending until the awaited one settles and the reaction job has run.
    EXPECT_EQ(record(a.promise).state, PromiseState::Pending);
    size_t contexts = agent.execution_context_stack.size();
    // Settling queues the reaction; the body goes on inside run_jobs.
    promise_fulfill(agent, q, Value::integer(5));
    run_jobs();
    EXPECT_EQ(agent.execution_context_stack.size(), contexts);
    ASSERT_EQ(record(a.promise).state, PromiseState::Fulfilled);
    EXPECT_EQ(record(a.promise).result.signed_payload(), 5);
}

// Both outcomes carry 9. Without a handler the throw leaves the body and rejects the call's
// promise; with one, the handler returns the caught value and the promise is fulfilled.
TEST_F(AwaitTest, RejectionThrowsAtTheAwait) {
    struct Case {
        bool caught;
        PromiseState outcome;
    } cases[] = {{false, PromiseState::Rejected}, {true, PromiseState::Fulfilled}};
    for (const Case& c : cases) {
        uint32_t q = Promise::create(agent);
        AwaitingFunction a = start({Promise::value_of(q)}, c.caught);
        promise_reject(agent, q, Value::integer(9));
        run_jobs();
        EXPECT_EQ(record(a.promise).state, c.outcome) << "caught " << c.caught;
        EXPECT_EQ(record(a.promise).result.signed_payload(), 9);
    }
}

TEST_F(AwaitTest, ASecondAwaitSuspendsInTheSameReaction) {
    uint32_t q1 = Promise::create(agent);
    uint32_t q2 = Promise::create(agent);
    AwaitingFunction a = start({Promise::value_of(q1), Promise::value_of(q2)}, false);
    // Counted after the first await has made its reaction, so an equal count later means that the
    // second await used that record again.
    size_t reactions = agent.heap.promises.await_reactions.size();
    promise_fulfill(agent, q1, Value::integer(1));
    run_jobs();
    EXPECT_EQ(record(a.promise).state, PromiseState::Pending);
    EXPECT_EQ(agent.heap.promises.await_reactions.size(), reactions);
    promise_fulfill(agent, q2, Value::integer(4));
    run_jobs();
    ASSERT_EQ(record(a.promise).state, PromiseState::Fulfilled);
    // The answer is 4 from the second await; the 1 from the first has been replaced in the result.
    EXPECT_EQ(record(a.promise).result.signed_payload(), 4);
}

TEST_F(AwaitTest, AReactionResumedTwiceStopsTheProcess) {
    uint32_t q = Promise::create(agent);
    start({Promise::value_of(q)}, false);
    promise_fulfill(agent, q, Value::integer(5));
    run_jobs();
    // Reactions count from 1 too, so the size of the table is the index of the last one made,
    // which has already run to its end.
    uint32_t reaction = uint32_t(agent.heap.promises.await_reactions.size());
    // The statement runs in a child process, so the abort does not end the test program.
    EXPECT_DEATH(ops->resume_await(agent, reaction, Value::integer(1), false),
                 "an await reaction resumed twice");
}

}  // namespace
