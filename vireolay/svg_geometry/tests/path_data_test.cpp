#include <gtest/gtest.h>

#include <string>

#include "vireolay/svg_geometry/path.h"

namespace vireolay {
namespace {

using V = PathVerb;

struct DataCase {
    std::string data;
    std::vector<PathVerb> verbs;
    std::vector<float> points;
};

void expect_parse(const DataCase& c) {
    PathBuilder path;
    svg_path::parse_data(path, c.data);
    EXPECT_EQ(path.verbs, c.verbs) << c.data;
    ASSERT_EQ(path.points.size(), c.points.size()) << c.data;
    for (size_t i = 0; i < c.points.size(); ++i)
        EXPECT_NEAR(path.points[i], c.points[i], 1e-4) << c.data << " @" << i;
}

TEST(PathData, CommandsAndRepetition) {
    const DataCase cases[] = {
        {"M 10 20 30 40 50 60", {V::Move, V::Line, V::Line}, {10, 20, 30, 40, 50, 60}},
        {"m 10 20 30 40", {V::Move, V::Line}, {10, 20, 40, 60}},
        {"M0,0L10-5", {V::Move, V::Line}, {0, 0, 10, -5}},
        {"M.5.5", {V::Move}, {0.5f, 0.5f}},
        {"M1 2 H 5 V 7 h 1 v -2",
         {V::Move, V::Line, V::Line, V::Line, V::Line},
         {1, 2, 5, 2, 5, 7, 6, 7, 6, 5}},
        {"M1 1 l 2 2 2 2", {V::Move, V::Line, V::Line}, {1, 1, 3, 3, 5, 5}},
        {"M0 0 C 1 2 3 4 5 6", {V::Move, V::Cubic}, {0, 0, 1, 2, 3, 4, 5, 6}},
        {"M1 1 c 1 2 3 4 5 6", {V::Move, V::Cubic}, {1, 1, 2, 3, 4, 5, 6, 7}},
        {"M0 0 Q 5 5 10 0", {V::Move, V::Quad}, {0, 0, 5, 5, 10, 0}},
        {"M0 0 L 10 0 10 10 Z", {V::Move, V::Line, V::Line, V::Close}, {0, 0, 10, 0, 10, 10}},
        // After a close the current point is the subpath's start.
        {"M5 5 L 10 5 z l 1 1", {V::Move, V::Line, V::Close, V::Line}, {5, 5, 10, 5, 6, 6}},
        {"M1 2 3 4e1", {V::Move, V::Line}, {1, 2, 3, 40}},
        {"", {}, {}},
    };
    for (const DataCase& c : cases) expect_parse(c);
}

TEST(PathData, ErrorsKeepWhatCameBefore) {
    const DataCase cases[] = {
        {"M 10 20 30", {V::Move}, {10, 20}},  // the implicit line lacks its y
        {"L 10 10", {}, {}},                  // must begin with a move
        {"10 10", {}, {}},                    // nothing to repeat
        {"M0 0 L10 0 Z 5 5", {V::Move, V::Line, V::Close}, {0, 0, 10, 0}},
        {"M0 0 L10 0 X 5 5", {V::Move, V::Line}, {0, 0, 10, 0}},
        {"M0 0 L1e", {V::Move}, {0, 0}},               // "e" is no number for the y
        {"M0 0 A 5 5 0 2 1 10 0", {V::Move}, {0, 0}},  // a flag must be 0 or 1
        {"M0 0 A 5 5 0 1", {V::Move}, {0, 0}},         // the text ends in the flags
        {"M0 0 C 1 2 3 4 5", {V::Move}, {0, 0}},       // nothing of a short curve
        {std::string("M0 0 L5 5\0L9 9", 14), {V::Move, V::Line}, {0, 0, 5, 5}},
        {std::string("\0M1 1", 5), {}, {}},
        {"M 1 1 L - 2", {V::Move}, {1, 1}},
    };
    for (const DataCase& c : cases) expect_parse(c);
}

TEST(PathData, SmoothCurvesReflectOnlyAfterTheirKind) {
    // Without a cubic before it, S takes the current point as first control.
    expect_parse({"M0 0 S 10 10 20 0", {V::Move, V::Cubic}, {0, 0, 0, 0, 10, 10, 20, 0}});
    expect_parse({"M0 0 C 0 -10 10 -10 10 0 S 20 10 20 0",
                  {V::Move, V::Cubic, V::Cubic},
                  {0, 0, 0, -10, 10, -10, 10, 0, 10, 10, 20, 10, 20, 0}});
    // T reflects the last quad's control, and chains of T go on reflecting.
    expect_parse({"M0 0 Q 5 -5 10 0 T 20 0 T 30 0",
                  {V::Move, V::Quad, V::Quad, V::Quad},
                  {0, 0, 5, -5, 10, 0, 15, 5, 20, 0, 25, -5, 30, 0}});
    expect_parse({"M0 0 L 10 0 T 20 0", {V::Move, V::Line, V::Quad}, {0, 0, 10, 0, 10, 0, 20, 0}});
    // A quad before S, or an arc, is no cubic to reflect.
    expect_parse({"M0 0 Q 5 5 10 0 S 15 5 20 0",
                  {V::Move, V::Quad, V::Cubic},
                  {0, 0, 5, 5, 10, 0, 10, 0, 15, 5, 20, 0}});
    PathBuilder arc;
    svg_path::parse_data(arc, "M0 0 A 5 5 0 0 1 10 0 S 15 5 20 0");
    ASSERT_GE(arc.verbs.size(), 3u);
    EXPECT_EQ(arc.verbs.back(), V::Cubic);
    const size_t n = arc.points.size();
    EXPECT_FLOAT_EQ(arc.points[n - 6], 10);  // the first control is the current point
    EXPECT_FLOAT_EQ(arc.points[n - 5], 0);
}

TEST(PathData, ArcFlagsNeedNoSeparator) {
    PathBuilder path;
    svg_path::parse_data(path, "M0 0 a5 5 0 1110 10");
    ASSERT_GE(path.verbs.size(), 2u);
    EXPECT_FLOAT_EQ(path.current.x, 10);
    EXPECT_FLOAT_EQ(path.current.y, 10);
    EXPECT_EQ(path.last_command, 'A');
    // A relative arc's radii are not offset by the current point.
    PathBuilder rel;
    svg_path::parse_data(rel, "M100 100 a 0 5 0 0 1 10 0");
    EXPECT_EQ(rel.verbs, (std::vector<PathVerb>{V::Move, V::Line}));
    EXPECT_FLOAT_EQ(rel.points[2], 110);
}

TEST(PathData, LastCommandIsTheLastWholeOne) {
    PathBuilder path;
    svg_path::parse_data(path, "M0 0 L 1 1 Q 2 2");
    EXPECT_EQ(path.last_command, 'L');
    svg_path::parse_data(path, "M0 0 h 5 v");
    EXPECT_EQ(path.last_command, 'H');
}

}  // namespace
}  // namespace vireolay
