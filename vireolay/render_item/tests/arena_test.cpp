/*
 * Tests the render-item arena and the layout-cache comparison. The arena tests place and vacate
 * items, then check which slot and generation the next id gets, that old ids and parent links go
 * stale, and that growing, copying and moving keep the items intact. The cache test changes one
 * field of a matching call at a time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "vireolay/render_item/render_item.h"

namespace vireolay {
namespace {

TEST(RenderArena, ReusedSlotMakesTheOldIdStale) {
    RenderTree tree;
    const RenderItemId a = render_arena::place(tree, RenderItem{});
    const RenderItemId b = render_arena::place(tree, RenderItem{});
    EXPECT_EQ(a, (RenderItemId{0, 0}));
    EXPECT_EQ(b, (RenderItemId{1, 0}));
    render_arena::vacate(tree, a.index);
    EXPECT_FALSE(render_arena::is_live(tree, a));
    RenderItem fresh;
    fresh.element = 7;
    const RenderItemId c = render_arena::place(tree, std::move(fresh));
    // Slot 0 again, but with generation 1 from the vacating, which is what tells c from a.
    EXPECT_EQ(c, (RenderItemId{0, 1}));
    EXPECT_FALSE(render_arena::is_live(tree, a));
    EXPECT_TRUE(render_arena::is_live(tree, c));
    EXPECT_EQ(render_arena::get(tree, c).element, 7u);
    // Only two slots exist, so index 9 must be refused by the bounds check before any slot is
    // read.
    EXPECT_FALSE(render_arena::is_live(tree, RenderItemId{9, 0}));
}

TEST(RenderArena, FreedSlotsAreReusedMostRecentFirst) {
    RenderTree tree;
    for (int i = 0; i < 3; ++i) render_arena::place(tree, RenderItem{});
    render_arena::vacate(tree, 0);
    render_arena::vacate(tree, 2);
    // The free list is 0, 2 and is taken from its end: first 2, then 0. With the list empty, the
    // third call adds slot 3.
    EXPECT_EQ(render_arena::place(tree, RenderItem{}).index, 2u);
    EXPECT_EQ(render_arena::place(tree, RenderItem{}).index, 0u);
    EXPECT_EQ(render_arena::place(tree, RenderItem{}).index, 3u);
}

TEST(RenderArena, ADefaultItemIsEmptyInANewOrAReusedSlot) {
    RenderTree tree;
    RenderItem used;
    used.element = 7;
    used.ref_count = 2;
    used.children.push_back(RenderItemId{3, 0});
    used.line_layout.emplace();
    const RenderItemId a = render_arena::place(tree, std::move(used));
    render_arena::vacate(tree, a.index);
    // The braces evaluate left to right: the first call reuses slot 0, which still holds the used
    // item's children and line layout, and the second adds slot 1. The size of 2 checked at the
    // end confirms that one slot was reused.
    for (const RenderItemId id :
         {render_arena::place_default(tree), render_arena::place_default(tree)}) {
        EXPECT_TRUE(render_arena::is_live(tree, id));
        const RenderItem& item = render_arena::get(tree, id);
        EXPECT_EQ(item.element, 0u);
        EXPECT_EQ(item.ref_count, 0u);
        EXPECT_TRUE(item.children.empty());
        EXPECT_FALSE(item.line_layout.has_value());
        EXPECT_TRUE(item.needs_layout);
    }
    EXPECT_EQ(tree.slots.size(), 2u);
}

TEST(RenderArena, RetainSaturates) {
    RenderTree tree;
    const RenderItemId a = render_arena::place(tree, RenderItem{});
    // The count is set directly, since reaching the limit through retain would take over four
    // billion calls.
    render_arena::get(tree, a).ref_count = std::numeric_limits<uint32_t>::max();
    render_arena::retain(tree, a);
    EXPECT_EQ(render_arena::get(tree, a).ref_count, std::numeric_limits<uint32_t>::max());
}

TEST(RenderArena, ParentOnlyWhileItsSlotHoldsTheLinkedItem) {
    RenderTree tree;
    const RenderItemId parent = render_arena::place(tree, RenderItem{});
    RenderItem linked;
    linked.parent = parent;
    const RenderItemId child = render_arena::place(tree, std::move(linked));
    const RenderItemId root = render_arena::place(tree, RenderItem{});
    EXPECT_EQ(render_arena::parent(tree, child), std::optional<RenderItemId>(parent));
    EXPECT_EQ(render_arena::parent(tree, root), std::nullopt);
    // The child is not touched by this: its link still reads index 0, generation 0, and is found
    // stale only when it is looked up.
    render_arena::vacate(tree, parent.index);
    EXPECT_EQ(render_arena::parent(tree, child), std::nullopt);
    // A newer item in the parent's slot is not the parent.
    const RenderItemId newer = render_arena::place(tree, RenderItem{});
    EXPECT_EQ(newer.index, parent.index);
    EXPECT_EQ(render_arena::parent(tree, child), std::nullopt);
}

// Items stay where they were placed while the arena grows (a growing arena
// once moved every item, holding the old and the new copy at once), and a
// copied or moved arena holds the same items in the same slots.
TEST(RenderArena, ItemsStayPutWhileTheArenaGrowsAndCopiesAreWhole) {
    RenderTree tree;
    const RenderItemId first = render_arena::place(tree, RenderItem{});
    // The address is taken while the arena has one slot. Growing to 1000 slots in chunks of 32
    // needs 32 chunks, so a store that moved its items would show here.
    const RenderItem* placed = &render_arena::get(tree, first);
    for (uint32_t i = 1; i < 1000; ++i) {
        RenderItem item;
        item.element = i;
        render_arena::place(tree, std::move(item));
    }
    // Leaves one vacant slot before the copy and the move, so both must carry vacancy over as
    // well: 999 live of 1000.
    render_arena::vacate(tree, 500);
    EXPECT_EQ(&render_arena::get(tree, first), placed);
    ASSERT_EQ(tree.slots.size(), 1000u);

    RenderTree copy = tree;
    // Changing the original after copying tells the two apart: the copy must keep 999, while the
    // moved arena must show the 0.
    render_arena::get(tree, RenderItemId{999, 0}).element = 0;
    RenderTree moved = std::move(tree);
    for (const RenderTree* t : {&copy, &moved}) {
        ASSERT_EQ(t->slots.size(), 1000u);
        uint32_t live = 0;
        // The tag is 1 for an occupied slot and 0 for a vacant one, so the sum counts the live
        // items.
        for (const RenderSlot& slot : t->slots) live += slot.tag;
        EXPECT_EQ(live, 999u);
        EXPECT_FALSE(render_arena::is_live(*t, RenderItemId{500, 0}));
        EXPECT_EQ(render_arena::get(*t, RenderItemId{998, 0}).element, 998u);
    }
    EXPECT_EQ(render_arena::get(copy, RenderItemId{999, 0}).element, 999u);
    EXPECT_EQ(render_arena::get(moved, RenderItemId{999, 0}).element, 0u);
    // Moving the arena hands over its chunks instead of copying items, so even the address
    // survives.
    EXPECT_EQ(&render_arena::get(moved, first), placed);
}

TEST(RenderArenaDeath, StaleIdStops) {
    RenderTree tree;
    const RenderItemId a = render_arena::place(tree, RenderItem{});
    render_arena::vacate(tree, a.index);
    EXPECT_DEATH(render_arena::get(tree, a), "a live render item");
    // parent reads the item through get, so a stale id stops with the same message. Each death
    // statement runs in a child process, which leaves this tree usable for the second check.
    EXPECT_DEATH(render_arena::parent(tree, a), "a live render item");
}

TEST(LayoutCacheMatch, ToleranceKindsDepthFlagsAndMode) {
    LayoutCacheEntry entry;
    entry.valid = true;
    entry.constraints.width = {300, SizeValue::kLength};
    entry.mode = 0;
    LayoutConstraints c = entry.constraints;
    EXPECT_TRUE(layout_cache_matches(entry, c, 0));
    // The nearest float lies about 0.00006 above 300, inside the 0.0001 tolerance; 300.5 below is
    // well outside it.
    c.width.value = 300.00005f;
    EXPECT_TRUE(layout_cache_matches(entry, c, 0));
    c.width.value = 300.5f;
    EXPECT_FALSE(layout_cache_matches(entry, c, 0));
    // Starting again from the entry's constraints leaves the kind as the only difference, so the
    // refusal can have no other cause. The depth and flags checks do the same.
    c = entry.constraints;
    c.width.kind = SizeValue::kPercent;
    EXPECT_FALSE(layout_cache_matches(entry, c, 0));
    c = entry.constraints;
    c.depth = 1;
    EXPECT_FALSE(layout_cache_matches(entry, c, 0));
    c = entry.constraints;
    c.flags = 1;
    EXPECT_FALSE(layout_cache_matches(entry, c, 0));
    EXPECT_FALSE(layout_cache_matches(entry, entry.constraints, 1));
    // With constraints and mode equal again, only the cleared valid flag can refuse the match.
    entry.valid = false;
    EXPECT_FALSE(layout_cache_matches(entry, entry.constraints, 0));
}

}  // namespace
}  // namespace vireolay
