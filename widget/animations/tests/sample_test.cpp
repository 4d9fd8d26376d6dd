/*
 * Checks which values the animation state yields for an element at a given time, from CSS
 * animations, transitions and script animations, in rising order of precedence. The tests put
 * records straight into the maps of one Animations object and then read it in two ways: a frame
 * over the whole state, which also queues events and retires finished transitions, and a query for
 * one element, which leaves that state alone. A frame therefore changes what later calls see, so
 * the order of calls inside a test matters. CSS records and both calls count in seconds, while
 * script records hold milliseconds.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "widget/animations/animations.h"

namespace animations {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// With no easing the timing function stays unset, and the interval that starts at this keyframe is
// eased by the animation's own function. With one, the keyframe's function takes its place for
// that interval.
CssKeyframe keyframe(double offset, Pairs declarations, std::string_view easing = "") {
    CssKeyframe k;
    k.offset = offset;
    k.declarations = std::move(declarations);
    if (!easing.empty()) {
        TimingFunctionCache cache;
        k.timing_function = parse_timing_function(cache, easing);
    }
    return k;
}

// The start time stays at its default, and the tests rely on local time then being equal to `now`.
// The easing is stored as text, not parsed as in a keyframe, so a test can also pass one that does
// not parse.
CssAnimationRecord css_animation(std::string name, double duration, double count = 1,
                                 std::string easing = "linear") {
    CssAnimationRecord r;
    r.name = std::move(name);
    r.duration = duration;
    r.iteration_count = count;
    r.timing_function = std::move(easing);
    return r;
}

// The delay is added to the start and is not part of the duration: start 1, delay 0.5 and duration
// 2 run from 1.5 to 3.5.
TransitionRecord transition(std::string from, std::string to, double start, double duration,
                            double delay = 0) {
    TransitionRecord t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.start_time = start;
    t.duration = duration;
    t.delay = delay;
    return t;
}

// A script animation over one property from `from` to `to`; milliseconds.
AnimationRecord script_animation(int64_t id, int64_t target, std::string property, std::string from,
                                 std::string to, double duration_ms) {
    AnimationRecord a;
    a.animation_id = id;
    a.target = target;
    a.start_time = 0;
    a.duration = duration_ms;
    Keyframe k0;
    k0.offset = 0;
    // The name is copied into both keyframes and moved only into property_names at the end. Moving
    // it earlier would leave the later uses with a moved-from string.
    k0.properties = {{property, std::move(from)}};
    Keyframe k1;
    k1.offset = 1;
    k1.properties = {{property, std::move(to)}};
    a.keyframes = {std::move(k0), std::move(k1)};
    a.property_names = {std::move(property)};
    return a;
}

// Maps an element id to the kind of its compositor layer. An element that is not in the map has no
// layer, so a frame gives all its animated properties.
struct Layers {
    std::map<int64_t, uint8_t> kinds;
    LayerLookup lookup() const {
        // The lambda captures nothing and reaches the map through `self`. A lookup is thus usable
        // only while its Layers object lives, and it sees changes made to `kinds` after it was
        // created.
        return {this, [](const void* self, int64_t element) -> std::optional<uint8_t> {
                    const auto& kinds = static_cast<const Layers*>(self)->kinds;
                    const auto it = kinds.find(element);
                    if (it == kinds.end()) return std::nullopt;
                    return it->second;
                }};
    }
};

class SampleTest : public ::testing::Test {
  protected:
    // Takes the whole rule map out, sets one rule and hands the map back through
    // replace_keyframes_rules, because a direct write would bypass the sorting and the clearing of
    // paint classes done there. Other rules set earlier in a test stay in place, and a rule of the
    // same name is overwritten.
    void rule(std::string name, std::vector<CssKeyframe> frames) {
        KeyframesRules rules = std::move(state.keyframes_rules);
        rules[std::move(name)] = std::move(frames);
        state.replace_keyframes_rules(std::move(rules));
    }

    AnimatedStyles frame(double now) { return state.sample_styles(now, layers.lookup()); }

    Pairs values(double now, int64_t element) { return state.sample_element(now, element).pairs; }

    Animations state;
    Layers layers;
};

TEST_F(SampleTest, FreshStateHasNothing) {
    // An element with nothing to show is absent from the frame's map, not present with an empty
    // list.
    EXPECT_TRUE(frame(1).empty());
    EXPECT_TRUE(values(1, 1).empty());
    EXPECT_TRUE(state.animated_properties(1).empty());
    EXPECT_FALSE(state.has_keyframes("spin"));
    EXPECT_EQ(state.keyframes("spin"), nullptr);
    EXPECT_TRUE(state.events.empty());
}

TEST_F(SampleTest, ReplacingRulesSortsThemAndForgetsPaintClasses) {
    // The content of this entry does not matter. It only has to be gone after the rules are
    // replaced, since a class worked out for an old rule may not fit the new one of the same name.
    state.paint_classes["fade"] = {1, 0};
    rule("fade", {keyframe(1, {{"opacity", "1"}}), keyframe(0, {{"opacity", "0"}}),
                  keyframe(0, {{"opacity", "0.5"}})});
    EXPECT_TRUE(state.paint_classes.empty());
    const std::vector<CssKeyframe>* frames = state.keyframes("fade");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->size(), 3u);
    EXPECT_EQ((*frames)[0].declarations[0].second, "0");  // stable among equal offsets
    EXPECT_EQ((*frames)[1].declarations[0].second, "0.5");
    EXPECT_EQ((*frames)[2].offset, 1);
}

TEST_F(SampleTest, ImplicitKeyframesComeFromTheInitialValue) {
    rule("fade", {keyframe(0.5, {{"opacity", "0"}})});
    state.css_animations[1] = {css_animation("fade", 1)};
    // The initial opacity is 1, so the implicit 0% keyframe holds 1. Time 0.25 is halfway to the
    // keyframe at 0.5, which gives 1 + (0 − 1) × 0.5 = 0.5.
    EXPECT_EQ(frame(0.25).at(1).pairs, (Pairs{{"opacity", "0.5"}}));
    // The implicit 0% keyframe eases with the rule's first keyframe's own
    // timing function when it has one.
    rule("fade", {keyframe(0.5, {{"opacity", "0"}}, "steps(1)")});
    // steps(1) stays at the start of its interval until local progress reaches 1, so the implicit
    // value 1 is still shown.
    EXPECT_EQ(frame(0.25).at(1).pairs, (Pairs{{"opacity", "1"}}));
    // A base value replaces the initial one.
    state.base_values[1]["opacity"] = "0.5";
    // This is the interval from 0.5 to the implicit 100% keyframe, which now holds the base value
    // 0.5. It is eased by the steps(1) of the keyframe it starts from, so it stays at 0.
    EXPECT_EQ(frame(0.75).at(1).pairs, (Pairs{{"opacity", "0"}}));
    rule("fade", {keyframe(0.5, {{"opacity", "0"}})});
    // Without that easing the animation's linear one applies, and halfway from 0 to 0.5 is 0.25.
    EXPECT_EQ(frame(0.75).at(1).pairs, (Pairs{{"opacity", "0.25"}}));
}

// Pins down which two keyframes enclose a time and which function eases between them. Outside the
// keyframes given for width, the nearest one holds its value: 20px at 0.1 and 80px at 0.9.
TEST_F(SampleTest, KeyframeIntervals) {
    struct Case {
        const char* what;
        std::vector<CssKeyframe> frames;
        std::string easing;
        double now;
        std::string_view expected;
    };
    // The duration is 1, so `now` is also the overall progress. In the linear(0, 0.5) row, time
    // 0.5 ends the interval from 0 to 0.5: local progress is 1, the function returns 0.5, and 0px
    // to 10px gives 5px. Taking the next interval instead would give 10px. The last row expects
    // the `ease` curve at 0.5, about 0.802403.
    const Case cases[] = {
        {"no implicit value before the first keyframe",
         {keyframe(0.2, {{"width", "20px"}}), keyframe(0.8, {{"width", "80px"}})},
         "linear",
         0.1,
         "20px"},
        {"no implicit value after the last keyframe",
         {keyframe(0.2, {{"width", "20px"}}), keyframe(0.8, {{"width", "80px"}})},
         "linear",
         0.9,
         "80px"},
        {"between",
         {keyframe(0.2, {{"width", "20px"}}), keyframe(0.8, {{"width", "80px"}})},
         "linear",
         0.5,
         "50px"},
        {"a later declaration of a keyframe wins",
         {keyframe(0, {{"width", "0px"}, {"width", "10px"}}), keyframe(1, {{"width", "20px"}})},
         "linear",
         0.5,
         "15px"},
        {"two keyframes at one offset: the interval ending at the first",
         {keyframe(0, {{"width", "0px"}}), keyframe(0.5, {{"width", "10px"}}),
          keyframe(0.5, {{"width", "20px"}}), keyframe(1, {{"width", "40px"}})},
         "linear",
         0.5,
         "10px"},
        {"exactly on a keyframe: the interval before it at local progress 1",
         {keyframe(0, {{"width", "0px"}}), keyframe(0.5, {{"width", "10px"}}),
          keyframe(1, {{"width", "40px"}})},
         "linear(0, 0.5)",
         0.5,
         "5px"},
        {"an unparsable timing function eases like ease",
         {keyframe(0, {{"width", "0px"}}), keyframe(1, {{"width", "100px"}})},
         "bogus",
         0.5,
         "80.2403px"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rule("r", c.frames);
        // A new record for each case keeps the event state of one frame from reaching the next
        // case.
        state.css_animations[4] = {css_animation("r", 1, 1, c.easing)};
        EXPECT_EQ(frame(c.now).at(4).pairs, (Pairs{{"width", std::string(c.expected)}}));
        EXPECT_EQ(values(c.now, 4), (Pairs{{"width", std::string(c.expected)}}));
    }
}

TEST_F(SampleTest, LaterAnimationsAndSourcesOverrideAndMoveToTheEnd) {
    rule("a", {keyframe(0, {{"opacity", "0"}, {"width", "0px"}}),
               keyframe(1, {{"opacity", "1"}, {"width", "10px"}})});
    rule("b", {keyframe(0, {{"height", "0px"}}), keyframe(1, {{"height", "10px"}})});
    rule("c", {keyframe(0, {{"opacity", "0.5"}}), keyframe(1, {{"opacity", "0.5"}})});
    state.css_animations[1] = {css_animation("a", 1), css_animation("b", 1), css_animation("c", 1)};
    // Animations a and c both give opacity 0.5 at this time, so only the position shows the
    // override: opacity loses its first place and goes behind height.
    const Pairs expected = {{"width", "5px"}, {"height", "5px"}, {"opacity", "0.5"}};
    EXPECT_EQ(frame(0.5).at(1).pairs, expected);
    EXPECT_EQ(values(0.5, 1), expected);
    // A transition overrides the CSS animations and stands last.
    state.transitions[1]["width"] = transition("100px", "200px", 0, 10);
    // After 0.5 of 10 seconds the transition is at 5%, which is 105px. The 5px from animation a is
    // removed from its place, so each property still appears once.
    const Pairs with_transition = {{"height", "5px"}, {"opacity", "0.5"}, {"width", "105px"}};
    EXPECT_EQ(values(0.5, 1), with_transition);
    EXPECT_EQ(frame(0.5).at(1).pairs, with_transition);
}

// At 1.5 an animation of three iterations would be in its second one and would queue an event.
// Without keyframes the record is left as it is: nothing is queued, last_iteration stays 0 and the
// record stays in the list.
TEST_F(SampleTest, MissingOrEmptyRulesGiveNothingAndQueueNothing) {
    rule("empty", {});
    state.css_animations[1] = {css_animation("missing", 1, 3), css_animation("empty", 1, 3)};
    EXPECT_TRUE(frame(1.5).empty());
    EXPECT_TRUE(state.events.empty());
    EXPECT_EQ(state.css_animations[1].size(), 2u);
    EXPECT_EQ(state.css_animations[1][0].events.last_iteration, 0u);
}

TEST_F(SampleTest, CompositorLayersKeepTheirPropertiesButEventsStillCome) {
    rule("fade", {keyframe(0.5, {{"opacity", "0"}, {"width", "5px"}})});
    rule("slide",
         {keyframe(0, {{"background-position-x", "0px"}, {"background-position-y", "0px"}}),
          keyframe(1, {{"background-position-x", "10px"}, {"background-position-y", "10px"}})});
    state.css_animations[1] = {css_animation("fade", 1, 3)};
    state.css_animations[2] = {css_animation("slide", 2)};
    // For kind 0 the frame leaves out opacity, and for kind 1 it leaves out background-position-x
    // but not background-position-y.
    layers.kinds = {{1, 0}, {2, 1}};
    const AnimatedStyles styles = frame(1.5);
    EXPECT_EQ(styles.at(1).pairs, (Pairs{{"width", "5px"}}));
    // 1.5 of 2 seconds is progress 0.75, hence 7.5px. This animation has one iteration and is not
    // over, so the single event below comes from element 1.
    EXPECT_EQ(styles.at(2).pairs, (Pairs{{"background-position-y", "7.5px"}}));
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].kind, AnimationEventKind::Iteration);
    EXPECT_EQ(state.events[0].element, 1);
    // Iterations count from 0, so time 1.5 with duration 1 lies in iteration 1.
    EXPECT_EQ(state.css_animations[1][0].events.last_iteration, 1u);
    // The element query knows no layers.
    EXPECT_EQ(values(1.5, 1), (Pairs{{"opacity", "0"}, {"width", "5px"}}));
    // A layer of another kind skips nothing.
    layers.kinds = {{1, 7}};
    EXPECT_EQ(frame(1.5).at(1).pairs, (Pairs{{"opacity", "0"}, {"width", "5px"}}));
}

TEST_F(SampleTest, FrameAdvancesEventStateButTheElementQueryDoesNot) {
    rule("fade", {keyframe(0, {{"opacity", "0"}}), keyframe(1, {{"opacity", "1"}})});
    state.css_animations[1] = {css_animation("fade", 1, 2)};
    state.transitions[1]["width"] = transition("0px", "10px", 0, 1);
    // The result is dropped on purpose. The call shows that a query long after the end of both
    // records queues nothing and removes nothing.
    values(5, 1);
    EXPECT_TRUE(state.events.empty());
    EXPECT_EQ(state.css_animations[1][0].events.ended, 0);
    EXPECT_EQ(state.transitions.size(), 1u);
    // The first frame comes after the end, so the boundary at 1 gives no Iteration event, only
    // End. Its elapsed time is 1 × 2 = 2, the active duration, and not the 5 on the clock.
    frame(5);
    ASSERT_EQ(state.events.size(), 2u);
    EXPECT_EQ(state.events[0].kind, AnimationEventKind::End);
    EXPECT_EQ(state.events[0].elapsed_time, 2);
    EXPECT_EQ(state.events[1].kind, AnimationEventKind::TransitionEnd);
    EXPECT_EQ(state.css_animations[1][0].events.ended, 1);
    // The element's entry goes together with its last transition, so the outer map is empty as
    // well.
    EXPECT_TRUE(state.transitions.empty());
}

TEST_F(SampleTest, TransitionsInTheirIntervalAndAtTheirEnd) {
    state.transitions[3]["width"] = transition("0px", "10px", 1, 2, 0.5);
    state.transitions[3]["height"] = transition("0px", "10px", 0, 0);
    // The element query: the delay gives the from text; the finished one
    // gives nothing and stays.
    EXPECT_EQ(values(1.5, 3), (Pairs{{"width", "0px"}}));
    EXPECT_EQ(state.transitions[3].size(), 2u);
    // The frame: the zero-length transition ends on its first frame.
    EXPECT_EQ(frame(1.5).at(3).pairs, (Pairs{{"width", "0px"}}));
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].name, "height");
    EXPECT_EQ(state.events[0].elapsed_time, 0);
    EXPECT_EQ(state.events[0].kind, AnimationEventKind::TransitionEnd);
    // Local time is 2.5 − 1 − 0.5 = 1, half of the duration.
    EXPECT_EQ(frame(2.5).at(3).pairs, (Pairs{{"width", "5px"}}));
    // At local time = duration the transition ends with its duration.
    EXPECT_TRUE(frame(3.5).empty());
    // The count rises by just one, so the end of height was not queued again by the two later
    // frames.
    ASSERT_EQ(state.events.size(), 2u);
    EXPECT_EQ(state.events[1].name, "width");
    EXPECT_EQ(state.events[1].elapsed_time, 2);
    EXPECT_TRUE(state.transitions.empty());
}

TEST_F(SampleTest, TransitionControls) {
    state.transitions[1]["width"] = transition("0px", "10px", 0, 10);
    state.transitions[2]["width"] = transition("0px", "10px", 0, 10);
    state.transitions[3]["width"] = transition("0px", "10px", 0, 10);
    AnimationControl cancelled;
    cancelled.cancelled = 1;
    // The key joins the kind and the property name with a colon, the form that
    // sync_script_animations writes.
    state.controls[1]["transition:width"] = cancelled;
    AnimationControl held;
    // A hold time fixes the local time. 2.5 of 10 seconds gives 2.5px at `now` 7 as well as at 2.
    held.hold_time = 2.5;
    state.controls[2]["transition:width"] = held;
    AnimationControl fast;
    // The control's start replaces the record's start of 0: at 2 the local time is (2 − 1) × 2 =
    // 2, which gives 2px.
    fast.start_time = 1;
    fast.playback_rate = 2;
    state.controls[3]["transition:width"] = fast;
    EXPECT_TRUE(values(2, 1).empty());
    // The query shows no value for a cancelled transition but leaves its removal to the next
    // frame.
    EXPECT_EQ(state.transitions.count(1), 1u);
    EXPECT_EQ(values(7, 2), (Pairs{{"width", "2.5px"}}));
    EXPECT_EQ(values(2, 3), (Pairs{{"width", "2px"}}));
    const AnimatedStyles styles = frame(2);
    EXPECT_EQ(styles.count(1), 0u);
    EXPECT_EQ(state.transitions.count(1), 0u);  // retired silently
    EXPECT_TRUE(state.events.empty());
    EXPECT_EQ(styles.at(2).pairs, (Pairs{{"width", "2.5px"}}));
}

TEST_F(SampleTest, SkippedTransitionsStillFinish) {
    layers.kinds = {{1, 0}};
    state.transitions[1]["transform"] = transition("none", "rotate(90deg)", 0, 1);
    // The only property of the element is left to its layer, so the element has no entry at all.
    // The transition's clock is followed all the same, and at time 1 it ends with an event.
    EXPECT_TRUE(frame(0.5).empty());
    EXPECT_EQ(state.transitions[1].size(), 1u);
    EXPECT_TRUE(frame(1).empty());
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].name, "transform");
    EXPECT_TRUE(state.transitions.empty());
}

TEST_F(SampleTest, ScriptAnimationsInIdOrderOverEverything) {
    state.script_animations[1] = script_animation(1, 5, "width", "0px", "100px", 1000);
    // Inserted second but applied first, because ids go in numeric order: −1 writes 5px and then 1
    // overrides it with 50px.
    state.script_animations[-1] = script_animation(-1, 5, "width", "0px", "10px", 1000);
    state.script_animations[2] = script_animation(2, -5, "height", "0px", "10px", 1000);
    const AnimatedStyles styles = frame(0.5);
    ASSERT_EQ(styles.size(), 2u);
    // The result is ordered by element id, so a negative id comes first.
    EXPECT_EQ(styles.begin()->first, -5);
    EXPECT_EQ(styles.at(5).pairs, (Pairs{{"width", "50px"}}));
    EXPECT_EQ(values(0.5, 5), (Pairs{{"width", "50px"}}));
    EXPECT_EQ(state.animated_properties(5), (std::vector<std::string>{"width"}));
}

TEST_F(SampleTest, ScriptAnimationTiming) {
    AnimationRecord backwards = script_animation(1, 1, "width", "0px", "100px", 1000);
    backwards.playback_rate = -1;
    backwards.start_time = 1000;
    backwards.fill = "none";
    state.script_animations[1] = backwards;
    // local = (now − start) × −1: 0.25 s after the start it is −250, before
    // the effect, which has no fill.
    EXPECT_TRUE(values(1.25, 1).empty());
    // 0.25 s into the renderer clock the local time is 750.
    EXPECT_EQ(values(0.25, 1), (Pairs{{"width", "75px"}}));
    // Exactly at the start, playing backwards: the before phase.
    EXPECT_TRUE(values(1, 1).empty());
    state.script_animations[1].fill = "backwards";
    // Time and phase are the same as in the check before. Only the fill differs, and it now shows
    // the value at progress 0.
    EXPECT_EQ(values(1, 1), (Pairs{{"width", "0px"}}));

    AnimationRecord held = script_animation(2, 2, "width", "0px", "100px", 1000);
    // The hold time is in milliseconds: 400 of 1000 gives 40px whatever the clock says.
    held.hold_time = 400;
    state.script_animations[2] = held;
    EXPECT_EQ(values(123, 2), (Pairs{{"width", "40px"}}));
    EXPECT_EQ(frame(123).at(2).pairs, (Pairs{{"width", "40px"}}));

    AnimationRecord unstarted = script_animation(3, 3, "width", "0px", "100px", 1000);
    // With neither a start time nor a hold time there is no local time to sample, so the animation
    // has no effect.
    unstarted.start_time.reset();
    state.script_animations[3] = unstarted;
    EXPECT_TRUE(values(0.5, 3).empty());
}

TEST_F(SampleTest, ScriptCompositesOverThisFramesValues) {
    state.transitions[1]["width"] = transition("10px", "20px", 0, 1);
    AnimationRecord add = script_animation(1, 1, "width", "5px", "5px", 1000);
    add.composite = "add";
    state.script_animations[1] = add;
    // The transition stands at 15px and the script adds 5px. Equal from and to texts keep the
    // added amount the same at every progress.
    EXPECT_EQ(values(0.5, 1), (Pairs{{"width", "20px"}}));
    EXPECT_EQ(frame(0.5).at(1).pairs, (Pairs{{"width", "20px"}}));

    // Over a CSS animation of this frame, and without any: the base value,
    // then the script-animated value, then the initial text.
    rule("grow", {keyframe(0, {{"height", "0px"}}), keyframe(1, {{"height", "100px"}})});
    state.css_animations[2] = {css_animation("grow", 1)};
    AnimationRecord over = script_animation(2, 2, "height", "1px", "1px", 1000);
    over.composite = "add";
    state.script_animations[2] = over;
    // The CSS animation gives 50px in this same frame, and 1px is added to it.
    EXPECT_EQ(frame(0.5).at(2).pairs, (Pairs{{"height", "51px"}}));

    AnimationRecord on_base = script_animation(3, 3, "opacity", "0.25", "0.25", 1000);
    on_base.composite = "add";
    state.script_animations[3] = on_base;
    EXPECT_EQ(values(0.5, 3), (Pairs{{"opacity", "1.25"}}));  // onto the initial 1, unclamped
    state.script_animated_values[3]["opacity"] = "0.5";
    EXPECT_EQ(values(0.5, 3), (Pairs{{"opacity", "0.75"}}));
    state.base_values[3]["opacity"] = "0.25";
    // Both stored values are present now and the base value wins: 0.25 + 0.25.
    EXPECT_EQ(values(0.5, 3), (Pairs{{"opacity", "0.5"}}));
}

TEST_F(SampleTest, AnimatedPropertiesIgnoreTime) {
    rule("a", {keyframe(0, {{"opacity", "0"}, {"width", "1px"}}),
               keyframe(1, {{"height", "1px"}, {"opacity", "1"}})});
    CssAnimationRecord paused = css_animation("a", 1);
    paused.paused_at = 0;
    paused.events.ended = 1;
    // A record whose rule does not exist adds no names.
    state.css_animations[1] = {paused, css_animation("missing", 1)};
    state.transitions[1]["color"] = transition("red", "blue", 100, 1);
    state.transitions[1]["width"] = transition("1px", "2px", 100, 1);
    AnimationRecord script = script_animation(1, 1, "transform", "none", "scale(2)", 1000);
    script.property_names = {"transform", "opacity"};
    state.script_animations[1] = script;
    // Names come out in order of first appearance: the rule's keyframes, then transitions, then
    // script animations. Opacity is therefore not repeated for the second keyframe or the script,
    // nor width for the transition. That the animation is paused and ended, and that the
    // transitions start only at 100, makes no difference.
    EXPECT_EQ(state.animated_properties(1),
              (std::vector<std::string>{"opacity", "width", "height", "color", "transform"}));
    EXPECT_TRUE(state.animated_properties(2).empty());
}

}  // namespace
}  // namespace animations
