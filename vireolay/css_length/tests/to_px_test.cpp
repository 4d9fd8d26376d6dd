/*
 * Checks the conversion of lengths to pixels under a fixed viewport and font. Each length is
 * parsed from text or set up as a keyword, then either converted in place by resolve_to_px or
 * reduced to a number by to_px with a base of 200. The in-place cases also check what must
 * survive: percentages, keyword indexes and expression trees shared with another length.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

CssLength parsed(std::string_view text) {
    // at() throws on an empty result, so bad test text ends the test instead of reading past the
    // vector.
    auto values = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
    CssLength out;
    EXPECT_EQ(values.size(), 1u) << text;
    EXPECT_TRUE(css_length::parse(
        out, values.at(0), css_length::kLength | css_length::kPercentage | css_length::kNumber, {}))
        << text;
    return out;
}

// The root font size of 10 differs from the 16 and 20 used by some tests, so mixing up rem and em
// shows there. The point conversion stays null, which selects the default 96 / 72.
css_length::PxContext context(float font_size) {
    css_length::PxContext c;
    c.viewport_width = 800;
    c.viewport_height = 600;
    c.root_font_size = 10;
    c.font_size = font_size;
    c.ex_size = font_size / 2;
    c.ch_size = font_size / 4;
    return c;
}

TEST(ResolveToPx, UnitsBecomePixelsAndPercentagesStay) {
    struct {
        const char* text;
        int32_t unit;
        float value;
    } cases[] = {
        {"2em", css_unit::kPx, 32},
        {"1in", css_unit::kPx, 96},
        {"12pt", css_unit::kPx, 16},
        {"1pc", css_unit::kPx, 16},
        {"2.54cm", css_unit::kPx, 96},
        {"10vw", css_unit::kPx, 80},
        {"10vmin", css_unit::kPx, 60},
        {"10vmax", css_unit::kPx, 80},
        {"3rem", css_unit::kPx, 30},
        {"2ex", css_unit::kPx, 16},
        {"4ch", css_unit::kPx, 16},
        {"50%", css_unit::kPercent, 50},
        {"calc(1em + 10px)", css_unit::kPx, 26},
        {"calc(1e30px)", css_unit::kPx, 33554432},
    };
    for (const auto& c : cases) {
        CssLength l = parsed(c.text);
        css_length::resolve_to_px(context(16), l);
        EXPECT_EQ(l.unit, c.unit) << c.text;
        EXPECT_NEAR(l.value, c.value, 0.01f) << c.text;
        // No row may keep a tree, including the calc() ones, which fold to a single number.
        EXPECT_FALSE(l.calc) << c.text;
    }
}

TEST(ResolveToPx, ExpressionsResolveAgainstTheFontAndTheBase) {
    // The base is 200 and the font size 10, so min(1em, 50%, 30px) compares 10, 100 and 30, and
    // clamp(1px, 3em, 25px) cuts 30 down to 25.
    const std::pair<const char*, float> cases[] = {
        {"calc(1px + 2em)", 21},
        {"calc(100% - 2 * 3px)", 194},
        {"calc(calc(1em * 2) + (3px - 1px))", 22},
        {"min(1em, 50%, 30px)", 10},
        {"max(1em, 5%)", 10},
        {"clamp(1px, 3em, 25px)", 25},
        {"calc(min(2em, 100%) / 4)", 5},
    };
    for (const auto& [text, px] : cases) {
        const CssLength l = parsed(text);
        EXPECT_NEAR(css_length::to_px(context(10), l, 200), px, 0.001f) << text;
    }
}

TEST(ResolveToPx, CalcWithAPercentageKeepsAFoldedTree) {
    CssLength l = parsed("calc(50% + 1em)");
    const auto original = l.calc;
    // Copying the length copies the pointer, so folding has to build a new tree; changing nodes in
    // place would alter this copy as well.
    CssLength other = l;  // shares the tree
    css_length::resolve_to_px(context(20), l);
    ASSERT_EQ(l.unit, css_unit::kCalc);
    ASSERT_TRUE(l.calc);
    EXPECT_NE(l.calc.get(), original.get());
    // No converter is passed, so 120 is reached only if 1em has already become 20px next to the
    // 100 from the percentage.
    EXPECT_NEAR(css_length::evaluate(*l.calc, nullptr, 200), 120.0f, 0.01f);
    // The other holder's tree still reads 1em unconverted.
    EXPECT_EQ(other.calc.get(), original.get());
    EXPECT_NEAR(css_length::evaluate(*other.calc, nullptr, 200), 101.0f, 0.01f);
}

TEST(ResolveToPx, KeywordsAreLeftAlone) {
    CssLength keyword;
    // With unit em, a conversion that looked at the unit alone would scale value and so destroy
    // the index stored in the same bytes.
    keyword.unit = css_unit::kEm;
    keyword.set_keyword(3);
    css_length::resolve_to_px(context(16), keyword);
    EXPECT_EQ(keyword.unit, css_unit::kEm);
    EXPECT_EQ(keyword.keyword_index(), 3u);
}

TEST(ResolveToPx, HostConversionOfPoints) {
    css_length::PxContext c = context(16);
    c.pt_to_px = [](const void*, float pt) { return pt * 2; };
    // Inches go through points: 1in is 72pt, which the host doubles to 144 where the default would
    // give 96.
    CssLength l = parsed("1in");
    css_length::resolve_to_px(c, l);
    EXPECT_NEAR(l.value, 144.0f, 0.01f);
}

}  // namespace
}  // namespace vireolay
