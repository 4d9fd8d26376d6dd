/*
 * Pins down the numbers used to compare display records and to bound what they paint. The first
 * half covers the building blocks: mapping a rectangle through a transform, and feeding integers,
 * floats and pairs into a running hash. The second half applies them to whole records: hash_into
 * chains one record onto a seed, hashing_of exposes a list of records to the list hash, and
 * ink_bounds gives the padded area of a record by its kind. Hashes are compared with each other,
 * not with stored constants.
 */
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
    // A transform {a, b, c, d, e, f} maps x to ax + cy + e and y to bx + dy + f. The result is the
    // box around the four mapped corners, so the shear, where x becomes x + y, widens 2 to 4.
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
    // Mapping the corners would not keep a NaN, so the identity has to bypass that arithmetic. The
    // sign of -0.0f is compared as bits, because -0.0f == 0.0f.
    const RecordRect r = transform_bounds({nan, -0.0f, 1e38f, nan}, {1, 0, 0, 1, 0, 0});
    EXPECT_TRUE(std::isnan(r.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(r.y), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(r.width, 1e38f);
    // Any other transform skips corners that are not numbers.
    const RecordRect moved = transform_bounds({nan, 0, 1, 1}, {1, 0, 0, 1, 1, 0});
    // Since 0 × NaN is NaN, y is lost in all four corners along with x. The minimum and maximum
    // stay at their starting values, 1e30 and -1e30, which leaves a negative width.
    EXPECT_EQ(moved.x, 1e30f);
    EXPECT_EQ(moved.y, 1e30f);
    EXPECT_EQ(moved.width, -2e30f);
}

TEST(CanvasRecordHashing, FeedsLittleEndianBytes) {
    // FNV-1a over the bytes 01 00 00 00 equals feeding the u32 1.
    uint64_t by_bytes = record_hash::kFnvOffsetBasis;
    for (uint8_t b : {1, 0, 0, 0}) by_bytes = feed_byte(by_bytes, b);
    EXPECT_EQ(feed_u32(record_hash::kFnvOffsetBasis, 1), by_bytes);
    EXPECT_EQ(feed_f32(record_hash::kFnvOffsetBasis, 1.0f),
              feed_u32(record_hash::kFnvOffsetBasis, 0x3f800000u));
    // The low half goes in first, as it does when the eight bytes are fed in little-endian order.
    EXPECT_EQ(feed_u64(record_hash::kFnvOffsetBasis, 0x0102030405060708u),
              feed_u32(feed_u32(record_hash::kFnvOffsetBasis, 0x05060708u), 0x01020304u));

    struct Pair {
        float a, b;
    };
    const std::vector<Pair> one = {{1, 2}};
    const std::vector<Pair> other = {{2, 1}};
    const uint64_t s = record_hash::kDisplayRecordsSeed;
    // The element count is fed as a u64 ahead of the values, so an empty list still changes the
    // hash, and order matters within a pair.
    EXPECT_EQ(hash_pair_list<Pair>(s, one), feed_f32(feed_f32(feed_u64(s, 1), 1), 2));
    EXPECT_NE(hash_pair_list<Pair>(s, one), hash_pair_list<Pair>(s, other));
    EXPECT_EQ(hash_pair_list<Pair>(s, {}), feed_u64(s, 0));
}

}  // namespace
}  // namespace canvas

namespace canvas {
namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;

// Fills the text, the stops, the shape and the filters, because the changes below index into them:
// text[4], stops[0] and points[3] must exist.
DisplayRecord sample() {
    DisplayRecord r(DisplayRecordKind::Text);
    r.rect = {1, 2, 30, 12};
    r.text = "hello";
    r.font = 4;
    r.color = {10, 20, 30, 255};
    r.stops = {{0.5f, 1, 2, 3, 4}};
    auto shape =
        document::PathShape::from_path(std::vector<uint8_t>{0, 1}, std::vector<float>{0, 0, 5, 5});
    r.shape = std::make_shared<const document::PathShape>(shape);
    r.filters = std::make_shared<const document::FilterChain>(
        document::FilterChain{document::FilterStep{2, 0, 0, {}, 9}});
    return r;
}

TEST(CanvasRecordHash, EqualRecordsHashEquallyAndEveryFieldCounts) {
    const uint64_t seed = record_hash::kDisplayRecordsSeed;
    const DisplayRecord a = sample();
    const DisplayRecord b = document::clone_record(a);
    EXPECT_EQ(hash_into(seed, a), hash_into(seed, b));
    // Equal shapes stored apart hash equally too.
    DisplayRecord c = document::clone_record(a);
    // The new pointer holds an equal shape, so the hash has to follow the contents and not the
    // address.
    c.shape = std::make_shared<const document::PathShape>(*a.shape);
    EXPECT_EQ(hash_into(seed, a), hash_into(seed, c));

    using Change = void (*)(DisplayRecord&);
    // Each change alters one thing in a fresh clone, so a field left out of hash_into fails under
    // its own name. A field added to DisplayRecord needs a row here, as nothing else in this test
    // would notice it.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"one byte of the text", [](DisplayRecord& r) { r.text[4] = 'p'; }},
        {"the kind", [](DisplayRecord& r) { r.kind = DisplayRecordKind::FillRect; }},
        {"the tag", [](DisplayRecord& r) { r.tag = 1; }},
        {"the rectangle", [](DisplayRecord& r) { r.rect.height = 13; }},
        {"a radius", [](DisplayRecord& r) { r.radii.bottom_left_y = 1; }},
        {"the clip", [](DisplayRecord& r) { r.clip.x = 1; }},
        {"the clipped flag", [](DisplayRecord& r) { r.clipped = 1; }},
        {"the colour", [](DisplayRecord& r) { r.color.a = 254; }},
        {"the line width", [](DisplayRecord& r) { r.line_width = 2; }},
        {"the font", [](DisplayRecord& r) { r.font = 5; }},
        {"a value", [](DisplayRecord& r) { r.value1 = 3; }},
        {"the image", [](DisplayRecord& r) { r.image_id = 3; }},
        {"the canvas", [](DisplayRecord& r) { r.canvas_id = 3; }},
        {"the geometry", [](DisplayRecord& r) { r.geometry[3] = 1; }},
        {"a stop", [](DisplayRecord& r) { r.stops[0].a = 5; }},
        {"the opacity", [](DisplayRecord& r) { r.opacity = 0.5f; }},
        {"the transform", [](DisplayRecord& r) { r.transform[5] = 1; }},
        {"the hidden flag", [](DisplayRecord& r) { r.hidden = 1; }},
        {"the inset flag", [](DisplayRecord& r) { r.inset = 1; }},
        {"the filter chain",
         [](DisplayRecord& r) {
             // The record points to a const chain, so the change installs a new one instead of
             // editing in place. The shape rows copy, edit and replace for the same reason.
             r.filters = std::make_shared<const document::FilterChain>(
                 document::FilterChain{document::FilterStep{3, 0, 0, {}, 9}});
         }},
        {"no filter chain", [](DisplayRecord& r) { r.filters.reset(); }},
        {"a shape point",
         [](DisplayRecord& r) {
             auto s = *r.shape;
             s.points[3] = 6;
             r.shape = std::make_shared<const document::PathShape>(s);
         }},
        {"the shape's stroke",
         [](DisplayRecord& r) {
             auto s = *r.shape;
             s.stroke = 1;
             r.shape = std::make_shared<const document::PathShape>(s);
         }},
        {"the shape's dash",
         [](DisplayRecord& r) {
             auto s = *r.shape;
             s.dash = {1, 2};
             r.shape = std::make_shared<const document::PathShape>(s);
         }},
        {"the shape's stroke stops",
         [](DisplayRecord& r) {
             auto s = *r.shape;
             s.stroke_stops = {{}};
             r.shape = std::make_shared<const document::PathShape>(s);
         }},
    };
    for (const auto& [what, change] : changes) {
        DisplayRecord d = document::clone_record(a);
        change(d);
        EXPECT_NE(hash_into(seed, a), hash_into(seed, d)) << what;
    }
}

TEST(CanvasRecordHash, FeedsTheListHashWithImagesAndCanvases) {
    std::vector<DisplayRecord> list;
    list.push_back(sample());
    list.emplace_back(DisplayRecordKind::Image);
    list.back().image_id = 7;
    list.emplace_back(DisplayRecordKind::Image);
    list.back().canvas_id = 9;
    // The handle is what ties a record to outside content: 0 for the text, the image id 7 for the
    // second record and the canvas id 9 for the third.
    const record_hash::DisplayRecordHashing h = hashing_of(list);
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.handle_of(h.context, 0), 0u);
    EXPECT_EQ(h.handle_of(h.context, 1), 7u);
    EXPECT_EQ(h.handle_of(h.context, 2), 9u);
    EXPECT_EQ(h.content_hash(h.context, 0, 5), hash_into(5, list[0]));
    // The pair gives canvas 9 the content value 1. With 2 the records themselves are unchanged,
    // yet the hash must differ, or a redrawn canvas would look the same as before.
    const uint64_t before = record_hash::hash_display_records(h, {{9, 1}});
    EXPECT_NE(before,
              record_hash::hash_display_records(h, {{9, 2}}));  // the canvas's content counts
}

TEST(CanvasInkBounds, ByKind) {
    struct Case {
        DisplayRecordKind kind;
        RecordRect want;
    };
    const RecordRect r{10, 20, 30, 8};
    // Plain kinds grow by 1 on each side: {10, 20, 30, 8} becomes {9, 19, 32, 10}. Strokes grow by
    // half the line width plus 1, here 4 / 2 + 1 = 3. The line width is set on each record, so the
    // fill rows also show that it is ignored there. Clip and pop records paint nothing and give an
    // empty rectangle.
    const std::vector<Case> cases = {
        {DisplayRecordKind::FillRect, {9, 19, 32, 10}},
        {DisplayRecordKind::FillEllipse, {9, 19, 32, 10}},
        {DisplayRecordKind::Image, {9, 19, 32, 10}},
        {DisplayRecordKind::ConicGradient, {9, 19, 32, 10}},
        {DisplayRecordKind::PushFilter, {9, 19, 32, 10}},
        {DisplayRecordKind::BackdropFilter, {9, 19, 32, 10}},
        {DisplayRecordKind::StrokeRoundRect, {7, 17, 36, 14}},  // line width 4
        {DisplayRecordKind::StrokeEllipse, {7, 17, 36, 14}},
        {DisplayRecordKind::Text, {7, 17, 36, 14}},  // height 8: 8 × 0.25 + 1
        {DisplayRecordKind::PushClip, {}},
        {DisplayRecordKind::PopTransform, {}},
        {DisplayRecordKind::PopFilter, {}},
    };
    for (const Case& c : cases) {
        DisplayRecord d(c.kind);
        d.rect = r;
        d.line_width = 4;
        const RecordRect b = ink_bounds(d);
        EXPECT_FLOAT_EQ(b.x, c.want.x) << int(c.kind);
        EXPECT_FLOAT_EQ(b.y, c.want.y) << int(c.kind);
        EXPECT_FLOAT_EQ(b.width, c.want.width) << int(c.kind);
        EXPECT_FLOAT_EQ(b.height, c.want.height) << int(c.kind);
    }
    DisplayRecord thin(DisplayRecordKind::Text);
    // A height of 0.5 is padded as if it were 1: 1 × 0.25 + 1 = 1.25, where the real height would
    // give 1.125.
    thin.rect = {0, 0, 10, 0.5f};
    EXPECT_FLOAT_EQ(ink_bounds(thin).x, -1.25f);

    DisplayRecord shadow(DisplayRecordKind::BoxShadow);
    shadow.rect = {0, 0, 10, 10};
    // The expected 11 equals the magnitudes 3, 5, 2 and 1 added up. The signs do not reduce it: a
    // shadow moved right and shrunk still widens the left side.
    shadow.geometry = {3, -5, 2, -1};  // offsets, blur, spread
    EXPECT_FLOAT_EQ(ink_bounds(shadow).x, -(5 + 1 + 3 + 2));
}

TEST(CanvasInkBounds, ShapesAreBoundedByTheirPoints) {
    DisplayRecord d(DisplayRecordKind::Shape);
    d.rect = {100, 100, 5, 5};  // not used for shapes
    const RecordRect none = ink_bounds(d);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.x, 0);
    d.shape = std::make_shared<const document::PathShape>(document::PathShape::from_path({}, {}));
    EXPECT_EQ(ink_bounds(d).x, 0);
    d.shape = std::make_shared<const document::PathShape>(
        document::PathShape::from_path(std::vector<uint8_t>{0}, std::vector<float>{3, 4}));
    // A single point has no extent, so the margin of 1 on each side makes the 2 by 2 box.
    const RecordRect one = ink_bounds(d);
    EXPECT_FLOAT_EQ(one.x, 2);
    EXPECT_FLOAT_EQ(one.y, 3);
    EXPECT_FLOAT_EQ(one.width, 2);
    EXPECT_FLOAT_EQ(one.height, 2);
    auto stroked = document::PathShape::from_path(std::vector<uint8_t>{0, 1},
                                                  std::vector<float>{0, 0, 10, -4});
    stroked.stroke = 1;
    stroked.stroke_width = 6;
    d.shape = std::make_shared<const document::PathShape>(stroked);
    // The points span x from 0 to 10 and y from -4 to 0. The margin is 6 / 2 + 1 = 4, so the box
    // starts at (-4, -8) and measures 10 + 8 by 4 + 8.
    const RecordRect s = ink_bounds(d);
    EXPECT_FLOAT_EQ(s.x, -4);
    EXPECT_FLOAT_EQ(s.y, -8);
    EXPECT_FLOAT_EQ(s.width, 18);
    EXPECT_FLOAT_EQ(s.height, 12);
}

}  // namespace
}  // namespace canvas
