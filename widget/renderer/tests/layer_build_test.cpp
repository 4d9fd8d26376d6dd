// The page's layers in the real renderer, through the glue: the layer tree
// built over the laid-out document, the layer message the client gets, the
// frames that follow, the fast update of a promoted node and canvas draws.
#include "widget/renderer/layer_build.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "widget/glue/tests/fakes.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/remote/layers.h"
#include "widget/renderer/tests/client.h"

namespace renderer {
namespace {

using testing::Drawn;

// Runs a real renderer behind the glue with a fake port in place of the client connection, and
// checks what comes out. A test sends document operations as a JSON host message, then calls the
// frame helper, which moves the clock, delivers a tick and sorts the binaries on the port into
// decoded layer messages and a drawn frame. Checks compare the page's own records with the layer
// entries, and some read the renderer's state directly through a borrowed pointer. Operations have
// to come before the frame that should show them, since painted output is collected only there.
struct LayersThroughGlue : ::testing::Test {
    glue::testing::Log log;
    std::shared_ptr<glue::testing::FakePort> port = std::make_shared<glue::testing::FakePort>(log);
    std::unique_ptr<glue::HostMessageSink> sink;
    testing::ScriptedClient client;
    std::shared_ptr<document::ScriptedClient> fonts = std::make_shared<document::ScriptedClient>();
    // The renderer reads this through the factory's clock callback and only the frame helper
    // advances it, so animation time depends on the test and not on how fast it runs.
    double clock_ms = 2000;
    // Borrowed: ownership goes back to the glue with the unique_ptr, so this is usable only while
    // the glue keeps the renderer alive.
    Renderer* made = nullptr;
    uint64_t next_frame = 1;
    // Running total for the whole test, never cleared. A size that stays at 1 over several frames
    // therefore proves that no second message was sent.
    std::vector<remote::LayersMessage> layers;

    void SetUp() override {
        // The lambda holds its own shared_ptr to the scripted client, so requests can be answered
        // for as long as the port keeps the callback.
        port->answer = [f = fonts](const std::string& bytes) { return f->request(bytes); };
        glue::RendererBuilder build = make_builder(nullptr);
        // Wraps the real builder just to note the renderer's address on the way through. The
        // static_cast relies on that builder producing this namespace's Renderer.
        glue::RendererFactory factory([this] { return clock_ms; },
                                      [this, build](glue::RendererSetup setup) {
                                          std::unique_ptr<glue::Renderer> r =
                                              build(std::move(setup));
                                          made = static_cast<Renderer*>(r.get());
                                          return r;
                                      });
        sink = factory.create(nullptr, "light", 320, port);
        sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
        sink->request_ready();
        port->deliver(glue::testing::open_control(1.0));
        ASSERT_NE(made, nullptr);
    }
    void ops(const std::string& batch) {
        // The batch is pasted in as it is, so callers must pass a complete JSON array, brackets
        // included.
        sink->host_message(R"J({"type":"ops","ops":)J" + batch + "}");
    }
    // One frame tick asking for content when needed; the frame the client
    // draws, with the layer messages before it kept.
    Drawn frame(double advance_ms = 16) {
        // The clock moves first so that the tick is handled at the new time.
        clock_ms += advance_ms;
        port->deliver(glue::testing::tick(1, 1, next_frame++));
        Drawn drawn;
        // Messages are read in the order they were sent. If several frames arrive the last one is
        // returned, and if none does the result is a default Drawn. Binaries sent since the
        // previous call, for instance while a batch was handled, are picked up here too.
        for (const std::string& b : port->binaries) {
            const uint8_t kind = static_cast<uint8_t>(b[0]);
            if (kind == remote::kLayersKind) {
                auto m = remote::decode_layers_message(b, remote::RemoteCaps{});
                EXPECT_TRUE(m) << m.error();
                // A message that fails to decode fails the test but is not stored, so later index
                // checks see only decoded ones.
                if (m) layers.push_back(std::move(*m));
            }
            if (kind == remote::kFrameKind || kind == remote::kDeltaFrameKind)
                drawn = client.draw(b);
        }
        port->binaries.clear();
        return drawn;
    }
    // Only the red channel is compared, so boxes that a test must tell apart need different red
    // values, such as 20 for the still box and 210 for the animated one.
    static bool has_fill(const std::vector<document::DisplayRecord>& records, uint8_t red) {
        return std::any_of(records.begin(), records.end(), [red](const document::DisplayRecord& d) {
            return d.kind == document::DisplayRecordKind::FillRect && d.color.r == red;
        });
    }
};

// An unanimated box that gives the page something to paint besides the layers. It is a bare run of
// operations without brackets or outer commas, which the caller adds, and it needs node 1 to exist
// already.
const char* kStill =
    R"J({"op":"el","id":10,"tag":"div","attrs":[["style","position:absolute;left:0;top:100px;width:300px;height:20px;background-color:rgb(20,200,20)"]]},{"op":"ins","id":10,"parent":1})J";

TEST_F(LayersThroughGlue, AnAnimatedTransformIsPlayedByTheClientFromItsLayer) {
    ops(std::string(
            R"J([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"style"},)J"
            R"J({"op":"css","id":2,"text":"@keyframes slide { from { transform: translateX(0px) } to { transform: translateX(100px) } } #m { animation: slide 1s linear infinite }"},)J"
            R"J({"op":"ins","id":2,"parent":1},)J") +
        kStill +
        R"J(,{"op":"el","id":5,"tag":"div","attrs":[["id","m"],["style","position:absolute;left:10px;top:10px;width:40px;height:40px;background-color:rgb(210,10,10)"]]},{"op":"ins","id":5,"parent":1}])J");
    const Drawn first = frame();
    ASSERT_EQ(first.has_content, 1);
    EXPECT_TRUE(has_fill(first.records, 20));
    EXPECT_FALSE(has_fill(first.records, 210)) << "the animated box belongs to its layer";
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].entries.size(), 1u);
    const remote::LayerMessageEntry& e = layers[0].entries[0];
    EXPECT_EQ(e.node, 5);
    EXPECT_EQ(e.periodic, 1);
    // The track length is in seconds, unlike the clock: the 1s animation gives 1.0.
    EXPECT_DOUBLE_EQ(e.segment_length, 1.0);
    ASSERT_GE(e.samples.size(), 2u);
    // The samples carry the horizontal shift in e, so the last one has to reach the 100px of the
    // closing keyframe.
    EXPECT_NEAR(e.samples.back().e, 100, 0.01);
    ASSERT_TRUE(e.has_content);
    EXPECT_TRUE(has_fill(e.content, 210));
    // While only the compositor animates, frames carry nothing.
    for (int k = 0; k < 5; ++k) {
        // Five steps of 100 ms cover half of the 1s cycle, so the box is well on its way while the
        // page still has nothing to repaint.
        const Drawn later = frame(100);
        EXPECT_EQ(later.has_content, 0) << k;
        EXPECT_EQ(later.header.more_frames, 0) << k;
    }
    EXPECT_EQ(layers.size(), 1u) << "an unchanged list is not sent again";
    EXPECT_TRUE(made->layers.records.contains(5));
    EXPECT_FALSE(made->layers.records.at(5).own_layer)
        << "a played track is not a fast-update layer";
}

// A gradient that slides by its background position: the gradient leaves
// the page for a layer of its own whose track the client plays.
TEST_F(LayersThroughGlue, ABackgroundPositionAnimationIsPlayedFromABackgroundLayer) {
    // The box has both a plain colour with red 30 and a gradient, so the checks can show that the
    // two are split between page and layer.
    ops(std::string(
            R"J([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"style"},)J"
            R"J({"op":"css","id":2,"text":"@keyframes pan { from { background-position: 0px 0px } to { background-position: 100px 0px } } #g { animation: pan 2s linear infinite }"},)J"
            R"J({"op":"ins","id":2,"parent":1},)J") +
        kStill +
        R"J(,{"op":"el","id":5,"tag":"div","attrs":[["id","g"],["style","position:absolute;left:10px;top:10px;width:200px;height:40px;padding:5px;background-color:rgb(30,30,30);background-image:linear-gradient(90deg, rgb(250,0,0), rgb(0,0,250));background-repeat:no-repeat"]]},{"op":"ins","id":5,"parent":1}])J");
    const auto gradients = [](const std::vector<document::DisplayRecord>& records) {
        return std::count_if(records.begin(), records.end(), [](const document::DisplayRecord& d) {
            return d.kind == document::DisplayRecordKind::LinearGradient;
        });
    };
    const Drawn first = frame();
    ASSERT_EQ(first.has_content, 1);
    EXPECT_TRUE(has_fill(first.records, 30)) << "the background colour stays in the page";
    EXPECT_EQ(gradients(first.records), 0) << "the gradient belongs to its layer";
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].entries.size(), 1u);
    const remote::LayerMessageEntry& e = layers[0].entries[0];
    EXPECT_EQ(e.node, 5);
    EXPECT_EQ(e.periodic, 1);
    EXPECT_DOUBLE_EQ(e.segment_length, 2.0);
    // The positioning area is the padding box; the layer is cut to the
    // painting area (the border box here, which equals it without borders).
    EXPECT_FLOAT_EQ(e.rect[0], 10);
    EXPECT_FLOAT_EQ(e.rect[1], 10);
    EXPECT_FLOAT_EQ(e.rect[2], 210);
    EXPECT_FLOAT_EQ(e.rect[3], 50);
    // Without the cut the gradient would leave the box: shifted by 100 it would span 110 to 320,
    // while the box ends at 220.
    EXPECT_EQ(e.has_clip, 1);
    ASSERT_GE(e.samples.size(), 2u);
    EXPECT_FLOAT_EQ(e.samples.front().e, 0);
    EXPECT_NEAR(e.samples.back().e, 100, 0.01);
    for (const remote::LayerTrackSample& s : e.samples)
        EXPECT_FLOAT_EQ(s.f, 0) << "background layers move sideways";
    ASSERT_TRUE(e.has_content);
    ASSERT_EQ(gradients(e.content), 1);
    // The content is the gradient at rest in the positioning area; the
    // track moves it.
    const auto g =
        std::find_if(e.content.begin(), e.content.end(), [](const document::DisplayRecord& d) {
            return d.kind == document::DisplayRecordKind::LinearGradient;
        });
    // The x stays at the box's own 10. Any shift included here would be added again by the track.
    EXPECT_FLOAT_EQ(g->rect.x, 10);
    EXPECT_FLOAT_EQ(g->rect.width, 210);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(frame(100).has_content, 0) << "only the compositor animates, " << k;
    EXPECT_EQ(layers.size(), 1u);
}

// Backgrounds the client cannot move as a whole stay in the page.
TEST_F(LayersThroughGlue, BackgroundsThatCannotSlideAsOneLayerStayInThePage) {
    // Every row gets the same animated class, so its style alone decides the outcome. Order
    // matters: row k becomes node 20 + k, rows 0 to 5 must stay in the page, and row 6 is the
    // control that shows the animation itself can be layered.
    struct Case {
        const char* what;
        const char* style;
    } cases[] = {
        {"a repeating background", "background-image:linear-gradient(90deg, red, blue)"},
        {"a border",
         "border:2px solid black;background-image:linear-gradient(90deg, red, "
         "blue);background-repeat:no-repeat"},
        {"two image layers",
         "background-image:linear-gradient(red, blue), linear-gradient(green, "
         "blue);background-repeat:no-repeat"},
        {"a content-box origin",
         "background-image:linear-gradient(red, "
         "blue);background-repeat:no-repeat;background-origin:content-box"},
        {"a tile smaller than its area",
         "background-image:linear-gradient(red, "
         "blue);background-repeat:no-repeat;background-size:50% 100%"},
        {"an inline box",
         "display:inline-block;background-image:linear-gradient(red, "
         "blue);background-repeat:no-repeat"},
        {"(the one that slides)",
         "background-image:linear-gradient(red, blue);background-repeat:no-repeat"},
    };
    // Moved sideways only, a tile that sits lower in its area keeps its
    // height there, which the layer's content at rest does not show.
    const char* kLowered =
        "background-image:linear-gradient(red, blue);background-repeat:no-repeat;"
        "background-position:0px 10px;background-size:100% 100%";
    // Seven rows take ids 20 to 26, and 27 is used by hand below. Another row would collide with
    // it and shift the control.
    int id = 20;
    // The second animation sets only the x position, which leaves the 10px vertical offset of the
    // lowered box in force. The first one sets both axes and would override it with 0. The array
    // stays open until the batch is sent.
    std::string batch =
        R"J([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"style"},)J"
        R"J({"op":"css","id":2,"text":"@keyframes pan { from { background-position: 0px 0px } to { background-position: 100px 0px } } .p { animation: pan 2s linear infinite } )J"
        R"J(@keyframes panx { from { background-position-x: 0px } to { background-position-x: 100px } } .x { animation: panx 2s linear infinite }"},)J"
        R"J({"op":"ins","id":2,"parent":1})J";
    for (const Case& c : cases) {
        batch +=
            R"J(,{"op":"el","id":)J" + std::to_string(id) +
            R"J(,"tag":"div","attrs":[["class","p"],["style","width:100px;height:20px;padding:3px;)J" +
            c.style + R"J("]]},{"op":"ins","id":)J" + std::to_string(id) + R"J(,"parent":1})J";
        ++id;
    }
    batch +=
        R"J(,{"op":"el","id":27,"tag":"div","attrs":[["class","x"],["style","width:100px;height:20px;)J" +
        std::string(kLowered) + R"J("]]},{"op":"ins","id":27,"parent":1})J";
    ops(batch + "]");
    // The drawn result is not needed; the frame is run so that the layer tree gets built before it
    // is inspected.
    frame();
    EXPECT_FALSE(made->layer_page.tree.layers.contains(27)) << "a tile below its area's top";
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(made->layer_page.tree.layers.contains(20 + k)) << cases[k].what;
    ASSERT_TRUE(made->layer_page.tree.layers.contains(26));
    // Being in the tree is not enough: the flag tells a layer made for the background from one
    // made for the whole node.
    EXPECT_EQ(made->layer_page.tree.layers.at(26).background, 1);
}

TEST_F(LayersThroughGlue, APageWithoutLayersSendsNoLayerMessage) {
    ops(std::string("[") + R"J({"op":"el","id":1,"adopt":"body"},)J" + kStill + "]");
    // The page did paint, so the missing layer message is not just the result of an idle frame.
    EXPECT_EQ(frame().has_content, 1);
    EXPECT_TRUE(layers.empty());
    EXPECT_TRUE(made->layer_page.tree.layers.empty());
}

TEST_F(LayersThroughGlue, APromotedNodeMovesOnTheFastRoadWithoutDamage) {
    ops(std::string("[") + R"J({"op":"el","id":1,"adopt":"body"},)J" + kStill +
        R"J(,{"op":"el","id":6,"tag":"div","attrs":[["style","position:absolute;left:0;top:0;width:30px;height:30px;background-color:rgb(90,0,0)"]]},{"op":"ins","id":6,"parent":1}])J");
    frame();
    // Sends the move without running a frame, so that a test can look at the renderer between the
    // batch and the tick.
    auto move = [&](int x) {
        ops(R"J([{"op":"style","id":6,"name":"transform","value":"translateX()J" +
            std::to_string(x) + R"J(px)"}])J");
    };
    // Three batches in a row promote the node; it gets a layer of its own.
    for (int x = 1; x <= 3; ++x) {
        move(x);
        frame();
    }
    ASSERT_TRUE(made->layer_page.tree.layers.contains(6));
    ASSERT_TRUE(made->layers.records.at(6).own_layer);
    // One more frame lets output left from the promotion go out before the two counts below are
    // taken as a baseline.
    const Drawn settled = frame();
    const size_t sent = layers.size();
    const int fast_before = made->fast_update_count;
    move(40);
    // Checked before the next tick: the fast update happens while the batch is being handled, not
    // when the frame is made.
    EXPECT_EQ(made->fast_update_count, fast_before + 1) << "the batch took the fast update";
    const Drawn moved = frame();
    ASSERT_EQ(moved.has_content, 1);
    // An absent list and an empty one are different answers. The list must be present, and empty,
    // to say that no part of the page was repainted.
    ASSERT_TRUE(moved.rects.has_value());
    EXPECT_TRUE(moved.rects->empty()) << "only the layer moved";
    ASSERT_EQ(layers.size(), sent + 1);
    const auto& entries = layers.back().entries;
    // The entry is looked up by node, so the test does not depend on the order of entries.
    const auto it =
        std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.node == 6; });
    ASSERT_NE(it, entries.end());
    // A single sample is a fixed position rather than a track. It holds the full offset of 40, not
    // the 37 added since the last move to 3.
    ASSERT_EQ(it->samples.size(), 1u);
    EXPECT_FLOAT_EQ(it->samples[0].e, 40);
    EXPECT_FALSE(it->has_content) << "the client keeps the content it holds";
    (void)settled;
}

TEST_F(LayersThroughGlue, EachCanvasDrawAsksForAFrame) {
    ops(R"J([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":7,"tag":"canvas","attrs":[["width","20"],["height","20"]]},{"op":"ins","id":7,"parent":1}])J");
    // Takes the first paint of the page, so the loop starts from a quiet state.
    frame();
    for (int draw = 0; draw < 4; ++draw) {
        // An idle tick before each draw must come back empty, which ties the content of the
        // following frame to the draw alone.
        EXPECT_EQ(frame().has_content, 0) << "nothing changed before draw " << draw;
        // The same rectangle is filled every time, so the draw itself has to cause the frame, even
        // when its arguments repeat.
        ops(R"J([{"op":"canvas","id":7,"cmds":[["c","fillRect",0,0,5,5]]}])J");
        EXPECT_TRUE(made->needs_paint) << draw;
        EXPECT_EQ(frame().has_content, 1) << "draw " << draw;
        EXPECT_TRUE(made->layer_page.list.dirty_canvases.empty())
            << "the composition took the draw";
    }
    // Drawn again and again, the canvas got a layer of its own; a draw then
    // goes out on the fast road, as a layer change without damage.
    ASSERT_TRUE(made->layer_page.tree.layers.contains(7));
    EXPECT_TRUE(made->layer_page.tree.layers.at(7).canvas);
    // Clears what the last draw may have left pending, so the frame below reports only the 9 by 9
    // fill.
    frame();
    ops(R"J([{"op":"canvas","id":7,"cmds":[["c","fillRect",0,0,9,9]]}])J");
    const Drawn drawn = frame();
    ASSERT_EQ(drawn.has_content, 1);
    ASSERT_TRUE(drawn.rects.has_value());
    EXPECT_TRUE(drawn.rects->empty());
}

}  // namespace
}  // namespace renderer
