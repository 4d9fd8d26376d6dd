#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/canvas/path_data.h"

namespace canvas {
namespace {

CanvasPath parse(std::string_view text) {
    CanvasPath p;
    parse_path_data(text, p);
    return p;
}

TEST(CanvasPathData, Grammar) {
    struct Case {
        std::string text;
        std::vector<uint8_t> verbs;
        std::vector<float> coords;
    };
    const std::vector<Case> cases = {
        {"M10 10 L20 20", {kMove, kLine}, {10, 10, 20, 20}},
        {"M10,10L20,20", {kMove, kLine}, {10, 10, 20, 20}},
        {"10 10 20 20", {kMove, kLine}, {10, 10, 20, 20}},
        {"m 5 5 10 0", {kMove, kLine}, {5, 5, 15, 5}},
        {"M0 0 L10 0 X 5 5", {kMove, kLine}, {0, 0, 10, 0}},
        {"M0 0 L10", {kMove}, {0, 0}},
        {"M0 0 Z 5 5", {kMove, kClose}, {0, 0}},
        {"L5 5", {kMove, kLine}, {0, 0, 5, 5}},
        {"M0 0 A 10 10 0 0 1 0 0", {kMove, kLine}, {0, 0, 0, 0}},
        {"M0 0 A 0 5 0 0 1 10 0", {kMove, kLine}, {0, 0, 10, 0}},
        {"M10-5", {kMove}, {10, -5}},
        {"M1.5.5", {kMove}, {1.5f, 0.5f}},
        {"M2e-3 1E2", {kMove}, {0.002f, 100}},
        {"M1+2 3", {}, {}},  // 1+2 is one token that is no number
        {"M1 2 H5 V7 h-1 v-1", {kMove, kLine, kLine, kLine, kLine}, {1, 2, 5, 2, 5, 7, 4, 7, 4, 6}},
        {"M1 1 l1 1 1 1", {kMove, kLine, kLine}, {1, 1, 2, 2, 3, 3}},
        {"M0 0 Q5 5 10 0 T20 0", {kMove, kQuad, kQuad}, {0, 0, 5, 5, 10, 0, 15, -5, 20, 0}},
        {"M0 0 C0 5 5 5 5 0 T 10 0", {kMove, kCubic, kQuad}, {0, 0, 0, 5, 5, 5, 5, 0, 5, 0, 10, 0}},
        {"M0 0 Q5 5 10 0 S 20 0 25 0",
         {kMove, kQuad, kCubic},
         {0, 0, 5, 5, 10, 0, 10, 0, 20, 0, 25, 0}},
        {"M0 0 C0 5 5 5 10 0 S 20 0 25 0",
         {kMove, kCubic, kCubic},
         {0, 0, 0, 5, 5, 5, 10, 0, 15, -5, 20, 0, 25, 0}},
        {"M0 0 L5 0 Z L1 1", {kMove, kLine, kClose, kMove, kLine}, {0, 0, 5, 0, 0, 0, 1, 1}},
        {"M0 0 z m1 1", {kMove, kClose, kMove}, {0, 0, 1, 1}},
        {"", {}, {}},
        {"M", {}, {}},
        {"M 1 e", {}, {}},
        {"M0 0 Z Z", {kMove, kClose}, {0, 0}},
    };
    for (const Case& c : cases) {
        const CanvasPath p = parse(c.text);
        EXPECT_EQ(p.verbs, c.verbs) << c.text;
        EXPECT_EQ(p.coords, c.coords) << c.text;
    }
}

TEST(CanvasPathData, ArcsSplitIntoAtMostFourCubics) {
    const CanvasPath half = parse("M0 0 A5 5 0 0 1 10 0");
    EXPECT_EQ(half.verbs, (std::vector<uint8_t>{kMove, kCubic, kCubic}));
    ASSERT_EQ(half.coords.size(), 14u);
    EXPECT_NEAR(half.coords[6], 5,
                1e-5);  // the top of the half circle: sweep set goes through y = -5
    EXPECT_NEAR(half.coords[7], -5, 1e-5);
    EXPECT_NEAR(half.coords[12], 10, 1e-5);
    EXPECT_NEAR(half.coords[13], 0, 1e-5);

    const CanvasPath large = parse("M0 0 A5 5 0 1 0 0 1");
    size_t cubics = 0;
    for (uint8_t v : large.verbs) cubics += v == kCubic;
    EXPECT_GE(cubics, 3u);
    EXPECT_LE(cubics, 4u);
    EXPECT_NEAR(large.coords[large.coords.size() - 2], 0, 1e-4);
    EXPECT_NEAR(large.coords.back(), 1, 1e-4);

    // Radii too small are scaled up until the end point is reached.
    const CanvasPath small = parse("M0 0 A1 1 0 0 0 10 0 l1 0");
    ASSERT_GE(small.coords.size(), 4u);
    EXPECT_NEAR(small.coords[small.coords.size() - 4], 10, 1e-4);
    EXPECT_NEAR(small.coords.back(), 0, 1e-4);  // the line is relative to the arc's end
    EXPECT_NEAR(small.coords[small.coords.size() - 2], 11, 1e-4);
}

}  // namespace
}  // namespace canvas
