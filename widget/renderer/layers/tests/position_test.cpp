// Position texts placed in free space, and the property values the layer
// builder reads: overrides first, then declared, then script-animated
// values, then the initial text.
#include "widget/renderer/layers/position.h"

#include <gtest/gtest.h>

#include "widget/renderer/layers/animation_motion.h"

namespace layers {
namespace {

TEST(Positions, Words) {
    struct Case {
        const char* words;
        Rect free;
        Rect reference;
        std::optional<float> x;
    };
    const Case cases[] = {
        {"center", {10, 0, 200, 50}, {0, 0, 100, 50}, 60.0f},
        {"left", {10, 0, 200, 50}, {0, 0, 100, 50}, 10.0f},
        {"right", {10, 0, 200, 50}, {0, 0, 100, 50}, 110.0f},
        {"10px", {5, 0, 200, 50}, {0, 0, 100, 50}, 15.0f},
        {"25%", {0, 0, 200, 50}, {0, 0, 100, 50}, 25.0f},
        {"10", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"0", {5, 0, 200, 50}, {0, 0, 100, 50}, 5.0f},
        {"10em", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"Center", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"   ", {5, 0, 200, 50}, {0, 0, 100, 50}, std::nullopt},
        {"50%  100%", {0, 0, 300, 200}, {0, 100, 100, 100}, 100.0f},
        {"50% 100%", {0, 0, 300, 200}, {0, 200, 100, 100}, std::nullopt},
        {"left top", {0, 0, 300, 200}, {0, 0.4f, 100, 100}, 0.0f},
        {"left bottom", {0, 0, 300, 200}, {0, 0, 100, 100}, std::nullopt},
        {"left top left", {0, 0, 300, 200}, {0, 0, 100, 100}, std::nullopt},
        {"left nope", {0, 0, 300, 200}, {0, 0, 100, 100}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_position(c.free, c.reference, c.words), c.x) << c.words;
    EXPECT_EQ(resolve_position_word(std::string_view("5px\0junk", 8), 10), 5.0f);
}

TEST(PropertyValues, OverridesThenDeclaredThenAnimatedThenInitial) {
    animations::Animations state;
    std::map<int64_t, animations::ValueMap> declared;
    declared[4]["opacity"] = "0.5";
    state.script_animated_values[4]["opacity"] = "0.7";
    state.script_animated_values[4]["rotate"] = "10deg";
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"opacity", "0.1"}, {"opacityx", "0.2"}, {"opacity", "0.3"}};
    struct Case {
        bool with_overrides;
        int64_t node;
        const char* property;
        const char* value;
    };
    const Case cases[] = {
        {true, 4, "opacity", "0.3"},    // the last override of that name
        {true, 4, "opacit", ""},        // names compare whole
        {false, 4, "opacity", "0.5"},   // declared before script-animated
        {false, 4, "rotate", "10deg"},  // script-animated when not declared
        {false, 9, "opacity", "1"},     // an unknown node reads the initial text
    };
    const AnimationMotion motion{state, declared};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " of " + std::to_string(c.node));
        const std::vector<std::pair<std::string, std::string>> none;
        const auto& list = c.with_overrides ? overrides : none;
        EXPECT_EQ(override_or_property_value(list, state, declared, c.node, c.property), c.value);
        EXPECT_EQ(motion.value_of(list, c.node, c.property), c.value);
    }
}

// The builder's view of the animation state reads background positions
// itself: no reader has to be handed in for a background track to follow.
TEST(PropertyValues, TheMotionViewReadsBackgroundPositions) {
    animations::Animations state;
    std::map<int64_t, animations::ValueMap> declared;
    const AnimationMotion motion{state, declared};
    EXPECT_EQ(motion.read_background_position("center", {10, 0, 200, 50}, {0, 0, 100, 50}), 60.0f);
    EXPECT_EQ(motion.read_background_position("10", {10, 0, 200, 50}, {0, 0, 100, 50}),
              std::nullopt);
}

}  // namespace
}  // namespace layers
