/*
 * Checks the byte layout of display-record blocks by encoding hand-built records, reading the
 * bytes at fixed offsets, and decoding them again. A block is a six-byte header (kind, version,
 * 32-bit count) followed by records, and a record is a kind byte, a 32-bit presence mask and the
 * fields whose mask bits call for bytes. The offsets written into the tests follow from that
 * layout, so a change in field order or width shows up here as a failed number. Shapes and filter
 * chains go through a reference scheme that writes a shared object once. The later tests cover
 * round trips, the caps held by both writer and reader, and the error for each kind of damaged
 * block.
 */
#include "widget/wire/records.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::PathShape;
using Kind = DisplayRecordKind;

std::string encode(const std::vector<DisplayRecord>& records, const remote::RemoteCaps& caps = {}) {
    std::string out;
    // A refusal is recorded as a failure but does not stop the test, so the caller then goes on
    // with whatever bytes were written before it.
    EXPECT_TRUE(wire::encode_display_records(out, caps, records));
    return out;
}

// Reads four bytes, lowest first, whatever the byte order of the host. There is no bounds check:
// at + 3 must lie inside the string, which is why several tests assert the size first.
uint32_t u32_at(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // The cast to uint8_t comes before widening because char may be signed; a byte such as 0xff
    // has to count as 255.
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return v;
}

// The mask of a block's only record.
uint32_t mask_of(const DisplayRecord& r) {
    // Offset 7 is the six-byte header plus the kind byte.
    return u32_at(encode({r}), 7);
}

TEST(RecordBlock, EmptyBlockAndDefaultRecord) {
    // The explicit lengths here and below are needed because the literals hold zero bytes, which
    // would otherwise end the string early.
    EXPECT_EQ(encode({}), std::string("\x01\x01\x00\x00\x00\x00", 6));
    const std::string pop = encode({DisplayRecord(Kind::PopClip)});
    // With all fields at their defaults the mask is zero and nothing follows it, so a record is
    // never shorter than these five bytes.
    EXPECT_EQ(pop.substr(6), std::string("\x0a\x00\x00\x00\x00", 5));
}

TEST(RecordBlock, OpaqueRedFillRect) {
    DisplayRecord r(Kind::FillRect);
    r.rect = {0, 0, 10, 10};
    r.color = {255, 0, 0, 255};
    const std::string block = encode({r});
    // 25 is kind 1 + mask 4 + rect 16 + colour 4.
    ASSERT_EQ(block.size(), 6u + 25u);
    EXPECT_EQ(block[6], 0);
    // 0x11 is bit 0 (rect) plus bit 4 (colour). The rect's floats then start at 11, 15, 19 and 23,
    // and the colour at 27.
    EXPECT_EQ(u32_at(block, 7), 0x11u);
    EXPECT_EQ(u32_at(block, 11), 0u);
    EXPECT_EQ(u32_at(block, 19), std::bit_cast<uint32_t>(10.0f));
    EXPECT_EQ(block.substr(27), std::string("\xff\x00\x00\xff", 4));
}

// One row of the table below: change edits a default record and mask is the exact result expected.
// change is a plain function pointer, so the lambdas cannot capture. name becomes part of the
// test's name, which GoogleTest requires to be unique and made of letters, digits or underscores.
struct MaskCase {
    const char* name;
    void (*change)(DisplayRecord&);
    uint32_t mask;
};

class PresenceMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PresenceMask, SetsExactlyTheChangedFields) {
    DisplayRecord r;
    GetParam().change(r);
    EXPECT_EQ(mask_of(r), GetParam().mask);
}

// The two negative-zero rows pin down how defaults are detected: -0.0f == 0.0f is true, so a
// comparison by value would drop the field and lose the sign.
INSTANTIATE_TEST_SUITE_P(
    Table, PresenceMask,
    ::testing::Values(
        MaskCase{"Defaults", [](DisplayRecord&) {}, 0},
        MaskCase{"NegativeZeroIsSent", [](DisplayRecord& r) { r.rect.x = -0.0f; }, 1u << 0},
        MaskCase{"OneRadius", [](DisplayRecord& r) { r.radii.bottom_left_y = 2; }, 1u << 1},
        MaskCase{"ClipAndFlag", [](DisplayRecord& r) { r.clip.width = 1, r.clipped = 1; },
                 (1u << 2) | (1u << 3)},
        MaskCase{"LineWidthFontText",
                 [](DisplayRecord& r) { r.line_width = 1, r.font = 3, r.text = "a"; },
                 (1u << 5) | (1u << 6) | (1u << 7)},
        MaskCase{"Values", [](DisplayRecord& r) { r.value0 = 1, r.value1 = 2; },
                 (1u << 8) | (1u << 9)},
        MaskCase{"Ids", [](DisplayRecord& r) { r.image_id = 1, r.canvas_id = 2; },
                 (1u << 10) | (1u << 11)},
        MaskCase{"GeometryOneBitEach",
                 [](DisplayRecord& r) {
                     // Geometry has a bit for each number, 12 + index: the non-zero entries at 1
                     // and 3 give bits 13 and 15, and the zeros are left out.
                     r.geometry = {0, 5, 0, 7};
                 },
                 (1u << 13) | (1u << 15)},
        MaskCase{"Stops",
                 [](DisplayRecord& r) {
                     r.stops = {{0, 1, 2, 3, 4}};
                 },
                 1u << 16},
        MaskCase{"HalfOpacity", [](DisplayRecord& r) { r.opacity = 0.5f; }, 1u << 19},
        MaskCase{"TranslationOnly", [](DisplayRecord& r) { r.transform[4] = 3; }, 1u << 20},
        MaskCase{"NegativeZeroTransform", [](DisplayRecord& r) { r.transform[1] = -0.0f; },
                 1u << 20},
        MaskCase{"Flags", [](DisplayRecord& r) { r.hidden = 1, r.inset = 1; },
                 (1u << 21) | (1u << 22)},
        MaskCase{"Tag", [](DisplayRecord& r) { r.tag = 0x100000002ull; }, 1u << 23}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordBlock, ATransformDifferingInOneValueSendsAllSix) {
    DisplayRecord r;
    r.transform[4] = 3;
    const std::string block = encode({r});
    // Unlike geometry, the transform has a single bit for all its values, so changing one costs 6
    // * 4 = 24 bytes.
    EXPECT_EQ(block.size(), 6u + 5u + 24u);
    // The first value is an untouched default of 1; the changed one, index 4, sits at 11 + 4 * 4 =
    // 27.
    EXPECT_EQ(u32_at(block, 11), std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(u32_at(block, 27), std::bit_cast<uint32_t>(3.0f));
}

TEST(RecordBlock, SharedShapesAreWrittenOnce) {
    auto shape = std::make_shared<const PathShape>(
        PathShape::from_path(std::vector<uint8_t>{0, 1}, std::vector<float>{1, 2, 3, 4}));
    DisplayRecord a(Kind::Shape), b(Kind::Shape);
    a.shape = shape;
    b.shape = shape;
    const std::string shared = encode({a, b});
    // First: kind, mask, reference 0, shape mask (verbs, points), 2 verbs, 4 points.
    const size_t first = 5 + 4 + 4 + (4 + 2) + (4 + 16);
    // The repeated shape costs 9 bytes: kind, mask and a reference.
    ASSERT_EQ(shared.size(), 6 + first + 9);
    EXPECT_EQ(u32_at(shared, 11), 0u);
    EXPECT_EQ(u32_at(shared, 15), 3u);
    // Reference 0 announces a new shape written in place; n points back to the nth shape already
    // written, counted from 1.
    EXPECT_EQ(u32_at(shared, 6 + first + 5), 1u);

    DisplayRecord c(Kind::Shape);
    // Sharing goes by pointer, not by content, so this copy is written in full and takes number 2,
    // while b still refers to number 1.
    c.shape = std::make_shared<const PathShape>(*shape);  // equal, not the same
    const std::string separate = encode({a, c, b});
    EXPECT_EQ(separate.size(), 6 + 2 * first + 9);
    EXPECT_EQ(u32_at(separate, 6 + 2 * first + 5), 1u);
}

TEST(RecordBlock, FilterChainsNumberApartFromShapes) {
    std::vector<DisplayRecord> records;
    for (int i = 0; i < 3; ++i) {
        DisplayRecord r(Kind::Shape);
        // A separate object on each pass, so all three shapes are written out and use up shape
        // numbers 1 to 3.
        r.shape = std::make_shared<const PathShape>();
        records.push_back(r);
    }
    DisplayRecord f(Kind::PushFilter);
    f.filters = std::make_shared<const document::FilterChain>(
        document::FilterChain{{3, 4, 5, {1, 2, 3, 4}, 9, 4}});
    records.push_back(f);
    records.push_back(f);
    const std::string block = encode(records);
    const auto decoded = wire::decode_display_records(block, {});
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    // Each empty shape: 5 + reference + empty mask.
    const size_t filter_at = 6 + 3 * 13;
    EXPECT_EQ(u32_at(block, filter_at + 5), 0u);
    EXPECT_EQ(u32_at(block, filter_at + 9), 1u);                // one step
    EXPECT_EQ(static_cast<uint8_t>(block[filter_at + 13]), 9);  // its function
    // A step takes 17 bytes, its function first. The reference is 1 because chains have their own
    // count; with one count for both, it would be 4 after the three shapes.
    EXPECT_EQ(u32_at(block, filter_at + 13 + 17 + 5), 1u);      // the second record: index 1
    // Decoding restores the sharing too: both records hold the same chain object, not equal
    // copies.
    EXPECT_EQ(decoded->records[3].filters.get(), decoded->records[4].filters.get());
}

TEST(ShapeMask, DefaultsAreLeftOutAndFlagsSet) {
    PathShape s;
    s.fill = 1;
    s.stroke = 1;
    DisplayRecord r(Kind::Shape);
    r.shape = std::make_shared<const PathShape>(s);
    // The shape mask is at 15: header 6, kind and mask 5, reference 4. Fill and stroke are carried
    // by bits 2 and 14 alone.
    EXPECT_EQ(u32_at(encode({r}), 15), (1u << 2) | (1u << 14));
    s.stroke_geometry[6] = 1;
    s.fill_geometry[1] = 1;
    r.shape = std::make_shared<const PathShape>(s);
    const std::string block = encode({r});
    // The two geometries are packed differently. Fill geometry has a bit per number, so index 1
    // sets bit 7 and adds 4 bytes; stroke geometry has bit 23 for the whole list, so one changed
    // number adds 28.
    EXPECT_EQ(u32_at(block, 15), (1u << 2) | (1u << 7) | (1u << 14) | (1u << 23));
    EXPECT_EQ(block.size(), 6u + 5 + 4 + 4 + 4 + 28);  // all seven stroke numbers
}

// Builds a record that sets every field a record can carry, for the round trip and the caps test.
// The caps test depends on its list lengths, so shortening a list here can make a limit there stop
// biting.
DisplayRecord every_field() {
    DisplayRecord r(Kind::Text);
    r.rect = {1, 2, 3, 4};
    r.radii = {1, 2, 3, 4, 5, 6, 7, 8};
    r.clip = {-1, -2, 3, 4};
    r.clipped = 1;
    r.color = {9, 8, 7, 6};
    r.line_width = 2;
    r.font = 12;
    // The zero byte inside the text shows that its length is carried explicitly rather than found
    // by a terminator.
    r.text = std::string("h\0i", 3);
    r.value0 = 5;
    r.value1 = 6;
    r.image_id = 7;
    r.canvas_id = 8;
    r.geometry = {1, 0, 3, -4};
    r.stops = {{0.5f, 1, 2, 3, 4}, {1, 5, 6, 7, 8}};
    PathShape s = PathShape::from_path(std::vector<uint8_t>{0, 1, 3, 4},
                                       std::vector<float>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4});
    s.fill = s.fill_rule = s.stroke = 1;
    s.fill_color = {1, 1, 1, 1};
    s.fill_paint = 2;
    s.fill_geometry = {1, 2, 3, 4, 5, 6, 7};
    s.fill_stops = {{0, 1, 1, 1, 1}};
    s.stroke_color = {2, 2, 2, 2};
    s.stroke_width = 3;
    s.line_cap = 1;
    s.line_join = 2;
    s.miter_limit = 9;
    s.dash = {1, 2, 3};
    s.dash_offset = 1;
    s.stroke_paint = 3;
    s.stroke_geometry = {0, 0, 0, 0, 0, 0, 1};
    s.stroke_stops = {{1, 2, 2, 2, 2}};
    r.shape = std::make_shared<const PathShape>(s);
    r.filters = std::make_shared<const document::FilterChain>(
        document::FilterChain{{2, 0, 0, {0, 0, 0, 255}, 3, 255}, {4, 1, 2, {1, 2, 3, 4}, 9, 4}});
    r.opacity = 0.25f;
    r.transform = {2, 0, 0, 2, 5, 6};
    r.hidden = 1;
    r.inset = 1;
    // Wider than 32 bits, so a tag cut to its low half would not compare equal.
    r.tag = 0x123456789ull;
    return r;
}

// Shapes and chains are compared by content, since decoding creates new objects. The null checks
// are ASSERTs to protect the dereferences after them; a failing one leaves this helper, not the
// test that called it.
void expect_same(const DisplayRecord& a, const DisplayRecord& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.rect.x, b.rect.x);
    EXPECT_EQ(a.rect.height, b.rect.height);
    EXPECT_EQ(a.radii, b.radii);
    EXPECT_EQ(a.clip.x, b.clip.x);
    EXPECT_EQ(a.clipped, b.clipped);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.line_width, b.line_width);
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.value0, b.value0);
    EXPECT_EQ(a.value1, b.value1);
    EXPECT_EQ(a.image_id, b.image_id);
    EXPECT_EQ(a.canvas_id, b.canvas_id);
    EXPECT_EQ(a.geometry, b.geometry);
    EXPECT_EQ(a.stops, b.stops);
    ASSERT_EQ(a.shape == nullptr, b.shape == nullptr);
    if (a.shape) {
        EXPECT_EQ(*a.shape, *b.shape);
    }
    ASSERT_EQ(a.filters == nullptr, b.filters == nullptr);
    if (a.filters) {
        EXPECT_EQ(*a.filters, *b.filters);
    }
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.transform, b.transform);
    EXPECT_EQ(a.hidden, b.hidden);
    EXPECT_EQ(a.inset, b.inset);
    EXPECT_EQ(a.tag, b.tag);
}

TEST(RecordBlock, EveryFieldReadsBack) {
    // The bare PopClip in the middle must come back with defaults, which would fail if values
    // carried over from the full record before it.
    const std::vector<DisplayRecord> records{every_field(), DisplayRecord(Kind::PopClip),
                                             every_field()};
    const std::string block = encode(records) + "tail";
    const auto decoded = wire::decode_display_records(block, {});
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    // The four bytes of "tail" are not part of the block: the reader stops after the last record
    // and reports where that was.
    EXPECT_EQ(decoded->consumed, block.size() - 4);
    ASSERT_EQ(decoded->records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) expect_same(records[i], decoded->records[i]);
}

TEST(RecordBlock, OffsetsListEveryRecordAndTheEnd) {
    std::vector<DisplayRecord> records(3, DisplayRecord(Kind::PopClip));
    records[1].rect = {1, 1, 1, 1};
    std::string out = "prefix";
    std::vector<uint32_t> offsets{99};
    ASSERT_TRUE(wire::encode_display_records(out, {}, records, &offsets, 1000));
    // Offsets count from the start of the block, not of the string, so "prefix" does not shift
    // them, and the old 99 is replaced. The steps are header 6, bare record 5, record with a rect
    // 5 + 16 = 21, and bare record 5; the last entry is the block's end.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{6, 11, 32, 37}));
    EXPECT_EQ(out.size(), 6u + 37u);

    // One offset past the budget empties the list.
    out.clear();
    // The end offset 37 exceeds 36. Encoding still succeeds; an empty list is the only sign that
    // the offsets were dropped.
    ASSERT_TRUE(wire::encode_display_records(out, {}, records, &offsets, 36));
    EXPECT_TRUE(offsets.empty());
    // The budget is inclusive. out still holds the previous block, which again leaves the offsets
    // unaffected.
    ASSERT_TRUE(wire::encode_display_records(out, {}, records, &offsets, 37));
    EXPECT_EQ(offsets.size(), 4u);
}

TEST(RecordBlock, CapsStopTheWholeBlock) {
    remote::RemoteCaps caps;
    caps.max_record_text_bytes = 4;
    DisplayRecord text(Kind::Text);
    text.text = "abcd";
    std::string out;
    // The text cap is inclusive: four bytes pass and five are refused.
    EXPECT_TRUE(wire::encode_display_records(out, caps, std::vector<DisplayRecord>{text}));
    text.text = "abcde";
    EXPECT_FALSE(wire::encode_display_records(out, caps, std::vector<DisplayRecord>{text}));

    caps = {};
    caps.max_display_records = 2;
    out.clear();
    EXPECT_FALSE(wire::encode_display_records(out, caps, std::vector<DisplayRecord>(3)));
    // A refused call can leave a partial block behind, so the output is not usable after a false
    // return.
    EXPECT_EQ(out, "\x01\x01");  // refused before the count

    const struct {
        const char* name;
        void (*limit)(remote::RemoteCaps&);
    } limits[] = {
        {"pairs", [](remote::RemoteCaps& c) { c.max_record_pairs = 1; }},
        {"bytes", [](remote::RemoteCaps& c) { c.max_record_bytes = 3; }},
        {"values", [](remote::RemoteCaps& c) { c.max_record_values = 9; }},
        {"filter steps", [](remote::RemoteCaps& c) { c.max_filter_steps = 1; }},
    };
    // Holds two stops, four path verbs, ten coordinates and two filter steps, each one more than
    // the matching limit above.
    const DisplayRecord full = every_field();
    for (const auto& l : limits) {
        caps = {};
        l.limit(caps);
        out.clear();
        EXPECT_FALSE(wire::encode_display_records(out, caps, std::vector<DisplayRecord>{full}))
            << l.name;
        // The reader holds the same caps.
        std::string fine;
        // Written under the default caps, so that the refusal on the next line comes from the
        // reader.
        ASSERT_TRUE(wire::encode_display_records(fine, {}, std::vector<DisplayRecord>{full}));
        EXPECT_EQ(wire::decode_display_records(fine, caps).error(), wire::kPastCaps) << l.name;
    }
}

TEST(PairList, RefusesPastItsLimitWithoutWriting) {
    const document::GradientStop stops[] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    std::string out;
    // Here the limit is checked before anything is written, so a refusal leaves the output empty.
    EXPECT_FALSE(wire::encode_pair_list(out, stops, 1));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(wire::encode_pair_list(out, stops, 2));
    // A four-byte count, then 8 bytes per stop: a float and four colour bytes. Byte 8 is therefore
    // the first colour byte of the first stop.
    EXPECT_EQ(out.size(), 4u + 16u);
    EXPECT_EQ(out[8], 2);
    std::string rect;
    wire::encode_rect(rect, 1, 2, 3, 4);
    EXPECT_EQ(u32_at(rect, 12), std::bit_cast<uint32_t>(4.0f));
}

TEST(RecordBlockReading, BadBytesGiveTheirErrors) {
    DisplayRecord shaped(Kind::Shape);
    shaped.shape = std::make_shared<const PathShape>();
    // 28 bytes: the header; a first record with kind at 6, mask at 7, reference at 11 and shape
    // mask at 15; then a 9-byte record that refers back to it.
    const std::string good = encode({shaped, shaped});
    // Overwrites bytes in place and keeps the length, so each edited case differs from the good
    // block in content alone.
    auto with = [&](size_t at, std::string_view bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The masks are little-endian, so offsets 10 and 18 are their top bytes: the edits set bit 24
    // of the record mask and bit 25 of the shape mask. The count of 65537 would not fit in the
    // bytes either, so its error shows that the caps are checked first. A reference of 1 in the
    // first record points to a shape not yet read.
    const struct {
        const char* name;
        std::string bytes;
        std::string_view error;
    } cases[] = {
        {"Empty", "", wire::kTruncated},
        {"OtherBlockKind", with(0, "\x02"), wire::kNotARecordBlock},
        {"OtherVersion", with(1, "\x02"), wire::kNotARecordBlock},
        {"CountPastTheBytes", with(2, "\x09"), wire::kTruncated},
        {"CountPastTheCaps", with(2, std::string("\x01\x00\x01\x00", 4)), wire::kPastCaps},
        {"UnknownKind", with(6, "\x12"), wire::kUnknownKind},
        {"HighMaskBits", with(10, "\x01"), wire::kUnknownBits},
        {"HighShapeBits", with(18, "\x02"), wire::kUnknownBits},
        {"ReferenceAhead", with(11, "\x01"), wire::kBadReference},
        {"CutShort", good.substr(0, good.size() - 1), wire::kTruncated},
    };
    for (const auto& c : cases) {
        const auto decoded = wire::decode_display_records(c.bytes, {});
        ASSERT_FALSE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
    // The unedited block decodes, so the failures above come from the edits.
    ASSERT_TRUE(wire::decode_display_records(good, {}).has_value());
}

// A block found by fuzzing: a shape whose coordinate list is present but
// empty, in a block cut short after it. The empty list is read into no
// storage (the sanitizer build stops on a copy into a null list), and the
// block still ends early.
TEST(RecordBlockReading, AnEmptyCoordinateListIsReadWithoutACopy) {
    // The record mask at offset 7 is 0x001e0000, whose bit 20 promises a 24-byte transform. Just
    // 24 bytes follow the mask and the shape uses some of them, so the block cannot be complete.
    const std::string bytes(
        "\x01\x01\x02\x00\x00\x00\x0b\x00\x00\x1e\x00\x00\x00\x00\x00\x00"
        "\x00\x13\x00\x00\x00\x00\x00\x03\x01\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00",
        35);
    const auto decoded = wire::decode_display_records(bytes, {});
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), wire::kTruncated);
}

}  // namespace
