// The per-frame work of animations: mixing value texts from cached plans,
// easing, and sampling a page of animated elements at the frame time.
#include <benchmark/benchmark.h>

#include <string>

#include "widget/animations/animations.h"

namespace {

// The cache is created outside the timed loop, so what it keeps from the first pass over the pairs
// is there for every later pass. Only the progress value changes between passes, which leaves the
// mixing itself to be done each time. The pairs differ in shape on purpose: plain lengths,
// function lists, colours, a list against "none", and px against percent.
void BM_InterpolateCached(benchmark::State& state) {
    animations::InterpolationCache cache;
    constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
        {"10px", "20px"},
        {"translateX(10px) rotate(5deg)", "translateX(50px) rotate(90deg)"},
        {"red", "rgba(0, 0, 255, 0.5)"},
        {"none", "blur(10px) brightness(2)"},
        {"translateX(10px)", "translateX(50%)"},
    };
    double t = 0.1;
    for (auto _ : state) {
        for (const auto& [from, to] : kPairs)
            benchmark::DoNotOptimize(animations::interpolate_value(cache, t, from, to));
        // Progress climbs from 0.1 in steps of 0.01 and restarts once it has passed 0.9, so
        // neither end point, 0 or 1, is ever sampled.
        t = t > 0.9 ? 0.1 : t + 0.01;
    }
    state.SetItemsProcessed(state.iterations() * std::size(kPairs));
}
BENCHMARK(BM_InterpolateCached);

void BM_EaseBezier(benchmark::State& state) {
    const animations::TimingFunction ease = animations::TimingFunction::ease();
    double p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ease.evaluate(p));
        // The test comes before the addition, so rounding can leave the last value before the
        // restart above 1, by less than one step.
        p = p >= 1 ? 0 : p + 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EaseBezier);

// 100 elements, each with a CSS animation of two properties and a
// transition; one frame samples them all.
void BM_SampleStylesFrame(benchmark::State& state) {
    animations::Animations a;
    animations::KeyframesRules rules;
    rules["pulse"] = {
        animations::CssKeyframe{std::nullopt, 0, {{"opacity", "0.2"}, {"transform", "scale(1)"}}},
        animations::CssKeyframe{std::nullopt, 1, {{"opacity", "1"}, {"transform", "scale(1.5)"}}}};
    a.replace_keyframes_rules(std::move(rules));
    for (int64_t e = 0; e < 100; ++e) {
        animations::CssAnimationRecord r;
        r.name = "pulse";
        r.duration = 2;
        // Two time units repeated 1e9 times outlast the run by far, as does the transition's
        // duration of 1e9 below. Every frame therefore samples running animations and not finished
        // ones.
        r.iteration_count = 1e9;
        r.timing_function = "ease-in-out";
        a.css_animations[e] = {r};
        animations::TransitionRecord t;
        t.duration = 1e9;
        t.from = "rgba(255, 0, 0, 1)";
        t.to = "rgba(0, 0, 255, 1)";
        a.transitions[e]["color"] = t;
    }
    const animations::LayerLookup none{};
    double now = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.sample_styles(now, none));
        // A step of 0.016 is about one frame at 60 Hz; a fixed clock value would sample the same
        // point each time.
        now += 0.016;
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SampleStylesFrame);

}  // namespace

BENCHMARK_MAIN();
