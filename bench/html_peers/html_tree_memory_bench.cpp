// The peak of the heap bytes that the tree build of each HTML row holds,
// the parse output included; a program of its own, since counting every
// allocation slows the speed rows down.
#include <benchmark/benchmark.h>

#include "bench/html_peers/inputs.h"
#include "bench/peak_bytes.h"
#include "vireolay/html_parser/mod.h"

namespace {

void BM_TreePeak(benchmark::State& state) {
    const std::string& text = bench::page(state.range(0));
    bench::PeakBytes peak;
    double held = 0;
    for (auto _ : state) {
        peak.start();
        const vireolay::html_parser::ParseOutput out = vireolay::html_parser::parse(text);
        held = peak.peak();
        benchmark::DoNotOptimize(out.nodes.data());
    }
    state.SetLabel(bench::kPageRows[state.range(0)]);
    state.counters["peak_MB"] = held / 1e6;
    state.counters["peak_bytes_per_source_byte"] = held / static_cast<double>(text.size());
}
BENCHMARK(BM_TreePeak)->DenseRange(0, 1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
