// Throughput of the JSON parser and writer on a generated document shaped
// like the helper's traffic: batches of document operations with ids,
// attribute texts (some with escapes and non-ASCII), style numbers and
// nested node lists; and parsing, writing and freeing real JSON files
// gathered by tools/bench/make_corpus.py: about 20 MB each of object-heavy,
// number-heavy and deeply nested text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "bench/json_write_loop.h"
#include "bench/page_corpus.h"
#include "sandbox/json/json.h"

namespace {

std::string generated_document(size_t target_bytes) {
    std::mt19937 rng(20261221);
    const char* const kOps[] = {"create", "setAttr", "setText", "append", "remove", "setStyle"};
    const char* const kTexts[] = {"Hello, world",
                                  "Ol\xC3\xA1, mundo",
                                  "line one\nline two",
                                  "say \"cheese\"",
                                  "\xF0\x9F\x8E\x89 party",
                                  "path/to/icon.png",
                                  "transform: translate(12px, 4px) rotate(3deg)"};
    json::JsonValue::Array ops;
    std::string op_text;
    size_t total = 0;
    uint32_t id = 1;
    while (total < target_bytes) {
        json::JsonValue op;
        op.insert_str("op", kOps[rng() % 6]);
        op.insert_int("id", static_cast<int32_t>(id++));
        op.insert_int("parent", static_cast<int32_t>(rng() % id));
        op.insert_str("tag", (rng() & 1) ? "div" : "span");
        op.insert_str("text", kTexts[rng() % 7]);
        json::JsonValue style;
        style.insert_f64("opacity", static_cast<double>(rng() % 1000) / 1000.0);
        style.insert_f64("width", static_cast<double>(rng() % 40000) / 100.0);
        style.insert_f64("x", std::ldexp(static_cast<double>(rng()), -20));
        style.insert_bool("visible", (rng() % 4) != 0);
        op.insert("style", std::move(style));
        json::JsonValue::Array children;
        for (uint32_t c = rng() % 5; c > 0; --c) {
            children.push_back(json::JsonValue::make_number(static_cast<double>(rng() % id)));
        }
        op.insert("children", json::JsonValue::make_array(std::move(children)));
        op.insert("listener", json::JsonValue());
        op_text.clear();
        json::write(op, op_text);
        total += op_text.size() + 1;
        ops.push_back(std::move(op));
    }
    json::JsonValue batch;
    batch.insert_str("type", "ops");
    batch.insert_int("seq", 42);
    batch.insert("ops", json::JsonValue::make_array(std::move(ops)));
    // Pretty enough to exercise whitespace skipping: a line break per op.
    std::string text = json::to_string(batch);
    std::string spaced;
    spaced.reserve(text.size() + text.size() / 64);
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        spaced.push_back(c);
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) in_string = !in_string;
        if (!in_string && c == '}' && i + 1 < text.size() && text[i + 1] == ',') spaced += "\n ";
    }
    return spaced;
}

const std::string& document() {
    static const std::string text = generated_document(1 << 20);
    return text;
}

void BM_Parse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto value = json::parse(text);
        if (!value) {
            state.SkipWithError("the generated document does not parse");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
    auto value = json::parse(document());
    if (!value) {
        state.SkipWithError("the generated document does not parse");
        return;
    }
    bench::measure_write(state, *value);
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

// Writing arrays of numbers alone, 200,000 each: short decimals such as
// prices and coordinates (2 to 7 digits), doubles that need 16 or 17 digits
// (quotients of random integers), and doubles of every magnitude (random bit
// patterns).
json::JsonValue number_array(int64_t kind) {
    std::mt19937_64 rng(20261228);
    json::JsonValue::Array numbers;
    while (numbers.size() < 200000) {
        double x;
        if (kind == 0) {
            const double scale[] = {1e-2, 1e-3, 1e-4, 1e-1};
            x = static_cast<double>(rng() % 10000000) * scale[rng() % 4];
        } else if (kind == 1) {
            x = static_cast<double>(rng() % 1000000) / static_cast<double>(1 + rng() % 999983);
        } else {
            const uint64_t bits = rng();
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) continue;
        }
        numbers.push_back(json::JsonValue::make_number((rng() & 1) ? -x : x));
    }
    return json::JsonValue::make_array(std::move(numbers));
}

void BM_WriteNumbers(benchmark::State& state) {
    const json::JsonValue value = number_array(state.range(0));
    bench::measure_write(state, value);
    const char* const kLabels[] = {"short decimals", "17-digit doubles", "random bit patterns"};
    state.SetLabel(kLabels[state.range(0)]);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 200000));
}
BENCHMARK(BM_WriteNumbers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

const char* const kCorpus[] = {"json/objects.json", "json/numbers.json", "json/nested.json"};

void BM_ParseCorpus(benchmark::State& state) {
    const std::string text = bench::corpus_file(kCorpus[state.range(0)]);
    if (bench::skip_without_corpus(state, text.empty())) return;
    for (auto _ : state) {
        auto value = json::parse(text, json::kMaxParseDepth);
        if (!value) {
            state.SkipWithError("a corpus file does not parse");
            return;
        }
        // The tree is freed outside the measure: BM_FreeCorpus times that.
        state.PauseTiming();
        json::JsonValue tree = std::move(*value);
        tree = json::JsonValue();
        state.ResumeTiming();
    }
    state.SetLabel(kCorpus[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCorpus)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_WriteCorpus(benchmark::State& state) {
    const std::string text = bench::corpus_file(kCorpus[state.range(0)]);
    if (bench::skip_without_corpus(state, text.empty())) return;
    const auto value = json::parse(text, json::kMaxParseDepth);
    if (!value) {
        state.SkipWithError("a corpus file does not parse");
        return;
    }
    bench::measure_write(state, *value);
    state.SetLabel(kCorpus[state.range(0)]);
}
BENCHMARK(BM_WriteCorpus)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Freeing a parsed tree, in bytes of its text per second, to set beside the
// parse.
void BM_FreeCorpus(benchmark::State& state) {
    const std::string text = bench::corpus_file(kCorpus[state.range(0)]);
    if (bench::skip_without_corpus(state, text.empty())) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto value = json::parse(text, json::kMaxParseDepth);
        if (!value) {
            state.SkipWithError("a corpus file does not parse");
            return;
        }
        json::JsonValue tree = std::move(*value);
        state.ResumeTiming();
        tree = json::JsonValue();
    }
    state.SetLabel(kCorpus[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// A fixed count: the parse outside the measure costs far more than the
// free, so timing-driven repetition would run for minutes.
BENCHMARK(BM_FreeCorpus)->DenseRange(0, 2)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
