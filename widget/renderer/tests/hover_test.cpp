/*
 * Checks which boundary and move events the mouse raises as it passes over the nodes of the
 * fixture's page. Tests call hover() with a point, and the renderer compares the node found there
 * with the hover target it kept from the call before, so the order of the calls matters. The
 * events are compared as one summary text, which fixes their order as well: enter events run from
 * the outermost node inwards, leave events from the innermost outwards. Later tests cover the
 * layout's hover state, a removed node and a frozen page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vireolay/string_id/string_table.h"
#include "widget/renderer/tests/input_fixture.h"

namespace renderer::testing {
namespace {

struct Hover : InputFixture {};

// One mouse position; a nonzero `left` means that the mouse has left the widget, whatever x and y
// say.
struct HoverStep {
    double x, y;
    uint32_t left = 0;
};

TEST_F(Hover, BoundaryEventsFollowTheNodeUnderTheMouse) {
    const struct {
        const char* name;
        std::vector<HoverStep> steps;
        std::string expected;  // the summary of the last step
    } cases[] = {
        {"from outside onto a nested node",
         {{50, 25}},
         "pointerover@2 mouseover@2 pointerenter@1000 mouseenter@1000 pointerenter@1 mouseenter@1 "
         "pointerenter@2 "
         "mouseenter@2 pointermove@2 mousemove@2"},
        {"from a child to its parent",
         {{50, 25}, {150, 75}},
         "pointerout@2 mouseout@2 pointerleave@2 mouseleave@2 pointerover@1 mouseover@1 "
         "pointermove@1 "
         "mousemove@1"},
        {"from a parent into its child",
         {{150, 75}, {50, 25}},
         "pointerout@1 mouseout@1 pointerover@2 mouseover@2 pointerenter@2 mouseenter@2 "
         "pointermove@2 "
         "mousemove@2"},
        {"between siblings' subtrees",
         {{50, 25}, {50, 150}},
         "pointerout@2 mouseout@2 pointerleave@2 mouseleave@2 pointerleave@1 mouseleave@1 "
         "pointerover@3 "
         "mouseover@3 pointerenter@3 mouseenter@3 pointermove@3 mousemove@3"},
        {"leaving the widget",
         {{50, 25}, {0, 0, 1}},
         "pointerout@2 mouseout@2 pointerleave@2 mouseleave@2 pointerleave@1 mouseleave@1 "
         "pointerleave@1000 "
         "mouseleave@1000"},
        {"the same node twice", {{50, 25}, {60, 30}}, "pointermove@2 mousemove@2"},
        {"leaving twice", {{50, 25}, {0, 0, 1}, {0, 0, 1}}, ""},
    };
    for (const auto& c : cases) {
        // A new renderer for each case, so the hover target of the case before is forgotten.
        SetUp();
        load();
        listen_all();
        glue::Outgoing out;
        // `out` is overwritten at each step: the earlier ones just set the hover target. From (50,
        // 25) to (150, 75) the mouse goes from #2 to its parent #1, which it never left, so #2
        // gets leave events and #1 gets no enter events.
        for (const HoverStep& step : c.steps) out = hover(step.x, step.y, step.left);
        EXPECT_EQ(summary(out), c.expected) << c.name;
    }
}

TEST_F(Hover, EventFieldsCarryRelatedNodeAndMovement) {
    load();
    listen_all();
    hover(150, 75);
    const glue::Outgoing out = hover(50, 25);
    std::vector<std::string> related;
    for (const json::JsonValue& m : out.messages) {
        const json::JsonValue& ev = *m.get("ev");
        related.push_back(string_of(ev, "type") + ":" +
                          std::to_string(static_cast<int>(number_of(ev, "relatedId"))));
        // The boundary events carry the movement too: 50 - 150 = -100.
        EXPECT_EQ(number_of(ev, "movementX"), -100) << to_text(ev);
        if (string_of(ev, "type").starts_with("pointer")) {
            EXPECT_EQ(number_of(ev, "pointerId"), 1);
            EXPECT_EQ(string_of(ev, "pointerType"), "mouse");
        }
        EXPECT_EQ(number_of(ev, "buttons"), 0);
    }
    // Each side names the other: the out events of #1 point to #2, the over and enter events of #2
    // to #1. The -1 of the moves is what number_of() gives for an absent field as well.
    EXPECT_EQ(related, (std::vector<std::string>{"pointerout:2", "mouseout:2", "pointerover:1",
                                                 "mouseover:1", "pointerenter:1", "mouseenter:1",
                                                 "pointermove:-1", "mousemove:-1"}));
    // The leaving events carry the last inside position and no movement.
    const glue::Outgoing left = hover(999, 999, 1);
    ASSERT_FALSE(left.messages.empty());
    const json::JsonValue& ev = *left.messages[0].get("ev");
    EXPECT_EQ(number_of(ev, "clientX"), 50);
    EXPECT_EQ(number_of(ev, "movementX"), 0);
    EXPECT_EQ(number_of(ev, "relatedId"), -1);
}

TEST_F(Hover, OnlyListenedTypesAreBuilt) {
    load();
    send(R"({"type":"listen","types":["mouseenter"]})");
    EXPECT_EQ(summary(hover(50, 25)), "mouseenter@1000 mouseenter@1 mouseenter@2");
    // Going from #2 to its parent enters nothing new, so there is nothing to send for a listener
    // of mouseenter.
    EXPECT_EQ(summary(hover(150, 75)), "");
}

TEST_F(Hover, HoverStateMovesInTheLayoutDocument) {
    load();
    const auto hovered = [&](int64_t node) {
        const vireolay::Element& e = r->layout.document()->at(r->layout.state.node_map.at(node));
        return std::find(e.states.begin(), e.states.end(), vireolay::names::kHover) !=
               e.states.end();
    };
    hover(50, 25);
    EXPECT_TRUE(hovered(2) && hovered(1));
    hover(50, 150);
    EXPECT_TRUE(hovered(3));
    EXPECT_FALSE(hovered(2) || hovered(1));
    hover(0, 0, 1);
    EXPECT_FALSE(hovered(3));
    EXPECT_EQ(r->events.hover_target, 0);
}

TEST_F(Hover, ARemovedNodeStillGetsItsOutEvents) {
    load();
    listen_all();
    hover(50, 25);
    shadow::testing::FakeRenderer fake;
    shadow::testing::apply(r->shadow, fake, R"([{"op":"rm","id":2}])");
    // With #2 gone from the shadow tree its ancestors can't be matched with those of #3. No leave
    // events are sent, and the body 1000 is entered again, unlike in the sibling case of the table
    // above.
    EXPECT_EQ(summary(hover(50, 150)),
              "pointerout@2 mouseout@2 pointerover@3 mouseover@3 pointerenter@1000 mouseenter@1000 "
              "pointerenter@3 "
              "mouseenter@3 pointermove@3 mousemove@3");
}

TEST_F(Hover, FrozenPageKeepsItsHoverState) {
    load();
    listen_all();
    hover(50, 25);
    r->shadow.freeze("stopped", false, r->tree_services());
    const double x = r->input.hover_x;
    EXPECT_EQ(summary(hover(50, 150)), "");
    // The position is kept along with the target: a frozen page does not even note where the mouse
    // went.
    EXPECT_EQ(r->input.hover_x, x);
    EXPECT_EQ(r->step_depth, 0);
}

}  // namespace
}  // namespace renderer::testing
