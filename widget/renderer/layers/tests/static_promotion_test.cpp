/*
 * Checks which nodes get a layer of their own without being animated: nodes and canvases marked
 * hot, svg drawings changed in several batches running, and boxes painted over an existing layer.
 * StaticPromotionScene sets up the shadow tree, the fake layout and a paint order, and runs the
 * animated planner once with nothing animated. Tests mark nodes in page or apply batches, then
 * look at the list of layers returned. Boxes added later need a new record_order call before the
 * overlap checks can see them.
 */
#include "widget/renderer/layers/static_promotion.h"

#include <gtest/gtest.h>

#include "sandbox/json/json.h"
#include "widget/renderer/layers/animation_motion.h"
#include "widget/renderer/layers/tests/fake_layout.h"
#include "widget/shadow/tests/fixture.h"

namespace layers {
namespace {

using testing::FakeLayout;

json::JsonValue parse(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.has_value());
    // EXPECT_TRUE lets the test go on, so text that does not parse yields an empty value here and
    // the failed optional is not read.
    return parsed ? std::move(*parsed) : json::JsonValue();
}

class NoDocumentValues : public ValueHost {
  public:
    std::optional<std::string> property_text(uint32_t, std::string_view) const override {
        return std::nullopt;
    }
    std::string node_property_value(int64_t, std::string_view property) const override {
        if (property == "opacity") return "1";
        if (property == "transform-origin") return "50% 50%";
        return "none";
    }
};

class NoBackgrounds : public BackgroundHost {
  public:
    // No element has a background to capture, so background tracks play no part in these tests.
    std::optional<BackgroundCapture> capture_background(uint32_t) override { return std::nullopt; }
    uint64_t hash_records(const std::vector<document::DisplayRecord>&) const override { return 0; }
};

// An svg drawing 20 > 21 (g) > 22 (svg) > 23 (rect) and a div 10 in the
// body; nodes 30 to 33 are divs painted after 10, each covering part of it.
struct StaticPromotionScene {
    // The order of these members matters: motion, animated_context, animated and context are built
    // from the ones above them.
    shadow::ShadowTree shadow;
    shadow::testing::FakeRenderer renderer;
    FakeLayout view;
    NoDocumentValues values;
    animations::Animations state;
    std::map<int64_t, animations::ValueMap> declared;
    AnimationMotion motion{state, declared};
    NoBackgrounds backgrounds;
    AnimatedContext animated_context{shadow, view, state, motion, backgrounds};
    AnimatedLayers animated{animated_context};
    PromotionContext context{StaticContext{shadow, view, values}, animated, declared};
    PageState page;

    StaticPromotionScene() {
        // Nodes 30 to 33 exist in the shadow tree from the start but have no layout box until a
        // test adds one. Node 11 and canvas 41 lie inside div 10, for the cases about nesting.
        shadow::testing::apply(shadow, renderer, R"([{"op":"el","id":20,"tag":"svg","ns":"svg"},
            {"op":"el","id":21,"tag":"g","ns":"svg"},{"op":"el","id":22,"tag":"svg","ns":"svg"},
            {"op":"el","id":23,"tag":"rect","ns":"svg"},{"op":"el","id":10,"tag":"div"},
            {"op":"el","id":11,"tag":"div"},{"op":"el","id":40,"tag":"canvas"},{"op":"el","id":41,"tag":"canvas"},
            {"op":"el","id":30,"tag":"div"},{"op":"el","id":31,"tag":"div"},{"op":"el","id":32,"tag":"div"},
            {"op":"el","id":33,"tag":"div"},
            {"op":"ins","id":20,"parent":2},{"op":"ins","id":21,"parent":20},{"op":"ins","id":22,"parent":21},
            {"op":"ins","id":23,"parent":22},{"op":"ins","id":10,"parent":2},{"op":"ins","id":11,"parent":10},{"op":"ins","id":41,"parent":10},
            {"op":"ins","id":40,"parent":2},{"op":"ins","id":30,"parent":2},{"op":"ins","id":31,"parent":2},
            {"op":"ins","id":32,"parent":2},{"op":"ins","id":33,"parent":2}])");
        const uint32_t e10 = add(10, {100, 100, 100, 50});
        view.add(FakeLayout::block(), {110, 110, 10, 10}, e10, 11);
        view.add(FakeLayout::block(), {130, 110, 10, 10}, e10, 41);
        add(20, {0, 300, 50, 50});
        add(40, {0, 400, 50, 50});
        page.layers_enabled = true;
        page.paint_order_key = std::array<uint64_t, 3>{1, 1, 1};
        // Comes after the boxes are added and before the planner runs, since it lists the elements
        // present at that moment.
        record_order();
        animated.plan(PlanInputs{300, 1, false}, 0);
        animated.collect();
    }
    // Hangs the box directly under layout element 1. Boxes inside node 10 are added through
    // view.add with its element as the parent.
    uint32_t add(int64_t node, Rect rect) { return view.add(FakeLayout::block(), rect, 1, node); }
    // Every element's box in element order.
    void record_order() {
        page.paint_order.clear();
        for (uint32_t e = 0; e < view.elements.size(); ++e)
            page.paint_order.push_back(BoxRef{e, 1});
        // The key contains the number of entries, so it changes whenever a box was added since the
        // last call.
        page.paint_order_key = std::array<uint64_t, 3>{page.paint_order.size(), 1, 1};
    }
    void covered_by(int count) {
        // Node 10 spans 100 to 200 by 100 to 150. The boxes start at x = 150, 151 and so on and
        // measure 20 by 20, so each lies inside it.
        for (int k = 0; k < count; ++k) add(30 + k, {150.0f + k, 110, 20, 20});
        record_order();
    }
    // Stands for one batch of operations. The parsed value is a temporary that lives until the
    // call returns, so the array stays valid throughout it.
    void batch(std::string_view ops) { track_hot_svg_roots(page, shadow, parse(ops).as_array()); }
};

// The scene is a plain struct apart from the fixture, so that tests running several cases can
// build a fresh one for each.
struct StaticPromotionTest : ::testing::Test, StaticPromotionScene {};

TEST_F(StaticPromotionTest, SvgRootTurnsHotOnTheThirdBatchInARow) {
    batch(R"([{"op":"attr","id":23,"name":"x","value":"1"}])");
    // Node 99 is not in the tree. The insert still counts for the drawing because its parent, 21,
    // lies inside it.
    batch(R"([{"op":"ins","id":99,"parent":21}])");
    EXPECT_TRUE(page.hot_svg_roots.empty());
    // A non-zero hash makes the reset visible: a new hot root has to clear it to 0.
    page.plan_hash = 9;
    batch(R"([{"op":"attr","id":22}])");
    EXPECT_EQ(page.hot_svg_roots, std::set<int64_t>{20});  // the outermost svg element
    EXPECT_EQ(page.plan_hash, 0u);
}

TEST_F(StaticPromotionTest, BatchThatMissesTheDrawingRestartsItsCount) {
    batch(R"([{"op":"attr","id":23}])");
    batch(R"([{"op":"attr","id":23}])");
    // None of these operations reaches the drawing: a div outside it, an unknown node, a missing
    // id and an id given as a string. The batch therefore breaks the run.
    batch(
        R"([{"op":"attr","id":10},{"op":"attr","id":12345},{"op":"attr"},{"op":"attr","id":"23"}])");
    batch(R"([{"op":"attr","id":23}])");
    batch(R"([{"op":"attr","id":23}])");
    // Four batches have touched the drawing by now, but only two since the break. The next one is
    // the third in a row and makes the root hot.
    EXPECT_TRUE(page.hot_svg_roots.empty());
    batch(R"([{"op":"attr","id":23}])");
    EXPECT_EQ(page.hot_svg_roots, std::set<int64_t>{20});
}

TEST_F(StaticPromotionTest, HotNodeGetsAStaticLayerWithTheWidestFreeMargin) {
    page.hot_nodes = {10};
    page.layer_serial = 5;
    LayerList made = hot_node_layers(page, context, {}, 2.0);
    ASSERT_EQ(made.size(), 1u);
    const Layer& layer = made[0].second;
    EXPECT_EQ(layer.hot_node, 1);
    EXPECT_EQ(layer.layer_id, 10u ^ kHotNodeLayerMask);
    EXPECT_EQ(layer.raster_scale, 1);
    ASSERT_EQ(layer.samples.size(), 1u);
    EXPECT_EQ(layer.segment_start, 2.0);
    EXPECT_EQ(layer.content_serial, 5u);
    // The box {100, 100, 100, 50} grows by 50 on each side, which gives {50, 50, 200, 150}.
    EXPECT_EQ(layer.bounds, (Rect{50, 50, 200, 150}));  // margin max(48, 100 / 2)

    // A box painted above, 10 px to the right of the node: the 16 px margin
    // still meets it, the 2 px one does not.
    add(30, {210, 100, 10, 10});
    record_order();
    made = hot_node_layers(page, context, {}, 2.0);
    ASSERT_EQ(made.size(), 1u);
    // With a 16 px margin the right edge would be at 216, past the new box's left edge at 210.
    // With 2 px it is at 202, which gives {98, 98, 104, 54}.
    EXPECT_EQ(made[0].second.bounds, (Rect{98, 98, 104, 54}));
}

TEST_F(StaticPromotionTest, HotNodesThatArePassedOver) {
    struct Case {
        const char* name;
        void (*setup)(StaticPromotionScene&);
        size_t layers;
    };
    // The third field is the number of layers expected. With nested hot nodes neither gets a
    // layer, not even the outer one. The two sizes bracket the limit: 2000 x 1000 is refused, and
    // one pixel less in width passes.
    const Case cases[] = {
        {"declared animation none",
         [](StaticPromotionScene& s) { s.declared[10]["animation"] = "none"; }, 1},
        {"declared running animation",
         [](StaticPromotionScene& s) { s.declared[10]["animation"] = "spin 1s"; }, 0},
        {"declared transition",
         [](StaticPromotionScene& s) { s.declared[10]["transition-property"] = "opacity"; }, 0},
        {"nested hot nodes", [](StaticPromotionScene& s) { s.page.hot_nodes.insert(11); }, 0},
        {"svg element", [](StaticPromotionScene& s) { s.page.hot_nodes = {20}; }, 0},
        {"unknown node", [](StaticPromotionScene& s) { s.page.hot_nodes = {777}; }, 0},
        {"2000 x 1000",
         [](StaticPromotionScene& s) {
             s.view.elements[s.view.nodes.at(10)].rect = {0, 0, 2000, 1000};
         },
         0},
        {"1999 x 1000",
         [](StaticPromotionScene& s) {
             s.view.elements[s.view.nodes.at(10)].rect = {0, 0, 1999, 1000};
         },
         1},
        {"unreadable transform",
         [](StaticPromotionScene& s) {
             s.shadow.set_inline_style(s.shadow.find(10).index, "transform:perspective(10px)");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case, because the setups change declarations, boxes and styles that
        // would otherwise carry over.
        StaticPromotionScene scene;
        scene.page.hot_nodes = {10};
        c.setup(scene);
        EXPECT_EQ(hot_node_layers(scene.page, scene.context, {}, 0).size(), c.layers);
    }
}

TEST_F(StaticPromotionTest, HotNodeKeepsItsSampleWhileUnchanged) {
    page.hot_nodes = {10};
    LayerList made = hot_node_layers(page, context, {}, 1.0);
    ASSERT_EQ(made.size(), 1u);
    // The next call looks for the earlier layer in the page tree, so the result is stored there as
    // a finished frame would leave it.
    page.tree.layers[10] = made[0].second;
    const uint64_t serial = page.layer_serial;
    made = hot_node_layers(page, context, {}, 3.0);
    // Called at 3.0, but nothing changed, so the start of 1.0 stays and no serial is used up.
    EXPECT_EQ(made[0].second.segment_start, 1.0);
    EXPECT_EQ(page.layer_serial, serial);

    shadow.set_inline_style(shadow.find(10).index, "rotate:45deg");
    made = hot_node_layers(page, context, {}, 3.0);
    ASSERT_EQ(made.size(), 1u);
    // The new rotation makes the stored sample unusable, so the layer starts at 3.0 and takes one
    // new serial.
    EXPECT_EQ(made[0].second.segment_start, 3.0);
    EXPECT_EQ(page.layer_serial, serial + 1);
    EXPECT_FLOAT_EQ(made[0].second.raster_scale, 2.0f);  // a rotation rasterises at 2
}

TEST_F(StaticPromotionTest, HotSvgRootsAndCanvases) {
    page.hot_svg_roots = {20, 22};
    LayerList made = hot_svg_layers(page, context, {}, 0);
    ASSERT_EQ(made.size(), 1u);  // the inner svg lies inside the first
    EXPECT_EQ(made[0].first, 20);
    EXPECT_EQ(made[0].second.hot_svg, 1);
    EXPECT_EQ(made[0].second.layer_id, 20u ^ kHotSvgLayerMask);

    page.hot_canvases = {40, 10};
    made = canvas_layers(page, context, {}, 0);
    ASSERT_EQ(made.size(), 1u);  // only a canvas element
    EXPECT_EQ(made[0].first, 40);
    EXPECT_EQ(made[0].second.canvas, 1);
    EXPECT_EQ(made[0].second.layer_id, 40u ^ kCanvasLayerMask);

    // A canvas inside a layered node gets none.
    page.hot_canvases = {41};
    // Canvas 41 does get a layer while node 10 has none, so the empty result below comes from the
    // entry for node 10.
    EXPECT_EQ(canvas_layers(page, context, {}, 0).size(), 1u);
    std::map<int64_t, Layer> so_far;
    // The entry for node 10 is enough to rule out the canvas inside it, even with a default layer.
    so_far[10] = Layer{};
    EXPECT_TRUE(canvas_layers(page, context, so_far, 0).empty());
}

TEST_F(StaticPromotionTest, OverlappingNodesArePromotedTogether) {
    struct Case {
        int covering;
        size_t occupied;  // layers already in the tree
        size_t promoted;
    };
    // Three covering boxes are promoted, but with four none is, rather than the first three. The
    // total counts too: 255 layers and 1 more make 256 and pass, while 255 and 2 make 257 and
    // nothing is promoted.
    for (const Case c : {Case{3, 1, 3}, Case{4, 1, 0}, Case{2, 255, 0}, Case{1, 255, 1}}) {
        SCOPED_TRACE(std::to_string(c.covering) + " covering, " + std::to_string(c.occupied) +
                     " layers");
        StaticPromotionScene scene;
        scene.covered_by(c.covering);
        std::map<int64_t, Layer> so_far;
        Layer tested;
        // Rect and bounds both equal the box of node 10, so the boxes from covered_by overlap this
        // layer.
        tested.rect = tested.bounds = {100, 100, 100, 50};
        so_far[10] = tested;
        // Starts at 1 because the layer of node 10 is already in the map. The keys from 1001 up
        // belong to no node of the scene and only fill the count.
        for (size_t k = 1; k < c.occupied; ++k) so_far[1000 + static_cast<int64_t>(k)] = Layer{};
        const LayerList made = overlap_layers(scene.page, scene.context, so_far, 0);
        ASSERT_EQ(made.size(), c.promoted);
        for (const auto& [node, layer] : made)
            EXPECT_EQ(layer.layer_id, static_cast<uint64_t>(node) ^ kOverlapLayerMask);
    }
}

}  // namespace
}  // namespace layers
