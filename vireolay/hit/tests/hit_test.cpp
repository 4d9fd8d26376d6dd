/*
 * Checks hit testing, the hover state and element boxes on small pages that are built and laid out
 * in memory. A table holds the painting-order cases: a row gives a page, a point and the id
 * expected there, and one parameterised test takes each row through layout and then
 * hit::hit_test_item. The other tests call the interface directly for filters, hover changes, the
 * hover counter, the ancestor chain and boxes put together by hand. Layout has to come before a
 * hit, because the positions tested are what it leaves in the render tree. Container callbacks
 * reach the running fixture's log through a global pointer, so one fixture listens at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/hit/hit.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/tests/layout_fixture.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {
namespace {

using testing_support::TestContainer;

// What the container hears of the hover state.
struct HoverLog {
    // In call order, the element and the flag of each hover_changed call. From element_at_point,
    // flag 1 goes with the element being left and flag 0 with the state after the move.
    std::vector<std::pair<ElementId, uint8_t>> changes;
    std::string text;
};
// The callbacks are plain function pointers with no captures, so they find the log here. It is
// null whenever no HitTest exists, and the callbacks then record nothing.
HoverLog* g_log = nullptr;

// Starts from the test container's own table and replaces three entries, so the rest, the path
// test that the clip cases rely on among them, stays as the fixture has it. The lambdas capture
// nothing, which is what lets them convert to function pointers and the table be a constant.
constexpr DocumentContainerOps kOps = [] {
    DocumentContainerOps ops = TestContainer::kOps;
    ops.split_text = [](void*, std::string_view text, void* sink_context, TextPieceSink sink) {
        split_words(text, sink_context, sink);
    };
    ops.hover_changed = [](void*, bool present, uint32_t element, uint8_t flag) {
        // element_at_point passes element 0 together with present = false when nothing is hovered.
        // UINT32_MAX keeps that apart from a real element 0 in the log.
        if (g_log != nullptr) g_log->changes.emplace_back(present ? element : UINT32_MAX, flag);
    };
    ops.set_hit_text = [](void*, std::string_view text) {
        // The view points at text the caller owns, here a style's cursor string that a restyle may
        // replace, so the log keeps its own copy.
        if (g_log != nullptr) g_log->text = std::string(text);
    };
    return ops;
}();

// Fixture for both the table and the single tests. It points the inherited container at kOps and
// catches the callbacks in its own log, so each test starts with an empty one.
class HitTest : public testing_support::LayoutTest {
  protected:
    HitTest() {
        container.ops = &kOps;
        g_log = &log;
    }
    // The log dies with the fixture. Clearing the pointer keeps a later callback from writing into
    // a destroyed member.
    ~HitTest() override { g_log = nullptr; }
    // Gives div and p lines of 10 px, so that the points in the cases can be worked out by hand.
    // The extra rules come last and so win over these at equal specificity.
    Document laid_out(const std::string& html, std::string_view css = "") {
        Document d = build(html, std::string("div,p{font-size:10px;line-height:10px}").append(css));
        render_layout::layout_document(d, context);
        return d;
    }
    // Turns a hit into text that reads well in a failure: the id where there is one, otherwise
    // "body" or "(other)", and "(none)" for no hit. A case can therefore expect "body" where the
    // point falls through every box with an id.
    static std::string name_of(const Document& d, std::optional<ElementId> e) {
        if (!e) return "(none)";
        const auto id = d.at(*e).attributes.find("id");
        if (id != d.at(*e).attributes.end()) return id->second;
        return d.at(*e).kind == ElementKind::Body ? "body" : "(other)";
    }
    // Tests from the root item with the fixture's container and no filter, so every item may be
    // the result. The document must have been laid out, as the root item is read without a check.
    std::optional<ElementId> hit(const Document& d, float x, float y, float vx, float vy) {
        HitContext hc;
        hc.document = &d;
        hc.container = &container;
        return hit::hit_test_item(hc, *d.render.root_item, {x, y, vx, vy});
    }
    HoverLog log;
};

// One row of the table. The point carries document and viewport coordinates; the second pair
// matters for fixed boxes alone.
struct HitCase {
    const char* name;
    std::string html;
    HitPoint point;
    const char* expected;
    // Stands last with a default so that rows without scrolling can leave it out. A value other
    // than 0 needs an element #s that scrolls.
    float scroll_y = 0;  // given to #s after layout
};

// Both strings end in a semicolon so that more declarations can follow directly. They must stay
// defined above kHitCases: strings of one source file are initialised in order of definition, and
// the table joins these while it is being built.
const std::string kAbs = "position:absolute;width:50px;height:50px;";
const std::string kSquare = "width:50px;height:50px;";

// A 100 px square #c with the given clip, and #after below it from 100 to 110 px. A point in the
// square but outside the clip finds neither and falls to the body. With circle(50%) the centre is
// (50, 50) and the radius 50, so (5, 5), about 64 px away, is outside.
std::string clipped(const std::string& clip) {
    return "<div id=c style='width:100px;height:100px;clip-path:" + clip +
           "'></div><div id=after style='height:10px'></div>";
}

// A 100 px scroller: #k, 20 px high, sticks to its top once scrolled past
// 40 px; #after fills the rest.
std::string sticky_in_scroller(const std::string& sticky_style, const std::string& inner = "") {
    // #k is laid out from 40 to 60 px and #after from 60 px on. Scrolled by 100, the point (10,
    // 10) is at 110 in the content; #k is shifted by 60 to stay at the top, so the point maps to
    // 50 and lies on it. The point (10, 50) is at 150, past the moved box, and lies on #after.
    return "<div id=s style='overflow:scroll;width:100px;height:100px'><div "
           "style='height:40px'></div>"
           "<div id=k style='position:sticky;top:0;height:20px;" +
           sticky_style + "'>" + inner + "</div><div id=after style='height:500px'></div></div>";
}

// A box broken over two lines of 60 px (5 px letters, 10 px lines), its
// vertical padding reaching 4 px into the line above, with `inner` on the
// first line at 15 px.
std::string broken_over(const std::string& inner) {
    // The leading "aa " is three letters of 5 px, so inner text of two letters covers 15 to 25 px.
    // A line holds twelve letters, so "ee ff gg" goes to the second line and its fragment is 40 px
    // wide. The point (17, 8) is thus on both the inner box and the second fragment's padding,
    // while (17, 2) is above that padding.
    return "<div style='width:60px'><span id=s style='padding:6px 0'>aa " + inner +
           " cc dd ee ff gg</span></div>";
}

// #b, a block inside the span, from 10 to 50 px; #n, the block after it,
// from at least 20 px down.
std::string block_inside(const std::string& span_style) {
    // The letter takes the first 10 px, which puts #b at 10. The margin of -30 px then pulls #n up
    // from 50 to 20, so the two overlap and at (20, 35) the painting order alone decides.
    return "<div style='width:100px'><span style='" + span_style +
           "'>a<div id=b style='height:40px'></div></span><div id=n "
           "style='height:40px;margin-top:-30px'></div></div>";
}

// The point usually lies on several overlapping boxes, so the answer shows which one is painted
// last. In the first z-index case #a covers 0 to 50 and #b 10 to 60; (20, 20) is on both, and the
// layer of z-index 2 is tried before that of 1, giving #a. Document and viewport points are equal
// except in the two fixed-box rows, where they differ by 500 px so that using the wrong pair
// changes the result. Rows that share a page differ in the point, to check both sides of an edge.
const HitCase kHitCases[] = {
    {"a block inside a relatively positioned span over the block after it",
     block_inside("position:relative"),
     {20, 35, 20, 35},
     "b"},
    {"a block inside a span of opacity over the block after it",
     block_inside("opacity:0.5"),
     {20, 35, 20, 35},
     "b"},
    {"a block inside a span of a negative z-index under the block after it",
     block_inside("position:relative;z-index:-1"),
     {20, 35, 20, 35},
     "n"},
    {"a block inside a plain span under the block after it",
     block_inside(""),
     {20, 35, 20, 35},
     "n"},
    {"the higher z-index wins",
     "<div id=a style='" + kAbs + "left:0;top:0;z-index:2'></div><div id=b style='" + kAbs +
         "left:10px;top:10px;z-index:1'></div>",
     {20, 20, 20, 20},
     "a"},
    {"with equal z-index the later sibling wins",
     "<div id=a style='" + kAbs + "left:0;top:0;z-index:1'></div><div id=b style='" + kAbs +
         "left:10px;top:10px;z-index:1'></div>",
     {20, 20, 20, 20},
     "b"},
    {"a positioned box over a later static one",
     "<div id=a style='" + kAbs +
         "left:0;top:0'></div><div id=b style='width:100px;height:100px'></div>",
     {20, 20, 20, 20},
     "a"},
    {"a negative z-index child is hit before its parent's own box",
     "<div id=p style='position:relative;width:100px;height:100px'><div id=c style='" + kAbs +
         "z-index:-1;left:0;top:0'></div></div>",
     {10, 10, 10, 10},
     "c"},
    {"outside the child its parent",
     "<div id=p style='position:relative;width:100px;height:100px'><div id=c style='" + kAbs +
         "z-index:-1;left:0;top:0'></div></div>",
     {70, 70, 70, 70},
     "p"},
    {"a float over a block's content",
     "<div style='height:50px'><div id=f style='float:left;width:30px;height:30px'></div><div "
     "id=in "
     "style='height:20px'></div></div>",
     {10, 10, 10, 10},
     "f"},
    {"beside the float the block in flow",
     "<div style='height:50px'><div id=f style='float:left;width:30px;height:30px'></div><div "
     "id=in "
     "style='height:20px'></div></div>",
     {100, 10, 100, 10},
     "in"},
    {"text inside a span gives the span",
     "<p id=p>aaa <span id=s>bbb</span></p>",
     {25, 5, 25, 5},
     "s"},
    {"text outside the span gives the paragraph",
     "<p id=p>aaa <span id=s>bbb</span></p>",
     {5, 5, 5, 5},
     "p"},
    {"an inline-block on a line",
     "<div><span id=ib style='display:inline-block;width:30px;height:10px'></span></div>",
     {5, 5, 5, 5},
     "ib"},
    {"hidden overflow keeps the point from its children",
     "<div id=o style='overflow:hidden;width:50px;height:50px'><div id=k "
     "style='width:200px;height:20px'></div></div>",
     {100, 10, 100, 10},
     "body"},
    {"inside the clip the child",
     "<div id=o style='overflow:hidden;width:50px;height:50px'><div id=k "
     "style='width:200px;height:20px'></div></div>",
     {10, 10, 10, 10},
     "k"},
    {"a fixed box takes the viewport point",
     "<div id=fx style='position:fixed;left:0;top:0;width:50px;height:50px'></div><div "
     "style='height:1000px'></div>",
     {10, 510, 10, 10},
     "fx"},
    {"a fixed box away from the viewport point",
     "<div id=fx style='position:fixed;left:0;top:0;width:50px;height:50px'></div><div id=tall "
     "style='height:1000px'></div>",
     {10, 10, 10, 510},
     "tall"},
    {"a visible box inside a hidden one is hit",
     "<div id=v style='visibility:hidden;width:50px;height:50px'><div id=w "
     "style='visibility:visible;width:20px;"
     "height:20px'></div></div>",
     {5, 5, 5, 5},
     "w"},
    {"a hidden box is not hit beside its visible child",
     "<div id=v style='visibility:hidden;width:50px;height:50px'><div id=w "
     "style='visibility:visible;width:20px;"
     "height:20px'></div></div>",
     {30, 30, 30, 30},
     "body"},
    {"a hidden child of a hidden box is not hit",
     "<div id=v style='visibility:hidden;width:50px;height:50px'><div id=w "
     "style='width:20px;height:20px'></div>"
     "</div>",
     {5, 5, 5, 5},
     "body"},
    {"a box scaled to nothing is skipped",
     "<div id=t style='transform:scale(0);width:50px;height:50px'></div>",
     {25, 25, 25, 25},
     "body"},
    {"a translated box where it was moved to",
     "<div id=t style='transform:translate(100px,0);width:50px;height:50px'></div>",
     {125, 25, 125, 25},
     "t"},
    {"a translated box is not where it was",
     "<div id=t style='transform:translate(100px,0);width:50px;height:50px'></div><div "
     "style='height:10px'></div>",
     {25, 25, 25, 25},
     "body"},
    {"a table cell below its content",
     "<table style='border-spacing:0'><tr><td id=a><div style='width:20px;height:20px'></div></td>"
     "<td id=b style='height:40px'><div id=i "
     "style='width:20px;height:20px'></div></td></tr></table>",
     {30, 30, 30, 30},
     "b"},
    {"a table cell's content",
     "<table style='border-spacing:0'><tr><td id=a><div style='width:20px;height:20px'></div></td>"
     "<td id=b style='height:40px'><div id=i "
     "style='width:20px;height:20px'></div></td></tr></table>",
     {30, 10, 30, 10},
     "i"},
    {"a box's corner outside its circle clip", clipped("circle(50%)"), {5, 5, 5, 5}, "body"},
    {"inside a circle clip", clipped("circle(50%)"), {50, 50, 50, 50}, "c"},
    {"a box's edge outside its inset clip", clipped("inset(20px)"), {10, 50, 10, 50}, "body"},
    {"inside an inset clip", clipped("inset(20px)"), {30, 50, 30, 50}, "c"},
    {"outside a triangle clip", clipped("polygon(0 0, 100% 0, 0 100%)"), {90, 90, 90, 90}, "body"},
    {"inside a triangle clip", clipped("polygon(0 0, 100% 0, 0 100%)"), {10, 10, 10, 10}, "c"},
    {"a polygon wound twice is inside by the nonzero rule",
     clipped("polygon(0 0, 100% 0, 100% 100%, 0 100%, 0 0, 100% 0, 100% 100%, 0 100%)"),
     {50, 50, 50, 50},
     "c"},
    {"a polygon wound twice is outside by the evenodd rule",
     clipped("polygon(evenodd, 0 0, 100% 0, 100% 100%, 0 100%, 0 0, 100% 0, 100% 100%, 0 100%)"),
     {50, 50, 50, 50},
     "body"},
    {"a clip that is no basic shape leaves the whole box",
     clipped("url(#shape)"),
     {5, 5, 5, 5},
     "c"},
    {"a clip keeps the point from the children outside it",
     "<div id=c style='width:100px;height:100px;clip-path:circle(50%)'><div id=in "
     "style='height:100px'></div></div>",
     {5, 5, 5, 5},
     "body"},
    {"a child inside its parent's clip",
     "<div id=c style='width:100px;height:100px;clip-path:circle(50%)'><div id=in "
     "style='height:100px'></div></div>",
     {50, 50, 50, 50},
     "in"},
    {"a clip keeps the point from positioned descendants outside it",
     "<div id=c style='position:relative;width:100px;height:100px;clip-path:inset(0 50% 0 0)'><div "
     "id=abs style='" +
         kAbs + "left:60px;top:0'></div></div>",
     {70, 10, 70, 10},
     "body"},
    // A box broken over lines paints each fragment on its line, then what it
    // holds there: its later line's fragment is above what an earlier line
    // painted where its padding reaches up, and an effect group waits for
    // the last line of the boxes around it (the browser's answers).
    {"a broken box's later fragment over an earlier line's inner box",
     broken_over("<i id=i>bb</i>"),
     {17, 8, 17, 8},
     "s"},
    {"an earlier line's inner box above the later fragment's reach",
     broken_over("<i id=i>bb</i>"),
     {17, 2, 17, 2},
     "i"},
    {"a broken box's later fragment over an earlier line's nested box",
     broken_over("<b><i id=i>bb</i></b>"),
     {17, 8, 17, 8},
     "s"},
    {"a broken box's later fragment over an earlier line's inline block",
     broken_over("<i id=i style='display:inline-block'>bb</i>"),
     {17, 8, 17, 8},
     "s"},
    {"an effect group above the fragments of the box around it",
     broken_over("<i id=i style='opacity:0.5'>bb</i>"),
     {17, 8, 17, 8},
     "i"},
    {"a positioned box of negative z-index beneath the broken box around it",
     broken_over("<i id=i style='position:relative;z-index:-1'>bb</i>"),
     {17, 2, 17, 2},
     "s"},
    // A broken box that is a context of its own (relatively positioned, or
    // an effect group) keeps what it holds hit above its own fragments, as
    // the browser hits it.
    {"a positioned broken box's inner box above its later fragment",
     "<div style='width:60px'><span id=s style='position:relative;padding:6px 0'>aa <i "
     "id=i>bb</i> cc dd ee ff gg</span></div>",
     {17, 8, 17, 8},
     "i"},
    {"an effect group's inner box above its later fragment",
     "<div style='width:60px'><span id=s style='opacity:0.5;padding:6px 0'>aa <i id=i>bb</i> cc "
     "dd ee ff gg</span></div>",
     {17, 8, 17, 8},
     "i"},
    {"a broken box's later fragment over an earlier sibling",
     "<div style='width:60px'>aa <i id=i>bb</i> <span id=s style='padding:6px 0'>cc dd ee ff gg "
     "hh</span></div>",
     {17, 8, 17, 8},
     "s"},
    {"a sticky box in view before the scroll", sticky_in_scroller(""), {10, 50, 10, 50}, "k"},
    {"a sticky box moved to the top of its scroller",
     sticky_in_scroller(""),
     {10, 10, 10, 10},
     "k",
     100},
    {"where a sticky box was laid out, what scrolled there",
     sticky_in_scroller(""),
     {10, 50, 10, 50},
     "after",
     100},
    {"a sticky box's child moves with it",
     sticky_in_scroller("", "<div id=kc style='height:10px'></div>"),
     {10, 5, 10, 5},
     "kc",
     100},
    {"a sticky box's clip moves with it",
     sticky_in_scroller("clip-path:inset(0 0 0 50%)"),
     {70, 10, 70, 10},
     "k",
     100},
    {"outside a moved sticky box's clip",
     sticky_in_scroller("clip-path:inset(0 0 0 50%)"),
     {10, 10, 10, 10},
     "after",
     100},
    // Flex and grid items are hit as they are painted, each whole: a later
    // item over what an earlier one overflows.
    {"a flex item over an earlier item's overflowing child",
     "<div style='display:flex'><div style='width:10px'><span id=wide "
     "style='display:inline-block;width:60px;"
     "height:20px'></span></div><div id=next style='" +
         kSquare + "'></div></div>",
     {25, 10, 25, 10},
     "next"},
    {"a grid item over an earlier item's overflowing child",
     "<div style='display:grid;grid-template-columns:10px 20px'><div><span id=wide "
     "style='display:inline-block;width:60px;height:20px'></span></div><div id=next "
     "style='height:20px'></div></div>",
     {25, 10, 25, 10},
     "next"},
    // Effect groups that are not positioned are hit as they are painted:
    // with the positioned boxes of z-index 0, their own positioned boxes
    // inside them.
    {"a group over a later in-flow sibling",
     "<div id=g style='opacity:0.5;" + kSquare + "'></div><div id=s style='margin-top:-20px;" +
         kSquare + "'></div>",
     {10, 40, 10, 40},
     "g"},
    {"a group over an earlier positioned box",
     "<div id=p style='position:relative;" + kSquare +
         "'></div><div id=g style='transform:translate(0,0);margin-top:-20px;" + kSquare +
         "'></div>",
     {10, 40, 10, 40},
     "g"},
    {"a group over a float",
     "<div id=g style='opacity:0.5;" + kSquare +
         "'></div><div id=f style='float:left;margin-top:-20px;" + kSquare + "'></div>",
     {10, 40, 10, 40},
     "g"},
    {"a positive z-index over a group",
     "<div id=g style='opacity:0.5;" + kSquare +
         "'></div><div id=one style='position:relative;z-index:1;margin-top:-20px;" + kSquare +
         "'></div>",
     {10, 40, 10, 40},
     "one"},
    {"a group's z-index stays inside the group",
     "<div id=g style='opacity:0.5'><div id=in style='position:relative;z-index:5;" + kSquare +
         "'></div></div><div id=one style='position:relative;z-index:1;margin-top:-20px;" +
         kSquare + "'></div>",
     {10, 40, 10, 40},
     "one"},
    {"a positioned box inside a group is hit there",
     "<div id=g style='opacity:0.5'><div id=in style='position:relative;z-index:5;" + kSquare +
         "'></div></div><div id=one style='position:relative;z-index:1;margin-top:-20px;" +
         kSquare + "'></div>",
     {10, 10, 10, 10},
     "in"},
};

// Joins the fixture with a row of the table as the test's parameter, so the rows share the
// container and helpers of the single tests.
class HitCases : public HitTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitCases, TopmostElement) {
    const HitCase& c = GetParam();
    Document d = laid_out(c.html);
    // Rows that give no scroll need have no #s, so it is looked up only when there is an offset to
    // set.
    if (c.scroll_y != 0) {
        RenderItem& s = render_arena::get(d.render, item_of(d, "s"));
        // Stops the row here if layout made no scroll state, since the next line reads through the
        // optional.
        ASSERT_TRUE(s.scroll.has_value()) << c.name;
        // Set straight on the laid-out item with no second layout: hit testing adds the offset to
        // the point when it goes down into the scroller's children.
        s.scroll->scroll_y = c.scroll_y;
    }
    EXPECT_EQ(name_of(d, hit(d, c.point.x, c.point.y, c.point.vx, c.point.vy)), c.expected)
        << c.name;
}

// The point (5, 5) is in the square's corner, outside the circle, so "c" can be found there only
// if the clip is left out. Both ways of lacking the path test are tried: a container whose entry
// is null, and no container at all.
TEST_F(HitTest, WithoutTheContainersPathTestAClipNarrowsNothing) {
    Document d = laid_out(clipped("circle(50%)"));
    // A local copy, because kOps is a constant that the other tests share. The bare container
    // points at it, so it has to live as long as the hits that use it.
    DocumentContainerOps ops = kOps;
    ops.point_in_path = nullptr;
    const DocumentContainer bare{&container_data, &ops};
    HitContext hc;
    hc.document = &d;
    hc.container = &bare;
    EXPECT_EQ(name_of(d, hit::hit_test_item(hc, *d.render.root_item, {5, 5, 5, 5})), "c");
    hc.container = nullptr;
    EXPECT_EQ(name_of(d, hit::hit_test_item(hc, *d.render.root_item, {5, 5, 5, 5})), "c");
}

// A parameterised test runs nothing until it is instantiated over values. The last argument makes
// each row's test name; GoogleTest needs these to be unique, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Table, HitCases, ::testing::ValuesIn(kHitCases),
                         testing_support::case_name<HitCase>);

// The point (10, 10) is on both #c and #p, and without a filter #c would win. A refusal does not
// end the search: #c's own box gives no hit, and the walk goes on to the box of #p around it.
TEST_F(HitTest, FilterPassesOverRefusedItems) {
    Document d = laid_out(
        "<div id=p style='width:100px;height:100px'><div id=c "
        "style='width:50px;height:50px'></div></div>");
    const ElementId c = by_id(d, "c");
    HitContext hc;
    hc.document = &d;
    // The filter is a plain function pointer, so the refused element comes in through
    // filter_context instead of a capture.
    hc.filter = [](const Document& doc, RenderItemId item, void* refused) {
        return render_arena::get(doc.render, item).element != *static_cast<ElementId*>(refused);
    };
    ElementId refused = c;
    // The context keeps this address and reads it on each filter call, so the variable has to
    // outlive the hits and the accepts_element calls below.
    hc.filter_context = &refused;
    EXPECT_EQ(name_of(d, hit::hit_test_item(hc, *d.render.root_item, {10, 10, 10, 10})), "p");
    // Each item made for #c is refused, and one accepted live item would be enough to give true.
    EXPECT_FALSE(hc.accepts_element(c));
    EXPECT_TRUE(hc.accepts_element(by_id(d, "p")));
}

// Reads the state list itself and not the style, so a test can tell a state that moved from a
// restyle that followed.
bool hovered(const Document& d, ElementId e) {
    const std::vector<StringId>& s = d.at(e).states;
    return std::find(s.begin(), s.end(), names::kHover) != s.end();
}

// The boxes stand one above the other, #a from 0 to 50 px and #b from 50 to 100. One document goes
// through entering, staying, moving across and leaving, so each step depends on the state the one
// before left behind.
TEST_F(HitTest, HoverMovesWithThePointer) {
    Document d = laid_out(
        "<div id=a style='width:50px;height:50px'></div><div id=b "
        "style='width:50px;height:50px'></div>",
        "#b:hover{color:red} #b{cursor:pointer}");
    const ElementId a = by_id(d, "a");
    const ElementId b = by_id(d, "b");
    // A null damage callback is allowed: element_at_point puts an empty one in its place before it
    // restyles.
    hit::element_at_point(d, context, 10, 10, 10, 10, nullptr, nullptr);
    EXPECT_EQ(d.hover_element, a);
    EXPECT_TRUE(hovered(d, a));
    // Hover is set on the whole chain of ancestors, not just on the element hit.
    EXPECT_TRUE(hovered(d, *d.at(a).parent));
    // Nothing was hovered before, so there is no element to leave and the only call is the closing
    // one with flag 0.
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0], std::make_pair(a, uint8_t{0}));
    EXPECT_EQ(log.text, "auto");

    // Within the same element nothing changes.
    log.changes.clear();
    // The hit equals the stored element, so no state is taken off, and adding finds hover already
    // on the whole chain. With no change there is neither a call nor a restyle.
    hit::element_at_point(d, context, 20, 20, 20, 20, nullptr, nullptr);
    EXPECT_TRUE(log.changes.empty());

    // To another element: the old one, then the new state, and one restyle.
    hit::element_at_point(d, context, 10, 60, 10, 60, nullptr, nullptr);
    EXPECT_EQ(d.hover_element, b);
    EXPECT_FALSE(hovered(d, a));
    EXPECT_TRUE(hovered(d, b));
    // The shared parent loses hover when #a's chain is cleared and gets it back when #b's is set,
    // so it must end up hovered.
    EXPECT_TRUE(hovered(d, *d.at(b).parent));
    ASSERT_EQ(log.changes.size(), 2u);
    // The order matters to a container: first the element that lost the state, then the one that
    // now has it.
    EXPECT_EQ(log.changes[0], std::make_pair(a, uint8_t{1}));
    EXPECT_EQ(log.changes[1], std::make_pair(b, uint8_t{0}));
    // The colour comes from the :hover rule, so it shows that the restyle ran after the state was
    // added.
    EXPECT_EQ(d.at(b).style->color.red, 255);
    // The text is handed over before the restyle, from the style #b already had. A cursor given
    // only in a :hover rule would not show in this call.
    EXPECT_EQ(log.text, "pointer");

    // Below every box nothing is hovered.
    log.changes.clear();
    // The page's boxes end at 100 px, so y = 250 hits nothing and the hover element is emptied.
    hit::element_at_point(d, context, 10, 250, 10, 250, nullptr, nullptr);
    EXPECT_FALSE(hovered(d, b));
    // Leaving counts as a change too, so the document is restyled and the :hover rule stops
    // applying.
    EXPECT_EQ(d.at(b).style->color.red, 0);
    EXPECT_FALSE(d.hover_element.has_value());
    // The container still gets a call, with empty text, so a cursor from the last element does not
    // linger.
    EXPECT_EQ(log.text, "");
}

// The counter moves on with each call, whether or not the hover changes: the second call hits the
// same place and still counts up.
TEST_F(HitTest, HoverCounterSkipsZero) {
    Document d = laid_out("<div></div>");
    // The largest value, from which a plain increment would wrap to 0; the code goes to 1 instead.
    d.hover_counter = UINT32_MAX;
    hit::element_at_point(d, context, 1, 1, 1, 1, nullptr, nullptr);
    EXPECT_EQ(d.hover_counter, 1u);
    hit::element_at_point(d, context, 1, 1, 1, 1, nullptr, nullptr);
    EXPECT_EQ(d.hover_counter, 2u);
}

// Calls the two state functions directly, without layout deciding the element, and checks both the
// lists and the returned flag, which is what makes element_at_point notify and restyle.
TEST_F(HitTest, StatesMoveAlongTheAncestorChain) {
    Document d = laid_out("<div id=outer><p id=inner>text</p></div>");
    const ElementId outer = by_id(d, "outer");
    const ElementId inner = by_id(d, "inner");
    const ElementId text = d.at(inner).children.front();
    // The checks on text nodes mean nothing if the first child is some other kind, so the test
    // stops here in that case.
    ASSERT_EQ(d.at(text).kind, ElementKind::Text);
    // Counts entries instead of looking for one, so that a state pushed twice onto the same
    // element would show.
    const auto count = [&](ElementId e, StringId state) {
        return std::count(d.at(e).states.begin(), d.at(e).states.end(), state);
    };

    // A text node holds no state and passes nothing on.
    EXPECT_FALSE(hit::add_state_to_ancestors(d, text));
    EXPECT_FALSE(hovered(d, inner));

    // Gives the outer element hover in advance, to see that an ancestor which already has it is
    // passed over and not given a second entry.
    d.at(outer).states.push_back(names::kHover);
    // True because the inner element gains the state, even though the outer one does not change.
    // The repeat finds the whole chain hovered and returns false.
    EXPECT_TRUE(hit::add_state_to_ancestors(d, inner));
    EXPECT_FALSE(hit::add_state_to_ancestors(d, inner));
    EXPECT_EQ(count(outer, names::kHover), 1);
    EXPECT_EQ(count(inner, names::kHover), 1);

    // Removal takes hover and active off every element of the chain.
    d.at(outer).states.push_back(names::kActive);
    EXPECT_TRUE(hit::remove_state_from_ancestors(d, inner));
    EXPECT_EQ(count(outer, names::kHover) + count(outer, names::kActive), 0);
    EXPECT_FALSE(hovered(d, inner));
    // With nothing left to take off, a second removal reports no change, so a caller would not
    // restyle for it.
    EXPECT_FALSE(hit::remove_state_from_ancestors(d, inner));

    // Active without hover still counts as a change.
    d.at(inner).states = {names::kActive};
    EXPECT_TRUE(hit::remove_state_from_ancestors(d, inner));
    EXPECT_TRUE(d.at(inner).states.empty());
    EXPECT_FALSE(hit::remove_state_from_ancestors(d, text));
}

// Places items by hand, since the result depends on how the rectangles of several items for one
// element combine, and on which of them are live.
TEST_F(HitTest, ElementBoxTakesTheFurthestCorner) {
    Document d = laid_out("<div id=a></div>");
    const ElementId a = by_id(d, "a");
    // Puts an item for #a into the arena without linking it to a parent, and returns its id, made
    // of an index and a generation.
    const auto add = [&](Point pos, Size size) {
        RenderItem item;
        item.element = a;
        item.pos = pos;
        item.size = size;
        return render_arena::place(d.render, std::move(item));
    };
    const RenderItemId first = add({10, 20}, {7, 8});
    const RenderItemId second = add({5, 40}, {1, 1});
    // The same slot with a generation that was not handed out, so it does not count as live. It
    // stands first in the list to show that a dead id is skipped and does not become the starting
    // rectangle.
    const RenderItemId stale{first.index, first.generation + 1};
    d.at(a).render_items = {stale, first, second};
    // The first live item gives (10, 20) with size 7 by 8. The second has x = 5, which is less
    // than 10 and leaves x alone, and y = 40, which moves y on from 20. The size stays that of the
    // first item, so the result is no union of the two.
    const Rect box = hit::element_box(d, nullptr, a);
    EXPECT_FLOAT_EQ(box.x, 10);
    EXPECT_FLOAT_EQ(box.y, 40);
    EXPECT_FLOAT_EQ(box.width, 7);
    EXPECT_FLOAT_EQ(box.height, 8);
}

}  // namespace
}  // namespace vireolay
