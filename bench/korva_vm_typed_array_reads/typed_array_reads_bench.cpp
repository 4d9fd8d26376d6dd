// The typed-array constructors and read-only members on large arrays, run
// as scripts: a setup script makes the data once in the realm, and each
// iteration runs the measured script.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// One million bytes, as an Array and as a Uint8Array.
constexpr const char* kMillionBytes =
    "var data = []; for (var i = 0; i < 1000000; i++) data.push((i * 7919) % 251);"
    " var bytes = new Uint8Array(data); var doubles = new Float64Array(bytes);";

// One million doubles with long texts.
constexpr const char* kMillionSevenths =
    "var sevenths = new Float64Array(1000000); for (var i = 0; i < 1000000; i++) sevenths[i] = i / "
    "7;";

void BM_ConstructFromArray(benchmark::State& state) {
    run_script_benchmark(state, kMillionBytes, "new Uint8Array(data).length", 1000000);
}
void BM_ConstructFromOtherKind(benchmark::State& state) {
    run_script_benchmark(state, kMillionBytes, "new Int32Array(bytes).length", 1000000);
}
void BM_ConstructSmall(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var n = 0; for (var i = 0; i < 1000; i++) n += new Float64Array(16).length;"
        " return n; })()",
        1000);
}
void BM_IndexOfMissing(benchmark::State& state) {
    run_script_benchmark(state, kMillionBytes, "bytes.indexOf(255)", 1000000);
}
void BM_IncludesMissing(benchmark::State& state) {
    run_script_benchmark(state, kMillionBytes, "doubles.includes(0.5)", 1000000);
}
void BM_JoinBytes(benchmark::State& state) {
    run_script_benchmark(state, kMillionBytes, "bytes.join().length", 1000000);
}
void BM_JoinDoubles(benchmark::State& state) {
    run_script_benchmark(state, kMillionSevenths, "sevenths.join().length", 1000000);
}
void BM_ForEach(benchmark::State& state) {
    run_script_benchmark(state, kMillionBytes,
                         "(function(){ var s = 0; bytes.forEach(function(x) { s += x; });"
                         " return s; })()",
                         1000000);
}

BENCHMARK(BM_ConstructFromArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructFromOtherKind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructSmall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexOfMissing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IncludesMissing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForEach)->Unit(benchmark::kMillisecond);

}  // namespace
