// The dispatcher: Open, the controls and their errors, platform input and
// the press bookkeeping.
#include <algorithm>
#include <cmath>
#include <limits>

#include "widget/glue/tests/fixture.h"

namespace glue::testing {
namespace {

// Matches a whole entry of the script's list, arguments included, not a part of one.
bool has_op(const Script& s, std::string_view op) {
    return std::find(s.ops.begin(), s.ops.end(), op) != s.ops.end();
}

// Zero means no known control. The rows sit on the edges: 7 and 0x46 are read while 8 and 0x47
// give 0, as do a lone FF, a message that does not begin with FF, and an empty one.
TEST(ControlKind, ReadsTheSecondByteOfAControl) {
    struct Case {
        std::string bytes;
        uint8_t kind;
    } cases[] = {
        {"\xFF", 0},        {std::string("\xFF\x00", 2), 0},
        {"\xFF\x01", 1},    {"\xFF\x07", 7},
        {"\xFF\x08", 0},    {"\xFF\x40", 0x40},
        {"\xFF\x46", 0x46}, {"\xFF\x47", 0},
        {"\x01\x01", 0},    {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(control_kind(c.bytes), c.kind) << hex(c.bytes);
}

// The lowest byte comes first, so the bytes start with 08 and end with 01. The cursor must then
// stand just past the eighth byte.
TEST(ReadU64, ReadsLittleEndianAndAdvances) {
    std::string bytes = u64_bytes(0x0102030405060708ULL) + "rest";
    std::string_view cursor = bytes;
    EXPECT_EQ(read_u64(cursor), 0x0102030405060708ULL);
    EXPECT_EQ(cursor, "rest");
}

TEST(ReadU64Death, FewerThanEightBytesStops) {
    std::string_view cursor("1234567");
    EXPECT_DEATH(read_u64(cursor), "fewer than 8 bytes");
}

// Each case runs on a fresh renderer, opened first when `after_open`.
TEST(DispatchErrors, EachBadControlStopsWithItsText) {
    // Several rows fix the order of the checks. After Open, a malformed Open is reported as a
    // second one, and a short press control before Open is reported as too early; in both, the
    // state is judged before the length.
    double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        bool after_open;
        std::string message;
        std::string error;
    } cases[] = {
        {"Open with NaN", false, open_control(nan), "an Open that did not decode"},
        {"Open with infinity", false, open_control(INFINITY), "an Open that did not decode"},
        {"Open with NaN after Open", true, open_control(nan), "a second Open"},
        {"a second Open", true, open_control(2), "a second Open"},
        {"Open of 9 bytes", false, open_control().substr(0, 9), "an Open that did not decode"},
        {"Open of 11 bytes", false, open_control() + "x", "an Open that did not decode"},
        {"Open of 11 bytes after Open", true, open_control() + "x", "a second Open"},
        {"FF 40", false, control(0x40), "a control the widget helper does not take"},
        {"FF 46", true, control(0x46), "a control the widget helper does not take"},
        {"FF 05", true, control(5), "a control the widget helper does not take"},
        {"FF 06", false, control(6), "a control the widget helper does not take"},
        {"FF 08", true, control(8), "a control the widget helper does not take"},
        {"a lone FF", false, "\xFF", "a control the widget helper does not take"},
        {"refill of 3 bytes", false, control(7, "x"), "a canvas refill that did not decode"},
        {"press before Open", false, press_control(2, 1), "a press control came before Open"},
        {"short press before Open", false, press_control(3, 1).substr(0, 9),
         "a press control came before Open"},
        {"short press after Open", true, press_control(2, 1).substr(0, 9),
         "a press control that did not decode"},
        {"long press after Open", true, press_control(4, 1) + "x",
         "a press control that did not decode"},
        {"empty message before Open", false, "", "a renderer message came before Open"},
        {"input before Open", false, width_input(10), "a renderer message came before Open"},
        {"pointer of 35 bytes", true, pointer(0, 1, 1, 1).substr(0, 35),
         "a platform message that did not decode"},
        {"kind 64", true, input(64) + std::string(4, '\x01'),
         "a message of kind 64 where platform input belongs"},
        {"empty message after Open", true, "", "a platform message of no known kind or version"},
        {"version 2", true, std::string("\x02\x02", 2) + f64_bytes(1),
         "a platform message of no known kind or version"},
    };
    for (const Case& c : cases) {
        // A fixture made by hand gives every row its own renderer, which a single TEST_F would
        // not. TestBody is defined only because the base leaves it pure virtual, and SetUp has to
        // be called explicitly.
        struct One : GlueTest {
            void TestBody() override {}
        } t;
        t.SetUp();
        if (c.after_open) t.send(open_control());
        t.send(c.message);
        // The whole list is compared, so a second error for the same message would fail the row
        // too.
        EXPECT_EQ(t.port->errors(), std::vector<std::string>{c.error}) << c.what;
        EXPECT_TRUE(t.link().stopped) << c.what;
    }
}

// The error goes out as control 0x42 with a four-byte length and the text, here 41 bytes long.
// Once it is sent the link is stopped: another bad control reports nothing, and an Open no longer
// builds a renderer.
TEST_F(GlueTest, ErrorControlLayoutAndOnlyTheFirstError) {
    send(control(0x40));
    ASSERT_EQ(port->binaries.size(), 1u);
    std::string text = "a control the widget helper does not take";
    EXPECT_EQ(port->binaries[0], control(0x42, u32_bytes(uint32_t(text.size())) + text));
    send(control(0x41));
    send(open_control());
    EXPECT_EQ(port->binaries.size(), 1u);
    EXPECT_FALSE(glue().renderer);
}

// Of 5000 bytes 4096 are kept, and the length field gives the cut size, not the original one.
TEST_F(GlueTest, LongErrorTextsAreCut) {
    report_error(*sink->shared(), glue(), std::string(5000, 'e'));
    ASSERT_EQ(port->binaries.size(), 1u);
    EXPECT_EQ(port->binaries[0], control(0x42, u32_bytes(4096) + std::string(4096, 'e')));
}

// One factory serves every runtime of the process; each renderer it makes
// interns into a table of its own, which goes with it: the names one
// widget's page brought are unknown to the next, and freed at its close.
TEST(RendererFactoryNames, EachRendererHasATableOfItsOwnThatGoesWithIt) {
    Log log;
    Script scripts[2];
    int made = 0;
    RendererFactory factory([] { return 0.0; },
                            [&](RendererSetup setup) {
                                Script& s = scripts[made++];
                                s.setup = std::move(setup);
                                return std::make_unique<FakeRenderer>(s);
                            });
    // Declared after the scripts and the log, so the sinks are destroyed before the objects that
    // their renderers refer to.
    std::unique_ptr<HostMessageSink> sinks[2];
    for (auto& sink : sinks) {
        auto port = std::make_shared<FakePort>(log);
        sink = factory.create(nullptr, "light", 320, port);
        sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
        port->deliver(open_control());
    }
    ASSERT_EQ(made, 2);
    ASSERT_TRUE(scripts[0].setup.names && scripts[1].setup.names);
    EXPECT_NE(scripts[0].setup.names, scripts[1].setup.names);
    // The name is interned in the first table only; finding it through the second would show that
    // the two share storage.
    vireolay::string_id::intern(*scripts[0].setup.names, "only-in-the-first");
    EXPECT_EQ(vireolay::string_id::find(*scripts[1].setup.names, "only-in-the-first"),
              std::nullopt);

    const std::weak_ptr<vireolay::StringTable> first = scripts[0].setup.names;
    // The script keeps its own reference to the table through the saved setup. It must be let go
    // first, or the weak pointer could not expire when the sink is closed.
    scripts[0].setup.names.reset();
    sinks[0].reset();
    EXPECT_TRUE(scripts[0].destroyed);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(scripts[1].setup.names);
}

// The right-button press is real, while the size report and the cursor state are put in place by
// hand. Control 8 then causes the error, which must clear all three yet leave the renderer in
// place.
TEST_F(GlueTest, ErrorReleasesPressesAndTheWaitingSizeReport) {
    send(open_control());
    send(pointer(0, 1, 1, 1, 2));
    glue().pending_size_report = "{}";
    glue().cursor_state = std::make_unique<CursorState>();
    send(control(8));
    EXPECT_FALSE(glue().mouse_press.active);
    EXPECT_FALSE(glue().pending_size_report);
    EXPECT_FALSE(glue().cursor_state);
    EXPECT_TRUE(glue().renderer);  // kept until close
}

TEST_F(GlueTest, OpenBuildsTheRendererWithItsFirstSettings) {
    // Both values lie out of range, so the setup shows the clamped ones: a width of 1e9 becomes
    // 1048576 and a ratio of 0.1 becomes 0.25.
    make("light", 1e9);
    send(open_control(0.1));
    ASSERT_TRUE(script.renderer);
    EXPECT_EQ(script.setup.device_pixel_ratio, 0.25);
    EXPECT_EQ(script.setup.width, 1048576.0);
    EXPECT_TRUE(script.setup.channel);
    EXPECT_TRUE(script.setup.names);
    EXPECT_EQ(script.setup.clock(), now);
    Renderer& r = *script.renderer;
    EXPECT_EQ(r.min_height, 50.0);
    EXPECT_EQ(r.max_height, 600.0);
    EXPECT_FALSE(r.profile_max_height);
    EXPECT_EQ(r.layout_viewport_height, 50);
    EXPECT_EQ(r.content_height, 0.0);
    EXPECT_TRUE(r.needs_paint);
    EXPECT_TRUE(r.selection_changed);
    EXPECT_FALSE(r.frame_requested);
    EXPECT_TRUE(r.font_resolver);
    EXPECT_EQ(r.channel, script.setup.channel);
    // Only the first three steps are fixed: the style sheet must be built before the full step,
    // and updates come after it.
    std::vector<std::string> first(script.ops.begin(), script.ops.begin() + 3);
    EXPECT_EQ(first, (std::vector<std::string>{"ua", "full step", "updates 0"}));
}

// The ratio is held between 0.25 and 64, the width between 0 and 1048576. A width that is not a
// number becomes 0, and a ratio of -1 is raised to 0.25.
TEST_F(GlueTest, OpenClampsRatioAndWidth) {
    struct Case {
        double ratio, width, want_ratio, want_width;
    } cases[] = {{100, -5, 64, 0}, {0.1, NAN, 0.25, 0}, {2, 320, 2, 320}, {-1, 2e6, 0.25, 1048576}};
    for (const Case& c : cases) {
        make("light", c.width);
        send(open_control(c.ratio));
        EXPECT_EQ(script.setup.device_pixel_ratio, c.want_ratio) << c.ratio;
        EXPECT_EQ(script.setup.width, c.want_width) << c.width;
    }
}

TEST_F(GlueTest, RefillWorksBeforeOpen) {
    // The budgets are emptied and a font is marked as failed by hand, so the refill has something
    // to restore; no renderer exists at this point.
    link().cache_budget = 0;
    link().request_budget = 0;
    link().failed_fonts.insert("x");
    send(control(7));
    EXPECT_TRUE(port->errors().empty());
    EXPECT_EQ(link().cache_budget, 64);
    EXPECT_EQ(link().request_budget, 64);
    EXPECT_TRUE(link().failed_fonts.empty());
}

// The rows run in order on one renderer, each starting from the width the row before left.
// 1048576.005 changes nothing after 1048576. From 0, a width of 0.009 is too small a change to act
// on, while 0.01 is taken and lays the page out again.
TEST_F(GlueTest, WidgetWidth) {
    send(open_control(2));
    struct Case {
        double width;
        std::vector<std::string> ops;
    } cases[] = {
        {1e9, {"viewport 1048576 2", "full step", "report viewport", "updates 0"}},
        {1048576.005, {"updates 0"}},
        {-3, {"viewport 0 2", "full step", "report viewport", "updates 0"}},
        {NAN, {"updates 0"}},
        {0.009, {"updates 0"}},
        {0.01, {"viewport 0.01 2", "full step", "report viewport", "updates 0"}},
    };
    for (const Case& c : cases) {
        script.ops.clear();
        send(width_input(c.width));
        // The comparison stops at the first updates entry, so steps that run after it do not
        // matter here.
        std::vector<std::string> ops(
            script.ops.begin(), std::find(script.ops.begin(), script.ops.end(), "updates 0") + 1);
        EXPECT_EQ(ops, c.ops) << c.width;
    }
    EXPECT_TRUE(port->errors().empty());
}

// The stored height is held between 50 and 16384, and NaN gives 50. On the profile surface the
// maximum in use is also capped at 4000, so 20000 is stored as 16384 but used as 4000.
TEST_F(GlueTest, ProfileMaximumHeight) {
    send(open_control());
    struct Case {
        double height;
        bool profile_surface;
        double stored, max;
    } cases[] = {
        {10, false, 50, 50},        {20000, false, 16384, 16384}, {NAN, false, 50, 50},
        {20000, true, 16384, 4000}, {700, true, 700, 700},        {700, false, 700, 700},
    };
    for (const Case& c : cases) {
        script.profile_surface = c.profile_surface;
        // A full step is expected only when the maximum in use changes. The last row leaves the
        // surface but keeps 700, so it must not lay out again.
        double before = script.renderer->max_height;
        script.ops.clear();
        send(profile_input(c.height));
        EXPECT_EQ(script.renderer->profile_max_height, c.stored) << c.height;
        EXPECT_EQ(script.renderer->max_height, c.max) << c.height;
        EXPECT_EQ(has_op(script, "full step"), before != c.max) << c.height;
        EXPECT_TRUE(has_op(script, "updates 0"));
    }
}

// Byte 1 asks for dark and 0 for light. A scheme that changes the document rebuilds the style
// sheet before the full step; one that does not goes straight to the updates.
TEST_F(GlueTest, PlatformColourScheme) {
    send(open_control());
    script.ops.clear();
    std::string dark = input(4);
    dark.push_back('\x01');
    send(dark);
    EXPECT_EQ(std::vector<std::string>(script.ops.begin(), script.ops.begin() + 5),
              (std::vector<std::string>{"scheme dark", "ua", "full step", "report viewport",
                                        "updates 0"}));
    script.scheme_changes = false;
    script.ops.clear();
    std::string light = input(4);
    light.push_back('\x00');
    send(light);
    EXPECT_EQ(std::vector<std::string>(script.ops.begin(), script.ops.begin() + 2),
              (std::vector<std::string>{"scheme light", "updates 0"}));
}

TEST_F(GlueTest, SelectionClearMarksARepaintOnlyWhenItWasNotCollapsed) {
    send(open_control());
    // The flag starts out true, so it is cleared first; otherwise the check after the first clear
    // would prove nothing.
    script.renderer->needs_paint = false;
    send(input(7));
    EXPECT_FALSE(script.renderer->needs_paint);
    script.selection_not_collapsed = true;
    send(input(7));
    EXPECT_TRUE(script.renderer->needs_paint);
    EXPECT_TRUE(script.renderer->selection_changed);
}

// The values 11 and 22 come back as sent, and the final 101 is the three flags in order:
// horizontal 1, vertical 0, hold 1.
TEST_F(GlueTest, ClaimQueryEchoesItsValues) {
    send(open_control());
    script.claims = ClaimFlags{1, 0, 1};
    script.ops.clear();
    send(input(8) + u32_bytes(11) + u32_bytes(22) + f64_bytes(3) + f64_bytes(4));
    EXPECT_TRUE(has_op(script, "updates 0 claim 11 22 101"));
}

// A first argument of 0 places the pointer and 1 takes it away. Leaving also drops the cursor
// state, and both messages count as input.
TEST_F(GlueTest, HoverSetsAndClearsThePointerPosition) {
    send(open_control());
    send(hover(0, 5, 6));
    ASSERT_TRUE(glue().pointer_position);
    EXPECT_EQ(glue().pointer_position->x, 5);
    EXPECT_EQ(glue().input_count, 1u);
    glue().cursor_state = std::make_unique<CursorState>();
    send(hover(1, 5, 6));
    EXPECT_FALSE(glue().pointer_position);
    EXPECT_FALSE(glue().cursor_state);
    EXPECT_EQ(glue().input_count, 2u);
    EXPECT_TRUE(has_op(script, "update cursor"));
}

// The flag follows the style on each input, for a hover as well as a pointer move, and goes false
// again once the style is something else.
TEST_F(GlueTest, CursorStyleAtThePointer) {
    send(open_control());
    script.cursor = "pointer";
    send(hover(0, 1, 1));
    EXPECT_TRUE(glue().cursor_is_pointer);
    script.cursor = "text";
    send(pointer(1, 1, 1, 1));
    EXPECT_FALSE(glue().cursor_is_pointer);
}

// With the channel already failed the width is not applied, but the steps after the action still
// run, and they are what reports the failure.
TEST_F(GlueTest, FailedChannelSkipsTheActionButRunsTheTail) {
    send(open_control());
    script.renderer->channel->fail_with("a request got no answer");
    script.ops.clear();
    send(width_input(900));
    EXPECT_FALSE(has_op(script, "viewport 900 1"));
    EXPECT_EQ(port->errors(), std::vector<std::string>{"a request got no answer"});
}

TEST_F(GlueTest, MousePressTracksItsTargetAndMovement) {
    send(open_control());
    script.element_at = 7;
    script.generation = 3;
    send(pointer(0, 100, 100, 1));
    // A reference, so the later checks see the press as each message changes it.
    const MousePress& p = glue().mouse_press;
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.id, 1u);
    EXPECT_EQ(p.down_x, 100);
    EXPECT_EQ(p.target, 7u);
    EXPECT_EQ(p.layout_generation, 3u);
    EXPECT_TRUE(p.valid);
    ASSERT_TRUE(glue().pointer_position);
    // The offset is 6 and 8, a distance of exactly 10, which is not yet a move. With 8.1 it is
    // about 10.08 and counts as one.
    send(pointer(1, 106, 108, 1));  // exactly 10 away
    EXPECT_FALSE(p.moved);
    send(pointer(1, 106, 108.1, 1));
    EXPECT_TRUE(p.moved);
    EXPECT_TRUE(p.valid);
    // The press began on element 7. Once it has moved, finding element 8 under the pointer makes
    // it invalid, and going back to 7 does not restore it.
    script.element_at = 8;
    send(pointer(1, 120, 120, 1));
    EXPECT_FALSE(p.valid);
    script.element_at = 7;
    send(pointer(1, 100, 100, 1));
    EXPECT_FALSE(p.valid);  // stays cleared
}

TEST_F(GlueTest, LayoutChangeInvalidatesAMovedPress) {
    send(open_control());
    send(pointer(0, 0, 0, 1));
    send(pointer(1, 50, 0, 1));
    EXPECT_TRUE(glue().mouse_press.valid);
    // The element under the pointer stays the same; the new layout generation alone makes the
    // moved press invalid.
    script.generation = 1;
    send(pointer(1, 60, 0, 1));
    EXPECT_FALSE(glue().mouse_press.valid);
}

// Touch and mouse draw ids from one counter, so the touch gets 1 and the mouse 2. A right-button
// press is a context press and is not valid. Phase 3 ends a press and sets its id back to 0.
TEST_F(GlueTest, PressIdsCountAcrossPointerClasses) {
    send(open_control());
    send(pointer(0, 0, 0, 0));
    EXPECT_EQ(glue().touch_press.id, 1u);
    send(pointer(0, 0, 0, 1, 2));
    EXPECT_EQ(glue().mouse_press.id, 2u);
    EXPECT_TRUE(glue().mouse_press.context);
    EXPECT_FALSE(glue().mouse_press.valid);
    send(pointer(3, 0, 0, 0));
    EXPECT_FALSE(glue().touch_press.active);
    EXPECT_EQ(glue().touch_press.id, 0u);
    send(pointer(4, 0, 0, 1));  // a phase above 3 leaves the press alone
    EXPECT_TRUE(glue().mouse_press.active);
}

struct ContextMenuTest : GlueTest {
    void SetUp() override {
        GlueTest::SetUp();
        // The fake renderer answers a right-button press with a context menu and a left-button
        // release with a click, both marked as mouse events.
        script.on_input = [](const remote::PointerInput& p, Outgoing& out) {
            if (p.phase == 0 && p.mouse == 1 && p.button == 2)
                out.messages.push_back(event_message("contextmenu", "mouse"));
            if (p.phase == 2 && p.mouse == 1 && p.button == 0)
                out.messages.push_back(event_message("click", "mouse"));
        };
        open_ready();
    }
};

// The menu made on the press is held back from the engine. A control carrying another press's id
// leaves it held, the right id lets it out once, and a repeat finds nothing left.
TEST_F(ContextMenuTest, RightButtonMenuWaitsForTheRelease) {
    send(pointer(0, 1, 1, 1, 2));
    EXPECT_TRUE(engine_texts().empty());
    ASSERT_EQ(glue().mouse_press.held.size(), 1u);
    uint64_t id = glue().mouse_press.id;
    send(press_control(2, id + 1));
    EXPECT_TRUE(engine_texts().empty());
    send(press_control(2, id));
    std::vector<std::string> texts = engine_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("contextmenu"), std::string::npos);
    send(press_control(2, id));  // taken: nothing twice
    EXPECT_TRUE(engine_texts().empty());
}

// The id is saved before the release, which ends the press and discards its held menu. A control
// that comes late with that id must deliver nothing.
TEST_F(ContextMenuTest, HeldMenuIsDroppedWhenThePressEnds) {
    send(pointer(0, 1, 1, 1, 2));
    uint64_t id = glue().mouse_press.id;
    send(pointer(2, 1, 1, 1, 2));
    send(press_control(2, id));
    EXPECT_TRUE(engine_texts().empty());
    EXPECT_TRUE(glue().mouse_press.held.empty());
}

// The tag, control 0x46 with the press id, has to come ahead of the click text in the log. Both
// come from the release, so the id is read beforehand.
TEST_F(ContextMenuTest, ClickOfAPressIsTaggedBeforeItReachesTheEngine) {
    send(pointer(0, 1, 1, 1, 0));
    uint64_t id = glue().mouse_press.id;
    send(pointer(2, 1, 1, 1, 0));
    std::vector<std::string> entries = log.take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "bin:" + hex(control(0x46, u64_bytes(id))));
    EXPECT_NE(entries[1].find("\"click\""), std::string::npos);
}

TEST_F(ContextMenuTest, ContextPressGivesNoClickTag) {
    // This replaces the fixture's handler so that the release of the right button yields a click,
    // which must pass without a tag.
    script.on_input = [](const remote::PointerInput& p, Outgoing& out) {
        if (p.phase == 2) out.messages.push_back(event_message("click", "mouse"));
    };
    send(pointer(0, 1, 1, 1, 2));
    send(pointer(2, 1, 1, 1, 2));
    for (const std::string& e : log.take()) EXPECT_EQ(e.rfind("bin:", 0), std::string::npos) << e;
}

TEST_F(ContextMenuTest, TouchMenusFromFramesWaitForTheRelease) {
    // Every frame yields one menu for touch and one for mouse. Only the touch menu belongs to the
    // active touch press, so the mouse menu must always go through.
    script.on_frame = [] {
        std::vector<json::JsonValue> list;
        list.push_back(event_message("contextmenu", "touch"));
        list.push_back(event_message("contextmenu", "mouse"));
        return list;
    };
    send(pointer(0, 1, 1, 0));
    uint64_t id = glue().touch_press.id;
    send(tick(1, 1));
    EXPECT_EQ(glue().touch_press.held.size(), 1u);
    EXPECT_EQ(engine_texts().size(), 1u);  // the mouse menu goes on
    send(press_control(3, id));            // release once: the next capture is skipped
    EXPECT_EQ(engine_texts().size(), 1u);
    // Control 3 let the held menu out and marked the next one to be passed on. This tick therefore
    // delivers both menus and uses the mark up; the tick after it holds the touch menu again.
    send(tick(1, 1));
    EXPECT_TRUE(glue().touch_press.held.empty());
    EXPECT_FALSE(glue().touch_press.skip_next_capture);
    EXPECT_EQ(engine_texts().size(), 2u);
    send(tick(1, 1));
    EXPECT_EQ(glue().touch_press.held.size(), 1u);
    EXPECT_EQ(engine_texts().size(), 1u);
    send(press_control(4, id + 1));
    EXPECT_TRUE(engine_texts().empty());
    // Control 4 also releases the held menu but leaves no mark for the next one.
    send(press_control(4, id));
    EXPECT_EQ(engine_texts().size(), 1u);
    EXPECT_FALSE(glue().touch_press.skip_next_capture);
}

// Two requests before a tick lead to one frame message, carrying the clock's time. The tick clears
// the request, so a second tick still runs but tells the widget nothing.
TEST_F(GlueTest, FrameTickRunsTheFrameAndTellsTheWidget) {
    open_ready();
    sink->host_message(R"({"type":"requestFrame"})");
    sink->host_message(R"({"type":"requestFrame"})");
    EXPECT_TRUE(script.renderer->frame_requested);
    script.ops.clear();
    send(tick(1, 2, 9));
    EXPECT_EQ(std::vector<std::string>(script.ops.begin(), script.ops.begin() + 2),
              (std::vector<std::string>{"frame 9", "send frame 2"}));
    EXPECT_FALSE(script.renderer->frame_requested);
    EXPECT_EQ(engine_texts(), std::vector<std::string>{R"({"type":"frame","time":1234.5})"});
    send(tick(1, 2, 10));
    EXPECT_TRUE(engine_texts().empty());
}

TEST_F(GlueTest, AFrozenWidgetIsNotToldOfAFrame) {
    open_ready();
    sink->host_message(R"({"type":"requestFrame"})");
    sink->host_message(R"({"type":"frozen"})");
    // Discards what was delivered so far, so the last check sees only what the tick causes.
    engine_texts();
    send(tick(1, 2, 9));
    EXPECT_TRUE(engine_texts().empty());
}

// With run at 0 no frame runs. Mode 0 just sends the frame, while mode 1 starts with the viewport
// query, whose message reaches the engine.
TEST_F(GlueTest, TickWithoutRunSendsTheFrameByModeOnly) {
    open_ready();
    send(tick(0, 0, 77));
    EXPECT_EQ(script.ops, (std::vector<std::string>{"send frame 0", "refresh cursor"}));
    // The frame carries the tick's id also when no frame ran.
    EXPECT_EQ(script.sent_frame_ids, std::vector<uint64_t>{77});
    script.ops.clear();
    send(tick(0, 1));
    EXPECT_EQ(script.ops[0], "viewport query");
    EXPECT_EQ(engine_texts(), std::vector<std::string>{R"({"type":"viewport"})"});
}

}  // namespace
}  // namespace glue::testing
