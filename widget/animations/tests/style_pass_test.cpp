/*
 * Runs style passes over maps of element declarations and checks the animation records,
 * transitions, controls and events they leave in one shared state. The fixture registers a
 * keyframes rule for spin alone, so another name gives an animation without a rule. State carries
 * over between passes, so each test is a timeline: a first pass sets up records or base values,
 * and a later pass at a later time shows what is kept, re-timed or dropped. Queued events also
 * build up across passes, which is why some tests clear them in between.
 */
#include <gtest/gtest.h>

#include <string>

#include "widget/animations/animations.h"

namespace animations {
namespace {

class StylePassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KeyframesRules rules;
        rules["spin"] = {CssKeyframe{std::nullopt, 0, {{"transform", "rotate(0deg)"}}}};
        state.replace_keyframes_rules(std::move(rules));
    }

    // The map is the whole pass, not an update: an element left out of it loses its animations,
    // transitions and base values.
    void pass(std::map<int64_t, ValueMap> declarations, double now) {
        state.apply_styles(declarations, now);
    }

    // Looks up with at(), so a missing element or index throws instead of quietly creating an
    // empty record.
    const CssAnimationRecord& record(int64_t element, size_t i = 0) {
        return state.css_animations.at(element).at(i);
    }

    Animations state;
};

TEST_F(StylePassTest, NewAnimationsStartAndQueueStartEventsOnlyWithARule) {
    pass({{1, {{"animation", "spin 1s, other 2s"}}}}, 3);
    // Both names get a record, but only spin has a rule, so one Start event is queued for two
    // animations.
    ASSERT_EQ(state.css_animations.at(1).size(), 2u);
    EXPECT_EQ(record(1).start_time, 3);
    EXPECT_EQ(record(1).duration, 1);
    EXPECT_EQ(record(1, 1).name, "other");
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].kind, AnimationEventKind::Start);
    EXPECT_EQ(state.events[0].name, "spin");
    EXPECT_EQ(state.events[0].element, 1);
    EXPECT_EQ(state.events[0].elapsed_time, 0);
}

TEST_F(StylePassTest, UnchangedAnimationsKeepTheirRecords) {
    pass({{1, {{"animation", "spin 1s"}}}}, 0);
    // Plants values that a newly made record would not hold, so the checks below can tell a kept
    // record from a rebuilt one.
    state.css_animations.at(1)[0].events = {4, 1};
    state.css_animations.at(1)[0].settings_hash = 77;
    state.events.clear();
    pass({{1, {{"animation", "spin 1s"}}}}, 9);
    EXPECT_EQ(record(1).start_time, 0);
    EXPECT_EQ(record(1).events.last_iteration, 4u);
    EXPECT_EQ(record(1).events.ended, 1);
    EXPECT_EQ(record(1).settings_hash, 77u);
    EXPECT_TRUE(state.events.empty());
}

TEST_F(StylePassTest, ChangedAnimationsAreRetimed) {
    pass({{1, {{"animation", "spin 1s"}}}}, 0);
    state.css_animations.at(1)[0].events = {4, 1};
    state.css_animations.at(1)[0].settings_hash = 77;
    state.events.clear();
    pass({{1, {{"animation", "spin 2s"}}}}, 1);
    // Going from 1s to 2s keeps the start time and the iteration already reported, but clears the
    // ended flag and the settings hash. No second Start event is queued, since the animation is
    // still the same one.
    EXPECT_EQ(record(1).start_time, 0);
    EXPECT_EQ(record(1).duration, 2);
    EXPECT_EQ(record(1).events.last_iteration, 4u);
    EXPECT_EQ(record(1).events.ended, 0);
    EXPECT_FALSE(record(1).settings_hash.has_value());
    EXPECT_TRUE(state.events.empty());
}

TEST_F(StylePassTest, PausesAddUpAcrossPasses) {
    pass({{1, {{"animation", "spin 1s"}}}}, 0);
    pass({{1, {{"animation", "spin 1s paused"}}}}, 5);
    // The first paused pass sets the pause time to 5 and the repeat at 6 must not move it.
    // Resuming at 8 then adds 8 - 5 = 3 to the total.
    EXPECT_EQ(record(1).paused_at, 5);
    pass({{1, {{"animation", "spin 1s paused"}}}}, 6);
    EXPECT_EQ(record(1).paused_at, 5);
    pass({{1, {{"animation", "spin 1s running"}}}}, 8);
    EXPECT_FALSE(record(1).paused_at.has_value());
    EXPECT_EQ(record(1).total_paused_time, 3);
    // A pause together with another change is one re-timing.
    pass({{1, {{"animation", "spin 4s paused"}}}}, 10);
    EXPECT_EQ(record(1).paused_at, 10);
    EXPECT_EQ(record(1).duration, 4);
    pass({{1, {{"animation", "spin 4s paused"}, {"animation-duration", "3s"}}}}, 11);
    // A change of duration during a pause neither moves the pause time nor adds to the total,
    // which grows on resuming.
    EXPECT_EQ(record(1).paused_at, 10);
    EXPECT_EQ(record(1).total_paused_time, 3);
    // A new paused animation is paused from the start.
    pass({{2, {{"animation", "spin 1s paused"}}}}, 12);
    EXPECT_EQ(record(2).paused_at, 12);
}

TEST_F(StylePassTest, ElementsLeavingThePassLoseTheirState) {
    pass({{1, {{"animation", "spin 1s"}, {"transition", "opacity 1s"}, {"opacity", "1"}}}}, 0);
    // The first pass only stores opacity 1 as the base value; the change to 0 here is what starts
    // the transition.
    pass({{1, {{"animation", "spin 1s"}, {"transition", "opacity 1s"}, {"opacity", "0"}}}}, 1);
    ASSERT_EQ(state.transitions.size(), 1u);
    pass({{2, {}}}, 2);
    EXPECT_FALSE(state.css_animations.contains(1));
    EXPECT_FALSE(state.transitions.contains(1));
    EXPECT_FALSE(state.base_values.contains(1));
    EXPECT_TRUE(state.base_values.contains(2));
    state.events.clear();
    // Back again: started anew, and its first pass transitions nothing.
    pass({{1, {{"animation", "spin 1s"}, {"transition", "opacity 1s"}, {"opacity", "0.5"}}}}, 3);
    EXPECT_EQ(record(1).start_time, 3);
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_TRUE(state.transitions.empty());
}

TEST_F(StylePassTest, ControlsArePruned) {
    struct Case {
        const char* what;
        std::string key;
        double origin;
        uint8_t cancelled;
        bool kept;
    };
    // An animation control needs a record of its name, and being cancelled does not save one with
    // an empty name. A cancelled transition control outlives a missing transition, but once one is
    // running its origin must match that start: 11 is kept and 5 is dropped.
    const Case cases[] = {
        {"an animation control at its start", "animation:spin", 10.0, 0, true},
        {"an animation control for a missing animation", "animation:gone", 10.0, 0, false},
        {"an empty animation name", "animation:", 10.0, 1, false},
        {"a transition control without a transition, cancelled", "transition:width", 0, 1, true},
        {"a transition control without a transition", "transition:width", 0, 0, false},
        {"a transition control of a running transition", "transition:opacity", 11, 0, true},
        {"a transition control of another start, cancelled", "transition:opacity", 5, 1, false},
        {"a short key, cancelled", "short", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a new state also throws away the keyframes rules, so SetUp has to run again
        // before the first pass.
        state = Animations();
        SetUp();
        pass({{1, {{"animation", "spin 1s"}, {"transition", "opacity 1s"}, {"opacity", "1"}}}}, 10);
        AnimationControl control;
        control.origin = c.origin;
        control.cancelled = c.cancelled;
        state.controls[1][c.key] = control;
        // spin started at 10; the opacity transition starts at 11.
        pass({{1, {{"animation", "spin 1s"}, {"transition", "opacity 1s"}, {"opacity", "0"}}}}, 11);
        // The planted control is the element's only one, so dropping it must also remove the
        // element's entry from the map.
        EXPECT_EQ(state.controls.contains(1), c.kept);
    }
}

TEST_F(StylePassTest, ControlSlackAgainstTheAnimationsStart) {
    // The control's origin is 10. A start 1.5 ms later still counts as the same start, while one 3
    // ms later does not.
    for (const auto& [start, kept] : {std::pair{10.0015, true}, {10.003, false}}) {
        state = Animations();
        SetUp();
        AnimationControl control;
        control.origin = 10.0;
        state.controls[1]["animation:spin"] = control;
        pass({{1, {{"animation", "spin 1s"}}}}, start);
        EXPECT_EQ(state.controls.contains(1), kept) << start;
    }
}

}  // namespace
}  // namespace animations
