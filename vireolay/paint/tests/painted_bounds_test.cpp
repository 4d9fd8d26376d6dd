/*
 * Checks each stage of working out a painted area: a box's or text's own area, how a rectangle is
 * added to an area, the widening by filters, markers and transforms, and the cached query over a
 * subtree. The fixtures build on one another, with PaintedBoundsTest laying out documents and
 * measuring own areas and FinishTest passing such an area on to finish_painted_bounds. Expected
 * numbers are mostly the border box plus a 2 px margin and whatever the style adds. The query
 * tests at the end depend on the pass number, under which answers are kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vireolay/paint/effects.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

class PaintedBoundsTest : public LayoutTest {
  protected:
    // The body margin is removed so that positions start at 0, and text is fixed at 10 px. The css
    // of a test follows these rules and can override them.
    Document laid_out(const std::string& html, std::string_view css = "") {
        Document d = build(
            html,
            std::string("body{margin:0}div,p,li{font-size:10px;line-height:10px}").append(css));
        render_layout::layout_document(d, context);
        return d;
    }

    // The item's own area at (0, 0).
    static PaintBounds own(const Document& d, RenderItemId item) {
        // A new PaintBounds is empty, so what comes back is this one item's area with nothing else
        // joined in.
        PaintBounds b;
        paint::own_painted_bounds(d, item, 0, 0, b);
        return b;
    }

    // Gives the first live render item of the element's text children. An element's list can hold
    // ids that are no longer live, so each one is tested before it is returned.
    static RenderItemId text_item_of(const Document& d, std::string_view id) {
        for (const ElementId c : d.at(by_id(d, id)).children) {
            if (d.at(c).kind != ElementKind::Text) continue;
            for (const RenderItemId i : d.at(c).render_items) {
                if (render_arena::is_live(d.render, i)) return i;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a default id
        // still has to be returned.
        ADD_FAILURE() << "no text item under #" << id;
        return {};
    }

    // How far the area reaches beyond the box `b` on each side, when it
    // reaches equally far on all four.
    static float margin_beyond(const PaintBounds& p, const Rect& b) {
        // The left side gives the margin and the other three are compared with it. These checks do
        // not stop the test, so a value is returned even when the sides differ.
        const float m = b.x - p.x0;
        EXPECT_FLOAT_EQ(b.y - p.y0, m);
        EXPECT_FLOAT_EQ(p.x1 - (b.x + b.width), m);
        EXPECT_FLOAT_EQ(p.y1 - (b.y + b.height), m);
        return m;
    }
};

// One box style and the margin its area should have on all four sides. A shadow reaches its larger
// offset plus twice the blur plus the spread, 10 + 8 + 2 = 20, which with the base of 2 gives 22.
// An outline adds its width and only a positive offset: 3 + 2 = 5 with offset -5, but 3 + 4 + 2 =
// 9 with offset 4.
struct MarginCase {
    const char* name;
    const char* style;
    float margin;
};

// A box's own area is its border box widened by its shadows' and
// outline's reach plus 2.
const MarginCase kMarginCases[] = {
    {"no shadow and no outline", "", 2},
    {"a box shadow reaches offset, spread and twice the blur", "box-shadow:5px 10px 4px 2px red",
     22},
    {"an inset shadow reaches nothing", "box-shadow:inset 5px 10px 4px 2px red", 2},
    {"the farthest of two shadows counts", "box-shadow:1px 1px red, -30px 0 red", 32},
    {"an outline with a negative offset adds its width",
     "outline:3px solid red;outline-offset:-5px", 5},
    {"an outline's positive offset adds to its width", "outline:3px solid red;outline-offset:4px",
     9},
};

class OwnMargin : public PaintedBoundsTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(OwnMargin, WidensTheBorderBox) {
    const MarginCase& c = GetParam();
    // Padding and border make the border box 60 by 30, so a margin measured from the content box
    // would not match.
    const Document d = laid_out(
        std::string("<div id=b style='width:50px;height:20px;padding:3px;border:2px solid;") +
        c.style + "'></div>");
    const RenderItemId item = item_of(d, "b");
    const PaintBounds p = own(d, item);
    ASSERT_FALSE(p.empty);
    EXPECT_FLOAT_EQ(margin_beyond(p, render_arena::get(d.render, item).border_box()), c.margin);
}

// The last argument makes each test's name from its case, and gtest needs those names to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Boxes, OwnMargin, ::testing::ValuesIn(kMarginCases),
                         testing_support::case_name<MarginCase>);

TEST_F(PaintedBoundsTest, OwnAreaIsPlacedAtTheGivenOrigin) {
    const Document d = laid_out("<div id=b style='width:50px;height:20px;margin-left:7px'></div>");
    const RenderItemId item = item_of(d, "b");
    PaintBounds p;
    // The origin is simply added to the item's position: with the 7 px margin the left edge is 7 +
    // 100 - 2 = 105.
    paint::own_painted_bounds(d, item, 100, 40, p);
    const Rect b = render_arena::get(d.render, item).border_box();
    EXPECT_FLOAT_EQ(p.x0, b.x + 100 - 2);
    EXPECT_FLOAT_EQ(p.y0, b.y + 40 - 2);
    EXPECT_FLOAT_EQ(p.x1, b.x + 50 + 100 + 2);
}

TEST_F(PaintedBoundsTest, TextOverhangGrowsWithItsHeightAndItsParentsShadows) {
    struct Case {
        const char* css;
        float height;
        float margin;  // beyond the text item's content box
    };
    // The overhang is half the text's height plus 2, so 10 gives 7 and 20 gives 12. The shadow
    // adds its larger offset and twice its blur, 3 + 2 * 2 = 7, which makes 14.
    const Case cases[] = {
        {"#t{font-size:10px;line-height:10px}", 10, 7},
        {"#t{font-size:20px;line-height:20px}", 20, 12},
        {"#t{font-size:10px;line-height:10px;text-shadow:3px 1px 2px red}", 10, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        const Document d = laid_out("<div id=t>word</div>", c.css);
        const RenderItemId text = text_item_of(d, "t");
        const RenderItem& item = render_arena::get(d.render, text);
        // The expected margins depend on this height, so the case stops here if layout gave
        // another one.
        ASSERT_FLOAT_EQ(item.size.height, c.height);
        const PaintBounds p = own(d, text);
        EXPECT_FLOAT_EQ(p.x0, item.pos.x - c.margin);
        EXPECT_FLOAT_EQ(p.y0, item.pos.y - c.margin);
        EXPECT_FLOAT_EQ(p.y1, item.pos.y + item.size.height + c.margin);
    }
}

TEST_F(PaintedBoundsTest, AnInlineBoxAddsEveryLineFragment) {
    const Document d =
        laid_out("<div style='width:60px'><span id=s>aaaa bbbb cccc dddd</span></div>");
    const RenderItemId span = item_of(d, "s");
    const RenderItem& item = render_arena::get(d.render, span);
    // With a single fragment the loop below could not tell whether later lines are added.
    ASSERT_GE(item.line_fragments.size(), 2u);
    const PaintBounds p = own(d, span);
    for (const Rect& f : item.line_fragments) {
        EXPECT_LE(p.x0, f.x - 2);
        EXPECT_LE(p.y0, f.y - 2);
        EXPECT_GE(p.x1, f.x + f.width + 2);
        EXPECT_GE(p.y1, f.y + f.height + 2);
    }
    // The loop only proves that the area is large enough; this equality shows that it ends 2 px
    // below the last line and no further.
    EXPECT_FLOAT_EQ(p.y1, item.line_fragments.back().y + item.line_fragments.back().height + 2);
}

TEST_F(PaintedBoundsTest, ATableRowAddsItsCellsAndForEachChildVisitsOnlyCells) {
    const Document d = laid_out(
        "<table style='border-spacing:0'><tr id=r><td "
        "style='width:30px;height:40px;padding:0'></td>"
        "<td id=wide style='width:70px;height:12px;padding:0;box-shadow:0 0 0 5px "
        "red'></td></tr></table>");
    const RenderItemId row = item_of(d, "r");
    const RenderItem& r = render_arena::get(d.render, row);
    std::vector<Rect> seen;
    // The visitor has no captures, so its state travels through the void pointer. Returning true
    // asks for the next child, returning false ends the walk.
    paint::for_each_child(d, row, {1000, 0}, &seen, [](void* c, const Rect& rect) {
        static_cast<std::vector<Rect>*>(c)->push_back(rect);
        return true;
    });
    ASSERT_EQ(seen.size(), 2u);
    // The rectangles are moved by the origin passed in, here x 1000.
    EXPECT_GE(seen[0].x, 1000);
    EXPECT_LT(seen[0].x, seen[1].x);
    // A visitor that stops sees one cell.
    int calls = 0;
    paint::for_each_child(d, row, {0, 0}, &calls, [](void* c, const Rect&) {
        ++*static_cast<int*>(c);
        return false;
    });
    EXPECT_EQ(calls, 1);

    const PaintBounds p = own(d, row);
    // This is the border box of the #wide cell, the last in the row, so it sets the right edge.
    // Its 5 px shadow must not show up in the row's area.
    const Rect tall = render_arena::get(d.render, item_of(d, "wide")).border_box();
    // The cells sit in the row's content box; the row's own margin is 2
    // whatever a cell's shadow (the cell adds its own when it is walked).
    EXPECT_FLOAT_EQ(p.x1, r.pos.x + tall.x + tall.width + 2);
    // The lower edge is that of the 40 px cell or of the row's own box, whichever reaches further
    // down, plus the margin of 2.
    EXPECT_FLOAT_EQ(
        p.y1, std::max(r.pos.y + seen[0].height, r.border_box().y + r.border_box().height) + 2);
}

TEST_F(PaintedBoundsTest, ShadowExtentOfLists) {
    const auto shadow = [](float x, float y, float blur, float spread, bool inset) {
        Shadow s;
        s.offset_x = px_length(x);
        s.offset_y = px_length(y);
        s.blur = px_length(blur);
        s.spread = px_length(spread);
        s.inset = inset;
        return s;
    };
    EXPECT_EQ(paint::shadow_extent({}), 0);
    // The larger offset, twice the blur and the spread add up: 10 + 2 * 4 + 2 = 20.
    EXPECT_EQ(paint::shadow_extent({shadow(5, 10, 4, 2, false)}), 20);
    // Signs are dropped from both the offset and the spread, so this is 12 + 0 + 1 = 13.
    EXPECT_EQ(paint::shadow_extent({shadow(-12, 3, 0, -1, false)}), 13);
    EXPECT_EQ(paint::shadow_extent({shadow(50, 50, 50, 50, true)}), 0);
    // The list gives the largest single reach, not the sum, and the inset shadow is passed over:
    // of 1 and 3, 3 remains.
    EXPECT_EQ(paint::shadow_extent({shadow(1, 0, 0, 0, false), shadow(50, 0, 0, 0, true),
                                    shadow(0, 3, 0, 0, false)}),
              3);
}

TEST(PaintedBoundsAdd, EmptyTakesTheRectangleAndNaNIsIgnored) {
    PaintBounds b;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One edge that is not a number rejects the whole rectangle, so the area stays empty even
    // though the other edges are valid.
    paint::add_rect(b, nan, 0, 10, 10);
    EXPECT_TRUE(b.empty);
    paint::add_rect(b, 5, 6, 7, 8);
    EXPECT_FALSE(b.empty);
    EXPECT_EQ(b.x0, 5);
    // The valid left edge 0 would widen the area if the edges were taken one by one, but the bad
    // lower edge rejects them all.
    paint::add_rect(b, 0, 7, 6, nan);
    EXPECT_EQ(b.x0, 5);
    // Only x0 and x1 move outward here. The new y range, 7 to 7.5, lies within the existing 6 to 8
    // and changes nothing.
    paint::add_rect(b, 1, 7, 20, 7.5f);
    EXPECT_EQ(b.x0, 1);
    EXPECT_EQ(b.y0, 6);
    EXPECT_EQ(b.x1, 20);
    EXPECT_EQ(b.y1, 8);
}

// finish_painted_bounds over the item's own area.
class FinishTest : public PaintedBoundsTest {
  protected:
    // Runs the last stage on the item's own area, without its children. The unfinished area is
    // copied before the call and stored in own_before for the test to compare with.
    paint::FinishedBounds finish(const Document& d, std::string_view id) {
        const RenderItemId item = item_of(d, id);
        PaintBounds a = own(d, item);
        const PaintBounds before = a;
        own_before = before;
        return paint::finish_painted_bounds(d, item, a);
    }
    // Set anew by each finish call, so a test that calls it twice must compare with the first area
    // before the second call.
    PaintBounds own_before;
};

TEST_F(FinishTest, WithoutEffectsTheAreaStays) {
    const Document d = laid_out("<div id=b style='width:50px;height:20px'></div>");
    const paint::FinishedBounds f = finish(d, "b");
    EXPECT_FALSE(f.after.empty);
    EXPECT_FALSE(f.after.unbounded);
    // With no filter, marker or transform, the areas before and after are both the one passed in.
    EXPECT_EQ(f.after.x0, own_before.x0);
    EXPECT_EQ(f.after.y1, own_before.y1);
    EXPECT_EQ(f.before.x1, own_before.x1);
}

TEST_F(FinishTest, FiltersWidenByTheirOutset) {
    struct Case {
        const char* filter;
        float outset;
    };
    // The outsets are those of the filter list: the fourth case is 3 * 1 for the blur plus 10 + 3
    // * 2 for the shadow, 19 in all.
    const Case cases[] = {
        {"blur(4px)", 12},
        {"blur(0.1px)", 1},
        {"drop-shadow(3px -10px 2px red)", 16},
        {"blur(1px) drop-shadow(3px -10px 2px red)", 19},
        {"grayscale(1)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const Document d = laid_out(std::string("<div id=b style='width:50px;height:20px;filter:") +
                                    c.filter + "'></div>");
        const paint::FinishedBounds f = finish(d, "b");
        // The filter already counts in the area before the transform, not only in the final one.
        EXPECT_FLOAT_EQ(own_before.x0 - f.before.x0, c.outset);
        EXPECT_FLOAT_EQ(f.after.y1 - own_before.y1, c.outset);
        EXPECT_FALSE(f.after.unbounded);
    }
}

TEST_F(FinishTest, FixedAndStickyBoxesAreUnbounded) {
    for (const char* position : {"fixed", "sticky"}) {
        SCOPED_TRACE(position);
        const Document d =
            laid_out(std::string("<div id=b style='width:5px;height:5px;top:0;position:") +
                     position + "'></div>");
        const paint::FinishedBounds f = finish(d, "b");
        EXPECT_TRUE(f.after.unbounded);
        EXPECT_TRUE(f.before.unbounded);
        // Unbounded and empty are separate flags, and setting the first must leave the second as
        // it was.
        EXPECT_FALSE(f.after.empty);
    }
    // Also with nothing painted so far the empty flag is kept.
    const Document d = laid_out("<div id=b style='position:fixed'></div>");
    PaintBounds nothing;
    const paint::FinishedBounds f = paint::finish_painted_bounds(d, item_of(d, "b"), nothing);
    EXPECT_TRUE(f.after.empty);
    EXPECT_TRUE(f.after.unbounded);
}

TEST_F(FinishTest, ListMarkersReachLeftWithoutBound) {
    const Document d = laid_out(
        "<ul style='margin:0;padding:0 0 0 40px'><li id=i style='width:100px'>x</li></ul>");
    const paint::FinishedBounds f = finish(d, "i");
    // The marker makes only the left edge infinite. The other edges stay finite, so the area is
    // not flagged as unbounded.
    EXPECT_EQ(f.after.x0, -std::numeric_limits<float>::infinity());
    EXPECT_FALSE(f.after.unbounded);
    // The marker's line reaches 4 + 2 s above and below, s the font size.
    EXPECT_FLOAT_EQ(f.after.y0, own_before.y0 - 24);
    EXPECT_FLOAT_EQ(f.after.y1, own_before.y1 + 24);

    const Document none = laid_out("<ul><li id=i style='list-style-type:none'>x</li></ul>");
    // EXPECT_EQ takes its arguments by reference, so own_before.x0 is read during the comparison,
    // after finish has set it for this document.
    EXPECT_EQ(finish(none, "i").after.x0, own_before.x0);

    const Document image = laid_out("<ul><li id=i style='list-style-image:url(m.png)'>x</li></ul>");
    // An image marker makes the area unbounded as a whole, not just to the left.
    EXPECT_TRUE(finish(image, "i").after.unbounded);
}

TEST_F(FinishTest, ATransformMapsTheCorners) {
    const Document d =
        laid_out("<div id=b style='width:100px;height:100px;transform:rotate(45deg)'></div>");
    const paint::FinishedBounds f = finish(d, "b");
    // The 104 px square (the box widened by 2) turns about the box's centre.
    const float half = 52 * std::sqrt(2.0f);
    EXPECT_NEAR(f.after.x0, 50 - half, 1e-3);
    EXPECT_NEAR(f.after.y0, 50 - half, 1e-3);
    EXPECT_NEAR(f.after.x1, 50 + half, 1e-3);
    EXPECT_NEAR(f.after.y1, 50 + half, 1e-3);
    // Before the transform the area is the untransformed one.
    EXPECT_FLOAT_EQ(f.before.x0, own_before.x0);

    const Document scaled = laid_out(
        "<div id=b style='width:100px;height:50px;transform:translate(10px, 5px) scale(2)'></div>");
    const paint::FinishedBounds g = finish(scaled, "b");
    // The scale doubles the half sizes 52 and 27 about the centre (50, 25) and the translation
    // then moves the result: the left edge is 50 - 104 + 10 = -44 and the lower one 25 + 54 + 5 =
    // 84.
    EXPECT_NEAR(g.after.x0, 50 - 2 * 52 + 10, 1e-3);
    EXPECT_NEAR(g.after.y1, 25 + 2 * 27 + 5, 1e-3);
}

TEST_F(FinishTest, AListMarkerUnderATransformIsUnbounded) {
    const Document d = laid_out("<ul><li id=i style='transform:scale(2)'>x</li></ul>");
    // The marker leaves the area with an infinite left edge, so there are no four finite corners
    // to map and the whole area becomes unbounded.
    EXPECT_TRUE(finish(d, "i").after.unbounded);
}

}  // namespace
}  // namespace vireolay

namespace vireolay {
namespace {

// Adds nothing to its base; it gives the tests of the whole query a suite of their own, apart from
// those of a single item's area.
class PaintedBoundsQuery : public PaintedBoundsTest {};

TEST_F(PaintedBoundsQuery, CoversTheSubtreeInTheParentsCoordinates) {
    Document d = laid_out(
        "<div id=p style='margin-left:30px;width:20px;height:20px'><div id=c "
        "style='margin-left:50px;width:10px;height:10px;box-shadow:0 0 0 3px red'></div></div>");
    const PaintBounds b = paint::painted_bounds(d, item_of(d, "p"), d.render.pass_number,
                                                paint::BoundsVariant::AsPlaced);
    ASSERT_FALSE(b.empty);
    // The left and lower edges come from the parent itself: 30 - 2 = 28 and 20 + 2 = 22, where the
    // child reaches only 10 + 5 = 15 down.
    EXPECT_FLOAT_EQ(b.x0, 28);
    // The child, at the parent's top, reaches 3 + 2 above it and to the
    // right 30 + 50 + 10 + 5.
    EXPECT_FLOAT_EQ(b.y0, -5);
    EXPECT_FLOAT_EQ(b.x1, 95);
    EXPECT_FLOAT_EQ(b.y1, 22);
}

TEST_F(PaintedBoundsQuery, AFixedDescendantMakesEveryAncestorUnbounded) {
    Document d = laid_out("<div id=p><div id=q><div style='position:fixed'></div></div></div>");
    // The flag must climb more than one level: q is the fixed box's parent and p its grandparent.
    for (const char* id : {"p", "q"}) {
        EXPECT_TRUE(paint::painted_bounds(d, item_of(d, id), d.render.pass_number,
                                          paint::BoundsVariant::AsPlaced)
                        .unbounded)
            << id;
    }
}

TEST_F(PaintedBoundsQuery, ScrolledChildrenMoveAndTransformsApplyOnlyAsPlaced) {
    Document d = laid_out(
        "<div id=s style='overflow:scroll;width:50px;height:50px'><div id=c "
        "style='width:10px;height:300px;transform:translate(5px,0)'></div></div>");
    // Set before the first query, so no cached answer can hide the scroll position.
    render_arena::get(d.render, item_of(d, "s")).scroll->scroll_y = 100;
    const PaintBounds b = paint::painted_bounds(d, item_of(d, "s"), d.render.pass_number,
                                                paint::BoundsVariant::AsPlaced);
    // The child's top is moved to -100 and its margin takes 2 more.
    EXPECT_FLOAT_EQ(b.y0, -102);
    const RenderItemId c = item_of(d, "c");
    // Both variants are asked for under one pass number, so the kept answers must not be mixed up:
    // the left edge is -2 without the translation and 5 - 2 = 3 with it.
    EXPECT_FLOAT_EQ(
        paint::painted_bounds(d, c, d.render.pass_number, paint::BoundsVariant::BeforeTransform).x0,
        -2);
    EXPECT_FLOAT_EQ(
        paint::painted_bounds(d, c, d.render.pass_number, paint::BoundsVariant::AsPlaced).x0, 3);
}

TEST_F(PaintedBoundsQuery, AnswersAreKeptForOneEpoch) {
    Document d = laid_out("<div id=b style='width:20px;height:20px'></div>");
    const RenderItemId b = item_of(d, "b");
    const uint32_t epoch = d.render.pass_number;
    // Epoch 0 bypasses the cache, so with it the unchanged answer expected below could not occur.
    ASSERT_NE(epoch, 0u);
    EXPECT_FLOAT_EQ(paint::painted_bounds(d, b, epoch, paint::BoundsVariant::AsPlaced).x1, 22);
    render_arena::get(d.render, b).size.width = 100;
    // The box is now 100 px wide, yet the same epoch still gives the kept 20 + 2 = 22; the next
    // epoch measures again and gets 102.
    EXPECT_FLOAT_EQ(paint::painted_bounds(d, b, epoch, paint::BoundsVariant::AsPlaced).x1, 22);
    EXPECT_FLOAT_EQ(paint::painted_bounds(d, b, epoch + 1, paint::BoundsVariant::AsPlaced).x1, 102);
    // Epoch 0 is never taken from the cache.
    render_arena::get(d.render, b).size.width = 50;
    EXPECT_FLOAT_EQ(paint::painted_bounds(d, b, 0, paint::BoundsVariant::AsPlaced).x1, 52);
    render_arena::get(d.render, b).size.width = 60;
    // Two calls with epoch 0 in a row both measure: 50 gave 52, and 60 now gives 62.
    EXPECT_FLOAT_EQ(paint::painted_bounds(d, b, 0, paint::BoundsVariant::AsPlaced).x1, 62);
}

}  // namespace
}  // namespace vireolay
