// Parse throughput and memory: the parser's real-world test scripts joined
// into one text of about 2 MB, parsed as a script. Reports MB/s and the
// metered bytes held by the result per source byte (every allocation of the
// program goes through the metered allocator here).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/js_corpus.h"
#include "bench/js_installed_corpus.h"
#include "bench/parse_throughput.h"
#include "korva/js_parser/parser.h"

namespace {

using namespace korva;
using namespace korva::js_parser;

std::string load_corpus() {
    return bench::load_js_corpus("{\n", "\n}\n");
}

void BM_ParseScripts(benchmark::State& state) {
    const std::string text = load_corpus();
    if (text.empty()) {
        state.SkipWithError("korva/js_parser/tests/corpus is missing");
        return;
    }
    bench::measure_parse(state, text, {});
}
BENCHMARK(BM_ParseScripts)->Unit(benchmark::kMillisecond);

// The JavaScript files installed on this machine, joined into one script.
void BM_ParseInstalledScripts(benchmark::State& state) {
    static const bench::InstalledCorpus corpus = bench::load_installed_js_corpus();
    if (corpus.text.empty()) {
        state.SkipWithError(bench::installed_corpus_missing());
        return;
    }
    for (auto _ : state) {
        Arena arena;
        ParseResult result = Parser::parse(ParseRequest{{}, {}, arena, corpus.text, std::nullopt});
        benchmark::DoNotOptimize(result.program.body.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.text.size()));
    state.counters["files"] = corpus.kept;
    state.counters["source_MB"] = static_cast<double>(corpus.text.size()) / 1e6;
}
BENCHMARK(BM_ParseInstalledScripts)->Unit(benchmark::kMillisecond);

}  // namespace
