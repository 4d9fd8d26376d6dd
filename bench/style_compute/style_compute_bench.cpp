// Computed styles of a generated widget page of 5,000 elements under a
// sheet of 500 rules (classes, descendants, structural tests, var()
// values, importance), with a style attribute on every tenth element:
// the style computation alone, with and without style sharing, and the
// whole document creation. Each reports the peak of the bytes
// that one run holds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/peak_bytes.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"

using namespace vireolay;

namespace {

// Ten element boxes per card.
std::string generate_page(uint32_t cards) {
    std::string page = "<!DOCTYPE html><html lang=en><body>";
    for (uint32_t n = 0; n < cards; ++n) {
        const std::string id = std::to_string(n % 100);
        page += "<div class='card row-" + id + "'" +
                (n % 10 == 0 ? " style='padding: 2px; --accent: blue'" : "") +
                "><h2 class=title>Option " + id + "</h2><p class=body>Votes: <b>" + id +
                "</b> <em>now</em></p><ul><li>one</li><li "
                "class=x>two</li><li>three</li></ul><span>end</span></div>";
    }
    return page + "</body></html>";
}

// Five rules per group.
std::string generate_sheet(uint32_t groups) {
    std::string css = ":root { --accent: red; --gap: 4px } body { color: #333; font-size: 15px }\n";
    for (uint32_t n = 0; n + 1 < groups; ++n) {
        const std::string id = std::to_string(n);
        css += ".row-" + id + " .title { color: var(--accent); margin: var(--gap) 0 }\n";
        css += ".row-" + id + " > p b { width: " + id + "px; display: inline-block }\n";
        css += ".card:nth-child(" + id + "n+1) li.x { padding-left: 1em !important }\n";
        css += ".row-" + id + " ul li:first-child + li { text-align: center }\n";
        css += "div.row-" + id + " span { visibility: hidden; height: calc(50% + 2px) }\n";
    }
    return css;
}

constexpr uint32_t kCards = 500;
constexpr uint32_t kGroups = 101;

struct Fixture {
    std::shared_ptr<StringTable> names = string_id::new_table();
    cascade::StyleTextCache cache;
    PatchOptions options;
    CreationStages stages;
    std::string page = generate_page(kCards);
    std::string sheet = "<style>" + generate_sheet(kGroups) + "</style>";
    Document applied;  // rules applied, no styles computed

    Fixture() {
        options.names = names.get();
        options.style_cache = &cache;
        use_html_parser(stages);
        cascade::use_cascade(stages);
        computed::use_style_computation(stages);
        CreationStages without = stages;
        without.compute_styles = nullptr;
        applied = Document::create_from_html(sheet + page, "", options, without);
    }
};

void report(benchmark::State& state, const Document& d, double peak) {
    uint32_t boxes = 0;
    for (const Element& e : d.elements) boxes += is_element_box(e.kind) ? 1 : 0;
    state.counters["element_boxes"] = boxes;
    state.counters["rules"] = static_cast<double>(d.author_sheet.size());
    state.counters["styles_computed"] = static_cast<double>(d.style_serial_counter);
    state.counters["peak_bytes"] = peak;
    state.counters["elements_per_second"] = benchmark::Counter(
        static_cast<double>(boxes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ComputeStyles(benchmark::State& state) {
    Fixture f;
    bench::PeakBytes meter;
    f.options.share_styles = static_cast<uint8_t>(state.range(0));
    double peak = 0;
    Document last;
    // Timed by hand: the copy of the document that each run starts from is
    // far larger work than the computation and would blur the clock.
    for (auto _ : state) {
        Document d = f.applied;
        meter.start();
        const auto start = std::chrono::steady_clock::now();
        computed::compute_styles(d, f.options, *d.root, true);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        peak = meter.peak();
        last = std::move(d);
    }
    report(state, last, peak);
}

void BM_CreateDocument(benchmark::State& state) {
    Fixture f;
    bench::PeakBytes meter;
    const std::string html = f.sheet + f.page;
    double peak = 0;
    Document last;
    for (auto _ : state) {
        meter.start();
        Document d = Document::create_from_html(html, "", f.options, f.stages);
        state.PauseTiming();
        peak = meter.peak();
        last = std::move(d);
        state.ResumeTiming();
    }
    report(state, last, peak);
}

BENCHMARK(BM_ComputeStyles)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("share")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateDocument)->Unit(benchmark::kMillisecond);

}  // namespace
