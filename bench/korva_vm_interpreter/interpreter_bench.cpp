// Dispatch cost of the interpreter loop: a counted loop of a few plain
// instructions, and the same loop when every iteration also reaches a poll
// point's worth of budget checks. Items are executed instructions.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/value/number.h"

namespace {

using namespace korva;
using bytecode::Instruction;

struct Program {
    std::vector<uint8_t> bytes;
    void op(Instruction i) { bytes.push_back(uint8_t(i)); }
    void u16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
};

uint32_t install(Agent& agent, Program p, std::vector<Value> constants) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(p.bytes));
    bytes->insert(bytes->end(), 8, 0);
    auto code = std::make_shared<bytecode::ExecutableCode>();
    code->instructions = bytes;
    code->constants = std::move(constants);
    bytecode::Executable exe;
    exe.instructions = bytes;
    exe.instruction_length = uint32_t(bytes->size());
    exe.code = code;
    agent.executables.push_back(std::move(exe));
    return uint32_t(agent.executables.size());
}

constexpr int64_t kIterations = 100000;

// The body of the counted loop below.
enum class LoopBody : uint8_t {
    // t = i as slot moves: GetValueFromIndex, PutValueToIndex.
    SlotMoves,
    // The same and a forward jump to the next instruction: a taken jump
    // without a backward move.
    SlotMovesAndJump,
    // The value moved through the value stack on its way: GetValueFromIndex,
    // Load (the result pushed), Store (popped into the result),
    // PutValueToIndex.
    StackMoves,
};

// for (i = 0; i < N; i++) { t = i; } with the body `body` and the step
// IncrementIndexJumpIfLessThanConstant.
void run_loop(benchmark::State& state, LoopBody body) {
    Agent agent;
    install_interpreter(agent);
    Program p;
    uint32_t top = 0;
    int64_t per_iteration = 3;
    p.op(Instruction::GetValueFromIndex);
    p.u16(0);
    if (body == LoopBody::StackMoves) {
        p.op(Instruction::Load);
        p.op(Instruction::Store);
        per_iteration += 2;
    }
    p.op(Instruction::PutValueToIndex);
    p.u16(1);
    if (body == LoopBody::SlotMovesAndJump) {
        p.op(Instruction::Jump);
        p.u32(uint32_t(p.bytes.size() + 4));
        per_iteration += 1;
    }
    p.op(Instruction::IncrementIndexJumpIfLessThanConstant);
    p.u16(0);
    p.u16(0);
    p.u32(top);
    uint32_t exe = install(agent, p, {Value::integer(kIterations)});
    for (auto _ : state) {
        Vm vm = Vm::create(agent);
        vm.stack.push_back(Value::integer(0));
        vm.stack.push_back(Value::integer(0));
        ExecutionResult r = Vm::run(agent, vm, exe);
        benchmark::DoNotOptimize(r.kind);
        if (vm.stack.size() != 2 || !vm.stack[1].bits_equal(Value::integer(kIterations - 1)))
            state.SkipWithError("the loop left another value in its slot");
        Vm::release_buffers(agent, vm);
    }
    state.SetItemsProcessed(state.iterations() * kIterations * per_iteration);
}

void BM_CountedLoop(benchmark::State& state) {
    run_loop(state, LoopBody::SlotMoves);
}
void BM_CountedLoopWithJump(benchmark::State& state) {
    run_loop(state, LoopBody::SlotMovesAndJump);
}
void BM_ValueStackMoves(benchmark::State& state) {
    run_loop(state, LoopBody::StackMoves);
}

// A backward Jump loop measured between two host interrupts: the cost of
// the poll point itself, every 2048 / 5 jumps.
void BM_PollPoints(benchmark::State& state) {
    Agent agent;
    install_interpreter(agent);
    struct Host {
        uint32_t polls = 0;
        uint32_t stop_at = 0;
        static bool interrupt(void* data) {
            auto* h = static_cast<Host*>(data);
            return ++h->polls >= h->stop_at;
        }
    } host;
    agent.host_hooks.data = &host;
    agent.host_hooks.interrupt_requested = &Host::interrupt;
    Program p;
    p.op(Instruction::Jump);
    p.u32(0);
    uint32_t exe = install(agent, p, {});
    constexpr uint32_t kPolls = 100;
    for (auto _ : state) {
        host.polls = 0;
        host.stop_at = kPolls;
        Vm vm = Vm::create(agent);
        ExecutionResult r = Vm::run(agent, vm, exe);
        benchmark::DoNotOptimize(r.kind);
        Vm::release_buffers(agent, vm);
        reset_termination(agent);
    }
    state.SetItemsProcessed(state.iterations() * kPolls * (2048 / 5));
}

// acc = acc OP i over a counted loop: LoadFromIndex, GetValueFromIndex, the
// plain operator, PutValueToIndex, IncrementIndexJumpIfLessThanConstant; and
// the fused form (ApplyBinaryOperatorToIndexWithResult) of the same sum.
// `start` picks the operands: an Integer stays on the in-loop path, a
// fraction takes the number attempt. A comparison stores its answer in a
// third slot, so the operands stay numbers. Items are executed instructions.
void run_operator_loop(benchmark::State& state, Instruction op, Value start, bool fused) {
    const bool relational = op == Instruction::LessThan;
    Agent agent;
    install_interpreter(agent);
    Program p;
    if (fused) {
        p.op(Instruction::GetValueFromIndex);
        p.u16(0);
        p.op(Instruction::ApplyBinaryOperatorToIndexWithResult);
        p.u16(bytecode::operator_word(1, uint8_t(uint8_t(op) - 109)));
        p.u16(0);
    } else {
        p.op(Instruction::LoadFromIndex);
        p.u16(1);
        p.op(Instruction::GetValueFromIndex);
        p.u16(0);
        p.op(op);
    }
    p.op(Instruction::PutValueToIndex);
    p.u16(relational ? 2 : 1);
    p.op(Instruction::IncrementIndexJumpIfLessThanConstant);
    p.u16(0);
    p.u16(0);
    p.u32(0);
    uint32_t exe = install(agent, p, {Value::integer(kIterations)});
    const int64_t per_iteration = fused ? 4 : 5;
    for (auto _ : state) {
        Vm vm = Vm::create(agent);
        vm.stack.push_back(Value::integer(0));
        vm.stack.push_back(start);
        vm.stack.push_back(Value::undefined());
        ExecutionResult r = Vm::run(agent, vm, exe);
        benchmark::DoNotOptimize(r.kind);
        Vm::release_buffers(agent, vm);
    }
    state.SetItemsProcessed(state.iterations() * kIterations * per_iteration);
}

void BM_IntegerAddition(benchmark::State& state) {
    run_operator_loop(state, Instruction::ApplyAdditionBinaryOperator, Value::integer(0), false);
}
void BM_FusedIntegerAddition(benchmark::State& state) {
    run_operator_loop(state, Instruction::ApplyAdditionBinaryOperator, Value::integer(0), true);
}
void BM_IntegerBitwiseXor(benchmark::State& state) {
    run_operator_loop(state, Instruction::ApplyBitwiseXORBinaryOperator, Value::integer(0), false);
}
void BM_FractionAddition(benchmark::State& state) {
    Agent scratch;
    run_operator_loop(state, Instruction::ApplyAdditionBinaryOperator,
                      Number::from_f64(scratch, 0.5), false);
}
void BM_FractionComparison(benchmark::State& state) {
    Agent scratch;
    run_operator_loop(state, Instruction::LessThan, Number::from_f64(scratch, 0.5), false);
}

BENCHMARK(BM_CountedLoop);
BENCHMARK(BM_CountedLoopWithJump);
BENCHMARK(BM_ValueStackMoves);
BENCHMARK(BM_PollPoints);
BENCHMARK(BM_IntegerAddition);
BENCHMARK(BM_FusedIntegerAddition);
BENCHMARK(BM_IntegerBitwiseXor);
BENCHMARK(BM_FractionAddition);
BENCHMARK(BM_FractionComparison);

}  // namespace
