// Binding lookup, identifier resolution and calls: the paths every
// identifier read and every call of a script takes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

std::vector<Value> names(Agent& agent, uint32_t n) {
    std::vector<Value> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(String::from_str(agent, "binding_" + std::to_string(i)));
    return out;
}

uint32_t table_of(Agent& agent, const std::vector<Value>& bound) {
    uint32_t env = push_declarative_environment(agent, EnvironmentIndex::none());
    for (Value n : bound) DeclarativeEnvironment::create_mutable_binding(agent, env, n, false);
    return env;
}

// Lookups of every bound name in turn (a scan up to 16 bindings, the index
// past that).
void BM_FindBoundName(benchmark::State& state) {
    Agent agent;
    std::vector<Value> bound = names(agent, uint32_t(state.range(0)));
    uint32_t env = table_of(agent, bound);
    std::vector<BindingKey> keys;
    for (Value n : bound) keys.push_back(BindingKey::of(n));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find_key_index(declarative_record(agent, env), keys[i]));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_FindBoundName)->Arg(4)->Arg(16)->Arg(64)->Arg(1024);

// Lookups of names a table does not bind: what a walk outwards meets in
// every scope on the way.
void BM_FindUnboundName(benchmark::State& state) {
    Agent agent;
    uint32_t env = table_of(agent, names(agent, uint32_t(state.range(0))));
    std::vector<BindingKey> misses;
    for (int i = 0; i < 64; ++i)
        misses.push_back(BindingKey::of(String::from_str(agent, "other_" + std::to_string(i))));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find_key_index(declarative_record(agent, env), misses[i]));
        if (++i == misses.size()) i = 0;
    }
}
BENCHMARK(BM_FindUnboundName)->Arg(4)->Arg(16)->Arg(64)->Arg(1024);

// A scope's bindings made one by one, as a call of a function whose locals
// are captured by closures makes them: the unbound check and the append (and
// past 16 bindings the index). The one record is emptied (its table freed)
// after each round.
void BM_CreateBindingsOfFreshScope(benchmark::State& state) {
    Agent agent;
    std::vector<Value> bound = names(agent, uint32_t(state.range(0)));
    uint32_t env = push_declarative_environment(agent, EnvironmentIndex::none());
    for (auto _ : state) {
        for (Value n : bound) DeclarativeEnvironment::create_mutable_binding(agent, env, n, false);
        DeclarativeEnvironmentRecord& record = declarative_record(agent, env);
        record.bindings = {};
        record.index.reset();
        record.last_hit = 0;
    }
}
BENCHMARK(BM_CreateBindingsOfFreshScope)->Arg(4)->Arg(16)->Arg(64);

// A scope's bindings made and initialized one by one, as the compiled body
// of such a function declares its captured locals: each name is made, then
// looked up again to initialize it, then the whole scope is read once.
void BM_DeclareAndInitializeScope(benchmark::State& state) {
    Agent agent;
    std::vector<Value> bound = names(agent, uint32_t(state.range(0)));
    uint32_t env = push_declarative_environment(agent, EnvironmentIndex::none());
    for (auto _ : state) {
        for (Value n : bound) {
            DeclarativeEnvironment::create_mutable_binding(agent, env, n, false);
            DeclarativeEnvironment::initialize_binding(agent, env, n, Value::undefined());
        }
        for (Value n : bound)
            benchmark::DoNotOptimize(DeclarativeEnvironment::get_binding_value(agent, env, n));
        DeclarativeEnvironmentRecord& record = declarative_record(agent, env);
        record.bindings = {};
        record.index.reset();
        record.last_hit = 0;
    }
}
BENCHMARK(BM_DeclareAndInitializeScope)->Arg(8)->Arg(64);

// ResolveBinding of a name bound `depth` declarative scopes out, then
// GetValue through the reference.
void BM_ResolveAndRead(benchmark::State& state) {
    Agent agent;
    Value x = String::from_str(agent, "target_name");
    uint32_t outer = push_declarative_environment(agent, EnvironmentIndex::none());
    DeclarativeEnvironment::create_mutable_binding(agent, outer, x, false);
    DeclarativeEnvironment::initialize_binding(agent, outer, x, Value::integer(1));
    EnvironmentIndex env = EnvironmentIndex::declarative(outer);
    std::vector<Value> filler = names(agent, 6);
    for (int64_t d = 0; d < state.range(0); ++d) {
        uint32_t inner = push_declarative_environment(agent, env);
        for (Value n : filler)
            DeclarativeEnvironment::create_mutable_binding(agent, inner, n, false);
        env = EnvironmentIndex::declarative(inner);
    }
    ExecutionContext context;
    context.lexical_environment = env;
    context.variable_environment = env;
    context.strict = 1;
    push_execution_context(agent, context);
    for (auto _ : state) {
        Reference r = resolve_binding(agent, x, 0);
        benchmark::DoNotOptimize(Reference::get_value(agent, r, 0));
    }
}
BENCHMARK(BM_ResolveAndRead)->Arg(0)->Arg(3)->Arg(10);

JsResult<Value> identity(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}

// Call of a builtin: poll, guard, context push and pop, behaviour.
void BM_CallBuiltin(benchmark::State& state) {
    AgentOptions options;
    if (!state.range(0)) options.native_stack_budget.reset();
    Agent agent(options);
    agent.heap.realms.push(RealmRecord{});
    ExecutionContext context;
    context.realm = 1;
    push_execution_context(agent, context);
    BuiltinFunctionRecord record;
    record.behaviour = identity;
    record.realm = 1;
    Value f = create_builtin_function(agent, record);
    for (auto _ : state) benchmark::DoNotOptimize(call(agent, f, Value::integer(1), {}));
}
BENCHMARK(BM_CallBuiltin)->Arg(0)->Arg(1);

}  // namespace
