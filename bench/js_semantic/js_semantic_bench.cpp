// Semantic pass throughput and memory: the parser's real-world test scripts
// joined into one text of about 2 MB, parsed once as a script; each
// iteration runs the whole pass over the tree. Reports source MB/s, nodes/s
// and the metered bytes the result holds per node (every allocation of the
// program goes through the metered allocator here).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/js_corpus.h"
#include "bench/js_installed_corpus.h"
#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_meter/meter.h"

namespace {

using namespace korva;
using namespace korva::js_parser;
using namespace korva::js_semantic;

// Each script in a function of its own, so that their names stay apart.
std::string load_corpus() {
    return bench::load_js_corpus("(function () {\n", "\n});\n");
}

void BM_SemanticPass(benchmark::State& state) {
    const std::string text = load_corpus();
    if (text.empty()) {
        state.SkipWithError("korva/js_parser/tests/corpus is missing");
        return;
    }
    Arena arena;
    ParseResult parsed = Parser::parse(ParseRequest{{}, {}, arena, text, std::nullopt});
    if (parsed.aborted || !parsed.errors.empty()) {
        state.SkipWithError("the corpus failed to parse");
        return;
    }
    const korva_meter::MeterSlot slot = korva_meter::claim_slot();
    korva_meter::MeterSlot::set_current(slot);
    double held = 0;
    uint32_t nodes = 0;
    for (auto _ : state) {
        const uint32_t before = korva_meter::MeterSlot::usage(slot);
        SemanticResult result = SemanticBuilder::build(SemanticBuilder{}, parsed.program);
        held = static_cast<double>(korva_meter::MeterSlot::usage(slot) - before);
        nodes = result.nodes.size();
        benchmark::DoNotOptimize(result.scoping.symbol_count());
    }
    korva_meter::MeterSlot::set_current({0});
    korva_meter::release_slot(slot);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["nodes"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["metered_bytes_per_node"] = nodes ? held / nodes : 0;
}
BENCHMARK(BM_SemanticPass)->Unit(benchmark::kMillisecond);

const bench::InstalledCorpus& installed_corpus() {
    static const bench::InstalledCorpus corpus = bench::load_installed_js_corpus();
    return corpus;
}

bool skip_without_installed_corpus(benchmark::State& state) {
    if (!installed_corpus().text.empty()) return false;
    state.SkipWithError(bench::installed_corpus_missing());
    return true;
}

void count_installed(benchmark::State& state) {
    const bench::InstalledCorpus& corpus = installed_corpus();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.text.size()));
    state.counters["files"] = corpus.kept;
    state.counters["files_dropped"] = corpus.dropped;
    state.counters["source_MB"] = static_cast<double>(corpus.text.size()) / 1e6;
}

// The semantic pass alone over the installed scripts, parsed once.
void BM_SemanticPassInstalledScripts(benchmark::State& state) {
    if (skip_without_installed_corpus(state)) return;
    const std::string& text = installed_corpus().text;
    Arena arena;
    ParseResult parsed = Parser::parse(ParseRequest{{}, {}, arena, text, std::nullopt});
    for (auto _ : state) {
        SemanticResult result = SemanticBuilder::build(SemanticBuilder{}, parsed.program);
        benchmark::DoNotOptimize(result.scoping.symbol_count());
    }
    count_installed(state);
}
BENCHMARK(BM_SemanticPassInstalledScripts)->Unit(benchmark::kMillisecond);

// What a compile asks of the front end: parse, then check, the installed
// scripts as one text. Also reports the peak of the metered bytes held
// during one parse and check, per source byte.
void BM_ParseAndCheckInstalledScripts(benchmark::State& state) {
    if (skip_without_installed_corpus(state)) return;
    const std::string& text = installed_corpus().text;
    const korva_meter::MeterSlot slot = korva_meter::claim_slot();
    korva_meter::MeterSlot::set_current(slot);
    double peak = 0;
    for (auto _ : state) {
        const uint32_t before = korva_meter::MeterSlot::usage(slot);
        korva_meter::MeterSlot::reset_peak(slot);
        {
            Arena arena;
            ParseResult parsed = Parser::parse(ParseRequest{{}, {}, arena, text, std::nullopt});
            SemanticResult result = SemanticBuilder::build(SemanticBuilder{}, parsed.program);
            if (!parsed.errors.empty() || !result.errors.empty()) {
                state.SkipWithError("the installed scripts failed to parse or check");
                break;
            }
            benchmark::DoNotOptimize(result.scoping.symbol_count());
        }
        peak = static_cast<double>(korva_meter::MeterSlot::peak(slot) - before);
    }
    korva_meter::MeterSlot::set_current({0});
    korva_meter::release_slot(slot);
    count_installed(state);
    state.counters["peak_metered_bytes_per_source_byte"] = peak / static_cast<double>(text.size());
}
BENCHMARK(BM_ParseAndCheckInstalledScripts)->Unit(benchmark::kMillisecond);

}  // namespace
