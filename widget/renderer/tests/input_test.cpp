/*
 * Tests how pointer input turns into events, gesture decisions, touch claims and text selection.
 * Input goes in through the fixture's pointer(), hover() and send(), and the results are read from
 * the messages sent or from the renderer's own state. Tables that need a fresh page call SetUp and
 * load again for each row, because pressed pointers, settings and selections outlive a single
 * message. The selection tests put a scripted client behind the renderer that measures plain
 * letters as 1 px wide, so in them an x position can be read directly as a text offset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/string_id/string_table.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/endpoint.h"
#include "widget/renderer/tests/input_fixture.h"

namespace renderer::testing {
namespace {

struct Input : InputFixture {};

TEST_F(Input, ElementAtPointFindsTheNodeAndItsRectangle) {
    load();
    const struct {
        double x, y;
        uint64_t node;
        float rect[4];
    } cases[] = {
        {50, 25, 2, {0, 0, 100, 50}},
        {150, 75, 1, {0, 0, 200, 100}},
        {50, 150, 3, {0, 100, 200, 100}},
    };
    for (const auto& c : cases) {
        // Filled with 9s so that a rectangle left unwritten can't pass for a result.
        Rect out{9, 9, 9, 9};
        EXPECT_EQ(element_at_point(*r, &out, c.x, c.y), static_cast<int64_t>(c.node))
            << c.x << "," << c.y;
        const float rect[4] = {out.x, out.y, out.width, out.height};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], c.rect[i]) << c.node << " " << i;
    }
    // Without a document there is nothing to hit, and the lookup answers 0, the value for no node.
    r->layout.container.release_document_fonts(r->layout.state.document);
    EXPECT_EQ(element_at(*r, 50, 25), 0u);
}

TEST_F(Input, PointerEventsNoneIsLookedThrough) {
    // #2 still covers the point but steps aside, so the hit goes to its parent #1.
    load("#i{pointer-events:none}");
    EXPECT_EQ(element_at(*r, 50, 25), 1u);
}

// One pointer message of a sequence, `after` ms after the previous one;
// phase 9 stands for the frame run's hold completion.
struct Step {
    uint32_t phase;
    double x, y;
    // Added to the clock before the step is carried out, so it is the gap in front of this step.
    double after = 0;
    bool mouse = false;
    uint32_t button = 0;
    uint32_t id = 1;
};

// One row of the table. `steps` and `expected` run in parallel; an empty summary means that the
// step must send nothing.
struct Sequence {
    const char* name;
    const char* css;
    const char* settings;  // one JSON message, or ""
    std::vector<Step> steps;
    std::vector<std::string> expected;  // one summary per step
};

// Not handed to pointer(), where a phase above 2 would count as a cancel; the loop below catches
// it and completes the hold instead.
constexpr uint32_t kHold = 9;

// Several rows sit on either side of a limit. A press 250 ms after the last release and 20 px away
// makes a second click; 301 ms or 41 px does not. A hold is decided at 500 ms, not at 499. A drag
// of 11 px is decided at once, while a mouse move of 7 px both ways, about 9.9 px, is still inside
// the slop.
TEST_F(Input, PointerSequencesGiveTheirEventsAndDecisions) {
    // Lets the bubble around the widget take gestures. When it takes one, the page gets a
    // pointercancel and the bubble message names the gesture and the action; later steps of that
    // press then send nothing. Without this setting the press stays with the page.
    const char* bubble = R"({"type":"arbitrate","bubble":true})";
    // A press 10 px from the edge counts as an edge press and goes back, even where touch-action
    // claims the horizontal drag. At a width of 300 with right to left, x = 290 is that edge, and
    // x = 10 gives a plain swipe. If press and release hit different nodes, the click goes to the
    // inner one when one holds the other: #1 then #2 gives click@2, as does #2 then #1. Between #2
    // and #3 there is none.
    const Sequence cases[] = {
        {"touch tap",
         "",
         "",
         {{0, 50, 25}, {2, 52, 27, 200}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1"}},
        {"double tap",
         "",
         "",
         {{0, 50, 25}, {2, 50, 25, 100}, {0, 70, 30, 250}, {2, 70, 30, 100}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1",
          "gesture: pointerdown@2+u mousedown@2+u",
          "pointerup@2 mouseup@2 click@2/2 dblclick@2/2"}},
        {"second tap too late",
         "",
         "",
         {{0, 50, 25}, {2, 50, 25, 100}, {0, 50, 25, 301}, {2, 50, 25, 100}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1",
          "gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1"}},
        {"second tap too far",
         "",
         "",
         {{0, 10, 25}, {2, 10, 25, 100}, {0, 51, 25, 100}, {2, 51, 25, 100}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1",
          "gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1"}},
        {"hold goes to the bubble",
         "",
         bubble,
         {{0, 50, 25}, {kHold, 0, 0, 499}, {kHold, 0, 0, 1}, {2, 50, 25, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u", "", "pointercancel@2 bubble:hold/menu", ""}},
        {"hold kept with touch-action none",
         "#i{touch-action:none}",
         bubble,
         {{0, 50, 25}, {kHold, 0, 0, 500}, {2, 50, 25, 10}},
         {"gesture:xh pointerdown@2+u mousedown@2+u", "contextmenu@2", "pointerup@2 mouseup@2"}},
        {"hold at the release",
         "",
         bubble,
         {{0, 50, 25}, {2, 50, 25, 600}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointercancel@2 bubble:hold/menu"}},
        {"vertical drag scrolls whatever the claims",
         "#i{touch-action:none}",
         bubble,
         {{0, 50, 25}, {1, 50, 36, 10}, {2, 50, 40, 10}},
         {"gesture:xh pointerdown@2+u mousedown@2+u",
          "pointermove@2 mousemove@2 pointercancel@2 bubble:drag-y/scroll", ""}},
        {"horizontal drag swipes",
         "",
         bubble,
         {{0, 50, 25}, {1, 61, 25, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u",
          "pointermove@2 mousemove@2 pointercancel@2 bubble:drag-x/swipe"}},
        {"horizontal drag from the edge goes back",
         "",
         bubble,
         {{0, 10, 25}, {1, 21, 25, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u",
          "pointermove@2 mousemove@2 pointercancel@2 bubble:drag-x/back/edge"}},
        {"claimed horizontal drag stays",
         "#i{touch-action:pan-y}",
         bubble,
         {{0, 50, 25}, {1, 61, 25, 10}, {1, 70, 25, 10}, {2, 70, 25, 10}},
         {"gesture:x pointerdown@2+u mousedown@2+u", "pointermove@2 mousemove@2",
          "pointermove@2 mousemove@2", "pointerup@2 mouseup@2"}},
        {"edge press claims nothing",
         "#i{touch-action:pan-y}",
         bubble,
         {{0, 10, 25}, {1, 21, 25, 10}},
         {"gesture:x pointerdown@2+u mousedown@2+u",
          "pointermove@2 mousemove@2 pointercancel@2 bubble:drag-x/back/edge"}},
        {"right to left: the right edge",
         "",
         R"({"type":"arbitrate","bubble":true,"rtl":true})",
         {{0, 290, 150}, {1, 279, 150, 10}, {0, 10, 25, 10}, {1, 21, 25, 10}},
         {"gesture: pointerdown@1000+u mousedown@1000+u",
          "pointermove@1000 mousemove@1000 pointercancel@1000 bubble:drag-x/back/edge",
          "gesture: pointerdown@2+u mousedown@2+u",
          "pointermove@2 mousemove@2 pointercancel@2 bubble:drag-x/swipe"}},
        {"without the bubble every press stays",
         "",
         "",
         {{0, 50, 25}, {1, 50, 40, 10}, {2, 50, 40, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointermove@2 mousemove@2",
          "pointerup@2 mouseup@2"}},
        {"mouse moves inside the slop raise nothing",
         "",
         bubble,
         {{0, 50, 25, 0, true},
          {1, 57, 32, 10, true},
          {1, 150, 75, 10, true},
          {1, 160, 75, 10, true},
          {2, 160, 75, 10, true}},
         {"gesture: pointerdown@2 mousedown@2", "", "pointermove@1 mousemove@1",
          "pointermove@1 mousemove@1", "pointerup@1 mouseup@1 click@2/1"}},
        {"click goes to the inner node",
         "",
         "",
         {{0, 150, 75, 0, true}, {2, 50, 25, 10, true}},
         {"gesture: pointerdown@1 mousedown@1", "pointerup@2 mouseup@2 click@2/1"}},
        {"no click between unrelated nodes",
         "",
         "",
         {{0, 50, 25, 0, true}, {2, 50, 150, 10, true}},
         {"gesture: pointerdown@2 mousedown@2", "pointerup@3 mouseup@3"}},
        {"touch up elsewhere goes to the down target",
         "",
         "",
         {{0, 50, 25}, {2, 52, 26, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointerup@2 mouseup@2 click@2/1"}},
        {"right button with claims: menu at once",
         "#i{touch-action:none}",
         bubble,
         {{0, 50, 25, 0, true, 2}, {2, 50, 25, 10, true, 2}},
         {"gesture:xh pointerdown@2 mousedown@2 contextmenu@2", "pointerup@2 mouseup@2"}},
        {"right button without claims: menu-click for the bubble",
         "",
         bubble,
         {{0, 50, 25, 0, true, 2}, {2, 50, 25, 10, true, 2}},
         {"gesture: pointerdown@2 mousedown@2 pointercancel@2 bubble:menu-click/menu", ""}},
        {"cancel",
         "",
         "",
         {{0, 50, 25}, {3, 50, 25, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointercancel@2"}},
        {"any phase above 2 cancels",
         "",
         "",
         {{0, 50, 25}, {77, 50, 25, 10}, {2, 50, 25, 10}},
         {"gesture: pointerdown@2+u mousedown@2+u", "pointercancel@2", ""}},
        {"unknown pointers raise nothing",
         "",
         "",
         {{1, 50, 25, 0, false, 0, 5}, {2, 50, 25, 0, false, 0, 5}},
         {"", ""}},
        {"touch emulation reports the mouse as touch",
         "",
         R"({"type":"arbitrate","bubble":true,"touch":true})",
         {{0, 50, 25, 0, true}, {1, 50, 40, 10, true}},
         {"gesture: pointerdown@2 mousedown@2",
          "pointermove@2 mousemove@2 pointercancel@2 bubble:drag-y/scroll"}},
    };
    for (const Sequence& c : cases) {
        // The clock keeps running from case to case, which does no harm because the decisions rest
        // on differences between times.
        SetUp();
        load(c.css);
        listen_all();
        // An empty text is not valid JSON and would fail in message(), so it is left out.
        if (*c.settings) send(c.settings);
        // Ends the test on a mismatch, since the loop indexes `expected` by the number of the
        // step.
        ASSERT_EQ(c.steps.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            clock_ms += s.after;
            glue::Outgoing out;
            if (s.phase == kHold) {
                // Called directly, without a frame, so the moves still held are flushed here as
                // pointer() does for the other phases.
                r->services().complete_hold(*r, out);
                events::flush_pending_moves(r->events, out.messages);
            } else {
                out = pointer(s.phase, s.x, s.y, s.id, s.mouse, s.button);
            }
            EXPECT_EQ(summary(out), c.expected[i]) << c.name << ", step " << i;
        }
    }
}

TEST_F(Input, GestureMessageAndEventFields) {
    load("#i{touch-action:pan-y}");
    listen_all();
    const glue::Outgoing down = pointer(0, 30, 20, 7, false);
    // The gesture message comes first, then pointerdown and mousedown. pan-y leaves the horizontal
    // direction to the page, hence "x" is true and the hold is not claimed.
    ASSERT_EQ(down.messages.size(), 3u);
    EXPECT_EQ(to_text(down.messages[0]),
              R"({"type":"gesture","wants":false,"x":true,"y":false,"hold":false})");
    const json::JsonValue& ev = *down.messages[1].get("ev");
    EXPECT_EQ(number_of(ev, "pointerId"), 9);  // a touch pointer's id plus 2
    EXPECT_EQ(string_of(ev, "pointerType"), "touch");
    EXPECT_EQ(number_of(ev, "offsetX"), 30);
    EXPECT_EQ(number_of(ev, "buttons"), 1);
    // The count goes by pointers that are down, not by press messages: a second press of id 7
    // leaves it at 1.
    EXPECT_EQ(r->input.pointer_presses, 1u);
    pointer(0, 30, 20, 7, false);  // the same id again replaces its record
    EXPECT_EQ(r->input.pointer_presses, 1u);
    const glue::Outgoing moved = pointer(1, 45, 20, 7, false);
    const json::JsonValue& move = *moved.messages[0].get("ev");
    EXPECT_EQ(string_of(move, "type"), "pointermove");
    // 45 - 30 = 15, measured from the press, which is the last position known for this pointer.
    EXPECT_EQ(number_of(move, "movementX"), 15);
    EXPECT_EQ(number_of(move, "button"), 0);
    const glue::Outgoing up = pointer(2, 45, 20, 7, false);
    // The release already reports no button as held.
    EXPECT_EQ(number_of(*up.messages[0].get("ev"), "buttons"), 0);
}

TEST_F(Input, CaptureTakesThePointerEvents) {
    load();
    listen_all();
    pointer(0, 50, 25, 1, true);
    glue::Outgoing ignored;
    // Captures the pointer for #3 while the mouse is over other nodes. The pointer events go to
    // #3, the mouse events stay with the node under the mouse, and the click ignores the capture:
    // pressed on #2 and released over #1, it goes to #2.
    set_pointer_capture(*r, r->events.pointers.at(1), 3, ignored);
    EXPECT_EQ(summary(pointer(1, 150, 75, 1, true)), "pointermove@3 mousemove@1");
    EXPECT_EQ(summary(pointer(2, 150, 75, 1, true)), "pointerup@3 mouseup@1 click@2/1");
    // A capture on a node that has left the layout is released first.
    pointer(0, 50, 25, 1, true);
    // Node 99 is not in the layout. The next move falls back to the node under the mouse, and the
    // record's capture is 0 again.
    set_pointer_capture(*r, r->events.pointers.at(1), 99, ignored);
    EXPECT_EQ(summary(pointer(1, 150, 75, 1, true)), "pointermove@1 mousemove@1");
    EXPECT_EQ(r->events.pointers.at(1).capture, 0);
}

TEST_F(Input, PressStateFollowsButtonZero) {
    load();
    // Looks the node up in the layout document, where the style states live; the node must be in
    // the map or at() throws.
    const auto active = [&](int64_t node) {
        const vireolay::Element& e = r->layout.document()->at(r->layout.state.node_map.at(node));
        return std::find(e.states.begin(), e.states.end(), vireolay::names::kActive) !=
               e.states.end();
    };
    pointer(0, 50, 25, 1, true);
    // The state covers the pressed node and its ancestors up to the body, but not the sibling #3.
    EXPECT_TRUE(active(2) && active(1) && active(1000));
    EXPECT_FALSE(active(3));
    pointer(2, 50, 25, 1, true);
    EXPECT_FALSE(active(2) || active(1) || active(1000));
    // Button 2 presses as well but does not make the node active.
    pointer(0, 50, 25, 1, true, 2);
    EXPECT_FALSE(active(2));
}

TEST_F(Input, FrozenPageTakesNoInput) {
    load();
    listen_all();
    pointer(0, 50, 25);
    r->shadow.freeze("stopped", false, r->tree_services());
    ASSERT_TRUE(r->shadow.frozen());
    // Neither the release of pointer 1 nor the press of pointer 2 may touch the records: one isn't
    // removed, the other isn't added.
    const size_t pointers = r->events.pointers.size();
    EXPECT_EQ(summary(pointer(2, 50, 25)), "");
    EXPECT_EQ(summary(pointer(0, 50, 25, 2)), "");
    EXPECT_EQ(r->events.pointers.size(), pointers);
    // The probe works on a frozen page but claims nothing, although it sends no message that could
    // be dropped.
    const glue::ClaimFlags none = r->claims_at(50, 25);
    EXPECT_EQ(none.horizontal + none.hold, 0);
    EXPECT_EQ(r->step_depth, 0);
}

// The tokens are matched as words, not as exact list entries. In "pan-x-foo" the hyphen ends the
// word, so it matches; "pan-xy" and "xpan-x" run on with letters and do not. "pan-y" alone gives
// no horizontal pan.
TEST(TouchAction, HorizontalPanTokens) {
    const struct {
        const char* value;
        bool pan;
    } cases[] = {
        {"pan-x", true},     {"pan-left", true}, {"pan-right", true},   {"pan-left pan-y", true},
        {"pan-x-foo", true}, {"pan-y", false},   {"pinch-zoom", false}, {"pan-xy", false},
        {"xpan-x", false},   {"", false},        {"pan-", false},       {"pan-y pan-right", true},
    };
    for (const auto& c : cases) EXPECT_EQ(has_horizontal_pan(c.value), c.pan) << c.value;
}

// The claims are listed as horizontal, vertical, hold. The walk goes from the node up through its
// ancestors: pan-y on #1 claims the horizontal direction for a press on #2 even though #2 itself
// allows both. A touchstart key on #2 is enough without any touch-action, while the keys 2:click
// and 1:pointerdown give #2 nothing. Value matching ignores case and surrounding blanks. An
// unknown node has no claims.
TEST_F(Input, TouchClaimsFromKeysAndTouchAction) {
    const struct {
        const char* css;
        const char* keys;
        uint64_t node;
        TouchClaims claims;
    } cases[] = {
        {"", "", 2, {}},
        {"#i{touch-action:pan-y}", "", 2, {true, false, false}},
        {"#i{touch-action:pan-x pan-y} #o{touch-action:pan-y}", "", 2, {true, false, false}},
        {"#i{touch-action:pan-x pan-y}", "", 2, {}},
        {"#i{touch-action: None }", "", 2, {true, false, true}},
        {"#i{touch-action:manipulation} #o{touch-action:auto}", "", 2, {}},
        {"#i{touch-action:pan-x}", R"(["2:pointerdown"])", 2, {true, false, false}},
        {"", R"(["2:touchstart"])", 2, {true, false, false}},
        {"", R"(["2:click","1:pointerdown"])", 2, {}},
        // "none" ends the walk; nothing above it is read.
        {"#i{touch-action:none} #o{touch-action:pan-x}", "", 2, {true, false, true}},
        {"#o{touch-action:none}", "", 2, {true, false, true}},
        {"#o{touch-action:none}", "", 3, {}},
        {"#o{touch-action:none}", "", 424242, {}},
        // Outside every node the walk starts at the root, which carries no
        // node id and so no element of its own.
        {"body{touch-action:none}", "", 0, {}},
        {"body{touch-action:none}", "", 1000, {true, false, true}},
    };
    for (const auto& c : cases) {
        SetUp();
        load(c.css);
        if (*c.keys) send(std::string(R"({"type":"preventDefault","keys":)") + c.keys + "}");
        EXPECT_EQ(touch_claims(*r, c.node), c.claims)
            << c.css << " " << c.keys << " node " << c.node;
    }
    SetUp();
    load("#i{touch-action:none}");
    // The same answer by point instead of by node: (50, 25) lies in #2 with its "none", and (50,
    // 150) lies in #3, which has no touch-action.
    const glue::ClaimFlags probe = r->claims_at(50, 25);
    EXPECT_EQ(probe.horizontal, 1);
    EXPECT_EQ(probe.vertical, 0);
    EXPECT_EQ(probe.hold, 1);
    EXPECT_EQ(r->claims_at(50, 150).hold, 0);
}

// The rows share one renderer, so the second message has to switch off what the first switched on:
// each message replaces the settings as a whole. Touch counts only together with the bubble, and
// values that are not booleans read as false.
TEST_F(Input, ArbitrationSettings) {
    const struct {
        const char* message;
        bool bubble, touch, rtl;
    } cases[] = {
        {R"({"type":"arbitrate","bubble":true,"touch":true,"rtl":true})", true, true, true},
        {R"({"type":"arbitrate","bubble":false,"touch":true})", false, false, false},
        {R"({"type":"arbitrate","bubble":1,"rtl":"yes"})", false, false, false},
    };
    for (const auto& c : cases) {
        send(c.message);
        EXPECT_EQ(r->input.arbitration.bubble, c.bubble) << c.message;
        EXPECT_EQ(r->input.arbitration.touch, c.touch) << c.message;
        EXPECT_EQ(r->input.arbitration.rtl, c.rtl) << c.message;
    }
    // The number 5 is skipped, the repeated key is stored once, and a negative id is kept as it
    // stands.
    send(R"({"type":"preventDefault","keys":["1:click",5,"1:click","-3:pointerdown"]})");
    EXPECT_EQ(r->input.prevent_keys,
              (std::unordered_set<std::string>{"1:click", "-3:pointerdown"}));
    // Without a key list the old keys are dropped rather than kept.
    send(R"({"type":"preventDefault"})");
    EXPECT_TRUE(r->input.prevent_keys.empty());
}

TEST_F(Input, SummaryClickTogglesItsDetails) {
    // Details 10 holds summary 11, which holds span 12, and then a second summary 13. The clicks
    // below go to the span, so the default action has to climb from it to the summary and on to
    // the details.
    const char* ops = R"({"op":"el","id":10,"tag":"details"},{"op":"ins","id":10,"parent":1000},
        {"op":"el","id":11,"tag":"summary"},{"op":"ins","id":11,"parent":10},
        {"op":"el","id":12,"tag":"span"},{"op":"ins","id":12,"parent":11},
        {"op":"el","id":13,"tag":"summary"},{"op":"ins","id":13,"parent":10})";
    load("", ops);
    const auto open = [&] {
        return r->shadow.live_node(r->shadow.find(10).index).attribute("open") != nullptr;
    };
    // Performs the default action without a click event around it and returns the toggle event, or
    // "" when nothing was sent. The owed step is cleared first, so a step owed afterwards comes
    // from the toggle.
    const auto toggled = [&](uint64_t node) {
        glue::Outgoing out;
        r->set_step_owed(false);
        click_default_action(*r, node, out);
        return out.messages.empty() ? std::string() : to_text(*out.messages[0].get("ev"));
    };
    EXPECT_EQ(toggled(12), R"({"type":"toggle","targetId":10,"open":true})");
    EXPECT_TRUE(open());
    EXPECT_TRUE(r->step_owed());
    EXPECT_EQ(toggled(12), R"({"type":"toggle","targetId":10,"open":false})");
    EXPECT_FALSE(open());
    EXPECT_EQ(toggled(13), "");  // the second summary
    EXPECT_FALSE(open());
    // The key names the clicked node 12, not the summary that would react, and this stops the
    // toggle.
    send(R"({"type":"preventDefault","keys":["12:click"]})");
    EXPECT_EQ(toggled(12), "");
    EXPECT_FALSE(open());
}

TEST_F(Input, GestureAnswerCarriesCursorAndClaims) {
    load("#i{cursor: Pointer ; touch-action:none}");
    glue::Outgoing out = pointer(0, 50, 25, 1, true);
    // The answer to a press carries the claims. The cursor is still "auto" because the press did
    // not go through the hover update, from which the cursor is taken.
    r->send_gesture_claims(out);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].claims.has_value());
    EXPECT_EQ(answers[0].claims->horizontal, 1);
    EXPECT_EQ(answers[0].claims->hold, 1);
    EXPECT_EQ(answers[0].cursor, "auto");
    glue::Outgoing hovered = hover(50, 25);
    r->send_gesture_claims(hovered);
    ASSERT_EQ(answers.size(), 2u);
    // The claims went out with the answer to the press and aren't repeated for a hover. The cursor
    // now comes from #2, trimmed and in lower case.
    EXPECT_FALSE(answers[1].claims.has_value());
    EXPECT_EQ(answers[1].cursor, "pointer");
    EXPECT_EQ(r->cursor_at(), "pointer");
}

}  // namespace
}  // namespace renderer::testing

namespace renderer::testing {
namespace {

TEST_F(InputFixture, InputSettlesAnOwedStepAndHandsOverImageDiagnostics) {
    int builds = 0;
    // Replaced after the renderer was made and still effective, since the renderer shares this
    // services object. The stub counts and builds nothing, so the layout made by load() stays in
    // place for the hit test.
    services->full_build = [&](Renderer&, bool) { ++builds; };
    load();
    listen_all();
    r->set_step_owed(true);
    r->layout.container.report_image_problem("image refused");
    const glue::Outgoing down = pointer(0, 50, 25, 1, true);
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(r->step_owed());
    // The owed step is settled before the press is handled, so its size report leads and the
    // events follow. The image problem is handed over last, as a violation.
    EXPECT_EQ(summary(down), "size gesture: pointerdown@2 mousedown@2 violation");
    r->layout.container.report_image_problem("another");
    // The moves wait for coalescing; the fixture flushes them last.
    EXPECT_EQ(summary(hover(150, 150)),
              "pointerover@3 mouseover@3 pointerenter@1000 mouseenter@1000 pointerenter@3 "
              "mouseenter@3 violation pointermove@3 mousemove@3");
    EXPECT_EQ(r->step_depth, 0);
}

}  // namespace
}  // namespace renderer::testing

namespace renderer::testing {
namespace {

// Text measured by a client that gives every byte 1 px ('W' and 'm' 3 px).
struct Selection : InputFixture {
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();

    void load_text(std::string_view css, std::string_view text = "abcdef") {
        // The channel has to be there before load(), because the layout measures the text through
        // it.
        r->layout.container.remote =
            std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
        // Puts the text as node 20 into #3. It is inserted into JSON as it is, so it must not hold
        // quotes or backslashes.
        load(css, std::string(R"({"op":"text","id":20,"data":")") + std::string(text) +
                      R"("},{"op":"ins","id":20,"parent":3})");
    }
};

TEST_F(Selection, RunsCarryTheirNodeOffsetsAndBlocks) {
    load_text("#s{user-select:text}");
    const std::vector<SelectionRun>& runs = selection_runs(*r);
    ASSERT_EQ(runs.size(), 1u);
    // The run names the element #3 that holds the text, not the text node 20. Its y is 100 because
    // #3 starts below #1, and its width is 6 for six letters of 1 px.
    EXPECT_EQ(runs[0].node, 3u);
    EXPECT_EQ(runs[0].text, "abcdef");
    EXPECT_EQ(runs[0].x, 0);
    EXPECT_EQ(runs[0].y, 100);
    EXPECT_EQ(runs[0].width, 6);
    EXPECT_TRUE(runs[0].selectable);
    const std::vector<TextFragment> fragments = text_fragments(*r);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0].node_id, 3u);
}

TEST_F(Selection, CaretLandsOnTheNearestBoundary) {
    load_text("#s{user-select:text}", "abcdef");
    const struct {
        double x, y;
        uint32_t offset;
    } cases[] = {
        {2.4, 105, 2}, {2.6, 105, 3}, {2.5, 105, 2},  // halfway: the earlier boundary
        {-5, 105, 0},  {50, 105, 6},  {3, 400, 3},    // below the run: still the nearest run
    };
    for (const auto& c : cases) {
        const std::optional<CaretPosition> caret = caret_at_point(*r, c.x, c.y);
        ASSERT_TRUE(caret.has_value()) << c.x;
        EXPECT_EQ(caret->node, 3u) << c.x;
        EXPECT_EQ(caret->offset, c.offset) << c.x << "," << c.y;
    }
}

// A prefix is measured once per run, and a later layout that reproduces
// the run keeps what was measured. The prefixes are longer than the texts the container caches for
// itself, so each measurement the run does not keep is a request to the client.
TEST_F(Selection, PrefixWidthsAreMeasuredOncePerRun) {
    load_text("#s{user-select:text}", std::string(600, 'a'));
    // Asks for the runs again on each call, since a later layout may replace the list and a
    // reference kept from before could dangle.
    const auto measure = [&](size_t n) {
        const std::vector<SelectionRun>& runs = selection_runs(*r);
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? -1.0f : text_prefix_width(*r, runs[0], n);
    };
    // The layout measured the whole text.
    const size_t laid_out = client->measured.size();
    EXPECT_EQ(measure(300), 300);
    EXPECT_EQ(measure(300), 300);
    // Two calls for 300 bytes, one request: the second was answered from the run.
    EXPECT_EQ(client->measured.size(), laid_out + 1);

    // A later layout of the same page: the run comes back equal.
    ++r->layout.layout_count;
    EXPECT_EQ(measure(300), 300);
    EXPECT_EQ(client->measured.size(), laid_out + 1)
        << "the measured prefix was lost with the new run list";
    // A length not measured before still costs one request, so the results are kept by prefix
    // length.
    EXPECT_EQ(measure(400), 400);
    EXPECT_EQ(client->measured.size(), laid_out + 2);
}

// The caret maps the point back through the transform the run was last
// drawn under, and through its layer's current transform; a run drawn
// under a transform that cannot be inverted is never hit.
TEST_F(Selection, CaretFollowsTheTransformARunWasDrawnUnder) {
    // Stands in for the compositor: it knows layer 7, shifted right by 100, and no other.
    services->find_node = [](Renderer&, double, int64_t node) -> std::optional<Composited> {
        if (node != 7) return std::nullopt;
        Composited c;
        c.transform = Transform{{1, 0, 0, 1, 100, 0}};
        return c;
    };
    // Each point is mapped back before the nearest boundary is sought. Scaled by 2, (4.8, 210)
    // becomes (2.4, 105) and gives offset 2. Moved by 30, x = 32.6 becomes 2.6 and gives 3. In
    // layer 7, 102.4 becomes 2.4 and gives 2. An unknown layer adds no shift. Scaling by 0 has no
    // inverse, so there is no caret.
    const struct {
        const char* name;
        document::Matrix drawn;
        int64_t layer;
        double x, y;
        std::optional<uint32_t> offset;
    } cases[] = {
        {"page, scaled by 2", {2, 0, 0, 2, 0, 0}, 0, 4.8, 210, 2},
        {"page, moved right", {1, 0, 0, 1, 30, 0}, 0, 32.6, 105, 3},
        {"layer moved right", document::kIdentity, 7, 102.4, 105, 2},
        {"layer the compositor does not know", document::kIdentity, 8, 2.4, 105, 2},
        {"scaled to nothing", {0, 0, 0, 0, 0, 0}, 0, 2.4, 105, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load_text("#s{user-select:text}", "abcdef");
        r->frame.links_present = true;
        // A copy, because the list it comes from may be rebuilt by later calls.
        const SelectionRun run = selection_runs(*r).at(0);
        document::DisplayRecord push(document::DisplayRecordKind::PushTransform);
        push.transform = c.drawn;
        document::DisplayRecord text(document::DisplayRecordKind::Text);
        text.rect = {run.x, run.y, run.width, run.height};
        std::vector<document::DisplayRecord> list{
            push, text, document::DisplayRecord(document::DisplayRecordKind::PopTransform)};
        // Called for its side effect: while walking the list it notes the transform in force when
        // the run's text is drawn, and caret_at_point() uses that.
        draw_selection_highlight(*r, list, true, c.layer);
        EXPECT_EQ(list.size(), 3u);  // nothing is selected: nothing is drawn
        const std::optional<CaretPosition> caret = caret_at_point(*r, c.x, c.y);
        ASSERT_EQ(caret.has_value(), c.offset.has_value());
        if (caret) {
            EXPECT_EQ(caret->offset, *c.offset);
        }
    }
}

// A composition finds the drawn runs afresh: a run drawn under a transform
// that the next frame no longer draws maps the caret as laid out.
TEST_F(Selection, ARunThatLeftTheFrameNoLongerCountsAsDrawn) {
    install_selection_services(*services);
    load_text("#s{user-select:text}", "abcdef");
    r->frame.links_present = true;
    const SelectionRun run = selection_runs(*r).at(0);
    document::DisplayRecord push(document::DisplayRecordKind::PushTransform);
    push.transform = {2, 0, 0, 2, 0, 0};
    document::DisplayRecord text(document::DisplayRecordKind::Text);
    text.rect = {run.x, run.y, run.width, run.height};
    std::vector<document::DisplayRecord> drawn{
        push, text, document::DisplayRecord(document::DisplayRecordKind::PopTransform)};
    services->apply_link_pass(*r, drawn, 0);
    ASSERT_EQ(caret_at_point(*r, 4.8, 210)->offset, 2u) << "the caret follows the scaled run";

    ASSERT_TRUE(services->clear_link_found);
    // Forgets which runs the previous frame drew. The pass over the empty list then finds none, so
    // the run counts as not drawn.
    services->clear_link_found(*r);
    std::vector<document::DisplayRecord> empty;
    services->apply_link_pass(*r, empty, 0);
    // The point is given as laid out: 2.4 lies nearest to 2. With the old scale still in force it
    // would become 1.2 and give 1.
    const std::optional<CaretPosition> caret = caret_at_point(*r, 2.4, 105);
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->offset, 2u) << "the caret still maps through the transform of a frame before";
}

TEST_F(Selection, MouseDragSelectsText) {
    load_text("#s{user-select:text}");
    // Nothing listens here, so no press events are sent. The horizontal claim is there because the
    // drag now belongs to the selection. The anchor is set at the boundary nearest to 2.4, offset
    // 2.
    EXPECT_EQ(summary(pointer(0, 2.4, 105, 1, true)), "gesture:x");
    EXPECT_EQ(r->input.selection.anchor, (CaretPosition{3, 2}));
    // The press may have set the flag; it is cleared so that the check below covers the move.
    r->selection_changed = false;
    pointer(1, 4.6, 105, 1, true);
    EXPECT_EQ(r->input.selection.focus, (CaretPosition{3, 5}));
    EXPECT_TRUE(r->selection_changed);
    // Refreshes the renderer's text fragments, which the range below is worked out from.
    update_target_list(*r);
    const std::optional<FragmentRange> range =
        selection_range(r->text_fragments, r->input.selection);
    ASSERT_TRUE(range.has_value());
    // Anchor 2 and focus 5 enclose the letters at 2, 3 and 4 of "abcdef"; the focus itself is
    // exclusive.
    EXPECT_EQ(selection_text(r->text_fragments, *range), "cde");
    // The release ends the drag; the selection stays until the next press.
    pointer(2, 4.6, 105, 1, true);
    pointer(1, 1, 105, 1, true);
    EXPECT_EQ(r->input.selection.focus, (CaretPosition{3, 5}));
    // Tells whether there was a selection to clear, so the second call returns false.
    EXPECT_TRUE(clear_selection(*r));
    EXPECT_FALSE(clear_selection(*r));
}

// Four reasons to refuse: text is not selectable by default, "none" on #3 overrides the body's
// "text", a cancelable mousedown on an ancestor leaves the press to the page, and a touch does not
// select. In each the press claims nothing, and the selection keeps pointer -1 and an empty
// anchor.
TEST_F(Selection, NoSelectionWhereThePageForbidsIt) {
    const struct {
        const char* name;
        const char* css;
        const char* keys;
        bool mouse;
    } cases[] = {
        {"no user-select", "", "", true},
        {"user-select none below text", "body{user-select:text} #s{user-select:none}", "", true},
        {"a cancelable press on an ancestor", "#s{user-select:text}", R"(["1000:mousedown"])",
         true},
        {"a touch press", "#s{user-select:text}", "", false},
    };
    for (const auto& c : cases) {
        SetUp();
        load_text(c.css);
        if (*c.keys) send(std::string(R"({"type":"preventDefault","keys":)") + c.keys + "}");
        EXPECT_EQ(summary(pointer(0, 2.4, 105, 1, c.mouse)), "gesture:") << c.name;
        EXPECT_EQ(r->input.selection.pointer, -1) << c.name;
        EXPECT_EQ(r->input.selection.anchor, CaretPosition{}) << c.name;
    }
}

}  // namespace
}  // namespace renderer::testing

namespace renderer::testing {
namespace {

TEST_F(InputFixture, ClaimsProbeKeepsTheSizeReportOfTheStepItSettles) {
    load();
    glue::Outgoing first;
    // Reports the current size first, so the report awaited later comes from the changed height.
    r->report_viewport(first);
    r->content_height = 321;
    r->set_step_owed(true);
    // The probe returns claims and has no message list to put a report in. The size report of the
    // step it settles is therefore parked in `pending_reports` instead of being lost.
    r->claims_at(50, 25);
    EXPECT_FALSE(r->step_owed());
    ASSERT_EQ(r->pending_reports.size(), 1u);
    EXPECT_EQ(number_of(r->pending_reports[0], "height"), 321);
    EXPECT_EQ(r->step_depth, 0);
}

}  // namespace
}  // namespace renderer::testing
