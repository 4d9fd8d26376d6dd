// The Array builtins on large arrays, run as scripts: a setup script makes
// the data once in the realm, and each iteration runs the measured script.
#include <benchmark/benchmark.h>

#include "korva/korva_vm/interpreter/tests/script_runner.h"

namespace {

using korva::testing_script::ScriptRunner;

// One million numbers in a scrambled order, built once per benchmark.
constexpr const char* kMillionNumbers =
    "var data = []; for (var i = 0; i < 1000000; i++) data.push((i * 7919) % 1000003);";

void run_script(benchmark::State& state, const char* setup, const char* source, int64_t items) {
    ScriptRunner runner;
    korva::heap_gc::install_collector(runner.agent);
    const uint32_t prepare = runner.compile(setup);
    const uint32_t exe = runner.compile(source);
    if (prepare == 0 || exe == 0) {
        state.SkipWithError("the script does not parse");
        return;
    }
    if (runner.run_compiled(prepare).kind != korva::ExecutionResultKind::Return) {
        state.SkipWithError("the setup threw");
        return;
    }
    for (auto _ : state) {
        korva::ExecutionResult r = runner.run_compiled(exe);
        if (r.kind != korva::ExecutionResultKind::Return) {
            state.SkipWithError("the script threw");
            return;
        }
        benchmark::DoNotOptimize(r.value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

void BM_SortNumbersDefaultOrder(benchmark::State& state) {
    run_script(state, kMillionNumbers, "data.slice().sort().length", 1000000);
}
void BM_SortNumbersWithComparator(benchmark::State& state) {
    run_script(state, kMillionNumbers, "data.slice().sort(function(a, b) { return a - b; }).length", 1000000);
}
void BM_PushPop(benchmark::State& state) {
    run_script(state, "var stack = [];",
               "(function(){ for (var i = 0; i < 1000; i++) stack.push(i); var s = 0;"
               " for (var i = 0; i < 1000; i++) s += stack.pop(); return s; })()",
               2000);
}
void BM_MapMillion(benchmark::State& state) {
    run_script(state, kMillionNumbers, "data.map(function(x) { return x + 1; }).length", 1000000);
}

BENCHMARK(BM_SortNumbersDefaultOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNumbersWithComparator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushPop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapMillion)->Unit(benchmark::kMillisecond);

}  // namespace
