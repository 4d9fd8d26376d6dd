/*
 * Checks two progress calculations that turn a time into a position within an iteration.
 * effect_progress works on an AnimationRecord and reports a state, an iteration and phase flags,
 * so having no effect is told apart from being idle. css_animation_progress works on a
 * CssAnimationRecord and returns nothing when there is no effect; it also advances an event state
 * that the caller keeps between calls, and may queue events. Script controls can take over its
 * clock. The last tests cover the lookups for playing direction and property values.
 */
#include "widget/animations/timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace animations {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Delays, the iteration start and the timing function stay at their defaults; tests that need them
// set them on the returned record.
AnimationRecord effect(double duration, double count, std::string direction, std::string fill) {
    AnimationRecord r;
    r.duration = duration;
    r.iteration_count = count;
    r.direction = std::move(direction);
    r.fill = std::move(fill);
    return r;
}

TEST(EffectProgress, PhasesFillsAndDirections) {
    struct Case {
        const char* what;
        AnimationRecord record;
        double local;
        // Matters exactly on a phase boundary: at time 0, playing backwards puts the effect in the
        // before phase, where it shows only with a backwards fill.
        bool forwards;
        EffectState state;
        double progress;
        double iteration;
        uint8_t before, after;
    };
    AnimationRecord delayed = effect(1000, 1, "normal", "backwards");
    // The active interval runs from 500 to 1500, so local time 200 is still in the delay and the
    // backwards fill holds progress 0.
    delayed.delay = 500;
    AnimationRecord started_late = effect(1000, 1, "normal", "none");
    // The offset adds to the overall progress: 500 / 1000 + 0.25 = 0.75.
    started_late.iteration_start = 0.25;
    AnimationRecord end_delayed = effect(1000, 1, "normal", "forwards");
    // The effect ends at 1000 - 400 = 600, so 700 is already in the after phase. The fill still
    // uses the active time of 700, not 600, giving 0.7.
    end_delayed.end_delay = -400;
    // An effect that ends on a whole iteration stays at the end of its last one: with a count of
    // 2, time 2000 is iteration 1 at fraction 1, which alternate turns into 0. A zero duration
    // goes straight to that end, so three iterations give iteration 2 at progress 1.
    const Case cases[] = {
        {"alternate, second iteration reversed", effect(1000, 2, "alternate", "none"), 1500, true,
         EffectState::Progress, 0.5, 1, 0, 0},
        {"alternate at the end without fill", effect(1000, 2, "alternate", "none"), 2000, true,
         EffectState::NoEffect, 0, 0, 0, 1},
        {"alternate at the end, filled forwards", effect(1000, 2, "alternate", "forwards"), 2000,
         true, EffectState::Progress, 0, 1, 0, 1},
        {"backwards at the start boundary", effect(1000, 1, "normal", "none"), 0, false,
         EffectState::NoEffect, 0, 0, 1, 0},
        {"backwards at the start boundary, filled", effect(1000, 1, "normal", "backwards"), 0,
         false, EffectState::Progress, 0, 0, 1, 0},
        {"zero duration, three iterations", effect(0, 3, "normal", "both"), 0, true,
         EffectState::Progress, 1, 2, 0, 1},
        {"in the delay, filled backwards", delayed, 200, true, EffectState::Progress, 0, 0, 1, 0},
        {"reverse", effect(1000, 1, "reverse", "none"), 250, true, EffectState::Progress, 0.75, 0,
         0, 0},
        {"alternate-reverse first iteration", effect(1000, 2, "alternate-reverse", "none"), 250,
         true, EffectState::Progress, 0.75, 0, 0, 0},
        {"alternate-reverse second iteration", effect(1000, 2, "alternate-reverse", "none"), 1250,
         true, EffectState::Progress, 0.25, 1, 0, 0},
        {"iteration start", started_late, 500, true, EffectState::Progress, 0.75, 0, 0, 0},
        {"negative end delay ends the effect early", end_delayed, 700, true, EffectState::Progress,
         0.7, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EffectProgress p = effect_progress(c.record, c.local, true, c.forwards);
        EXPECT_EQ(p.state, c.state);
        // Rows without an effect expect 0 for progress and iteration, so these are checked as
        // well.
        EXPECT_NEAR(p.progress, c.progress, 1e-9);
        EXPECT_EQ(p.current_iteration, c.iteration);
        EXPECT_EQ(p.before_phase, c.before);
        EXPECT_EQ(p.after_phase, c.after);
    }
}

TEST(EffectProgress, InfiniteCountInTheAfterPhaseNeverAlternates) {
    AnimationRecord r = effect(1000, kInf, "alternate", "forwards");
    r.end_delay = -kInf;  // an end at 0 puts every local time in the after phase
    const EffectProgress p = effect_progress(r, 10, true, true);
    // The forwards fill is what keeps the effect visible after its end. The iteration index is
    // then infinite, which is neither odd nor even, so alternate has nothing to choose by.
    EXPECT_EQ(p.state, EffectState::Progress);
    EXPECT_EQ(p.after_phase, 1);
    EXPECT_TRUE(std::isinf(p.current_iteration));
}

TEST(EffectProgress, UnresolvedOrNonFiniteTimesAreIdle) {
    const AnimationRecord r = effect(1000, 1, "normal", "both");
    // The first pair has a usable time but is marked unresolved; the others are resolved but not
    // finite. The record fills both ways, so a finite resolved time outside the active interval
    // would still show progress.
    for (const auto& [local, resolved] :
         {std::pair{0.0, false}, {kInf, true}, {-kInf, true}, {kNan, true}}) {
        const EffectProgress p = effect_progress(r, local, resolved, true);
        EXPECT_EQ(p.state, EffectState::Idle);
        EXPECT_EQ(p.before_phase, 0);
        EXPECT_EQ(p.after_phase, 0);
    }
}

TEST(EffectProgress, EasesWithTheBeforeFlagOfThePlayingDirection) {
    TimingFunctionCache cache;
    AnimationRecord r = effect(1000, 1, "normal", "backwards");
    // This function jumps at input 0, which is also the input that the backwards fill gives during
    // the delay. Only the before flag keeps the result at 0 there; at 150 the input is 0.05 and
    // the step is taken.
    r.timing_function = *parse_timing_function(cache, "steps(1, start)");
    r.delay = 100;
    // In the filled before phase the step has not jumped yet.
    EXPECT_EQ(effect_progress(r, 50, true, true).progress, 0);
    // Just inside the active interval it has.
    EXPECT_EQ(effect_progress(r, 150, true, true).progress, 1);
    r.timing_function = *parse_timing_function(cache, "ease");
    // The delay comes off first: (600 - 100) / 1000 = 0.5 is the input to the easing.
    EXPECT_NEAR(effect_progress(r, 600, true, true).progress, 0.8024033877399112, 1e-5);
}

// The fixed name matters: queued events carry it, and a script control is found under "animation:"
// followed by it.
CssAnimationRecord css(double duration, double count, std::string direction, std::string fill) {
    CssAnimationRecord r;
    r.name = "spin";
    r.duration = duration;
    r.iteration_count = count;
    r.direction = std::move(direction);
    r.fill_mode = std::move(fill);
    return r;
}

TEST(CssAnimationProgress, ProgressAtATime) {
    struct Case {
        const char* what;
        CssAnimationRecord record;
        double now;
        std::optional<double> expected;
    };
    CssAnimationRecord paused = css(2, 1, "normal", "none");
    // The clock stands at the pause time, so whatever the current time, elapsed is 1.5 - 1 = 0.5,
    // a quarter of the duration of 2.
    paused.paused_at = 1.5;
    paused.start_time = 1;
    CssAnimationRecord with_pauses = css(2, 1, "normal", "none");
    with_pauses.start_time = 1;
    // Earlier pauses come off the elapsed time: 2.5 - 1 - 0.5 = 1, half of the duration.
    with_pauses.total_paused_time = 0.5;
    CssAnimationRecord delayed = css(2, 1, "normal", "none");
    delayed.delay = 1;
    // An alternate-reverse animation plays its first iteration from the end, so the backwards fill
    // shows 1 and not 0 during the delay.
    CssAnimationRecord delayed_backwards = css(2, 1, "alternate-reverse", "backwards");
    delayed_backwards.delay = 1;
    CssAnimationRecord delayed_reverse = css(2, 1, "reverse", "both");
    delayed_reverse.delay = 1;
    // A forwards fill keeps the place where the count runs out. A count of 2.5 stops halfway
    // through iteration 2, which plays forwards, giving 0.5; a count of 2 stops at the end of
    // iteration 1, which is reversed, giving 0. A zero duration counts as 0.0001, so two
    // iterations finish at 0.0002 and 0.00005 is halfway through the first.
    const Case cases[] = {
        {"running", css(2, 1, "normal", "none"), 0.5, 0.25},
        {"reverse", css(2, 1, "reverse", "none"), 0.5, 0.75},
        {"alternate second iteration", css(2, 3, "alternate", "none"), 2.5, 0.75},
        {"paused at its pause time", paused, 10, 0.25},
        {"paused time subtracted", with_pauses, 2.5, 0.5},
        {"in the delay without fill", delayed, 0.5, std::nullopt},
        {"in the delay, alternate-reverse backwards", delayed_backwards, 0.5, 1.0},
        {"in the delay, reverse both", delayed_reverse, 0.5, 1.0},
        {"finished without fill", css(2, 1, "normal", "none"), 2, std::nullopt},
        {"finished forwards", css(2, 1, "normal", "forwards"), 5, 1.0},
        {"finished at 2.5 alternate forwards", css(1, 2.5, "alternate", "forwards"), 9, 0.5},
        {"finished at 2 alternate forwards", css(1, 2, "alternate", "forwards"), 9, 0.0},
        {"zero duration finishes at count x 0.0001", css(0, 2, "normal", "none"), 0.0002,
         std::nullopt},
        {"zero duration before that", css(0, 2, "normal", "none"), 0.00005, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new event state for each case keeps one case from affecting the next. The null
        // controls leave the record's own clock in charge.
        CssAnimationEventState events;
        const std::optional<double> p =
            css_animation_progress(nullptr, c.now, 1, c.record, events, nullptr);
        // An assertion, because the expected value is read below only on the strength of both
        // sides agreeing.
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        if (p) {
            EXPECT_NEAR(*p, *c.expected, 1e-9);
        }
    }
}

TEST(CssAnimationProgress, IterationAndEndEvents) {
    const CssAnimationRecord r = css(1, 5, "normal", "forwards");
    CssAnimationEventState events;
    std::vector<AnimationEvent> queue;
    css_animation_progress(nullptr, 0.5, 7, r, events, &queue);
    EXPECT_TRUE(queue.empty());  // the first iteration reports nothing
    css_animation_progress(nullptr, 3.25, 7, r, events, &queue);  // jumps over iterations 1 and 2
    // Reaching iteration 3 in one jump queues one event, not one for each iteration passed. Its
    // elapsed time is the time of the call, 3.25, not the start of the iteration.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].kind, AnimationEventKind::Iteration);
    EXPECT_EQ(queue[0].element, 7);
    EXPECT_EQ(queue[0].name, "spin");
    EXPECT_DOUBLE_EQ(queue[0].elapsed_time, 3.25);
    EXPECT_EQ(events.last_iteration, 3u);
    css_animation_progress(nullptr, 3.5, 7, r, events, &queue);
    // At 3.5 the iteration is still 3, the one last reported, so nothing is added.
    EXPECT_EQ(queue.size(), 1u);
    css_animation_progress(nullptr, 6, 7, r, events, &queue);
    css_animation_progress(nullptr, 7, 7, r, events, &queue);
    // The ended flag lets the call at 6 queue End and keeps the call at 7 silent. The elapsed time
    // is the active length, 1 * 5 = 5, not the time at which the end was noticed.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1].kind, AnimationEventKind::End);
    EXPECT_DOUBLE_EQ(queue[1].elapsed_time, 5);
    EXPECT_EQ(events.ended, 1);
    // Without a queue the event state still advances.
    CssAnimationEventState quiet;
    css_animation_progress(nullptr, 2.5, 7, r, quiet, nullptr);
    EXPECT_EQ(quiet.last_iteration, 2u);
}

TEST(CssAnimationProgress, ScriptControlsReplaceTheRecordsClock) {
    CssAnimationRecord r = css(1, 1, "normal", "none");
    r.delay = 0.2;
    r.start_time = 100;  // ignored under a control
    r.paused_at = 100;
    ControlMap controls;
    AnimationControl held;
    // A hold time fixes the elapsed time before the delay is taken off: 0.5 - 0.2 = 0.3, whatever
    // the current time.
    held.hold_time = 0.5;
    controls[3]["animation:spin"] = held;
    CssAnimationEventState events;
    EXPECT_NEAR(*css_animation_progress(&controls, 42, 3, r, events, nullptr), 0.3, 1e-12);
    AnimationControl running;
    running.start_time = 10;
    // The rate scales the time since the start, and the delay comes off unscaled: (10.3 - 10) * 2
    // - 0.2 = 0.4.
    running.playback_rate = 2;
    controls[3]["animation:spin"] = running;
    EXPECT_NEAR(*css_animation_progress(&controls, 10.3, 3, r, events, nullptr), 0.4, 1e-12);
    running.start_time.reset();  // counts as now: elapsed is −delay
    controls[3]["animation:spin"] = running;
    // The elapsed time of -0.2 lies in the delay, and without a fill that shows nothing.
    EXPECT_FALSE(css_animation_progress(&controls, 10.3, 3, r, events, nullptr).has_value());
    AnimationControl cancelled;
    cancelled.cancelled = 1;
    // The hold time alone would give 0.3, as above, so the absent result shows that cancelling
    // wins over it.
    cancelled.hold_time = 0.5;
    controls[3]["animation:spin"] = cancelled;
    EXPECT_FALSE(css_animation_progress(&controls, 0, 3, r, events, nullptr).has_value());
    // Another element's control does not apply.
    r.paused_at.reset();
    // Element 4 has no control and uses the record's clock, so the start and pause that were
    // ignored so far must be made usable: 0.7 - 0.2 = 0.5.
    r.start_time = 0;
    EXPECT_NEAR(*css_animation_progress(&controls, 0.7, 4, r, events, nullptr), 0.5, 1e-12);
}

TEST(DirectionReverses, ByDirectionAndIndex) {
    struct Case {
        std::string_view direction;
        int32_t index;
        bool reversed;
    };
    // Alternate reverses odd iterations and alternate-reverse even ones, but index -1 is not
    // treated as odd. Names are matched with their case, so "Alternate" acts like normal.
    const Case cases[] = {
        {"normal", 1, false},
        {"reverse", 0, true},
        {"alternate", 1, true},
        {"alternate", 2, false},
        {"alternate", -1, false},
        {"alternate-reverse", 0, true},
        {"alternate-reverse", 1, false},
        {"alternate-reverse", -2, true},
        {"Alternate", 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(direction_reverses(c.direction, c.index), c.reversed)
            << c.direction << " " << c.index;
    }
}

TEST(PropertyValues, InitialTextsAndSources) {
    struct Case {
        std::string_view property;
        std::optional<std::string_view> initial;
    };
    // Names must match in full and in lower case: a vendor prefix or an extra letter, as in
    // "scales", finds nothing. An unlisted property gives an absent value, not an empty text.
    const Case cases[] = {
        {"scale", "1"},
        {"opacity", "1"},
        {"rotate", "0deg"},
        {"translate", "0px"},
        {"letter-spacing", "0px"},
        {"filter", "none"},
        {"transform", "none"},
        {"Opacity", std::nullopt},
        {"-webkit-transform", std::nullopt},
        {"word-spacing", std::nullopt},
        {"width", std::nullopt},
        {"", std::nullopt},
        {"scales", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(initial_value(c.property), c.initial) << c.property;

    const ValueMap base = {{"opacity", "0.5"}};
    const ValueMap scripted = {{"opacity", "0.25"}, {"color", "red"}};
    // The base value wins over the scripted one, then comes the initial value. A null map is
    // skipped, and a property found in none of the three, such as width, gives an empty text.
    EXPECT_EQ(property_value(&base, &scripted, "opacity"), "0.5");
    EXPECT_EQ(property_value(nullptr, &scripted, "opacity"), "0.25");
    EXPECT_EQ(property_value(&base, &scripted, "color"), "red");
    EXPECT_EQ(property_value(&base, nullptr, "transform"), "none");
    EXPECT_EQ(property_value(&base, &scripted, "width"), "");
}

}  // namespace
}  // namespace animations
