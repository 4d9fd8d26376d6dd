/*
 * Builds paths with the low-level functions, without command lists, and compares what they store
 * and what is computed from it. The builders work on one CanvasPath: verbs and mapped coordinates
 * grow together, while the current point and the flags settle how the next call begins.
 * Flattening, hit tests and transformed then read such a path; icon mapping and solid fills are
 * tested apart from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "widget/canvas/path.h"

namespace canvas {
namespace {

constexpr double kPi = std::numbers::pi;

size_t count(const CanvasPath& p, uint8_t verb) {
    size_t n = 0;
    for (uint8_t v : p.verbs) n += v == verb;
    return n;
}

TEST(CanvasPathBuilding, LineOnAnEmptyPathStartsWithAMoveToTheSamePoint) {
    CanvasPath p;
    line_to(p, kIdentity, 3, 4);
    EXPECT_EQ(p.verbs, (std::vector<uint8_t>{kMove, kLine}));
    EXPECT_EQ(p.coords, (std::vector<float>{3, 4, 3, 4}));
    EXPECT_EQ(p.open, 1);
    EXPECT_EQ(p.has_current, 1);
}

// The transform maps x to 2x + 10 and y to 3y + 20, so (1, 1) is stored as (12, 23). The start and
// current points are kept in mapped form as well.
TEST(CanvasPathBuilding, PointsAreMappedThroughTheTransform) {
    CanvasPath p;
    const Transform t = {2, 0, 0, 3, 10, 20};
    move_to(p, t, 1, 1);
    line_to(p, t, 2, 0);
    EXPECT_EQ(p.coords, (std::vector<float>{12, 23, 14, 20}));
    EXPECT_EQ(p.start, (Point{12, 23}));
    EXPECT_EQ(p.current, (Point{14, 20}));
}

TEST(CanvasPathBuilding, ALineAfterACloseStartsAtTheClosingPoint) {
    CanvasPath p;
    move_to(p, kIdentity, 1, 1);
    line_to(p, kIdentity, 5, 1);
    close(p);
    EXPECT_EQ(p.current, (Point{1, 1}));
    EXPECT_EQ(p.open, 0);
    EXPECT_EQ(p.has_current, 1);
    // The new subpath starts from the stored point, not a mapped one.
    line_to(p, {2, 0, 0, 2, 0, 0}, 4, 4);
    EXPECT_EQ(p.verbs, (std::vector<uint8_t>{kMove, kLine, kClose, kMove, kLine}));
    EXPECT_EQ(p.coords, (std::vector<float>{1, 1, 5, 1, 1, 1, 8, 8}));
    close(p);
    close(p);  // nothing open: nothing appended
    EXPECT_EQ(count(p, kClose), 2u);
}

TEST(CanvasArc, SweepsAndSegmentCounts) {
    struct Case {
        double start, end;
        bool anticlockwise;
        size_t cubics;
        double end_angle;  // where the last point lies
    };
    // A sweep takes one cubic for each quarter turn. From 0 to -π/2 with the flag off, the angle
    // wraps round to 3π/2 and takes three. From 0 to 4π it stops at a full turn, but with the flag
    // on it is reduced to 0 and leaves the bare kMove.
    const std::vector<Case> cases = {
        {0, 2 * kPi, false, 4, 0},         {0, 4 * kPi, false, 4, 0},  // clamped to a full turn
        {0, 4 * kPi, true, 0, 0},                                      // the remainder is 0
        {0, -kPi / 2, false, 3, -kPi / 2},                             // sweeps 3π/2
        {0, kPi / 2, true, 3, kPi / 2},    {0, -5 * kPi, true, 4, 0},
        {0, kPi, false, 2, kPi},           {1, 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        CanvasPath p;
        arc(p, kIdentity, 0, 0, 10, 10, 0, c.start, c.end, c.anticlockwise);
        EXPECT_EQ(p.verbs[0], kMove);
        EXPECT_EQ(count(p, kCubic), c.cubics) << c.start << " " << c.end;
        EXPECT_NEAR(p.current.x, 10 * std::cos(c.end_angle), 1e-4) << c.start << " " << c.end;
        EXPECT_NEAR(p.current.y, 10 * std::sin(c.end_angle), 1e-4) << c.start << " " << c.end;
    }
}

TEST(CanvasArc, JoinsAnOpenPathWithALineAndStopsOnANonFiniteSweep) {
    CanvasPath p;
    move_to(p, kIdentity, 0, 0);
    // The arc starts at angle π, which is (20 - 5, 0), so the joining line ends at x = 15.
    arc(p, kIdentity, 20, 0, 5, 5, 0, kPi, 2 * kPi, false);
    EXPECT_EQ(p.verbs, (std::vector<uint8_t>{kMove, kLine, kCubic, kCubic}));
    EXPECT_NEAR(p.coords[2], 15, 1e-5);
    CanvasPath q;
    // The start point is stored before the sweep stops the call, so a NaN end angle still leaves a
    // kMove.
    arc(q, kIdentity, 0, 0, 5, 5, 0, 0, std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ(q.verbs, (std::vector<uint8_t>{kMove}));
}

TEST(CanvasArc, RotatedEllipseStartsOnItsRotatedAxis) {
    CanvasPath p;
    // The rotation takes the start (10, 0) to (0, 10), and the end, (0, 5) on the short axis, to
    // (-5, 0).
    arc(p, kIdentity, 0, 0, 10, 5, kPi / 2, 0, kPi / 2, false);
    EXPECT_NEAR(p.coords[0], 0, 1e-5);
    EXPECT_NEAR(p.coords[1], 10, 1e-5);
    EXPECT_NEAR(p.current.x, -5, 1e-5);
    EXPECT_NEAR(p.current.y, 0, 1e-5);
}

TEST(CanvasQuarterArc, EndsAQuarterTurnOn) {
    CanvasPath p;
    move_to(p, kIdentity, 10, 0);
    // quarter_arc adds just the cubic and relies on the path already standing at its start: 2
    // coordinates from the move plus 6 make 8.
    quarter_arc(p, kIdentity, 0, 0, 10, 0);
    ASSERT_EQ(p.coords.size(), 8u);
    EXPECT_NEAR(p.coords[2], 10, 1e-5);
    EXPECT_NEAR(p.coords[3], 10 * kKappa, 1e-5);
    EXPECT_NEAR(p.coords[6], 0, 1e-5);
    EXPECT_NEAR(p.coords[7], 10, 1e-5);
}

TEST(CanvasFlatten, CurvesBecomeSixteenPointsAndTruncatedVerbsAreDropped) {
    CanvasPath p;
    move_to(p, kIdentity, 0, 0);
    quad_to(p, kIdentity, 5, 5, 10, 0);
    cubic_to(p, kIdentity, 10, 5, 20, 5, 20, 0);
    close(p);
    line_to(p, kIdentity, 3, 3);
    // A cubic needs 6 coordinates and gets 4. Flattening must not read past the end, and the two
    // points already in that subpath survive.
    p.verbs.push_back(kCubic);
    p.coords.insert(p.coords.end(), {1, 2, 3, 4});  // a cubic without its end
    const std::vector<Polyline> lines = flatten_path(p);
    ASSERT_EQ(lines.size(), 2u);
    // start, 16 + 16 curve points, the closing point, then the new subpath.
    EXPECT_EQ(lines[0].size(), 34u);
    EXPECT_EQ(lines[0].back().x, 0);
    EXPECT_EQ(lines[1].size(), 2u);
    EXPECT_EQ(lines[1].back().x, 3);
}

TEST(CanvasHitTests, StrokeSeesOnlyTheDrawnSegments) {
    CanvasPath square;
    move_to(square, kIdentity, 0, 0);
    line_to(square, kIdentity, 10, 0);
    line_to(square, kIdentity, 10, 10);
    line_to(square, kIdentity, 0, 10);
    EXPECT_TRUE(path_contains_point(square, 0, 5, 5));  // the closing edge is implied
    // The reach is inclusive: a point 0.5 away counts at a reach of 0.5. Beyond the end of a
    // segment the distance is taken to its end point, so (10.3, 10.3) is about 0.42 from the
    // corner and counts.
    EXPECT_TRUE(stroke_contains_point(square, 5, 0, 0.5));
    EXPECT_TRUE(stroke_contains_point(square, 5, 0.5, 0.5));
    EXPECT_FALSE(stroke_contains_point(square, 5, 0.6, 0.5));
    EXPECT_FALSE(stroke_contains_point(square, 0, 5, 0.5));       // the left side was never drawn
    EXPECT_TRUE(stroke_contains_point(square, 10.3, 10.3, 0.5));  // near the corner point
    CanvasPath dot;
    move_to(dot, kIdentity, 1, 1);
    // A lone kMove has no segment, so even a reach of 5 finds nothing. Once a line of length 0 is
    // added, (1, 2) is exactly 1 away.
    EXPECT_FALSE(stroke_contains_point(dot, 1, 1, 5));
    line_to(dot, kIdentity, 1, 1);  // a segment of length 0
    EXPECT_TRUE(stroke_contains_point(dot, 1, 2, 1));
}

// A side counts when the y of one end is less than or equal to the point's and the y of the other
// is greater. At y = 0 the sides running from 0 to 10 count; at y = 10 they do not, so squares
// stacked edge to edge do not both claim the shared line.
TEST(CanvasHitTests, HorizontalEdgesCountByTheLowerOrEqualRule) {
    const CanvasPath square = rect_path(kIdentity, 0, 0, 10, 10);
    EXPECT_TRUE(path_contains_point(square, 0, 5, 0));
    EXPECT_FALSE(path_contains_point(square, 0, 5, 10));
}

TEST(CanvasTransformed, MapsEveryPointAndKeepsTheFlags) {
    CanvasPath p;
    move_to(p, kIdentity, 1, 2);
    line_to(p, kIdentity, 3, 4);
    const CanvasPath q = transformed(p, {1, 0, 0, 1, 10, 100});
    EXPECT_EQ(q.coords, (std::vector<float>{11, 102, 13, 104}));
    EXPECT_EQ(q.verbs, p.verbs);
    EXPECT_EQ(q.current, (Point{13, 104}));
    EXPECT_EQ(q.open, 1);
}

TEST(CanvasIcon, DesignPointsScaleIntoTheDestination) {
    // The point 24 is halfway across the source width of 48, so it lands halfway across the
    // destination width of 96, at 10 + 48.
    const IconMapping m{10, 20, 96, 48, 48, 48, 0, 0, 48, 48};
    const FlatPoint p = icon_point(m, 24, 24);
    EXPECT_DOUBLE_EQ(p.x, 10 + 48);
    EXPECT_DOUBLE_EQ(p.y, 20 + 24);
    // A source rectangle offset by half the source moves the picture left.
    const IconMapping half{0, 0, 48, 48, 48, 48, 24, 0, 24, 48};
    // Here x maps as (x - 24) / 24 × 48, so the right half of the source fills the whole
    // destination.
    EXPECT_DOUBLE_EQ(icon_point(half, 24, 0).x, 0);
    EXPECT_DOUBLE_EQ(icon_point(half, 48, 0).x, 48);
}

TEST(CanvasSolidFill, SharesTheClipAndPaintsTheColour) {
    DrawingState d;
    d.global_alpha = 0.25f;
    const SharedClip clip = std::make_shared<const ClipList>(ClipList(1));
    DrawRecords out;
    // The clip is compared by pointer below, which proves that the record shares the list instead
    // of copying it. The alpha of 0.25 travels beside the colour and is not multiplied into it.
    push_solid_fill(clip, out, d, {kMove, kLine}, {0, 0, 1, 1}, 0x22888888);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, RecordKind::Fill);
    EXPECT_EQ(out[0].clip.get(), clip.get());
    EXPECT_EQ(out[0].color, 0x22888888u);
    EXPECT_EQ(out[0].paint_kind, 0);
    EXPECT_EQ(out[0].global_alpha, 0.25f);
    EXPECT_EQ(out[0].coords.size(), 4u);
}

}  // namespace
}  // namespace canvas
