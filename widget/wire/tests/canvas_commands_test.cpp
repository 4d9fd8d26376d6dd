/*
 * Pins the byte layout of encoded canvas commands and of the message that carries them. Most tests
 * encode a few commands into a string and check masks, sizes and values at fixed offsets: a block
 * head of 6 bytes, then for each command a kind byte and two u32 masks, 9 bytes in all, followed
 * by the fields present. The sending tests put a recording transport behind a channel to see which
 * messages leave it and what happens once a cap is passed.
 */
#include "widget/wire/canvas_commands.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

namespace wire {
namespace {

using canvas::CanvasDrawRecord;
using canvas::RecordKind;

// Builds the value from the highest byte down, so it reads little-endian data on any machine. The
// index is not checked, so at + 4 must lie within the bytes.
uint32_t u32_at(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}
float f32_at(std::string_view b, size_t at) {
    return std::bit_cast<float>(u32_at(b, at));
}

// One command's bytes after the 6-byte block head.
std::string command_bytes(const CanvasDrawRecord& c) {
    std::string out;
    EXPECT_TRUE(encode_canvas_commands(out, remote::RemoteCaps{}, std::span(&c, 1)));
    return out.substr(6);
}

// The floor for every size below: 1 kind byte and two empty masks of 4 bytes.
TEST(CanvasCommandTest, DefaultCommandIsNineBytes) {
    CanvasDrawRecord c;
    c.kind = RecordKind::Fill;
    const std::string bytes = command_bytes(c);
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(u32_at(bytes, 1), 0u);
    EXPECT_EQ(u32_at(bytes, 5), 0u);
}

// Each case changes a fresh command and states the bits it must set in either mask and the bytes
// it must add, so a field that moves to another bit or changes width fails under its own name.
TEST(CanvasCommandTest, FieldsSetTheirBitsAndBytes) {
    struct Case {
        const char* name;
        std::function<void(CanvasDrawRecord&)> change;
        uint32_t mask_a, mask_b;
        size_t payload;  // bytes after the masks
    };
    // The cases depend on the defaults. A smoothing flag of 0 sets a bit, so the bit marks the
    // flag as off; a source size of -1 is left out, while 0 is sent. Flags add no bytes.
    const Case cases[] = {
        {"flag_3 of 0", [](auto& c) { c.image_smoothing = 0; }, 0, 1u << 2, 0},
        {"flag_1", [](auto& c) { c.fill_rule = 1; }, 1u << 1, 0, 0},
        {"flag_2", [](auto& c) { c.stroke_text = 1; }, 1u << 23, 0, 0},
        {"source size -1, -1", [](auto& c) { c.sw = c.sh = -1; }, 0, 0, 0},
        {"source size 0, -1", [](auto& c) { c.sw = 0; }, 1u << 28, 0, 4},
        {"negative zero is sent", [](auto& c) { c.text_x = -0.0f; }, 1u << 19, 0, 4},
        {"line width", [](auto& c) { c.line_width = 2; }, 1u << 4, 0, 4},
        {"miter limit", [](auto& c) { c.miter_limit = 4; }, 1u << 7, 0, 4},
        {"alpha", [](auto& c) { c.global_alpha = 0.5f; }, 1u << 10, 0, 4},
        {"composite", [](auto& c) { c.composite = 3; }, 1u << 11, 0, 1},
        {"text scale", [](auto& c) { c.text_scale = 2; }, 1u << 21, 0, 4},
        {"source canvas", [](auto& c) { c.source_canvas = -1; }, 1u << 25, 0, 4},
        {"destination",
         [](auto& c) {
             // The destination fields lie across the two masks: dx has the first mask's bit 30 and
             // dh the second's bit 1, each with 4 bytes.
             c.dx = 1;
             c.dh = 2;
         },
         1u << 30, 1u << 1, 8},
        {"pixel sizes",
         [](auto& c) {
             // Two neighbouring bits, 4 and 5, with one u32 each.
             c.pixels_width = 3;
             c.pixels_height = 4;
         },
         0, 3u << 4, 8},
        {"transform", [](auto& c) { c.transform[4] = 5; }, 1u << 3, 0, 24},
        {"path",
         [](auto& c) {
             // Verb count, 2 verb bytes, coordinate count and 4 floats: 26 bytes under a single
             // bit.
             c.verbs = {0, 1};
             c.coords = {1, 2, 3, 4};
         },
         1u << 0, 0, 4 + 2 + 4 + 16},
        {"points alone",
         [](auto& c) {
             // With no verbs the path bit is still set and a verb count of 0 still written, hence
             // 4 + 4 + 8.
             c.coords = {1, 2};
         },
         1u << 0, 0, 4 + 4 + 8},
        {"dash",
         [](auto& c) {
             // A count and two floats.
             c.line_dash = {1, 2};
         },
         1u << 8, 0, 12},
        {"text", [](auto& c) { c.text = "hi"; }, 1u << 18, 0, 6},
        {"paint colour", [](auto& c) { c.color = 0xff0000ffu; }, 1u << 2, 0, 2 + 4},
        {"paint geometry",
         [](auto& c) {
             // Only the last value is set, yet all six floats go out. The 2 bytes before them are
             // the paint's own kind and mask.
             c.paint_kind = 1;
             c.paint_geometry[5] = 1;
         },
         1u << 2, 0, 2 + 24},
        {"paint stops",
         [](auto& c) {
             // The paint's 2 bytes, a count, and two stops of 8 bytes.
             c.stops = {{0, 1}, {1, 2}};
         },
         1u << 2, 0, 2 + 4 + 16},
    };
    for (const Case& c : cases) {
        // A new command for each case, so that no change carries over into the next.
        CanvasDrawRecord command;
        c.change(command);
        const std::string bytes = command_bytes(command);
        EXPECT_EQ(u32_at(bytes, 1), c.mask_a) << c.name;
        EXPECT_EQ(u32_at(bytes, 5), c.mask_b) << c.name;
        EXPECT_EQ(bytes.size(), 9 + c.payload) << c.name;
    }
}

TEST(CanvasCommandTest, PaintGroupWritesItsMaskAndOnlyPresentParts) {
    CanvasDrawRecord c;
    c.color = 0x80402010u;
    const std::string bytes = command_bytes(c);
    // Stops the test on a wrong size, because the lines below index into the string.
    ASSERT_EQ(bytes.size(), 9u + 6u);
    EXPECT_EQ(bytes[9], 0);   // paint kind
    EXPECT_EQ(bytes[10], 1);  // paint mask
    // The colour is a u32 with its low byte first, so 0x80402010 appears as 10 20 40 80.
    EXPECT_EQ(bytes.substr(11), std::string("\x10\x20\x40\x80", 4));

    // With all three parts the paint mask is 7. They follow in mask order: colour at 11, six
    // geometry floats from 15, stop count at 39, then the one stop with its offset at 43 and its
    // colour at 47.
    CanvasDrawRecord all;
    all.paint_kind = 2;
    all.color = 1;
    all.paint_geometry[0] = 7;
    all.stops = {{0.5f, 9}};
    const std::string full = command_bytes(all);
    EXPECT_EQ(full[9], 2);
    EXPECT_EQ(full[10], 7);
    EXPECT_EQ(u32_at(full, 11), 1u);
    EXPECT_EQ(f32_at(full, 15), 7.0f);
    EXPECT_EQ(u32_at(full, 39), 1u);
    EXPECT_EQ(f32_at(full, 43), 0.5f);
    EXPECT_EQ(u32_at(full, 47), 9u);
}

// Every field here takes 4 bytes, so the offsets 9, 13, 17, 21 and 25 show the order directly: the
// first mask's fields by rising bit, then the second's.
TEST(CanvasCommandTest, FieldsFollowTheMaskOrder) {
    CanvasDrawRecord c;
    c.line_width = 3;     // A4
    c.shadow_color = 5;   // A12
    c.font_id = 6;        // A17
    c.dw = 8;             // B0
    c.pixels_height = 9;  // B5
    const std::string bytes = command_bytes(c);
    ASSERT_EQ(bytes.size(), 9u + 20u);
    EXPECT_EQ(f32_at(bytes, 9), 3.0f);
    EXPECT_EQ(u32_at(bytes, 13), 5u);
    EXPECT_EQ(u32_at(bytes, 17), 6u);
    EXPECT_EQ(f32_at(bytes, 21), 8.0f);
    EXPECT_EQ(u32_at(bytes, 25), 9u);
}

TEST(CanvasCommandTest, SharedPayloadsAreWrittenOnce) {
    auto clip = std::make_shared<const canvas::ClipList>(
        canvas::ClipList{canvas::ClipEntry{{0, 1}, {1, 2, 3, 4}, 1}});
    auto pixels = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4});
    // All three commands share the pixels but only the first two have the clip, so the third shows
    // a pixel reference standing alone.
    std::vector<CanvasDrawRecord> commands(3);
    for (auto& c : commands) c.pixels = pixels;
    commands[0].clip = clip;
    commands[1].clip = clip;
    std::string out;
    ASSERT_TRUE(encode_canvas_commands(out, remote::RemoteCaps{}, commands));
    EXPECT_EQ(out[0], kCanvasBlockKind);
    EXPECT_EQ(out[1], kCanvasBlockVersion);
    EXPECT_EQ(u32_at(out, 2), 3u);
    // First: the clip written in place (0, one item), then the pixels (0,
    // length, bytes).
    const size_t clip_bytes = 4 + 4 + (4 + 2) + (4 + 16) + 1;
    // The marker 0, the length and 4 bytes. The first command thus takes 9 + 35 + 12 = 56 bytes
    // and the second starts at 62.
    const size_t pixel_bytes = 4 + 4 + 4;
    size_t at = 6;
    // The clip's bit is in the first mask and the pixels' bit in the second, so the clip is
    // written before the pixels.
    EXPECT_EQ(u32_at(out, at + 1), 1u << 16);
    EXPECT_EQ(u32_at(out, at + 5), 1u << 3);
    EXPECT_EQ(u32_at(out, at + 9), 0u);
    EXPECT_EQ(u32_at(out, at + 13), 1u);
    EXPECT_EQ(u32_at(out, at + 17), 2u);  // the item's verb count
    EXPECT_EQ(u32_at(out, at + 9 + clip_bytes), 0u);
    EXPECT_EQ(u32_at(out, at + 9 + clip_bytes + 4), 4u);
    at += 9 + clip_bytes + pixel_bytes;
    // Second: both by index.
    EXPECT_EQ(u32_at(out, at + 9), 1u);
    // Clip and pixels both have number 1, because each kind of payload is numbered on its own.
    EXPECT_EQ(u32_at(out, at + 13), 1u);
    at += 9 + 8;
    // Third: the pixels by index.
    EXPECT_EQ(u32_at(out, at + 5), 1u << 3);
    EXPECT_EQ(u32_at(out, at + 9), 1u);
    // The third command is 9 bytes and one index, so the block ends at 79 + 13 = 92.
    EXPECT_EQ(out.size(), at + 13);

    // An equal list that is not the same one is a second payload.
    commands[1].clip = std::make_shared<const canvas::ClipList>(*clip);
    std::string again;
    ASSERT_TRUE(encode_canvas_commands(again, remote::RemoteCaps{}, commands));
    // The second command's 4-byte index gives way to a full clip of 35 bytes, marker included: 92
    // + 35 - 4 = 123.
    EXPECT_EQ(again.size(), out.size() + clip_bytes - 4);
}

TEST(CanvasCommandTest, CapsStopTheEncoding) {
    struct Case {
        const char* name;
        std::function<void(remote::RemoteCaps&)> cap;
        std::function<void(CanvasDrawRecord&)> change;
    };
    // Each case lowers one cap to just under what its command holds, so that cap alone decides the
    // outcome.
    const Case cases[] = {
        {"verbs", [](auto& k) { k.max_record_bytes = 1; },
         [](auto& c) {
             c.verbs = {0, 1};
         }},
        {"points", [](auto& k) { k.max_record_values = 1; },
         [](auto& c) {
             c.coords = {1, 2};
         }},
        {"dash", [](auto& k) { k.max_record_values = 1; },
         [](auto& c) {
             c.line_dash = {1, 2};
         }},
        {"stops", [](auto& k) { k.max_record_pairs = 1; },
         [](auto& c) {
             c.stops = {{0, 1}, {1, 2}};
         }},
        {"text", [](auto& k) { k.max_record_text_bytes = 1; }, [](auto& c) { c.text = "ab"; }},
        {"clip items", [](auto& k) { k.max_canvas_items = 0; },
         [](auto& c) { c.clip = std::make_shared<const canvas::ClipList>(1); }},
        {"pixels", [](auto& k) { k.max_pixel_bytes = 3; },
         [](auto& c) { c.pixels = std::make_shared<const std::vector<uint8_t>>(4); }},
    };
    for (const Case& c : cases) {
        remote::RemoteCaps caps;
        c.cap(caps);
        CanvasDrawRecord command;
        c.change(command);
        std::string out;
        EXPECT_FALSE(encode_canvas_commands(out, caps, std::span(&command, 1))) << c.name;
        // The same command passes with the default caps, which shows that the lowered cap caused
        // the refusal. `out` still holds whatever the failed call left; only the result matters
        // here.
        EXPECT_TRUE(encode_canvas_commands(out, remote::RemoteCaps{}, std::span(&command, 1)))
            << c.name;
    }
}

// Stands in for a connection: keeps each message sent, in order, and answers no request.
class RecordingTransport : public remote::RemoteTransport {
  public:
    std::vector<remote::Bytes> sent;
    void send(remote::Bytes bytes) override { sent.push_back(std::move(bytes)); }
    std::optional<remote::Bytes> request(remote::Bytes) override { return std::nullopt; }
};

TEST(SendCanvasCommandsTest, MessageLayoutAndCommandCountCap) {
    struct Case {
        size_t count;
        bool sent;
    };
    // An empty list still sends a message with an empty block. 8192 commands are the most the
    // default caps let through, and one more sends nothing.
    for (const Case c : {Case{0, true}, Case{8192, true}, Case{8193, false}}) {
        auto transport = std::make_shared<RecordingTransport>();
        // A new channel for each case, since one that has failed stays failed.
        remote::RemoteChannel channel(remote::RemoteCaps{}, transport);
        const std::vector<CanvasDrawRecord> commands(c.count);
        send_canvas_commands(channel, 7, 8, 9, commands);
        ASSERT_EQ(transport->sent.size(), c.sent ? 1u : 0u) << c.count;
        if (!c.sent) {
            EXPECT_EQ(channel.error(), remote::kMessagePastCaps);
            continue;
        }
        const std::string& m = transport->sent[0];
        // The message head is 18 bytes: two single bytes, the three numbers passed in, and the
        // block's length at 14.
        EXPECT_EQ(m[0], 71);
        EXPECT_EQ(m[1], 1);
        EXPECT_EQ(u32_at(m, 2), 7u);
        EXPECT_EQ(u32_at(m, 6), 8u);
        EXPECT_EQ(u32_at(m, 10), 9u);
        // For 8192 commands the block is 6 + 73728 = 73734 bytes and the whole message 73752.
        EXPECT_EQ(u32_at(m, 14), 6 + 9 * c.count);
        EXPECT_EQ(m.size(), 18 + 6 + 9 * c.count);
        // The block starts at 18, so its count comes after its kind and version bytes, at 20.
        EXPECT_EQ(u32_at(m, 20), c.count);
    }
}

// A block that message 71 cannot carry is given up before it is whole:
// by its paths before anything is written, by its other fields as each
// command is written (a run's records may hold 64 MB of paths).
TEST(CanvasCommandTest, ABlockPastTheMessageStopsBeforeItIsWhole) {
    remote::RemoteCaps caps;
    caps.max_message_bytes = 1 << 20;
    struct Case {
        const char* what;
        size_t commands;
        size_t verbs;
        size_t coords;
        size_t text;
        bool fits;
        size_t at_most;  // bytes written
    };
    // A command's path takes about 20000 + 4 * 40000 = 180000 bytes. Three fit in 1048576 and six,
    // 1080000, do not; that is found early enough to leave at most 16 bytes. Texts are noticed
    // only while writing, so the output may pass the limit by about one command of 200000 bytes,
    // but not by more.
    const Case cases[] = {
        {"paths that fit", 3, 20000, 40000, 0, true, 1 << 20},
        {"paths past the message", 6, 20000, 40000, 0, false, 16},
        {"texts past the message", 6, 0, 0, 200000, false, (1 << 20) + 200100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CanvasDrawRecord> commands(c.commands);
        for (CanvasDrawRecord& r : commands) {
            r.verbs.assign(c.verbs, 1);
            r.coords.assign(c.coords, 0.5f);
            r.text.assign(c.text, 'x');
        }
        // Starts with two bytes, which count towards the sizes checked below.
        std::string out = "ab";
        EXPECT_EQ(encode_canvas_commands(out, caps, commands), c.fits);
        EXPECT_LE(out.size(), c.at_most);
    }
}

TEST(SendCanvasCommandsTest, PastTheCapsOrFailedChannelSendsNothing) {
    auto transport = std::make_shared<RecordingTransport>();
    remote::RemoteCaps caps;
    // Room for exactly one default command: message head, block head and 9 bytes.
    caps.max_message_bytes = 18 + 6 + 9;
    remote::RemoteChannel channel(caps, transport);
    std::vector<CanvasDrawRecord> one(1);
    send_canvas_commands(channel, 1, 2, 3, one);
    ASSERT_EQ(transport->sent.size(), 1u);
    // A changed width adds 4 bytes, 37 in place of 33, so the message no longer fits.
    one[0].line_width = 2;
    send_canvas_commands(channel, 1, 2, 3, one);
    EXPECT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(channel.error(), remote::kMessagePastCaps);
    // Even with the width put back to 1 nothing more is sent: the earlier failure stays with the
    // channel and ends all later sending.
    one[0].line_width = 1;
    send_canvas_commands(channel, 1, 2, 3, one);
    EXPECT_EQ(transport->sent.size(), 1u);
}

}  // namespace
}  // namespace wire
