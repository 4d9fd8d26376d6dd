// Calls per second of a small script function: called from bytecode, where
// the loop runs it in place, and called back from a builtin, where every
// call starts its own run of the loop (through the generic [[Call]], or
// through a prepared call that keeps one interpreter state). Items are
// calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/prepared_call.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/realm/realm_record.h"

namespace {

using namespace korva;
using bytecode::Instruction;

constexpr int64_t kCalls = 10000;

using testing_code::Code;

uint32_t install(Agent& agent, const Code& c, std::vector<Value> constants,
                 std::optional<uint16_t> registers) {
    testing_code::CodeTables tables;
    tables.constants = std::move(constants);
    tables.registers = registers;
    tables.mode = 2;
    return testing_code::install_code(agent, c.bytes, std::move(tables));
}

// An agent with a realm and a script context on its stack, and the small
// function add(a, b) { return a + b } (two argument registers, no
// environment of its own).
struct Engine {
    Agent agent;
    uint32_t realm = 0;
    Value add;

    Engine() {
        install_object_model(agent);
        install_interpreter(agent);
        heap_gc::install_collector(agent);
        realm = create_realm(agent);
        ExecutionContext script;
        script.script_or_module_kind = kScriptOrModuleScript;
        script.lexical_environment =
            EnvironmentIndex::global(agent.heap.realms[RealmIndex{realm}].global_environment);
        script.variable_environment = script.lexical_environment;
        script.strict = 1;
        script.realm = realm;
        push_execution_context(agent, script);
        Code body;
        body.op(Instruction::GetValueFromIndex).u16(1).op(Instruction::Load);
        body.op(Instruction::GetValueFromIndex)
            .u16(0)
            .op(Instruction::ApplyAdditionBinaryOperator)
            .op(Instruction::Return);
        add = testing_code::script_function(agent, install(agent, body, {}, uint16_t(2)),
                                            script.lexical_environment, realm);
    }

    // Runs `exe` on a fresh Vm whose first slot is the counter.
    void run(uint32_t exe) {
        Vm vm = Vm::create(agent);
        vm.stack.push_back(Value::integer(0));
        ExecutionResult r = Vm::run(agent, vm, exe);
        if (r.kind != ExecutionResultKind::Return) std::abort();
        benchmark::DoNotOptimize(r.value);
        Vm::release_buffers(agent, vm);
    }
};

// for (i = 0; i < N; i++) add(i, 1), every call in place.
void BM_CallsInPlace(benchmark::State& state) {
    Engine e;
    Code loop;
    loop.op(Instruction::LoadConstant).u16(0).op(Instruction::LoadFromIndex).u16(0);
    loop.op(Instruction::LoadConstant).u16(1).op(Instruction::EvaluateCall).u16(2);
    loop.op(Instruction::IncrementIndexJumpIfLessThanConstant).u16(0).u16(2).u32(0);
    const uint32_t exe =
        install(e.agent, loop, {e.add, Value::integer(1), Value::integer(kCalls)}, std::nullopt);
    for (auto _ : state) e.run(exe);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_CallsInPlace)->Unit(benchmark::kMicrosecond);

// The same calls made by a builtin: each goes through [[Call]], a context
// of its own and a nested run of the loop.
Value g_callee;
JsResult<Value> call_back_n_times(Agent& agent, Value, std::span<Value>, Value) {
    Value arguments[2];
    for (int64_t i = 0; i < kCalls; ++i) {
        arguments[0] = Value::integer(i);
        arguments[1] = Value::integer(1);
        auto r = call(agent, g_callee, Value::undefined(), arguments);
        if (!r) return r;
        benchmark::DoNotOptimize(*r);
    }
    return Value::undefined();
}

// Calls a builtin with the behaviour from bytecode once per iteration.
void run_builtin(benchmark::State& state, BuiltinBehaviour behaviour) {
    Engine e;
    g_callee = e.add;
    BuiltinFunctionRecord r;
    r.behaviour = behaviour;
    r.realm = e.realm;
    const Value builtin = create_builtin_function(e.agent, r);
    Code once;
    once.op(Instruction::LoadConstant)
        .u16(0)
        .op(Instruction::EvaluateCall)
        .u16(0)
        .op(Instruction::Return);
    const uint32_t exe = install(e.agent, once, {builtin}, std::nullopt);
    for (auto _ : state) e.run(exe);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_CallsFromABuiltinCallback(benchmark::State& state) {
    run_builtin(state, call_back_n_times);
}
BENCHMARK(BM_CallsFromABuiltinCallback)->Unit(benchmark::kMicrosecond);

// The same calls through a prepared call, as the Array callback builtins
// and sort's comparator make them: one interpreter state for all of them.
JsResult<Value> call_back_prepared_n_times(Agent& agent, Value, std::span<Value>, Value) {
    RootScope scope(agent);
    PreparedCall prepared(agent, g_callee);
    Value arguments[2];
    for (int64_t i = 0; i < kCalls; ++i) {
        arguments[0] = Value::integer(i);
        arguments[1] = Value::integer(1);
        auto r = prepared.call(agent, Value::undefined(), arguments);
        if (!r) return r;
        benchmark::DoNotOptimize(*r);
    }
    return Value::undefined();
}

void BM_CallsThroughAPreparedCall(benchmark::State& state) {
    run_builtin(state, call_back_prepared_n_times);
}
BENCHMARK(BM_CallsThroughAPreparedCall)->Unit(benchmark::kMicrosecond);

// new F() of a base constructor whose this object is made in the loop.
void BM_ConstructsInPlace(benchmark::State& state) {
    Engine e;
    const Value constructor = testing_code::script_function(
        e.agent, install(e.agent, Code{}.op(Instruction::Return), {}, uint16_t(0)),
        EnvironmentIndex::global(e.agent.heap.realms[RealmIndex{e.realm}].global_environment),
        e.realm, 1);
    Code loop;
    loop.op(Instruction::LoadConstant).u16(0).op(Instruction::EvaluateNew).u16(0);
    loop.op(Instruction::IncrementIndexJumpIfLessThanConstant).u16(0).u16(1).u32(0);
    const uint32_t exe =
        install(e.agent, loop, {constructor, Value::integer(kCalls)}, std::nullopt);
    for (auto _ : state) e.run(exe);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ConstructsInPlace)->Unit(benchmark::kMicrosecond);

}  // namespace
