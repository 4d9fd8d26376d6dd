// Parse throughput and memory: the parser's real-world test scripts joined
// into one text of about 2 MB, parsed as a script. Reports MB/s and the
// metered bytes held by the result per source byte (every allocation of the
// program goes through the metered allocator here).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/js_corpus.h"
#include "bench/js_installed_corpus.h"
#include "korva/js_parser/parser.h"
#include "korva/korva_meter/meter.h"

namespace {

using namespace korva;
using namespace korva::js_parser;

std::string load_corpus() { return bench::load_js_corpus("{\n", "\n}\n"); }

void BM_ParseScripts(benchmark::State& state) {
  const std::string text = load_corpus();
  if (text.empty()) {
    state.SkipWithError("korva/js_parser/tests/corpus is missing");
    return;
  }
  const korva_meter::MeterSlot slot = korva_meter::claim_slot();
  korva_meter::MeterSlot::set_current(slot);
  double held = 0;
  for (auto _ : state) {
    const uint32_t before = korva_meter::MeterSlot::usage(slot);
    Arena arena;
    ParseResult result = Parser::parse(ParseRequest{{}, {}, arena, text, std::nullopt});
    if (result.aborted || !result.errors.empty()) {
      state.SkipWithError("the corpus failed to parse");
      break;
    }
    held = static_cast<double>(korva_meter::MeterSlot::usage(slot) - before);
    benchmark::DoNotOptimize(result.program.body.data);
  }
  korva_meter::MeterSlot::set_current({0});
  korva_meter::release_slot(slot);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["MB"] = benchmark::Counter(static_cast<double>(text.size()) / 1e6 * static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
  state.counters["metered_bytes_per_source_byte"] = held / static_cast<double>(text.size());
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

