// The Array builtins on large arrays, run as scripts: a setup script makes
// the data once in the realm, and each iteration runs the measured script.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// One million numbers in a scrambled order, built once per benchmark.
constexpr const char* kMillionNumbers =
    "var data = []; for (var i = 0; i < 1000000; i++) data.push((i * 7919) % 1000003);";

void BM_SortNumbersDefaultOrder(benchmark::State& state) {
    run_script_benchmark(state, kMillionNumbers, "data.slice().sort().length", 1000000);
}
void BM_SortNumbersWithComparator(benchmark::State& state) {
    run_script_benchmark(state, kMillionNumbers,
                         "data.slice().sort(function(a, b) { return a - b; }).length", 1000000);
}
void BM_PushPop(benchmark::State& state) {
    run_script_benchmark(state, "var stack = [];",
                         "(function(){ for (var i = 0; i < 1000; i++) stack.push(i); var s = 0;"
                         " for (var i = 0; i < 1000; i++) s += stack.pop(); return s; })()",
                         2000);
}
// Many short arrays filled by push: most pushes of a list of one to five
// items move its storage to a larger class.
void BM_PushIntoFreshSmallArrays(benchmark::State& state) {
    run_script_benchmark(state, "",
                         "(function(){ var n = 0; for (var i = 0; i < 1000; i++) { var a = [];"
                         " for (var k = 0; k <= i % 5; k++) a.push(k); n += a.length; }"
                         " return n; })()",
                         3000);
}
void BM_MapMillion(benchmark::State& state) {
    run_script_benchmark(state, kMillionNumbers, "data.map(function(x) { return x + 1; }).length",
                         1000000);
}

// One element written at the largest array index of a new array, then read.
void BM_SparseWriteAtTheLastIndex(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var a = []; a[4294967294] = true; return a[4294967294] && a.length; })()", 1);
}

// Splices of one element out of and into a dense array of 100,000: each
// moves the elements after it by one.
void BM_SpliceNearTheFrontOfALongArray(benchmark::State& state) {
    run_script_benchmark(state, "var long = []; for (var i = 0; i < 100000; i++) long.push(i);",
                         "(function(){ for (var i = 0; i < 50; i++) { long.splice(10, 1); "
                         "long.splice(20, 0, i); } return long.length; })()",
                         100);
}

BENCHMARK(BM_SortNumbersDefaultOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpliceNearTheFrontOfALongArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNumbersWithComparator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushPop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushIntoFreshSmallArrays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseWriteAtTheLastIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
