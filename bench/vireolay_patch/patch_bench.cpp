// Class toggles on a page of 500 cards (about 5,000 elements), applied as
// hole edits of the page's HTML and followed by a layout pass. Measured:
// one update and its layout for a class whose rule changes a width
// (first argument 0), a colour (1) and a top border (2); with the second
// argument 1 every card starts a formatting context of its own, so the
// layout of the cards that did not change answers from its cache. The two
// class values alternate, so an element switches back to a class it had
// before. With the third argument 0 the render items are not kept and the
// render tree is built again after every change, as an update without the
// fast path does.
//
// Width edits: the style attribute of one row (in the middle card) changes
// its width from 200px to 300px and back, without the render-item fast
// path (the width path needs none); the argument says whether every card
// starts a formatting context of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/layout_fixture.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/patch/holes.h"
#include "vireolay/patch/update.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

using namespace vireolay;

namespace {

constexpr uint32_t kCards = 500;
constexpr const char* kClasses[][2] = {{"w1", "w2"}, {"c1", "c2"}, {"t1", "t2"}};

// The page with the class of the one toggled element (in the middle card),
// or with the style of its row when `row_style` is given.
std::string generate_page(std::string_view toggled, bool contexts,
                          std::string_view row_style = {}) {
    std::string page =
        "<!DOCTYPE html><html><head><style>"
        ".card { margin: 8px 4%; padding: 6px; border: 1px solid }\n";
    if (contexts) page += ".card { overflow: hidden }\n";
    page +=
        ".row { margin: 4px 0 } .w1 { width: 200px } .w2 { width: 300px }\n"
        ".c1 { color: red } .c2 { color: blue }\n"
        ".t1 { border-top: 1px solid } .t2 { border-top: 4px solid }\n"
        "</style></head><body>";
    for (uint32_t n = 0; n < kCards; ++n) {
        const bool middle = n == kCards / 2;
        page += "<div class=card><p class=row>card " + std::to_string(n) + "</p><div class=row";
        if (middle && !row_style.empty()) page += " style=\"" + std::string(row_style) + "\"";
        page += ">";
        page += middle ? "<span class=\"" + std::string(toggled) + "\">toggled</span>"
                       : "<span>plain</span>";
        page += " text</div><div><b>bold</b> and <i>italic</i></div></div>";
    }
    return page + "</body></html>";
}

struct Fixture : bench_support::LayoutBenchBase {
    Fixture() {
        options.literal_updates = 1;
        options.structural_updates = 1;
        options.class_edits = 1;
        options.class_cache = 1;
        options.render_item_fast_path = 1;
        options.keep_layout = 1;
        options.in_place_start = 1;
        testing_support::use_every_stage(stages);
        patch::use_hole_discovery(stages);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Updates the page between the two versions, each followed by a layout
// pass, and counts the render-tree builds per update.
void alternate(benchmark::State& state, Fixture& f, const std::string (&pages)[2]) {
    Document d = Document::create_from_html(pages[0], testing_support::kTestMasterSheet, f.options,
                                            f.stages);
    render_layout::layout_pass(d, f.context);
    uint32_t next = 1;
    uint64_t rebuilds = d.render.tree_changes;
    for (auto _ : state) {
        uint8_t changed = 0;
        if (!patch::update_from_html(d, f.options, pages[next], changed))
            state.SkipWithError("update refused");
        render_layout::layout_pass(d, f.context);
        next ^= 1;
    }
    state.counters["rebuilds_per_update"] = static_cast<double>(d.render.tree_changes - rebuilds) /
                                            static_cast<double>(state.iterations());
}

void BM_ClassToggle(benchmark::State& state) {
    Fixture& f = fixture();
    f.options.render_item_fast_path = static_cast<uint8_t>(state.range(2));
    const auto& pair = kClasses[state.range(0)];
    const bool contexts = state.range(1) != 0;
    const std::string pages[2] = {generate_page(pair[0], contexts),
                                  generate_page(pair[1], contexts)};
    alternate(state, f, pages);
}
BENCHMARK(BM_ClassToggle)->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_StyleWidthEdit(benchmark::State& state) {
    Fixture& f = fixture();
    f.options.render_item_fast_path = 0;
    const bool contexts = state.range(0) != 0;
    const std::string pages[2] = {generate_page("c1", contexts, "width:200px"),
                                  generate_page("c1", contexts, "width:300px")};
    alternate(state, f, pages);
}
BENCHMARK(BM_StyleWidthEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
