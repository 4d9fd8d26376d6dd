// Compile speed: the parser's real-world test scripts joined into one text of
// about 2 MB (each script in a block of its own), parsed and checked once;
// each iteration compiles the whole program, functions included, into fresh
// Executables. Reports source MB/s and the instruction bytes made.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/js_corpus.h"
#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/tests/bytecode_tools.h"

namespace {

using namespace korva;

void BM_CompileCorpus(benchmark::State& state) {
    const std::string text = bench::load_js_corpus("{\n", "\n}\n");
    if (text.empty()) {
        state.SkipWithError("korva/js_parser/tests/corpus is missing");
        return;
    }
    Arena arena;
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
    if (parsed.aborted || !parsed.errors.empty()) {
        state.SkipWithError("the corpus failed to parse");
        return;
    }
    js_semantic::SemanticResult semantic = js_semantic::SemanticBuilder::build({}, parsed.program);
    bytecode::testing::TestServices services;
    bytecode::CompileOptions options;
    options.function_compiler = bytecode::testing::checked_function_compiler();
    uint64_t bytes = 0;
    for (auto _ : state) {
        Agent agent;
        const uint32_t handle =
            bytecode::compile_script(agent, services.table(), parsed.program, semantic, options);
        bytes = 0;
        for (const bytecode::Executable& e : agent.executables) bytes += e.code_length();
        benchmark::DoNotOptimize(handle);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["instruction_bytes"] = double(bytes);
}
BENCHMARK(BM_CompileCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
