/*
 * Runs LayerSources together with build_layer_tree() on a small page, from CSS animation records
 * and hot nodes through to the finished layers. The shadow tree, the layout and the animation
 * state are real or table-driven inputs owned by the fixture, and small hosts supply property
 * values, backgrounds and the paint order. A test adds a slide or marks a node hot, builds at a
 * given time, and reads the outcome from the page state, which carries over between builds.
 */
#include "widget/renderer/layers/layer_sources.h"

#include <gtest/gtest.h>

#include "widget/renderer/layers/animation_motion.h"
#include "widget/renderer/layers/tests/fake_layout.h"
#include "widget/shadow/tests/fixture.h"

namespace layers {
namespace {

using testing::FakeLayout;

class Values : public ValueHost {
  public:
    std::optional<std::string> property_text(uint32_t, std::string_view) const override {
        return std::nullopt;
    }
    std::string node_property_value(int64_t, std::string_view property) const override {
        // These answers describe an element without effects of its own: full opacity, centered
        // origin and "none" for the rest.
        if (property == "opacity") return "1";
        if (property == "transform-origin") return "50% 50%";
        return "none";
    }
};

class LayerSourcesNoBackgrounds : public BackgroundHost {
  public:
    std::optional<BackgroundCapture> capture_background(uint32_t) override { return std::nullopt; }
    uint64_t hash_records(const std::vector<document::DisplayRecord>&) const override { return 0; }
};

// The page side paints the layout's boxes in element order.
class Side : public PageSide {
  public:
    // Held by reference, so elements added in SetUp() after this object was built are still seen.
    // The layout has to outlive it.
    const FakeLayout& view;
    bool stopped = false;
    int recordings = 0;
    explicit Side(const FakeLayout& v) : view(v) {}
    bool halted() const override { return stopped; }
    bool listens(std::string_view) const override { return false; }
    std::array<uint64_t, 3> paint_order_key() const override {
        // The element count is part of the key, so adding an element to the layout makes a
        // recorded paint order out of date.
        return {view.elements.size(), 1, 1};
    }
    std::vector<BoxRef> record_paint_order() override {
        ++recordings;
        std::vector<BoxRef> order;
        for (uint32_t e = 0; e < view.elements.size(); ++e) order.push_back(BoxRef{e, 1});
        return order;
    }
    double device_pixel_ratio() const override { return 1; }
    double viewport_width() const override { return 300; }
    uint64_t layout_generation() const override { return 1; }
};

animations::CssKeyframe frame(double offset, std::string value) {
    animations::CssKeyframe k;
    k.offset = offset;
    k.declarations.emplace_back("transform", std::move(value));
    return k;
}

// Nodes 10 and 13 sit apart in the body.
struct LayerSourcesTest : ::testing::Test {
    shadow::ShadowTree shadow;
    shadow::testing::FakeRenderer renderer;
    // Declaration order matters from here on: `motion` is built from `state` and `declared`, and
    // `side` from `view`, so those must come first.
    FakeLayout view;
    animations::Animations state;
    std::map<int64_t, animations::ValueMap> declared;
    AnimationMotion motion{state, declared};
    Values values;
    LayerSourcesNoBackgrounds backgrounds;
    Side side{view};
    PageState page;

    void SetUp() override {
        shadow::testing::apply(shadow, renderer,
                               R"([{"op":"el","id":10,"tag":"div"},{"op":"el","id":13,"tag":"div"},
            {"op":"ins","id":10,"parent":2},{"op":"ins","id":13,"parent":2}])");
        // These become elements 2 and 3 after root and body. The boxes lie far apart on purpose:
        // the slide takes the first over x 0 to 150 at y 0 to 50, well clear of the second at y
        // 500, so overlap does not cost either its layer.
        view.add(FakeLayout::block(), {0, 0, 100, 50}, 1, 10);
        view.add(FakeLayout::block(), {0, 500, 100, 50}, 1, 13);
        state.keyframes_rules.emplace(
            "slide", std::vector{frame(0, "translateX(0px)"), frame(1, "translateX(50px)")});
        // Without this flag build_layer_tree() drops all layers, and each test would see an empty
        // tree.
        page.layers_enabled = true;
    }
    void slide(int64_t node) {
        // The start is left at its default; the first test below expects a run of duration 4 to
        // put the page's deadline at 4.
        animations::CssAnimationRecord a;
        a.name = "slide";
        a.duration = 4;
        a.timing_function = "linear";
        a.fill_mode = "forwards";
        state.css_animations[node].push_back(a);
    }
    void build(double now) {
        // The sources object lives for one build only and borrows the fixture's members. Whatever
        // has to last until the next build, such as the plan hash and the serials, is kept in
        // `page`.
        LayerSources sources(page, LayerBuildInputs{shadow, view, state, motion, values,
                                                    backgrounds, declared, side});
        build_layer_tree(page, shadow, sources, now);
    }
};

TEST_F(LayerSourcesTest, AnimatedAndHotNodesGetTheirLayers) {
    slide(10);
    page.hot_nodes = {13};
    build(1);
    ASSERT_EQ(page.tree.layers.size(), 2u);
    // More than one sample means the motion was sampled along its track, where a still layer needs
    // just one.
    EXPECT_GT(page.tree.layers.at(10).samples.size(), 1u);
    EXPECT_EQ(page.tree.layers.at(13).hot_node, 1);
    // Node 13 is element 3, and the host paints boxes in element order, so its box is at position
    // 3.
    EXPECT_EQ(page.tree.layers.at(13).paint_index, 3u);
    EXPECT_TRUE(page.needs_redraw);
    EXPECT_DOUBLE_EQ(page.layer_deadline, 4);
    EXPECT_EQ(side.recordings, 1);

    // Nothing changed: the plan hash keeps the tree and its serials.
    const uint64_t serial = page.layer_serial;
    page.needs_redraw = false;
    // Time has moved on from 1 to 1.5, yet the animation is still inside the same run, so the plan
    // is the same.
    build(1.5);
    EXPECT_FALSE(page.needs_redraw);
    EXPECT_EQ(page.layer_serial, serial);

    // A stopped widget loses its layers.
    side.stopped = true;
    build(2);
    EXPECT_TRUE(page.tree.layers.empty());
    EXPECT_EQ(page.plan_hash, 0u);
}

TEST_F(LayerSourcesTest, ANodeBothAnimatingAndHotGetsTheAnimatedLayer) {
    slide(10);
    page.hot_nodes = {10};
    build(1);
    ASSERT_EQ(page.tree.layers.size(), 1u);
    // Both sources could offer node 10. A `hot_node` of 0 shows that the animated one was kept.
    EXPECT_EQ(page.tree.layers.at(10).hot_node, 0);
    EXPECT_GT(page.tree.layers.at(10).samples.size(), 1u);
}

TEST_F(LayerSourcesTest, NothingToLayerLeavesAnEmptyTree) {
    build(1);
    EXPECT_TRUE(page.tree.layers.empty());
    // The build ends before it asks for a paint order, so an idle page does not pay for that
    // recording.
    EXPECT_EQ(side.recordings, 0);
}

}  // namespace
}  // namespace layers
