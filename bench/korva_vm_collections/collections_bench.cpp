// Map set and get of 10^6 keys, and JSON.parse and JSON.stringify over a
// text of about 20 MB (throughput in bytes of JSON text).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/script_bench.h"
#include "korva/korva_vm/string/strings.h"

namespace {

// The map benchmarks run scripts through the shared script runner, while the JSON ones share a
// driver of their own, since their throughput depends on the length of a text known only after the
// setup has run. The globals `records` and `text` left by that setup are the inputs of the
// measured scripts.
void MapSetThenGetIntegerKeys(benchmark::State& state) {
    run_script_benchmark(state, "0",
                         "var m = new Map(); for (var i = 0; i < 1000000; i++) m.set(i, i);"
                         "var s = 0; for (var i = 0; i < 1000000; i++) s += m.get(i); s",
                         2000000);
}
BENCHMARK(MapSetThenGetIntegerKeys)->Unit(benchmark::kMillisecond);

void MapSetThenGetObjectKeys(benchmark::State& state) {
    // The keys are made in the setup, so their creation is not timed. A Map compares objects by
    // identity, so the lookups must use these same objects and not equal copies.
    run_script_benchmark(state,
                         "var keys = []; for (var i = 0; i < 1000000; i++) keys[i] = {i: i};",
                         "var m = new Map(); for (var i = 0; i < 1000000; i++) m.set(keys[i], i);"
                         "var s = 0; for (var i = 0; i < 1000000; i++) s += m.get(keys[i]); s",
                         2000000);
}
BENCHMARK(MapSetThenGetObjectKeys)->Unit(benchmark::kMillisecond);

// About 20 MB: 160,000 records of numbers, strings (some escaped), a
// nested object and an array.
constexpr const char* kBuildText =
    "var records = []; for (var i = 0; i < 160000; i++) records[i] = {id: i, name: 'record number "
    "' + i,"
    " score: i / 7, active: i % 3 == 0, note: 'line\\nbreak \"quoted\" ' + i,"
    " tags: ['alpha', 'beta', i % 10], where: {x: i * 2, y: -i, label: null}};"
    "var text = JSON.stringify(records);";

// Runs the setup once, then the measured script per iteration, in one runner so that the globals
// persist. A setup that fails to compile (index 0) or throws ends the benchmark before any timing.
void run_json_benchmark(benchmark::State& state, const char* measured) {
    korva::testing_script::ScriptRunner runner;
    korva::heap_gc::install_collector(runner.agent);
    const uint32_t setup = runner.compile(kBuildText);
    if (setup == 0 || runner.run_compiled(setup).kind != korva::ExecutionResultKind::Return) {
        state.SkipWithError("the setup failed");
        return;
    }
    // Compiled after the setup ran, whose collections free Executables that
    // nothing runs yet.
    const korva::ExecutionResult bytes = runner.run_compiled(runner.compile("text.length"));
    const uint32_t exe = runner.compile(measured);
    for (auto _ : state) {
        korva::ExecutionResult r = runner.run_compiled(exe);
        if (r.kind != korva::ExecutionResultKind::Return) {
            state.SkipWithError("the script threw");
            // SkipWithError does not leave the loop by itself, so the return is needed.
            return;
        }
        benchmark::DoNotOptimize(r.value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.value.signed_payload());
}

void JsonParse(benchmark::State& state) {
    run_json_benchmark(state, "JSON.parse(text).length");
}
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);

// Serialises the same records that produced `text`, so the byte count taken from `text` holds for
// this output too.
void JsonStringify(benchmark::State& state) {
    run_json_benchmark(state, "JSON.stringify(records).length");
}
BENCHMARK(JsonStringify)->Unit(benchmark::kMillisecond);

}  // namespace
