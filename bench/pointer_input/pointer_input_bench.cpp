// Pointer and hover input over a laid-out page of 400 boxes in 20 rows: a
// pressed mouse dragged across the page (hit test, hover move, pointer and
// mouse moves), moves inside the slop, and hover moves between boxes with
// their boundary events.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sandbox/json/json.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/renderer/document_patch.h"
#include "widget/renderer/input.h"
#include "widget/renderer/renderer.h"

namespace {

using renderer::Renderer;

struct Page {
    double clock_ms = 1000;
    std::unique_ptr<Renderer> r;

    Page() {
        auto services = std::make_shared<renderer::Services>();
        renderer::install_input_services(*services);
        glue::RendererSetup setup;
        setup.clock = [this] { return clock_ms; };
        setup.width = 400;
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->layout.container.viewport.width = 400;
        r->layout.container.viewport.height = 400;
        std::string ops = R"([{"op":"el","id":1000,"adopt":"body"},{"op":"el","id":1,"tag":"style"},)"
                          R"({"op":"ins","id":1,"parent":1000},)"
                          R"({"op":"css","id":1,"text":"body{margin:0} .row{height:20px} .b{float:left;width:20px;height:20px}"},)";
        int64_t id = 10;
        for (int row = 0; row < 20; ++row) {
            const int64_t row_id = id++;
            ops += R"({"op":"el","id":)" + std::to_string(row_id) + R"(,"tag":"div","attrs":[["class","row"]]},)";
            ops += R"({"op":"ins","id":)" + std::to_string(row_id) + R"(,"parent":1000},)";
            for (int col = 0; col < 20; ++col) {
                const int64_t box = id++;
                ops += R"({"op":"el","id":)" + std::to_string(box) + R"(,"tag":"div","attrs":[["class","b"]]},)";
                ops += R"({"op":"ins","id":)" + std::to_string(box) + R"(,"parent":)" + std::to_string(row_id) + "},";
            }
        }
        ops.back() = ']';
        std::optional<json::JsonValue> batch = json::parse(ops);
        shadow::OutgoingMessages reports;
        r->shadow.apply_ops_message(*batch, r->tree_services(), reports);
        renderer::DocumentState& doc = r->layout.state;
        doc.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
            r->shadow.serialize_html({}), "div{display:block} body{display:block}", r->layout.options,
            r->layout.stages));
        doc.load.loaded = 1;
        vireolay::LayoutContext context;
        context.options = &r->layout.options;
        vireolay::render_tree::layout_pass(*doc.document, context);
        renderer::rebuild_node_map(doc, *r->layout.names);
        std::optional<json::JsonValue> listen =
            json::parse(R"({"type":"listen","types":["pointermove","mousemove","pointerover","pointerout",)"
                        R"("pointerenter","pointerleave","mouseover","mouseout","mouseenter","mouseleave"]})");
        r->handle_message(*listen);
    }

    void pointer(uint32_t phase, double x, double y) {
        remote::PointerInput in;
        in.phase = phase;
        in.x = x;
        in.y = y;
        in.pointer_id = 1;
        in.primary = 1;
        in.mouse = 1;
        glue::Outgoing out;
        r->dispatch_input(in, out);
        events::flush_pending_moves(r->events, out.messages);
        benchmark::DoNotOptimize(out.messages.data());
    }
};

void BM_DragAcrossBoxes(benchmark::State& state) {
    Page page;
    page.pointer(0, 5, 5);
    double x = 30;
    for (auto _ : state) {
        x = x >= 395 ? 30 : x + 7;
        page.pointer(1, x, 195);
    }
}
BENCHMARK(BM_DragAcrossBoxes);

void BM_MoveInsideTheSlop(benchmark::State& state) {
    Page page;
    page.pointer(0, 200, 200);
    double dx = 0;
    for (auto _ : state) {
        dx = dx >= 6 ? 0 : dx + 1;
        page.pointer(1, 200 + dx, 200);
    }
}
BENCHMARK(BM_MoveInsideTheSlop);

void BM_HoverBetweenBoxes(benchmark::State& state) {
    Page page;
    double x = 5;
    for (auto _ : state) {
        x = x >= 395 ? 5 : x + 20;
        glue::Outgoing out;
        page.r->update_hover(x, 105, 0, 0, out);
        events::flush_pending_moves(page.r->events, out.messages);
        benchmark::DoNotOptimize(out.messages.data());
    }
}
BENCHMARK(BM_HoverBetweenBoxes);

}  // namespace
