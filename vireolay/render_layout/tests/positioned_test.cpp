/*
 * Lays out small documents with absolutely and fixed positioned boxes and compares the results
 * with figures worked out by hand. A table of style, markup and expected rectangle drives one
 * parameterized test, which builds the document, runs the layout and reads the border box of #a.
 * The tests after it look at what layout leaves in the render tree: sorted lists of positioned
 * boxes, reference counts, cache marks, fixed boxes and scroll states. Items are looked up by
 * element id, and their layout results are read after layout_document has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// One row of the placement table. The test finds its box by the id "a", so the markup of each row
// needs an element with that id.
struct PlacedCase {
    // Printed with a failed comparison, to tell which row it came from.
    const char* name;
    // Auto margins share free space differently by axis. Down the page a 100px box in 50px gets
    // (50 - 100) / 2 = -25 on each side and starts at -25; across, the left margin stays 0 and the
    // right one takes the whole -50. With top and bottom both 40px in a 50px block, the room
    // counts as 0 rather than -30, so the 6px of borders are centred on the top offset: 40 - 3 =
    // 37.
    const char* css;
    // The table row with #i and #j has 400 - 100 - 250 = 50px of room. Two 30px boxes need 60, so
    // they wrap onto two 6px lines, which gives a 50 x 12 table.
    const char* html;
    // With no positioned ancestor the offsets count from the viewport: right:5px on a 10px box
    // gives x = 400 - 5 - 10 = 385, and top:10px with bottom:40px gives a height of 300 - 10 - 40
    // = 250.
    Rect expected;  // border box of #a in document coordinates; viewport 400 x 300
};

// In the split inline rows the containing block runs from the start of the first fragment (15, 0)
// to the end of the last one (10, 30). Its width would be -5 and counts as 0, so right:5px on a
// 10px box gives x = 15 + 0 - 5 - 10 = 0, and bottom:3px gives y = 30 - 3 - 10 = 17. Where no text
// follows the block, #c serves instead, 200 wide and two lines high: x = 200 - 10 = 190 and y = 20
// - 10 = 10.
const PlacedCase kPlaced[] = {
    {"all vertical insets auto keep the static position",
     "#a{position:absolute;width:10px;height:10px}",
     "<div style='height:20px'></div><div id=a></div>",
     {0, 20, 10, 10}},
    {"bottom alone sits on the containing block's bottom",
     "#a{position:absolute;bottom:0;width:10px;height:10px}",
     "<div style='height:20px'></div><div id=a></div>",
     {0, 290, 10, 10}},
    {"right alone sits on the right",
     "#a{position:absolute;right:5px;width:10px;height:10px}",
     "<div id=a></div>",
     {385, 0, 10, 10}},
    {"left and right stretch an auto width",
     "#a{position:absolute;left:10px;right:30px;height:1px}",
     "<div id=a></div>",
     {10, 0, 360, 1}},
    {"top and bottom stretch an auto height",
     "#a{position:absolute;top:10px;bottom:40px;width:1px}",
     "<div id=a></div>",
     {0, 10, 1, 250}},
    {"max-height caps the stretched height",
     "#a{position:absolute;top:10px;bottom:40px;width:1px;max-height:20px}",
     "<div id=a></div>",
     {0, 10, 1, 20}},
    {"auto horizontal margins centre",
     "#c{position:relative;width:300px;height:10px} "
     "#a{position:absolute;left:0;right:0;width:100px;height:1px;margin:0 auto}",
     "<div id=c><div id=a></div></div>",
     {100, 0, 100, 1}},
    {"negative free space goes to the right margin",
     "#c{position:relative;width:50px;height:10px} "
     "#a{position:absolute;left:0;right:0;width:100px;height:1px;margin:0 auto}",
     "<div id=c><div id=a></div></div>",
     {0, 0, 100, 1}},
    {"auto vertical margins share negative space",
     "#c{position:relative;width:10px;height:50px} "
     "#a{position:absolute;top:0;bottom:0;height:100px;width:1px;margin:auto 0}",
     "<div id=c><div id=a></div></div>",
     {0, -25, 1, 100}},
    {"auto vertical margins share what a min-height leaves short",
     "#c{position:relative;width:10px;height:50px} "
     "#a{position:absolute;top:0;bottom:0;min-height:100px;width:1px;margin:auto 0}",
     "<div id=c><div id=a></div></div>",
     {0, -25, 1, 100}},
    {"offsets that cross centre an auto height box on the top one",
     "#c{position:relative;width:10px;height:50px} "
     "#a{position:absolute;top:40px;bottom:40px;width:1px;border:3px solid;margin:auto 0}",
     "<div id=c><div id=a></div></div>",
     {0, 37, 7, 6}},
    {"across, the end margin takes what a min-width leaves short",
     "#c{position:relative;width:50px;height:10px} "
     "#a{position:absolute;left:10px;right:10px;min-width:100px;height:1px;margin:0 auto}",
     "<div id=c><div id=a></div></div>",
     {10, 0, 100, 1}},
    {"the padding box of a positioned parent is the containing block",
     "#c{position:relative;margin-left:10px;padding:5px;width:100px;height:100px} "
     "#a{position:absolute;left:0;top:0;width:10px;height:10px}",
     "<div id=c><div id=a></div></div>",
     {10, 0, 10, 10}},
    {"percentages are of the containing block",
     "#c{position:relative;width:200px;height:100px;padding:0 0 0 0} "
     "#a{position:absolute;left:10%;top:50%;width:25%;height:10%}",
     "<div id=c><div id=a></div></div>",
     {20, 50, 50, 10}},
    {"a fixed box is placed against the viewport",
     "#c{position:relative;margin:20px;height:100px} "
     "#a{position:fixed;right:0;bottom:0;width:10px;height:10px}",
     "<div id=c><div id=a></div></div>",
     {390, 290, 10, 10}},
    {"an absolute box's auto width shrinks to its content",
     "#a{position:absolute;left:3px;top:4px}"
     "#i{width:30px;height:6px}",
     "<div id=a><div id=i></div></div>",
     {3, 4, 30, 6}},
    {"given width with min-width",
     "#a{position:absolute;left:0;width:10px;min-width:40px;height:1px}",
     "<div id=a></div>",
     {0, 0, 40, 1}},
    // A table's auto sizes are its content's, whatever offsets it stands
    // between.
    {"a table between offsets keeps its content's size",
     "#a{position:absolute;left:0;right:0;top:0;bottom:0;border-spacing:0} td{padding:0}"
     "#i{width:30px;height:6px}",
     "<table id=a><tr><td><div id=i></div></td></tr></table>",
     {0, 0, 30, 6}},
    {"auto margins centre a table between offsets",
     "#a{position:absolute;left:0;right:0;top:0;bottom:0;margin:auto;border-spacing:0}"
     "td{padding:0} #i{width:30px;height:6px}",
     "<table id=a><tr><td><div id=i></div></td></tr></table>",
     {185, 147, 30, 6}},
    {"a table narrower room between offsets fits it",
     "#a{position:absolute;left:100px;right:250px;border-spacing:0}"
     "td{padding:0;font-size:0;line-height:0}"
     "#i,#j{display:inline-block;width:30px;height:6px}",
     "<table id=a><tr><td><div id=i></div> <div id=j></div></td></tr></table>",
     {100, 0, 50, 12}},
    // Over-constrained, a right-to-left containing block keeps the right
    // offset.
    {"right to left, the right offset holds",
     "#c{position:relative;width:300px;height:10px;direction:rtl}"
     "#a{position:absolute;left:0;right:10px;width:100px;height:1px}",
     "<div id=c><div id=a></div></div>",
     {190, 0, 100, 1}},
    // 5 px glyphs, 10 px lines: #s's first fragment starts at 15 px on the
    // first line, its last one ends at 10 px on the third.
    {"an inline split around a block holding the box is its containing block",
     "div,span{font-size:10px;line-height:10px} #c{position:relative;width:200px} "
     "#s{position:relative} #a{position:absolute;left:5px;top:3px;width:10px;height:10px}",
     "<div id=c>aa <span id=s>bb <div>x <span id=a></span></div> cc</span></div>",
     {20, 3, 10, 10}},
    {"from its first fragment to its last",
     "div,span{font-size:10px;line-height:10px} #c{position:relative;width:200px} "
     "#s{position:relative} #a{position:absolute;right:5px;bottom:3px;width:10px;height:10px}",
     "<div id=c>aa <span id=s>bb <div>x <span id=a></span></div> cc</span></div>",
     {0, 17, 10, 10}},
    {"with its relative offset",
     "div,span{font-size:10px;line-height:10px} #c{position:relative;width:200px} "
     "#s{position:relative;left:4px;top:7px} "
     "#a{position:absolute;left:5px;top:3px;width:10px;height:10px}",
     "<div id=c>aa <span id=s>bb <div>x <span id=a></span></div> cc</span></div>",
     {24, 10, 10, 10}},
    {"with nothing of it after the blocks the box is left to the positioned block",
     "div,span{font-size:10px;line-height:10px} #c{position:relative;width:200px} "
     "#s{position:relative} #a{position:absolute;right:0;bottom:0;width:10px;height:10px}",
     "<div id=c>aa <span id=s>bb <div>x <span id=a></span></div></span></div>",
     {190, 10, 10, 10}},
    // Boxes that are not positioned themselves yet hold positioned boxes,
    // deep in boxes that do not.
    {"a transformed box is the containing block",
     "#c{margin:20px 0 0 30px;transform:translateX(0);width:100px;height:50px} "
     "#a{position:absolute;right:0;bottom:0;width:10px;height:10px}",
     "<div><div><div id=c><div id=a></div></div></div></div>",
     {120, 60, 10, 10}},
    {"a paint container is the containing block",
     "#c{margin-left:30px;contain:paint;width:100px;height:50px} "
     "#a{position:absolute;right:0;bottom:0;width:10px;height:10px}",
     "<div><div id=c><div id=a></div></div></div>",
     {120, 40, 10, 10}},
    {"a layout container inside a positioned box is the containing block",
     "#r{position:relative;left:5px;width:200px} "
     "#c{margin-left:30px;contain:layout;width:100px;height:50px} "
     "#a{position:absolute;right:0;bottom:0;width:10px;height:10px}",
     "<div id=r><div><div id=c><div id=a></div></div></div></div>",
     {125, 40, 10, 10}},
};

// Adds the parameter interface to the shared fixture, which TEST_P needs for GetParam, while
// build, context and border_box still come from LayoutTest.
class PlacedBoxes : public LayoutTest, public ::testing::WithParamInterface<PlacedCase> {};

TEST_P(PlacedBoxes, BorderBoxByHand) {
    const PlacedCase& c = GetParam();
    Document d = build(c.html, c.css);
    // A stopped layout ends the test here, before its unfinished geometry is compared.
    ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
    // Holds for every row, since each one positions #a itself.
    EXPECT_TRUE(d.render.has_positioned);
    const Rect r = border_box(d, "a");
    // An absolute tolerance, because several expected values are 0, where a comparison by relative
    // float steps would reject tiny rounding errors.
    EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.name;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.name;
    EXPECT_NEAR(r.width, c.expected.width, 1e-3) << c.name;
    EXPECT_NEAR(r.height, c.expected.height, 1e-3) << c.name;
}

// Makes one test for each row, with case_name supplying its name. Googletest requires these names
// to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Table, PlacedBoxes, ::testing::ValuesIn(kPlaced),
                         testing_support::case_name<PlacedCase>);

// The expected order is p3 (-1), p2 (auto, sorted as 0), p1 and p4 (both 2, in tree order), then
// p5 and p6. The 3000000000 of p5 does not fit a 32-bit int and ties with the 2147483647 of p6, so
// tree order puts p5 first.
TEST_F(LayoutTest, PositionedListsAreSortedByZIndexKeepingTreeOrder) {
    Document d = build(
        "<div id=c style='position:relative'>"
        "<div id=p1 style='position:absolute;z-index:2'></div><div id=p2 "
        "style='position:absolute'></div>"
        "<div id=p3 style='position:absolute;z-index:-1'></div><div id=p4 "
        "style='position:absolute;z-index:2'></div>"
        "<div id=p5 style='position:absolute;z-index:3000000000'></div>"
        "<div id=p6 style='position:absolute;z-index:2147483647'></div></div>");
    render_layout::layout_document(d, context);
    std::vector<RenderItemId> expected;
    for (const char* id : {"p3", "p2", "p1", "p4", "p5", "p6"}) expected.push_back(item_of(d, id));
    EXPECT_EQ(render_arena::get(d.render, item_of(d, "c")).positioned, expected);
    // Both directions must be false: together they show a tie, where one alone would also allow a
    // strict order.
    EXPECT_FALSE(render_layout::z_index_less(d, item_of(d, "p5"), item_of(d, "p6")));
    EXPECT_FALSE(render_layout::z_index_less(d, item_of(d, "p6"), item_of(d, "p5")));
}

TEST_F(LayoutTest, PreparationHoldsReferencesAndMarksUncacheableAncestors) {
    Document d =
        build("<div id=c><div id=p style='position:absolute'></div></div><div id=n></div>");
    render_layout::layout_document(d, context);
    const RenderItemId p = item_of(d, "p");
    EXPECT_EQ(render_arena::get(d.render, p).ref_count, 2u);  // its parent and its containing block
    // #c is not positioned, so it lies between #p and the containing block of #p and gets marked.
    // #n holds no positioned box and stays cacheable.
    EXPECT_TRUE(render_arena::get(d.render, item_of(d, "c")).no_cache);
    EXPECT_FALSE(render_arena::get(d.render, item_of(d, "n")).no_cache);
    // If the lists were filled again without releasing their old references, the count would grow
    // from 2 to 3 here.
    render_layout::layout_pass(d, context, true);  // preparing again keeps one reference per list
    EXPECT_EQ(render_arena::get(d.render, p).ref_count, 2u);
}

// The fixed box reaches from 1000 to 1010, far below its 50px scroller. It must keep that place
// and be recorded in fixed_boxes without making the document taller.
TEST_F(LayoutTest, FixedBoxInsideScrollerDoesNotExtendTheDocument) {
    Document d = build(
        "<div id=s style='overflow:hidden;height:50px'>"
        "<div id=a style='position:fixed;top:1000px;left:0;width:10px;height:10px'></div></div>");
    render_layout::layout_document(d, context);
    EXPECT_FLOAT_EQ(border_box(d, "a").y, 1000);
    EXPECT_LT(d.render.content_extent.height, 100);
    // Must stop the test on failure, as the next line indexes the first entry.
    ASSERT_EQ(d.render.fixed_boxes.size(), 1u);
    EXPECT_FLOAT_EQ(d.render.fixed_boxes[0].y, 1000);
}

// Runs layout twice with scroll offsets written in between, to show that the second run keeps the
// scroll state and limits it to the range from 0 to content height minus client height.
TEST_F(LayoutTest, ScrollStatesKeepOffsetsWithinTheirContent) {
    Document d = build(
        "<div id=s style='overflow:hidden;height:50px;padding:5px'><div "
        "style='height:20px'></div></div>"
        "<div id=t style='overflow:scroll;height:50px'><div style='height:200px'></div></div>");
    render_layout::layout_document(d, context);
    RenderItem& s = render_arena::get(d.render, item_of(d, "s"));
    // An ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(s.scroll.has_value());
    // The client height includes the padding, 50 + 2 * 5 = 60, and so does the content height, 20
    // + 2 * 5 = 30.
    EXPECT_FLOAT_EQ(s.scroll->client.height, 60);
    EXPECT_FLOAT_EQ(s.scroll->content_height, 30);
    // Out of range on purpose: the content is shorter than the client area, so the next layout
    // must bring this back to 0.
    s.scroll->scroll_y = 40;
    RenderItem& t = render_arena::get(d.render, item_of(d, "t"));
    ASSERT_TRUE(t.scroll.has_value());
    EXPECT_FLOAT_EQ(t.scroll->content_height, 200);
    t.scroll->scroll_y = 500;
    render_layout::layout_document(d, context);
    // Both items are looked up again by id, so the checks do not rely on s and t still referring
    // to them after a layout.
    EXPECT_FLOAT_EQ(render_arena::get(d.render, item_of(d, "s")).scroll->scroll_y, 0);
    // Limited to 200 - 50 = 150 and not reset to 0, which shows that the offset survives the new
    // layout.
    EXPECT_FLOAT_EQ(render_arena::get(d.render, item_of(d, "t")).scroll->scroll_y, 150);
    // The two scrollers stacked, 60 + 50 = 110; the 200px content inside #t adds nothing.
    EXPECT_FLOAT_EQ(d.render.content_extent.height, 110);
}

}  // namespace
}  // namespace vireolay
