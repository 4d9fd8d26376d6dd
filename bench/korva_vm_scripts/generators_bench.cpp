// for-of over generators run as scripts: one generator of 1,000,000 values,
// and a generator that walks 1,000 inner generators of 1,000 values each.
// Items are the values the loop body receives.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// Times for-of loops that sum 1,000,000 values drawn from one generator, from an outer generator
// that yields each inner value again, or from one that delegates with yield*. The nested forms
// make 1000 * 1000 values, so the three share one item count and their costs per item compare
// directly.
void BM_ForOfOverAGenerator(benchmark::State& state) {
    run_script_benchmark(state, "",
                         "(function(){ function* count(n) { for (let i = 0; i < n; i++) yield i; }"
                         " let s = 0; for (const v of count(1000000)) s += v; return s; })()",
                         1000000);
}

// Each value is yielded twice, by inner and then by outer, and the for-of inside outer runs its
// own iteration step for it.
void BM_ForOfOverAGeneratorOfGenerators(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ function* inner(n) { for (let i = 0; i < n; i++) yield i; }"
        " function* outer(m, n) { for (let j = 0; j < m; j++) for (const v of inner(n)) yield v; }"
        " let s = 0; for (const v of outer(1000, 1000)) s += v; return s; })()",
        1000000);
}

// Here yield* takes the place of that inner for-of, with the same values in the same order.
void BM_ForOfOverADelegatingGenerator(benchmark::State& state) {
    run_script_benchmark(state, "",
                         "(function(){ function* inner(n) { for (let i = 0; i < n; i++) yield i; }"
                         " function* outer(m, n) { for (let j = 0; j < m; j++) yield* inner(n); }"
                         " let s = 0; for (const v of outer(1000, 1000)) s += v; return s; })()",
                         1000000);
}

}  // namespace

BENCHMARK(BM_ForOfOverAGenerator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForOfOverAGeneratorOfGenerators)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForOfOverADelegatingGenerator)->Unit(benchmark::kMillisecond);
