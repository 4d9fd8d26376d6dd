/*
 * Checks two questions the animation state answers for a given time: whether another frame is
 * needed, and which animations count as running. needs_frame takes a set of elements to leave out,
 * while running_signature fills a list of running entries and returns a hash over them. Script
 * animations, CSS animations and transitions sit in separate maps of one Animations object, and
 * the paint class and the controls influence what is listed. The two answers can differ, for
 * instance for a paused or a light animation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "widget/animations/animations.h"

namespace animations {
namespace {

CssKeyframe frames_keyframe(double offset,
                            std::vector<std::pair<std::string, std::string>> declarations) {
    CssKeyframe k;
    k.offset = offset;
    k.declarations = std::move(declarations);
    return k;
}

// The start time is left at the record's default. The tests rely on a record with duration 1 being
// active at 0.5 and over at 1.
CssAnimationRecord frames_css_animation(std::string name, double duration, double count = 1) {
    CssAnimationRecord r;
    r.name = std::move(name);
    r.duration = duration;
    r.iteration_count = count;
    return r;
}

// Script animations keep their times in milliseconds, while the tests pass now in seconds. With
// start 0 and duration 1000, now = 0.5 is the middle and now = 5 is well past the end. Paint class
// 1 is set because a script animation of class 2 would be missing from the running list.
AnimationRecord script_animation(int64_t id, int64_t target, double start_ms, double rate) {
    AnimationRecord a;
    a.animation_id = id;
    a.target = target;
    a.start_time = start_ms;
    a.playback_rate = rate;
    a.duration = 1000;
    a.paint_class = 1;
    return a;
}

// Start and duration are in the same unit as now, unlike in script_animation. Paint class 1 lets
// the transition be listed; a test passes 2 to keep one out.
TransitionRecord transition(double start, double duration, uint8_t paint_class = 1) {
    TransitionRecord t;
    t.start_time = start;
    t.duration = duration;
    t.paint_class = paint_class;
    return t;
}

class FramesTest : public ::testing::Test {
  protected:
    // Rules go in through replace_keyframes_rules because it also drops the cached paint classes,
    // which the shadow test depends on. If a name came twice in the list, the later frames would
    // win.
    void rules(std::vector<std::pair<std::string, std::vector<CssKeyframe>>> list) {
        KeyframesRules r;
        for (auto& [name, frames] : list) r[name] = std::move(frames);
        state.replace_keyframes_rules(std::move(r));
    }

    // Starts from an empty list on each call and ignores the returned hash, so a test can look at
    // the entries alone.
    std::vector<RunningAnimation> running(double now) {
        std::vector<RunningAnimation> list;
        state.running_signature(&list, now);
        return list;
    }

    Animations state;
};

TEST_F(FramesTest, FreshStateNeedsNoFrameAndHasNoSignature) {
    EXPECT_FALSE(state.needs_frame({}, 0));
    // The list pointer may be null when only the hash is wanted, and 0 is the hash of nothing
    // running.
    EXPECT_EQ(state.running_signature(nullptr, 0), 0u);
    EXPECT_TRUE(running(0).empty());
}

TEST_F(FramesTest, TransitionsNeedFramesUnlessExcluded) {
    // This transition ends at 1, yet at 10 it still asks for frames. Excluding its own element 4
    // silences it; excluding element 5 doesn't.
    state.transitions[4]["width"] = transition(0, 1);
    EXPECT_FALSE(state.needs_frame({4}, 10));
    EXPECT_TRUE(state.needs_frame({5}, 10));  // even after its end
}

TEST_F(FramesTest, ScriptAnimationsByPhaseAndDirection) {
    struct Case {
        const char* what;
        double start_ms, rate, now;
        bool needs, listed;
    };
    // For a negative rate the phases swap sides. With start 0 and now 5, the animation's own time
    // is 5000 * -1 = -5000, already below the 0 it plays towards, so it is finished. With start
    // 5000 and now 1 it is (1000 - 5000) * -1 = 4000, still above its active interval, so the
    // interval is yet to come and frames are needed. At rate 0 time stands still and no frame
    // would change anything.
    const Case cases[] = {
        {"active", 0, 1, 0.5, true, true},
        {"not started yet", 5000, 1, 1, true, true},
        {"after its end", 0, 1, 5, false, false},
        {"backwards, after its end in its own direction", 0, -1, 5, false, false},
        {"backwards, before the start in its own direction", 5000, -1, 1, true, true},
        {"stopped", 0, 0, 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.script_animations.clear();
        state.script_animations[1] = script_animation(1, 9, c.start_ms, c.rate);
        EXPECT_EQ(state.needs_frame({}, c.now), c.needs);
        EXPECT_EQ(running(c.now).size(), c.listed ? 1u : 0u);
    }
    state.script_animations[1].hold_time = 100;
    EXPECT_FALSE(state.needs_frame({}, 0.5));
    EXPECT_TRUE(running(0.5).empty());
    state.script_animations[1] = script_animation(1, 9, 0, 1);
    EXPECT_FALSE(state.needs_frame({9}, 0.5));
    // Without a start time the animation has no moving time, so it asks for no frames although
    // nothing excludes its element.
    state.script_animations[1].start_time.reset();
    EXPECT_FALSE(state.needs_frame({}, 0.5));
    // A light script animation keeps frames coming but is not listed.
    state.script_animations[1] = script_animation(1, 9, 0, 1);
    state.script_animations[1].paint_class = 2;
    EXPECT_TRUE(state.needs_frame({}, 0.5));
    EXPECT_TRUE(running(0.5).empty());
    // Listed entries.
    state.script_animations[1].paint_class = 1;
    state.script_animations[1].backdrop = 1;
    const std::vector<RunningAnimation> list = running(0.5);
    ASSERT_EQ(list.size(), 1u);
    // Script entries have kind 'w' and an empty name, and are identified by their animation id.
    // CSS animations are 'a' and transitions 't', both with a name.
    EXPECT_EQ(list[0].element, 9);
    EXPECT_EQ(list[0].animation_id, 1);
    EXPECT_EQ(list[0].name, "");
    EXPECT_EQ(list[0].kind, 'w');
    EXPECT_EQ(list[0].backdrop, 1);
}

TEST_F(FramesTest, CssAnimationsAndTheirPaintClass) {
    rules(
        {{"fade", {frames_keyframe(0, {{"opacity", "0"}}), frames_keyframe(1, {{"opacity", "1"}})}},
         {"grow",
          {frames_keyframe(0, {{"width", "0"}}), frames_keyframe(1, {{"width", "10px"}})}}});
    // The paint class of a CSS animation comes from the properties in its keyframes. A width
    // animation therefore needs frames but isn't listed, while opacity is class 1 and is.
    state.css_animations[1] = {frames_css_animation("grow", 1)};
    EXPECT_TRUE(state.needs_frame({}, 0.5));
    EXPECT_TRUE(running(0.5).empty());  // width is light
    state.css_animations[1] = {frames_css_animation("fade", 1)};
    const std::vector<RunningAnimation> list = running(0.5);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "fade");
    EXPECT_EQ(list[0].kind, 'a');
    EXPECT_EQ(list[0].paint_class, 1);
    EXPECT_TRUE(running(1).empty());  // its active interval is over
    EXPECT_FALSE(state.needs_frame({1}, 0.5));

    // Paused: no frames, but listed while the frozen time is inside.
    state.css_animations[1][0].play_state_paused = 1;
    // Time is frozen at 0.25 of a duration of 1, so now = 5 can't carry the animation past its
    // end.
    state.css_animations[1][0].paused_at = 0.25;
    EXPECT_FALSE(state.needs_frame({}, 5));
    EXPECT_EQ(running(5).size(), 1u);
    // Ended: neither.
    state.css_animations[1][0] = frames_css_animation("fade", 1);
    // 0.5 is inside the interval, so it is the ended flag and not the clock that stops this fresh
    // record.
    state.css_animations[1][0].events.ended = 1;
    EXPECT_FALSE(state.needs_frame({}, 0.5));
    EXPECT_TRUE(running(0.5).empty());
    // Without a rule: no frames.
    state.css_animations[1] = {frames_css_animation("missing", 1)};
    EXPECT_FALSE(state.needs_frame({}, 0.5));
}

TEST_F(FramesTest, ShadowRulesAndTheCacheOfPaintClasses) {
    rules({{"glow",
            {frames_keyframe(0, {{"box-shadow", "1px 1px red"}}),
             frames_keyframe(1, {{"box-shadow", "2px 2px red"}})}}});
    // Class 2 needs shadows alone with keyframes at both 0 and 1. An unknown name gets 2 as well,
    // and that answer is cached too, so a rule that arrives later takes effect only because
    // replacing the rules clears the cache.
    EXPECT_EQ(state.keyframes_paint_class("glow").paint_class, 2);
    EXPECT_EQ(state.keyframes_paint_class("nothing").paint_class, 2);
    EXPECT_TRUE(state.paint_classes.contains("nothing"));
    // The class is cached until the rules are replaced.
    rules({{"glow",
            {frames_keyframe(0, {{"box-shadow", "1px 1px red"}, {"filter", "blur(1px)"}}),
             frames_keyframe(1, {{"box-shadow", "2px 2px red"}})}}});
    EXPECT_EQ(state.keyframes_paint_class("glow").paint_class, 1);
    // Still nothing but a shadow, but with the keyframes at 0 and 1 missing the class is 1 rather
    // than 2.
    rules({{"glow", {frames_keyframe(0.5, {{"box-shadow", "1px 1px red"}})}}});
    EXPECT_EQ(state.keyframes_paint_class("glow").paint_class, 1);
    rules({{"glow", {frames_keyframe(0, {{"backdrop-filter", "blur(1px)"}})}}});
    EXPECT_EQ(state.keyframes_paint_class("glow").backdrop, 1);
    state.css_animations[2] = {frames_css_animation("glow", 1)};
    const std::vector<RunningAnimation> list = running(0.5);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].backdrop, 1);
}

TEST_F(FramesTest, ControlsTimeCssAnimationsAndTransitionsForTheSignature) {
    rules({{"fade", {frames_keyframe(0, {{"opacity", "0"}})}}});
    state.css_animations[1] = {frames_css_animation("fade", 1)};
    state.transitions[1]["opacity"] = transition(0, 1);
    state.transitions[1]["width"] = transition(0, 1, 2);
    // Two of the three count: the width transition has paint class 2 and stays out.
    EXPECT_EQ(running(0.5).size(), 2u);
    AnimationControl held;
    held.hold_time = 5;  // outside both intervals
    // Controls are found by element and then by a key made of "animation:" or "transition:" and
    // the name. A hold time replaces the clock, so 5 puts both entries outside their interval from
    // 0 to 1.
    state.controls[1]["animation:fade"] = held;
    state.controls[1]["transition:opacity"] = held;
    EXPECT_TRUE(running(0.5).empty());
    AnimationControl cancelled;
    cancelled.cancelled = 1;
    state.controls[1]["animation:fade"] = cancelled;
    held.hold_time = 0.5;
    state.controls[1]["transition:opacity"] = held;
    // At 100 both would be long over. The transition is listed only because its control holds it
    // at 0.5, and the cancelled animation stays out.
    const std::vector<RunningAnimation> list = running(100);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 't');
    EXPECT_EQ(list[0].name, "opacity");
}

TEST_F(FramesTest, SignatureIgnoresOrderAndSeesTheBackdropFlag) {
    state.transitions[1]["opacity"] = transition(0, 10);
    state.transitions[2]["filter"] = transition(0, 10);
    const uint64_t a = state.running_signature(nullptr, 1);
    EXPECT_EQ(state.running_signature(nullptr, 1), a);
    EXPECT_NE(a, 0u);
    // The same two transitions, inserted the other way round, must give the same hash. The
    // signature may depend on what runs but not on the order in which it was added.
    Animations swapped;
    swapped.transitions[2]["filter"] = transition(0, 10);
    swapped.transitions[1]["opacity"] = transition(0, 10);
    EXPECT_EQ(swapped.running_signature(nullptr, 1), a);
    state.transitions[2]["filter"].backdrop = 1;
    EXPECT_NE(state.running_signature(nullptr, 1), a);
    // A known entry: FNV-1a of "x" mixed with element 1 and kind 't'.
    Animations one;
    one.transitions[1]["x"] = transition(0, 10);
    // With a single entry the signature is that entry's mixed hash, so the expected value can be
    // built by hand. The name's hash is combined with the element's part and with the kind in the
    // top byte, then multiplied and folded so that high bits reach the low ones. The unsigned
    // product wraps modulo 2^64, which is well defined. Any change to the mixing shows up here.
    uint64_t x = 0xaf63f54c86021707u;  // FNV-1a 64 of "x"
    x ^= 0x9e3779b97f4a7c15u;
    x ^= static_cast<uint64_t>('t') << 56;
    const uint64_t p = x * 0xff51afd7ed558ccdu;
    EXPECT_EQ(one.running_signature(nullptr, 1), p ^ (p >> 33));
}

}  // namespace
}  // namespace animations
