// The stacking-order walk over a laid-out page of 500 cards with floats,
// inline blocks, positioned boxes with z-indexes, translucent and
// transformed groups and overflow clips, through a container whose drawing
// slots draw nothing. Measured: the whole walk, and the walk culled to an
// 800 x 600 viewport at the top of the page; the argument says whether the
// painted bounds are computed afresh (a new paint epoch) or taken from the
// cache of the last paint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "bench/layout_fixture.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

using namespace vireolay;

namespace {

std::string generate_page(uint32_t cards) {
    std::string page =
        "<!DOCTYPE html><html><head><style>"
        "body { font-size: 12px; line-height: 14px }\n"
        ".card { margin: 8px; padding: 6px; border: 1px solid; overflow: hidden; height: 80px }\n"
        ".pic { float: left; width: 40px; height: 40px; margin-right: 4px }\n"
        ".tag { display: inline-block; padding: 2px; border: 1px solid }\n"
        ".badge { position: absolute; right: 2px; top: 2px; width: 20px; height: 20px; z-index: 2 "
        "}\n"
        ".card:nth-child(4n) { position: relative }\n"
        ".card:nth-child(5n) { opacity: 0.8 }\n"
        ".card:nth-child(7n) .pic { transform: rotate(10deg) }\n"
        "</style></head><body>";
    for (uint32_t n = 0; n < cards; ++n) {
        page += "<div class=card><div class=pic></div><p>Card " + std::to_string(n) +
                " with a line of text that wraps beside its picture</p><span class=tag>new</span> "
                "<span "
                "class=tag>hot</span><div class=badge></div></div>";
    }
    return page + "</body></html>";
}

struct Fixture : bench_support::LayoutBenchBase {
    Document document;

    Fixture() {
        testing_support::use_every_stage(stages);
        document = Document::create_from_html(generate_page(500), testing_support::kTestMasterSheet,
                                              options, stages);
        render_layout::layout_document(document, context);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void paint_page(Document& d, const paint::PaintContext& context, const std::optional<Rect>& clip) {
    const RenderItemId root = *d.render.root_item;
    paint::draw_element(d, context, 0, 0, render_arena::get(d.render, root).element,
                        SurfaceHandle{}, clip, root);
    paint::paint_stacking_context(d, context, {0, 0}, root, SurfaceHandle{}, clip, true);
}

void run(benchmark::State& state, bool culled) {
    Fixture& f = fixture();
    Document& d = f.document;
    paint::PaintContext context;
    context.container = &f.container;
    context.names = f.names.get();
    d.paint_state.cull_to_clip = culled;
    const std::optional<Rect> clip =
        culled ? std::optional<Rect>(Rect{0, 0, 800, 600}) : std::nullopt;
    const bool fresh = state.range(0) != 0;
    for (auto _ : state) {
        if (fresh) advance_pass_number(d.render);
        paint_page(d, context, clip);
    }
    d.paint_state.paint_order.emplace();
    paint_page(d, context, clip);
    state.counters["boxes"] = static_cast<double>(d.paint_state.paint_order->size());
    d.paint_state.paint_order.reset();
    d.paint_state.cull_to_clip = false;
}

void BM_PaintWholePage(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_PaintWholePage)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PaintCulledToTheViewport(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_PaintCulledToTheViewport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
