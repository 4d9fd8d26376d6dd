// Box layout of a generated page of 5,000 elements: nested blocks with
// margins that collapse, paddings, borders, percentage and fixed widths,
// auto margins, min and max limits, absolutely positioned boxes and
// size-contained panels. Measured: the render tree's building, a first
// layout pass (every cache invalid), and the pass after one attribute
// change inside a panel; the argument says whether the page holds the
// positioned boxes, which keep their ancestors out of the layout cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/layout_fixture.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

using namespace vireolay;

namespace {

// Ten element boxes per card.
std::string generate_page(uint32_t cards, bool positioned) {
    std::string page =
        "<!DOCTYPE html><html><head><style>"
        ".card { margin: 8px 4%; padding: 6px; border: 1px solid }\n"
        ".panel { contain: size; overflow: hidden; height: 60px }\n"
        ".row { margin: 4px 0; height: 10px }\n"
        ".narrow { width: 40%; margin: 0 auto; min-width: 50px; max-width: 300px; height: 12px }\n"
        ".badge { position: absolute; right: 2px; top: 2px; width: 20px; height: 20px }\n"
        ".card:nth-child(3n) { position: relative }\n"
        ".box { box-sizing: border-box; width: 120px; padding: 3px; height: 30px; margin-left: "
        "10px }\n"
        "</style></head><body>";
    for (uint32_t n = 0; n < cards; ++n) {
        page += "<div class=card id=c" + std::to_string(n) +
                "><div class=panel><div class=row></div><div class=row></div><div class=row id=r" +
                std::to_string(n) +
                "></div></div><div class=narrow></div><div><div class=box></div><div "
                "class=row></div></div>" +
                std::string(positioned ? "<div class=badge></div>" : "") + "</div>";
    }
    return page + "</body></html>";
}

constexpr uint32_t kCards = 500;

struct Fixture : bench_support::LayoutBenchBase {
    std::string page = generate_page(kCards, true);
    std::string plain_page = generate_page(kCards, false);

    Fixture() {
        use_html_parser(stages);
        cascade::use_cascade(stages);
        computed::use_style_computation(stages);
    }

    // The page with or without its absolutely positioned badges.
    Document styled(bool positioned) const {
        return Document::create_from_html(positioned ? page : plain_page,
                                          testing_support::kTestMasterSheet, options, stages);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BuildRenderTree(benchmark::State& state) {
    Fixture& f = fixture();
    Document d = f.styled(state.range(0) != 0);
    for (auto _ : state) {
        // Each build releases the tree of the one before.
        build_render_tree(d, f.context);
        benchmark::DoNotOptimize(d.render.slots.size());
    }
    state.counters["elements"] = static_cast<double>(d.elements.size());
}
BENCHMARK(BM_BuildRenderTree)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FirstLayoutPass(benchmark::State& state) {
    Fixture& f = fixture();
    Document d = f.styled(state.range(0) != 0);
    build_render_tree(d, f.context);
    render_layout::layout_document(d, f.context);
    uint64_t steps = 0;
    for (auto _ : state) {
        ++d.render.layout_generation;  // every cache invalid, as after a viewport change
        steps = render_layout::layout_document(d, f.context).steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_FirstLayoutPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOneChange(benchmark::State& state) {
    Fixture& f = fixture();
    Document d = f.styled(state.range(0) != 0);
    build_render_tree(d, f.context);
    render_layout::layout_document(d, f.context);
    ElementId changed = 0;
    for (ElementId i = 0; i < d.elements.size(); ++i) {
        const auto it = d.elements[i].attributes.find("id");
        if (it != d.elements[i].attributes.end() && it->second == "r250") changed = i;
    }
    uint64_t steps = 0;
    for (auto _ : state) {
        element_changed(d, f.context.cache_enabled, changed);
        steps = render_layout::layout_document(d, f.context).steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_RelayoutAfterOneChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A hostile page of many small left floats that wrap into rows, and of as
// many floats of falling heights, which leave a staircase of float edges
// for every later float to pass: one layout pass, every cache invalid.
std::string float_page(uint32_t floats, bool staircase) {
    std::string page = "<body style='width: 360px'>";
    for (uint32_t n = 0; n < floats; ++n) {
        const std::string height = staircase ? std::to_string(floats - n) : "10";
        page += "<div style='float: left; width: 10px; height: " + height + "px'></div>";
    }
    return page + "</body>";
}

void BM_LayoutFloats(benchmark::State& state) {
    Fixture& f = fixture();
    Document d = Document::create_from_html(
        float_page(static_cast<uint32_t>(state.range(0)), state.range(1) != 0),
        testing_support::kTestMasterSheet, f.options, f.stages);
    build_render_tree(d, f.context);
    uint64_t steps = 0;
    for (auto _ : state) {
        ++d.render.layout_generation;
        steps = render_layout::layout_document(d, f.context).steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["floats"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LayoutFloats)
    ->ArgNames({"floats", "staircase"})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
