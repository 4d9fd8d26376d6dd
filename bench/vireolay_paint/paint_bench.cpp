// Painting a laid-out page of 500 cards (about 6,000 elements) through a
// container whose drawing slots do nothing: the element draw routine over
// every box alone (the boxes and their paint origins gathered once), and
// the whole document in stacking order. Cards carry rounded borders, box
// shadows, colour and gradient backgrounds, an outline, an image and a
// numbered list, so that every step of the element box step runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/layout_fixture.h"
#include "vireolay/paint/draw.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

using namespace vireolay;

namespace {

// Both benchmarks build their page from this count, so changing it shifts their timings together
// and makes them incomparable with earlier runs.
constexpr uint32_t kCards = 500;

std::string generate_page() {
    std::string page =
        "<!DOCTYPE html><html><head><style>"
        "body { margin: 0; font-size: 12px; line-height: 16px }\n"
        ".card { margin: 8px; padding: 6px; border: 1px solid #888; border-radius: 6px;"
        " background: linear-gradient(90deg, #fff, #eef 40%, #ddf); box-shadow: 0 1px 3px #0004, "
        "inset 0 0 2px #fff }\n"
        ".title { background: #f4f4f4; border-bottom: 2px solid #ccc; outline: 1px dotted #00f }\n"
        "ol { margin: 0; padding-left: 24px; list-style-type: decimal }\n"
        "img { display: block; width: 40px; height: 30px; border-radius: 4px; object-fit: cover }\n"
        "</style></head><body>";
    for (uint32_t n = 0; n < kCards; ++n) {
        page += "<div class=card><p class=title>card " + std::to_string(n) +
                "</p><img src=pic.png><ol><li>first</li><li>second "
                "<b>bold</b></li><li>third</li></ol></div>";
    }
    return page + "</body></html>";
}

// The paint context holds pointers into this same object, so the fixture must outlive each paint
// call, and a copy would still point at the original's container and names.
struct Fixture : bench_support::LayoutBenchBase {
    paint::PaintContext paint;

    Fixture() {
        // The 64 x 48 image and its 40 x 30 box share the ratio 4:3, so object-fit: cover scales
        // by 0.625 and crops nothing.
        container_data.images["pic.png"] = {64, 48};
        testing_support::use_every_stage(stages);
        paint.container = &container;
        paint.names = names.get();
    }
};

struct Box {
    ElementId element;
    RenderItemId item;
    Point origin;
};

// Walks the render tree depth first, parent before children, and records for each item the origin
// it is placed from, without its own position. An item at (8, 8) under origin (0, 0) is stored
// with (0, 0), and its children get (8, 8).
void gather(const Document& d, RenderItemId id, Point origin, std::vector<Box>& out) {
    const RenderItem& item = render_arena::get(d.render, id);
    out.push_back(Box{item.element, id, origin});
    const Point inner{origin.x + item.pos.x, origin.y + item.pos.y};
    for (const RenderItemId child : item.children) gather(d, child, inner, out);
}

void BM_DrawEveryElement(benchmark::State& state) {
    Fixture f;
    Document d = Document::create_from_html(generate_page(), testing_support::kTestMasterSheet,
                                            f.options, f.stages);
    // Layout has to come before gather, which reads the positions that it sets.
    render_layout::layout_document(d, f.context);
    std::vector<Box> boxes;
    gather(d, *d.render.root_item, {0, 0}, boxes);
    for (auto _ : state) {
        for (const Box& b : boxes) {
            // Boxes are drawn in tree order with no clip, so the loop leaves out the cost of
            // walking the tree and sorting by stacking level.
            paint::draw_element(d, f.paint, b.origin.x, b.origin.y, b.element, SurfaceHandle{},
                                std::nullopt, b.item);
        }
    }
    state.counters["boxes"] = static_cast<double>(boxes.size());
    // Counts one item per box drawn, which makes the reported rate boxes per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * boxes.size()));
}
BENCHMARK(BM_DrawEveryElement)->Unit(benchmark::kMicrosecond);

void BM_PaintDocument(benchmark::State& state) {
    Fixture f;
    Document d = Document::create_from_html(generate_page(), testing_support::kTestMasterSheet,
                                            f.options, f.stages);
    render_layout::layout_document(d, f.context);
    for (auto _ : state) {
        // The document is reused and its pass number is not advanced between iterations, so bounds
        // cached by one paint can serve the next.
        paint::paint_stacking_context(d, f.paint, {0, 0}, *d.render.root_item, SurfaceHandle{},
                                      std::nullopt, true);
    }
}
BENCHMARK(BM_PaintDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
