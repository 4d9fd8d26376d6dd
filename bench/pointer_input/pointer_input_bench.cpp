// Pointer and hover input over a laid-out page of 400 boxes in 20 rows: a
// pressed mouse dragged across the page (hit test, hover move, pointer and
// mouse moves), moves inside the slop, and hover moves between boxes with
// their boundary events; the caret under points along a long run of
// selectable text, whose widths a client in the same process answers.
#include <benchmark/benchmark.h>

#include <bit>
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

// Drives the renderer's input code without a window: markup operations go into the shadow tree,
// its HTML becomes a laid-out document, and points are then sent at it. Page builds the grid of
// boxes for the drag, slop and hover benchmarks, which move a point in a fixed cycle. The caret
// benchmark builds its own one-line page and has WidthClient answer text measurements in process,
// so it can also report how many width requests a point costs. In both setups the document must be
// laid out and the node map rebuilt before the first point is sent.
struct Page {
    // The renderer's clock reads this field, and no benchmark here advances it, so time stands
    // still during a run. It is declared before r and so outlives it on destruction.
    double clock_ms = 1000;
    std::unique_ptr<Renderer> r;

    Page() {
        auto services = std::make_shared<renderer::Services>();
        renderer::install_input_services(*services);
        glue::RendererSetup setup;
        // The lambda keeps the address of this Page, so a Page must stay where it was constructed.
        setup.clock = [this] { return clock_ms; };
        setup.width = 400;
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->layout.container.viewport.width = 400;
        r->layout.container.viewport.height = 400;
        std::string ops =
            R"([{"op":"el","id":1000,"adopt":"body"},{"op":"el","id":1,"tag":"style"},)"
            R"({"op":"ins","id":1,"parent":1000},)"
            R"({"op":"css","id":1,"text":"body{margin:0} .row{height:20px} .b{float:left;width:20px;height:20px}"},)";
        // Ids 1 and 1000 are taken by the style element and the body. A row uses 21 ids, itself
        // and its 20 boxes, so row 0 is 10 with boxes 11 to 30, row 1 is 31, and the last box is
        // 429, well short of 1000.
        int64_t id = 10;
        for (int row = 0; row < 20; ++row) {
            const int64_t row_id = id++;
            ops += R"({"op":"el","id":)" + std::to_string(row_id) +
                   R"(,"tag":"div","attrs":[["class","row"]]},)";
            ops += R"({"op":"ins","id":)" + std::to_string(row_id) + R"(,"parent":1000},)";
            // Twenty floats of 20 pixels fill the 400-pixel width exactly, so a point maps to
            // column x / 20 and row y / 20. For example, (30, 195) is column 1 of row 9, which is
            // box 201.
            for (int col = 0; col < 20; ++col) {
                const int64_t box = id++;
                ops += R"({"op":"el","id":)" + std::to_string(box) +
                       R"(,"tag":"div","attrs":[["class","b"]]},)";
                ops += R"({"op":"ins","id":)" + std::to_string(box) + R"(,"parent":)" +
                       std::to_string(row_id) + "},";
            }
        }
        // Each operation was written with a trailing comma; the last one becomes the bracket that
        // closes the array.
        ops.back() = ']';
        std::optional<json::JsonValue> batch = json::parse(ops);
        shadow::OutgoingMessages reports;
        r->shadow.apply_ops_message(*batch, r->tree_services(), reports);
        renderer::DocumentState& doc = r->layout.state;
        // The document is made from the shadow tree's HTML, so the operations have to be applied
        // first.
        doc.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
            r->shadow.serialize_html({}), "div{display:block} body{display:block}",
            r->layout.options, r->layout.stages));
        doc.load.loaded = 1;
        vireolay::LayoutContext context;
        context.options = &r->layout.options;
        vireolay::render_layout::layout_pass(*doc.document, context);
        // This follows creation and layout because it works on the document now held in doc.
        renderer::rebuild_node_map(doc, *r->layout.names);
        std::optional<json::JsonValue> listen = json::parse(
            R"({"type":"listen","types":["pointermove","mousemove","pointerover","pointerout",)"
            R"("pointerenter","pointerleave","mouseover","mouseout","mouseenter","mouseleave"]})");
        r->handle_message(*listen);
    }

    // Sends one mouse event and collects its messages. The callers pass phase 0 once for the
    // press, then phase 1 for the moves, with the same pointer id so that they belong together.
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
        // Flushing here puts the cost of pending moves into the iteration that caused them, rather
        // than leaving them in r->events for the next one.
        events::flush_pending_moves(r->events, out.messages);
        benchmark::DoNotOptimize(out.messages.data());
    }
};

void BM_DragAcrossBoxes(benchmark::State& state) {
    Page page;
    // The press comes before the loop, so only the moves are timed.
    page.pointer(0, 5, 5);
    double x = 30;
    for (auto _ : state) {
        // Steps of 7 over 20-pixel boxes mix moves within a box and moves into the next: 44, 51
        // and 58 share column 2, and 65 enters column 3.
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
        // dx runs 1 to 6 and then 0, so the pointer stays within 6 pixels of the press and inside
        // the box at column 10, row 10.
        dx = dx >= 6 ? 0 : dx + 1;
        page.pointer(1, 200 + dx, 200);
    }
}
BENCHMARK(BM_MoveInsideTheSlop);

void BM_HoverBetweenBoxes(benchmark::State& state) {
    Page page;
    double x = 5;
    for (auto _ : state) {
        // A step is one box width, so successive points such as 25, 45 and 65 each enter a new
        // box. There is no press, and update_hover is called directly, bypassing dispatch_input.
        x = x >= 395 ? 5 : x + 20;
        glue::Outgoing out;
        page.r->update_hover(x, 105, 0, 0, out);
        events::flush_pending_moves(page.r->events, out.messages);
        benchmark::DoNotOptimize(out.messages.data());
    }
}
BENCHMARK(BM_HoverBetweenBoxes);

// Answers a font and the width of each text, one pixel a byte; counts
// the width requests.
class WidthClient : public remote::RemoteTransport {
  public:
    // Rises only for single requests (case 97); the texts of a batch (case 100) are not counted.
    uint64_t widths = 0;
    void send(remote::Bytes) override {}
    std::optional<remote::Bytes> request(remote::Bytes bytes) override {
        // Reads four bytes, lowest first: D0 07 00 00 gives 2000. The cast to uint8_t stops a
        // negative char from spreading its sign over the higher bits.
        const auto u32 = [&](size_t at) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
            return v;
        };
        const auto put = [](remote::Bytes& out, uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
        };
        remote::Bytes answer;
        switch (static_cast<uint8_t>(bytes[0])) {
            case 96:
                answer = {char(32), char(1)};
                put(answer, 100);
                put(answer, 30);
                answer += {char(4), char(1)};
                // Floats travel as their bit patterns in the same byte order as the integers.
                for (const float f : {10.0f, 4.0f, 12.0f, 0.0f, 6.0f, 9.0f, 3.0f})
                    put(answer, std::bit_cast<uint32_t>(f));
                return answer;
            case 97:
                ++widths;
                answer = {char(33), char(1)};
                // The number at offset 6 is the text's byte length, returned as its width: 2000
                // bytes measure 2000.0.
                put(answer, std::bit_cast<uint32_t>(static_cast<float>(u32(6))));
                return answer;
            case 100: {
                const uint32_t count = u32(2);
                answer = {char(36), char(1)};
                put(answer, count);
                // Entries start after the 6-byte head; each has 8 bytes, with the text size in the
                // last four, and then the text. A 3-byte text at 6 has its size at 10, and the
                // next entry starts at 6 + 8 + 3 = 17.
                size_t at = 6;
                for (uint32_t i = 0; i < count; ++i) {
                    const uint32_t size = u32(at + 4);
                    put(answer, std::bit_cast<uint32_t>(static_cast<float>(size)));
                    at += 8 + size;
                }
                return answer;
            }
            default:
                return std::nullopt;
        }
    }
};

// A drag along one line of 2,000 selectable bytes: each point finds its
// caret by the widths of the run's prefixes.
void BM_CaretInALongRun(benchmark::State& state) {
    auto services = std::make_shared<renderer::Services>();
    renderer::install_input_services(*services);
    glue::RendererSetup setup;
    // Wide enough for the whole run, which is 2000 pixels at one pixel a byte.
    setup.width = 4000;
    auto r = std::make_unique<Renderer>(std::move(setup), services);
    auto client = std::make_shared<WidthClient>();
    // The channel is set before layout, so the client is already there when text is first
    // measured. The local client pointer is kept to read its counter later.
    r->layout.container.remote =
        std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
    r->layout.container.viewport.width = 4000;
    r->layout.container.viewport.height = 400;
    const std::string ops =
        R"([{"op":"el","id":1000,"adopt":"body"},{"op":"el","id":1,"tag":"style"},{"op":"ins","id":1,"parent":1000},)"
        R"({"op":"css","id":1,"text":"body{margin:0} p{margin:0;white-space:nowrap;user-select:text}"},)"
        R"({"op":"el","id":2,"tag":"p"},{"op":"ins","id":2,"parent":1000},)"
        R"({"op":"text","id":3,"data":")" +
        std::string(2000, 'a') + R"("},{"op":"ins","id":3,"parent":2}])";
    std::optional<json::JsonValue> batch = json::parse(ops);
    shadow::OutgoingMessages reports;
    r->shadow.apply_ops_message(*batch, r->tree_services(), reports);
    renderer::DocumentState& doc = r->layout.state;
    doc.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
        r->shadow.serialize_html({}), "p{display:block} body{display:block}", r->layout.options,
        r->layout.stages));
    doc.load.loaded = 1;
    vireolay::LayoutContext context;
    context.options = &r->layout.options;
    vireolay::render_layout::layout_pass(*doc.document, context);
    renderer::rebuild_node_map(doc, *r->layout.names);
    double x = 0;
    // Taken after layout, so requests made while laying out the page are left out of the result.
    const uint64_t before = client->widths;
    for (auto _ : state) {
        // The first pass visits 7, 14, 21 and so on; later passes start at 3.5 and land mid-byte,
        // at 10.5, 17.5 and onward. The largest x is 1995, still inside the run.
        x = x >= 1990 ? 3.5 : x + 7;
        benchmark::DoNotOptimize(renderer::caret_at_point(*r, x, 5));
    }
    state.counters["width requests per point"] = benchmark::Counter(
        static_cast<double>(client->widths - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CaretInALongRun);

}  // namespace
