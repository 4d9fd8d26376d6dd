// Parsing real style sheets into a Stylesheet (selectors, declarations,
// media and supports blocks): one sheet of about 4 KB and one of about 64 KB
// as installed, and distinct installed sheets joined to about 1 MB and 5 MB,
// in bytes per second; and the re-evaluation of a real sheet's media
// records. The peak of the bytes a parse holds is css_stylesheet_memory_bench's.
// The corpus comes from tools/bench/make_corpus.py.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/css_stylesheet/sheets.h"
#include "bench/page_corpus.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace {

using namespace vireolay;

using bench::kSheets;

void BM_ParseStylesheet(benchmark::State& state) {
    const std::string text = bench::corpus_file(kSheets[state.range(0)]);
    if (bench::skip_without_corpus(state, text.empty())) return;
    const std::shared_ptr<StringTable> names = string_id::new_table();
    size_t entries = 0;
    for (auto _ : state) {
        entries = bench::parse_sheet(*names, text);
    }
    state.SetLabel(kSheets[state.range(0)]);
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseStylesheet)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ReevaluateMedia(benchmark::State& state) {
    const std::string text = bench::corpus_file("css/sheet-1m.css");
    if (bench::skip_without_corpus(state, text.empty())) return;
    const std::shared_ptr<StringTable> names = string_id::new_table();
    stylesheet::SheetParseContext context;
    context.environment.names = names.get();
    stylesheet::Stylesheet sheet;
    stylesheet::Stylesheet::parse(sheet, std::string_view(text), "", context, nullptr, true);
    MediaFeatures features;
    for (auto _ : state) {
        features.width = features.width == 400 ? 800 : 400;
        benchmark::DoNotOptimize(media_query::reevaluate(context.media_records, *names, features));
    }
    state.counters["records"] = static_cast<double>(context.media_records.size());
}
BENCHMARK(BM_ReevaluateMedia);

}  // namespace
