// The JSON rows, read and write, on generated object-heavy, number-heavy
// and nested texts, with the peer libraries beside them in the same run
// where they are installed: rapidjson in its default (inexact) and its
// full-precision reading, and simdjson's reader. For a ratio, run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/json_peers/inputs.h"
#include "bench/json_write_loop.h"
#include "sandbox/json/json.h"

#if MW_PEER_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif
#if MW_PEER_SIMDJSON
#include <simdjson.h>
#endif

namespace {

// Runs the same three generated texts through this program's JSON code and, where they are
// compiled in, rapidjson and simdjson. The benchmark argument is a row number from 0 to 2 that
// picks both the text here and its label in kRows, so the two orders must agree. All three texts
// are built on the first call, whichever row asks, and then shared by every benchmark in the run.
// Each benchmark makes its first call before its loop, which keeps the generation out of the
// measure.
const std::string& input(int64_t row) {
    static const std::string objects = bench::object_heavy_json(21 << 20);
    static const std::string numbers = bench::number_heavy_json(21 << 20);
    static const std::string nested = bench::nested_json(2 << 20);
    return row == 0 ? objects : row == 1 ? numbers : nested;
}

const char* const kRows[] = {"object-heavy", "number-heavy", "nested"};

// The caller passes the bytes of one iteration: the source length for a read, the output length
// for a write.
void finish(benchmark::State& state, int64_t row, size_t bytes) {
    state.SetLabel(kRows[row]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Read(benchmark::State& state) {
    const std::string& text = input(state.range(0));
    for (auto _ : state) {
        // The nested text goes 41 levels deep, the outer array and up to 40 containers inside it,
        // so the depth limit passed here must allow that.
        auto value = json::parse(text, json::kMaxParseDepth);
        if (!value) {
            state.SkipWithError("the generated text does not parse");
            return;
        }
        // The value is destroyed at the end of each iteration, so the time covers freeing the tree
        // as well as building it.
        benchmark::DoNotOptimize(value);
    }
    finish(state, state.range(0), text.size());
}
BENCHMARK(BM_Read)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
    const auto value = json::parse(input(state.range(0)), json::kMaxParseDepth);
    if (!value) {
        state.SkipWithError("the generated text does not parse");
        return;
    }
    bench::measure_write(state, *value);
    state.SetLabel(kRows[state.range(0)]);
}
BENCHMARK(BM_Write)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

#if MW_PEER_RAPIDJSON
// The flags are a template parameter because rapidjson's Parse takes them at compile time; each
// set is registered below under a name of its own.
template <unsigned kFlags>
void BM_RapidjsonRead(benchmark::State& state) {
    const std::string& text = input(state.range(0));
    for (auto _ : state) {
        // A new document each time, so allocating and freeing its memory is measured, as in
        // BM_Read.
        rapidjson::Document d;
        d.Parse<kFlags>(text.data(), text.size());
        if (d.HasParseError()) {
            state.SkipWithError("rapidjson refused the generated text");
            return;
        }
        benchmark::DoNotOptimize(d);
    }
    finish(state, state.range(0), text.size());
}
BENCHMARK(BM_RapidjsonRead<rapidjson::kParseDefaultFlags>)
    ->Name("BM_RapidjsonRead/default")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidjsonRead<rapidjson::kParseFullPrecisionFlag>)
    ->Name("BM_RapidjsonRead/full_precision")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

void BM_RapidjsonWrite(benchmark::State& state) {
    const std::string& text = input(state.range(0));
    rapidjson::Document d;
    // Full precision gives the writer correctly rounded doubles, the same values that the text
    // stands for. This parse is outside the loop.
    d.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        // The writer emits no whitespace, so its output can be shorter than the input: the
        // object-heavy text has a line break between records. The rate therefore counts the bytes
        // written.
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    finish(state, state.range(0), bytes);
}
BENCHMARK(BM_RapidjsonWrite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

#if MW_PEER_SIMDJSON
void BM_SimdjsonRead(benchmark::State& state) {
    // simdjson reads a little past the end of its input, so the text is copied once into a padded
    // buffer before timing.
    const simdjson::padded_string text(input(state.range(0)));
    // Kept across iterations so that its buffers are reused. The root element only refers to
    // memory the parser owns and is valid until the next parse, so no tree is freed per iteration
    // here, unlike in the other two readers.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the generated text");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    finish(state, state.range(0), text.size());
}
BENCHMARK(BM_SimdjsonRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
