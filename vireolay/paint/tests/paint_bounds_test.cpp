/*
 * Checks the painted area of a whole subtree, given in the coordinates of the item's parent. Each
 * test lays out a small document and asks painted_bounds through bounds_of, which passes the
 * document's current pass number. Answers are kept for a pass number, so a test that changes a
 * render item by hand must advance the number before it can see the change.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;

class PaintBoundsTest : public PaintTest {
  protected:
    // The variant is a plain number so that tests can leave it out. Value 1 gives the area with
    // the item's own transform applied, as the table cell test relies on.
    PaintBounds bounds_of(Document& d, std::string_view id, uint32_t variant = 0) {
        return paint::painted_bounds(d, item_of(d, id), d.render.pass_number,
                                     static_cast<paint::BoundsVariant>(variant));
    }
};

TEST_F(PaintBoundsTest, ChildrenWidenTheirParentInItsCoordinates) {
    Document d = laid_out(
        "<div id=p><div id=c></div></div>",
        "#p{margin-left:5px;width:20px;height:20px}#c{margin-left:30px;width:40px;height:10px}");
    const PaintBounds own = bounds_of(d, "c");
    const PaintBounds p = bounds_of(d, "p");
    ASSERT_FALSE(p.empty);
    EXPECT_FALSE(p.unbounded);
    // The child's right edge, moved by the parent's position, is the right edge.
    EXPECT_FLOAT_EQ(p.x1, own.x1 + 5);
    EXPECT_FLOAT_EQ(p.x0, 5 - 2);  // the parent's own border box, 2 px wider on each side
}

TEST_F(PaintBoundsTest, AFixedDescendantMakesEveryAncestorUnbounded) {
    Document d = laid_out("<div id=a><div id=b><div id=f></div></div></div>",
                          "#f{position:fixed;width:5px;height:5px}");
    EXPECT_TRUE(bounds_of(d, "b").unbounded);
    EXPECT_TRUE(bounds_of(d, "a").unbounded);
}

TEST_F(PaintBoundsTest, AScrolledBoxReportsItsChildrenShifted) {
    Document d = laid_out("<div id=s><div id=c></div></div>",
                          "#s{overflow:hidden;width:50px;height:50px}#c{width:30px;height:200px}");
    // The child, 200 px high, sets this edge, not the 50 px box: the area is not cut to what the
    // overflow lets through.
    const float before = bounds_of(d, "s").y1;
    RenderItem& s = render_arena::get(d.render, item_of(d, "s"));
    ASSERT_TRUE(s.scroll.has_value());
    s.scroll->scroll_y = 40;
    // The first call cached an answer for the old pass number, and without this step that answer
    // would come back unscrolled.
    advance_pass_number(d.render);
    EXPECT_FLOAT_EQ(bounds_of(d, "s").y1, before - 40);
}

TEST_F(PaintBoundsTest, TransformsCountForBlockChildrenButNotForTableCells) {
    Document blocks =
        laid_out("<div id=p><div id=c></div></div>",
                 "#p{width:100px}#c{width:10px;height:10px;transform:translateX(200px)}");
    // The moved child ends at 200 + 10 + 2 = 212, and its parent must take that in.
    EXPECT_GT(bounds_of(blocks, "p").x1, 200);
    Document table =
        laid_out("<table id=t><tr><td id=c>x</td></tr></table>", "#c{transform:translateX(200px)}");
    EXPECT_GT(bounds_of(table, "c", 1).x1, 200);
    // The cell's own answer includes the shift of 200 px, but the table gathers its cells where
    // layout put them.
    EXPECT_LT(bounds_of(table, "t").x1, 100);
}

TEST_F(PaintBoundsTest, OnePassNumberWalksTheTreeOnce) {
    Document d =
        laid_out("<div id=p><div id=c></div></div>", "#p{width:20px}#c{width:40px;height:10px}");
    const float first = bounds_of(d, "p").x1;
    // The width is changed without a new layout or a new pass number, so only a second walk of the
    // tree could notice it.
    render_arena::get(d.render, item_of(d, "c")).size.width = 400;
    EXPECT_FLOAT_EQ(bounds_of(d, "p").x1, first);  // the cached answer
    advance_pass_number(d.render);
    // The child still sets the right edge, which moves by 400 - 40 = 360.
    EXPECT_FLOAT_EQ(bounds_of(d, "p").x1, first + 360);
}

TEST_F(PaintBoundsTest, AStaleItemStops) {
    Document d = laid_out("<div id=p></div>");
    RenderItemId stale = item_of(d, "p");
    // Only the generation differs, so the slot exists but the id does not match its live item.
    stale.generation += 1;
    EXPECT_DEATH(paint::painted_bounds(d, stale, d.render.pass_number,
                                       paint::BoundsVariant::BeforeTransform),
                 "a live render item");
}

}  // namespace
}  // namespace vireolay
