// Throughput of the CSS tokenizer and of the whole component-value parse,
// in bytes per second, over a style sheet of typical widget rules.

#include <benchmark/benchmark.h>

#include <string>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace {

using namespace vireolay;

// Repeats whole rules in turn until the text has at least the wanted size. No rule is cut off, so
// the result can be longer than asked by less than one rule; a size of 0 gives an empty sheet.
std::string make_sheet(size_t bytes) {
    static const char* const kRules[] = {
        ".bubble > .title { font: 600 14px/1.4 \"Segoe UI\", sans-serif; color: #1d2a3a; }\n",
        "@media (max-width: 480px) { .card { margin: 0 auto; padding: calc(1em + 2px) 8px; } }\n",
        "a:hover, a:focus-visible { background: url(images/hover.png) no-repeat 50% 50%; }\n",
        "/* layout */ .grid { display: grid; grid-template-columns: repeat(3, minmax(0, 1fr)); }\n",
        ".badge::before { content: \"\\2022  new\"; transform: rotate(-4.5deg) scale(1.05); }\n",
    };
    std::string sheet;
    // The modulus has to equal the number of entries in kRules.
    for (size_t i = 0; sheet.size() < bytes; ++i) sheet += kRules[i % 5];
    return sheet;
}

void BM_Tokenize(benchmark::State& state) {
    // Preprocessing is done once, outside the timing, so the loop measures tokenizing alone.
    const std::string sheet =
        css_parser::preprocess(make_sheet(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        auto tokens = css_tokenizer::tokenize(sheet);
        benchmark::DoNotOptimize(tokens.data());
    }
    // Counts the real length of the text, which may exceed the requested size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_Tokenize)->Arg(4 << 10)->Arg(1 << 20);

void BM_ParseComponentValues(benchmark::State& state) {
    const std::string sheet = make_sheet(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Takes the raw sheet, without the separate preprocess call that the tokenizer benchmark
        // makes beforehand.
        auto values = css_parser::parse_component_values(sheet, css_parser::kGroupAndStrip);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_ParseComponentValues)->Arg(4 << 10)->Arg(1 << 20);

}  // namespace
