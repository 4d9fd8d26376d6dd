/*
 * Feeds canvas commands into a path and compares the verbs and coordinates that come out. A table
 * row goes through check, which runs its JSON list on a fresh Fixture and reads the path from the
 * fixture's state. Results that need a tolerance, or the path's current and start points, are read
 * from separate fixtures. The last test calls apply_method directly on hand-built paths at or near
 * the coordinate limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "widget/canvas/tests/fixture.h"

namespace canvas {
namespace {

using testing::Fixture;

struct Case {
    std::string list;
    std::vector<uint8_t> verbs;
    std::vector<float> coords;  // empty: not compared
};

// Coordinates are compared exactly, so rows with rounded curve points leave coords empty. A row
// that expects an empty path does too, and there the verbs alone show that nothing was added.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Fixture f;
        f.run(c.list);
        EXPECT_EQ(f.state.path.verbs, c.verbs) << c.list;
        if (!c.coords.empty()) {
            EXPECT_EQ(f.state.path.coords, c.coords) << c.list;
        }
    }
}

// An argument that is not a number counts as 0: after a translation by 10, lineTo with "x" and 2
// ends at (0 + 10, 2). A lineTo after closePath gets its own kMove at the closed subpath's start,
// here (1, 1).
TEST(CanvasPathMethods, LinesCurvesAndClosing) {
    check({
        {R"([["c","lineTo",5,6]])", {kMove, kLine}, {5, 6, 5, 6}},
        {R"([["c","moveTo",1,1],["c","lineTo",5,1],["c","closePath"],["c","lineTo",3,3]])",
         {kMove, kLine, kClose, kMove, kLine},
         {1, 1, 5, 1, 1, 1, 3, 3}},
        {R"([["c","closePath"]])", {}, {}},
        {R"([["c","moveTo",0,0],["c","closePath"],["c","closePath"]])", {kMove, kClose}, {0, 0}},
        {R"([["c","quadraticCurveTo",1,2,3,4]])", {kMove, kQuad}, {1, 2, 1, 2, 3, 4}},
        {R"([["c","bezierCurveTo",1,2,3,4,5,6]])", {kMove, kCubic}, {1, 2, 1, 2, 3, 4, 5, 6}},
        {R"([["c","translate",10,0],["c","moveTo",1,1],["c","lineTo","x",2]])",
         {kMove, kLine},
         {11, 1, 10, 2}},
        {R"([["c","rect",1,2,3,4]])",
         {kMove, kLine, kLine, kLine, kClose},
         {1, 2, 4, 2, 4, 6, 1, 6}},
        {R"([["c","moveTo",1,1],["c","beginPath"],["c","lineTo",2,2]])",
         {kMove, kLine},
         {2, 2, 2, 2}},
        {R"([["c","nonsense",1,1]])", {}, {}},
    });
}

// A half circle takes two cubics in either direction, so the first three rows cannot tell the
// directions apart. Unlike arc, ellipse adds nothing for a negative radius; the text "-5" is not
// read as negative and still draws. With a current point, a kLine leads to the curve's start, (25,
// 0) in the last row.
TEST(CanvasPathMethods, ArcsAndEllipses) {
    check({
        {R"([["c","arc",0,0,10,0,3.141592653589793]])", {kMove, kCubic, kCubic}, {}},
        {R"([["c","arc",0,0,10,0,3.141592653589793,1]])", {kMove, kCubic, kCubic}, {}},
        {R"([["c","arc",0,0,10,0,3.141592653589793,"false"]])", {kMove, kCubic, kCubic}, {}},
        // A negative radius becomes 0: every point is the centre.
        {R"([["c","arc",3,4,-5,0,1]])", {kMove, kCubic}, {3, 4, 3, 4, 3, 4, 3, 4}},
        {R"([["c","ellipse",0,0,-5,5,0,0,1]])", {}, {}},
        {R"([["c","ellipse",0,0,5,-5,0,0,1]])", {}, {}},
        {R"([["c","ellipse",0,0,5,"-5",0,0,1]])", {kMove, kCubic}, {}},
        {R"([["c","moveTo",0,0],["c","ellipse",20,0,5,2,0,0,6.283185307179586]])",
         {kMove, kLine, kCubic, kCubic, kCubic, kCubic},
         {}},
    });
    // The anticlockwise flag takes the other way round.
    Fixture a, b;
    // From 0 to π/2 the short way is a kMove and one cubic. The other way sweeps 3π/2, which takes
    // three cubics and makes 4 verbs.
    a.run(R"([["c","arc",0,0,10,0,1.5707963267948966,0]])");
    b.run(R"([["c","arc",0,0,10,0,1.5707963267948966,"yes"]])");
    EXPECT_EQ(a.state.path.verbs.size(), 2u);
    EXPECT_EQ(b.state.path.verbs.size(), 4u);
}

// Without a current point arcTo just moves to its first point. An all-zero transform has no
// inverse, so the current point cannot be mapped back and nothing is added.
TEST(CanvasPathMethods, ArcTo) {
    check({
        {R"([["c","arcTo",1,2,3,4,5]])", {kMove}, {1, 2}},
        {R"([["c","moveTo",0,0],["c","arcTo",5,0,10,0,3]])",
         {kMove, kLine},
         {0, 0, 5, 0}},  // collinear
        {R"([["c","moveTo",0,0],["c","arcTo",5,0,5,5,0]])",
         {kMove, kLine},
         {0, 0, 5, 0}},  // radius 0
        {R"([["c","moveTo",0,0],["c","setTransform",0,0,0,0,0,0],["c","arcTo",5,0,5,5,2]])",
         {kMove},
         {0, 0}},
    });
    Fixture f;
    // The corner at (10, 0) is a right angle, so both tangent points lie one radius from it: (8,
    // 0) and (10, 2).
    f.run(R"([["c","moveTo",0,0],["c","arcTo",10,0,10,10,2]])");
    const CanvasPath& p = f.state.path;
    ASSERT_GE(p.verbs.size(), 4u);
    EXPECT_EQ(p.verbs[1], kLine);
    EXPECT_NEAR(p.coords[2], 8, 1e-5);  // the first tangent point
    EXPECT_NEAR(p.coords[3], 0, 1e-5);
    EXPECT_EQ(p.verbs.back(), kCubic);
    EXPECT_NEAR(p.current.x, 10, 1e-4);  // the second tangent point
    EXPECT_NEAR(p.current.y, 2, 1e-4);
    // Under a transform the current point is mapped back first.
    Fixture g;
    g.run(R"([["c","scale",2,2],["c","moveTo",0,0],["c","arcTo",10,0,10,10,2]])");
    EXPECT_NEAR(g.state.path.current.x, 20, 1e-4);
    EXPECT_NEAR(g.state.path.current.y, 4, 1e-4);
}

TEST(CanvasPathMethods, RoundRect) {
    Fixture f;
    // A width of -20 from x = 10 becomes x = -10 with width 20. The radius 100 shrinks until two
    // radii fit the shorter side: 20 / 2 = 10.
    f.run(R"([["c","roundRect",10,10,-20,30,100]])");
    const CanvasPath& p = f.state.path;
    EXPECT_EQ(p.verbs, (std::vector<uint8_t>{kMove, kLine, kCubic, kLine, kCubic, kLine, kCubic,
                                             kLine, kCubic, kClose}));
    EXPECT_EQ(p.coords[0], 0);  // (x + r, y) with x = -10 and r = 10
    EXPECT_EQ(p.coords[1], 10);
    EXPECT_EQ(p.coords[2], 0);  // width 20 leaves no straight top edge
    // The outline began at (0, 10), but the current point is left on the rectangle's corner.
    EXPECT_EQ(p.current, (Point{-10, 10}));
    EXPECT_EQ(p.has_current, 1);
    EXPECT_EQ(p.open, 0);
    check({
        {R"([["c","roundRect",0,0,20,20,[4,8]]])",
         {kMove, kLine, kCubic, kLine, kCubic, kLine, kCubic, kLine, kCubic, kClose},
         {}},
        {R"([["c","roundRect",0,0,20,20,"4"]])",
         {kMove, kLine, kLine, kLine, kClose},
         {0, 0, 20, 0, 20, 20, 0, 20}},
        {R"([["c","roundRect",0,0,20,20,-3]])", {kMove, kLine, kLine, kLine, kClose}, {}},
    });
    Fixture g;
    g.run(R"([["c","roundRect",0,0,20,20,[4,8]]])");
    EXPECT_EQ(g.state.path.coords[0], 4);
}

TEST(CanvasPathMethods, AddPathMapsThroughTheCurrentTransform) {
    Fixture f;
    // The stored points shift by (10, 20), so (1, 1) becomes (11, 21). An id that was never
    // stored, and a bare number in place of a reference, add nothing.
    f.run(
        R"([["pn",3,"M1 1 L2 2"],["c","moveTo",0,0],["c","translate",10,20],["c","addPath",{"p":3}],
              ["c","addPath",{"p":99}],["c","addPath",3]])");
    const CanvasPath& p = f.state.path;
    EXPECT_EQ(p.verbs, (std::vector<uint8_t>{kMove, kMove, kLine}));
    EXPECT_EQ(p.coords, (std::vector<float>{0, 0, 11, 21, 12, 22}));
    EXPECT_EQ(p.current, (Point{12, 22}));
    EXPECT_EQ(p.start, (Point{0, 0}));
    EXPECT_EQ(p.open, 1);
}

TEST(CanvasPathMethods, APathPastItsCoordinateLimitTakesNoMore) {
    CanvasPath p;
    p.verbs.assign(kMaxPathCoords / 2, kMove);
    p.coords.assign(kMaxPathCoords, 0);
    CanvasArg one;
    one.tag = CanvasArg::Number;
    one.number = 1;
    const CanvasArgs args = {one, one};
    apply_method(p, {}, kIdentity, kMoveTo, args);
    EXPECT_EQ(p.coords.size(), kMaxPathCoords);
    p.coords.pop_back();
    p.coords.pop_back();
    // The limit is tested before the method begins, not for each point: kMaxPathCoords - 2 plus
    // the rectangle's 8 coordinates ends 6 above it.
    apply_method(p, {}, kIdentity, kRect, args);  // starts below the limit: completes above it
    EXPECT_EQ(p.coords.size(), kMaxPathCoords + 6);

    std::map<int32_t, CanvasPath> stored;
    stored[1].coords.assign(10, 0);
    stored[1].verbs.assign(5, kMove);
    CanvasPath q;
    q.coords.assign(kMaxPathCoords - 12, 0);
    CanvasArg path_ref;
    path_ref.tag = CanvasArg::PathRef;
    path_ref.id = 1;
    const CanvasArgs ref = {path_ref};
    // addPath tests the total in advance: the first 10 coordinates fit, and the second call is
    // refused whole instead of being cut short.
    apply_method(q, stored, kIdentity, kAddPath, ref);
    EXPECT_EQ(q.coords.size(), kMaxPathCoords - 2);
    apply_method(q, stored, kIdentity, kAddPath, ref);
    EXPECT_EQ(q.coords.size(), kMaxPathCoords - 2);  // would pass 1048576
}

}  // namespace
}  // namespace canvas
