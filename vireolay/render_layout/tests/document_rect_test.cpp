// Render item rectangles in document coordinates over real layouts: the
// positions, sticky shifts and scroll positions of the containing items,
// fixed boxes against the viewport origin, and released containing items.

#include <gtest/gtest.h>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/box_bounds.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::testing_support {
namespace {

ViewportRect shifted_viewport(const void*) {
    return {7, 9, 400, 300};
}

class DocumentRectTest : public LayoutTest {
  protected:
    Document laid_out(std::string_view html) {
        Document d = build(html);
        render_layout::layout_document(d, context);
        return d;
    }
    static void scroll(Document& d, RenderItemId id, float x, float y) {
        RenderItem& item = render_arena::get(d.render, id);
        ASSERT_TRUE(item.scroll.has_value());
        item.scroll->scroll_x = x;
        item.scroll->scroll_y = y;
    }
};

TEST_F(DocumentRectTest, AnItemWithoutAContainingItemKeepsItsBox) {
    Document d = laid_out("<div style='height:10px'></div>");
    const RenderItemId root = *d.render.root_item;
    const RenderItem& item = render_arena::get(d.render, root);
    ASSERT_FALSE(item.parent.has_value());
    const Rect r = render_tree::document_rect(d, root, &container);
    EXPECT_FLOAT_EQ(r.x, item.pos.x);
    EXPECT_FLOAT_EQ(r.y, item.pos.y);
    EXPECT_FLOAT_EQ(r.width, item.size.width);
    EXPECT_FLOAT_EQ(r.height, item.size.height);
}

TEST_F(DocumentRectTest, TheContainingItemsScrollIsSubtractedNotTheItemsOwn) {
    Document d = laid_out(
        "<div id=c "
        "style='position:absolute;left:100px;top:200px;overflow:scroll;width:50px;height:50px'>"
        "<div id=k style='margin-left:10px;margin-top:5px;height:300px;overflow:scroll'>"
        "<div style='height:900px'></div></div></div>");
    const RenderItemId c = item_of(d, "c");
    const RenderItemId k = item_of(d, "k");
    scroll(d, c, 0, 50);
    scroll(d, k, 3, 40);
    const Rect r = render_tree::document_rect(d, k, &container);
    EXPECT_FLOAT_EQ(r.x, 110);
    EXPECT_FLOAT_EQ(r.y, 155);
    EXPECT_FLOAT_EQ(r.width, render_arena::get(d.render, k).size.width);
    const Rect outer = render_tree::document_rect(d, c, &container);
    EXPECT_FLOAT_EQ(outer.x, 100);
    EXPECT_FLOAT_EQ(outer.y, 200);
}

TEST_F(DocumentRectTest, FixedBoxesStandAgainstTheViewportOrigin) {
    static constexpr DocumentContainerOps kShifted = [] {
        DocumentContainerOps ops = TestContainer::kOps;
        ops.viewport = shifted_viewport;
        return ops;
    }();
    const DocumentContainer shifted{&container_data, &kShifted};
    Document d = laid_out(
        "<div id=s style='overflow:scroll;height:50px;margin-left:20px'><div "
        "style='height:10px'></div>"
        "<div id=f style='position:fixed;left:3px;top:4px;width:5px;height:5px'>"
        "<div id=g style='height:2px;margin-left:1px'></div></div><div "
        "style='height:300px'></div></div>");
    scroll(d, item_of(d, "s"), 0, 30);
    const RenderItem& f = render_arena::get(d.render, item_of(d, "f"));
    const Rect fr = render_tree::document_rect(d, item_of(d, "f"), &shifted);
    EXPECT_FLOAT_EQ(fr.x, f.pos.x + 7);
    EXPECT_FLOAT_EQ(fr.y, f.pos.y + 9);
    // The walk stops at the fixed containing item and adds the origin once.
    const RenderItem& g = render_arena::get(d.render, item_of(d, "g"));
    const Rect gr = render_tree::document_rect(d, item_of(d, "g"), &shifted);
    EXPECT_FLOAT_EQ(gr.x, g.pos.x + f.pos.x + 7);
    EXPECT_FLOAT_EQ(gr.y, g.pos.y + f.pos.y + 9);
}

// A scroller 100 px high scrolled by 45: #k (sticky, top 10px) sits 40 px
// into #p and sticks 10 px below the scroller's visible top; its child moves
// with it.
TEST_F(DocumentRectTest, StickyItemsAndWhatTheyHoldMoveByTheShift) {
    Document d = laid_out(
        "<div id=s style='height:100px;overflow:scroll'><div id=p><div style='height:40px'></div>"
        "<div id=k style='height:20px;position:sticky;top:10px'><div id=kc "
        "style='height:5px;margin-left:2px'></div>"
        "</div><div style='height:30px'></div></div><div style='height:500px'></div></div>");
    const RenderItemId s = item_of(d, "s");
    const RenderItemId k = item_of(d, "k");
    scroll(d, s, 0, 45);
    ASSERT_FLOAT_EQ(render_tree::sticky_offset(d, k).y, 15);
    const Rect scroller = render_tree::document_rect(d, s, &container);
    const Rect sticky = render_tree::document_rect(d, k, &container);
    EXPECT_FLOAT_EQ(sticky.y, scroller.y + 10);
    EXPECT_FLOAT_EQ(sticky.x, scroller.x);
    const RenderItem& kc = render_arena::get(d.render, item_of(d, "kc"));
    const Rect child = render_tree::document_rect(d, item_of(d, "kc"), &container);
    EXPECT_FLOAT_EQ(child.y, scroller.y + 10 + kc.pos.y);
    EXPECT_FLOAT_EQ(child.x, sticky.x + 2);

    // Scrolled less, the sticky box is not shifted: a plain scrolled box.
    scroll(d, s, 0, 20);
    EXPECT_FLOAT_EQ(render_tree::document_rect(d, k, &container).y, scroller.y + 40 - 20);
}

// An inline box sticks by where its fragments stand: 200 px into a 300 px
// block in a scroller 100 px high, with bottom 5px it rises to 5 px above
// the scroller's bottom (85 px), wherever the block paints; its
// containing block keeps it from rising past that block's top.
TEST_F(DocumentRectTest, InlineBoxesStickByTheirFragments) {
    for (const char* block : {"", "position:relative;z-index:1", "opacity:.5"}) {
        Document d = laid_out(
            std::string(
                "<div id=s style='height:100px;overflow:hidden'><div style='height:300px;") +
            block +
            "'><div style='height:200px'></div><span id=k style='position:sticky;bottom:5px'>"
            "aa</span></div></div>");
        const RenderItemId k = item_of(d, "k");
        const RenderItem& item = render_arena::get(d.render, k);
        ASSERT_EQ(item.line_fragments.size(), 1u) << block;
        const float height = item.line_fragments[0].height;
        // Its line's anonymous block starts 200 px down.
        EXPECT_FLOAT_EQ(200 + item.line_fragments[0].y + render_tree::sticky_offset(d, k).y,
                        100 - 5 - height)
            << block;
    }
    Document d = laid_out(
        "<div id=s style='height:100px;overflow:hidden'><div style='height:300px'></div>"
        "<div style='height:40px'><span id=k style='position:sticky;top:0'>aa</span></div>"
        "<div style='height:500px'></div></div>");
    scroll(d, item_of(d, "s"), 0, 330);
    EXPECT_FLOAT_EQ(render_tree::sticky_offset(d, item_of(d, "k")).y,
                    40 - render_arena::get(d.render, item_of(d, "k")).line_fragments[0].height);
}

TEST_F(DocumentRectTest, AReleasedContainingItemEndsTheWalk) {
    Document d = laid_out(
        "<div id=a style='padding-top:30px'><div id=b style='padding:4px 0 0 6px'>"
        "<div id=k style='height:5px;margin-left:3px;margin-top:2px'></div></div></div>");
    const RenderItemId k = item_of(d, "k");
    const RenderItem& kb = render_arena::get(d.render, k);
    const RenderItem& bb = render_arena::get(d.render, item_of(d, "b"));
    const Rect a_rect = render_tree::document_rect(d, item_of(d, "a"), &container);
    const Rect before = render_tree::document_rect(d, k, &container);
    EXPECT_FLOAT_EQ(before.y, a_rect.y + bb.pos.y + kb.pos.y);
    // With #a released, the position gathered through #b is the answer.
    render_arena::vacate(d.render, item_of(d, "a").index);
    const Rect after = render_tree::document_rect(d, k, &container);
    EXPECT_FLOAT_EQ(after.x, kb.pos.x + bb.pos.x);
    EXPECT_FLOAT_EQ(after.y, kb.pos.y + bb.pos.y);
    EXPECT_FLOAT_EQ(after.width, kb.size.width);
}

TEST_F(DocumentRectTest, AStaleItemStops) {
    Document d = laid_out("<div id=k style='height:5px'></div>");
    const RenderItemId k = item_of(d, "k");
    render_arena::vacate(d.render, k.index);
    EXPECT_DEATH(render_tree::document_rect(d, k, &container), "a live render item");
}

}  // namespace
}  // namespace vireolay::testing_support
