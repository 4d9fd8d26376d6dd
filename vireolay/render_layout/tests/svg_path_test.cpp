#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vireolay/render_layout/svg_path.h"

namespace vireolay {
namespace {

// A path of verbs given by their values and the points they take.
PathBuilder path_of(std::initializer_list<uint8_t> verbs, std::vector<float> points) {
    PathBuilder path;
    for (const uint8_t v : verbs) path.verbs.push_back(static_cast<PathVerb>(v));
    path.points = std::move(points);
    return path;
}

TEST(SvgPathLength, PointsAlongALine) {
    const PathBuilder path = path_of({0, 1}, {10, 10, 10, 30});
    struct Case {
        float distance;
        bool valid;
        float x, y;
    };
    const Case cases[] = {
        {5, true, 10, 15},  {0, true, 10, 10},
        {25, true, 10, 30}, {20, true, 10, 30},
        {-1, false, 0, 0},  {std::numeric_limits<float>::quiet_NaN(), false, 0, 0},
    };
    for (const Case& c : cases) {
        const PathPoint p = render_layout::point_at_length(path, c.distance);
        EXPECT_FLOAT_EQ(p.length, 20) << c.distance;
        EXPECT_EQ(p.valid, c.valid) << c.distance;
        EXPECT_FLOAT_EQ(p.x, c.x) << c.distance;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.distance;
    }
}

TEST(SvgPathLength, ClosedSquareAndSubpaths) {
    const PathBuilder square = path_of({0, 1, 1, 1, 4}, {0, 0, 10, 0, 10, 10, 0, 10});
    const PathPoint p = render_layout::point_at_length(square, 35);
    EXPECT_FLOAT_EQ(p.length, 40);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 5);
    // A second move starts a new subpath without adding length; a distance
    // reached exactly there is the move's point.
    const PathBuilder two = path_of({0, 1, 0, 1}, {0, 0, 10, 0, 50, 50, 50, 60});
    const PathPoint q = render_layout::point_at_length(two, 10);
    EXPECT_FLOAT_EQ(q.length, 20);
    EXPECT_FLOAT_EQ(q.x, 10);
    const PathPoint r = render_layout::point_at_length(two, 15);
    EXPECT_FLOAT_EQ(r.x, 50);
    EXPECT_FLOAT_EQ(r.y, 55);
}

TEST(SvgPathLength, CurvesAreChords) {
    // A cubic whose controls lie on the chord is a straight line: exactly
    // its length.
    const PathBuilder straight = path_of({0, 3}, {0, 0, 10, 0, 20, 0, 30, 0});
    EXPECT_NEAR(render_layout::point_at_length(straight, 0).length, 30, 1e-4);
    // A quarter circle by a cubic: the chords stay just under the arc.
    const float k = 0.5522847f * 100;
    const PathBuilder arc = path_of({0, 3}, {100, 0, 100, k, k, 100, 0, 100});
    const float length = render_layout::point_at_length(arc, 0).length;
    EXPECT_LT(length, 157.08f + 0.05f);
    EXPECT_GT(length, 157.0f);
    // The quadratic's midpoint at half its (symmetric) length.
    const PathBuilder quad = path_of({0, 2}, {0, 0, 50, 100, 100, 0});
    const PathPoint mid =
        render_layout::point_at_length(quad, render_layout::point_at_length(quad, 0).length / 2);
    EXPECT_NEAR(mid.x, 50, 0.5);
    EXPECT_NEAR(mid.y, 50, 0.5);
}

TEST(SvgPathLength, EmptyPath) {
    const PathPoint p = render_layout::point_at_length(PathBuilder{}, 0);
    EXPECT_FLOAT_EQ(p.length, 0);
    EXPECT_TRUE(p.valid);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST(SvgPathLengthDeath, MissingPointsStop) {
    const PathBuilder short_path = path_of({0, 3}, {0, 0, 1, 1});
    EXPECT_DEATH(render_layout::point_at_length(short_path, 1), "a point for every command");
}

}  // namespace
}  // namespace vireolay
