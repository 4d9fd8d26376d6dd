/*
 * Pins how an animated property's name and value turn into the heavy, backdrop and shadow flags,
 * and when a box-shadow value counts as blurred. The first test feeds each name into fresh flags,
 * the second carries one flags object through several calls, and the third checks the blur parser
 * alone.
 */
#include "widget/paint/animated_property.h"

#include <gtest/gtest.h>

#include <string>

namespace paint {
namespace {

// `webkitBackdropFilter` stays unflagged because its lower-case start yields no leading dash,
// while `WebkitBackdropFilter` gains one and so carries a vendor prefix.
TEST(ClassifyAnimatedProperty, NamesAfterCaseAndPrefixes) {
    struct Case {
        std::string_view name;
        uint8_t heavy, backdrop, shadow;
    };
    const Case cases[] = {
        {"opacity", 1, 0, 0},
        {"filter", 1, 0, 0},
        {"-webkit-filter", 1, 0, 0},
        {"-moz-opacity", 1, 0, 0},
        {"-ms-filter", 1, 0, 0},
        {"-o-filter", 1, 0, 0},
        {"backdropFilter", 1, 1, 0},
        {"WebkitBackdropFilter", 1, 1, 0},
        {"webkitBackdropFilter", 0, 0, 0},
        {"backdrop-filter", 1, 1, 0},
        {"boxShadow", 0, 0, 1},
        {"opacityx", 0, 0, 0},
        {"Opacity", 0, 0, 0},  // becomes "-opacity"
        {"width", 0, 0, 0},
        {"OFFSET", 0, 0, 0},
        {"computedOffset", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        HeavyAnimationFlags f;
        classify_animated_property(f, c.name, "0 0 8px black");
        EXPECT_EQ(f.heavy, c.heavy);
        EXPECT_EQ(f.backdrop, c.backdrop);
        EXPECT_EQ(f.shadow, c.shadow);
    }
}

TEST(ClassifyAnimatedProperty, ShadowOffsetsAndBlur) {
    HeavyAnimationFlags f;
    classify_animated_property(f, "box-shadow", "0 0 0 black");
    EXPECT_EQ(f.shadow, 1);
    EXPECT_EQ(f.shadow_at_start, 0);  // no offset known
    f.offset_known = 1;
    f.offset = 0;
    classify_animated_property(f, "box-shadow", "1px 1px red");
    // A halfway offset belongs to neither end: after 0 and then 0.5 the start flag is still set
    // and the end flag still clear.
    f.offset = 0.5;
    classify_animated_property(f, "box-shadow", "1px 1px red");
    EXPECT_EQ(f.shadow_at_start, 1);
    EXPECT_EQ(f.shadow_at_end, 0);
    EXPECT_EQ(f.shadow_blurred, 0);
    f.offset = 1;
    classify_animated_property(f, "box-shadow", "1px 1px 2px red");
    EXPECT_EQ(f.shadow_at_end, 1);
    EXPECT_EQ(f.shadow_blurred, 1);
    // Flags are never cleared.
    classify_animated_property(f, "width", "none");
    EXPECT_EQ(f.shadow_blurred, 1);
}

// The third length of a shadow decides, and one blurred entry is enough for the list. In `0 0 0
// 8px black` the 8px is the spread, so there is no blur. A calc() in the blur place counts even as
// `calc(0px)`, while a negative blur or an unclosed parenthesis gives false.
TEST(BoxShadowHasBlur, Values) {
    struct Case {
        std::string_view value;
        bool blur;
    };
    const Case cases[] = {
        {"0 0 8px rgba(0, 0, 0, 0.5)", true},
        {"rgba(0, 0, 0, 0.5) 0 0 8px", true},
        {"0 0 0 8px black", false},
        {"2px 2px black", false},
        {"0 0 calc(0px) black", true},
        {"0 0 MAX(0px, 1px)", true},
        {"NoNe", false},
        {"  none ", false},
        {"", false},
        {"inset 0 0 1px red, 1px 1px red", true},
        {"1px 1px red, 0 0 3px blue", true},
        {"1px 1px red, , 2px 2px", false},
        {"#fff 1px 2px 3px", true},
        {"1px 2px -3px", false},
        {"1e1px 1px 1e-1px", true},
        {"1px 1px 1em", true},
        {"1px 1px .0px", false},
        {"1px 1px 3px(", false},
        {"1px 1px rgba(0,0,0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box_shadow_has_blur(c.value), c.blur) << c.value;
    }
}

}  // namespace
}  // namespace paint
