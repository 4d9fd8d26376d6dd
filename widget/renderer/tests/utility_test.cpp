/*
 * Checks the renderer's small helpers: a bounded substring search, a key comparison and two walks
 * over the shadow tree. The tree tests build their input from a JSON batch of ops and then
 * translate ids to slot indexes, which is what the walks take.
 */
#include <gtest/gtest.h>

#include "widget/renderer/renderer.h"

namespace renderer {
namespace {

// A start at the end of the text finds nothing, even for an empty needle, where the standard
// `find` would return 6. Before the end an empty needle matches where the search starts.
TEST(FindFrom, Bounds) {
    EXPECT_EQ(find_from("abcabc", "bc", 0), 1u);
    EXPECT_EQ(find_from("abcabc", "bc", 2), 4u);
    EXPECT_EQ(find_from("abcabc", "bc", 5), std::nullopt);
    EXPECT_EQ(find_from("abcabc", "", 6), std::nullopt);
    EXPECT_EQ(find_from("abc", "", 1), 1u);
    EXPECT_EQ(find_from("abc", "x", 0), std::nullopt);
}

TEST(SameKey, ComparesAllSixteenBytes) {
    uint8_t a[16] = {1, 2, 3};
    uint8_t b[16] = {1, 2, 3};
    EXPECT_TRUE(same_key(a, b));
    // Changing the last byte alone shows that the comparison runs to the end.
    b[15] = 1;
    EXPECT_FALSE(same_key(a, b));
}

// Applies the batch to an empty tree with default services. The messages it produces are dropped,
// since the tests look at the tree alone.
shadow::ShadowTree tree_of(std::string_view ops) {
    shadow::ShadowTree tree;
    shadow::RendererServices services;
    shadow::OutgoingMessages out;
    std::optional<json::JsonValue> v = json::parse(ops);
    EXPECT_TRUE(v && v->is_array());
    tree.apply_batch(v->as_array(), services, out);
    return tree;
}

// The index is meaningful only for the tree it came from; an unknown id fails the test.
uint32_t slot(const shadow::ShadowTree& tree, int64_t id) {
    shadow::ShadowTree::Found f = tree.find(id);
    EXPECT_TRUE(f.found) << id;
    return f.index;
}

// Node 1 holds 2 and 4, and 2 holds 3, so a node's descendants come before its next sibling: 1, 2,
// 3, 4. With `false` the result is the node itself.
TEST(Subtrees, IdsInChildOrderWithinTheCap) {
    shadow::ShadowTree tree =
        tree_of(R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"p"},
        {"op":"el","id":3,"tag":"b"},{"op":"text","id":4,"data":"x"},{"op":"ins","id":2,"parent":1},
        {"op":"ins","id":3,"parent":2},{"op":"ins","id":4,"parent":1}])");
    std::vector<int64_t> ids;
    collect_subtree_ids(tree, slot(tree, 1), true, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4}));
    ids.clear();
    collect_subtree_ids(tree, slot(tree, 1), false, ids);
    EXPECT_EQ(ids, std::vector<int64_t>{1});
    // The walk appends, and the cap applies to the whole vector. With room for two entries it
    // takes 1 and 2 and then stops.
    ids.assign(kMaxSubtreeIds - 2, 0);
    collect_subtree_ids(tree, slot(tree, 1), true, ids);
    EXPECT_EQ(ids.size(), kMaxSubtreeIds);
    EXPECT_EQ(ids.back(), 2);
}

// Style 3 lies inside style 2 and is not collected, while style 6 is found through the section.
TEST(Subtrees, StyleTextsStopAtAStyleElement) {
    shadow::ShadowTree tree =
        tree_of(R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"style"},
        {"op":"el","id":3,"tag":"style"},{"op":"el","id":5,"tag":"section"},{"op":"el","id":6,"tag":"style"},
        {"op":"ins","id":2,"parent":1},{"op":"ins","id":3,"parent":2},{"op":"ins","id":5,"parent":1},
        {"op":"ins","id":6,"parent":5},{"op":"text","id":7,"data":"a{}"},{"op":"ins","id":7,"parent":2}])");
    tree.live_node_mut(slot(tree, 2)).text = "a{}";
    tree.live_node_mut(slot(tree, 6)).text = "b{}";
    std::vector<uint32_t> indexes;
    std::string text;
    collect_style_texts(tree, slot(tree, 1), {}, indexes, text);
    EXPECT_EQ(indexes, (std::vector<uint32_t>{slot(tree, 2), slot(tree, 6)}));
    // Each text is followed by a \x01 byte. The literal is split because "\x01b" would be read as
    // the single escape \x1b.
    EXPECT_EQ(text,
              "a{}\x01"
              "b{}\x01");

    indexes.clear();
    text.clear();
    const uint32_t skipped = slot(tree, 5);
    // The predicate gets slot indexes, and a match leaves out the whole subtree, so style 6 under
    // the section is never reached.
    collect_style_texts(
        tree, slot(tree, 1), [&](uint32_t i) { return i == skipped; }, indexes, text);
    EXPECT_EQ(indexes, std::vector<uint32_t>{slot(tree, 2)});
}

}  // namespace
}  // namespace renderer
