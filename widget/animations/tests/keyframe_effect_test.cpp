/*
 * Checks keyframe_effect_value, which works out one property's value at a given progress of an
 * animation. It picks the two keyframes around the progress, combines their values with the
 * underlying value as the composite operation asks, and interpolates between them with the easing
 * of the first. Where 0 or 1 has no keyframe, the underlying value stands in as a neutral one. The
 * last test covers the value components that addition is built on.
 */
#include "widget/animations/keyframe_effect.h"

#include <gtest/gtest.h>

#include <string>

namespace animations {
namespace {

// An underlying value that counts how often it is asked for.
struct Underlying {
    std::string value;
    // Mutable because the callback sees the object through a const pointer and still has to count.
    mutable int calls = 0;
    // The source holds a bare pointer to this object, so the object must outlive it; the tests
    // keep it in a local variable across the call. The lambda captures nothing and gets the object
    // through its first argument instead.
    UnderlyingValueSource source() const {
        return {this, [](const void* self, std::string_view) {
                    const auto* u = static_cast<const Underlying*>(self);
                    ++u->calls;
                    return u->value;
                }};
    }
};

// An empty composite means that the keyframe names none, in which case the animation's own
// composite applies.
Keyframe frame(double offset, std::string property, std::string value, std::string composite = "") {
    Keyframe k;
    k.offset = offset;
    k.composite = std::move(composite);
    k.properties = {{std::move(property), std::move(value)}};
    return k;
}

AnimationRecord animation(std::vector<Keyframe> keyframes) {
    AnimationRecord a;
    a.keyframes = std::move(keyframes);
    return a;
}

// Uses a new cache on each call, so a result can't depend on plans from an earlier one.
std::optional<std::string> value_at(const AnimationRecord& a, double p, const Underlying& u,
                                    std::string_view property = "width", double iteration = 0) {
    InterpolationCache cache;
    return keyframe_effect_value(a, p, iteration, property, u.source(), cache);
}

// A property that no keyframe mentions gives no value, rather than the underlying 5px.
TEST(KeyframeEffectValue, PropertyNotAnimated) {
    const Underlying u{"5px"};
    EXPECT_FALSE(value_at(animation({frame(0, "height", "1px"), frame(1, "height", "2px")}), 0.5, u)
                     .has_value());
}

TEST(KeyframeEffectValue, IntervalsAndNeutralKeyframes) {
    struct Case {
        const char* what;
        std::vector<Keyframe> keyframes;
        double p;
        std::string_view expected;
    };
    // With a lone 25px at 0.5 over an underlying 5px, progress 0.25 is halfway from 5 to 25, hence
    // 15px. Below 0 a single keyframe at 0 extrapolates, 10 - 0.1 * 10 = 9px, but with two at 0
    // the first one is used alone. At 1 the last of several keyframes at 1 wins in the same way.
    // With two at 0.5, progress 0.5 starts from the second, so the result is 20px.
    const Case cases[] = {
        {"two keyframes", {frame(0, "width", "0px"), frame(1, "width", "100px")}, 0.25, "25px"},
        {"only 0.5: neutral ends from the underlying value",
         {frame(0.5, "width", "25px")},
         0.25,
         "15px"},
        {"only 0.5, upper half", {frame(0.5, "width", "25px")}, 0.75, "15px"},
        {"two at 0, before the start: the first alone",
         {frame(0, "width", "10px"), frame(0, "width", "20px"), frame(1, "width", "30px")},
         -0.1,
         "10px"},
        {"one at 0, before the start: extrapolated",
         {frame(0, "width", "10px"), frame(1, "width", "20px")},
         -0.1,
         "9px"},
        {"two at 1, at the end: the last alone",
         {frame(0, "width", "0px"), frame(1, "width", "20px"), frame(1, "width", "40px")},
         1,
         "40px"},
        {"one at 1, past the end: extrapolated",
         {frame(0, "width", "0px"), frame(1, "width", "20px")},
         1.5,
         "30px"},
        {"0, 0.5, 0.5, 1 at 0.5: the second 0.5 toward 1 at distance 0",
         {frame(0, "width", "0px"), frame(0.5, "width", "10px"), frame(0.5, "width", "20px"),
          frame(1, "width", "40px")},
         0.5,
         "20px"},
        {"later entry of a keyframe wins",
         {Keyframe{0, {}, "", {{"width", "1px"}, {"width", "3px"}}}, frame(1, "width", "5px")},
         0,
         "3px"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Underlying u{"5px"};
        EXPECT_EQ(value_at(animation(c.keyframes), c.p, u), c.expected);
        // The underlying value is fetched exactly once per call, whether no, one or both ends need
        // it.
        EXPECT_EQ(u.calls, 1);
    }
}

TEST(KeyframeEffectValue, EasesWithTheStartKeyframesEasing) {
    TimingFunctionCache cache;
    Keyframe first = frame(0, "width", "0px");
    first.easing = *parse_timing_function(cache, "steps(2)");
    const Underlying u{"0px"};
    // steps(2) turns 0.7 into 0.5, so the result is 50px rather than 70px.
    EXPECT_EQ(value_at(animation({first, frame(1, "width", "100px")}), 0.7, u), "50px");
    // The neutral keyframe in front of a 0.5 keyframe eases linearly.
    Keyframe middle = frame(0.5, "width", "100px");
    middle.easing = *parse_timing_function(cache, "steps(1)");
    EXPECT_EQ(value_at(animation({middle}), 0.25, u), "50px");
    // From 0.5 onward the middle keyframe is the start and its steps(1) applies. Halfway to the
    // end that still yields 0, so the value stays at 100px instead of heading back towards the
    // underlying 0px.
    EXPECT_EQ(value_at(animation({middle}), 0.75, u), "100px");
}

TEST(KeyframeEffectValue, CompositeOperations) {
    struct Case {
        const char* what;
        std::string property;
        std::string underlying;
        std::string value;
        std::string composite;
        std::string_view expected;
    };
    // Accumulating scales adds their distances from 1: 1 + (3 - 1) + (2 - 1) = 4, whereas adding
    // transforms just joins the lists. Colour channels are added and clamped, so 200 + 100 becomes
    // 255 and an alpha of 1 + 0.8 becomes 1. The clamping ends with the colour: the shadow's 5px
    // and 6px double to 10px and 12px. Where values can't be added, as with em and px, the
    // keyframe's own value is used.
    const Case cases[] = {
        {"add lengths", "width", "5px", "10px", "add", "15px"},
        {"add across units fails to the keyframe value", "width", "5em", "10px", "add", "10px"},
        {"add zero", "width", "5px", "0", "add", "5px"},
        {"replace", "width", "5px", "10px", "replace", "10px"},
        {"accumulate scales", "transform", "scale(3)", "scale(2)", "accumulate", "scale(4)"},
        {"add transforms concatenates", "transform", "translateX(5px)", "rotate(10deg)", "add",
         "translateX(5px) rotate(10deg)"},
        {"add onto none", "transform", "none", "rotate(10deg)", "add", "rotate(10deg)"},
        {"add none onto a transform", "transform", " rotate(1deg) ", "none", "add", "rotate(1deg)"},
        {"add colours clamps channels", "color", "rgb(200, 100, 0)", "rgba(100, 100, 100, 0.8)",
         "add", "rgba(255, 200, 100, 1)"},
        {"add a named colour", "color", "red", "#00ff00", "add", "rgba(255, 255, 0, 1)"},
        {"different literals", "border-style", "solid", "dashed", "add", "dashed"},
        {"numbers after a colour are no channels", "box-shadow", "rgba(0, 0, 0, 1) 5px 6px",
         "rgba(0, 0, 0, 1) 5px 6px", "add", "rgba(0, 0, 0, 1) 10px 12px"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Underlying u{c.underlying};
        // Both ends are identical and the progress is 0, so the result is the composed start value
        // without any mixing.
        Keyframe only = frame(0, c.property, c.value, c.composite);
        Keyframe end = frame(1, c.property, c.value, c.composite);
        EXPECT_EQ(value_at(animation({only, end}), 0, u, c.property), c.expected);
    }
}

TEST(KeyframeEffectValue, AnimationCompositeAppliesWhereTheKeyframeHasNone) {
    AnimationRecord a =
        animation({frame(0, "width", "10px"), frame(1, "width", "20px", "replace")});
    // The start keyframe names no composite and takes "add", giving 5 + 10 = 15px. The end one
    // says "replace" for itself and stays at 20px.
    a.composite = "add";
    const Underlying u{"5px"};
    EXPECT_EQ(value_at(a, 0, u), "15px");
    EXPECT_EQ(value_at(a, 1, u), "20px");
}

TEST(KeyframeEffectValue, IterationCompositeAccumulatesTheEndValue) {
    struct Case {
        std::string start;
        std::string end;
        double iteration;
        std::string_view expected;  // at progress 0
    };
    // The end value is accumulated onto the result once per completed iteration: 0 + 2 * 100 =
    // 200px, and for scales 1 + 2 * (2 - 1) = 3. A zero, negative or infinite iteration adds
    // nothing.
    const Case cases[] = {
        {"translateX(0px)", "translateX(100px)", 2, "translateX(200px)"},
        {"scale(1)", "scale(2)", 2, "scale(3)"},
        {"translateX(0px)", "translateX(100px)", 0, "translateX(0px)"},
        {"translateX(0px)", "translateX(100px)", -1, "translateX(0px)"},
        {"translateX(0px)", "translateX(100px)", std::numeric_limits<double>::infinity(),
         "translateX(0px)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end + " x " + std::to_string(c.iteration));
        AnimationRecord a =
            animation({frame(0, "transform", c.start), frame(1, "transform", c.end)});
        a.iteration_composite = "accumulate";
        const Underlying u{"none"};
        EXPECT_EQ(value_at(a, 0, u, "transform", c.iteration), c.expected);
    }
    // No end value (the 1 keyframe is neutral): nothing to accumulate.
    AnimationRecord open_end = animation({frame(0, "width", "10px")});
    open_end.iteration_composite = "accumulate";
    const Underlying u{"0px"};
    EXPECT_EQ(value_at(open_end, 0, u, "width", 3), "10px");
}

TEST(ValueComponents, SplitAndJoin) {
    // Digits belonging to a word or a colour, as in a-5 and #a1, stay in the surrounding text.
    // Joining writes numbers in their shortest form, so -2.50 returns as -2.5 and 1e2 as 100.
    const std::vector<ValueComponent> c =
        split_value_components("translate(-2.50px, 1e2%) a-5 #a1");
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].text, "translate(");
    EXPECT_TRUE(c[1].numeric);
    EXPECT_DOUBLE_EQ(c[1].number, -2.5);
    EXPECT_EQ(c[1].text, "px");
    EXPECT_EQ(c[2].text, ", ");
    EXPECT_DOUBLE_EQ(c[3].number, 100);
    EXPECT_EQ(c[3].text, "%");
    EXPECT_EQ(c[4].text, ") a-5 #a1");
    EXPECT_EQ(join_value_components(c), "translate(-2.5px, 100%) a-5 #a1");
    // Joining rounds to six decimals and puts no separator between components, so two adjacent
    // numbers run together. A space has to be a text component of its own, as in the next check.
    EXPECT_EQ(join_value_components({{1.0 / 3, "", true}, {2.5, "em", true}}), "0.3333332.5em");
    EXPECT_EQ(join_value_components({{1.0 / 3, "", true}, {0, " ", false}, {2.50, "em", true}}),
              "0.333333 2.5em");
    // Addition needs the same number of components with matching kinds, and otherwise gives no
    // value. Texts are compared without regard to case, and the spelling of the first operand is
    // kept, hence "Solid 3px".
    EXPECT_FALSE(add_value_components("1px 2px", "1px", false).has_value());
    EXPECT_FALSE(add_value_components("1px", "a", false).has_value());
    EXPECT_EQ(add_value_components("Solid 1px", "solid 2px", false), "Solid 3px");
}

}  // namespace
}  // namespace animations
