// Patterns of a large library at work, as scripts: a loop that calls many
// different functions in turn (more than a handful of call memos hold), and
// callbacks made as function expressions on every call of their maker.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// 300 closures of one maker, called in turn: every call finds its callee's
// memo only when the memos hold that many functions at once.
void BM_CallsOfManyFunctionsInTurn(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var make = function(k) { return function(a) { return a + k; }; }; var fs = [];"
        " for (var k = 0; k < 300; k++) fs.push(make(k));",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s = fs[i % 300](s) & 0xffff;"
        " return s; })()",
        10000);
}

}  // namespace

BENCHMARK(BM_CallsOfManyFunctionsInTurn)->Unit(benchmark::kMicrosecond);
