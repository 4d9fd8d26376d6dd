// A hosted widget with one animated element among 400 boxes (a box moved by
// its transform, or a gradient moved by its background position), frame after
// frame through the glue's binary entry: the bytes the client receives per
// frame and the renderer's time per frame, with the page's layers and with
// the whole page painted into every frame (layers switched off, as the
// renderer ran before it built them). "Tick" answers a tick every 16 ms;
// "Display" ticks only when the last frame header asks for a frame (more
// frames, painting or a delay that has run out), as the client does, and
// counts per displayed 16 ms frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "widget/glue/tests/fakes.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/remote/frames.h"
#include "widget/renderer/renderer.h"

namespace {

// The client end: answers the layout's font and width requests and counts
// what the renderer sends.
class CountingPort : public glue::RuntimePort {
  public:
    uint64_t bytes = 0;
    std::optional<remote::FrameHeader> header;  // of the last frame message
    document::ScriptedClient fonts;
    void send_binary(std::string b) override {
        bytes += b.size();
        const uint8_t kind = b.empty() ? 0 : static_cast<uint8_t>(b[0]);
        if (kind == remote::kFrameKind || kind == remote::kDeltaFrameKind)
            if (auto f = remote::decode_frame_message(b, remote::RemoteCaps{})) header = f->header;
    }
    std::optional<std::string> request(std::string b) override {
        return fonts.request(std::move(b));
    }
    void set_binary_entry(glue::BinaryEntry entry) override { entry_ = std::move(entry); }
    void deliver(std::string_view b) { entry_(b); }

  private:
    glue::BinaryEntry entry_;
};

// The animated element: a box that slides by its transform, or a gradient
// that slides by its background position.
enum class Motion { Transform, Background };

std::string page_ops(Motion motion) {
    const std::string keyframes = motion == Motion::Transform
                                      ? "@keyframes slide { from { transform: translateX(0px) } to "
                                        "{ transform: translateX(200px) } }"
                                      : "@keyframes slide { from { background-position: 0px 0px } "
                                        "to { background-position: 200px 0px } }";
    std::string ops = R"J([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"style"},)J"
                      R"J({"op":"css","id":2,"text":")J" +
                      keyframes +
                      R"J( #m { animation: slide 2s linear infinite }"},)J"
                      R"J({"op":"ins","id":2,"parent":1})J";
    for (int i = 0; i < 400; ++i) {
        const std::string id = std::to_string(10 + i);
        ops += R"J(,{"op":"el","id":)J" + id +
               R"J(,"tag":"div","attrs":[["style","display:inline-block;width:14px;)J"
               R"J(height:14px;margin:1px;background-color:rgb()J" +
               std::to_string(i % 200) + R"J(,40,90)"]]})J";
        ops += R"J(,{"op":"ins","id":)J" + id + R"J(,"parent":1})J";
    }
    ops +=
        R"J(,{"op":"el","id":5,"tag":"div","attrs":[["id","m"],["style","position:absolute;left:10px;top:10px;)J"
        R"J(width:40px;height:40px;background-color:rgb(210,10,10))J" +
        (motion == Motion::Background ? std::string(";background-image:linear-gradient(90deg, red, "
                                                    "blue);background-repeat:no-repeat")
                                      : std::string()) +
        R"J("]]},{"op":"ins","id":5,"parent":1}])J";
    return R"J({"type":"ops","ops":)J" + ops + "}";
}

void frames(benchmark::State& state, bool layers, bool follow_header,
            Motion motion = Motion::Transform) {
    auto port = std::make_shared<CountingPort>();
    double clock_ms = 1000;
    renderer::Renderer* made = nullptr;
    glue::RendererBuilder build = renderer::make_builder(nullptr);
    glue::RendererFactory factory([&clock_ms] { return clock_ms; },
                                  [&made, build](glue::RendererSetup setup) {
                                      std::unique_ptr<glue::Renderer> r = build(std::move(setup));
                                      made = static_cast<renderer::Renderer*>(r.get());
                                      return r;
                                  });
    auto sink = factory.create(nullptr, "light", 320, port);
    sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
    sink->request_ready();
    port->deliver(glue::testing::open_control(1.0));
    if (made == nullptr) {
        state.SkipWithError("no renderer was built");
        return;
    }
    made->layers.layers_enabled = layers;
    sink->host_message(page_ops(motion));
    uint64_t id = 1;
    for (int i = 0; i < 3; ++i) {
        clock_ms += 16;
        port->deliver(glue::testing::tick(1, 1, id++));
    }
    port->bytes = 0;
    uint64_t frames_run = 0;
    double last_tick = clock_ms;
    for (auto _ : state) {
        clock_ms += 16;
        ++frames_run;
        if (follow_header && port->header) {
            const remote::FrameHeader& h = *port->header;
            if (!h.more_frames && !h.needs_paint &&
                !(clock_ms - last_tick >= h.next_frame_delay * 1000))
                continue;
        }
        last_tick = clock_ms;
        port->deliver(glue::testing::tick(1, 1, id++));
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(
        static_cast<double>(port->bytes) / static_cast<double>(frames_run ? frames_run : 1));
    state.counters["layers"] = static_cast<double>(made->layer_page.tree.layers.size());
}

void BM_AnimatedWidgetTickWithLayers(benchmark::State& state) {
    frames(state, true, false);
}
void BM_AnimatedWidgetTickWholePage(benchmark::State& state) {
    frames(state, false, false);
}
void BM_AnimatedWidgetDisplayWithLayers(benchmark::State& state) {
    frames(state, true, true);
}
void BM_AnimatedWidgetDisplayWholePage(benchmark::State& state) {
    frames(state, false, true);
}
void BM_SlidingGradientTickWithLayers(benchmark::State& state) {
    frames(state, true, false, Motion::Background);
}
void BM_SlidingGradientTickWholePage(benchmark::State& state) {
    frames(state, false, false, Motion::Background);
}
BENCHMARK(BM_AnimatedWidgetTickWithLayers);
BENCHMARK(BM_AnimatedWidgetTickWholePage);
BENCHMARK(BM_AnimatedWidgetDisplayWithLayers);
BENCHMARK(BM_AnimatedWidgetDisplayWholePage);
BENCHMARK(BM_SlidingGradientTickWithLayers);
BENCHMARK(BM_SlidingGradientTickWholePage);

}  // namespace
