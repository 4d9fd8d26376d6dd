// TypeScript parse throughput and memory beside JavaScript of the same size:
// the corpus that bench/ts_parser/make_ts_corpus.py writes into the build
// folder (TSX application code, and the same shapes as plain JavaScript).
// Reports MB/s and the metered bytes the result holds per source byte.
#include "mw_paths.h"
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/parse_throughput.h"
#include "korva/js_parser/parser.h"

namespace {

using namespace korva;
using namespace korva::js_parser;

std::string read_corpus(const char* name) {
    std::ifstream in(std::string(MW_BINARY_DIR) + "/bench/" + name, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void parse_corpus(benchmark::State& state, const char* name, SourceType type) {
    static const std::string missing =
        "run python3 bench/ts_parser/make_ts_corpus.py <build folder> first";
    const std::string text = read_corpus(name);
    if (text.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    bench::measure_parse(state, text, type);
}

void BM_ParseTypeScript(benchmark::State& state) {
    SourceType type;
    type.language = Language::TypeScript;
    type.module_kind = ModuleKind::Module;
    type.jsx = 1;
    parse_corpus(state, "ts_corpus.tsx", type);
}
BENCHMARK(BM_ParseTypeScript)->Unit(benchmark::kMillisecond);

void BM_ParseJavaScriptSameSize(benchmark::State& state) {
    SourceType type;
    type.module_kind = ModuleKind::Module;
    parse_corpus(state, "ts_corpus_plain.js", type);
}
BENCHMARK(BM_ParseJavaScriptSameSize)->Unit(benchmark::kMillisecond);

}  // namespace
