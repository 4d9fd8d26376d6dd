/*
 * Tests the encoders and the reader declared in frames.h: frame headers, full frames (kind 64),
 * delta frames (kind 73) and claim flags. Layout tests compare single bytes and offsets, while
 * round-trip tests feed encoded bytes to decode_frame_message. Output buffers often start with a
 * few bytes, because the encoders append: offsets then shift by that prefix, and a refused encode
 * must leave the prefix as it was. Many expected sizes are written as sums, one term for each part
 * of the message.
 */
#include "widget/remote/frames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "widget/wire/records.h"

namespace remote {
namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;

// These readers are the tests' own, so layout checks do not depend on the reader under test. The
// cast to uint8_t stops bytes from 0x80 up from being sign-extended.
uint32_t u32_at(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}
uint64_t u64_at(std::string_view b, size_t at) {
    return u32_at(b, at) | (uint64_t(u32_at(b, at + 4)) << 32);
}
double f64_at(std::string_view b, size_t at) {
    return std::bit_cast<double>(u64_at(b, at));
}

// A text record writes kind, mask, the text's length and its bytes: 9 + n.
DisplayRecord text_record(size_t n, char fill = 't') {
    DisplayRecord r(DisplayRecordKind::Text);
    r.text.assign(n, fill);
    return r;
}

Frame content_frame(std::vector<DisplayRecord> records = {}) {
    Frame f;
    // All eight bytes differ, so a lost or repeated byte shows when the id is compared after a
    // round trip.
    f.frame_id = 0x0102030405060708u;
    // Without this flag the encoder refuses a frame that has records or rectangles.
    f.has_content = 1;
    f.records = std::move(records);
    return f;
}

// The header is 8 + 4 + 1 + 1 + 8 + 1 = 23 bytes without padding. Its fields get unlike values
// where possible, so that swapped offsets are noticed.
TEST(FrameHeaderTest, FieldsLieAtTheirOffsets) {
    FrameHeader h;
    h.width = 320.5;
    h.content_height = 0x01020304;
    h.needs_paint = 1;
    h.more_frames = 1;
    h.next_frame_delay = 0.25;
    h.frame_requested = 1;
    Bytes out;
    encode_frame_header(out, h);
    ASSERT_EQ(out.size(), kFrameHeaderBytes);
    EXPECT_EQ(f64_at(out, 0), 320.5);
    EXPECT_EQ(u32_at(out, 8), 0x01020304u);
    EXPECT_EQ(out[12], 1);
    EXPECT_EQ(out[13], 1);
    EXPECT_EQ(f64_at(out, 14), 0.25);
    EXPECT_EQ(out[22], 1);

    Bytes message("x");
    encode_frame_header_message(message, FrameHeader{});
    // The prefix takes 1 byte, and the message is 2 head bytes plus the 23-byte header. The header
    // thus starts at 3, and the delay at 3 + 14, where a default header holds infinity.
    ASSERT_EQ(message.size(), 1 + 25u);
    EXPECT_EQ(message[1], 65);
    EXPECT_EQ(message[2], 1);
    EXPECT_TRUE(std::isinf(f64_at(message, 3 + 14)));
}

TEST(FrameMessageTest, FrameWithoutContentIs34Bytes) {
    Frame f;
    f.frame_id = 9;
    Bytes out;
    ASSERT_TRUE(encode_frame_message(f, RemoteCaps{}, out));
    // 2 head bytes, 8 of frame id, 23 of header and the content flag make 34, which puts the flag
    // at offset 33.
    ASSERT_EQ(out.size(), 34u);
    EXPECT_EQ(out[0], 64);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(u64_at(out, 2), 9u);
    EXPECT_EQ(out[33], 0);
}

TEST(FrameMessageTest, FrameWithoutContentRefusesRecordsAndRectangles) {
    Frame with_record;
    with_record.records.emplace_back();
    Frame with_rects;
    // The list is present but empty. Its presence alone is enough for the refusal when the frame
    // has no content.
    with_rects.rects.emplace();
    for (const Frame* f : {&with_record, &with_rects}) {
        Bytes out("prefix");
        EXPECT_FALSE(encode_frame_message(*f, RemoteCaps{}, out));
        EXPECT_EQ(out, "prefix");
    }
}

TEST(FrameMessageTest, EmptyContentFrameIs51Bytes) {
    Bytes out;
    ASSERT_TRUE(encode_frame_message(content_frame(), RemoteCaps{}, out));
    // 34 bytes up to the content flag, then a count of 4 with the 6-byte record block, then a
    // count of 4 with a 3-byte rectangle block: 34 + 4 + 6 + 4 + 3 = 51.
    ASSERT_EQ(out.size(), 51u);
    EXPECT_EQ(out[33], 1);
    EXPECT_EQ(u32_at(out, 34), 6u);
    // The explicit length is needed because the literal contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(out.substr(38, 6), Bytes("\x01\x01\0\0\0\0", 6));
    EXPECT_EQ(u32_at(out, 44), 3u);
    EXPECT_EQ(out.substr(48), Bytes("\x02\x01\x00", 3));
}

TEST(FrameMessageTest, RectangleCountIsCapped) {
    struct Case {
        size_t count;
        bool fits;
    };
    for (const Case c : {Case{0, true}, Case{4096, true}, Case{4097, false}}) {
        Frame f = content_frame();
        // Zero rectangles still means a list that is present, which the reader must keep apart
        // from no list at all.
        f.rects.emplace(c.count, FrameRect{1, 2, 3, 4});
        Bytes out("p");
        EXPECT_EQ(encode_frame_message(f, RemoteCaps{}, out), c.fits) << c.count;
        if (!c.fits) {
            EXPECT_EQ(out, "p");
            continue;
        }
        // 42 is the 34 fixed bytes plus the two block counts. A present list takes 7 bytes and 16
        // for each rectangle, against 3 bytes without a list, so 4096 rectangles give 65592 bytes
        // with the prefix.
        EXPECT_EQ(out.size(), 1 + 42 + 6 + 7 + 16 * c.count);
        auto decoded = decode_frame_message(std::string_view(out).substr(1), RemoteCaps{});
        ASSERT_TRUE(decoded) << decoded.error();
        ASSERT_TRUE(decoded->rects);
        ASSERT_EQ(decoded->rects->size(), c.count);
        // back() may not be called on an empty list, so the zero case stops at the size check.
        if (c.count > 0) {
            EXPECT_EQ(decoded->rects->back().height, 4.0f);
        }
    }
}

TEST(FrameMessageTest, SizeCapsAndCodecFailuresCutTheOutputBack) {
    struct Case {
        const char* name;
        RemoteCaps caps;
        size_t records;
        bool fits;
    };
    RemoteCaps small_frame;
    small_frame.max_frame_bytes = 42 + 6 + 13 + 3;  // one record fits exactly
    RemoteCaps small_message;
    // One record makes a frame of 64 bytes and this cap is 63, so the frame that just fits the
    // frame cap is refused here. The second record would bring it to 77.
    small_message.max_message_bytes = 42 + 6 + 13 + 3 - 1;
    RemoteCaps few_records;
    few_records.max_display_records = 1;
    const Case cases[] = {
        {"frame cap exact", small_frame, 1, true},
        {"frame cap passed", small_frame, 2, false},
        {"message cap passed", small_message, 1, false},
        {"record count past cap", few_records, 2, false},
    };
    for (const Case& c : cases) {
        std::vector<DisplayRecord> records;
        for (size_t i = 0; i < c.records; ++i) records.push_back(text_record(4));
        Bytes out("keep");
        RecordLayout layout;
        EXPECT_EQ(encode_frame_with_layout(content_frame(std::move(records)), c.caps, out, 262144,
                                           layout),
                  c.fits)
            << c.name;
        if (!c.fits) {
            EXPECT_EQ(out, "keep") << c.name;
        }
    }
}

TEST(FrameMessageTest, LayoutGivesRecordOffsetsAndBlockPlace) {
    Bytes out("abc");
    RecordLayout layout;
    ASSERT_TRUE(
        encode_frame_with_layout(content_frame({text_record(2), DisplayRecord{}, text_record(11)}),
                                 RemoteCaps{}, out, 262144, layout));
    // Offsets count from the block's start. The block head takes 6 bytes, the 2-byte text 9 + 2 =
    // 11, the default record 5 and the 11-byte text 20, giving 6, 17, 22 and 42. The last entry is
    // the end of the block, so three records give four offsets.
    EXPECT_EQ(layout.offsets, (std::vector<uint32_t>{6, 17, 22, 42}));
    // The place is an index into the whole output, so the 3 prefix bytes count too.
    EXPECT_EQ(layout.block_start, 3u + 38u);
    EXPECT_EQ(layout.block_length, 42u);
    EXPECT_EQ(u32_at(out, 3 + 34), 42u);
    EXPECT_EQ(out[layout.block_start], 1);
}

TEST(FrameMessageTest, LayoutOffsetsKeptOnlyWithinTheBudget) {
    struct Case {
        size_t block_bytes;
        uint32_t budget;
        bool complete;
    };
    const Case cases[] = {
        {262144, 262144, true},
        {262145, 262144, false},
        {20, 5, false},  // a budget under the block head
    };
    for (const Case& c : cases) {
        Bytes out;
        RecordLayout layout;
        // A leftover value shows that the encoder replaces the offsets, or clears them when the
        // budget is passed, and does not add to them.
        layout.offsets = {99};
        // A block with one text record is 6 + 9 + n bytes, hence the 15 taken off to reach the
        // wanted size. The encode succeeds in all three cases; passing the budget costs the
        // offsets, not the frame.
        ASSERT_TRUE(encode_frame_with_layout(content_frame({text_record(c.block_bytes - 15)}),
                                             RemoteCaps{}, out, c.budget, layout));
        EXPECT_EQ(layout.block_length, c.block_bytes);
        if (c.complete) {
            EXPECT_EQ(layout.offsets, (std::vector<uint32_t>{6, uint32_t(c.block_bytes)}));
        } else {
            EXPECT_TRUE(layout.offsets.empty()) << c.block_bytes;
        }
    }
}

TEST(FrameMessageTest, RecordsRoundTripThroughTheReader) {
    Frame f = content_frame({text_record(3, 'a'), DisplayRecord{}});
    f.header.width = 200;
    f.header.content_height = 77;
    f.rects.emplace(1, FrameRect{5, 6, 7, 8});
    Bytes out;
    ASSERT_TRUE(encode_frame_message(f, RemoteCaps{}, out));
    auto decoded = decode_frame_message(out, RemoteCaps{});
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->kind, 64);
    EXPECT_EQ(decoded->frame_id, f.frame_id);
    EXPECT_EQ(decoded->header.width, 200);
    EXPECT_EQ(decoded->header.content_height, 77u);
    // The frame reader hands over the record block still encoded, so checking the records takes
    // this second decoding step.
    auto block = wire::decode_display_records(decoded->block, RemoteCaps{});
    ASSERT_TRUE(block);
    ASSERT_EQ(block->records.size(), 2u);
    EXPECT_EQ(block->records[0].text, "aaa");
}

// A chunk either carries bytes, with offset and length 0, or has no bytes and points into the base
// block. ChunkRulesAndTotals checks that mixtures are refused.
DeltaChunk inline_chunk(Bytes bytes) {
    return DeltaChunk{std::move(bytes), 0, 0};
}
DeltaChunk ref_chunk(uint32_t offset, uint32_t length) {
    return DeltaChunk{{}, offset, length};
}

TEST(DeltaFrameTest, ChunkRulesAndTotals) {
    struct Case {
        const char* name;
        std::vector<DeltaChunk> chunks;
        bool valid;
    };
    // The limit behind these cases is 262144 bytes, the default max_delta_base_bytes. 262000 + 144
    // reaches it exactly and 145 goes one past. Two references of 150000 are each within the base,
    // but the 300000 bytes they rebuild are too many.
    const Case cases[] = {
        {"reference to the base's end", {ref_chunk(262000, 144)}, true},
        {"reference past the base", {ref_chunk(262000, 145)}, false},
        {"empty inline chunk", {inline_chunk("")}, false},
        {"bytes with an offset", {DeltaChunk{"ab", 3, 0}}, false},
        {"bytes with a length", {DeltaChunk{"ab", 0, 2}}, false},
        {"rebuilds 300000 bytes", {ref_chunk(0, 150000), ref_chunk(0, 150000)}, false},
        {"inline past the base size", {inline_chunk(Bytes(262145, 'x'))}, false},
        {"inline and references", {ref_chunk(0, 6), inline_chunk("xyz"), ref_chunk(6, 20)}, true},
        {"no chunks", {}, true},
    };
    for (const Case& c : cases) {
        DeltaFrame d;
        d.frame_id = 5;
        d.base_frame_id = 4;
        d.chunks = c.chunks;
        Bytes out("q");
        EXPECT_EQ(encode_delta_frame(d, RemoteCaps{}, out), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(out, "q") << c.name;
        }
    }
}

TEST(DeltaFrameTest, LayoutAndRebuild) {
    // Six H, ten a and five c make 21 bytes. The chunks copy the first 16, insert two new bytes
    // and copy the last 5, so the rebuilt block is 23 bytes.
    const Bytes base = "HHHHHHaaaaaaaaaaccccc";
    DeltaFrame d;
    d.frame_id = 12;
    d.base_frame_id = 11;
    d.header.more_frames = 1;
    d.chunks = {ref_chunk(0, 16), inline_chunk("XY"), ref_chunk(16, 5)};
    d.rects.emplace(2, FrameRect{1, 1, 1, 1});
    Bytes out;
    ASSERT_TRUE(encode_delta_frame(d, RemoteCaps{}, out));
    EXPECT_EQ(out[0], 73);
    EXPECT_EQ(u64_at(out, 2), 12u);
    // The header starts at 10, after head and frame id, and more_frames is at 13 within it.
    EXPECT_EQ(out[10 + 13], 1);
    EXPECT_EQ(u64_at(out, 33), 11u);
    EXPECT_EQ(u32_at(out, 41), 23u);
    EXPECT_EQ(u32_at(out, 45), 3u);
    // 49 fixed bytes end with the base id, the rebuilt length and the chunk count. A reference
    // takes 9 bytes and an inline chunk 5 plus its text; then come the rectangle block's count,
    // its 7 bytes and 2 * 16 for the rectangles, 117 in all.
    EXPECT_EQ(out.size(), 49 + 9 + 7 + 9 + 4 + 7 + 32u);
    auto decoded = decode_frame_message(out, RemoteCaps{});
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->kind, 73);
    ASSERT_EQ(decoded->rects->size(), 2u);
    auto block = rebuild_delta_block(*decoded, base);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, "HHHHHHaaaaaaaaaaXYccccc");
    // The last reference ends at 16 + 5 = 21, so a base of 20 bytes is too short and the rebuild
    // has to refuse.
    EXPECT_FALSE(rebuild_delta_block(*decoded, base.substr(0, 20)));
}

TEST(DeltaFrameTest, SizeCaps) {
    struct Case {
        const char* name;
        RemoteCaps caps;
        bool valid;
    };
    // The delta below is 49 + 9 + 9 + 4 + 3 = 74 bytes and rebuilds a frame
    // of 42 + 200 + 3 = 245 bytes.
    RemoteCaps frame_fits;
    frame_fits.max_frame_bytes = 245;
    RemoteCaps rebuilt_too_big;
    rebuilt_too_big.max_frame_bytes = 244;
    RemoteCaps rebuilt_past_message;
    rebuilt_past_message.max_message_bytes = 244;
    RemoteCaps few_chunks;
    // One chunk is allowed beyond the record cap, which leaves room for the block's head as a run
    // of its own.
    few_chunks.max_display_records = 1;  // two chunks at most
    RemoteCaps inline_past_message;
    inline_past_message.max_message_bytes = 49 + 9 + 4 + 8;
    const Case cases[] = {
        {"fits", frame_fits, true},
        {"rebuilt frame past the frame cap", rebuilt_too_big, false},
        {"rebuilt frame past the message cap", rebuilt_past_message, false},
        {"two chunks within the chunk cap", few_chunks, true},
        {"inline chunk past the message cap", inline_past_message, false},
    };
    for (const Case& c : cases) {
        DeltaFrame d;
        d.chunks = {ref_chunk(0, 196), inline_chunk("abcd")};
        Bytes out;
        EXPECT_EQ(encode_delta_frame(d, c.caps, out), c.valid) << c.name;
        // A third chunk goes past the limit of two in the few_chunks case; the other cases do not
        // check it. The output is cleared first because a successful encode has filled it.
        d.chunks.push_back(ref_chunk(0, 1));
        out.clear();
        if (c.caps.max_display_records == 1) {
            EXPECT_FALSE(encode_delta_frame(d, c.caps, out));
        }
    }
}

TEST(FrameReaderTest, EveryCutOrExtendedMessageIsRefused) {
    // With a record and a rectangle present, the cuts below also fall inside the record block and
    // the rectangle list.
    Frame f = content_frame({text_record(4)});
    f.rects.emplace(1, FrameRect{});
    Bytes frame;
    ASSERT_TRUE(encode_frame_message(f, RemoteCaps{}, frame));
    DeltaFrame d;
    d.chunks = {ref_chunk(0, 6), inline_chunk("abc")};
    Bytes delta;
    ASSERT_TRUE(encode_delta_frame(d, RemoteCaps{}, delta));
    for (const Bytes* message : {&frame, &delta}) {
        // The uncut message must decode first, otherwise the refusals that follow would prove
        // nothing.
        ASSERT_TRUE(decode_frame_message(*message, RemoteCaps{}));
        for (size_t n = 0; n < message->size(); ++n) {
            EXPECT_FALSE(
                decode_frame_message(std::string_view(*message).substr(0, n), RemoteCaps{}))
                << n;
        }
        // One extra byte must be reported as such, which shows that the reader checks that it has
        // used up the input.
        EXPECT_EQ(decode_frame_message(*message + "z", RemoteCaps{}).error(), kTrailingBytes);
    }
    Bytes wrong_kind = frame;
    // 65 is the kind of the header message, so it is a kind in use elsewhere but not one that this
    // reader takes.
    wrong_kind[0] = 65;
    EXPECT_EQ(decode_frame_message(wrong_kind, RemoteCaps{}).error(), kNotAFrame);
}

TEST(ClaimFlagsTest, AppendsThreeBytes) {
    Bytes out("c");
    encode_claim_flags(out, {1, 0, 1});
    // The flags follow the prefix as three plain bytes, with no kind or count. The length 4 keeps
    // the zero byte in the expected string.
    EXPECT_EQ(out, Bytes("c\x01\x00\x01", 4));
}

}  // namespace
}  // namespace remote
