// The frame run and the tick's frame, from the renderer and through the glue.
#include <algorithm>
#include <limits>

#include "widget/glue/tests/fakes.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/input.h"
#include "widget/renderer/tests/frame_fixture.h"

namespace renderer::testing {
namespace {

// Adds the input services and a switchable animation to the frame fixture. The hooks read
// `animating` through this, so a test can turn the animation on or off between two frames without
// installing them again.
struct FrameRunTest : FrameFixture {
    int animation_frames = 0;
    bool animating = false;

    void SetUp() override {
        FrameFixture::SetUp();
        install_input_services(*services);
        services->animations_active = [this](Renderer&, double) { return animating; };
        services->interpolate_frame = [this](Renderer&, double, AnimatedStyles&) {
            ++animation_frames;
        };
    }
    json::JsonValue event(std::string_view type) {
        json::JsonValue e = typed(type);
        e.insert_int("targetId", 4);
        return e;
    }
    // Runs one frame and checks that both depth counters are back at 0, so a test that goes
    // through here also fails when a frame opens a step and leaves it open.
    std::vector<json::JsonValue> frame() {
        std::vector<json::JsonValue> out = run_frame(*r);
        EXPECT_EQ(r->step_depth, 0);
        EXPECT_EQ(r->timed_depth, 0);
        return out;
    }
    // A touch press followed by the recogniser and not yet decided.
    void press(double held_ms) {
        r->input.gesture_pointer = 1;
        r->input.gesture = GestureState{};
        // The press is dated back instead of moving the clock: press(499) stores a down time 499
        // ms before now. The gesture was replaced above, so a hold decided by an earlier call does
        // not carry over.
        r->input.gesture.down_time = clock_ms - held_ms;
        r->input.gesture.motion = Motion::InsideSlop;
    }
};

TEST_F(FrameRunTest, QueuedEventsGoOutAsTrustedEventsInOrder) {
    r->queued_events.push_back(event("click"));
    r->queued_events.push_back(event("load"));
    std::vector<json::JsonValue> out = frame();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(to_text(out[0]),
              R"({"type":"event","ev":{"type":"click","targetId":4},"trusted":true})");
    EXPECT_EQ(to_text(out[1]),
              R"({"type":"event","ev":{"type":"load","targetId":4},"trusted":true})");
    EXPECT_TRUE(r->queued_events.empty());
}

TEST_F(FrameRunTest, HeldMovesLeaveOnceThePointerHasBeenQuietForTheInputWindow) {
    struct Case {
        double since_input;
        bool delivered;
    } cases[] = {{0.1, false}, {0.25, false}, {0.3, true}};
    for (const Case& c : cases) {
        // A case that delivers nothing leaves its move in the list, so the list is emptied before
        // the next move is pushed.
        r->events.pending_moves.clear();
        r->events.pending_moves.push_back({"pointermove:1", event("pointermove")});
        // Input times are in seconds, the clock in milliseconds. The window includes its end: 0.25
        // s after the last input the move is still held, at 0.3 s it goes out.
        r->last_input_time = clock_ms / 1000 - c.since_input;
        std::vector<json::JsonValue> out = frame();
        const bool sent = std::any_of(out.begin(), out.end(), [](const json::JsonValue& m) {
            return to_text(m).find(R"("type":"pointermove")") != std::string::npos;
        });
        EXPECT_EQ(sent, c.delivered) << c.since_input;
        EXPECT_EQ(r->events.pending_moves.empty(), c.delivered) << c.since_input;
    }
}

TEST_F(FrameRunTest, APressBecomesAHoldAfterFiveHundredMilliseconds) {
    // The clock stands still here. The limit is inclusive: 499 ms leaves the gesture undecided,
    // exactly 500 ms makes it a hold.
    for (const auto& [held, decided] : {std::pair{499.0, false}, {500.0, true}}) {
        press(held);
        frame();
        EXPECT_EQ(r->input.gesture.state != GestureOwner::Undecided, decided) << held;
        if (decided) {
            EXPECT_EQ(r->input.gesture.gesture, Gesture::Hold);
        }
    }
}

TEST_F(FrameRunTest, TheThrottleSkipsFramesOnlyWithoutRecentInput) {
    struct Case {
        double since_input;
        bool runs;
    } cases[] = {{0.2, true}, {0.25, true}, {0.3, false}};
    for (const Case& c : cases) {
        calls.full_builds = 0;
        // The deadline is 5 s ahead in each case, so the age of the last input decides. At 0.25 s
        // it still counts as recent and the owed step is built; at 0.3 s the build count stays 0.
        r->throttle_deadline = clock_ms / 1000 + 5;
        r->last_input_time = clock_ms / 1000 - c.since_input;
        r->set_step_owed(true);
        r->queued_events.push_back(event("click"));
        std::vector<json::JsonValue> out = frame();
        EXPECT_EQ(calls.full_builds, c.runs ? 1 : 0) << c.since_input;
        // Skipped or not, the queued events are delivered.
        ASSERT_FALSE(out.empty()) << c.since_input;
        // Position 1 is right after the opening brace, so the last message must itself start with
        // the event type and not merely contain it deeper down.
        EXPECT_EQ(to_text(out.back()).find(R"("type":"event")"), 1u) << c.since_input;
        r->set_step_owed(false);
    }
}

TEST_F(FrameRunTest, TheLayerTreeIsRebuiltWhileAnimatingOrWhenItsTimeComes) {
    // An infinite time never comes, so the builds counted first are due to the missing plan and
    // then to the animation.
    r->layers.next_update_time = std::numeric_limits<double>::infinity();
    // A page without a layer plan yet builds one; after that a quiet frame
    // builds nothing.
    frame();
    EXPECT_EQ(calls.layer_builds, 1);
    frame();
    EXPECT_EQ(calls.layer_builds, 1);
    EXPECT_EQ(animation_frames, 0);
    animating = true;
    r->marker_node_id = 42;
    frame();
    EXPECT_EQ(calls.layer_builds, 2);
    EXPECT_EQ(animation_frames, 1);
    EXPECT_EQ(calls.budget_checks, 1);
    EXPECT_EQ(r->layers.layer_marker_node_id, 42);
    animating = false;
    // One second ahead leaves the next frame without a build. Once the clock has moved by those
    // 1000 ms the two times are equal, and that already counts as due.
    r->layers.next_update_time = clock_ms / 1000 + 1;
    frame();
    EXPECT_EQ(calls.layer_builds, 2);
    clock_ms += 1000;  // exactly the update time
    frame();
    EXPECT_EQ(calls.layer_builds, 3);
    // A reset plan (a canvas that became hot) is built in the next frame.
    r->layer_page.plan_hash = 0;
    frame();
    EXPECT_EQ(calls.layer_builds, 4);
}

TEST_F(FrameRunTest, AStoppedPageRunsItsOwedStepButNoAnimationFrame) {
    animating = true;
    // The page is stopped in two ways, one after the other. With `animating` on, the count of 0
    // layer builds shows that the stop outranks the animation, while the owed step is still
    // settled.
    r->paint_limited = true;
    r->set_step_owed(true);
    frame();
    EXPECT_EQ(calls.full_builds, 1);
    EXPECT_FALSE(r->step_owed());
    EXPECT_EQ(calls.layer_builds, 0);
    // Cleared so that the second frame is held back by the fatal stop alone.
    r->paint_limited = false;
    r->shadow.stop_fatal("detail", "Name limit exceeded", r->tree_services());
    frame();
    EXPECT_EQ(calls.layer_builds, 0);
}

TEST_F(FrameRunTest, EventsQueuedBeforeThePageBecomesPaintLimitedAreDropped) {
    animating = true;
    // The two hooks stage the case within a single frame: one queues an event, the other sets the
    // limit while that event is waiting.
    services->raise_animation_events = [](Renderer& rr, glue::Outgoing&) {
        rr.queued_events.push_back(json::JsonValue::make_object());
    };
    services->check_budgets = [](Renderer& rr) { rr.paint_limited = true; };
    frame();
    EXPECT_TRUE(r->queued_events.empty());
}

TEST_F(FrameRunTest, ALayoutStepKeepsTheNextCompositionOffTheFastRoad) {
    // A layer with a canvas and a cached list that refers to it give the fast road something to
    // send again. `layer_lists` counts the requests for a new list and so tells the two roads
    // apart.
    layers::Layer layer;
    layer.canvas = 1;
    r->layer_page.tree.layers[5] = layer;
    layers::LayerListEntry entry;
    entry.node = 5;
    r->layer_page.list.layer_list = {entry};
    page = {fill(0, 0, 10, 10)};
    glue::Outgoing out;
    compose_frame(*r, out);
    EXPECT_EQ(layer_lists, 1);
    // A canvas draw alone re-sends the cached list.
    r->layer_page.layer_fast_path = true;
    r->layer_page.list.dirty_canvases.insert(5);
    compose_frame(*r, out);
    EXPECT_EQ(layer_lists, 1);
    // After a layout step the list is built afresh.
    r->end_step(false);
    // The flag is set again after the step, so it is the step itself, not a cleared flag, that
    // makes this composition ask for a new list.
    r->layer_page.layer_fast_path = true;
    compose_frame(*r, out);
    EXPECT_EQ(layer_lists, 2);
    EXPECT_EQ(r->step_depth, 0);
    EXPECT_EQ(r->timed_depth, 0);
}

TEST_F(FrameRunTest, CompositionSettlesAnOwedStepAndReportsTheViewport) {
    r->set_step_owed(true);
    r->content_height = 77;
    glue::Outgoing out;
    compose_frame(*r, out);
    EXPECT_EQ(calls.full_builds, 1);
    EXPECT_EQ(calls.incremental, std::vector<bool>{true});
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(to_text(out.messages[0]).find(R"({"type":"size")"), 0u);
}

// --- through the glue, with the real builder

struct FramesThroughGlue : ::testing::Test {
    glue::testing::Log log;
    // Members are initialised in the order of declaration, so `log` has to stand above the port
    // that is built from it.
    std::shared_ptr<glue::testing::FakePort> port = std::make_shared<glue::testing::FakePort>(log);
    std::unique_ptr<glue::HostMessageSink> sink;
    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::vector<document::DisplayRecord> page;
    ScriptedClient client;
    // Answers the layout's font and width requests.
    std::shared_ptr<document::ScriptedClient> fonts = std::make_shared<document::ScriptedClient>();

    void SetUp() override {
        port->answer = [f = fonts](const std::string& bytes) { return f->request(bytes); };
        for (int i = 0; i < 30; ++i) page.push_back(FrameFixture::fill(float(i * 10), 0, 10, 10));
        services->build_layer_list = [this](Renderer&) { return page; };
        glue::RendererFactory factory([] { return 2000.0; }, make_builder(services));
        sink = factory.create(nullptr, "light", 320, port);
        sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
        sink->request_ready();
        port->deliver(glue::testing::open_control(1.0));
    }
    // The frames the client has received, read in order.
    std::vector<Drawn> frames() {
        // The first byte of a binary message is its kind; kinds other than the two frame kinds are
        // passed over. One client draws them in order, because a delta builds on a frame drawn
        // before. The buffer is then emptied, so the next call returns just the newer frames.
        std::vector<Drawn> drawn;
        for (const std::string& b : port->binaries) {
            const uint8_t kind = static_cast<uint8_t>(b[0]);
            if (kind == remote::kFrameKind || kind == remote::kDeltaFrameKind)
                drawn.push_back(client.draw(b));
        }
        port->binaries.clear();
        return drawn;
    }
};

TEST_F(FramesThroughGlue, TheClientDrawsTheFirstFrameWholeAndTheNextAsADelta) {
    port->deliver(glue::testing::tick(1, 2, 11));
    std::vector<Drawn> first = frames();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, remote::kFrameKind);
    EXPECT_EQ(first[0].frame_id, 11u);
    EXPECT_EQ(first[0].records.size(), 30u);
    EXPECT_EQ(first[0].header.width, 320);
    port->deliver(glue::testing::tick(1, 2, 12));
    std::vector<Drawn> second = frames();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, remote::kDeltaFrameKind);
    // The delta names frame 11 as its base, and the client still arrives at the full 30 records.
    EXPECT_EQ(second[0].base_frame_id, 11u);
    EXPECT_EQ(second[0].records.size(), 30u);
    // Present but empty: the page did not change between the two frames, so no area is listed for
    // repainting.
    ASSERT_TRUE(second[0].rects.has_value());
    EXPECT_TRUE(second[0].rects->empty());
    // Nothing to repaint: mode 1 sends the header inside an empty frame.
    port->deliver(glue::testing::tick(0, 1, 13));
    std::vector<Drawn> third = frames();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].has_content, 0);
    EXPECT_EQ(third[0].frame_id, 13u);
    EXPECT_TRUE(port->errors().empty());
}

}  // namespace
}  // namespace renderer::testing
