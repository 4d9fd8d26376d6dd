#include <gtest/gtest.h>

#include "widget/renderer/renderer.h"

namespace renderer {
namespace {

TEST(Positions, Words) {
    struct Case {
        const char* words;
        Rect free;
        Rect reference;
        std::optional<float> x;
    };
    const Case cases[] = {
        {"center", {10, 0, 200, 50}, {0, 0, 100, 50}, 60.0f},
        {"left", {10, 0, 200, 50}, {0, 0, 100, 50}, 10.0f},
        {"right", {10, 0, 200, 50}, {0, 0, 100, 50}, 110.0f},
        {"10px", {5, 0, 200, 50}, {0, 0, 100, 50}, 15.0f},
        {"25%", {0, 0, 200, 50}, {0, 0, 100, 50}, 25.0f},
        {"10", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"0", {5, 0, 200, 50}, {0, 0, 100, 50}, 5.0f},
        {"10em", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"Center", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"   ", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"50%  100%", {0, 0, 300, 200}, {0, 100, 100, 100}, 100.0f},
        {"50% 100%", {0, 0, 300, 200}, {0, 200, 100, 100}, std::nullopt},
        {"left top", {0, 0, 300, 200}, {0, 0.4f, 100, 100}, 0.0f},
        {"left bottom", {0, 0, 300, 200}, {0, 0, 100, 100}, std::nullopt},
        {"left top left", {0, 0, 300, 200}, {0, 0, 100, 100}, std::nullopt},
        {"left nope", {0, 0, 300, 200}, {0, 0, 100, 100}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_position(c.free, c.reference, c.words), c.x) << c.words;
    EXPECT_EQ(resolve_position_word(std::string_view("5px\0junk", 8), 10), 5.0f);
}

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
    b[15] = 1;
    EXPECT_FALSE(same_key(a, b));
}

TEST(OverrideOrProperty, TheLastOverrideWins) {
    std::vector<shadow::NameValue> overrides = {{"opacity", "0.1"}, {"opacityx", "0.2"}, {"opacity", "0.3"}};
    int looked_up = 0;
    PropertyLookup lookup = [&](int64_t id, std::string_view name) {
        ++looked_up;
        return std::to_string(id) + ":" + std::string(name);
    };
    EXPECT_EQ(override_or_property_value(overrides, lookup, 4, "opacity"), "0.3");
    EXPECT_EQ(looked_up, 0);
    EXPECT_EQ(override_or_property_value(overrides, lookup, 4, "opacit"), "4:opacit");
}

shadow::ShadowTree tree_of(std::string_view ops) {
    shadow::ShadowTree tree;
    shadow::RendererServices services;
    shadow::OutgoingMessages out;
    std::optional<json::JsonValue> v = json::parse(ops);
    EXPECT_TRUE(v && v->is_array());
    tree.apply_batch(v->as_array(), services, out);
    return tree;
}

uint32_t slot(const shadow::ShadowTree& tree, int64_t id) {
    shadow::ShadowTree::Found f = tree.find(id);
    EXPECT_TRUE(f.found) << id;
    return f.index;
}

TEST(Subtrees, IdsInChildOrderWithinTheCap) {
    shadow::ShadowTree tree = tree_of(R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"p"},
        {"op":"el","id":3,"tag":"b"},{"op":"text","id":4,"data":"x"},{"op":"ins","id":2,"parent":1},
        {"op":"ins","id":3,"parent":2},{"op":"ins","id":4,"parent":1}])");
    std::vector<int64_t> ids;
    collect_subtree_ids(tree, slot(tree, 1), true, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4}));
    ids.clear();
    collect_subtree_ids(tree, slot(tree, 1), false, ids);
    EXPECT_EQ(ids, std::vector<int64_t>{1});
    ids.assign(kMaxSubtreeIds - 2, 0);
    collect_subtree_ids(tree, slot(tree, 1), true, ids);
    EXPECT_EQ(ids.size(), kMaxSubtreeIds);
    EXPECT_EQ(ids.back(), 2);
}

TEST(Subtrees, StyleTextsStopAtAStyleElement) {
    shadow::ShadowTree tree = tree_of(R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"style"},
        {"op":"el","id":3,"tag":"style"},{"op":"el","id":5,"tag":"section"},{"op":"el","id":6,"tag":"style"},
        {"op":"ins","id":2,"parent":1},{"op":"ins","id":3,"parent":2},{"op":"ins","id":5,"parent":1},
        {"op":"ins","id":6,"parent":5},{"op":"text","id":7,"data":"a{}"},{"op":"ins","id":7,"parent":2}])");
    tree.live_node_mut(slot(tree, 2)).text = "a{}";
    tree.live_node_mut(slot(tree, 6)).text = "b{}";
    std::vector<uint32_t> indexes;
    std::string text;
    collect_style_texts(tree, slot(tree, 1), {}, indexes, text);
    EXPECT_EQ(indexes, (std::vector<uint32_t>{slot(tree, 2), slot(tree, 6)}));
    EXPECT_EQ(text, "a{}\x01" "b{}\x01");

    indexes.clear();
    text.clear();
    const uint32_t skipped = slot(tree, 5);
    collect_style_texts(tree, slot(tree, 1), [&](uint32_t i) { return i == skipped; }, indexes, text);
    EXPECT_EQ(indexes, std::vector<uint32_t>{slot(tree, 2)});
}

}  // namespace
}  // namespace renderer
