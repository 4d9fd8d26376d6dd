// [[Call]] of the function kinds, the recursion guard (context depth and
// native stack), this binding, and running function bodies.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;

// Runs `work` on a thread with an 8 MiB stack, as script threads have.
void on_script_thread(const std::function<void()>& work) {
    // The size has to be set on the attributes before pthread_create, since a thread's stack size
    // is fixed when it starts. 8u << 20 is 8,388,608 bytes.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    // pthread_create takes a plain function pointer, which only a lambda without captures converts
    // to, so `work` travels through the void* argument.
    auto run = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    // The const_cast only fits the void* parameter; the lambda casts back to a const function, so
    // `work` is not modified through it.
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    // Callers pass a temporary std::function by reference. The join keeps it alive until the
    // thread has finished with it, and makes the thread's writes to the static counters visible
    // here.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// State for `recurse`, which is a plain function and can capture nothing. A test must set `self`
// and zero the counters before its first call, since statics outlive a single test.
struct Recursion {
    static inline Value self;
    static inline uint32_t depth = 0;
    static inline uint32_t deepest_contexts = 0;
};

// Has no end of its own: each level goes through `call` again, so the guard is consulted at every
// level. The first error `call` answers is handed back unchanged through all the frames.
JsResult<Value> recurse(Agent& agent, Value, std::span<Value>, Value) {
    ++Recursion::depth;
    // Measured inside the callee, so the size already includes the context pushed for this very
    // call.
    Recursion::deepest_contexts = std::max<uint32_t>(
        Recursion::deepest_contexts, uint32_t(agent.execution_context_stack.size()));
    return call(agent, Recursion::self, Value::undefined(), {});
}

// A call that cannot recurse, used to show that the agent still works after an overflow.
JsResult<Value> answer_one(Agent&, Value, std::span<Value>, Value) {
    return Value::integer(1);
}

// The fixture's own context is the first on the stack, so depth and context count differ by one.
// With a limit of 3, `recurse` would run at sizes 2, 3 and 4, and the fourth call would be refused
// because 4 is more than 3: depth 3, deepest 4. That is why the expectations below are the limit
// and the limit plus one.
TEST(CallGuard, MoreThan3500ContextsThrowAndTheStackRecovers) {
    on_script_thread([] {
        // Without the native stack test, so that the context count alone
        // stops the recursion.
        AgentOptions options;
        options.native_stack_budget.reset();
        EngineFixture e(options);
        // Has to come before the first call, because `recurse` reads `self` to find what to call
        // next.
        Recursion::self = e.builtin(recurse);
        Recursion::depth = 0;
        Recursion::deepest_contexts = 0;
        auto r = call(e.agent, Recursion::self, Value::undefined(), {});
        ASSERT_FALSE(r);
        EXPECT_EQ(e.kind(r.error()), ExceptionType::RangeError);
        EXPECT_EQ(e.message(r.error()), "Maximum call stack size exceeded");
        EXPECT_EQ(Recursion::deepest_contexts, kMaxExecutionContexts + 1);
        EXPECT_EQ(Recursion::depth, kMaxExecutionContexts);
        // Every context pushed by the recursion must be popped on the error path too, which leaves
        // the fixture's base context alone.
        EXPECT_EQ(e.agent.execution_context_stack.size(), 1u);
        // The entry count has to return to zero as the error unwinds, just like the context stack.
        EXPECT_EQ(e.agent.native_stack_entries, 0u);
        auto after = call(e.agent, e.builtin(answer_one), Value::undefined(), {});
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->same_handle(Value::integer(1)));
    });
}

// A getter whose native frame is large: through it, the recursion runs out
// of native stack long before 3,500 contexts.
struct DeepGetter {
    static inline uint32_t depth = 0;
};

// Runs again by reading the accessor it was called for. Each level holds at least 16 KiB of native
// stack, so 8 MiB has room for fewer than 512 levels, and the budget has to stop the recursion
// before that.
JsResult<Value> deep_getter(Agent& agent, Value this_value, std::span<Value>, Value) {
    // Being volatile, the writes to both ends cannot be dropped, so the array really takes up its
    // place in the frame.
    volatile char pad[16 * 1024];
    pad[0] = 1;
    pad[sizeof pad - 1] = 2;
    ++DeepGetter::depth;
    // `this_value` is passed as object and as receiver, so the next level gets the same this and
    // finds "loop" on it again.
    auto r = object_operations(agent).get(agent, this_value, key(agent, "loop"), this_value);
    // Touching the array after the nested read keeps it in use across that read, so the frame
    // cannot be given up early by a tail call.
    pad[1] = pad[0];
    return r;
}

TEST(CallGuard, NativeStackRunsOutThroughAGetterAndEndsInRangeError) {
    on_script_thread([] {
        EngineFixture e;  // the default budget
        ASSERT_EQ(e.agent.native_stack_budget, kDefaultNativeStackBudget);
        Value object = e.object();
        e.define_getter(object, "loop", e.builtin(deep_getter));
        DeepGetter::depth = 0;
        auto r = object_operations(e.agent).get(e.agent, object, key(e.agent, "loop"), object);
        ASSERT_FALSE(r);
        EXPECT_EQ(e.kind(r.error()), ExceptionType::RangeError);
        EXPECT_EQ(e.message(r.error()), "Maximum call stack size exceeded");
        // The lower bound shows that the getter really nested; the upper bound shows that the
        // native stack, not the context count, ended the recursion.
        EXPECT_GT(DeepGetter::depth, 10u);
        EXPECT_LT(DeepGetter::depth, kMaxExecutionContexts);
        EXPECT_EQ(e.agent.execution_context_stack.size(), 1u);
        // A later entry measures from its own position again.
        DeepGetter::depth = 0;
        auto again = object_operations(e.agent).get(e.agent, object, key(e.agent, "loop"), object);
        ASSERT_FALSE(again);
        EXPECT_EQ(e.message(again.error()), "Maximum call stack size exceeded");
        EXPECT_GT(DeepGetter::depth, 10u);
    });
}

// Shared by the tests of single calls. The base context that the fixture sets up stays on the
// stack, so a size of 1 after a call means that the call left nothing behind.
struct Calls : ::testing::Test {
    EngineFixture e;
    // Refers into `e`, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    Agent& agent = e.agent;
    // Starts as the empty marker, which differs from undefined, so a test can tell a body that
    // never ran from one that saw undefined.
    Value seen_this = Value::empty();
    std::vector<Value> seen_arguments;

    // A body that records the this value and answers it.
    FakeExecutable this_recorder(uint8_t mode) {
        FakeExecutable code;
        code.mode = mode;
        // Captures the fixture by pointer, so the function made from this code must not be called
        // after the test has ended.
        code.body = [this](Agent& a, MachineStart&) {
            Value result = Value::empty();
            auto r = resolve_this_binding(a, result);
            // A failed lookup becomes a Throw result, the way a body reports an exception;
            // `seen_this` then keeps its earlier value.
            if (!r) return ExecutionResult{ExecutionResultKind::Throw, r.error().value, nullptr};
            seen_this = result;
            return ExecutionResult{ExecutionResultKind::Return, result, nullptr};
        };
        return code;
    }
};

// The same rules must hold in every mode. A sloppy function turns undefined and null into the
// global object and wraps 4 in an object; a strict one receives undefined and 4 untouched.
TEST_F(Calls, ThisBindingBySloppinessAndMode) {
    for (uint8_t mode : {0, 1, 2}) {
        Value sloppy = e.script_function(this_recorder(mode), kThisModeGlobal, false,
                                         EnvironmentIndex::none());
        Value strict =
            e.script_function(this_recorder(mode), kThisModeStrict, true, EnvironmentIndex::none());
        ASSERT_TRUE(call(agent, sloppy, Value::undefined(), {}));
        // The cast makes a failure print the mode as a number; a uint8_t would be printed as a
        // character.
        EXPECT_TRUE(seen_this.same_handle(e.global_object)) << int(mode);
        ASSERT_TRUE(call(agent, sloppy, Value::null(), {}));
        EXPECT_TRUE(seen_this.same_handle(e.global_object)) << int(mode);
        ASSERT_TRUE(call(agent, sloppy, Value::integer(4), {}));
        ASSERT_TRUE(seen_this.is_object()) << int(mode);
        // The wrapper is a new object, so its handle cannot be compared with the number. Its
        // "value" property is read instead and must hold the 4.
        EXPECT_TRUE((*get(agent, seen_this, key(agent, "value"), seen_this))
                        .same_handle(Value::integer(4)));
        ASSERT_TRUE(call(agent, strict, Value::undefined(), {}));
        EXPECT_TRUE(seen_this.is_undefined()) << int(mode);
        ASSERT_TRUE(call(agent, strict, Value::integer(4), {}));
        EXPECT_TRUE(seen_this.same_handle(Value::integer(4))) << int(mode);
    }
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

TEST_F(Calls, SloppyLightweightCallInsideAFunctionSeesTheGlobalThis) {
    // The closure is a function scope whose own this is 7: a sloppy call
    // with undefined still binds the realm's global this.
    FunctionEnvironmentRecord outer;
    // A this of 7 can be mistaken neither for the global object nor for the 1 passed to the arrow
    // below, so the result tells which source was used.
    outer.this_value = Value::integer(7);
    outer.this_binding_status = ThisBindingStatus::Initialized;
    outer.declarative = push_declarative_environment(agent, EnvironmentIndex::global(e.global_env));
    // The heap answers a one-based index for the pushed record, and the environment index is built
    // from that number.
    EnvironmentIndex closure =
        EnvironmentIndex::function(agent.heap.environments.function.push(outer).one_based);
    Value sloppy = e.script_function(this_recorder(2), kThisModeGlobal, false, closure);
    ASSERT_TRUE(call(agent, sloppy, Value::undefined(), {}));
    EXPECT_TRUE(seen_this.same_handle(e.global_object));
    // An arrow (lexical this) sees the closure's this.
    Value arrow = e.script_function(this_recorder(2), kThisModeLexical, false, closure);
    // The 1 passed as this must be ignored: a lexical this is looked up through the closure, which
    // holds 7.
    ASSERT_TRUE(call(agent, arrow, Value::integer(1), {}));
    EXPECT_TRUE(seen_this.same_handle(Value::integer(7)));
}

// Covers both kinds of class constructor, one with a script body and one built in. Each must be
// refused with the same TypeError and leave no context behind.
TEST_F(Calls, ClassConstructorsNeedNew) {
    Value script_class =
        e.script_function(this_recorder(0), kThisModeStrict, true, EnvironmentIndex::none(), 0, 2);
    // The record is pushed onto the heap by hand and given only the realm of the running context;
    // the handle is then made from its one-based index.
    BuiltinConstructorFunctionRecord record;
    record.realm = agent.execution_context_stack.back().realm;
    const Value builtin_class = Value::heap(
        Tag::BuiltinConstructorFunction, agent.heap.functions.constructors.push(record).one_based);
    for (Value f : {script_class, builtin_class}) {
        auto r = call(agent, f, Value::undefined(), {});
        ASSERT_FALSE(r);
        EXPECT_EQ(e.kind(r.error()), ExceptionType::TypeError);
        EXPECT_EQ(e.message(r.error()), "class constructors must be invoked with 'new'");
        EXPECT_EQ(agent.execution_context_stack.size(), 1u);
    }
    // Still the empty marker, so the body of the script class did not run before the error.
    EXPECT_TRUE(seen_this.is_empty());
}

// Static because `record_call` is a plain function without captures. Each recorded call overwrites
// the one before.
struct Recorded {
    static inline Value this_value;
    static inline std::vector<Value> arguments;
};

JsResult<Value> record_call(Agent&, Value this_value, std::span<Value> arguments, Value) {
    Recorded::this_value = this_value;
    // Copies the values out, since the span only refers to storage that belongs to the call.
    Recorded::arguments.assign(arguments.begin(), arguments.end());
    return Value::undefined();
}

// Binding 1 and 2 and then passing 3 must deliver 1, 2, 3 in that order, with the bound this 42 in
// place of the 0 given by the caller.
TEST_F(Calls, BoundArgumentsComeFirstAndTheBoundThisWins) {
    Value target = e.builtin(record_call);
    Value bound_args[] = {Value::integer(1), Value::integer(2)};
    Value bound = create_bound_function(agent, target, Value::integer(42), bound_args);
    Value given[] = {Value::integer(3)};
    ASSERT_TRUE(call(agent, bound, Value::integer(0), given));
    EXPECT_TRUE(Recorded::this_value.same_handle(Value::integer(42)));
    ASSERT_EQ(Recorded::arguments.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Recorded::arguments[size_t(i)].same_handle(Value::integer(i + 1)));
    // Binds the bound function again, with no further arguments. The inner layer still adds its
    // own 1 and 2, so two arguments reach the target.
    Value twice = create_bound_function(agent, bound, Value::integer(0), {});
    ASSERT_TRUE(call(agent, twice, Value::undefined(), {}));
    EXPECT_EQ(Recorded::arguments.size(), 2u);
    // The realm is found through both bound layers, down to the target's own.
    EXPECT_EQ(get_function_realm(agent, twice), e.realm);
    auto not_callable = call_value(agent, Value::integer(1), Value::undefined(), {});
    ASSERT_FALSE(not_callable);
    EXPECT_EQ(e.message(not_callable.error()), "not a function");
}

// The first of the two functions to be called decides the promise. Resolving without an argument
// fulfills it with undefined; the later reject completes normally but changes nothing.
TEST_F(Calls, ResolvingFunctionsAnswerUndefined) {
    uint32_t promise = Promise::create(agent);
    ResolvingFunctions pair = create_resolving_functions(agent, promise, true);
    auto resolved = call(agent, pair.resolve, Value::undefined(), {});
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->is_undefined());
    EXPECT_EQ(Promise::record(agent, promise).state, PromiseState::Fulfilled);
    EXPECT_TRUE(Promise::record(agent, promise).result.is_undefined());
    Value reason[] = {Value::integer(1)};
    ASSERT_TRUE(call(agent, pair.reject, Value::undefined(), reason));
    EXPECT_EQ(Promise::record(agent, promise).state, PromiseState::Fulfilled);
}

// A this binding can be set once. The first bind moves the record from Uninitialized to
// Initialized, and the second must fail with a ReferenceError, as a second super() call in a
// constructor does.
TEST_F(Calls, ThisBindingOperations) {
    FunctionEnvironmentRecord record;
    record.this_binding_status = ThisBindingStatus::Uninitialized;
    uint32_t env = agent.heap.environments.function.push(record).one_based;
    ASSERT_TRUE(bind_this_value(agent, env, Value::integer(1)));
    auto again = bind_this_value(agent, env, Value::integer(2));
    ASSERT_FALSE(again);
    EXPECT_EQ(e.kind(again.error()), ExceptionType::ReferenceError);
    EXPECT_EQ(e.message(again.error()), "[[ThisBindingStatus]] is INITIALIZED");
    EXPECT_TRUE(get_this_binding(agent, EnvironmentIndex::global(e.global_env))
                    ->same_handle(e.global_object));
    EXPECT_TRUE(get_home_object_base(agent, env).is_undefined());
}

// Parameters that live in registers are filled straight from the arguments. With two registers,
// the single argument 1 gives {1, undefined}.
TEST_F(Calls, RegisterParametersTakeTheArguments) {
    FakeExecutable code;
    code.mode = 2;
    code.registers = true;
    code.register_count = 2;
    ValueStack registers;
    code.body = [&](Agent&, MachineStart& m) {
        // Keeps a copy, because the start state belongs to the call and is looked at after the
        // call has returned.
        registers = m.stack;
        EXPECT_FALSE(m.arguments_entry.has_value());
        return ExecutionResult{};
    };
    Value f = e.script_function(std::move(code), kThisModeStrict, true, EnvironmentIndex::none());
    Value one[] = {Value::integer(1)};
    ASSERT_TRUE(call(agent, f, Value::undefined(), one));
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_TRUE(registers[0].same_handle(Value::integer(1)));
    EXPECT_TRUE(registers[1].is_undefined());
    Value three[] = {Value::integer(1), Value::integer(2), Value::integer(3)};
    ASSERT_TRUE(call(agent, f, Value::undefined(), three));
    // The values are taken out of the caller's span and undefined is left behind, even for the
    // third argument, which has no register. A caller must not read its arguments after such a
    // call.
    for (Value v : three) EXPECT_TRUE(v.is_undefined());
}

// Without register parameters the arguments sit in a scoped collection while the body runs, and
// the list is copied back to the caller's span afterwards. So the 20 written into slot 1 replaces
// the caller's 2.
TEST_F(Calls, AnArgumentListIsRootedAndCopiedBack) {
    FakeExecutable code;
    code.mode = 2;
    size_t seen = 0;
    code.body = [&](Agent& a, MachineStart& m) {
        auto collections = a.scoped_collections.borrow_mut();
        ScopedCollection& list = (*collections)[*m.arguments_entry];
        seen = list.values.size();
        // What a collection's renumbering does to a listed handle.
        list.values[1] = Value::integer(20);
        return ExecutionResult{};
    };
    Value f = e.script_function(std::move(code), kThisModeStrict, true, EnvironmentIndex::none());
    Value args[] = {Value::integer(1), Value::integer(2), Value::integer(3)};
    ASSERT_TRUE(call(agent, f, Value::undefined(), args));
    EXPECT_EQ(seen, 3u);
    EXPECT_TRUE(args[1].same_handle(Value::integer(20)));
    // The entry must be gone once the call returns, and the vector that held the values goes back
    // to the pool for a later call.
    EXPECT_TRUE(agent.scoped_collections.borrow()->empty());
    EXPECT_EQ(agent.argument_vector_pool.size(), 1u);
}

// A generator's body already runs during the call, up to its first stop. If it throws there, the
// caller gets that very value, 9, as the error and no generator object.
TEST_F(Calls, GeneratorStarts) {
    FakeExecutable throws;
    throws.body = [](Agent&, MachineStart&) {
        return ExecutionResult{ExecutionResultKind::Throw, Value::integer(9), nullptr};
    };
    Value failing =
        e.script_function(std::move(throws), kThisModeStrict, true, EnvironmentIndex::none(), 2);
    auto r = call(agent, failing, Value::undefined(), {});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().value.same_handle(Value::integer(9)));
    FakeExecutable yields;
    // The suspended machine is what the generator keeps in `vm`. Its context moves from the
    // running stack into the record, hence the stack size of 1 at the end.
    yields.body = [](Agent&, MachineStart&) {
        return ExecutionResult{ExecutionResultKind::Yield, Value::undefined(),
                               std::make_unique<SuspendedMachine>()};
    };
    Value generator =
        e.script_function(std::move(yields), kThisModeStrict, true, EnvironmentIndex::none(), 2);
    auto g = call(agent, generator, Value::undefined(), {});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->tag(), Tag::Generator);
    GeneratorRecord& record =
        agent.heap.generators.generators[HeapIndex<GeneratorKind>{g->heap_index()}];
    ASSERT_TRUE(record.context.has_value());
    EXPECT_TRUE(record.context->function.same_handle(generator));
    EXPECT_NE(record.vm, nullptr);
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

TEST_F(Calls, AsyncFunctionsAnswerPromises) {
    struct Case {
        ExecutionResultKind kind;
        PromiseState state;
    } cases[] = {{ExecutionResultKind::Return, PromiseState::Fulfilled},
                 {ExecutionResultKind::Throw, PromiseState::Rejected}};
    // A throw inside an async function does not fail the call: both cases answer a promise, and
    // only its state tells Return from Throw. The value 1 becomes the result either way.
    for (const Case& c : cases) {
        FakeExecutable code;
        code.body = [kind = c.kind](Agent&, MachineStart&) {
            return ExecutionResult{kind, Value::integer(1), nullptr};
        };
        Value f =
            e.script_function(std::move(code), kThisModeStrict, true, EnvironmentIndex::none(), 1);
        auto p = call(agent, f, Value::undefined(), {});
        ASSERT_TRUE(p);
        ASSERT_EQ(p->tag(), Tag::Promise);
        EXPECT_EQ(Promise::record(agent, p->heap_index()).state, c.state);
        EXPECT_TRUE(Promise::record(agent, p->heap_index()).result.same_handle(Value::integer(1)));
    }
    // An await answers the pending promise at once and waits on the awaited
    // one through an await reaction.
    uint32_t awaited = Promise::create(agent);
    FakeExecutable code;
    code.body = [awaited](Agent&, MachineStart&) {
        return ExecutionResult{ExecutionResultKind::Await, Promise::value_of(awaited),
                               std::make_unique<SuspendedMachine>()};
    };
    Value f =
        e.script_function(std::move(code), kThisModeStrict, true, EnvironmentIndex::none(), 1);
    auto p = call(agent, f, Value::undefined(), {});
    ASSERT_TRUE(p);
    EXPECT_EQ(Promise::record(agent, p->heap_index()).state, PromiseState::Pending);
    // Nothing may be queued while the awaited promise is pending. Fulfilling it queues exactly one
    // job, which is what resumes the function later.
    EXPECT_TRUE(e.jobs.empty());
    promise_fulfill(agent, awaited, Value::integer(3));
    ASSERT_EQ(e.jobs.size(), 1u);
    EXPECT_EQ(e.jobs[0].realm_present, 1u);
}

using CallsDeathTest = Calls;

// EXPECT_DEATH runs its statement in a child process, so the parent's agent is untouched by each
// death and can be used for the next check.
TEST_F(CallsDeathTest, BrokenInvariantsStop) {
    // A yield or an await has no meaning as the plain result of a call, so the conversion stops
    // instead of answering a value.
    EXPECT_DEATH((void)into_js_result(
                     ExecutionResult{ExecutionResultKind::Yield, Value::undefined(), nullptr}),
                 "Unexpected yield or await");
    // The body alters the kind of the slot that holds its arguments. The copy back after the body
    // checks the slot and stops, since the values may no longer be the call's own.
    FakeExecutable replaces;
    replaces.body = [](Agent& a, MachineStart& m) {
        (*a.scoped_collections.borrow_mut())[*m.arguments_entry].kind = 0;
        return ExecutionResult{};
    };
    Value f =
        e.script_function(std::move(replaces), kThisModeStrict, true, EnvironmentIndex::none());
    Value args[] = {Value::integer(1)};
    EXPECT_DEATH((void)call(agent, f, Value::undefined(), args), "the arguments slot was replaced");
    ECMAScriptFunctionRecord without_code;
    without_code.realm = e.realm;
    Value empty = Value::heap(Tag::ECMAScriptFunction,
                              agent.heap.functions.ecmascript.push(without_code).one_based);
    EXPECT_DEATH((void)call(agent, empty, Value::undefined(), {}),
                 "created with their compiled code");
    // Kept last, because it removes the base context that the calls above rely on. With no running
    // context there is no current realm.
    agent.execution_context_stack.clear();
    EXPECT_DEATH((void)current_realm(agent), "Agent is corrupted");
}

}  // namespace
