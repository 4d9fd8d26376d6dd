// Script functions called from bytecode run in the caller's activation of
// the loop: the caller waits in a pooled frame, the callee's return restores
// it, and an error the callee does not catch ends the callee's frame and is
// routed to the caller's handlers.
#include <gtest/gtest.h>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;

using testing_code::Code;

struct InlineFramesTest : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;

    void SetUp() override { install_interpreter(agent); }

    // Installs code whose constants may name functions made afterwards:
    // `set_constants` fills them in.
    uint32_t install(const Code& c, std::optional<uint16_t> registers = std::nullopt,
                     uint8_t mode = 2) {
        std::shared_ptr<bytecode::ExecutableCode> block;
        testing_code::CodeTables tables;
        tables.registers = registers;
        tables.mode = mode;
        uint32_t handle = testing_code::install_code(agent, c.bytes, std::move(tables), &block);
        blocks.push_back(block);
        return handle;
    }
    void set_constants(uint32_t exe, std::vector<Value> constants) {
        blocks[exe - 1]->constants = std::move(constants);
    }

    Value function(uint32_t executable, uint8_t body_kind = 0, uint8_t constructor_status = 0) {
        return testing_code::script_function(agent, executable,
                                             EnvironmentIndex::global(e.global_env), e.realm,
                                             constructor_status, body_kind);
    }

    ExecutionResult run(uint32_t exe, std::vector<Value> stack = {}) {
        vm = Vm::create(agent);
        for (Value v : stack) vm.stack.push_back(v);
        contexts_before = agent.execution_context_stack.size();
        ExecutionResult r = Vm::run(agent, vm, exe);
        return r;
    }

    // After every run: no frame left open and the caller's context on top.
    void expect_frames_closed() {
        EXPECT_EQ(vm.depth, 0u);
        EXPECT_EQ(vm.handler_base, 0u);
        EXPECT_EQ(vm_pools(agent).frames_in_use, 0u);
        EXPECT_EQ(agent.execution_context_stack.size(), contexts_before);
    }

    Value text(std::string_view s) { return Value::small_string(s); }

    std::vector<std::shared_ptr<bytecode::ExecutableCode>> blocks;
    size_t contexts_before = 0;
    Vm vm;
};

// Calls the function in constant 0 with `arguments` Integer arguments
// 10, 11, ... and returns what it answered.
Code call_and_return(uint16_t arguments) {
    Code c;
    c.op(I::LoadConstant).u16(0);
    for (uint16_t i = 0; i < arguments; ++i)
        c.op(I::StoreConstant).u16(uint16_t(1 + i)).op(I::Load);
    c.op(I::EvaluateCall).u16(arguments).op(I::Return);
    return c;
}

std::vector<Value> with_arguments(Value f, uint16_t arguments) {
    std::vector<Value> constants{f};
    for (uint16_t i = 0; i < arguments; ++i) constants.push_back(Value::integer(10 + i));
    return constants;
}

TEST_F(InlineFramesTest, CalleeReturnsItsValueToTheCallerInPlace) {
    // The callee answers its second register; it stops when it runs off
    // its end (undefined) or returns.
    uint32_t second = install(Code{}.op(I::GetValueFromIndex).u16(1).op(I::Return), uint16_t(2));
    uint32_t falls_off = install(Code{}.op(I::StoreConstant).u16(0), std::nullopt);
    set_constants(falls_off, {Value::integer(99)});
    struct Case {
        uint32_t callee;
        uint16_t arguments;
        std::optional<int64_t> answer;  // none: undefined
    } cases[] = {{second, 1, std::nullopt},
                 {second, 2, 11},
                 {second, 3, 11},
                 {falls_off, 0, std::nullopt},
                 {falls_off, 2, std::nullopt}};
    for (const Case& c : cases) {
        uint32_t caller = install(call_and_return(c.arguments));
        set_constants(caller, with_arguments(function(c.callee), c.arguments));
        ExecutionResult r = run(caller, {Value::integer(7)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.callee << "/" << c.arguments;
        if (c.answer) {
            ASSERT_EQ(r.value.tag(), Tag::Integer);
            EXPECT_EQ(r.value.signed_payload(), *c.answer);
        } else {
            EXPECT_TRUE(r.value.is_undefined());
        }
        // The call's slots were cut back; the caller's own value stayed.
        ASSERT_EQ(vm.stack.size(), 1u);
        EXPECT_EQ(vm.stack[0].signed_payload(), 7);
        EXPECT_TRUE(agent.scoped_collections.borrow()->empty());
        expect_frames_closed();
    }
}

TEST_F(InlineFramesTest, AnErrorTheCalleeDoesNotCatchIsCaughtByTheCaller) {
    uint32_t thrower = install(Code{}.op(I::StoreConstant).u16(0).op(I::Throw));
    set_constants(thrower, {text("boom")});
    // try { f() } catch (e) { return e }
    Code c;
    c.op(I::PushExceptionJumpTarget);
    uint32_t at = c.here();
    c.u32(0).op(I::LoadConstant).u16(0).op(I::EvaluateCall).u16(0).op(I::PopExceptionJumpTarget);
    c.op(I::StoreConstant).u16(1).op(I::Return);
    c.patch(at, c.here());
    c.op(I::Return);
    uint32_t caller = install(c);
    set_constants(caller, {function(thrower), text("none")});
    ExecutionResult r = run(caller);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(r.value.small_string_view(), "boom");
    EXPECT_TRUE(vm.exception_handler_stack.empty());
    expect_frames_closed();
}

TEST_F(InlineFramesTest, TheCalleesOwnHandlerIsTakenBeforeTheCallers) {
    // The callee catches its own throw and answers 1; the caller's handler
    // would answer the error.
    Code callee;
    callee.op(I::PushExceptionJumpTarget);
    uint32_t at = callee.here();
    callee.u32(0).op(I::StoreConstant).u16(0).op(I::Throw);
    callee.patch(at, callee.here());
    callee.op(I::StoreConstant).u16(1).op(I::Return);
    uint32_t catcher = install(callee);
    set_constants(catcher, {text("inner"), Value::integer(1)});
    Code c;
    c.op(I::PushExceptionJumpTarget);
    uint32_t target = c.here();
    c.u32(0)
        .op(I::LoadConstant)
        .u16(0)
        .op(I::EvaluateCall)
        .u16(0)
        .op(I::PopExceptionJumpTarget)
        .op(I::Return);
    c.patch(target, c.here());
    c.op(I::Return);
    uint32_t caller = install(c);
    set_constants(caller, {function(catcher)});
    ExecutionResult r = run(caller);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    ASSERT_EQ(r.value.tag(), Tag::Integer);
    EXPECT_EQ(r.value.signed_payload(), 1);
    expect_frames_closed();
}

TEST_F(InlineFramesTest, HandlersLeftByACalleeAreDroppedAtItsReturn) {
    // The callee pushes two handlers and returns without popping them; the
    // caller then throws and must reach its own handler.
    uint32_t leaky = install(Code{}
                                 .op(I::PushExceptionJumpTarget)
                                 .u32(0)
                                 .op(I::PushExceptionJumpTarget)
                                 .u32(0)
                                 .op(I::Return));
    Code c;
    c.op(I::PushExceptionJumpTarget);
    uint32_t target = c.here();
    c.u32(0).op(I::LoadConstant).u16(0).op(I::EvaluateCall).u16(0);
    c.op(I::StoreConstant).u16(1).op(I::Throw);
    c.patch(target, c.here());
    c.op(I::Return);
    uint32_t caller = install(c);
    set_constants(caller, {function(leaky), text("outer")});
    ExecutionResult r = run(caller);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(r.value.small_string_view(), "outer");
    EXPECT_TRUE(vm.exception_handler_stack.empty());
    expect_frames_closed();
}

TEST_F(InlineFramesTest, ReferencesAndIteratorsLeftByACalleeAreCutAtItsEnd) {
    // The callee leaves two references, an iterator or a handler of its
    // own, each alone and the first two together, and either returns or
    // throws to the caller's handler; the caller keeps exactly the
    // reference, the iterator and the handler it had at the call.
    struct Ending {
        const char* name;
        bool throws;
    };
    struct Left {
        const char* name;
        bool references;
        bool iterator;
        bool handler;
    };
    for (const Left& left :
         {Left{"references", true, false, false}, Left{"an iterator", false, true, false},
          Left{"a handler", false, false, true}, Left{"both", true, true, false}})
        for (const Ending& ending : {Ending{"return", false}, Ending{"throw", true}}) {
            // A handler of the callee's own would catch its throw.
            if (left.handler && ending.throws) continue;
            Code callee;
            if (left.references)
                callee.op(I::ResolveBinding)
                    .u16(0)
                    .op(I::PushReference)
                    .op(I::ResolveBinding)
                    .u16(0)
                    .op(I::PushReference);
            if (left.iterator) callee.op(I::StoreConstant).u16(1).op(I::EnumerateObjectProperties);
            if (left.handler) callee.op(I::PushExceptionJumpTarget).u32(0);
            callee.op(I::StoreConstant).u16(1);
            callee.op(ending.throws ? I::Throw : I::Return);
            // The callee takes its arguments as registers, so that nothing but
            // what it leaves lies above the caller's heights at its end.
            uint32_t leaving = install(callee, uint16_t(0));
            set_constants(leaving, {text("none"), text("ab")});
            Code c;
            c.op(I::ResolveBinding)
                .u16(1)
                .op(I::PushReference)
                .op(I::StoreConstant)
                .u16(2)
                .op(I::EnumerateObjectProperties);
            c.op(I::PushExceptionJumpTarget);
            uint32_t target = c.here();
            c.u32(0)
                .op(I::LoadConstant)
                .u16(0)
                .op(I::EvaluateCall)
                .u16(0)
                .op(I::PopExceptionJumpTarget)
                .op(I::Return);
            c.patch(target, c.here());
            c.op(I::Return);
            uint32_t caller = install(c);
            set_constants(caller, {function(leaving), text("else"), text("cd")});
            ExecutionResult r = run(caller);
            ASSERT_EQ(r.kind, ExecutionResultKind::Return) << left.name << ", " << ending.name;
            EXPECT_EQ(r.value.small_string_view(), "ab") << left.name << ", " << ending.name;
            EXPECT_EQ(vm.reference_stack.size(), 1u) << left.name << ", " << ending.name;
            EXPECT_EQ(vm.iterator_stack.size(), 1u) << left.name << ", " << ending.name;
            EXPECT_TRUE(vm.exception_handler_stack.empty()) << left.name << ", " << ending.name;
            expect_frames_closed();
        }
}

TEST_F(InlineFramesTest, AnUncaughtErrorUnwindsEveryFrame) {
    // a() calls b(), which throws; nobody catches.
    uint32_t b = install(Code{}.op(I::StoreConstant).u16(0).op(I::Throw));
    set_constants(b, {text("deep")});
    uint32_t a = install(call_and_return(0));
    set_constants(a, {function(b)});
    uint32_t caller = install(call_and_return(0));
    set_constants(caller, {function(a)});
    ExecutionResult r = run(caller);
    ASSERT_EQ(r.kind, ExecutionResultKind::Throw);
    EXPECT_EQ(r.value.small_string_view(), "deep");
    expect_frames_closed();
    EXPECT_EQ(vm_pools(agent).frames.size(), 2u);  // the slots stay for the next calls
}

TEST_F(InlineFramesTest, ATerminationInACalleePassesTheCallersCatch) {
    // The callee loops on a Jump to itself; the host interrupts it.
    uint32_t spinner = install(Code{}.op(I::Jump).u32(0));
    Code c;
    c.op(I::PushExceptionJumpTarget);
    uint32_t target = c.here();
    c.u32(0).op(I::LoadConstant).u16(0).op(I::EvaluateCall).u16(0).op(I::Return);
    c.patch(target, c.here());
    c.op(I::Return);
    uint32_t caller = install(c);
    set_constants(caller, {function(spinner)});
    struct Host {
        static bool interrupt(void*) { return true; }
    };
    agent.host_hooks.interrupt_requested = &Host::interrupt;
    ExecutionResult r = run(caller);
    ASSERT_EQ(r.kind, ExecutionResultKind::Throw);
    EXPECT_EQ(error_message(agent, r.value), "Script terminated: interrupted");
    expect_frames_closed();
}

TEST_F(InlineFramesTest, CallOnThisCutsTheThisValueAndTheCallee) {
    uint32_t callee = install(Code{}.op(I::Return));
    Value f = function(callee);
    // EvaluateCallOnThis: [this, callee]; the cut removes both.
    Code c;
    c.op(I::LoadConstant)
        .u16(1)
        .op(I::LoadConstant)
        .u16(0)
        .op(I::EvaluateCallOnThis)
        .u16(0)
        .op(I::Return);
    uint32_t caller = install(c);
    set_constants(caller, {f, Value::integer(5)});
    ExecutionResult r = run(caller, {Value::integer(1)});
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    ASSERT_EQ(vm.stack.size(), 1u);
    EXPECT_EQ(vm.stack[0].signed_payload(), 1);
    expect_frames_closed();
}

TEST_F(InlineFramesTest, CalleesThatCannotRunInPlaceTakeTheGeneralPath) {
    uint32_t body = install(Code{}.op(I::Return));
    struct Case {
        uint8_t body_kind;
        uint8_t constructor_status;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {6, 0}, {0, 2}, {0, 3}};
    for (const Case& k : cases) {
        Value callee = function(body, k.body_kind, k.constructor_status);
        EXPECT_FALSE(
            Vm::prepare_script_call(agent, callee.heap_index(), 0, uint8_t(I::EvaluateCall)));
        // A generator or async body needs its own start; only the class
        // constructors are run here.
        if (k.constructor_status < 2) continue;
        uint32_t caller = install(call_and_return(0));
        set_constants(caller, {callee});
        ExecutionResult r = run(caller);
        // The general path runs the callee through its [[Call]]: no frame
        // of the pool is taken, and a class constructor refuses the call.
        EXPECT_EQ(vm_pools(agent).frames.size(), 0u);
        ASSERT_EQ(r.kind, ExecutionResultKind::Throw);
        EXPECT_EQ(error_message(agent, r.value), "class constructors must be invoked with 'new'");
        expect_frames_closed();
    }
}

TEST_F(InlineFramesTest, BoundFunctionsWithoutBoundArgumentsRunInPlace) {
    // The target answers its first register; a bound function with bound
    // arguments takes the general path, which puts them first.
    uint32_t first = install(Code{}.op(I::GetValueFromIndex).u16(0).op(I::Return), uint16_t(1));
    Value target = function(first);
    Value plain = create_bound_function(agent, target, Value::integer(3), {});
    Value extra[] = {Value::integer(1)};
    Value prefilled = create_bound_function(agent, target, Value::integer(3), extra);
    uint32_t caller = install(call_and_return(1));
    set_constants(caller, with_arguments(plain, 1));
    ExecutionResult r = run(caller);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(r.value.signed_payload(), 10);
    EXPECT_FALSE(vm.reference.has_value());
    expect_frames_closed();
    uint32_t refused = install(call_and_return(1));
    set_constants(refused, with_arguments(prefilled, 1));
    ExecutionResult general = run(refused);
    ASSERT_EQ(general.kind, ExecutionResultKind::Return);
    EXPECT_EQ(general.value.signed_payload(), 1);
    EXPECT_EQ(vm_pools(agent).frames.size(), 1u) << "only the first call ran in place";
    EXPECT_TRUE(vm_pools(agent).frames_in_use == 0);
    // EvaluateCallOnThis: the bound this replaces the this slot, and the
    // cut removes it with the callee.
    Code on_this;
    on_this.op(I::LoadConstant).u16(1).op(I::LoadConstant).u16(0).op(I::LoadConstant).u16(1);
    on_this.op(I::EvaluateCallOnThis).u16(1).op(I::Return);
    uint32_t caller_on_this = install(on_this);
    set_constants(caller_on_this, {plain, Value::integer(4)});
    ExecutionResult t = run(caller_on_this, {Value::integer(9)});
    ASSERT_EQ(t.kind, ExecutionResultKind::Return);
    EXPECT_EQ(t.value.signed_payload(), 4);
    ASSERT_EQ(vm.stack.size(), 1u);
    EXPECT_EQ(vm.stack[0].signed_payload(), 9);
    expect_frames_closed();
}

TEST_F(InlineFramesTest, ALargeCalleeStackIsFreedAndAnIdlePoolShrinks) {
    // The callee pushes 1100 values. One that takes its arguments as its
    // first slots runs on its caller's stack, whose values move with the
    // buffer; one that takes them as a list runs on the slot's buffer,
    // which is given up after it grew large. (The first call makes the
    // pool's slot, by the general entry.)
    struct Case {
        std::optional<uint16_t> registers;
        bool on_callers_stack;
    } cases[] = {{std::nullopt, false}, {uint16_t(1), true}};
    for (const Case& c : cases) {
        Code big;
        for (int i = 0; i < 1100; ++i) big.op(I::LoadConstant).u16(0);
        big.op(I::Return);
        uint32_t grower = install(big, c.registers);
        set_constants(grower, {Value::integer(0)});
        uint32_t caller = install(call_and_return(1));
        set_constants(caller, with_arguments(function(grower), 1));
        ASSERT_EQ(run(caller, {Value::integer(5), Value::integer(6)}).kind,
                  ExecutionResultKind::Return);
        ASSERT_EQ(vm_pools(agent).frames.size(), 1u);
        const size_t slot_buffer = vm_pools(agent).frames[0].saved_stack.capacity();
        if (c.on_callers_stack) {
            EXPECT_GE(vm.stack.capacity(), 1100u);
            EXPECT_LE(slot_buffer, kPooledBufferCapacity);
        } else {
            EXPECT_LE(vm.stack.capacity(), kPooledBufferCapacity);
            EXPECT_EQ(slot_buffer, 0u);
        }
        ASSERT_EQ(vm.stack.size(), 2u);
        EXPECT_EQ(vm.stack[0].signed_payload(), 5);
        EXPECT_EQ(vm.stack[1].signed_payload(), 6);
        expect_frames_closed();
    }
    // 70 nested calls leave 64 idle slots.
    uint32_t inner = install(Code{}.op(I::Return));
    Value next = function(inner);
    for (int i = 0; i < 70; ++i) {
        uint32_t level = install(call_and_return(0));
        set_constants(level, {next});
        next = function(level);
    }
    uint32_t top = install(call_and_return(0));
    set_constants(top, {next});
    ASSERT_EQ(run(top).kind, ExecutionResultKind::Return);
    EXPECT_EQ(vm_pools(agent).frames.size(), kIdleFramePoolSlots);
    expect_frames_closed();
}

TEST_F(InlineFramesTest, ParametersAreBoundWhereTheStackHasNoRoomForThem) {
    // A callee with 40 parameters answers its last one: more than a fresh
    // stack has room for, and again after a callee that grew the stack.
    Code big;
    for (int i = 0; i < 1100; ++i) big.op(I::LoadConstant).u16(0);
    big.op(I::Return);
    uint32_t grower = install(big);
    set_constants(grower, {Value::integer(0)});
    uint32_t last = install(Code{}.op(I::GetValueFromIndex).u16(39).op(I::Return), uint16_t(40));
    struct Case {
        bool buffer_given_up;
        uint16_t arguments;
        std::optional<int64_t> answer;  // none: undefined
    } cases[] = {{false, 40, 49},          {false, 41, 49}, {false, 39, std::nullopt},
                 {false, 0, std::nullopt}, {true, 40, 49},  {true, 2, std::nullopt}};
    for (const Case& c : cases) {
        if (c.buffer_given_up) {
            uint32_t caller = install(call_and_return(0));
            set_constants(caller, {function(grower)});
            ASSERT_EQ(run(caller).kind, ExecutionResultKind::Return);
        }
        uint32_t caller = install(call_and_return(c.arguments));
        set_constants(caller, with_arguments(function(last), c.arguments));
        ExecutionResult r = run(caller, {Value::integer(7)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.arguments;
        if (c.answer) {
            ASSERT_EQ(r.value.tag(), Tag::Integer) << c.arguments;
            EXPECT_EQ(r.value.signed_payload(), *c.answer);
        } else {
            EXPECT_TRUE(r.value.is_undefined()) << c.arguments;
        }
        ASSERT_EQ(vm.stack.size(), 1u);
        EXPECT_EQ(vm.stack[0].signed_payload(), 7);
        expect_frames_closed();
    }
}

TEST_F(InlineFramesTest, ACollectionWhileACalleeRunsKeepsTheCallersValues) {
    // The caller keeps heap numbers on its stack, made after the code was
    // installed; a collection runs at the callee's entry, which allocates
    // its declarative environment. Numbers made and dropped before them
    // move the kept one when the heap is compacted.
    heap_gc::install_collector(agent);
    uint32_t callee = install(Code{}.op(I::Return), std::nullopt, 1);
    Code c;
    c.op(I::LoadConstant).u16(0).op(I::EvaluateCall).u16(0).op(I::Return);
    uint32_t caller = install(c);
    set_constants(caller, {function(callee)});
    for (int i = 0; i < 4; ++i) Number::from_f64(agent, 0.1 + i);
    Value kept = Number::from_f64(agent, 1.5e300 + 0.25);
    ASSERT_EQ(kept.tag(), Tag::Number);
    agent.collection_threshold = agent.allocated_since_collection + 1;
    uint64_t collections = agent.collection_counter;
    ExecutionResult r = run(caller, {kept});
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    ASSERT_GT(agent.collection_counter, collections);
    ASSERT_EQ(vm.stack.size(), 1u);
    // The caller's value followed its number through the compaction.
    EXPECT_EQ(Number::to_f64(agent, vm.stack[0]), 1.5e300 + 0.25);
    EXPECT_EQ(agent.heap.numbers.size(), 1u);
}

}  // namespace
