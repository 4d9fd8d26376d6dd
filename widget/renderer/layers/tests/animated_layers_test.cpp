/*
 * Plans the animations of a small hand-built page, turns the plan into layers and checks timing,
 * hashes, samples and the reasons a node is left out. A Scene holds the shadow tree, layout,
 * animation state and declared values, and its context ties them together for AnimatedLayers. A
 * build runs in a fixed order: plan() fixes the segments, collect() sorts the animated nodes, and
 * animated_layers() or background_layers() makes the layers. PageState is what lasts between
 * builds: it hands out content serials and keeps the earlier layers that a later build can take
 * over.
 */
#include "widget/renderer/layers/animated_layers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "widget/renderer/layers/animation_motion.h"
#include "widget/renderer/layers/tests/fake_layout.h"
#include "widget/renderer/renderer.h"
#include "widget/shadow/tests/fixture.h"

namespace layers {
namespace {

using testing::FakeLayout;

// Serves both as the iteration count of an endless animation and as the deadline expected when
// nothing forces a new plan.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Stands in for the drawing of backgrounds. Each request is answered with whatever the test put in
// `capture`, so leaving it unset means that no background can be captured.
class FakeBackgrounds : public BackgroundHost {
  public:
    std::optional<BackgroundCapture> capture;
    int captures = 0;
    std::optional<BackgroundCapture> capture_background(uint32_t) override {
        ++captures;
        return capture;
    }
    uint64_t hash_records(const std::vector<document::DisplayRecord>& records) const override {
        // The hash depends on the number of records alone: 3 records give 0xabc3, the value the
        // background test expects in content_hash.
        return 0xabc0 + records.size();
    }
};

animations::CssKeyframe frame(double offset, std::string name, std::string value) {
    animations::CssKeyframe k;
    k.offset = offset;
    k.declarations.emplace_back(std::move(name), std::move(value));
    return k;
}

// Shadow nodes: 10 (a div in the body) holds 11; 12 is an svg element; 13
// sits beside 10. Each has a 100 x 50 box in the layout.
struct Scene {
    shadow::ShadowTree shadow;
    shadow::testing::FakeRenderer renderer;
    FakeLayout view;
    animations::Animations state;
    std::map<int64_t, animations::ValueMap> declared;
    // Members are initialised in declaration order, so state and declared must stand above motion,
    // and motion and backgrounds above context. Tests edit state and declared after construction
    // and expect the next plan to follow, so motion has to see these very objects.
    AnimationMotion motion{state, declared};
    FakeBackgrounds backgrounds;
    AnimatedContext context{shadow, view, state, motion, backgrounds};
    PageState page;

    Scene() {
        shadow::testing::apply(shadow, renderer,
                               R"([{"op":"el","id":10,"tag":"div"},{"op":"el","id":11,"tag":"div"},
            {"op":"el","id":12,"tag":"svg","ns":"svg"},{"op":"el","id":13,"tag":"div"},
            {"op":"ins","id":10,"parent":2},{"op":"ins","id":11,"parent":10},{"op":"ins","id":12,"parent":2},
            {"op":"ins","id":13,"parent":2}])");
        // The layout repeats the nesting of the shadow tree by hand, with a parent element index
        // as third argument and the node id as fourth. Both descriptions must agree, because the
        // code under test looks nodes up in each of them.
        const uint32_t e10 = view.add(FakeLayout::block(), {0, 0, 100, 50}, 1, 10);
        view.add(FakeLayout::block(), {10, 10, 100, 50}, e10, 11);
        view.add(FakeLayout::block(), {0, 100, 100, 50}, 1, 12);
        view.add(FakeLayout::block(), {0, 200, 100, 50}, 1, 13);
        rule("slide", {frame(0, "transform", "translateX(0px)"),
                       frame(1, "transform", "translateX(100px)")});
        rule("fade", {frame(0, "opacity", "0"), frame(1, "opacity", "1")});
        rule("grow", {frame(0, "width", "10px"), frame(1, "width", "20px")});
        // Both keyframes hold the same value, so the animation counts as running although the box
        // stays at 5 px.
        rule("still",
             {frame(0, "transform", "translateX(5px)"), frame(1, "transform", "translateX(5px)")});
        page.layers_enabled = true;
    }
    void rule(const std::string& name, std::vector<animations::CssKeyframe> frames) {
        // emplace leaves an existing entry alone, so a test that needs other keyframes has to pick
        // a new rule name.
        state.keyframes_rules.emplace(name, std::move(frames));
    }
    // Adds one more animation to the node, so repeated calls stack several on it. The reference
    // points into the node's list; use it before the next animate() for that node, which may move
    // the records.
    animations::CssAnimationRecord& animate(int64_t node, const std::string& name, double duration,
                                            double start, double count = 1,
                                            std::string direction = "normal") {
        animations::CssAnimationRecord a;
        a.name = name;
        a.duration = duration;
        a.start_time = start;
        a.iteration_count = count;
        a.direction = std::move(direction);
        // With linear timing the progress equals the elapsed share of the duration, so expected
        // positions can be worked out by hand: "slide" over 2 s stands at 25 px after 0.5 s.
        a.timing_function = "linear";
        a.fill_mode = "forwards";  // the end of the segment shows the last keyframe
        state.css_animations[node].push_back(a);
        return state.css_animations[node].back();
    }
    AnimationPlan plan(double now, bool listens = false) {
        return plan_animations(state, PlanInputs{300, 1, listens}, motion, now);
    }
};

struct AnimatedLayersTest : ::testing::Test, Scene {};

// An alternating animation of 1 s repeats only after going there and back, so its period is 2 s.
// At 5.3 two whole periods have passed: the segment starts at 4 and lasts 2. Only with `listens`
// set does the end of that period, 6, become a deadline; otherwise the loop can go on without a
// new plan.
TEST_F(AnimatedLayersTest, EndlessAlternateAnimationPlaysOnePeriod) {
    animate(10, "slide", 1, 0, kInf, "alternate");
    for (const bool listens : {false, true}) {
        const AnimationPlan p = plan(5.3, listens);
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(p.entries[0].periodic, 1);
        EXPECT_DOUBLE_EQ(p.entries[0].segment_start, 4.0);
        EXPECT_DOUBLE_EQ(p.entries[0].segment_length, 2.0);
        if (listens)
            EXPECT_DOUBLE_EQ(p.deadline, 6.0);
        else
            EXPECT_EQ(p.deadline, kInf);
    }
}

// One animation that cannot be planned drops its whole node: no entry is left, no deadline is set,
// and the hash equals that of a page without animations.
TEST_F(AnimatedLayersTest, NodesThatCannotBePlanned) {
    struct Case {
        const char* name;
        void (*setup)(Scene&);
    };
    const Case cases[] = {
        {"two periods",
         [](Scene& t) {
             // Endless animations of 1 s and 1.5 s on one node do not share a period, and the plan
             // does not look for a common multiple such as 3 s.
             t.animate(10, "slide", 1, 0, kInf);
             t.animate(10, "fade", 1.5, 0, kInf);
         }},
        {"transition of no duration",
         [](Scene& t) {
             animations::TransitionRecord tr;
             tr.duration = 0;
             t.state.transitions[10]["opacity"] = tr;
         }},
        {"rate of zero",
         [](Scene& t) {
             t.animate(10, "slide", 1, 0);
             animations::AnimationControl c;
             c.start_time = 0;
             c.playback_rate = 0;
             // The control is found by a key made of the animation kind and the name, so it
             // changes the playback of "slide" on node 10. At a rate of 0 its time stands still
             // and never reaches an end.
             t.state.controls[10][animations::control_key(animations::kAnimationKey, "slide")] = c;
         }},
        {"additive script animation",
         [](Scene& t) {
             // Script animations are stored by their own id and name their node in `target`,
             // unlike the CSS records, which are stored by node.
             animations::AnimationRecord w;
             w.target = 10;
             w.start_time = 0;
             w.duration = 1000;
             w.iteration_count = kInf;
             w.composite = "add";
             t.state.script_animations[1] = w;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene, so all four stores are emptied first; a leftover would let a
        // case pass for the wrong reason. The keyframes rules stay, since the cases refer to them.
        state.css_animations.clear();
        state.transitions.clear();
        state.controls.clear();
        state.script_animations.clear();
        c.setup(*this);
        const AnimationPlan p = plan(0.5);
        EXPECT_TRUE(p.entries.empty());
        EXPECT_EQ(p.deadline, kInf);
        // A dropped node is not mixed into the hash.
        EXPECT_EQ(
            p.hash,
            plan_animations(animations::Animations{}, PlanInputs{300, 1, false}, motion, 0.5).hash);
    }
}

TEST_F(AnimatedLayersTest, AnimationThatHasNotStartedMovesOnlyTheDeadline) {
    animations::CssAnimationRecord& a = animate(10, "slide", 1, 0);
    // Start 0 plus delay 3 gives the deadline 3. The waiting animation yields no entry but is
    // still part of the hash.
    a.delay = 3;
    AnimationPlan p = plan(1);
    EXPECT_TRUE(p.entries.empty());
    EXPECT_DOUBLE_EQ(p.deadline, 3);
    EXPECT_NE(p.hash,
              plan_animations(animations::Animations{}, PlanInputs{300, 1, false}, motion, 1).hash);

    // With a running finite animation the segment ends at the earlier of
    // the other's start and this one's end.
    animate(10, "fade", 10, 0);
    // Planned at 1, "fade" would run until 10 but "slide" joins at 3, so the segment covers 1 to 3
    // and its length is 2.
    p = plan(1);
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_DOUBLE_EQ(p.entries[0].segment_start, 1);
    EXPECT_DOUBLE_EQ(p.entries[0].segment_length, 2);
    EXPECT_EQ(p.entries[0].periodic, 0);
}

TEST_F(AnimatedLayersTest, PausedAndRemovedAnimationsDoNotAnimate) {
    animate(10, "slide", 1, 0).play_state_paused = 1;
    animate(13, "slide", 1, 0);
    animations::AnimationControl held;
    held.start_time = 0;
    // A hold time pins the animation at 0.2 even though a start time is set, so node 13 counts as
    // standing still.
    held.hold_time = 0.2;
    state.controls[13][animations::control_key(animations::kAnimationKey, "slide")] = held;
    EXPECT_TRUE(animating_nodes(state, 0.5).empty());
    // A record whose name has no keyframes rule animates nothing. Node 11 is listed as soon as a
    // second record with a known rule joins it; the first one does not keep it out.
    animate(11, "nosuchrule", 1, 0);
    EXPECT_TRUE(animating_nodes(state, 0.5).empty());
    animate(11, "slide", 1, 0);
    EXPECT_EQ(animating_nodes(state, 0.5), std::vector<int64_t>{11});
}

TEST_F(AnimatedLayersTest, ShortSegmentsAreHashedButNotListed) {
    animate(10, "slide", 1, 0);
    // Only 0.05 s is left at 0.95, too short to be worth an entry, while the 0.5 s left at 0.5 is
    // enough. The deadline is kept in the short case, so a new plan is still due when the
    // animation ends.
    AnimationPlan p = plan(0.95);
    EXPECT_TRUE(p.entries.empty());
    EXPECT_DOUBLE_EQ(p.deadline, 1.0);
    p = plan(0.5);
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_DOUBLE_EQ(p.entries[0].segment_length, 0.5);
}

TEST_F(AnimatedLayersTest, PlanHashFollowsItsInputs) {
    animate(10, "slide", 1, 0);
    const auto hash = [&](double width, uint64_t generation) {
        return plan_animations(state, PlanInputs{width, generation, false}, motion, 0.5).hash;
    };
    EXPECT_EQ(hash(300, 1), hash(300, 1));
    EXPECT_NE(hash(300, 1), hash(301, 1));
    EXPECT_NE(hash(300, 1), hash(300, 2));
    // 0.0 and -0.0 compare equal but differ in their bits, so the hash must not be taken from the
    // raw bits of the width.
    EXPECT_EQ(hash(0.0, 1), hash(-0.0, 1));
    const uint64_t before = hash(300, 1);
    declared[10]["opacity"] = "0.5";  // a motion input of the node
    EXPECT_NE(hash(300, 1), before);
    declared.clear();
    state.css_animations[10][0].duration = 2;
    EXPECT_NE(hash(300, 1), before);
}

TEST_F(AnimatedLayersTest, CompositableNodesGetTracks) {
    // With a duration of 2 s planned at 0.5, the segment covers the remaining 1.5 s and starts at
    // a quarter of the way, 25 px.
    animate(10, "slide", 2, 0);
    AnimatedLayers build(context);
    build.plan(PlanInputs{300, 1, false}, 0.5);
    const LayerCandidates found = build.collect();
    EXPECT_TRUE(found.animated);
    // A new layer takes the current serial, 7, and moves the page's counter on to 8.
    page.layer_serial = 7;
    LayerList made = build.animated_layers(page);
    ASSERT_EQ(made.size(), 1u);
    const Layer& layer = made[0].second;
    EXPECT_EQ(made[0].first, 10);
    EXPECT_EQ(layer.rect, (Rect{0, 0, 100, 50}));
    EXPECT_EQ(layer.layer_id, build.current_plan().entries[0].signature);
    EXPECT_DOUBLE_EQ(layer.segment_start, 0.5);
    EXPECT_DOUBLE_EQ(layer.segment_length, 1.5);
    EXPECT_EQ(layer.content_serial, 7u);
    EXPECT_EQ(page.layer_serial, 8u);
    // A constant speed gives the nine regular samples from 25 px to 100 px.
    ASSERT_EQ(layer.samples.size(), 9u);
    EXPECT_NEAR(layer.samples.front().e, 25, 1e-3);
    EXPECT_NEAR(layer.samples.back().e, 100, 1e-3);
    // The bounds cover the whole path: the 100 px wide box travels from x 25 to x 100, so its
    // right edge reaches 200 and the width is 175.
    EXPECT_NEAR(layer.bounds.x, 25, 1e-3);
    EXPECT_NEAR(layer.bounds.width, 175, 1e-3);
    EXPECT_EQ(layer.raster_scale, 1);

    // The next build with the same timing takes the track over.
    page.tree.layers[10] = layer;
    AnimatedLayers again(context);
    again.plan(PlanInputs{300, 1, false}, 0.5);
    again.collect();
    // Assigning to `made` replaces the list that `layer` refers to, so `layer` must not be read
    // from here on. The copy in page.tree was made before this.
    made = again.animated_layers(page);
    ASSERT_EQ(made.size(), 1u);
    // The serial 7 comes from the layer in page.tree and the counter stays at 8, which shows that
    // the content was not counted as new.
    EXPECT_EQ(made[0].second.content_serial, 7u);
    EXPECT_EQ(page.layer_serial, 8u);
}

// A track that holds still keeps its first sample, the last of the run and
// the track's end.
TEST_F(AnimatedLayersTest, EqualValuesCollapseToThreeSamples) {
    animate(10, "still", 2, 0);
    AnimatedLayers build(context);
    build.plan(PlanInputs{300, 1, false}, 0.5);
    build.collect();
    const LayerList made = build.animated_layers(page);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0].second.samples.size(), 3u);
    EXPECT_EQ(made[0].second.samples[0].t, 0);
    // The nine regular samples lie 1/8 apart, so the last one before the end is at 7/8 = 0.875.
    EXPECT_EQ(made[0].second.samples[1].t, 0.875f);
    EXPECT_EQ(made[0].second.samples[2].t, 1);
    EXPECT_NEAR(made[0].second.samples[2].e, 5, 1e-4);
}

// Other nodes of a case may well get layers; only the node named in the case must be missing from
// the result.
TEST_F(AnimatedLayersTest, NodesThatGetNoAnimatedLayer) {
    struct Case {
        const char* name;
        void (*setup)(Scene&);
        int64_t node;
    };
    const Case cases[] = {
        {"opacity and width",
         [](Scene& t) {
             // Opacity alone would qualify, but width on the same node changes the layout, and
             // that keeps the whole node out.
             t.animate(10, "fade", 2, 0);
             t.animate(10, "grow", 2, 0);
         },
         10},
        {"inside an ancestor animating width",
         [](Scene& t) {
             // The width animation of the parent changes the layout around node 11, so the child
             // loses its layer although it only fades.
             t.animate(10, "grow", 2, 0);
             t.animate(11, "fade", 2, 0);
         },
         11},
        {"svg element", [](Scene& t) { t.animate(12, "fade", 2, 0); }, 12},
        {"no element",
         [](Scene& t) {
             // The node stays in the shadow tree, but the layout no longer knows an element for
             // it.
             t.view.nodes.erase(13);
             t.animate(13, "fade", 2, 0);
         },
         13},
        {"box too large",
         [](Scene& t) {
             // 2000 x 1000 gives an area of 2,000,000, which is already too much.
             t.view.elements[t.view.nodes.at(13)].rect = {0, 0, 2000, 1000};
             t.animate(13, "fade", 2, 0);
         },
         13},
        {"unreadable transform",
         [](Scene& t) {
             t.rule("tilt", {frame(0, "transform", "rotate3d(1, 0, 0, 10deg)"),
                             frame(1, "transform", "none")});
             t.animate(13, "tilt", 2, 0);
         },
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change the layout and add rules, which clearing the animation stores would not
        // undo, so each gets its own scene.
        Scene fresh;
        c.setup(fresh);
        AnimatedLayers build(fresh.context);
        build.plan(PlanInputs{300, 1, false}, 0.5);
        build.collect();
        for (const auto& [node, layer] : build.animated_layers(fresh.page)) EXPECT_NE(node, c.node);
    }
}

// The counterpart to the width case above: a parent that only fades can be a layer itself, so its
// child is not blocked and both get one.
TEST_F(AnimatedLayersTest, ChildOfAnAnimatedParentKeepsItsLayer) {
    animate(10, "fade", 2, 0);
    animate(11, "slide", 2, 0);
    AnimatedLayers build(context);
    build.plan(PlanInputs{300, 1, false}, 0.5);
    build.collect();
    EXPECT_TRUE(build.compositable_animating(10));
    const LayerList made = build.animated_layers(page);
    ASSERT_EQ(made.size(), 2u);
}

TEST_F(AnimatedLayersTest, BackgroundPositionLayers) {
    rule("pan", {frame(0, "background-position", "0px 0px"),
                 frame(1, "background-position", "100px 0px")});
    animate(13, "pan", 2, 0);
    BackgroundCapture capture;
    // Both areas equal the box of node 13, so neither the parent's clip nor the box edge cuts the
    // picture in the first build.
    capture.painting_area = {0, 200, 100, 50};
    capture.positioning_area = {0, 200, 100, 50};
    capture.records.resize(3);
    backgrounds.capture = capture;

    AnimatedLayers build(context);
    build.plan(PlanInputs{300, 1, false}, 0.5);
    EXPECT_TRUE(build.collect().background);
    page.layer_serial = 3;
    // The second argument holds the nodes that already have a layer. Here the picture moves inside
    // a fixed window, so clip and bounds are the painting area itself and not the swept path.
    LayerList made = build.background_layers(page, {});
    ASSERT_EQ(made.size(), 1u);
    const Layer& layer = made[0].second;
    EXPECT_EQ(layer.background, 1);
    EXPECT_EQ(layer.has_clip, 1);
    EXPECT_EQ(layer.clip_rect, capture.painting_area);
    EXPECT_EQ(layer.bounds, capture.painting_area);
    EXPECT_EQ(layer.display_list.size(), 3u);
    EXPECT_EQ(layer.content_hash, 0xabc3u);
    EXPECT_EQ(layer.content_serial, 3u);
    EXPECT_NEAR(layer.samples.front().e, 25, 1e-3);
    EXPECT_NEAR(layer.samples.back().e, 100, 1e-3);
    for (const LayerSample& s : layer.samples) EXPECT_EQ(s.f, 0);

    // Kept out: a node already layered, a clip reaching into the area, a
    // drawing with no record, an element with a child element.
    EXPECT_TRUE(build.background_layers(page, {{13, Layer{}}}).empty());
    // The same build is asked again without a new plan(), so these checks rely on
    // background_layers() reading the host and the layout at the time of the call.
    backgrounds.capture->records.clear();
    EXPECT_TRUE(build.background_layers(page, {}).empty());
    backgrounds.capture = capture;
    view.elements[1].facts.clips_overflow = true;
    // The parent now clips at y 220 while the painting area reaches from 200 to 250, so part of it
    // would be cut. At a height of 1000 the area fits again and the layer returns.
    view.elements[1].rect = {0, 0, 1000, 220};
    EXPECT_TRUE(build.background_layers(page, {}).empty());
    view.elements[1].rect = {0, 0, 1000, 1000};
    EXPECT_EQ(build.background_layers(page, {}).size(), 1u);
    // The added child has node id 0, yet it counts: what matters is a child element in the layout.
    view.add(FakeLayout::block(), {0, 200, 10, 10}, view.nodes.at(13), 0);
    EXPECT_TRUE(build.background_layers(page, {}).empty());
}

}  // namespace
}  // namespace layers
