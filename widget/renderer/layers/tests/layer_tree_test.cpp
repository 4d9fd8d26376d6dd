/*
 * Checks build_layer_tree(), which asks its host for a plan, gathers layers from the sources and
 * then removes those that cannot stand alone: empty, overlapped, wrongly nested or over budget.
 * The host answers from tables that a test fills in, and counts the calls. The page remembers the
 * last plan hash and paint order key, so a test that builds twice must change the hash to get past
 * the early exit, and also the key if it changes the paint order. `give` adds to the tables
 * without replacing what is there.
 */
#include "widget/renderer/layers/layer_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "widget/shadow/tests/fixture.h"

namespace layers {
namespace {

// A host over plain tables: node n maps to element n and its box to slot n;
// `covers[e]` lists the elements whose later boxes overlap element e.
class FakeHost : public LayerHost {
  public:
    bool halted_flag = false;
    std::set<std::string> listened;
    // A nonzero hash that stays the same between builds makes the second build stop early; tests
    // raise it to force a full one.
    LayerPlan next_plan{1, std::numeric_limits<double>::infinity()};
    // By default the host claims to have something to layer, so a build goes on to ask the sources
    // even when they are empty.
    LayerCandidates candidates{true, false};
    std::map<LayerSource, std::vector<std::pair<int64_t, Layer>>> sources;
    std::set<int64_t> compositable;
    bool loaded = true;
    std::array<uint64_t, 3> key{1, 1, 1};
    std::vector<BoxRef> order;
    std::set<int64_t> without_box;
    std::map<uint32_t, std::vector<uint32_t>> covers;
    double ratio = 1;
    int plans = 0;
    int collects = 0;
    int recordings = 0;
    bool iteration_asked = false;

    bool halted() const override { return halted_flag; }
    bool listens(std::string_view type) const override {
        // The set is keyed by std::string without a transparent comparator, so the view has to be
        // converted for the lookup.
        return listened.contains(std::string(type));
    }
    LayerPlan plan(PageState&, double, bool listens_iteration) override {
        ++plans;
        iteration_asked = listens_iteration;
        return next_plan;
    }
    LayerCandidates collect(PageState&, double) override {
        ++collects;
        return candidates;
    }
    std::vector<std::pair<int64_t, Layer>> layers_of(LayerSource source, PageState&,
                                                     const std::map<int64_t, Layer>&,
                                                     double) override {
        const auto it = sources.find(source);
        return it == sources.end() ? std::vector<std::pair<int64_t, Layer>>{} : it->second;
    }
    bool compositable_animating(int64_t id) const override { return compositable.contains(id); }
    bool document_loaded() const override { return loaded; }
    std::array<uint64_t, 3> paint_order_key() const override { return key; }
    std::vector<BoxRef> record_paint_order() override {
        ++recordings;
        return order;
    }
    std::optional<uint32_t> element_of(int64_t id) const override {
        // Zero and negative ids have no element, which gives a test a simple way to offer a layer
        // that cannot be placed.
        if (id <= 0) return std::nullopt;
        return static_cast<uint32_t>(id);
    }
    std::optional<BoxRef> first_live_box(uint32_t element) const override {
        if (without_box.contains(element)) return std::nullopt;
        return BoxRef{element, 1};
    }
    // Ignores the rect and the paint order: the answer rests on `covers` alone, so tests about
    // other rules can use overlapping rects freely. A covering element counts only while it is
    // unmarked, meaning it has no layer of its own.
    bool overlapped(uint32_t element, const Rect&, const document::BitSet& marked,
                    const std::vector<BoxRef>&) const override {
        const auto it = covers.find(element);
        if (it == covers.end()) return false;
        for (const uint32_t other : it->second) {
            // Element 70, for instance, is bit 6 of word 1. A word past the end of the set counts
            // as unmarked.
            const size_t word = other / 64;
            const bool is_marked =
                word < marked.words.size() && (marked.words[word] >> (other % 64) & 1) != 0;
            if (!is_marked) return true;
        }
        return false;
    }
    double device_pixel_ratio() const override { return ratio; }
};

Layer layer_at(float x, float y, float w, float h, uint64_t serial = 1) {
    Layer layer;
    layer.rect = {x, y, w, h};
    // The bounds start out equal to the rect; the build widens them when a parent's motion sweeps
    // the layer.
    layer.bounds = layer.rect;
    layer.content_serial = serial;
    // One default sample, which leaves the rect where it is.
    layer.samples.push_back({});
    return layer;
}

struct LayerTreeTest : ::testing::Test {
    shadow::ShadowTree shadow;
    shadow::testing::FakeRenderer renderer;
    FakeHost host;
    PageState page;

    void SetUp() override {
        page.layers_enabled = true;
        // 100 is the root; 1 holds 2 and 5; 3 and 4 sit beside 1.
        shadow::testing::apply(shadow, renderer, R"([{"op":"el","id":100,"adopt":"html"},
            {"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"div"},{"op":"el","id":3,"tag":"div"},
            {"op":"el","id":4,"tag":"div"},{"op":"el","id":5,"tag":"div"},
            {"op":"ins","id":1,"parent":100},{"op":"ins","id":2,"parent":1},{"op":"ins","id":5,"parent":1},
            {"op":"ins","id":3,"parent":100},{"op":"ins","id":4,"parent":100}])");
        // Box i is painted at position i, so in tests that keep this order a layer's paint index
        // equals its node id.
        for (uint32_t i = 0; i < 10; ++i) host.order.push_back({i, 1});
    }

    void build(double now = 1.0) { build_layer_tree(page, shadow, host, now); }
    void give(LayerSource source, int64_t id, Layer layer) {
        host.sources[source].emplace_back(id, std::move(layer));
    }
    std::vector<int64_t> ids() const {
        std::vector<int64_t> out;
        for (const auto& entry : page.tree.layers) out.push_back(entry.first);
        return out;
    }
};

TEST_F(LayerTreeTest, LayersComeFromEverySourceWithTheirPaintIndexAndSet) {
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    give(LayerSource::HotNode, 4, layer_at(20, 0, 10, 10));
    build();
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(page.tree.nodes, (std::unordered_set<int64_t>{3, 4}));
    EXPECT_EQ(page.tree.layers.at(3).paint_index, 3u);
    EXPECT_EQ(page.tree.layers.at(4).paint_index, 4u);
    EXPECT_TRUE(page.needs_redraw);
    EXPECT_EQ(page.plan_hash, 1u);
}

TEST_F(LayerTreeTest, AnimatedLayerWinsOverALaterSourceForTheSameNode) {
    Layer animated = layer_at(0, 0, 10, 10);
    animated.layer_id = 77;
    Layer hot = layer_at(0, 0, 10, 10);
    hot.hot_node = 1;
    // The hot layer is handed over first, so the result shows that the rank of the source decides
    // and not the order of arrival.
    give(LayerSource::HotNode, 3, hot);
    give(LayerSource::Animated, 3, animated);
    build();
    ASSERT_EQ(ids(), (std::vector<int64_t>{3}));
    EXPECT_EQ(page.tree.layers.at(3).layer_id, 77u);
    EXPECT_EQ(page.tree.layers.at(3).hot_node, 0);
}

TEST_F(LayerTreeTest, PaintIndexWithoutBoxOrOrder) {
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    give(LayerSource::Animated, 4, layer_at(20, 0, 10, 10));
    host.order = {{4, 1}, {9, 1}};  // 3's box was not painted
    host.without_box = {};
    build();
    // A box that is missing from the order gets the order's length, here 2, and so ranks above the
    // painted ones. With the empty order further down, that same rule gives 0 to both layers.
    EXPECT_EQ(page.tree.layers.at(3).paint_index, 2u);
    EXPECT_EQ(page.tree.layers.at(4).paint_index, 0u);

    // A new page has no plan hash from the build above, so it builds in full although the host's
    // hash is still 1.
    PageState other;
    other.layers_enabled = true;
    host.order.clear();
    host.key = {2, 2, 2};
    build_layer_tree(other, shadow, host, 1.0);
    EXPECT_EQ(other.tree.layers.at(3).paint_index, 0u);
    EXPECT_EQ(other.tree.layers.at(4).paint_index, 0u);
}

TEST_F(LayerTreeTest, PaintOrderIsRecordedOnlyWhenItsKeyChanges) {
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    build();
    EXPECT_EQ(host.recordings, 1);
    // The new hash forces a full build while the key stays as it was, so the recorded order is
    // reused.
    host.next_plan.hash = 2;
    build();
    EXPECT_EQ(host.recordings, 1);
    host.next_plan.hash = 3;
    host.key[2] = 9;  // a new paint epoch
    build();
    EXPECT_EQ(host.recordings, 2);
    host.next_plan.hash = 4;
    // The key is not changed here: the missing document alone empties the order, and the stored
    // key stays as it was.
    host.loaded = false;
    build();
    EXPECT_TRUE(page.paint_order.empty());
    EXPECT_EQ(page.paint_order_key, (std::array<uint64_t, 3>{1, 1, 9}));
}

TEST_F(LayerTreeTest, SamePlanHashSkipsTheBuildAndKeepsSerials) {
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10, 5));
    host.next_plan.deadline = 4.5;
    build();
    page.needs_redraw = false;
    // The source now offers serial 6 under an unchanged hash. The tree keeping 5 proves that the
    // source was not consulted.
    host.sources[LayerSource::Animated][0].second.content_serial = 6;
    build();
    EXPECT_EQ(host.collects, 1);
    EXPECT_EQ(page.tree.layers.at(3).content_serial, 5u);
    EXPECT_FALSE(page.needs_redraw);
    // The deadline comes from the plan, so it holds its value even when the rest of the build is
    // skipped.
    EXPECT_EQ(page.layer_deadline, 4.5);
}

TEST_F(LayerTreeTest, ZeroPlanHashAlwaysBuilds) {
    // Hash 0 does not match even a stored 0. The same value is stored when a page loses its
    // layers, so the next build after that cannot be skipped.
    host.next_plan.hash = 0;
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    build();
    build();
    EXPECT_EQ(host.collects, 2);
}

TEST_F(LayerTreeTest, UnchangedRebuildLeavesRedrawAndFastPathAlone) {
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10, 5));
    build();
    page.needs_redraw = false;
    page.layer_fast_path = true;
    // The new hash gets past the early exit, so this compares the rebuilt tree with the old one.
    // Equal trees must not cost a redraw or end the fast path.
    host.next_plan.hash = 2;
    build();
    EXPECT_FALSE(page.needs_redraw);
    EXPECT_TRUE(page.layer_fast_path);
    // A new serial is a change.
    host.next_plan.hash = 3;
    host.sources[LayerSource::Animated][0].second.content_serial = 6;
    build();
    EXPECT_TRUE(page.needs_redraw);
    EXPECT_FALSE(page.layer_fast_path);
}

TEST_F(LayerTreeTest, IterationListenerIsPassedToThePlan) {
    build();
    EXPECT_FALSE(host.iteration_asked);
    host.listened.insert("animationiteration");
    host.next_plan.hash = 5;
    // The flag is passed into plan() itself, so a listener added later can alter the plan on the
    // next build.
    build();
    EXPECT_TRUE(host.iteration_asked);
}

TEST_F(LayerTreeTest, HaltedOrDisabledPageLosesItsLayers) {
    struct Case {
        const char* name;
        bool halted;
        bool enabled;
    };
    // One condition at a time: the first case stays enabled while halted, the second is disabled
    // without being halted.
    for (const Case c : {Case{"halted", true, true}, Case{"disabled", false, false}}) {
        SCOPED_TRACE(c.name);
        PageState p;
        p.layers_enabled = true;
        host.halted_flag = false;
        host.sources.clear();
        give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
        build_layer_tree(p, shadow, host, 1.0);
        ASSERT_EQ(p.tree.layers.size(), 1u);
        // Both fields are moved off the values expected below, so the checks cannot pass on what
        // the first build left behind.
        p.needs_redraw = false;
        p.layer_deadline = 3;
        host.halted_flag = c.halted;
        p.layers_enabled = c.enabled;
        build_layer_tree(p, shadow, host, 1.0);
        EXPECT_TRUE(p.tree.layers.empty());
        EXPECT_TRUE(p.tree.nodes.empty());
        EXPECT_EQ(p.plan_hash, 0u);
        EXPECT_TRUE(p.needs_redraw);
        // With no layers there is nothing to wait for, so the deadline goes back to infinity.
        EXPECT_EQ(p.layer_deadline, std::numeric_limits<double>::infinity());
        // Once empty, nothing more happens.
        p.needs_redraw = false;
        build_layer_tree(p, shadow, host, 1.0);
        EXPECT_FALSE(p.needs_redraw);
    }
}

TEST_F(LayerTreeTest, NothingToLayerEmptiesTheTreeOnce) {
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    build();
    page.needs_redraw = false;
    page.layer_fast_path = true;
    // Both candidate flags are now off and the page has no hot nodes, so the build clears the tree
    // although the source table still offers 3.
    host.candidates = {};
    host.next_plan.hash = 2;
    build();
    EXPECT_TRUE(page.tree.layers.empty());
    EXPECT_TRUE(page.needs_redraw);
    EXPECT_FALSE(page.layer_fast_path);
    page.needs_redraw = false;
    // This build is a full one again, but the tree is already empty, so no redraw is asked for.
    host.next_plan.hash = 3;
    build();
    EXPECT_FALSE(page.needs_redraw);
}

TEST_F(LayerTreeTest, HotIdsGoneFromTheShadowTreeAreForgotten) {
    // With the flags off, the surviving hot node 3 is what keeps the build going. 900 and 901 are
    // not in the shadow tree and are erased from their sets.
    host.candidates = {};
    page.hot_nodes = {3, 900};
    page.hot_svg_roots = {901};
    give(LayerSource::HotNode, 3, layer_at(0, 0, 10, 10));
    build();
    EXPECT_EQ(page.hot_nodes, (std::set<int64_t>{3}));
    EXPECT_TRUE(page.hot_svg_roots.empty());
    EXPECT_EQ(ids(), (std::vector<int64_t>{3}));
}

TEST_F(LayerTreeTest, ChildBoundsSweepWithTheParentTrackAndItsClip) {
    host.compositable = {1};
    Layer parent = layer_at(0, 0, 100, 100);
    // The fifth and sixth numbers are the x and y shift: the parent rests, moves 50 right, then 30
    // down.
    parent.samples = {
        {1, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 1, 50, 0, 0.5f, 1}, {1, 0, 0, 1, 0, 30, 1, 1}};
    give(LayerSource::Animated, 1, parent);
    give(LayerSource::Animated, 2, layer_at(10, 10, 20, 20));
    build();
    ASSERT_EQ(ids(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(page.tree.layers.at(2).parent, 1);
    // The child spans 10 to 30 on both axes at rest, reaches x 80 in the second sample and y 60 in
    // the third. Their union is x 10 to 80 and y 10 to 60, so 70 by 50.
    EXPECT_EQ(page.tree.layers.at(2).bounds, (Rect{10, 10, 70, 50}));

    // The parent's clip cuts the swept area; a child clip found equal to the
    // parent's is dropped.
    host.sources.clear();
    host.next_plan.hash = 2;
    parent.has_clip = 1;
    parent.had_clip = 1;
    parent.clip_rect = {0, 0, 40, 200};
    parent.found_clip = {0, 0, 40, 200};
    Layer child = layer_at(10, 10, 20, 20);
    child.has_clip = 1;
    child.had_clip = 1;
    child.found_clip = {0, 0, 40, 200};
    give(LayerSource::Animated, 1, parent);
    give(LayerSource::Animated, 2, child);
    build();
    // The swept area x 10 to 80 is cut at the clip's right edge, 40, leaving a width of 30. The
    // clip is 200 high, so the height of 50 is untouched.
    EXPECT_EQ(page.tree.layers.at(2).bounds, (Rect{10, 10, 30, 50}));
    EXPECT_EQ(page.tree.layers.at(2).has_clip, 0);
}

TEST_F(LayerTreeTest, ParentIsTheNearestCompositableAncestorWithOrWithoutLayer) {
    // The search for a parent climbs from 2 past 1, which is not compositable, to 100.
    host.compositable = {100};
    give(LayerSource::HotNode, 2, layer_at(0, 0, 10, 10));
    build();
    // 100 has no layer, so the nesting check removes 2.
    EXPECT_TRUE(page.tree.layers.empty());

    host.compositable = {};
    host.next_plan.hash = 2;
    build();
    ASSERT_EQ(ids(), (std::vector<int64_t>{2}));
    // With no compositable ancestor the parent is 0 and the nesting check has nothing to object
    // to.
    EXPECT_EQ(page.tree.layers.at(2).parent, 0);
}

TEST_F(LayerTreeTest, NestedLayerWithAnOutsideLayerPaintedBetweenIsRemoved) {
    host.compositable = {1};
    // A parent and its nested layer have to move as one block, so a foreign layer painted between
    // them costs the child its layer.
    host.order = {{1, 1}, {3, 1}, {2, 1}};  // 3 paints between 1 and its child 2
    give(LayerSource::Animated, 1, layer_at(0, 0, 10, 10));
    give(LayerSource::Animated, 2, layer_at(0, 0, 10, 10));
    give(LayerSource::HotNode, 3, layer_at(40, 40, 10, 10));
    build();
    EXPECT_EQ(ids(), (std::vector<int64_t>{1, 3}));

    // 5 also paints between 1 and 2, but it belongs to 1's own subtree and so does not split the
    // block. 3 now paints after both.
    host.order = {{1, 1}, {5, 1}, {2, 1}, {3, 1}};  // 5 lies inside 1
    host.sources[LayerSource::HotNode].emplace_back(5, layer_at(60, 60, 10, 10));
    host.next_plan.hash = 2;
    // The hash alone would rebuild with the old paint order; the key has to change for the new one
    // to be recorded.
    host.key = {3, 3, 3};
    build();
    EXPECT_EQ(ids(), (std::vector<int64_t>{1, 2, 3, 5}));
}

TEST_F(LayerTreeTest, BudgetKeepsTheTopmost256Layers) {
    host.order.clear();
    // Runs through 300 so that each id has a box at its own position and its paint index equals
    // its id.
    for (uint32_t i = 0; i <= 300; ++i) host.order.push_back({i, 1});
    // Kept small so that only the count limit applies: a 4 by 4 layer backs 100 by 100 pixels, and
    // 256 of them come to 2,560,000, below the 16,000,000 that the next test shows to fit.
    for (int64_t id = 1; id <= 300; ++id) give(LayerSource::Animated, id, layer_at(0, 0, 4, 4));
    build();
    ASSERT_EQ(page.tree.layers.size(), 256u);
    // Layers are kept from the top down: 300 down to 45 makes 256, and 1 to 44 are dropped.
    EXPECT_EQ(page.tree.layers.begin()->first, 45);
    EXPECT_EQ(page.tree.layers.rbegin()->first, 300);
}

TEST_F(LayerTreeTest, BudgetStopsAtTheFirstLayerPastTheArea) {
    // Each layer backs (1904 + 96)^2 = 4,000,000 pixels at ratio 1; four fit.
    for (int64_t id = 1; id <= 5; ++id) give(LayerSource::Animated, id, layer_at(0, 0, 1904, 1904));
    host.compositable = {};
    build();
    // Counted from the top, 5, 4, 3 and 2 add up to 16,000,000. Layer 1 would bring the sum to
    // 20,000,000 and is dropped.
    EXPECT_EQ(ids(), (std::vector<int64_t>{2, 3, 4, 5}));
    // At ratio 2 each backs 16,000,000: one fits.
    host.ratio = 2;
    host.next_plan.hash = 2;
    build();
    // Doubling the ratio makes the area four times as large, so layer 5 alone takes up what four
    // layers did before.
    EXPECT_EQ(ids(), (std::vector<int64_t>{5}));
}

TEST_F(LayerTreeTest, BackingAreaUsesRasterScaleAndRatio) {
    Layer layer = layer_at(0, 0, 4, 104);
    layer.raster_scale = 1.5f;
    // The margin of 96 gives 100 by 200. Raster scale 1.5 times ratio 2 is 3 along each axis, so
    // the area grows by 9, to 180,000.
    EXPECT_DOUBLE_EQ(backing_area(layer, 2.0), 100.0 * 200.0 * 9.0);
}

TEST_F(LayerTreeTest, EmptyBoundsOrNoElementNeverSurvive) {
    // 3 has zero width and -7 has no element; 4 differs from them only in having both, and it
    // survives.
    give(LayerSource::Animated, 3, layer_at(0, 0, 0, 10));
    give(LayerSource::Animated, 4, layer_at(0, 0, 10, 10));
    give(LayerSource::Animated, -7, layer_at(0, 0, 10, 10));
    build();
    EXPECT_EQ(ids(), (std::vector<int64_t>{4}));
}

TEST_F(LayerTreeTest, LaterOverlappingBoxDropsALayerUnlessItIsLayeredToo) {
    // 4 overlaps 3 from above. A layer for 3 would be drawn over the base that holds 4, so it is
    // given up.
    host.covers[3] = {4};
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    build();
    EXPECT_TRUE(page.tree.layers.empty());

    // Layer 3 is still in the source table. Now that 4 has its own layer above 3, the two keep
    // their order and both stay.
    give(LayerSource::HotNode, 4, layer_at(0, 0, 10, 10));
    host.next_plan.hash = 2;
    build();
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 4}));
}

TEST_F(LayerTreeTest, DroppedLayerUnmarksItsElementForTheNextPass) {
    // 4 is dropped for the unlayered 5; then 3, covered by 4, goes too.
    host.covers[3] = {4};
    host.covers[4] = {5};
    give(LayerSource::Animated, 3, layer_at(0, 0, 10, 10));
    give(LayerSource::Animated, 4, layer_at(0, 0, 10, 10));
    build();
    EXPECT_TRUE(page.tree.layers.empty());
}

TEST(LayerGeometry, TransformBoundsOfARotatedRect) {
    const LayerSample quarter_turn{0, 1, -1, 0, 0, 0, 0, 1};
    // The turn maps (x, y) to (-y, x), so the far corner (10, 20) lands on (-20, 10). The box runs
    // from x -20 to 0 and y 0 to 10, and width and height change places.
    EXPECT_EQ(transform_bounds({0, 0, 10, 20}, quarter_turn), (Rect{-20, 0, 20, 10}));
    // A default sample is the identity, which is why layers with a single default sample keep
    // their rect as bounds.
    EXPECT_EQ(transform_bounds({1, 2, 3, 4}, LayerSample{}), (Rect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace layers
