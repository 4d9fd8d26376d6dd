#pragma once
// Benchmarks of scripts: a setup script runs once in a fresh realm, then
// each iteration runs the measured script and counts `items` items.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "korva/korva_vm/interpreter/tests/script_runner.h"

inline void run_script_benchmark(benchmark::State& state, const char* setup, const char* source,
                                 int64_t items) {
    korva::testing_script::ScriptRunner runner;
    korva::heap_gc::install_collector(runner.agent);
    // The measured script is compiled after the setup ran: a collection
    // during the setup frees an Executable that nothing runs yet.
    const uint32_t prepare = runner.compile(setup);
    if (prepare == 0) {
        state.SkipWithError("the script does not parse");
        return;
    }
    if (runner.run_compiled(prepare).kind != korva::ExecutionResultKind::Return) {
        state.SkipWithError("the setup threw");
        return;
    }
    const uint32_t exe = runner.compile(source);
    if (exe == 0) {
        state.SkipWithError("the script does not parse");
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
