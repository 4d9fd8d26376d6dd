/*
 * Checks three pieces of box geometry: how far a sticky box shifts, which boxes widen an item's
 * bounds, and which legend a fieldset renders. Table rows drive parameterised tests for the
 * regular cases, and single tests cover what does not fit a table. The geometry tests that need a
 * document build it from an HTML string, run layout_document, and then look items up by id and
 * query them, since positions and scroll state come from that pass. Scroll offsets are written
 * straight into the laid-out item between layout and query. The legend tests query the element
 * tree right after the build, without a layout.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/box_bounds.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// Stands for an inset that asks for no shift: the row with it on both sides expects 0 although the
// view is scrolled by 100.
CssLength auto_inset() {
    return keyword_length(0);
}

// One axis of a sticky box as plain numbers. Rows fill the fields by position, and seven floats
// follow one another, so a changed field order would still compile and silently swap values.
struct AxisCase {
    const char* name;
    CssLength start, end;
    float pos, size, scroll, view_offset, view_size, pos_in_parent, parent_size;
    float expected;
};

// Row two: the view starts at 100 + 0, the inset makes that 110, and the box at 40 needs 70. Row
// three gives the parent only 90, so 90 - 40 - 20 = 30 is the most it may move. From the end side,
// the limit is 100 - 10 = 90 and the box ends at 170, hence -80. With both insets set the larger
// shift counts: 5 beats 90 - 205 = -115. A shift towards the start goes no further than
// pos_in_parent, so -70 becomes -30 in the last row.
const AxisCase kAxisCases[] = {
    {"both insets auto", auto_inset(), auto_inset(), 40, 20, 100, 0, 200, 40, 1000, 0},
    {"a start inset keeps the box at the scrolled top", px_length(10), auto_inset(), 40, 20, 100, 0,
     200, 40, 1000, 70},
    {"the room left in the parent stops the shift", px_length(10), auto_inset(), 40, 20, 100, 0,
     200, 40, 90, 30},
    {"the visible range starts at the padding edge", px_length(10), auto_inset(), 40, 20, 100, -5,
     200, 40, 1000, 65},
    {"a box still in view is not moved", px_length(10), auto_inset(), 40, 20, 0, 0, 200, 40, 1000,
     0},
    {"an end inset pulls a box below the view up", auto_inset(), px_length(10), 150, 20, 0, 0, 100,
     150, 1000, -80},
    {"the end shift wins over a smaller start shift", px_length(10), px_length(10), 150, 20, 0, 0,
     100, 150, 1000, -80},
    {"the start shift wins when larger", px_length(10), px_length(10), 5, 200, 0, 0, 100, 5, 1000,
     5},
    {"a percentage inset is taken of the visible size", percent_length(50), auto_inset(), 0, 20, 0,
     0, 300, 0, 1000, 150},
    {"no room in the parent leaves the box in place", px_length(10), auto_inset(), 40, 20, 100, 0,
     200, 0, 20, 0},
    {"the end shift stops at the parent's start", auto_inset(), px_length(0), 150, 20, 0, 0, 100,
     30, 1000, -30},
};

// Needs no layout fixture, because sticky_axis_shift works on numbers and takes no document.
class StickyAxisCases : public ::testing::TestWithParam<AxisCase> {};

TEST_P(StickyAxisCases, Shift) {
    const AxisCase& c = GetParam();
    EXPECT_FLOAT_EQ(
        render_tree::sticky_axis_shift(c.start, c.end, c.pos, c.size, c.scroll, c.view_offset,
                                       c.view_size, c.pos_in_parent, c.parent_size),
        c.expected)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StickyAxisCases, ::testing::ValuesIn(kAxisCases),
                         testing_support::case_name<AxisCase>);

// The html must hold an element #s, which gets scroll_y, and an element #k, whose shift is
// measured.
struct StickyCase {
    const char* name;
    std::string html;
    float scroll_y;
    Point expected;  // the shift of #k
};

// A scroller 100 px high; #k sits 40 px below the top of #p, which ends
// 30 px below #k.
std::string in_scroller(const std::string& scroller_style, const std::string& parent_style,
                        const std::string& sticky_style) {
    // #p is 40 + 20 + 30 = 90 px high. The 500 px block after it makes the content 590 px, so #s
    // has room for the offsets used in the table. The styles land inside single-quoted attributes
    // and therefore must not contain a single quote.
    return "<div id=s style='height:100px;" + scroller_style + "'><div id=p style='" +
           parent_style + "'><div style='height:40px'></div><div id=k style='height:20px;" +
           sticky_style +
           "'></div><div style='height:30px'></div></div><div style='height:500px'></div></div>";
}

// With top:10px and a scroll of 45, #k should sit at 55 and rests at 40, so it moves 15. At 100 it
// would need 70, but the parent leaves only 90 - 40 - 20 = 30. At 20 the target of 30 lies above
// the box, which gives 0. With overflow:hidden, #p itself becomes the scroll container, and as the
// test scrolls only #s, nothing shifts.
const StickyCase kStickyCases[] = {
    {"the parent's end stops the shift",
     in_scroller("overflow:scroll", "", "position:sticky;top:10px"),
     100,
     {0, 30}},
    {"a scroll offset that leaves room",
     in_scroller("overflow:scroll", "", "position:sticky;top:10px"),
     20,
     {0, 0}},
    {"scrolled past the top by a little",
     in_scroller("overflow:scroll", "", "position:sticky;top:10px"),
     45,
     {0, 15}},
    {"a parent with overflow clip is passed over",
     in_scroller("overflow:scroll", "overflow:clip", "position:sticky;top:10px"),
     100,
     {0, 30}},
    {"a parent with overflow hidden is the scroll container",
     in_scroller("overflow:scroll", "overflow:hidden", "position:sticky;top:10px"),
     100,
     {0, 0}},
    {"without a scrolling ancestor no shift",
     in_scroller("", "", "position:sticky;top:10px"),
     0,
     {0, 0}},
    {"a relative box is not sticky",
     in_scroller("overflow:scroll", "", "position:relative;top:10px"),
     100,
     {0, 0}},
    {"a box in view of a horizontal scroller",
     "<div id=s style='overflow:scroll;width:100px;height:50px'><div id=p "
     "style='width:400px;height:10px'>"
     "<div id=k "
     "style='position:sticky;left:5px;margin-left:60px;width:20px;height:10px'></div></div></div>",
     0,
     {0, 0}},
};

// LayoutTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StickyOffsets : public LayoutTest, public ::testing::WithParamInterface<StickyCase> {};

TEST_P(StickyOffsets, ShiftInsideTheScrollContainer) {
    const StickyCase& c = GetParam();
    Document d = build(c.html);
    render_layout::layout_document(d, context);
    RenderItem& s = render_arena::get(d.render, item_of(d, "s"));
    // In the row without a scroller #s has no scroll state, hence the check. No second layout
    // follows: the shift is worked out from the current offset when sticky_offset is called.
    if (s.scroll) s.scroll->scroll_y = c.scroll_y;
    const Point shift = render_tree::sticky_offset(d, item_of(d, "k"));
    EXPECT_FLOAT_EQ(shift.x, c.expected.x) << c.name;
    EXPECT_FLOAT_EQ(shift.y, c.expected.y) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StickyOffsets, ::testing::ValuesIn(kStickyCases),
                         testing_support::case_name<StickyCase>);

TEST_F(LayoutTest, StickyShiftFollowsAHorizontalScroll) {
    Document d = build(
        "<div id=s style='overflow:scroll;width:100px;height:50px'><div "
        "style='width:400px;height:10px'>"
        "<div id=k "
        "style='position:sticky;left:5px;margin-left:60px;width:20px;height:10px'></div></div></"
        "div>");
    render_layout::layout_document(d, context);
    RenderItem& s = render_arena::get(d.render, item_of(d, "s"));
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(s.scroll.has_value());
    s.scroll->scroll_x = 200;
    // 200 + 5 - 60: within the 400 px of the parent.
    EXPECT_FLOAT_EQ(render_tree::sticky_offset(d, item_of(d, "k")).x, 145);
    // Neither top nor bottom is set, so the vertical axis stays put.
    EXPECT_FLOAT_EQ(render_tree::sticky_offset(d, item_of(d, "k")).y, 0);
}

// The height of 47 is 10 + 1 + 32 for the children in flow plus 4 of border; the hidden box still
// takes up its 1 px. The wide child starts inside the 2 px border, so it ends at 102. Had the
// others counted, the width would have reached 252 for the hidden box, 203 for the clipped
// content, or 310 or so for the fixed box.
TEST_F(LayoutTest, GatherBoxesLeavesOutFixedBoxesAndClippedContent) {
    Document d = build(
        "<div id=g style='width:50px;border:2px solid'>"
        "<div style='width:100px;height:10px'></div>"
        "<div style='position:fixed;left:300px;top:200px;width:10px;height:10px'></div>"
        "<div style='visibility:hidden;width:250px;height:1px'></div>"
        "<div style='overflow:hidden;width:30px;height:30px;padding:1px'><div "
        "style='width:200px;height:5px'></div></div>"
        "</div>");
    render_layout::layout_document(d, context);
    const RenderItemId g = item_of(d, "g");
    const RenderItem& item = render_arena::get(d.render, g);
    // gather_boxes widens the rectangle it is handed, so the item's own border box goes in as the
    // start value.
    Rect r{item.pos.x, item.pos.y, item.size.width, item.size.height};
    render_tree::gather_boxes(d, g, {0, 0}, r);
    // g's border box (0, 0, 54, 47) widened by the 100 px child; the hidden
    // box, the fixed box and what the clipping box holds are left out.
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.width, 102);
    EXPECT_FLOAT_EQ(r.height, 47);
}

TEST_F(LayoutTest, AFixedBoxIsBoundedWithItsBorderAndItsSubtree) {
    Document d = build(
        "<div style='position:fixed;left:20px;top:30px;width:10px;height:10px;border:5px solid'>"
        "<div style='width:100px;height:50px'></div><div "
        "style='position:fixed;left:300px;top:0;width:1px;height:1px'>"
        "</div></div>");
    render_layout::layout_document(d, context);
    // The nested fixed box has an entry of its own and does not widen the outer one, which comes
    // first in the list. Were it counted there, the width would be far above 105.
    ASSERT_EQ(d.render.fixed_boxes.size(), 2u);
    const Rect& r = d.render.fixed_boxes[0];
    EXPECT_FLOAT_EQ(r.x, 20);
    EXPECT_FLOAT_EQ(r.y, 30);
    EXPECT_FLOAT_EQ(r.width, 105);  // the 100 px child from the content edge at 25
    EXPECT_FLOAT_EQ(r.height, 55);  // the 50 px child from the content edge at 35
}

TEST_F(LayoutTest, GatherBoxesOfAHiddenBoxChangesNothing) {
    Document d = build("<div id=g style='visibility:hidden;width:50px;height:50px'></div>");
    render_layout::layout_document(d, context);
    // Values unlike the box's own make a change visible: a reset or a union with the 50 px box
    // would alter x or width.
    Rect r{1, 2, 3, 4};
    render_tree::gather_boxes(d, item_of(d, "g"), {0, 0}, r);
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.width, 3);
}

// The html is placed between the fieldset's tags as it stands, so leading white space in a row is
// part of the case.
struct LegendCase {
    const char* name;
    const char* html;      // the children of fieldset #f
    const char* expected;  // the id of the legend found, or "" for none
};

// Only white space and comments may come before the legend; the first other child settles the
// search. A legend that is floated, absolutely or fixed positioned, or has no box does not
// qualify, while relative positioning leaves it in flow and is accepted.
const LegendCase kLegendCases[] = {
    {"white space before the legend is passed over", " <legend id=l>a</legend>", "l"},
    {"a comment before the legend is passed over", "<!-- x --><legend id=l>a</legend>", "l"},
    {"text before the legend ends the search", "a<legend id=l>a</legend>", ""},
    {"another element first ends the search", "<div></div><legend id=l>a</legend>", ""},
    {"a floated legend is not rendered as one", "<legend id=l style='float:left'>a</legend>", ""},
    {"an absolute legend is not rendered as one",
     "<legend id=l style='position:absolute'>a</legend>", ""},
    {"a fixed legend is not rendered as one", "<legend id=l style='position:fixed'>a</legend>", ""},
    {"a legend without a box is not rendered", "<legend id=l style='display:none'>a</legend>", ""},
    {"a relative legend is rendered", "<legend id=l style='position:relative'>a</legend>", "l"},
    {"no children", "", ""},
};

class LegendCases : public LayoutTest, public ::testing::WithParamInterface<LegendCase> {};

TEST_P(LegendCases, RenderedLegend) {
    const LegendCase& c = GetParam();
    Document d = build(std::string("<fieldset id=f>") + c.html + "</fieldset>");
    const std::optional<ElementId> found = Document::legend_child(d.elements, by_id(d, "f"));
    if (*c.expected == '\0') {
        EXPECT_FALSE(found.has_value()) << c.name;
    } else {
        EXPECT_EQ(found, by_id(d, c.expected)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LegendCases, ::testing::ValuesIn(kLegendCases),
                         testing_support::case_name<LegendCase>);

// Under white-space:pre the single space is kept and counts like text before the legend, which
// ends the search. pre-line collapses spaces, so the same markup finds the legend again.
TEST_F(LayoutTest, PreservedWhiteSpaceBeforeALegendHidesIt) {
    Document d =
        build("<fieldset id=f style='white-space:pre'> <legend id=l>a</legend></fieldset>");
    EXPECT_FALSE(Document::legend_child(d.elements, by_id(d, "f")).has_value());
    Document n =
        build("<fieldset id=f style='white-space:pre-line'> <legend id=l>a</legend></fieldset>");
    EXPECT_EQ(Document::legend_child(n.elements, by_id(n, "f")), by_id(n, "l"));
}

}  // namespace
}  // namespace vireolay
