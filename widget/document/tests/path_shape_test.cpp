/*
 * Checks the geometry and parsing helpers of path shapes by calling them directly, with no
 * container or client. A shape keeps its verbs and its points in separate lists, the points as
 * flat x, y floats, so point n sits at floats 2n and 2n + 1. The border dash cases come from a
 * table that feeds one parameterised test, while set_dash is checked separately for how a pattern
 * lands in a shape.
 */
#include "widget/document/path_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using document::DashPattern;
using document::PathShape;

// One move, a line and a cubic for each of four corners, then a close: 1 + 4 + 4 * 3 = 17 points.
TEST(RoundedRect, EveryCornerIsACubicEvenWithoutRadii) {
    PathShape shape;
    document::path_shape::add_rounded_rect(shape, 10, 20, 100, 50, {});
    EXPECT_EQ(shape.verbs, (std::vector<uint8_t>{0, 1, 3, 1, 3, 1, 3, 1, 3, 4}));
    ASSERT_EQ(shape.points.size(), 34u);  // 17 points
    EXPECT_EQ(shape.points[0], 10);
    EXPECT_EQ(shape.points[1], 20);
    // The bottom-right corner ends at (110, 70).
    EXPECT_EQ(shape.points[14], 110);
    // Floats 14 and 15 are point 7, a control point of that corner's cubic; without radii the
    // whole cubic collapses onto the corner.
    EXPECT_EQ(shape.points[15], 70);
}

// The two radii differ so that swapped axes would show.
TEST(RoundedRect, CornerControlPointsFollowTheRadii) {
    PathShape shape;
    vireolay::CornerRadii radii;
    radii.top_right_x = 10;
    radii.top_right_y = 20;
    document::path_shape::add_rounded_rect(shape, 0, 0, 100, 100, radii);
    // line to (90, 0), then the cubic through (90 + 10k, 0) and (100, 20 - 20k) to (100, 20).
    const float k = 0.5523f;
    EXPECT_EQ(shape.points[2], 90);
    // 90 + 5.523 = 95.523 here, and 20 - 11.046 = 8.954 for the second control point.
    EXPECT_FLOAT_EQ(shape.points[4], 90 + 10 * k);
    EXPECT_EQ(shape.points[5], 0);
    EXPECT_EQ(shape.points[6], 100);
    EXPECT_FLOAT_EQ(shape.points[7], 20 - 20 * k);
    EXPECT_EQ(shape.points[8], 100);
    EXPECT_EQ(shape.points[9], 20);
}

TEST(PathShape, FromPathTakesTheDefaults) {
    const uint8_t verbs[] = {0, 1};
    const float points[] = {1, 2, 3, 4};
    const PathShape s = PathShape::from_path(verbs, points);
    EXPECT_EQ(s.points, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(s.fill_color, (document::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(s.stroke_width, 1);
    EXPECT_EQ(s.miter_limit, 4);
    // Filling starts switched off although a fill colour is present.
    EXPECT_EQ(s.fill, 0);
    EXPECT_TRUE(s.dash.empty());
}

TEST(PathShape, SetDashKeepsTheDashListOfASolidPattern) {
    PathShape s;
    s.dash = {7, 7};
    // The solid flag leaves the dash list alone, but the round flag still sets the cap; the later
    // pattern replaces both.
    s.set_dash(DashPattern{3, 2, 1, 1});
    EXPECT_EQ(s.line_cap, 1u);
    EXPECT_EQ(s.dash, (std::vector<float>{7, 7}));
    s.set_dash(DashPattern{3, 2, 0, 0});
    EXPECT_EQ(s.line_cap, 0u);
    EXPECT_EQ(s.dash, (std::vector<float>{3, 2}));
}

// Two inputs and two flags, then the expected pattern; the table fills the fields by position, so
// their order matters.
struct DashCase {
    const char* name;
    float length, width;
    bool dotted, closed;
    float dash, gap;
    uint8_t solid, round;
};

class BorderDash : public ::testing::TestWithParam<DashCase> {};

TEST_P(BorderDash, FitsTheSide) {
    const DashCase& c = GetParam();
    const DashPattern p = document::border_dash_pattern(c.length, c.width, c.dotted, c.closed);
    // The gaps come from divisions, hence the tolerance; the flags must match exactly.
    EXPECT_NEAR(p.dash, c.dash, 1e-3);
    EXPECT_NEAR(p.gap, c.gap, 1e-3);
    EXPECT_EQ(p.solid, c.solid);
    EXPECT_EQ(p.round, c.round);
}

// A round dot is a dash of length 0. For 20 px at width 1 the dash is 3 and the nominal gap 2:
// four dashes leave gaps of 8 / 3, five leave 1.25, and 8 / 3 is nearer to 2. For 14 px at width 2
// two dashes and a gap need 6 + 4 + 6 = 16, so both shrink by 14 / 16 to 5.25 and 3.5; at 12 px
// the line turns solid.
const DashCase kDashCases[] = {
    {"OneDot", 7, 4, true, false, 0, 8, 0, 1},
    {"ThinDotsTooShort", 4, 2, true, false, 2, 2, 1, 0},
    {"DashesKeepTheNearerGap", 20, 1, false, false, 3, 8.0f / 3, 0, 0},
    {"DashesTooShort", 12, 2, false, false, 6, 4, 1, 0},
    {"ShortSideScalesThePeriod", 14, 2, false, false, 5.25f, 3.5f, 0, 0},
    {"NoLength", 0, 2, false, false, 0, 0, 1, 0},
    {"NoWidth", 10, 0, true, false, 0, 0, 1, 0},
    // Wide dots over 40 px: n = floor(44 / 8) = 5, gaps 5 (five dots) and 3.2 (six);
    // 3.2 is nearer to 4, so the gap is 4 + 3.2 - 0.01.
    {"WideDotsFitted", 40, 4, true, false, 0, 7.19f, 0, 1},
    // A closed loop of thin dots keeps the nominal gap.
    {"ThinDotsClosed", 30, 2, true, true, 2, 2, 0, 0},
    // A closed dashed loop of 100 at width 4: n = floor(100 / 12) = 8, gaps 4.5 and
    // 100 / 9 - 8 = 3.11; 4.5 is nearer to 4.
    {"DashesClosed", 100, 4, false, true, 8, 4.5f, 0, 0},
};

// The row names become test names, so they must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BorderDash, ::testing::ValuesIn(kDashCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalPrefix, ReadsSignAndDigitsAfterWhiteSpace) {
    const struct {
        std::string_view text;
        std::optional<int32_t> value;
        size_t end;
    } cases[] = {
        {"  -12x", -12, 5},
        {"+", std::nullopt, 0},
        {"   ", std::nullopt, 0},
        {"\t\v7", 7, 3},
        {"-x", std::nullopt, 0},
        {"4294967297", 1, 10},  // wraps at 32 bits
        {"2147483648", INT32_MIN, 10},
    };
    for (const auto& c : cases) {
        size_t at = 0;
        // The position moves only when a digit is found: "  -12x" ends at 5, while "   " leaves it
        // at 0 although white space was read.
        EXPECT_EQ(document::parse_decimal_prefix(c.text, at), c.value) << c.text;
        EXPECT_EQ(at, c.end) << c.text;
    }
}

TEST(DecimalPrefix, StartsAtThePosition) {
    size_t at = 3;
    EXPECT_EQ(document::parse_decimal_prefix("ab 42", at), 42);
    // The end is an index into the whole text, not a count from the start.
    EXPECT_EQ(at, 5u);
}

TEST(PointBounds, InvalidBoxesAreZero) {
    EXPECT_EQ(document::path_shape::bounds_of({}).width, 0);
    const float nan = std::nanf("");
    const float with_nan[] = {0, 0, nan, 5};
    // One NaN voids the whole box, including the height of 5 that the y values alone would give.
    const vireolay::Rect r = document::path_shape::bounds_of(with_nan);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    const float points[] = {5, 1, -3, 4, 2, 9};
    const vireolay::Rect b = document::path_shape::bounds_of(points);
    // x runs from -3 to 5 and y from 1 to 9, so both sides are 8.
    EXPECT_EQ(b.x, -3);
    EXPECT_EQ(b.y, 1);
    EXPECT_EQ(b.width, 8);
    EXPECT_EQ(b.height, 8);
}

}  // namespace
