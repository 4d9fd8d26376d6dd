/*
 * Checks the parsers of stand-alone CSS values, from plain numbers up to transforms. Most tests
 * are tables that pair a text with its expected result, where an empty optional means that the
 * text must be refused. Percentages resolve against the base or box passed to the parser: 200 for
 * lengths, and 200 by 100 for transforms and origins. Results are compared exactly where the
 * arithmetic allows it, and with a tolerance for fonts, matrices and points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "widget/css/css.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(CssNumbers, ComponentsNumbersAndUnits) {
    // The comma and the double space each act as one separator, and the white space inside calc()
    // does not split it.
    EXPECT_EQ(css::split_components("10px, calc(1px + 2px)  20%"),
              (std::vector<std::string>{"10px", "calc(1px + 2px)", "20%"}));
    EXPECT_EQ(css::split_components("a, b"), css::split_components("a b"));
    EXPECT_TRUE(css::split_components(" \t ").empty());

    // Too large a number overflows to infinity and is refused, while one too small becomes 0 and
    // is accepted. The vertical tab is not trimmed as CSS white space, yet "\v5" still reads as 5.
    const std::pair<std::string_view, std::optional<double>> numbers[] = {
        {"+1.5", 1.5},           {"0x10", 16},
        {"1e400", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt},   {"5px", std::nullopt},
        {"1e-400", 0},           {"\v5", 5},
        {"", std::nullopt},      {"  -2 ", -2},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(css::parse_number(text), expected) << text;

    struct UnitCase {
        std::string_view text;
        bool ok;
        double value;
        std::string_view unit;
    };
    // An "e" belongs to the number only when exponent digits follow: "1e3px" is 1000 px, but "1em"
    // is 1 with the unit em. "1e-px" has a sign without digits and fails.
    const UnitCase units[] = {
        {"-1.5E2PX", true, -150, "px"}, {"50%", true, 50, "%"}, {"1e-px", false, 0, ""},
        {".5deg", true, 0.5, "deg"},    {"1em", true, 1, "em"}, {"1e3px", true, 1000, "px"},
        {" 7 ", true, 7, ""},           {"px", false, 0, ""},   {"-", false, 0, ""},
    };
    for (const UnitCase& c : units) {
        const std::optional<css::NumberUnit> r = css::split_number_unit(c.text);
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        // A refused text has no value to read, so the remaining checks are skipped.
        if (!r) continue;
        EXPECT_EQ(r->value, c.value) << c.text;
        EXPECT_EQ(r->unit, c.unit) << c.text;
    }
}

TEST(CssLengths, PixelsPercentagesAndCalc) {
    // With a base of 200, "calc(100% - 2 * 3px)" is 200 - 6 = 194, which also shows that products
    // bind tighter than sums. A sum cannot mix a length with a plain number, a product needs a
    // plain number on one side, and a divisor must be plain and not zero. The result must carry a
    // unit unless it is 0: "calc(0)" passes, "calc(5)" does not.
    const std::pair<std::string_view, std::optional<double>> cases[] = {
        {"10px", 10},
        {"10PX", 10},
        {"50%", 100},
        {"0", 0},
        {"5", std::nullopt},
        {"1em", std::nullopt},
        {"calc(50% - 10px)", 90},
        {"calc(100% - 2 * 3px)", 194},
        {"calc(0)", 0},
        {"calc(5)", std::nullopt},
        {"calc(10px*2)", 20},
        {"calc(10px / 4)", 2.5},
        {"calc(2px / 2px)", std::nullopt},
        {"calc(10px / 0)", std::nullopt},
        {"calc(1px + 1)", std::nullopt},
        {"calc(2px * 3px)", std::nullopt},
        {"CALC(1PX)", 1},
        {"calc(((1px)))", 1},
        {"calc(1px + calc(2px * (3 + 1)))", 9},
        {"calc(-5px + 10%)", 15},
        {"calc(1px +2px)", 3},
        {"calc(1px + 2em)", std::nullopt},  // em is not a unit of stand-alone lengths
        {"calc(1px) x", std::nullopt},
        {"calc(1px", std::nullopt},
        {"calc()", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(css::parse_length(text, 200), expected) << text;

    // calc( and fourteen more parentheses are accepted; a sixteenth level is not.
    const auto nested = [](int levels) {
        return "calc(" + std::string(static_cast<size_t>(levels - 1), '(') + "1px" +
               std::string(static_cast<size_t>(levels), ')');
    };
    EXPECT_EQ(css::parse_length(nested(15), 0), 1);
    EXPECT_EQ(css::parse_length(nested(16), 0), std::nullopt);
    // Valid apart from its length: 8 + 520 + 1 = 529 bytes, above the limit of 512.
    const std::string long_text = "calc(1px" + std::string(520, ' ') + ")";
    EXPECT_EQ(css::parse_length(long_text, 0), std::nullopt);
}

TEST(CssAnglesAndTimes, UnitsAndCalc) {
    // The expected values are written as formulas because the comparison is exact; a rounded
    // decimal literal could differ in the last bit. A bare 0 is an angle, but other numbers need a
    // unit.
    const std::pair<std::string_view, std::optional<double>> angles[] = {
        {"90deg", 90 * kPi / 180},
        {"0.25turn", 0.25 * 2 * kPi},
        {"100grad", 100 * kPi / 200},
        {"1rad", 1},
        {"0", 0},
        {"45", std::nullopt},
        {"1.5e2deg", 150 * kPi / 180},
        {"1px", std::nullopt},
    };
    for (const auto& [text, expected] : angles) EXPECT_EQ(css::parse_angle(text), expected) << text;

    // Unlike lengths and angles, a time of 0 needs its unit as well.
    const std::pair<std::string_view, std::optional<double>> times[] = {
        {"2s", 2},
        {"150MS", 0.15},
        {"-1s", -1},
        {"1.5e3ms", 1.5},
        {"s", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"calc(1s + 500ms)", 1.5},
        {"calc(2 * 1s)", 2},
        {"calc(1s + 1)", std::nullopt},
        {"calc(1s / 0)", std::nullopt},
        {"calc(1s) 2", std::nullopt},
        {"calc(2)", std::nullopt},
        {"1px", std::nullopt},
    };
    for (const auto& [text, expected] : times) EXPECT_EQ(css::parse_time(text), expected) << text;
}

TEST(CssColors, ParsedColours) {
    using C = css::RgbaColor;
    // Short hexadecimal digits are doubled: "#f80" is ff, 88, 00. Channels are clamped and then
    // rounded, so 300, -5 and 1.5 give 255, 0 and 2, and 50% gives 127.5, hence 128. An argument
    // that is not a number is dropped and later ones move up: "rgb(1, x, 2, 3)" is 1, 2, 3 and
    // opaque. A hue wraps around, so -240deg is the green at 120deg. No space may stand before the
    // parenthesis.
    const std::pair<std::string_view, std::optional<C>> cases[] = {
        {"#f80", C{255, 136, 0, 255}},
        {"#11223380", C{17, 34, 51, 128}},
        {"#12345", std::nullopt},
        {"#ggg", std::nullopt},
        {"RGB(255, 0, 0)", C{255, 0, 0, 255}},
        {"rgb(100%, 50%, 0%, 50%)", C{255, 128, 0, 128}},
        {"rgb(300, -5, 1.5)", C{255, 0, 2, 255}},
        {"rgba(1 2 3 / 0.5)", C{1, 2, 3, 128}},
        {"rgb(1, x, 2, 3)", C{1, 2, 3, 255}},
        {"rgb(1, 2)", std::nullopt},
        {"hsl(120, 100%, 50%)", C{0, 255, 0, 255}},
        {"hsl(-240deg, 100%, 25%)", C{0, 128, 0, 255}},
        {"hsl(0, 1, 1)", C{255, 255, 255, 255}},
        {"hsla(0, 100%, 50%, 0.5)", C{255, 0, 0, 128}},
        {"currentColor", C{0, 0, 0, 255}},
        {"TRANSPARENT", C{0, 0, 0, 0}},
        {"RebeccaPurple", C{102, 51, 153, 255}},
        {"grey", C{128, 128, 128, 255}},
        {"gray", C{128, 128, 128, 255}},
        {" yellowgreen ", C{154, 205, 50, 255}},
        {"color(srgb 1 0 0)", std::nullopt},
        {"rgb (1,2,3)", std::nullopt},
        {"", std::nullopt},
        {"reddish", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(css::parse_color(text), expected) << text;
}

TEST(CssColors, NormalisedTexts) {
    // Channels are not rounded to bytes here: 10% is written as 25.5, and the alpha digit 8 as 136
    // / 255 = 0.5333. Names count only as whole words, so "dark-red" and "2red" stay. hsl(),
    // currentcolor, bad hexadecimal digits and an unclosed rgb() are also copied unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0 0 4px red", "0 0 4px rgba(255, 0, 0, 1)"},
        {"#0008", "rgba(0, 0, 0, 0.5333)"},
        {"rgb(10%, 0, 0)", "rgba(25.5, 0, 0, 1)"},
        {"dark-red red-ish", "dark-red red-ish"},
        {"linear-gradient(red, blue)", "linear-gradient(rgba(255, 0, 0, 1), rgba(0, 0, 255, 1))"},
        {"hsl(0, 100%, 50%)", "hsl(0, 100%, 50%)"},
        {"currentcolor transparent", "currentcolor rgba(0, 0, 0, 0)"},
        {"#xyz 1px", "#xyz 1px"},
        {"rgb(1, 2", "rgb(1, 2"},
        {"RGBA(1, 2, 3, 0.25) x", "rgba(1, 2, 3, 0.25) x"},
        {"2red", "2red"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(css::normalize_colors(text), expected) << text;
}

TEST(CssFonts, CanvasFontShorthand) {
    struct Case {
        std::string_view text;
        std::string_view family;
        float size;
        uint32_t weight;
        bool italic;
    };
    // Sizes convert to pixels: 1.5em is 1.5 * 16 = 24, 12pt is 16 and 50% is 8. A size out of
    // range keeps 10 but is still consumed. "1234" is too long for a weight and becomes the size,
    // which leaves "12px x" as the family. In "serif 12px" the first token is neither keyword nor
    // size, so the whole text is the family. The quoted name keeps its double space.
    const Case cases[] = {
        {"bold 1.5em/2 Georgia, serif", "Georgia, serif", 24, 700, false},
        {"italic", "sans-serif", 10, 400, true},
        {"", "sans-serif", 10, 400, false},
        {"12PT 'Open Sans'", "'Open Sans'", 16, 400, false},
        {"50% serif", "serif", 8, 400, false},
        {"5000px serif", "serif", 10, 400, false},
        {"0px serif", "serif", 10, 400, false},
        {"600 12px x", "x", 12, 600, false},
        {"050 12px x", "x", 12, 50, false},
        {"1234 12px x", "12px x", 1234, 400, false},
        {"serif 12px", "serif 12px", 10, 400, false},
        {"12abc serif", "serif", 12, 400, false},
        {"oblique lighter small-caps 2rem \"A  B\"", "\"A  B\"", 32, 300, true},
        {"bold 14px", "sans-serif", 14, 700, false},
    };
    for (const Case& c : cases) {
        const css::FontSpec f = css::parse_font(c.text);
        EXPECT_EQ(f.family, c.family) << c.text;
        // The unit factors are floats such as 4/3, so the product may be off by a rounding step.
        EXPECT_FLOAT_EQ(f.size, c.size) << c.text;
        EXPECT_EQ(f.weight, c.weight) << c.text;
        EXPECT_EQ(f.italic, c.italic) << c.text;
    }
    const css::FontSpec d = css::default_canvas_font();
    EXPECT_EQ(d.family, "sans-serif");
    EXPECT_EQ(d.size, 10);
}

css::Point apply(const css::Affine2D& m, float x, float y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

struct MatrixCase {
    // An empty matrix means that the text must be refused; M{} in the tables is the result for
    // "none", blank text and transforms that change nothing.
    std::string_view text;
    std::optional<css::Affine2D> matrix;
};

void expect_matrix(const std::optional<css::Affine2D>& got,
                   const std::optional<css::Affine2D>& want, std::string_view text) {
    // ASSERT_EQ returns only from this helper, which therefore has to be void; the calling test
    // goes on with its next case. The check also ensures that `want` holds a value below.
    ASSERT_EQ(got.has_value(), want.has_value()) << text;
    if (!got) return;
    const float g[] = {got->a, got->b, got->c, got->d, got->e, got->f};
    const float w[] = {want->a, want->b, want->c, want->d, want->e, want->f};
    // Sines and cosines of 90 degrees do not come out as exact zeros and ones, hence the
    // tolerance.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-6) << text << " entry " << i;
}

TEST(CssTransforms, FunctionLists) {
    using M = css::Affine2D;
    // The box is 200 by 100, so "translate(50%, 50%)" moves by 100 and 50. The 3D forms drop their
    // z part but still check it: 3px passes and 3em fails the whole list. One scale factor serves
    // both axes, and skew(45deg) puts tan 45 = 1 into c. Functions may touch or be separated by
    // white space, but not by a comma, and one unknown function refuses the entire text.
    const MatrixCase cases[] = {
        {"translate(50%, 50%)", M{1, 0, 0, 1, 100, 50}},
        {"translateX(10%)", M{1, 0, 0, 1, 20, 0}},
        {"translatey(10%)", M{1, 0, 0, 1, 0, 10}},
        {"translate3d(1px, 2px, 3px)", M{1, 0, 0, 1, 1, 2}},
        {"translate3d(1px, 2px, 3em)", std::nullopt},
        {"translateZ(0)", M{}},
        {"rotate(0)", M{}},
        {"rotate(90)", std::nullopt},
        {"ROTATE(0.25TURN)", M{0, 1, -1, 0, 0, 0}},
        {"rotateZ(90deg)", M{0, 1, -1, 0, 0, 0}},
        {"scale(150%)", M{1.5f, 0, 0, 1.5f, 0, 0}},
        {"scale(1, 2, 3)", std::nullopt},
        {"scale3d(1, 2, 3)", M{1, 0, 0, 2, 0, 0}},
        {"scaleX(2px)", std::nullopt},
        {"scaleY(3)", M{1, 0, 0, 3, 0, 0}},
        {"skew(45deg)", M{1, 0, 1, 1, 0, 0}},
        {"skewY(45deg)", M{1, 1, 0, 1, 0, 0}},
        {"matrix(1, 0, 0, 1, 5, 6)", M{1, 0, 0, 1, 5, 6}},
        {"matrix(1, 0, 0, 1, 5px, 6)", std::nullopt},
        {"matrix(1,0,0,1,5)", std::nullopt},
        {"translate(10px), scale(2)", std::nullopt},
        {"translate(10px) foo(1)", std::nullopt},
        {"translate(10px)scale(2)", M{2, 0, 0, 2, 10, 0}},
        {"translate (10px)", M{1, 0, 0, 1, 10, 0}},
        {"translate()", std::nullopt},
        {"translate(10px", std::nullopt},
        {"rotate3d(0, 0, 1, 10deg)", std::nullopt},
        {"none", M{}},
        {"  ", M{}},
        {"translate(calc(50% + 1px))", M{1, 0, 0, 1, 101, 0}},
    };
    for (const MatrixCase& c : cases)
        expect_matrix(css::parse_transform(c.text, 200, 100), c.matrix, c.text);

    // The first function is applied to a point last.
    const css::Point p = apply(*css::parse_transform("translate(10px) scale(2)", 200, 100), 1, 1);
    // Scaling takes (1, 1) to (2, 2), then the translation adds 10 to x.
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 2);
    const css::Point q = apply(*css::parse_transform("scale(2) translate(10px)", 200, 100), 1, 1);
    // In the other order the translation comes first: (11, 1), doubled to (22, 2). Swapping the
    // factors in the matrix product would exchange these two results.
    EXPECT_FLOAT_EQ(q.x, 22);
    EXPECT_FLOAT_EQ(q.y, 2);
}

TEST(CssTransforms, IndividualPropertiesOriginAndOpacity) {
    using M = css::Affine2D;
    expect_matrix(css::parse_translate_property("10px 20%", 200, 100), M{1, 0, 0, 1, 10, 20},
                  "translate");
    expect_matrix(css::parse_translate_property("1px 2px 0", 200, 100), M{1, 0, 0, 1, 1, 2},
                  "translate z 0");
    // The property refuses a depth other than 0, whereas translate3d() accepts one and drops it.
    expect_matrix(css::parse_translate_property("1px 2px 3px", 200, 100), std::nullopt,
                  "translate z");
    expect_matrix(css::parse_translate_property("none", 200, 100), M{}, "translate none");
    // Only the z axis keeps a rotation in the plane, so an explicit z equals plain rotate() and x
    // is refused.
    expect_matrix(css::parse_rotate_property("z 90deg"),
                  *css::parse_transform("rotate(90deg)", 0, 0), "rotate z");
    expect_matrix(css::parse_rotate_property("x 90deg"), std::nullopt, "rotate x");
    // The third factor must be 1, here written as 100%.
    expect_matrix(css::parse_scale_property("2 3 100%"), M{2, 0, 0, 3, 0, 0}, "scale");
    expect_matrix(css::parse_scale_property("2 3 2"), std::nullopt, "scale z");
    expect_matrix(css::parse_scale_property("50%"), M{0.5f, 0, 0, 0.5f, 0, 0}, "scale one");

    // A missing component is the centre, 50% of its side. Keywords find their own axis, so "top"
    // alone sets y and "top left" equals "left top", but two for the same axis are refused. A
    // third value may only be 0.
    const std::pair<std::string_view, std::optional<std::pair<float, float>>> origins[] = {
        {"", std::pair{100.0f, 50.0f}},
        {"left", std::pair{0.0f, 50.0f}},
        {"top", std::pair{100.0f, 0.0f}},
        {"top left", std::pair{0.0f, 0.0f}},
        {"left top", std::pair{0.0f, 0.0f}},
        {"10px 20px 0", std::pair{10.0f, 20.0f}},
        {"10px 20px 1px", std::nullopt},
        {"left left", std::nullopt},
        {"25% bottom", std::pair{50.0f, 100.0f}},
        {"1px 2px 3px 4px", std::nullopt},
        {"RIGHT CENTER", std::pair{200.0f, 50.0f}},
    };
    for (const auto& [text, expected] : origins) {
        const std::optional<css::Point> r = css::parse_transform_origin(text, 200, 100);
        // Ends the whole test at the first mismatch, so later origins and the opacities are then
        // not checked.
        ASSERT_EQ(r.has_value(), expected.has_value()) << text;
        if (!r) continue;
        EXPECT_FLOAT_EQ(r->x, expected->first) << text;
        EXPECT_FLOAT_EQ(r->y, expected->second) << text;
    }

    // Numbers and percentages outside the range are clamped, not refused: 150% gives 1 and -1
    // gives 0. A unit or an empty text is refused.
    const std::pair<std::string_view, std::optional<float>> opacities[] = {
        {"0.5", 0.5f}, {"150%", 1.0f}, {"-1", 0.0f}, {"0.5px", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : opacities)
        EXPECT_EQ(css::parse_opacity(text), expected) << text;
}

}  // namespace
