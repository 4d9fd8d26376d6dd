/*
 * Parses gradient text and compares the resulting records: linear preambles, stops and hints,
 * radial shapes, conic angles and a list of inputs that must fail. The fixture sends the text
 * through the component-value parser first and passes on the single function value it expects.
 * Flag numbers in the tables are sums of gradient_flags bits.
 */
#include "vireolay/gradient/gradient.h"

#include <gtest/gtest.h>

#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

class GradientTest : public ::testing::Test {
  protected:
    std::optional<Gradient> parse(std::string_view text) {
        auto values = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        // Text that does not come out as exactly one value looks like a failed parse, so a
        // mistyped entry in the Failures list could pass for the wrong reason.
        if (values.size() != 1) return std::nullopt;
        return gradient::parse(*names, values[0], nullptr);
    }
    std::shared_ptr<StringTable> names = string_id::new_table();
};

TEST_F(GradientTest, LinearPreambles) {
    // For corners the angle stays at its default of 180 and the flags carry the direction: 6 is
    // top 4 plus right 2, 9 is bottom 8 plus left 1. Spaces are table positions plus 1, so srgb is
    // 1, oklab 8, hsl 12 and oklch 15. The stops column counts records, not groups: a hint adds
    // one, a colour with two positions adds two.
    struct {
        const char* text;
        float angle;
        uint32_t flags;
        uint32_t space;
        uint32_t hue;
        size_t stops;
    } cases[] = {
        {"linear-gradient(red, blue)", 180, 0, 8, 1, 2},
        {"linear-gradient(to left, red, blue)", 270, 0, 8, 1, 2},
        {"linear-gradient(to top, red, blue)", 0, 0, 8, 1, 2},
        {"linear-gradient(to top right, red, blue)", 180, 6, 8, 1, 2},
        {"linear-gradient(to left bottom, red, blue)", 180, 9, 8, 1, 2},
        {"linear-gradient(45deg in srgb, red, blue)", 45, 0, 1, 1, 2},
        {"linear-gradient(in srgb 45deg, red, blue)", 45, 0, 1, 1, 2},
        {"linear-gradient(in hsl longer hue, red, blue)", 180, 0, 12, 2, 2},
        {"linear-gradient(in oklch, red, blue)", 180, 0, 15, 1, 2},
        {"linear-gradient(0, red, blue)", 0, 0, 8, 1, 2},
        {"linear-gradient(red, 30%, blue)", 180, 0, 8, 1, 3},
        {"linear-gradient(red 10% 20%, blue)", 180, 0, 8, 1, 3},
        {"repeating-linear-gradient(red 0 10px, blue 20px)", 180, 0, 8, 1, 3},
    };
    for (const auto& c : cases) {
        auto g = parse(c.text);
        ASSERT_TRUE(g) << c.text;
        EXPECT_FLOAT_EQ(g->angle, c.angle) << c.text;
        EXPECT_EQ(g->flags, c.flags) << c.text;
        EXPECT_EQ(g->color_space, c.space) << c.text;
        EXPECT_EQ(g->hue_method, c.hue) << c.text;
        EXPECT_EQ(g->stops.size(), c.stops) << c.text;
    }
}

TEST_F(GradientTest, Failures) {
    // The reasons differ: "in srgb longer hue" gives a hue method to a space without one,
    // "linear-gradient(red)" leaves one group, "-5px" is a negative radius, and the first conic
    // case has "from" after "at", which is read only in the other order.
    for (const char* text :
         {"linear-gradient(to left right, red, blue)", "linear-gradient(to, red, blue)",
          "linear-gradient(in srgb longer hue, red, blue)", "linear-gradient(red)",
          "linear-gradient(red, blue, 30%)", "linear-gradient(red, 30%, 40%, blue)",
          "linear-gradient(30%, red, blue)", "linear-gradient(red 1px 2px 3px, blue)",
          "linear-gradient(red, nocolour)", "linear-gradient()", "fancy-gradient(red, blue)",
          "radial-gradient(circle 10px 20px, red, blue)",
          "radial-gradient(ellipse 10px, red, blue)", "radial-gradient(10%, red, blue)",
          "radial-gradient(-5px, red, blue)", "conic-gradient(at center from 90deg, red, blue)",
          "conic-gradient(red 1px, blue)", "linear-gradient(to top top, red, blue)"}) {
        EXPECT_FALSE(parse(text)) << text;
    }
}

TEST_F(GradientTest, StopsAndHints) {
    // Three groups give four records: two red stops, the hint and the blue stop.
    auto g = parse("linear-gradient(red 10% 20%, 50%, #00f)");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->stops.size(), 4u);
    EXPECT_EQ(g->stops[0].color, WebColor::rgba(255, 0, 0));
    EXPECT_EQ(g->stops[1].color, WebColor::rgba(255, 0, 0));
    EXPECT_FLOAT_EQ(g->stops[1].position->value, 20);
    EXPECT_EQ(g->stops[2].is_hint, 1);
    // The hint text carries no colour, so this is the default the record was built with.
    EXPECT_EQ(g->stops[2].color, WebColor::rgba(0, 0, 0, 255));
    // Parsing does not fill in a missing position, not even 100% for the last stop.
    EXPECT_FALSE(g->stops[3].position);
}

TEST_F(GradientTest, RadialShapesSizesAndPositions) {
    // Flags of 0 mean a preamble without "at", and 48 means no preamble at all. With a position,
    // 34 is right 2 plus vertical centre 32, 5 is top 4 plus left 1, and 192 is both explicit
    // bits.
    struct {
        const char* text;
        uint32_t shape;
        uint32_t size;
        uint32_t flags;
    } cases[] = {
        {"radial-gradient(circle, red, blue)", 1, 3, 0},
        {"radial-gradient(red, blue)", 2, 3, 48},
        {"radial-gradient(10px, red, blue)", 1, 0, 0},
        {"radial-gradient(10px 20%, red, blue)", 2, 0, 0},
        {"radial-gradient(closest-side circle, red, blue)", 1, 2, 0},
        {"radial-gradient(ellipse farthest-side at right, red, blue)", 2, 4, 34},
        {"radial-gradient(at top left, red, blue)", 2, 3, 5},
        {"radial-gradient(at 10px 30%, red, blue)", 2, 3, 192},
        {"radial-gradient(in srgb circle, red, blue)", 1, 3, 0},
    };
    for (const auto& c : cases) {
        auto g = parse(c.text);
        ASSERT_TRUE(g) << c.text;
        EXPECT_EQ(g->shape, c.shape) << c.text;
        EXPECT_EQ(g->size, c.size) << c.text;
        EXPECT_EQ(g->flags, c.flags) << c.text;
    }
    auto explicit_position = parse("radial-gradient(at 10px 30%, red, blue)");
    EXPECT_FLOAT_EQ(explicit_position->position_x.value, 10);
    EXPECT_EQ(explicit_position->position_y.unit, css_unit::kPercent);
    // One length makes a circle, and radius_y has to keep its unset keyword state because parse
    // tells the shapes apart by it.
    auto circle = parse("radial-gradient(10px, red, blue)");
    EXPECT_FLOAT_EQ(circle->radius_x.value, 10);
    EXPECT_TRUE(circle->radius_y.is_predefined);
}

TEST_F(GradientTest, OneStopAsTheHeaderDeclaresIt) {
    const auto values =
        css_parser::parse_component_values("red 10% 20%", css_parser::kGroupAndStrip);
    std::vector<GradientStop> stops;
    ASSERT_TRUE(gradient::parse_stop(*names, values, false, stops, nullptr));
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_TRUE(stops[1].position.has_value());
    const auto angles =
        css_parser::parse_component_values("blue 90deg", css_parser::kGroupAndStrip);
    // The vector still holds the two red stops; parse_stop appends, so back() is the blue one.
    ASSERT_TRUE(gradient::parse_stop(*names, angles, true, stops, nullptr));
    EXPECT_EQ(stops.back().has_angle, 1u);
    // The same tokens fail when conic is false, as 90deg is neither a length nor a percentage.
    EXPECT_FALSE(gradient::parse_stop(*names, angles, false, stops, nullptr));
}

TEST_F(GradientTest, Conic) {
    // The unitless zeros count as lengths, so both explicit bits are set: 64 + 128 = 192.
    auto g = parse("conic-gradient(from 90deg at 0 0, red, blue)");
    ASSERT_TRUE(g);
    EXPECT_FLOAT_EQ(g->from_angle, 90);
    EXPECT_EQ(g->flags, 192u);
    // Conic positions are stored in degrees whatever their unit: a quarter turn is 90, and 50% of
    // 360 is 180.
    auto stops = parse("conic-gradient(red 0.25turn, blue 50%)");
    ASSERT_TRUE(stops);
    ASSERT_EQ(stops->stops.size(), 2u);
    EXPECT_EQ(stops->stops[0].has_angle, 1u);
    EXPECT_FLOAT_EQ(stops->stops[0].angle, 90);
    EXPECT_FLOAT_EQ(stops->stops[1].angle, 180);
    EXPECT_FALSE(stops->stops[0].position);
    // Two angles make two stops of one colour.
    auto doubled = parse("conic-gradient(red 0deg 90deg, blue)");
    ASSERT_TRUE(doubled);
    ASSERT_EQ(doubled->stops.size(), 3u);
    EXPECT_EQ(doubled->stops[1].has_angle, 1u);
    EXPECT_FLOAT_EQ(doubled->stops[0].angle, 0);
    EXPECT_FLOAT_EQ(doubled->stops[1].angle, 90);
    EXPECT_TRUE(doubled->stops[1].color == doubled->stops[0].color);
    EXPECT_FALSE(doubled->stops[2].color == doubled->stops[0].color);
    auto plain = parse("repeating-conic-gradient(red, blue)");
    ASSERT_TRUE(plain);
    // With no preamble the starting centre bits remain, 16 + 32.
    EXPECT_EQ(plain->flags, 48u);
    EXPECT_EQ(plain->function, names::kRepeatingConicGradient);
    auto hinted = parse("conic-gradient(red, 25%, blue)");
    ASSERT_TRUE(hinted);
    EXPECT_EQ(hinted->stops[1].is_hint, 1);
    // A conic hint is converted like a stop: 25% of 360 is 90.
    EXPECT_FLOAT_EQ(hinted->stops[1].angle, 90);
}

}  // namespace
}  // namespace vireolay
