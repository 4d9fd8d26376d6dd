// The peak of the heap bytes that parsing a real style sheet holds, per
// input byte (this program counts every allocation, so its times are not
// those of css_stylesheet_bench).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/css_stylesheet/sheets.h"
#include "bench/page_corpus.h"
#include "bench/peak_bytes.h"

namespace {

using namespace vireolay;

void BM_ParseStylesheetPeak(benchmark::State& state) {
    const std::string text = bench::corpus_file(bench::kSheets[state.range(0)]);
    if (bench::skip_without_corpus(state, text.empty())) return;
    const std::shared_ptr<StringTable> names = string_id::new_table();
    bench::parse_sheet(*names, text);  // the names of the sheet are interned before the measure
    bench::PeakBytes meter;
    double peak = 0;
    for (auto _ : state) {
        meter.start();
        bench::parse_sheet(*names, text);
        peak = meter.peak();
    }
    state.SetLabel(bench::kSheets[state.range(0)]);
    state.counters["peak_bytes_per_byte"] = peak / static_cast<double>(text.size());
}
BENCHMARK(BM_ParseStylesheetPeak)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
