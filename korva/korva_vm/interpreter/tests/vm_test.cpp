/*
 * Runs hand-assembled bytecode through the interpreter and checks what is left afterwards: the
 * result, the value stack, the instruction pointer and the number of interrupt polls. A test emits
 * bytes with Asm, gets an executable index from install() and passes it to run(), which starts
 * from a new Vm and leaves it in the fixture for inspection. Forward jumps are written with a zero
 * target and patched once here() has given the real offset, so the patch offsets depend on
 * instruction sizes. Agent and host are shared by the runs inside one test, so countdowns,
 * thresholds and a termination state carry over from one run to the next.
 */
#include "korva/korva_vm/interpreter/vm.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_meter/meter.h"

namespace korva {
namespace {

using bytecode::Instruction;
using I = Instruction;

// A small assembler of instruction bytes.
struct Asm {
    std::vector<uint8_t> bytes;
    Asm& op(I i) {
        bytes.push_back(uint8_t(i));
        return *this;
    }
    // Operands are little-endian: 0x1234 is appended as 0x34, 0x12.
    Asm& u16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    // The low half goes first, so 8 becomes 08 00 00 00, the order that patch() must also produce
    // when it overwrites a placeholder.
    Asm& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Asm& raw(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    // Offset of the next byte to be emitted. Taken before an op() call it is that instruction's
    // address, which is how jump targets are recorded.
    uint32_t here() const { return uint32_t(bytes.size()); }
    // Patches the u32 at `at`.
    void patch(uint32_t at, uint32_t v) { bytecode::write_u32(bytes.data() + at, v); }
};

// Counts the polls and can ask for an interrupt. With interrupt_at = 3 the first two polls answer
// false and the third, like later ones, answers true.
struct FakeHost {
    uint32_t polls = 0;
    uint32_t interrupt_at = 0;  // 0: never
    static bool interrupt_requested(void* data) {
        auto* host = static_cast<FakeHost*>(data);
        ++host->polls;
        return host->interrupt_at != 0 && host->polls >= host->interrupt_at;
    }
};

class VmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The agent keeps a raw pointer to the fixture's host, so both have to live as long as the
        // test runs code. The pushed execution context gives catch handling a context whose
        // environments it can restore.
        install_interpreter(agent);
        agent.host_hooks.data = &host;
        agent.host_hooks.interrupt_requested = &FakeHost::interrupt_requested;
        ExecutionContext context;
        context.strict = 0;
        agent.execution_context_stack.push_back(context);
    }

    // Returns the index that run() takes. The tables line up with operand numbers: the first
    // constant is the one that StoreConstant 0 loads.
    uint32_t install(const Asm& program, std::vector<Value> constants = {},
                     std::vector<bytecode::CaseTableEntry> cases = {},
                     std::vector<Value> wide = {}) {
        testing_code::CodeTables tables;
        tables.constants = std::move(constants);
        tables.cases = std::move(cases);
        tables.wide = std::move(wide);
        return testing_code::install_code(agent, program.bytes, std::move(tables));
    }

    ExecutionResult run(uint32_t exe, std::vector<Value> stack = {}) {
        // The previous Vm is overwritten without release_buffers, so its buffers do not go back to
        // the agent's pools; tests about pooling therefore handle their own Vm.
        vm = Vm::create(agent);
        // Values are pushed in order, so the first element is slot 0 for the indexed instructions.
        for (Value v : stack) vm.stack.push_back(v);
        return Vm::run(agent, vm, exe);
    }

    std::string thrown_message(const ExecutionResult& r) {
        // A wrong kind is recorded as a failure but does not stop the helper, so the message is
        // still read from r.value.
        EXPECT_EQ(r.kind, ExecutionResultKind::Throw);
        return error_message(agent, r.value);
    }

    Agent agent;
    FakeHost host;
    Vm vm;
};

// Fails the test when the value has another tag, which also tells an Integer 10 apart from the
// same number held as a float.
int64_t integer_of(Value v) {
    EXPECT_EQ(v.tag(), Tag::Integer);
    return v.signed_payload();
}

// With no instruction emitted, the run must still end as a Return, not as a throw or a stopped
// process.
TEST_F(VmTest, PaddingAloneReturnsUndefined) {
    ExecutionResult r = run(install(Asm{}));
    EXPECT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_TRUE(r.value.is_undefined());
}

// The same StoreConstant leaves 5 in the result register in the first two programs. Running off
// the end gives undefined, Return gives 5, and Return after Empty gives undefined again.
TEST_F(VmTest, EndOfCodeIgnoresTheResultRegisterAndReturnUsesIt) {
    Asm end;
    end.op(I::StoreConstant).u16(0);
    EXPECT_TRUE(run(install(end, {Value::integer(5)})).value.is_undefined());
    Asm ret;
    ret.op(I::StoreConstant).u16(0).op(I::Return);
    EXPECT_EQ(integer_of(run(install(ret, {Value::integer(5)})).value), 5);
    Asm empty;
    empty.op(I::Empty).op(I::Return);
    EXPECT_TRUE(run(install(empty)).value.is_undefined());
}

// Each program ends with Return; the stack starts as [10, 20].
struct StackCase {
    const char* name;
    Asm program;
    int64_t result;
    // Expected value stack after Return, bottom first. Return does not clear it, so leftovers from
    // an unbalanced instruction show up here.
    std::vector<int64_t> stack;
};

TEST_F(VmTest, ValueStackAndIndexSlotInstructions) {
    std::vector<StackCase> cases;
    // Takes the program by value and appends Return, so a case lists only the instructions under
    // test.
    auto add = [&](const char* name, Asm a, int64_t result, std::vector<int64_t> stack) {
        a.op(I::Return);
        cases.push_back({name, a, result, stack});
    };
    Asm a;
    // Load pushes 7 and Empty clears the register, so a result of 7 can only come from Store
    // popping it back.
    add("Load then Store",
        std::move(Asm{}.op(I::StoreConstant).u16(0).op(I::Load).op(I::Empty).op(I::Store)), 7,
        {10, 20});
    add("PutValueToIndex",
        std::move(Asm{}
                      .op(I::StoreConstant)
                      .u16(0)
                      .op(I::PutValueToIndex)
                      .u16(1)
                      .op(I::GetValueFromIndex)
                      .u16(1)),
        7, {10, 7});
    add("LoadCopy keeps the register", std::move(Asm{}.op(I::StoreConstant).u16(0).op(I::LoadCopy)),
        7, {10, 20, 7});
    // Paired with the next case. UpdateEmpty pops the top and uses it only if the register is
    // empty: here LoadFromIndex pushed 10 and emptied the register, so the result is 10.
    add("LoadFromIndex empties the register",
        std::move(Asm{}.op(I::StoreConstant).u16(0).op(I::LoadFromIndex).u16(0).op(I::UpdateEmpty)),
        10, {10, 20});
    // LoadConstant pushes 8 but leaves 7 in the register, so UpdateEmpty drops the 8 and the
    // result stays 7.
    add("LoadConstant keeps the register",
        std::move(Asm{}.op(I::StoreConstant).u16(0).op(I::LoadConstant).u16(1).op(I::UpdateEmpty)),
        7, {10, 20});
    add("LoadReplace replaces the top",
        std::move(
            Asm{}.op(I::StoreConstant).u16(0).op(I::LoadReplace).op(I::GetValueFromIndex).u16(1)),
        7, {10, 7});
    // With nothing in the register the top stays as it is, and StoreCopy reads 20 without popping
    // it.
    add("LoadReplace with an empty register",
        std::move(Asm{}.op(I::Empty).op(I::LoadReplace).op(I::StoreCopy)), 20, {10, 20});
    // Slot 2 does not exist until the first half has pushed slot 0, giving [10, 20, 10]. The
    // result 10 shows that the push comes before the read.
    add("LoadFromIndexGetFromIndex reads the pushed slot",
        std::move(Asm{}.op(I::LoadFromIndexGetFromIndex).u16(0).u16(2)), 10, {10, 20, 10});
    // The second half reads slot 2, which the first half has just created: [10, 20] becomes [10,
    // 20, 20] and then [10, 20, 20, 20], while the register keeps 7.
    add("LoadFromIndexLoadFromIndex",
        std::move(
            Asm{}.op(I::StoreConstant).u16(0).op(I::LoadFromIndexLoadFromIndex).u16(1).u16(2)),
        7, {10, 20, 20, 20});
    // The first operand is a stack slot and the second a constant index: slot 1 pushes 20 and
    // constant 1 puts 8 in the register.
    add("LoadFromIndexStoreConstant",
        std::move(Asm{}.op(I::LoadFromIndexStoreConstant).u16(1).u16(1)), 8, {10, 20, 20});
    // [10, 20] becomes [20, 10], and Store pops the 10.
    add("Swap", std::move(Asm{}.op(I::Swap).op(I::Store)), 10, {20});
    add("PopStack", std::move(Asm{}.op(I::PopStack).op(I::StoreCopy)), 10, {10});
    // Both instructions index the separate wide table. The stack grows to [10, 20, 99, 99] and
    // Store takes one 99 off again.
    add("Wide constants",
        std::move(Asm{}
                      .op(I::LoadConstantWide)
                      .u32(0)
                      .op(I::StoreConstantWide)
                      .u32(0)
                      .op(I::Load)
                      .op(I::Store)),
        99, {10, 20, 99});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Constants 0 and 1 are 7 and 8 and the wide entry is 99, all different from the starting
        // stack, so a value shows where it came from.
        uint32_t exe =
            install(c.program, {Value::integer(7), Value::integer(8)}, {}, {Value::integer(99)});
        ExecutionResult r = run(exe, {Value::integer(10), Value::integer(20)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return);
        EXPECT_EQ(integer_of(r.value), c.result);
        std::vector<int64_t> stack;
        for (Value v : vm.stack) stack.push_back(integer_of(v));
        EXPECT_EQ(stack, c.stack);
    }
}

// These are panics, not JavaScript errors, so no catch block can see them. EXPECT_DEATH runs the
// statement in a child process, which leaves this process's agent and vm unchanged.
TEST_F(VmTest, BrokenStackInvariantsStopTheProcess) {
    uint32_t pop = install(std::move(Asm{}.op(I::PopStack)));
    EXPECT_DEATH(run(pop), "Trying to pop from empty stack");
    uint32_t slot = install(std::move(Asm{}.op(I::GetValueFromIndex).u16(3)));
    EXPECT_DEATH(run(slot), "index slot past the value stack");
    // The table has one entry, so index 1 is the first one out of range.
    uint32_t constant = install(std::move(Asm{}.op(I::StoreConstant).u16(1)), {Value::integer(1)});
    EXPECT_DEATH(run(constant), "constant index past");
}

TEST_F(VmTest, OperandsPastTheCodeStopTheProcess) {
    // Jump takes a four-byte target but only two bytes follow it, so the operand would reach past
    // the program.
    uint32_t jump = install(std::move(Asm{}.op(I::Jump).u16(0)));
    EXPECT_DEATH(run(jump), "Invalid bytecode instruction");
}

TEST_F(VmTest, BackwardJumpsPollAfterTheBudgetOfExecutedBytes) {
    // slot0 += 1; jump back: 8 bytes per iteration, so the first poll
    // comes after 2048 / 8 iterations.
    Asm loop;
    // IncrementIndex takes 1 + 2 bytes and Jump 1 + 4, which makes the 8 bytes per round.
    loop.op(I::IncrementIndex).u16(0).op(I::Jump).u32(0);
    // The first poll already interrupts, so slot 0 stops at the number of rounds run before it,
    // 256.
    host.interrupt_at = 1;
    ExecutionResult r = run(install(loop), {Value::integer(0)});
    EXPECT_EQ(thrown_message(r), "Script terminated: interrupted");
    EXPECT_EQ(host.polls, 1u);
    EXPECT_EQ(integer_of(vm.stack[0]), 2048 / 8);
}

// An interrupt must not be caught by the script. The loop sits at offset 5 and the catch block at
// 10; routing the error there would return 1 instead of throwing.
TEST_F(VmTest, JumpToItselfIsInterruptedEvenInsideATry) {
    Asm a;
    a.op(I::PushExceptionJumpTarget).u32(0);
    uint32_t loop = a.here();
    a.op(I::Jump).u32(loop);
    uint32_t catch_block = a.here();
    a.op(I::StoreConstant).u16(0).op(I::Return);
    // The target operand starts at offset 1, just after the opcode of PushExceptionJumpTarget.
    a.patch(1, catch_block);
    host.interrupt_at = 3;
    ExecutionResult r = run(install(a, {Value::integer(1)}));
    EXPECT_EQ(thrown_message(r), "Script terminated: interrupted");
    EXPECT_EQ(host.polls, 3u);
    // The pointer still stands on the looping Jump, so the handler was not entered.
    EXPECT_EQ(vm.ip, loop);
    // The termination state stays on the agent after the run has ended, and handle_error refuses
    // errors until it is reset.
    reset_termination(agent);
}

// The thrown value arrives in the result register of the catch block, so its bare Return yields
// 42. The handler is used up by the catch, and the value pushed before the try stays on the stack.
TEST_F(VmTest, ThrownErrorsReachTheirCatchBlock) {
    Asm a;
    a.op(I::LoadConstant).u16(0).op(I::PushExceptionJumpTarget).u32(0);
    a.op(I::StoreConstant).u16(1).op(I::Throw);
    a.op(I::StoreConstant).u16(0).op(I::Return);  // not reached
    uint32_t catch_block = a.here();
    a.op(I::Return);
    // LoadConstant fills offsets 0 to 2 and the push opcode is at 3, so its target operand is at
    // 4.
    a.patch(4, catch_block);
    ExecutionResult r = run(install(a, {Value::integer(1), Value::integer(42)}));
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(integer_of(r.value), 42);
    EXPECT_TRUE(vm.exception_handler_stack.empty());
    EXPECT_EQ(vm.stack.size(), 1u);  // routing leaves the stack as it was

    Asm uncaught;
    uncaught.op(I::StoreConstant).u16(0).op(I::Throw);
    // Without a handler the run ends as a Throw that carries the thrown value itself.
    ExecutionResult u = run(install(uncaught, {Value::integer(3)}));
    ASSERT_EQ(u.kind, ExecutionResultKind::Throw);
    EXPECT_EQ(integer_of(u.value), 3);
}

// Calls handle_error directly, one condition at a time. A refused error must leave the handler in
// place, which is why the same CatchBlock entry can serve the last three calls.
TEST_F(VmTest, ErrorsRespectTheHandlerBaseAndIgnoreHandlers) {
    Vm v;
    v.ip = 10;
    v.exception_handler_stack.push_back(
        ExceptionHandler{ExceptionHandlerKind::IgnoreErrorAndNextInstruction, 0, {}, {}});
    EXPECT_TRUE(Vm::handle_error(agent, v, JsError{Value::integer(1)}));
    // The ignoring handler moves the pointer on by one byte, 10 to 11, and is popped.
    EXPECT_EQ(v.ip, 11u);
    v.exception_handler_stack.push_back(
        ExceptionHandler{ExceptionHandlerKind::CatchBlock, 30, {}, {}});
    // One handler on the stack and a base of 1 leave nothing above the base, so the error is not
    // handled here.
    v.handler_base = 1;
    EXPECT_FALSE(Vm::handle_error(agent, v, JsError{Value::integer(1)}));
    v.handler_base = 0;
    // The handler is within reach again, but a terminating agent does not route errors to it.
    agent.termination_state = kTerminationInterrupted;
    EXPECT_FALSE(Vm::handle_error(agent, v, JsError{Value::integer(1)}));
    reset_termination(agent);
    EXPECT_TRUE(Vm::handle_error(agent, v, JsError{Value::integer(9)}));
    EXPECT_EQ(v.ip, 30u);
    EXPECT_EQ(integer_of(*v.result), 9);
}

// The value 77 given to the first resume lands in the result register, where Load pushes it. It
// then survives the second suspension on the saved stack, and Store brings it back as the final
// result, replacing the 0 of the second resume.
TEST_F(VmTest, YieldSuspendsTrimmedAndResumesAfterTheInstruction) {
    Asm a;
    a.op(I::StoreConstant).u16(0).op(I::Yield);
    uint32_t after = a.here();
    a.op(I::Load).op(I::StoreConstant).u16(1).op(I::YieldValue).op(I::Store).op(I::Return);
    uint32_t exe = install(a, {Value::integer(1), Value::integer(2)});
    vm = Vm{};
    // One entry in a buffer for 100 is enough slack to be trimmed: the wanted capacity is max(8, 2
    // * 1) = 8, and 100 is more than 8 + 8.
    vm.stack.reserve(100);
    vm.stack.push_back(Value::integer(5));
    ExecutionResult r = Vm::run(agent, vm, exe);
    ASSERT_EQ(r.kind, ExecutionResultKind::Yield);
    EXPECT_FALSE(r.yield_value);
    EXPECT_EQ(integer_of(r.value), 1);
    auto* state = dynamic_cast<SuspendedVmState*>(r.suspended.get());
    ASSERT_NE(state, nullptr);
    // StoreConstant takes offsets 0 to 2 and Yield 3, so the saved pointer is 4, past the Yield.
    // Saving 3 would yield again on resumption.
    EXPECT_EQ(state->ip, after);
    EXPECT_EQ(state->stack.capacity(), 8u);
    // An empty stack gives up its buffer altogether instead of keeping the minimum of 8.
    EXPECT_EQ(state->exception_handler_stack.capacity(), 0u);
    EXPECT_TRUE(vm.stack.empty());

    // The state is moved into resume and consumed there, so each suspension can be resumed once.
    ExecutionResult second = Vm::resume(agent, exe, std::move(r.suspended), Value::integer(77));
    ASSERT_EQ(second.kind, ExecutionResultKind::Yield);
    EXPECT_TRUE(second.yield_value);
    EXPECT_EQ(integer_of(second.value), 2);
    ExecutionResult last = Vm::resume(agent, exe, std::move(second.suspended), Value::integer(0));
    ASSERT_EQ(last.kind, ExecutionResultKind::Return);
    EXPECT_EQ(integer_of(last.value), 77);
}

// Minus zero is not stored as an Integer, so a lookup by integer payload alone would miss case 0.
// The slot operand comes first, then the table index; a miss falls through to the instruction
// after it and gives 100, a hit gives 200.
TEST_F(VmTest, JumpToCaseMeetsCaseZeroForMinusZero) {
    Value minus_zero = Number::from_f64(agent, -0.0);
    ASSERT_NE(minus_zero.tag(), Tag::Integer);
    Asm a;
    a.op(I::JumpToCase).u16(0).u16(0).op(I::StoreConstant).u16(1).op(I::Return);
    uint32_t hit = a.here();
    a.op(I::StoreConstant).u16(2).op(I::Return);
    std::vector<Value> constants{Value::integer(0), Value::integer(100), Value::integer(200)};
    auto table = bytecode::make_case_table_entry({{0, hit}}, constants);
    uint32_t exe = install(a, constants, {table});
    EXPECT_EQ(integer_of(run(exe, {minus_zero}).value), 200);
    EXPECT_EQ(integer_of(run(exe, {Value::integer(0)}).value), 200);
    EXPECT_EQ(integer_of(run(exe, {Value::integer(1)}).value), 100);
    EXPECT_EQ(integer_of(run(exe, {Value::integer(-5)}).value), 100);
    // A table index past the end falls through.
    Asm past;
    // There is one table, so index 3 selects nothing and even the matching value 0 ends at 100.
    past.op(I::JumpToCase).u16(0).u16(3).op(I::StoreConstant).u16(1).op(I::Return);
    EXPECT_EQ(integer_of(run(install(past, constants, {table}), {Value::integer(0)}).value), 100);
}

// The counter is stepped and stored first, then compared. From 9 with limit 10 the new value 10 is
// not less than 10, so there is no jump, while limit 10.5 jumps; slot 0 holds 10 both times.
TEST_F(VmTest, CountedLoopsCompareTheNewCounter) {
    auto program = [&](I op, Value limit) {
        Asm a;
        // The operands are the counter's slot, the limit's constant index and the target. The
        // target follows 1 + 2 + 2 bytes, hence the patch at 5.
        a.op(op).u16(0).u16(0).u32(0).op(I::StoreConstant).u16(1).op(I::Return);
        uint32_t taken = a.here();
        a.op(I::StoreConstant).u16(2).op(I::Return);
        a.patch(5, taken);
        return install(a, {limit, Value::integer(0), Value::integer(1)});
    };
    struct Case {
        I op;
        Value counter;
        Value limit;
        bool jumps;
        // Held as a double because one case leaves 1.5 in the slot. The stored counter is checked
        // whether or not the jump is taken.
        double stored;
    } cases[] = {
        {I::IncrementIndexJumpIfLessThanConstant, Value::integer(9), Value::integer(10), false, 10},
        {I::IncrementIndexJumpIfLessThanConstant, Value::integer(9), Number::from_f64(agent, 10.5),
         true, 10},
        {I::IncrementIndexJumpIfLessThanConstant, Value::integer(9), Number::from_f64(agent, NAN),
         false, 10},
        {I::IncrementIndexJumpIfLessThanEqualsConstant, Value::integer(9), Value::integer(10), true,
         10},
        {I::DecrementIndexJumpIfGreaterThanConstant, Value::integer(5), Value::integer(4), false,
         4},
        {I::DecrementIndexJumpIfGreaterThanEqualsConstant, Value::integer(5), Value::integer(4),
         true, 4},
        // Out of line: a non-integer counter and a string limit.
        {I::IncrementIndexJumpIfLessThanConstant, Number::from_f64(agent, 0.5), Value::integer(2),
         true, 1.5},
        {I::IncrementIndexJumpIfLessThanConstant, Value::integer(1), Value::small_string("3"), true,
         2},
        {I::IncrementIndexJumpIfLessThanConstant, Value::small_string("5"), Value::integer(3),
         false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(bytecode::instruction_name(c.op)));
        ExecutionResult r = run(program(c.op, c.limit), {c.counter});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return);
        EXPECT_EQ(integer_of(r.value), c.jumps ? 1 : 0);
        EXPECT_EQ(Number::to_f64(agent, vm.stack[0]), c.stored);
    }
    // The limit is read before the counter: the same slot compares with
    // the old value.
    Asm same;
    // Slot 0 is both counter and limit. The limit is read as 5, the counter becomes 4, and 4 > 5
    // is false, so the code falls through and returns 4.
    same.op(I::DecrementIndexJumpIfGreaterThanIndex)
        .u16(0)
        .u16(0)
        .u32(0)
        .op(I::GetValueFromIndex)
        .u16(0)
        .op(I::Return);
    ExecutionResult r = run(install(same), {Value::integer(5)});
    EXPECT_EQ(integer_of(r.value), 4);
}

TEST_F(VmTest, IndexSteps) {
    Asm a;
    // The first two slots step just beyond the safe integers: 9007199254740991 + 1 no longer fits
    // an Integer and becomes a float. Slot 2 starts as the string "5", which is converted to a
    // number before stepping.
    a.op(I::IncrementIndex)
        .u16(0)
        .op(I::DecrementIndex)
        .u16(1)
        .op(I::StepIndex)
        .u16(2 | bytecode::kStepResultOld);
    a.op(I::Return);
    uint32_t exe = install(a);
    ExecutionResult r = run(exe, {Value::integer(kMaxSafeInteger), Value::integer(-kMaxSafeInteger),
                                  Value::small_string("5")});
    EXPECT_EQ(vm.stack[0].tag(), Tag::SmallF64);
    EXPECT_EQ(Number::to_f64(agent, vm.stack[0]), 9007199254740992.0);
    EXPECT_EQ(Number::to_f64(agent, vm.stack[1]), -9007199254740992.0);
    EXPECT_EQ(integer_of(vm.stack[2]), 6);
    EXPECT_EQ(integer_of(r.value), 5);
    Asm pre;
    // Without kStepResultOld the result is the new value, so 3 gives 2.
    pre.op(I::StepIndex).u16(0 | bytecode::kStepDecrement | 0x4000).op(I::Return);
    EXPECT_EQ(integer_of(run(install(pre), {Value::integer(3)}).value), 2);
}

// The left operand is taken from the stack and the right one from the result register.
// JumpIfNotLessThan is not the same as a greater-or-equal jump: with NaN the comparison is false,
// so the negated form jumps and the plain one does not.
TEST_F(VmTest, CompareAndJumpFastAndOutOfLinePaths) {
    auto program = [&](I op) {
        Asm a;
        a.op(I::LoadConstant).u16(0).op(I::StoreConstant).u16(1).op(op).u32(0);
        a.op(I::StoreConstant).u16(2).op(I::Return);
        uint32_t taken = a.here();
        a.op(I::StoreConstant).u16(3).op(I::Return);
        // Two three-byte instructions put the jump opcode at offset 6 and its target at 7.
        a.patch(7, taken);
        return a;
    };
    Value nan = Number::from_f64(agent, NAN);
    Value minus_zero = Number::from_f64(agent, -0.0);
    struct Case {
        I op;
        Value left, right;
        bool jumps;
    } cases[] = {
        {I::JumpIfLessThan, Value::integer(1), Value::integer(2), true},
        {I::JumpIfNotLessThan, nan, Value::integer(2), true},
        {I::JumpIfLessThan, nan, Value::integer(2), false},
        {I::JumpIfLessThan, Value::small_string("a"), Value::small_string("b"), true},
        {I::JumpIfGreaterThanEquals, Value::integer(2), Value::integer(2), true},
        {I::JumpIfStrictlyEqual, Value::integer(0), minus_zero, true},
        {I::JumpIfStrictlyEqual, nan, nan, false},
        {I::JumpIfLooselyEqual, Value::null(), Value::undefined(), true},
        {I::JumpIfLooselyEqual, Value::integer(1), Value::small_string("1"), true},
        {I::JumpIfNotLooselyEqual, Value::integer(1), Value::small_string("2"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(bytecode::instruction_name(c.op)));
        uint32_t exe =
            install(program(c.op), {c.left, c.right, Value::integer(0), Value::integer(1)});
        ExecutionResult r = run(exe);
        ASSERT_EQ(r.kind, ExecutionResultKind::Return);
        EXPECT_EQ(integer_of(r.value), c.jumps ? 1 : 0);
        // The left operand is popped whether or not the jump is taken.
        EXPECT_TRUE(vm.stack.empty());
    }
}

// The plain forms empty the result register. The Keep forms leave the tested value there only when
// they jump, so JumpIfTrueKeep with false and JumpIfNotNullishKeep with null both end with
// undefined.
TEST_F(VmTest, TruthinessJumpsAndKeepForms) {
    struct Case {
        I op;
        Value value;
        bool jumps;
        bool keeps;
    } cases[] = {
        {I::JumpIfNot, Value::integer(0), true, false},
        {I::JumpIfNot, Value::empty_string(), true, false},
        {I::JumpIfTrue, Value::small_string("x"), true, false},
        {I::JumpIfTrueKeep, Value::boolean(true), true, true},
        {I::JumpIfTrueKeep, Value::boolean(false), false, false},
        {I::JumpIfNotNullishKeep, Value::integer(0), true, true},
        {I::JumpIfNotNullishKeep, Value::null(), false, false},
    };
    for (const Case& c : cases) {
        Asm a;
        a.op(I::StoreConstant).u16(0).op(c.op).u32(0).op(I::Return);
        uint32_t taken = a.here();
        a.op(I::Return);
        a.patch(4, taken);
        ExecutionResult r = run(install(a, {c.value}));
        // The fall-through Return is at offset 8 and the taken one at 9. After Return the pointer
        // is one past it, so 9 means no jump and 10 means a jump.
        EXPECT_EQ(vm.ip, (c.jumps ? taken : taken - 1) + 1);
        EXPECT_EQ(!r.value.is_undefined(), c.keeps);
    }
    Asm index;
    index.op(I::StoreConstant).u16(0).op(I::JumpIfIndexNot).u16(0).u16(0).u32(0).op(I::Return);
    uint32_t taken = index.here();
    index.op(I::Return);
    // StoreConstant takes 3 bytes, then come the opcode and two u16 operands, which puts the
    // target at 8.
    index.patch(8, taken);
    ExecutionResult r = run(install(index, {Value::integer(1)}), {Value::integer(0)});
    EXPECT_EQ(vm.ip, taken + 1);
    // The 1 stored before the jump is gone from the register, while the tested slot still holds
    // its 0.
    EXPECT_TRUE(r.value.is_undefined());
    EXPECT_EQ(integer_of(vm.stack[0]), 0);
}

TEST_F(VmTest, TraceNamesEveryInstruction) {
    Asm a;
    // The jump goes to offset 8, the instruction right after it, so the trace shows a taken jump
    // without changing the flow.
    a.op(I::StoreConstant).u16(0).op(I::Jump).u32(8).op(I::Return);
    uint32_t exe = install(a, {Value::integer(3)});
    agent.trace = true;
    testing::internal::CaptureStderr();
    ExecutionResult r = run(exe);
    std::string out = testing::internal::GetCapturedStderr();
    // Tracing is an agent setting, not a Vm one, so it would stay on for later runs.
    agent.trace = false;
    EXPECT_EQ(integer_of(r.value), 3);
    EXPECT_NE(
        out.find("Executing: StoreConstant\nExecuting: Jump\nJumping to 8\nExecuting: Return\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("Exiting function with result"), std::string::npos);
    EXPECT_EQ(Vm::executable_listing(agent, exe), "0: StoreConstant 0\n3: Jump 8\n8: Return\n");
}

// Two counters are involved. Entering a run takes 8 from poll_countdown, so 20 becomes 12; the
// executed bytes, here three one-byte instructions, come off interpreter_poll_countdown.
TEST_F(VmTest, EntryCountsAPollPointAndHandsBackTheBudget) {
    uint32_t exe = install(std::move(Asm{}.op(I::Empty).op(I::Empty).op(I::Return)));
    agent.poll_countdown = 20;
    agent.interpreter_poll_countdown = 2048;
    run(exe);
    EXPECT_EQ(agent.poll_countdown, 12u);
    EXPECT_EQ(agent.interpreter_poll_countdown, 2048u - 3);
    EXPECT_EQ(host.polls, 0u);
    // The entry uses up exactly what is left, which makes the host poll once and sets the
    // countdown back to the full interval.
    agent.poll_countdown = 8;
    run(exe);
    EXPECT_EQ(host.polls, 1u);
    EXPECT_EQ(agent.poll_countdown, kPollInterval);

    // A nested run takes the parked Vm's budget and gives back the rest.
    Vm outer;
    outer.ip = 100;
    // A limit is the instruction pointer plus the remaining bytes plus 8, so this Vm has 500 bytes
    // left. After the nested run of 3 bytes it has 497.
    outer.limit = 100 + 500 + 8;
    park_vm(agent, outer);
    run(exe);
    unpark_vm(agent, outer);
    EXPECT_EQ(outer.limit, 100u + 497 + 8);
}

TEST_F(VmTest, NativeStackGuardRefusesTheRun) {
    // The run's own frames lie below this local, so measured from here any
    // budget of one byte is spent. (Adding to the address could wrap on a
    // 32-bit stack near the top of the address space.)
    int here = 0;
    agent.native_stack_base = reinterpret_cast<uintptr_t>(&here);
    agent.native_stack_budget = 1;
    uint32_t before = agent.poll_countdown;
    ExecutionResult r = run(install(std::move(Asm{}.op(I::Return))));
    EXPECT_EQ(thrown_message(r), "Maximum call stack size exceeded");
    // The run is refused before the entry is charged, so the countdown has not moved.
    EXPECT_EQ(agent.poll_countdown, before);
    // The base must not go on naming a local whose lifetime is about to end.
    agent.native_stack_base = 0;
}

TEST_F(VmTest, SafepointsCollectWithTheVmParked) {
    // Static because the hook lambda captures nothing and could not reach ordinary locals.
    static uint32_t collections;
    static size_t parked;
    collections = 0;
    agent.collect_garbage = [](Agent& a) {
        ++collections;
        parked = a.vm_stack.size();
        // A collection has to move the threshold, or the next safepoint would find one due again.
        // Raised here, it keeps the count at one.
        a.collection_threshold = 1u << 30;
    };
    agent.collection_threshold = 1u << 30;
    Asm a;
    // The loop jumps to itself: 3 becomes 2 and 1, both greater than 0, then 0, which is not, and
    // the run falls off the end.
    a.op(I::DecrementIndexJumpIfGreaterThanConstant).u16(0).u16(0).u32(0);
    uint32_t exe = install(a, {Value::integer(0)});
    run(exe, {Value::integer(3)});
    EXPECT_EQ(collections, 0u);
    // A zero threshold makes a collection due at once, before the first instruction.
    agent.collection_threshold = 0;
    agent.allocated_since_collection = 0;
    ExecutionResult r = run(exe, {Value::integer(3)});
    EXPECT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(collections, 1u);  // on entry; later backward jumps find none due
    // During the collection the running Vm is on agent.vm_stack, where a collector can find the
    // values it holds. It must be off the list again once the run is over.
    EXPECT_EQ(parked, 1u);
    EXPECT_TRUE(agent.vm_stack.empty());
    agent.collect_garbage = nullptr;
}

// Each evaluation of a literal copies its template: a new record with the
// template's source and flags, its lastIndex 0.
TEST_F(VmTest, RegExpLiteralCopiesItsTemplate) {
    const Value pattern = Value::small_string("a+");
    const Value tpl = regexp_literal_template(agent, pattern, 0x01);
    Asm code;
    code.op(I::StoreConstant).u16(0).op(I::InstantiateRegExpLiteral).op(I::Return);
    const uint32_t exe = install(code, {tpl});
    // Running one executable twice evaluates the same literal twice, which has to give two
    // distinct objects.
    const Value first = run(exe).value;
    const Value second = run(exe).value;
    ASSERT_EQ(first.tag(), Tag::RegExp);
    EXPECT_FALSE(first.same_handle(tpl));
    EXPECT_FALSE(first.same_handle(second));
    const RegExpRecord& r = regexp_record(agent, first);
    EXPECT_EQ(r.flag_bits, 0x01);
    EXPECT_EQ(r.last_index, 0u);
    EXPECT_TRUE(r.source_text.same_handle(pattern));
    EXPECT_EQ(r.matcher, RegExpMatcherState::Compiled);
    // Both copies refer to the same compiled program, so instantiating a literal does not compile
    // the pattern again.
    EXPECT_EQ(r.program, regexp_record(agent, second).program);
}

TEST_F(VmTest, BufferPoolsKeepSmallBuffersAndFreeLargeOnes) {
    Vm big = Vm::create(agent);
    big.stack.reserve(2000);
    Vm::release_buffers(agent, big);
    Vm next = Vm::create(agent);
    // A buffer for 2000 entries is over the pooling limit and was freed, so create() had to
    // reserve a new one of 32.
    EXPECT_EQ(next.stack.capacity(), 32u);
    next.stack.reserve(100);
    Vm::release_buffers(agent, next);
    // A capacity of 100 is within the limit, and the same buffer comes back from the pool.
    EXPECT_EQ(Vm::create(agent).stack.capacity(), 100u);
}

TEST_F(VmTest, SteadyStateRunsDoNotAllocate) {
    Asm a;
    a.op(I::IncrementIndexJumpIfLessThanConstant)
        .u16(0)
        .u16(0)
        .u32(0)
        .op(I::GetValueFromIndex)
        .u16(0)
        .op(I::Return);
    uint32_t exe = install(a, {Value::integer(5000)});
    // Returning the buffers after the run is what lets the next round take them from the pool
    // instead of the heap.
    auto once = [&] {
        Vm v = Vm::create(agent);
        v.stack.push_back(Value::integer(0));
        ExecutionResult r = Vm::run(agent, v, exe);
        Vm::release_buffers(agent, v);
        return r;
    };
    // The first rounds may still allocate while the pools fill; the measurement starts after them.
    for (int i = 0; i < 3; ++i) once();
    uint32_t metered = agent.allocated_since_collection;
    const korva_meter::MeterSlot slot{77};
    korva_meter::MeterSlot saved = *korva_meter::MeterSlot::current_cell();
    korva_meter::MeterSlot::set_current(slot);
    uint32_t before = korva_meter::MeterSlot::usage(slot);
    // The peak is compared rather than the final usage, because memory taken and freed again
    // within a run would leave the usage unchanged.
    korva_meter::MeterSlot::reset_peak(slot);
    for (int i = 0; i < 10; ++i) once();
    uint32_t peak = korva_meter::MeterSlot::peak(slot);
    // The earlier slot comes back before the checks, so nothing they allocate is charged to the
    // measured one.
    korva_meter::MeterSlot::set_current(saved);
    EXPECT_EQ(peak, before);
    EXPECT_EQ(agent.allocated_since_collection, metered);
    EXPECT_EQ(integer_of(once().value), 5000);
}

// Goes through the operations table that install_interpreter registers, not through Vm directly.
// The initial stack [8] is pushed once more by LoadFromIndex and popped by Store.
TEST_F(VmTest, InstallsTheInterpreterOperations) {
    uint32_t exe = install(std::move(Asm{}.op(I::LoadFromIndex).u16(0).op(I::Store).op(I::Return)),
                           {Value::integer(1)});
    const InterpreterOperations& ops = interpreter_operations(agent);
    EXPECT_TRUE(ops.is_executable(agent, exe));
    EXPECT_FALSE(ops.is_executable(agent, exe + 1));
    EXPECT_EQ(ops.constants(agent, exe).size(), 1u);
    MachineStart start;
    start.stack.push_back(Value::integer(8));
    ExecutionResult r = ops.run(agent, exe, start);
    EXPECT_EQ(integer_of(r.value), 8);
    // The run leaves the caller's stack without values but with a buffer, so the same MachineStart
    // can be filled again without a new allocation.
    EXPECT_TRUE(start.stack.empty());
    EXPECT_NE(start.stack.capacity(), 0u);
}

}  // namespace
}  // namespace korva
