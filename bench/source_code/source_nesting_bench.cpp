// The nesting pre-scan that runs before every parse, over the parser's
// real-world test scripts joined into one text of about 2 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/js_corpus.h"
#include "korva/source_code/source_nesting.h"

namespace {

void BM_NestingScanOfScripts(benchmark::State& state) {
    const std::string text = bench::load_js_corpus("{\n", "\n}\n");
    if (text.empty()) {
        state.SkipWithError("korva/js_parser/tests/corpus is missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(korva::source_code::estimated_nesting_depth(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NestingScanOfScripts)->Unit(benchmark::kMillisecond);

}  // namespace
