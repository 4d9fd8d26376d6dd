/*
 * Checks how render items are freed by reference count, and what their release does to the arena's
 * free slots, a table's grid and anonymous elements. Items start without a reference; retaining
 * one or appending it to a parent adds one, and release drops one and frees the item with its
 * subtree once none remain. The earlier tests work on a bare document held by the fixture, while
 * the last two build theirs from HTML because anonymous elements need a styled parent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

class ReleaseTest : public LayoutTest {
  protected:
    // Items must name an element, so four blank ones are put in place with no parsing or style.
    // Element 0 is the root and the default for make.
    ReleaseTest() {
        document.elements.resize(4);
        document.root = 0;
    }
    // The item returned has a reference count of zero until a test retains or appends it.
    RenderItemId make(ElementId element = 0) {
        return render_tree::create(document, context, BoxKind::Inline, element);
    }
    bool live(RenderItemId id) { return render_arena::is_live(document.render, id); }
    Document document;
};

TEST_F(ReleaseTest, UnreferencedItemIsFreedByItsFirstRelease) {
    const RenderItemId a = make();
    render_tree::release(document, a);
    EXPECT_FALSE(live(a));
    // The slot must not enter the free list a second time, or two later items could be given the
    // same one.
    render_tree::release(document, a);  // stale: nothing
    EXPECT_EQ(document.render.free_slots.size(), 1u);
}

TEST_F(ReleaseTest, SubtreeIsFreedAndSlotsReusedInReverseOrder) {
    const RenderItemId root = make();
    // With one reference held, the release below takes the count from 1 to 0. The children have
    // one each, from their parent.
    render_arena::retain(document.render, root);
    const RenderItemId a = make();
    const RenderItemId b = make();
    render_tree::append_child(document, root, a);
    render_tree::append_child(document, root, b);
    const RenderItemId grandchild = make();
    render_tree::append_child(document, a, grandchild);
    render_tree::release(document, root);
    for (const RenderItemId id : {root, a, b, grandchild}) EXPECT_FALSE(live(id));
    // Freed in the order root, b, a, grandchild: reused last freed first.
    std::vector<uint32_t> reused;
    for (int i = 0; i < 4; ++i) reused.push_back(make().index);
    // Slots are handed out as from a stack, so four new items get the indices in reverse of the
    // freeing order.
    EXPECT_EQ(reused, (std::vector<uint32_t>{grandchild.index, a.index, b.index, root.index}));
}

TEST_F(ReleaseTest, ItemHeldTwiceSurvivesOneRelease) {
    const RenderItemId p1 = make();
    const RenderItemId p2 = make();
    const RenderItemId c = make();
    render_tree::append_child(document, p1, c);
    render_tree::append_child(document, p2, c);
    // p1 has no holder and is freed, which drops c from two references to one; p2 still holds it.
    render_tree::release(document, p1);
    EXPECT_TRUE(live(c));
    EXPECT_EQ(render_arena::get(document.render, c).ref_count, 1u);
}

TEST_F(ReleaseTest, ItemHeldTwiceGoesWithItsSubtreeAtTheSecondRelease) {
    const RenderItemId a = make();
    const RenderItemId child = make();
    render_tree::append_child(document, a, child);
    render_arena::retain(document.render, a);
    render_arena::retain(document.render, a);
    render_tree::release(document, a);
    EXPECT_TRUE(live(a));
    // A release that leaves a count above zero must not touch the children, which would otherwise
    // vanish from an item still in use.
    EXPECT_TRUE(live(child));
    EXPECT_EQ(render_arena::get(document.render, a).ref_count, 1u);
    EXPECT_TRUE(document.render.free_slots.empty());
    render_tree::release(document, a);
    EXPECT_FALSE(live(a));
    EXPECT_FALSE(live(child));
}

// The chain is 200001 items deep. One stack frame per level could exhaust the call stack, so
// release has to keep its pending items elsewhere.
TEST_F(ReleaseTest, DeepTreesAreFreedWithoutRecursion) {
    const RenderItemId root = make();
    RenderItemId at = root;
    for (int i = 0; i < 200000; ++i) {
        const RenderItemId next = make();
        render_tree::append_child(document, at, next);
        at = next;
    }
    render_tree::release(document, root);
    // The deepest item is reached only through all the others, so its being freed shows that the
    // walk went to the end.
    EXPECT_FALSE(live(at));
}

TEST_F(ReleaseTest, FreeingATableReleasesItsGridOnce) {
    const RenderItemId table = render_tree::create(document, context, BoxKind::Table, 0);
    const RenderItemId row = make();
    const RenderItemId cell = make();
    const RenderItemId caption = make();
    // These references stand for the ones the grid holds. None of the three is a child of the
    // table, so they can be freed only by way of the grid.
    for (const RenderItemId id : {row, cell, caption}) render_arena::retain(document.render, id);
    CellGrid grid;
    GridRow grid_row;
    grid_row.item = row;
    grid.rows.push_back(grid_row);
    GridCell present;
    present.present = true;
    present.item = cell;
    // The second cell is an empty slot with no item set, which the release has to pass over.
    grid.cells.push_back({present, GridCell{}});
    grid.captions.push_back(caption);
    render_arena::get(document.render, table).table_state->grid = std::move(grid);
    render_tree::release(document, table);
    for (const RenderItemId id : {table, row, cell, caption}) EXPECT_FALSE(live(id));
}

TEST_F(ReleaseTest, AnonymousElementIsRecycledWithItsLastItem) {
    Document d = build("<div id=o></div>");
    const ElementId o = by_id(d, "o");
    const ElementId anon = create_anonymous_element(d, context, o, "display: block");
    EXPECT_EQ(d.at(anon).style->display, display_value::kBlock);
    const RenderItemId x = render_tree::create(d, context, BoxKind::Block, anon);
    const RenderItemId y = render_tree::create(d, context, BoxKind::Block, anon);
    // The element counts the items generated for it and stays in use until the last one is freed.
    EXPECT_EQ(d.at(anon).generated_holds, 2u);
    render_tree::release(d, x);
    EXPECT_EQ(d.at(anon).generated, 1);
    render_tree::release(d, y);
    EXPECT_EQ(d.at(anon).generated, 0);
    // The freed element is handed out again under the same id, so an anonymous element's id must
    // not be kept beyond its last item.
    EXPECT_EQ(create_anonymous_element(d, context, o, "display: block"), anon);
}

TEST_F(ReleaseTest, AnonymousChildOutlivesItsRecycledParent) {
    Document d = build("<div id=o></div>");
    const ElementId parent = create_anonymous_element(d, context, by_id(d, "o"), "display: block");
    const ElementId child = create_anonymous_element(d, context, parent, "display: block");
    const RenderItemId p = render_tree::create(d, context, BoxKind::Block, parent);
    const RenderItemId c = render_tree::create(d, context, BoxKind::Block, child);
    render_tree::release(d, p);
    EXPECT_EQ(d.at(parent).generated, 0);
    EXPECT_EQ(d.at(child).generated, 1);
    // The link to the recycled parent is cleared; left in place, it would point at whatever
    // element next takes that id.
    EXPECT_FALSE(d.at(child).parent.has_value());
    // Releasing the child's item must also work when its element has no parent left.
    render_tree::release(d, c);
}

}  // namespace
}  // namespace vireolay
