/*
 * Checks two steps that keep a document's patch state in order: rebuild_box_list flattens the
 * render tree into boxes with document positions, and release_patch_state gives back the
 * generated-content charges of elements that nothing reaches any more. The release tests first cut
 * a paragraph out with detach, then compare the node and byte counters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "vireolay/patch/patch_state.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::patch {
namespace {

class PatchStateTest : public testing_support::LayoutTest {};

TEST_F(PatchStateTest, BoxListSumsPositionsDepthFirst) {
    Document d = build("<div id=a><div id=b>x</div></div><div id=c>y</div>");
    // Zeroing every position first leaves only the offsets set below, so b must come out at 10 + 5
    // = 15 and 20 + 5 = 25.
    for (RenderSlot& slot : d.render.slots) slot.item.pos = {0, 0};
    const RenderItemId a = item_of(d, "a");
    const RenderItemId b = item_of(d, "b");
    render_arena::get(d.render, a).pos = {10, 20};
    render_arena::get(d.render, b).pos = {5, 5};
    render_arena::get(d.render, b).size = {7, 8};
    rebuild_box_list(d);
    EXPECT_EQ(d.box_list_valid, 1);
    ASSERT_FALSE(d.box_list.empty());
    EXPECT_EQ(d.box_list[0].item, d.render.root_item->index);

    const auto find = [&](RenderItemId id) {
        return std::find_if(d.box_list.begin(), d.box_list.end(), [&](const RenderItemBox& box) {
            return box.item == id.index && box.generation == id.generation;
        });
    };
    const auto at_a = find(a);
    const auto at_b = find(b);
    const auto at_c = find(item_of(d, "c"));
    ASSERT_NE(at_b, d.box_list.end());
    EXPECT_EQ(at_b->x, 15);
    EXPECT_EQ(at_b->y, 25);
    EXPECT_EQ(at_b->width, 7);
    EXPECT_EQ(at_b->height, 8);
    // Every item before its children, the children in their order.
    EXPECT_LT(at_a, at_b);
    EXPECT_LT(at_b, at_c);

    // Taken again into the same list, not appended.
    const size_t size = d.box_list.size();
    rebuild_box_list(d);
    EXPECT_EQ(d.box_list.size(), size);
}

TEST_F(PatchStateTest, BoxListWithoutRenderTree) {
    Document d = build("<p>x</p>");
    d.render = RenderTree{};
    // A leftover entry has to go even though there is no tree to walk, and the empty list still
    // counts as valid.
    d.box_list.push_back({});
    rebuild_box_list(d);
    EXPECT_TRUE(d.box_list.empty());
    EXPECT_EQ(d.box_list_valid, 1);
}

// Cuts the paragraph out of the document the way an update that replaced
// it leaves it: no parent, no parse-node entry, no hole, no render item.
void detach(Document& d, ElementId p) {
    Element& body = d.at(*d.at(p).parent);
    // The list is edited while the parent link still exists, since the body is found through it.
    // The element itself stays in storage, and d.at(p) keeps working.
    std::erase(body.children, p);
    d.at(p).parent.reset();
    d.node_elements.clear();
    d.holes.clear();
    d.render = RenderTree{};
}

TEST_F(PatchStateTest, ReleasesChargesOfUnreachableGeneratedContent) {
    Document d =
        build("<p id=p>x</p><div id=k>y</div>", "#p::before, #k::after { content: 'abc' }");
    const int32_t nodes = d.generated_nodes;
    const uint32_t bytes = d.generated_bytes;
    ASSERT_GE(nodes, 2);
    const ElementId p = by_id(d, "p");
    detach(d, p);
    release_patch_state(d);
    EXPECT_LT(d.generated_nodes, nodes);
    EXPECT_LT(d.generated_bytes, bytes);
    EXPECT_GT(d.generated_nodes, 0);  // the div's content is still reached
    const int32_t after = d.generated_nodes;
    // A second release must find nothing more to give back, or the same charge would be subtracted
    // twice.
    release_patch_state(d);
    EXPECT_EQ(d.generated_nodes, after);
}

TEST_F(PatchStateTest, ReleaseNeverTakesTheBudgetBelowZero) {
    Document d = build("<p id=p>x</p>", "#p::before { content: 'abc' }");
    detach(d, by_id(d, "p"));
    // Both counters are set below what the paragraph was charged. Plain subtraction would make the
    // signed node count negative and wrap the unsigned byte count to a huge value.
    d.generated_nodes = 0;
    d.generated_bytes = 1;
    release_patch_state(d);
    EXPECT_EQ(d.generated_nodes, 0);
    EXPECT_EQ(d.generated_bytes, 0u);
}

TEST_F(PatchStateTest, HoverKeepsADetachedSubtreeCharged) {
    Document d = build("<p id=p>x</p>", "#p::before { content: 'abc' }");
    const ElementId p = by_id(d, "p");
    const int32_t nodes = d.generated_nodes;
    detach(d, p);
    // The hovered element still counts as reached, so its charge stays although every other link
    // was cut.
    d.hover_element = p;
    release_patch_state(d);
    EXPECT_EQ(d.generated_nodes, nodes);
}

}  // namespace
}  // namespace vireolay::patch
