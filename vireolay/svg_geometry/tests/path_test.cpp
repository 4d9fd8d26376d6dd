#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vireolay/svg_geometry/path.h"

namespace vireolay {
namespace {

using V = PathVerb;

size_t point_floats(const PathBuilder& path) {
    size_t n = 0;
    for (const PathVerb v : path.verbs) n += path_verb_points(v);
    return 2 * n;
}

// The end point of verb `index`, or of the last verb that has one.
Point end_of(const PathBuilder& path, size_t index) {
    size_t at = 0;
    Point end;
    for (size_t i = 0; i <= index && i < path.verbs.size(); ++i) {
        at += 2 * path_verb_points(path.verbs[i]);
        if (path_verb_points(path.verbs[i]) > 0) end = {path.points[at - 2], path.points[at - 1]};
    }
    return end;
}

TEST(PathBuilding, EllipseIsFourCubicsFromTheRight) {
    PathBuilder path;
    svg_path::add_ellipse(path, 50, 40, 20, 10);
    EXPECT_EQ(path.verbs,
              (std::vector<PathVerb>{V::Move, V::Cubic, V::Cubic, V::Cubic, V::Cubic, V::Close}));
    ASSERT_EQ(path.points.size(), point_floats(path));
    const float k = svg_path::kKappa;
    const std::vector<float> want = {
        70,          40,                                             // move
        70,          40 + k * 10, 50 + k * 20, 50,          50, 50,  // to the bottom
        50 - k * 20, 50,          30,          40 + k * 10, 30, 40,  // to the left
        30,          40 - k * 10, 50 - k * 20, 30,          50, 30,  // to the top
        50 + k * 20, 30,          70,          40 - k * 10, 70, 40,  // back to the right
    };
    ASSERT_EQ(path.points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(path.points[i], want[i]) << i;
    EXPECT_FLOAT_EQ(path.current.x, 70);
    EXPECT_FLOAT_EQ(path.current.y, 40);
    EXPECT_FLOAT_EQ(path.last_cubic_control.x, 70);
    EXPECT_FLOAT_EQ(path.last_cubic_control.y, 40 - k * 10);
}

TEST(PathBuilding, RoundedRectangles) {
    struct Case {
        float w, h, rx, ry;
        size_t verbs;
        float first_x;  // the move's x: x + the effective horizontal radius
    };
    const Case cases[] = {
        {40, 20, 30, 5, 10, 20},  // rx clamped to half the width
        {40, 20, 5, 0, 5, 0},     // a zero radius: square corners
        {40, 20, -3, 4, 5, 0},    // a negative one too
        {40, 20, 4, 30, 10, 4},   // ry clamped to 10
    };
    for (const Case& c : cases) {
        PathBuilder path;
        svg_path::add_rounded_rect(path, 0, 0, c.w, c.h, c.rx, c.ry);
        ASSERT_EQ(path.verbs.size(), c.verbs) << c.rx << " " << c.ry;
        EXPECT_EQ(path.points.size(), point_floats(path));
        EXPECT_FLOAT_EQ(path.points[0], c.first_x);
        EXPECT_EQ(path.verbs.back(), V::Close);
        EXPECT_FLOAT_EQ(path.current.x, c.first_x);
    }
    PathBuilder plain;
    svg_path::add_rounded_rect(plain, 1, 2, 10, 20, 0, 0);
    EXPECT_EQ(plain.points, (std::vector<float>{1, 2, 11, 2, 11, 22, 1, 22}));
    // The top-right corner of a rounded one ends where the right side starts.
    PathBuilder round;
    svg_path::add_rounded_rect(round, 0, 0, 40, 20, 30, 5);
    EXPECT_FLOAT_EQ(end_of(round, 2).x, 40);
    EXPECT_FLOAT_EQ(end_of(round, 2).y, 5);
}

struct ArcCase {
    const char* name;
    Point from;
    float rx, ry, rotation;
    bool large, sweep;
    Point to;
    size_t cubics;  // 0: a line
};

TEST(PathArcs, SegmentCountsAndEnds) {
    const ArcCase cases[] = {
        {"zero radius", {0, 0}, 0, 5, 0, false, true, {10, 0}, 0},
        {"same end", {5, 5}, 3, 3, 0, false, true, {5, 5}, 0},
        {"scaled-up half turn", {0, 0}, 1, 1, 0, false, true, {10, 0}, 2},
        {"quarter turn", {10, 0}, 10, 10, 0, false, true, {0, 10}, 1},
        {"three quarters", {10, 0}, 10, 10, 0, true, false, {0, 10}, 3},
        {"rotated ellipse", {0, 0}, 20, 10, 30, false, false, {15, 5}, 1},
        {"negative radii", {0, 0}, -5, -5, 0, false, true, {10, 0}, 2},
    };
    for (const ArcCase& c : cases) {
        PathBuilder path;
        svg_path::move_to(path, c.from.x, c.from.y);
        svg_path::arc_to(path, c.rx, c.ry, c.rotation, c.large, c.sweep, c.to.x, c.to.y);
        const size_t appended = path.verbs.size() - 1;
        if (c.cubics == 0) {
            ASSERT_EQ(appended, 1u) << c.name;
            EXPECT_EQ(path.verbs[1], V::Line) << c.name;
        } else {
            ASSERT_EQ(appended, c.cubics) << c.name;
            for (size_t i = 1; i < path.verbs.size(); ++i)
                EXPECT_EQ(path.verbs[i], V::Cubic) << c.name;
        }
        EXPECT_EQ(path.points.size(), point_floats(path)) << c.name;
        // The last end point is the target exactly.
        EXPECT_EQ(path.points[path.points.size() - 2], c.to.x) << c.name;
        EXPECT_EQ(path.points.back(), c.to.y) << c.name;
        EXPECT_EQ(path.current.x, c.to.x) << c.name;
        EXPECT_EQ(path.current.y, c.to.y) << c.name;
    }
}

TEST(PathArcs, HalfTurnFollowsTheCircle) {
    // From (0, 0) to (10, 0) with radii 1: the radii grow to 5, and the
    // positive sweep (clockwise with the y axis down) passes over the top.
    PathBuilder path;
    svg_path::move_to(path, 0, 0);
    svg_path::arc_to(path, 1, 1, 0, false, true, 10, 0);
    ASSERT_EQ(path.verbs.size(), 3u);
    const Point middle = end_of(path, 1);
    EXPECT_NEAR(middle.x, 5, 1e-4);
    EXPECT_NEAR(middle.y, -5, 1e-4);
    // The other sweep passes below.
    PathBuilder other;
    svg_path::move_to(other, 0, 0);
    svg_path::arc_to(other, 1, 1, 0, false, false, 10, 0);
    EXPECT_NEAR(end_of(other, 1).y, 5, 1e-4);
    // Every control point of a quarter of a circle of radius 5 lies at the
    // kappa distance along the tangent.
    const float k = 5 * 4.0f / 3 * std::tan(std::numbers::pi_v<float> / 8);
    EXPECT_NEAR(path.points[2], 0, 1e-4);  // first control: straight up from (0, 0)
    EXPECT_NEAR(path.points[3], -k, 1e-4);
}

TEST(PathArcs, LargeArcPicksTheOtherCentre) {
    // A radius-10 circle through (0, 0) and (10, 10): the small arc is a
    // quarter turn, the large one three quarters.
    for (const bool large : {false, true}) {
        PathBuilder path;
        svg_path::move_to(path, 0, 0);
        svg_path::arc_to(path, 10, 10, 0, large, true, 10, 10);
        EXPECT_EQ(path.verbs.size() - 1, large ? 3u : 1u);
    }
}

}  // namespace
}  // namespace vireolay
