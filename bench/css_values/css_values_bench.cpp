// The stand-alone CSS value parsers on the texts that animation frames and
// canvas settings hand them: numbers, lengths with calc(), colours,
// colour rewriting inside a shadow value, transform lists, the canvas font,
// and the computed-style answer's number texts.
#include <benchmark/benchmark.h>

#include <string_view>

#include "widget/css/css.h"
#include "platform/cstd/cstd.h"

namespace {

// Covers the forms a number text can take: a bare zero, a sign, a missing integer part, negative
// and positive exponents, and a value at the top of the float range. One item in the report is one
// text, so a pass counts eight.
constexpr std::string_view kNumbers[] = {"0",        "1.5",    "-12.125", "3.4028235e38",
                                         "0.000123", "100000", ".5",      "7e-3"};

void BM_StrtodExact(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view text : kNumbers) benchmark::DoNotOptimize(cstd::strtod_exact(text));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kNumbers));
}
BENCHMARK(BM_StrtodExact);

void BM_FormatNumber(benchmark::State& state) {
    // Mixes whole numbers with fractions that end early, a long one, and a large value with a
    // half, so the output texts differ in length.
    constexpr double kValues[] = {0, 1.5, -12.125, 0.333333333, 1e9 + 0.5, 255, 0.5333};
    for (auto _ : state) {
        for (double x : kValues) benchmark::DoNotOptimize(css::format_number(x, 4));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(BM_FormatNumber);

void BM_ParseLength(benchmark::State& state) {
    // The last two need real expression handling: the product binds before the difference, so the
    // first calc() is 100% less 6px, and the second has a nested sum that mixes px and percent
    // before the division.
    constexpr std::string_view kLengths[] = {"10px", "50%", "0", "calc(100% - 2 * 3px)",
                                             "calc((10px + 5%) / 2)"};
    for (auto _ : state) {
        for (std::string_view text : kLengths)
            benchmark::DoNotOptimize(css::parse_length(text, 320));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kLengths));
}
BENCHMARK(BM_ParseLength);

void BM_ParseColor(benchmark::State& state) {
    // Each notation takes its own route to a colour: hex digits, number arguments, a conversion
    // (hsl(120, 50%, 50%) is about rgb(64, 191, 64)), and names that must be looked up.
    constexpr std::string_view kColors[] = {
        "#ff8000",       "rgba(10, 20, 30, 0.5)", "hsl(120, 50%, 50%)",
        "rebeccapurple", "yellowgreen",           "transparent"};
    for (auto _ : state) {
        for (std::string_view text : kColors) benchmark::DoNotOptimize(css::parse_color(text));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kColors));
}
BENCHMARK(BM_ParseColor);

void BM_NormalizeColors(benchmark::State& state) {
    // The colours stand in different places, after the lengths of each shadow, and as a name, a
    // function and four-digit hex. Commas appear both between shadows and inside rgba(), so a
    // comma alone does not mark the end of a shadow.
    constexpr std::string_view kShadow =
        "0 0 4px red, inset 1px 2px 3px rgba(0, 0, 0, 0.25), 2px 2px #0008";
    for (auto _ : state) benchmark::DoNotOptimize(css::normalize_colors(kShadow));
    // With one fixed text per iteration, the rate is given in bytes; the benchmarks that loop over
    // an array count items.
    state.SetBytesProcessed(state.iterations() * kShadow.size());
}
BENCHMARK(BM_NormalizeColors);

void BM_ParseTransform(benchmark::State& state) {
    // Combines px, percent, turn and deg, so units have to be converted: 0.25turn is 90 degrees.
    constexpr std::string_view kTransform =
        "translate(10px, 50%) rotate(0.25turn) scale(1.5) skewX(10deg)";
    for (auto _ : state) benchmark::DoNotOptimize(css::parse_transform(kTransform, 200, 100));
    state.SetBytesProcessed(state.iterations() * kTransform.size());
}
BENCHMARK(BM_ParseTransform);

void BM_ParseFont(benchmark::State& state) {
    // Uses the optional parts of the font shorthand: style and weight before the size, a unitless
    // line height after the slash, and a quoted family name that contains a space.
    constexpr std::string_view kFont = "italic bold 1.5em/2 \"Open Sans\", sans-serif";
    for (auto _ : state) benchmark::DoNotOptimize(css::parse_font(kFont));
    state.SetBytesProcessed(state.iterations() * kFont.size());
}
BENCHMARK(BM_ParseFont);

}  // namespace
