// The typed-array methods on a million elements, run as scripts: sort of
// a copy in the default order, set between kinds, map and filter with a
// script callback.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// Measures sort, set, map and filter through the script engine, on arrays that the setup text
// fills once and the measured scripts must leave scrambled. Storing v in i16 wraps it to 16 bits:
// i = 5 gives 39595, kept as -25941.
constexpr const char* kMillion =
    "var f64 = new Float64Array(1000000), i32 = new Int32Array(1000000), i16 = new "
    "Int16Array(1000000);"
    "for (var i = 0; i < 1000000; i++) { var v = (i * 7919) % 1000003; f64[i] = v * 0.37; i32[i] = "
    "v - 500000;"
    " i16[i] = v; } var out = new Float64Array(1000000);";

void BM_ScriptSortCopyFloat64(benchmark::State& state) {
    // sort works in place, so slice makes a copy first; sorting f64 itself would hand later
    // iterations ordered data.
    run_script_benchmark(state, kMillion, "f64.slice().sort().length", 1000000);
}
void BM_ScriptSortCopyInt32(benchmark::State& state) {
    // toSorted returns a new array, so i32 needs no slice.
    run_script_benchmark(state, kMillion, "i32.toSorted().length", 1000000);
}
void BM_ScriptSetFloat64FromInt16(benchmark::State& state) {
    // set returns undefined; the comma expression makes the script's result a number.
    run_script_benchmark(state, kMillion, "out.set(i16), out.length", 1000000);
}
void BM_ScriptMapInt32(benchmark::State& state) {
    run_script_benchmark(state, kMillion, "i32.map(function(x) { return x + 1; }).length", 1000000);
}
void BM_ScriptFilterInt32(benchmark::State& state) {
    // i32 holds v - 500000, so about half of the elements pass the test.
    run_script_benchmark(state, kMillion, "i32.filter(function(x) { return x > 0; }).length",
                         1000000);
}

BENCHMARK(BM_ScriptSortCopyFloat64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptSortCopyInt32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptSetFloat64FromInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptMapInt32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFilterInt32)->Unit(benchmark::kMillisecond);

}  // namespace
