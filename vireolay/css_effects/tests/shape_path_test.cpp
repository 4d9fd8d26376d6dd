/*
 * Checks basic_shape_path, which turns a shape's kind, its length arguments and a reference box
 * into path verbs and points. The table rows give the arguments as CSS text and run as one named
 * test each, comparing verbs, points and fill rule. Two further cases stand apart: too few
 * arguments, which must end the process, and a circle whose radius is a keyword.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_effects/shape_path.h"
#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

CssLength len(std::string_view text) {
    const std::vector<ComponentValue> values =
        css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
    CssLength out;
    // The check for an empty list comes first so that values[0] is not read without a value. A
    // text that fails to parse is reported, but a length is still returned and the test goes on.
    EXPECT_TRUE(
        !values.empty() &&
        css_length::parse(out, values[0], css_length::kLength | css_length::kPercentage, {}))
        << text;
    return out;
}

// The share of a radius by which a cubic's control point lies away from the end of a quarter
// ellipse. With a radius of 50, the arc that leaves (50, 0) has its first control point at x = 50
// + k * 50, about 77.6.
constexpr float k = 0.5522848f;
// M and L take one point, C takes three and Z takes none, which fixes how many numbers a row's
// points must have.
constexpr uint8_t M = 0, L = 1, C = 3, Z = 4;
// One move and four pairs of line and cubic use 1 + 4 * (1 + 3) = 17 points, so 34 numbers.
// Insets, circles and ellipses share this list; a zero radius doesn't shorten it.
const std::vector<uint8_t> kRoundedVerbs = {M, L, C, L, C, L, C, L, C, Z};

// The points of a rounded rectangle with square corners: each corner's
// cubic has all three points on the corner.
std::vector<float> square(float x0, float y0, float x1, float y1) {
    // Starts at the top left and goes by the top right, bottom right and bottom left back to the
    // start. Each corner appears four times, once for the line and three times for the cubic.
    return {x0, y0, x1, y0, x1, y0, x1, y0, x1, y0, x1, y1, x1, y1, x1, y1, x1,
            y1, x0, y1, x0, y1, x0, y1, x0, y1, x0, y0, x0, y0, x0, y0, x0, y0};
}

// The kind decides how args are read: 1 is an inset with top, right, bottom, left and an optional
// radius; 2 a circle with its radius and then its centre; 3 an ellipse with two radii and then its
// centre; 4 a polygon of x and y pairs. Kind 0 is no shape.
struct ShapeCase {
    const char* name;
    uint8_t kind;
    uint8_t fill_rule;
    std::vector<std::string> args;
    Rect box;
    std::vector<uint8_t> verbs;
    std::vector<float> points;
};

// Positions include the box's origin: insets of 10, 20, 30 and 40 in a box at (5, 7) of 100 by 50
// give left 5 + 40 = 45, top 7 + 10 = 17, right 105 - 20 = 85 and bottom 57 - 30 = 27. Percentages
// use the width for x and the height for y, so a corner radius of 50% is 50 by 25. The radius cap
// also works per axis: 100px in a box of 20 by 10 becomes 10 and 5.
const ShapeCase kShapes[] = {
    {"no shape gives an empty path", 0, 1, {}, {0, 0, 100, 50}, {}, {}},
    {"an inset has square corners without a radius",
     1,
     0,
     {"10px", "10px", "10px", "10px"},
     {0, 0, 100, 50},
     kRoundedVerbs,
     square(10, 10, 90, 40)},
    {"an inset is placed in the reference box",
     1,
     0,
     {"10px", "20px", "30px", "40px"},
     {5, 7, 100, 50},
     kRoundedVerbs,
     square(45, 17, 85, 27)},
    {"an inset wider than the box collapses to its middle",
     1,
     0,
     {"30px", "60px", "30px", "60px"},
     {0, 0, 100, 50},
     kRoundedVerbs,
     square(50, 25, 50, 25)},
    {"an inset of percentages",
     1,
     0,
     {"10%", "10%", "10%", "10%"},
     {0, 0, 100, 50},
     kRoundedVerbs,
     square(10, 5, 90, 45)},
    {"a round inset of half the box is the full ellipse",
     1,
     0,
     {"0", "0", "0", "0", "50%"},
     {0, 0, 100, 50},
     kRoundedVerbs,
     {50, 0,   50,          0,           50 + k * 50, 0,           100, 25 - k * 25, 100,
      25, 100, 25,          100,         25 + k * 25, 50 + k * 50, 50,  50,          50,
      50, 50,  50 - k * 50, 50,          0,           25 + k * 25, 0,   25,          0,
      25, 0,   25 - k * 25, 50 - k * 50, 0,           50,          0}},
    {"a corner radius is capped by half the inset box",
     1,
     0,
     {"0", "0", "0", "0", "100px"},
     {0, 0, 20, 10},
     kRoundedVerbs,
     {10, 0,  10, 0,  10 + k * 10, 0,  20, 5 - k * 5, 20, 5, 20, 5, 20, 5 + k * 5, 10 + k * 10, 10,
      10, 10, 10, 10, 10 - k * 10, 10, 0,  5 + k * 5, 0,  5, 0,  5, 0,  5 - k * 5, 10 - k * 10, 0,
      10, 0}},
    {"a circle of half the box's diagonal over root two",
     2,
     0,
     {"50%", "50%", "50%"},
     {0, 0, 100, 100},
     kRoundedVerbs,
     {50, 0,   50,          0,           50 + k * 50, 0,           100, 50 - k * 50, 100,
      50, 100, 50,          100,         50 + k * 50, 50 + k * 50, 100, 50,          100,
      50, 100, 50 - k * 50, 100,         0,           50 + k * 50, 0,   50,          0,
      50, 0,   50 - k * 50, 50 - k * 50, 0,           50,          0}},
    {"an ellipse centred on the box's corner reaches outside it",
     3,
     0,
     {"25%", "50%", "0", "0"},
     {10, 20, 100, 50},
     kRoundedVerbs,
     {10, -5,  10,          -5,          10 + k * 25, -5,          35,  20 - k * 25, 35,
      20, 35,  20,          35,          20 + k * 25, 10 + k * 25, 45,  10,          45,
      10, 45,  10 - k * 25, 45,          -15,         20 + k * 25, -15, 20,          -15,
      20, -15, 20 - k * 25, 10 - k * 25, -5,          10,          -5}},
    {"a polygon's first point moves, the others draw lines",
     4,
     1,
     {"0", "0", "100%", "0", "50%", "100%"},
     {10, 10, 100, 50},
     {M, L, L, Z},
     {10, 10, 110, 10, 60, 60}},
    {"an odd trailing polygon argument is ignored",
     4,
     0,
     {"0", "0", "10px", "0", "5px"},
     {0, 0, 100, 50},
     {M, L, Z},
     {0, 0, 10, 0}},
    {"a calc() argument is taken against the box",
     4,
     0,
     {"calc(50% + 10px)", "0", "0", "calc(100% - 5px)"},
     {0, 0, 100, 50},
     {M, L, Z},
     {60, 0, 0, 45}},
    {"a huge percentage is clamped",
     4,
     0,
     {"1e9%", "0", "0", "0"},
     {0, 0, 100, 50},
     {M, L, Z},
     {33554432, 0, 0, 0}},
};

class ShapePaths : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapePaths, VerbsAndPoints) {
    const ShapeCase& c = GetParam();
    std::vector<CssLength> args;
    for (const std::string& a : c.args) args.push_back(len(a));
    const ShapePath path = css_effects::basic_shape_path({c.kind, c.fill_rule, args}, c.box);
    EXPECT_EQ(path.verbs, c.verbs) << c.name;
    // The sizes must agree before the loop, which indexes both lists by the expected count.
    ASSERT_EQ(path.points.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < c.points.size(); ++i)
        EXPECT_NEAR(path.points[i], c.points[i], 1e-3) << c.name << " at " << i;
    EXPECT_EQ(path.fill_rule, c.fill_rule) << c.name;
    // The path carries geometry and a fill rule only; neither painting flag may be set.
    EXPECT_FALSE(path.fill || path.stroke) << c.name;
}

// GoogleTest allows only letters, digits and underscores in these names and needs them to be
// unique, so two rows must not differ in punctuation alone.
std::string shape_name(const ::testing::TestParamInfo<ShapeCase>& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// The prefix makes this suite Table/ShapePaths, so it stays apart from the plain ShapePaths test
// below.
INSTANTIATE_TEST_SUITE_P(Table, ShapePaths, ::testing::ValuesIn(kShapes), shape_name);

TEST(ShapePathsDeathTest, TooFewArgumentsStop) {
    // Three lengths are enough for a circle but one short for an inset and an ellipse, which need
    // four.
    const std::vector<CssLength> three = {len("1px"), len("1px"), len("1px")};
    EXPECT_DEATH(css_effects::basic_shape_path({1, 0, three}, {0, 0, 10, 10}),
                 "too few shape arguments");
    EXPECT_DEATH(css_effects::basic_shape_path({3, 0, three}, {0, 0, 10, 10}),
                 "too few shape arguments");
}

TEST(ShapePaths, AKeywordRadiusCountsZero) {
    CssLength keyword;
    // The keyword stands in the radius place and counts as 0, so all 17 points fall on the centre
    // at (50, 50).
    keyword.set_keyword(0);
    const std::vector<CssLength> args = {keyword, len("50%"), len("50%")};
    const ShapePath path = css_effects::basic_shape_path({2, 0, args}, {0, 0, 100, 100});
    ASSERT_EQ(path.points.size(), 34u);
    for (size_t i = 0; i < path.points.size(); ++i) EXPECT_FLOAT_EQ(path.points[i], 50) << i;
}

}  // namespace
}  // namespace vireolay
