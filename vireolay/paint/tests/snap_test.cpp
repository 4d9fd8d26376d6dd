#include <gtest/gtest.h>

#include "vireolay/paint/snap.h"

namespace vireolay {
namespace {

struct SnapCase {
    Rect in;
    float ratio;
    Rect out;
};

constexpr SnapCase kSnapCases[] = {
    {{0.5f, 0.5f, 10, 10}, 1, {1, 1, 10, 10}},            // halves round away from zero
    {{-0.5f, -1.5f, 1, 1}, 1, {-1, -2, 2, 1}},            // also below zero
    {{0.2f, 0.2f, 0.2f, 0.2f}, 1, {0, 0, 0, 0}},          // the whole box rounds away
    {{0.25f, 0.75f, 1.5f, 1.0f}, 2, {0.5f, 1, 1.5f, 1}},  // half pixels at ratio 2
    {{10.4f, 3.6f, 5.2f, 2.2f}, 1, {10, 4, 6, 2}},        // edges, not sizes, are rounded
    {{1.3f, 1.3f, 2, 2}, 0, {1, 1, 2, 2}},                // no ratio counts as 1
};

TEST(SnapTest, EdgesRoundToDevicePixels) {
    for (const SnapCase& c : kSnapCases) {
        const Rect r = paint::snap_rect(c.in, c.ratio);
        EXPECT_FLOAT_EQ(r.x, c.out.x);
        EXPECT_FLOAT_EQ(r.y, c.out.y);
        EXPECT_FLOAT_EQ(r.width, c.out.width);
        EXPECT_FLOAT_EQ(r.height, c.out.height);
    }
}

}  // namespace
}  // namespace vireolay
