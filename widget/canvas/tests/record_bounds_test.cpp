#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "widget/canvas/record_bounds.h"

namespace canvas {
namespace {

TEST(CanvasTransformBounds, Cases) {
    struct Case {
        RecordRect rect;
        RecordTransform t;
        RecordRect want;
    };
    const std::vector<Case> cases = {
        {{0, 0, 10, 10}, {0, 1, -1, 0, 0, 0}, {-10, 0, 10, 10}},  // a quarter turn about the origin
        {{1, 2, 3, 4}, {2, 0, 0, 3, 5, 6}, {7, 12, 6, 12}},
        {{0, 0, 10, 20}, {-1, 0, 0, 1, 0, 0}, {-10, 0, 10, 20}},
        {{0, 0, 2, 2}, {1, 0, 1, 1, 0, 0}, {0, 0, 4, 2}},  // a shear
    };
    for (const Case& c : cases) {
        const RecordRect r = transform_bounds(c.rect, c.t);
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.width, c.want.width);
        EXPECT_FLOAT_EQ(r.height, c.want.height);
    }
}

TEST(CanvasTransformBounds, TheIdentityGivesTheRectangleBackBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RecordRect r = transform_bounds({nan, -0.0f, 1e38f, nan}, {1, 0, 0, 1, 0, 0});
    EXPECT_TRUE(std::isnan(r.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(r.y), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(r.width, 1e38f);
    // Any other transform skips corners that are not numbers.
    const RecordRect moved = transform_bounds({nan, 0, 1, 1}, {1, 0, 0, 1, 1, 0});
    EXPECT_EQ(moved.x, 1e30f);
    EXPECT_EQ(moved.y, 1e30f);
    EXPECT_EQ(moved.width, -2e30f);
}

TEST(CanvasRecordHashing, FeedsLittleEndianBytes) {
    // FNV-1a over the bytes 01 00 00 00 equals feeding the u32 1.
    uint64_t by_bytes = record_hash::kFnvOffsetBasis;
    for (uint8_t b : {1, 0, 0, 0}) by_bytes = feed_byte(by_bytes, b);
    EXPECT_EQ(feed_u32(record_hash::kFnvOffsetBasis, 1), by_bytes);
    EXPECT_EQ(feed_f32(record_hash::kFnvOffsetBasis, 1.0f), feed_u32(record_hash::kFnvOffsetBasis, 0x3f800000u));
    EXPECT_EQ(feed_u64(record_hash::kFnvOffsetBasis, 0x0102030405060708u),
              feed_u32(feed_u32(record_hash::kFnvOffsetBasis, 0x05060708u), 0x01020304u));

    struct Pair {
        float a, b;
    };
    const std::vector<Pair> one = {{1, 2}};
    const std::vector<Pair> other = {{2, 1}};
    const uint64_t s = record_hash::kDisplayRecordsSeed;
    EXPECT_EQ(hash_pair_list<Pair>(s, one), feed_f32(feed_f32(feed_u64(s, 1), 1), 2));
    EXPECT_NE(hash_pair_list<Pair>(s, one), hash_pair_list<Pair>(s, other));
    EXPECT_EQ(hash_pair_list<Pair>(s, {}), feed_u64(s, 0));
}

}  // namespace
}  // namespace canvas
