/*
 * Checks how far a change marks the render tree for layout, and which elements establish a
 * formatting context. The marking tests first call settle, since stopping early depends on caches
 * of the current generation, then change one element or item and look at the flags of its
 * ancestors. Marking climbs from the changed box and either ends at a relayout root, which is
 * queued, or goes on to the root of the tree. The bool argument of the marking functions decides
 * whether such an early end is possible.
 */
#include <gtest/gtest.h>

#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

class InvalidateTest : public LayoutTest {
  protected:
    // Gives every item a valid cache of the current generation, as a layout
    // pass would.
    void settle(Document& d) {
        // Covers every slot of the arena, so boxes that the tests never name, such as the root,
        // are settled as well.
        for (RenderSlot& slot : d.render.slots) {
            slot.item.needs_layout = false;
            slot.item.no_cache = false;
            slot.item.layout_cache.valid = true;
            slot.item.layout_generation = d.render.layout_generation;
        }
        // Emptied so that a later count of marked items covers only the change under test.
        d.render.marked_items.clear();
    }
    const RenderItem& get(const Document& d, std::string_view id) {
        return render_arena::get(d.render, item_of(d, id));
    }
};

TEST_F(InvalidateTest, SizeContainedContextRootStopsTheMarking) {
    Document d = build(
        "<div id=top><div id=r style='contain:size;overflow:hidden'><div id=x></div></div></div>");
    settle(d);
    element_changed(d, true, by_id(d, "x"));
    EXPECT_TRUE(get(d, "x").needs_layout);
    EXPECT_TRUE(get(d, "r").needs_layout);
    EXPECT_TRUE(get(d, "r").queued);
    // The relayout root is marked but keeps its valid cache, unlike the root of the tree in the
    // next test, which loses it.
    EXPECT_TRUE(get(d, "r").layout_cache.valid);
    EXPECT_FALSE(get(d, "top").needs_layout);
    EXPECT_EQ(d.render.relayout_queue.size(), 1u);
    EXPECT_EQ(d.render.marked_items.size(), 1u);
    EXPECT_TRUE(d.render.changed_elements.contains(by_id(d, "x")));
    element_changed(d, true, by_id(d, "x"));  // returns at the queued root
    // Still 1: the second change adds no duplicate entry for r.
    EXPECT_EQ(d.render.relayout_queue.size(), 1u);
    EXPECT_FALSE(get(d, "top").needs_layout);
}

TEST_F(InvalidateTest, WithoutTheCacheEveryAncestorIsMarked) {
    Document d = build(
        "<div id=top><div id=r style='contain:size;overflow:hidden'><div id=x></div></div></div>");
    settle(d);
    // The markup is the same as above, but with false r no longer ends the marking: top is marked
    // and nothing is queued.
    element_changed(d, false, by_id(d, "x"));
    EXPECT_TRUE(get(d, "top").needs_layout);
    EXPECT_FALSE(render_arena::get(d.render, *d.render.root_item).layout_cache.valid);
    EXPECT_TRUE(d.render.relayout_queue.empty());
}

TEST_F(InvalidateTest, ImagesAndStaleCachesAreNoRelayoutRoots) {
    Document d = build(
        "<div id=top><svg id=v style='contain:size;overflow:hidden'></svg></div>"
        "<div id=top2><div id=r style='contain:size;overflow:hidden'><div id=x></div></div></div>");
    settle(d);
    // The svg has the same style that makes r a relayout root in the first test, yet its marking
    // goes on to top.
    mark_needs_layout(d, true, item_of(d, "v"));
    EXPECT_TRUE(get(d, "top").needs_layout);
    // A root whose cache is of another generation is marked like any item.
    render_arena::get(d.render, item_of(d, "r")).layout_generation = d.render.layout_generation + 1;
    element_changed(d, true, by_id(d, "x"));
    EXPECT_TRUE(get(d, "top2").needs_layout);
    EXPECT_FALSE(get(d, "r").queued);
}

// The div b has no style of its own and qualifies through its flex container parent, while plain,
// in a block parent, does not. A float or contain:paint is enough, overflow:clip is not, and the
// root element qualifies without any style.
TEST_F(InvalidateTest, FormattingContextRules) {
    Document d = build(
        "<div id=f style='display:inline-flex'><div id=b></div><li id=l></li></div>"
        "<div id=p><div id=plain></div><div id=fl style='float:left'></div>"
        "<div id=clip style='overflow:clip'></div><div id=paint "
        "style='contain:paint'></div></div>");
    EXPECT_TRUE(establishes_formatting_context(d, by_id(d, "f")));
    EXPECT_TRUE(establishes_formatting_context(d, by_id(d, "b")));
    EXPECT_FALSE(establishes_formatting_context(d, by_id(d, "l")));
    EXPECT_FALSE(establishes_formatting_context(d, by_id(d, "plain")));
    EXPECT_TRUE(establishes_formatting_context(d, by_id(d, "fl")));
    EXPECT_FALSE(establishes_formatting_context(d, by_id(d, "clip")));
    EXPECT_TRUE(establishes_formatting_context(d, by_id(d, "paint")));
    EXPECT_TRUE(establishes_formatting_context(d, *d.root));
}

}  // namespace
}  // namespace vireolay
