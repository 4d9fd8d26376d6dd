/*
 * Drives trigger_transitions through made-up style passes and checks what it leaves in the state.
 * The first pass for an element sets its base values, and later passes with other declarations
 * start, replace or cancel transitions against them. Time is the number handed to each pass, so a
 * test picks the exact moment at which a running transition is interrupted. The checks read both
 * maps of the state: the transition records, and the base values that the next pass compares with.
 */
#include "widget/animations/transitions.h"

#include <gtest/gtest.h>

#include <string>

namespace animations {
namespace {

// The test framework builds a new fixture for each test, so state and caches start empty. Tests
// that loop over cases reset only state, and the caches carry over between the cases.
class TriggerTest : public ::testing::Test {
  protected:
    // The declarations are the element's whole set for this pass, not a delta: a property left out
    // counts as removed.
    void pass(int64_t element, const ValueMap& declarations, double now) {
        trigger_transitions(state, element, declarations, caches.timing_functions,
                            caches.interpolation, now);
    }

    // Null means that the element has no transitions or that this property has none. The pointer
    // leads into state, so tests look the record up again after another pass.
    const TransitionRecord* transition(int64_t element, std::string_view property) {
        const auto e = state.transitions.find(element);
        if (e == state.transitions.end()) return nullptr;
        const auto it = e->second.find(property);
        return it == e->second.end() ? nullptr : &it->second;
    }

    Animations state;
    AnimationCaches caches;
};

TEST_F(TriggerTest, FirstPassOnlyRecordsBaseValues) {
    pass(1,
         {{"transition", "all 1s"},
          {"opacity", "1"},
          {"width", "10px"},
          {"transition-duration", "2s"}},
         0);
    EXPECT_TRUE(state.transitions.empty());
    // The transition properties themselves are not recorded as base values, even under "all".
    EXPECT_EQ(state.base_values.at(1), (ValueMap{{"opacity", "1"}, {"width", "10px"}}));
    // Even an element without watched values is known afterwards.
    pass(2, {}, 0);
    EXPECT_TRUE(state.base_values.at(2).empty());
    // The element is already known from its empty pass, so opacity appearing now is a change and
    // not a first sight. Without that earlier pass it would only be recorded, as for element 1.
    pass(2, {{"transition", "opacity 1s"}, {"opacity", "0.5"}}, 1);
    ASSERT_NE(transition(2, "opacity"), nullptr);
    EXPECT_EQ(transition(2, "opacity")->from, "1");  // the initial value
}

TEST_F(TriggerTest, ChangeOfADeclaredPropertyStartsATransition) {
    for (const char* shorthand : {"opacity 1s", "all 1s"}) {
        SCOPED_TRACE(shorthand);
        // Element 1 must be unknown again, or the first pass of the second round would itself
        // count as a change from 0.5 to 1.
        state = Animations();
        pass(1, {{"transition", shorthand}, {"opacity", "1"}}, 0);
        pass(1, {{"transition", shorthand}, {"opacity", "0.5"}}, 3);
        const TransitionRecord* t = transition(1, "opacity");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->from, "1");
        EXPECT_EQ(t->to, "0.5");
        EXPECT_EQ(t->start_time, 3);
        EXPECT_EQ(t->duration, 1);
        // The record keeps the name as written in the shorthand, the text before the first space:
        // "all" stays "all" although the record is for opacity.
        EXPECT_EQ(t->specified_property,
                  std::string_view(shorthand).substr(0, std::string_view(shorthand).find(' ')));
        // The shorthand names no easing, so the default applies.
        EXPECT_EQ(t->timing_function.text, "ease");
        EXPECT_EQ(state.base_values.at(1).at("opacity"), "0.5");
    }
}

// Both entries cover opacity, and position decides rather than how specific the name is: "all 2s,
// opacity 1s" runs for 1, the swapped order for 2.
TEST_F(TriggerTest, TheLastApplicableDeclarationWins) {
    struct Case {
        const char* shorthand;
        double duration;
    };
    for (const Case c : {Case{"all 2s, opacity 1s", 1}, Case{"opacity 1s, all 2s", 2}}) {
        SCOPED_TRACE(c.shorthand);
        state = Animations();
        pass(1, {{"transition", c.shorthand}, {"opacity", "1"}}, 0);
        pass(1, {{"transition", c.shorthand}, {"opacity", "0"}}, 1);
        ASSERT_NE(transition(1, "opacity"), nullptr);
        EXPECT_EQ(transition(1, "opacity")->duration, c.duration);
    }
}

TEST_F(TriggerTest, UncoveredChangesAndRemovedDeclarationsCancel) {
    pass(1, {{"transition", "color 1s"}, {"color", "red"}, {"opacity", "1"}}, 0);
    pass(1, {{"transition", "color 1s"}, {"color", "blue"}, {"opacity", "1"}}, 1);
    ASSERT_NE(transition(1, "color"), nullptr);
    // A change that only opacity would cover cancels the colour transition.
    pass(1, {{"transition", "opacity 1s"}, {"color", "green"}, {"opacity", "1"}}, 1.5);
    EXPECT_EQ(transition(1, "color"), nullptr);
    // The element's own entry has to go along with its last transition, since this checks the
    // outer map.
    EXPECT_TRUE(state.transitions.empty());
    EXPECT_EQ(state.base_values.at(1).at("color"), "green");

    // The colour stays green here, so only opacity changes and starts a transition.
    pass(1, {{"transition", "opacity 1s, color 1s"}, {"color", "green"}, {"opacity", "0"}}, 2);
    ASSERT_NE(transition(1, "opacity"), nullptr);
    // The declaration disappears: cancelled, and the base value forgotten.
    pass(1, {{"transition", "opacity 1s, color 1s"}}, 2.2);
    EXPECT_EQ(transition(1, "opacity"), nullptr);
    // The element itself stays known, as at(1) would throw otherwise; only its properties are
    // dropped.
    EXPECT_FALSE(state.base_values.at(1).contains("opacity"));
    EXPECT_FALSE(state.base_values.at(1).contains("color"));
    // Declared again: opacity starts from its initial value, colour has none.
    pass(1, {{"transition", "opacity 1s, color 1s"}, {"color", "red"}, {"opacity", "0.5"}}, 3);
    ASSERT_NE(transition(1, "opacity"), nullptr);
    EXPECT_EQ(transition(1, "opacity")->from, "1");
    EXPECT_EQ(transition(1, "color"), nullptr);
}

TEST_F(TriggerTest, ReversalStartsFromTheRunningValue) {
    const ValueMap spec = {{"transition", "opacity 1s linear"}};
    // Builds the full declaration set for one opacity, leaving spec untouched for the next call.
    const auto with = [&](std::string opacity) {
        ValueMap d = spec;
        d["opacity"] = std::move(opacity);
        return d;
    };
    pass(1, with("1"), -1);
    pass(1, with("0"), 0);
    // The run from 1 to 0 began at 0 and is linear over one second, so at 0.5 it shows 1 + (0 - 1)
    // * 0.5 = 0.5, which becomes the new start.
    pass(1, with("1"), 0.5);
    const TransitionRecord* t = transition(1, "opacity");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->from, "0.5");
    EXPECT_EQ(t->to, "1");
    EXPECT_EQ(t->start_time, 0.5);
    // The reversed run gets the full declared second, not just the half that had been played.
    EXPECT_EQ(t->duration, 1);
    // The same value again leaves the running transition alone.
    pass(1, with("1"), 0.7);
    EXPECT_EQ(transition(1, "opacity")->start_time, 0.5);

    // Reversed during the delay: from the running transition's from value.
    Animations delayed;
    state = std::move(delayed);
    // The second time is the delay: the change at 1 begins to move at 3, so the pass at 2 still
    // falls in the waiting time.
    const ValueMap slow = {{"transition", "opacity 1s linear 2s"}};
    ValueMap d = slow;
    d["opacity"] = "1";
    pass(1, d, 0);
    d["opacity"] = "0";
    pass(1, d, 1);
    d["opacity"] = "0.25";
    pass(1, d, 2);
    EXPECT_EQ(transition(1, "opacity")->from, "1");
}

TEST_F(TriggerTest, OversizedStartValueFallsBackToTheBaseValue) {
    // The text has 1 + 17000 + 3 = 17004 characters, enough to pass the bound on mixed text.
    const std::string long_a = "a" + std::string(17000, ' ') + "1px";
    const std::string long_b = "a" + std::string(17000, ' ') + "3px";
    ValueMap d = {{"transition", "width 1s linear"}, {"width", long_a}};
    pass(1, d, 0);
    d["width"] = long_b;
    pass(1, d, 1);
    d["width"] = "5px";
    // Half of the run from 1px to 3px is over here. The base value is by now the last declared
    // text, the 3px one.
    pass(1, d, 1.5);
    // The mixed text is longer than 16384 bytes: the start is the base value.
    EXPECT_TRUE(transition(1, "width")->from == long_b);
    // A mixed text within the bound is kept.
    d = {{"transition", "width 1s linear"}, {"width", "a 1px"}};
    pass(2, d, 0);
    d["width"] = "a 3px";
    pass(2, d, 1);
    d["width"] = "5px";
    pass(2, d, 1.5);
    // Halfway between "a 1px" and "a 3px", with the unchanged word carried over.
    EXPECT_EQ(transition(2, "width")->from, "a 2px");
}

TEST_F(TriggerTest, PaintClasses) {
    // The expected class depends on the values as well as the property: box-shadow gives 2 with
    // two lengths on both sides, but 1 once the target gains a third length.
    struct Case {
        std::string property;
        std::string from, to;
        uint8_t paint_class, backdrop;
    };
    const Case cases[] = {
        {"opacity", "1", "0", 1, 0},
        {"backdrop-filter", "blur(0px)", "blur(4px)", 1, 1},
        {"width", "1px", "2px", 2, 0},
        {"box-shadow", "1px 1px red", "2px 2px red", 2, 0},
        {"box-shadow", "1px 1px red", "2px 2px 4px red", 1, 0},
    };
    // State is not reset between these cases, so each takes a new element and begins without base
    // values or transitions.
    int64_t element = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property + ": " + c.to);
        ValueMap d = {{"transition", "all 1s"}, {c.property, c.from}};
        pass(element, d, 0);
        d[c.property] = c.to;
        pass(element, d, 1);
        const TransitionRecord* t = transition(element, c.property);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->paint_class, c.paint_class);
        EXPECT_EQ(t->backdrop, c.backdrop);
        ++element;
    }
}

}  // namespace
}  // namespace animations
