/*
 * Tests the remote channel against a scripted transport, byte for byte. Builder writes expected
 * messages field by field, while FakeTransport records what is sent or requested and plays back a
 * prepared answer. ChannelFixture joins them: a test sets caps, calls make() for a fresh channel
 * that takes them, scripts an answer, then compares recorded bytes, the returned value and the
 * channel error. The transport outlives the channels that make() replaces, so its records and
 * script carry over within a test. The message kind and platform input tests need no channel and
 * decode bytes directly.
 */
#include "widget/remote/remote.h"

#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <functional>

namespace remote {
namespace {

// Little-endian byte builders for scripted answers and expected requests.
struct Builder {
    Bytes b;
    Builder& u8(uint8_t v) {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    // Emits the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    // The wider and floating-point writers are built on this one, so they share its order.
    Builder& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Builder& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
    // The low half goes out before the high half, which gives the same eight bytes as a
    // little-endian 64-bit write.
    Builder& f64(double v) {
        uint64_t x = std::bit_cast<uint64_t>(v);
        u32(static_cast<uint32_t>(x));
        return u32(static_cast<uint32_t>(x >> 32));
    }
    // Writes a 32-bit byte count and then the bytes, with no terminator, so "hi" takes six bytes.
    // Use raw() where the count is written separately or must be wrong on purpose.
    Builder& text(std::string_view t) {
        u32(static_cast<uint32_t>(t.size()));
        b.append(t);
        return *this;
    }
    Builder& raw(std::string_view t) {
        b.append(t);
        return *this;
    }
};
// Starts a message with its two-byte header, the kind and then version 1. Tests that need another
// version build the header by hand.
Builder msg(uint8_t kind) {
    return Builder{}.u8(kind).u8(1);
}

uint32_t read_u32(std::string_view b, size_t at) {
    uint32_t v = 0;
    // Works down from the highest byte. The cast to uint8_t matters where char is signed: 952 is
    // stored as b8 03 00 00, and b8 would otherwise widen to a negative number and set the upper
    // bits of the result.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}

// Records what the channel sends; answers requests from a script.
class FakeTransport : public RemoteTransport {
  public:
    std::vector<Bytes> sent;
    std::vector<Bytes> requests;
    std::function<std::optional<Bytes>(const Bytes&)> answer;

    void send(Bytes bytes) override { sent.push_back(std::move(bytes)); }
    std::optional<Bytes> request(Bytes bytes) override {
        requests.push_back(bytes);
        // With no script set, a request is still recorded but gets no answer, so a test that
        // expects a refusal before sending can check that requests is empty.
        if (!answer) return std::nullopt;
        return answer(requests.back());
    }
};

struct ChannelFixture : ::testing::Test {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::unique_ptr<RemoteChannel> channel;
    RemoteCaps caps;
    // Builds a new channel from the current caps and so also drops an earlier failure. Tests call
    // it again after changing caps, and once per case in loops, because a failed channel keeps its
    // first error.
    void make() { channel = std::make_unique<RemoteChannel>(caps, transport); }
    void SetUp() override { make(); }
    void answer_with(Bytes b) {
        // The lambda owns a copy of the bytes, so the script stays valid after the caller's
        // message is gone. It gives the same answer to every request until it is replaced.
        transport->answer = [b](const Bytes&) { return std::optional<Bytes>(b); };
    }
};

// Builds a font answer whose declared length and real block size can disagree. The valid block is
// 30 bytes: two header bytes and seven floats of four bytes each, running from 1.5 to 7.5.
Bytes font_answer(uint32_t handle, uint32_t k_declared, size_t block_size) {
    Builder inner = Builder{}.u8(4).u8(1);
    for (int i = 0; i < 7; ++i) inner.f32(1.5f + float(i));
    // Cuts or zero-pads the block to the size asked for, so 31 adds one stray byte behind
    // otherwise good metrics.
    inner.b.resize(block_size, '\0');
    return msg(32).u32(handle).u32(k_declared).raw(inner.b).b;
}

TEST(MessageKind, ReadsKindAndVersion) {
    // A result of 0 means no known kind, given for a short message, an unlisted kind or a version
    // other than 1. Each literal carries its length because a zero byte would otherwise end it
    // early, as in the case that starts with 00.
    struct Case {
        Bytes bytes;
        uint8_t kind;
    } cases[] = {
        {Bytes("\x01", 1), 0},
        {Bytes("\x09\x01", 2), 0},
        {Bytes("\x40\x02", 2), 0},
        {Bytes("\x64\x01", 2), 100},
        {Bytes("\x01\x01", 2), 1},
        {Bytes("\x24\x01", 2), 36},
        {Bytes("\x25\x01", 2), 0},
        {Bytes("\x49\x01", 2), 73},
        {Bytes("\x4a\x01", 2), 74},
        {Bytes("\x4b\x01", 2), 0},
        {Bytes(), 0},
        {Bytes("\x00\x01", 2), 0},
        {Bytes("\x65\x01", 2), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(message_kind(c.bytes), c.kind) << c.bytes.size();
}

TEST(PlatformInput, DecodesEveryKind) {
    RemoteCaps caps;
    // The frame id travels as two 32-bit halves, low one first: 7 then 1 must give 4294967303. The
    // last two bytes are separate fields, and the final one is the mode.
    auto tick = decode_platform_input(msg(1).u32(7).u32(1).u8(1).u8(2).b, caps);
    ASSERT_TRUE(tick.input) << tick.error;
    EXPECT_EQ(std::get<FrameTick>(*tick.input).frame_id, (uint64_t(1) << 32) | 7);
    EXPECT_EQ(std::get<FrameTick>(*tick.input).mode, 2);

    auto width = decode_platform_input(msg(2).f64(320.5).b, caps);
    ASSERT_TRUE(width.input);
    EXPECT_EQ(std::get<WidgetWidth>(*width.input).width, 320.5);

    // The values differ from field to field where they can, so two swapped fields would show up.
    // The position includes a fraction and a negative number, both of which must survive exactly.
    auto pointer = decode_platform_input(
        msg(5).u32(2).f64(10.25).f64(-3).u32(9).u8(1).u8(1).u32(6).u32(2).b, caps);
    ASSERT_TRUE(pointer.input) << pointer.error;
    const PointerInput& p = std::get<PointerInput>(*pointer.input);
    EXPECT_EQ(p.phase, 2u);
    EXPECT_EQ(p.x, 10.25);
    EXPECT_EQ(p.y, -3);
    EXPECT_EQ(p.pointer_id, 9u);
    EXPECT_EQ(p.mouse, 1);
    EXPECT_EQ(p.modifiers, 6u);
    EXPECT_EQ(p.button, 2u);

    auto hover = decode_platform_input(msg(6).u32(1).f64(4).f64(5).u32(3).b, caps);
    ASSERT_TRUE(hover.input);
    EXPECT_EQ(std::get<HoverInput>(*hover.input).left, 1u);
    EXPECT_EQ(std::get<HoverInput>(*hover.input).modifiers, 3u);

    auto claim = decode_platform_input(msg(8).u32(11).u32(12).f64(1).f64(2).b, caps);
    ASSERT_TRUE(claim.input);
    EXPECT_EQ(std::get<ClaimQuery>(*claim.input).second, 12u);
    EXPECT_EQ(std::get<ClaimQuery>(*claim.input).y, 2);

    // These short forms are checked for acceptance alone; kind 7 is complete with just its header,
    // and a byte after it is refused in the next test.
    EXPECT_TRUE(decode_platform_input(msg(7).b, caps).input);
    EXPECT_TRUE(decode_platform_input(msg(4).u8(1).b, caps).input);
    EXPECT_TRUE(decode_platform_input(msg(3).f64(100).b, caps).input);
}

TEST(PlatformInput, RefusesWhatDoesNotDecode) {
    RemoteCaps caps;
    // A complete pointer message is 36 bytes: 2 for the header, 4 for the phase, 16 for the
    // position, 4 for the id, 2 for the flags and 8 for the last two fields. The cases of 35 and
    // 37 bytes sit on either side of that.
    Bytes pointer = msg(5).u32(0).f64(1).f64(1).u32(1).u8(1).u8(0).u32(0).u32(0).b;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"pointer of 35 bytes", pointer.substr(0, 35), std::string(kInputDidNotDecode)},
        {"pointer of 37 bytes", pointer + "x", std::string(kInputDidNotDecode)},
        {"primary flag 2", msg(5).u32(0).f64(1).f64(1).u32(1).u8(2).u8(0).u32(0).u32(0).b,
         std::string(kInputDidNotDecode)},
        {"mouse flag 2", msg(5).u32(0).f64(1).f64(1).u32(1).u8(0).u8(2).u32(0).u32(0).b,
         std::string(kInputDidNotDecode)},
        {"tick run 2", msg(1).u32(0).u32(0).u8(2).u8(0).b, std::string(kInputDidNotDecode)},
        {"tick mode 3", msg(1).u32(0).u32(0).u8(0).u8(3).b, std::string(kInputDidNotDecode)},
        {"scheme 2", msg(4).u8(2).b, std::string(kInputDidNotDecode)},
        {"selection clear with a byte", msg(7).u8(0).b, std::string(kInputDidNotDecode)},
        {"version 2", Builder{}.u8(5).u8(2).b, std::string(kNoKnownKind)},
        {"one byte", Bytes("\x05", 1), std::string(kNoKnownKind)},
        {"empty", Bytes(), std::string(kNoKnownKind)},
        {"kind 9", msg(9).b, std::string(kNoKnownKind)},
        {"kind 64", msg(64).b, "a message of kind 64 where platform input belongs"},
        {"kind 33", msg(33).u32(0).b, "a message of kind 33 where platform input belongs"},
    };
    // The error depends on how far decoding gets. A header that yields no kind gives kNoKnownKind,
    // a known kind that is not platform input is named by number, and a bad length or field value
    // gives kInputDidNotDecode.
    for (const Case& c : cases) {
        DecodedInput d = decode_platform_input(c.bytes, caps);
        EXPECT_FALSE(d.input) << c.what;
        EXPECT_EQ(d.error, c.error) << c.what;
    }
    // The same pointer bytes that are well formed under the default caps are refused once the
    // limit is 20, with the ordinary decoding error and not one about caps.
    caps.max_message_bytes = 20;
    EXPECT_EQ(decode_platform_input(pointer, caps).error, kInputDidNotDecode);
}

// After a failure the one-way calls do nothing, a measurement gives 0 and a font request gives no
// value. None of them reaches the transport or replaces the first error.
TEST_F(ChannelFixture, FirstErrorIsKeptAndFailedChannelSendsNothing) {
    channel->fail_with("first");
    channel->fail_with("second");
    EXPECT_EQ(channel->error(), "first");
    channel->send_value_70(3);
    channel->send_value_72(4);
    channel->send_selection_text("x");
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_EQ(channel->measure_text(1, "a"), 0.0f);
    EXPECT_FALSE(channel->request_font("serif", 10, 400, false));
    EXPECT_TRUE(transport->requests.empty());
    EXPECT_EQ(channel->error(), "first");
}

TEST_F(ChannelFixture, FailureDropsTheDeltaBase) {
    {
        // The inner scope ends this guard before fail_with is called on the channel itself. While
        // a guard is alive, the test fails the channel and reads the error through the guard.
        RemoteChannel::Guard guard(*channel);
        guard.delta_base() = FrameRuns{1, Bytes("base"), {0, 4}, {}};
    }
    channel->fail_with("x");
    RemoteChannel::Guard guard(*channel);
    EXPECT_FALSE(guard.delta_base());
    // A base can be stored again on a channel that has already failed, and the next failure must
    // drop it too, even though that failure's text is discarded in favour of "x".
    guard.delta_base() = FrameRuns{2, Bytes("again"), {0, 5}, {}};
    guard.fail_with("y");
    EXPECT_FALSE(guard.delta_base());
    EXPECT_EQ(guard.error(), "x");
}

TEST_F(ChannelFixture, OneWayMessageLayouts) {
    channel->send_value_70(0x01020304);
    channel->send_value_72(7);
    channel->send_selection_text("hi");
    channel->send_claim_answer(5, 6, 1, 0, 1);
    // The optional three bytes are preceded by a presence byte, so this answer ends in 1, 1, 0, 2
    // while the "auto" one ends in a single 0.
    channel->send_gesture_answer({"pointer", std::array<uint8_t, 3>{1, 0, 2}});
    channel->send_gesture_answer({"auto", std::nullopt});
    channel->send_reports({"a", "bc"});
    channel->send_records(1, 2, 3, "blk");
    ASSERT_EQ(transport->sent.size(), 8u);
    EXPECT_EQ(transport->sent[0], msg(70).u32(0x01020304).b);
    EXPECT_EQ(transport->sent[1], msg(72).u32(7).b);
    EXPECT_EQ(transport->sent[2], msg(68).text("hi").b);
    EXPECT_EQ(transport->sent[3], msg(69).u32(5).u32(6).u8(1).u8(0).u8(1).b);
    EXPECT_EQ(transport->sent[4], msg(67).text("pointer").u8(1).u8(1).u8(0).u8(2).b);
    EXPECT_EQ(transport->sent[5], msg(67).text("auto").u8(0).b);
    EXPECT_EQ(transport->sent[6], msg(66).u32(2).text("a").text("bc").b);
    EXPECT_EQ(transport->sent[7], msg(71).u32(1).u32(2).u32(3).text("blk").b);
    EXPECT_FALSE(channel->failed());
}

TEST_F(ChannelFixture, OneWayMessagesPastTheirCapsFailTheChannel) {
    // With these caps each case breaks one limit: three reports against two, five bytes of text
    // against four, or a records message of 41 bytes against 40.
    caps.max_report_texts = 2;
    caps.max_text_bytes = 4;
    caps.max_message_bytes = 40;
    struct Case {
        const char* what;
        std::function<void(RemoteChannel&)> send;
    } cases[] = {
        {"three reports",
         [](RemoteChannel& c) {
             c.send_reports({"a", "b", "c"});
         }},
        {"a long report", [](RemoteChannel& c) { c.send_reports({"abcde"}); }},
        {"a long selection", [](RemoteChannel& c) { c.send_selection_text("abcde"); }},
        {"a long cursor",
         [](RemoteChannel& c) {
             c.send_gesture_answer({"abcde", {}});
         }},
        {"a long block", [](RemoteChannel& c) { c.send_records(0, 0, 0, Bytes(23, 'x')); }},
    };
    for (const Case& c : cases) {
        // The transport is shared by the channels made in this loop, so its list is emptied to
        // keep an earlier case from affecting the check below.
        transport->sent.clear();
        make();
        c.send(*channel);
        EXPECT_TRUE(transport->sent.empty()) << c.what;
        EXPECT_EQ(channel->error(), kMessagePastCaps) << c.what;
    }
    make();
    // The fixed part takes 18 bytes: a two-byte header, three 32-bit values and the block's count.
    // A block of 22 bytes therefore lands on the cap, which is inclusive. It is also longer than a
    // text may be, so the text cap does not apply to blocks.
    channel->send_records(0, 0, 0, Bytes(22, 'x'));  // exactly 40 bytes
    channel->send_reports({"abcd", "abcd"});
    EXPECT_EQ(transport->sent.size(), 2u);
    EXPECT_FALSE(channel->failed());
}

TEST_F(ChannelFixture, TextWidthRequestAndItsTextCap) {
    caps.max_text_bytes = 16;
    make();
    answer_with(msg(33).f32(12.5f).b);
    EXPECT_EQ(channel->measure_text(9, Bytes(16, 'a')), 12.5f);
    ASSERT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(transport->requests[0], msg(97).u32(9).text(Bytes(16, 'a')).b);
    // The seventeenth byte is caught before anything is sent, so the request count stays at one
    // and the caller gets 0 with the error set.
    EXPECT_EQ(channel->measure_text(9, Bytes(17, 'a')), 0.0f);
    EXPECT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(channel->error(), kRequestPastCaps);
}

TEST_F(ChannelFixture, TextWidthRequestWithinMessageCap) {
    // A width request costs ten bytes besides its text: the header, the font handle and the text's
    // count. Four letters make 14 and fit; five make 15 and fail the channel.
    caps.max_message_bytes = 14;
    make();
    answer_with(msg(33).f32(1).b);
    EXPECT_EQ(channel->measure_text(1, "abcd"), 1.0f);  // 14 bytes
    EXPECT_EQ(channel->measure_text(1, "abcde"), 0.0f);
    EXPECT_EQ(channel->error(), kRequestPastCaps);
}

TEST_F(ChannelFixture, BadAnswersFailTheChannel) {
    // A width answer must be exactly six bytes, of kind 33 and version 1. Malformed bytes and a
    // missing answer both yield a width of 0, and the error text tells them apart.
    struct Case {
        const char* what;
        std::optional<Bytes> answer;
        std::string_view error;
    } cases[] = {
        {"one byte more", msg(33).f32(1).u8(0).b, kAnswerDidNotDecode},
        {"one byte less", msg(33).b + Bytes(3, '\0'), kAnswerDidNotDecode},
        {"wrong kind", msg(34).f32(1).b, kAnswerDidNotDecode},
        {"wrong version", Builder{}.u8(33).u8(2).f32(1).b, kAnswerDidNotDecode},
        {"one byte", Bytes("\x21", 1), kAnswerDidNotDecode},
        {"no answer", std::nullopt, kNoAnswer},
    };
    for (const Case& c : cases) {
        make();
        // The script keeps its own copy of the optional, so an empty one reaches the channel as a
        // request that got no answer.
        std::optional<Bytes> a = c.answer;
        transport->answer = [a](const Bytes&) { return a; };
        EXPECT_EQ(channel->measure_text(1, "x"), 0.0f) << c.what;
        EXPECT_EQ(channel->error(), c.error) << c.what;
    }
}

TEST_F(ChannelFixture, FontRequestsAndAnswers) {
    // Handle 77 and a correct 30-byte block: the first float, 1.5, must arrive as ascent and the
    // seventh, 7.5, as em_descent.
    answer_with(font_answer(77, 30, 30));
    auto font = channel->request_font("serif", 12.0f, 700, true);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->handle, 77u);
    EXPECT_EQ(font->metrics.ascent, 1.5f);
    EXPECT_EQ(font->metrics.em_descent, 7.5f);
    EXPECT_EQ(transport->requests[0], msg(96).u8(1).text("serif").f32(12.0f).u32(700).u8(1).b);
    ASSERT_TRUE(channel->request_font_for_text("mono", 10.0f, 400, false, "liga"));
    EXPECT_EQ(transport->requests[1],
              msg(96).u8(0).text("mono").f32(10.0f).u32(400).u8(0).text("liga").b);
    // Twenty bytes are fixed: the header, two single-byte flags, two text counts, the size and the
    // weight. The family and the extra text add four each.
    EXPECT_EQ(transport->requests[1].size(), 20u + 4 + 4);

    // The declared length, the bytes that follow and the expected 30 must all agree, and the block
    // must open with 4, 1. The third case has the right length but opens with 4, 4.
    struct Case {
        const char* what;
        Bytes answer;
    } bad[] = {
        {"inner block of 31 bytes", font_answer(1, 31, 31)},
        {"declared length not the bytes that follow", font_answer(1, 30, 31)},
        {"inner block not 4, 1", msg(32).u32(1).u32(30).raw(Bytes(30, '\x04')).b},
        {"too short", msg(32).u32(1).b},
    };
    for (const Case& c : bad) {
        make();
        answer_with(c.answer);
        EXPECT_FALSE(channel->request_font("serif", 1, 1, false)) << c.what;
        EXPECT_EQ(channel->error(), kAnswerDidNotDecode) << c.what;
    }
}

TEST_F(ChannelFixture, FontFamilyPastTheTextCap) {
    caps.max_text_bytes = 3;
    make();
    // The cap of three bytes applies to the family name, so "serif" is refused before the
    // transport sees a request.
    EXPECT_FALSE(channel->request_font("serif", 1, 1, false));
    EXPECT_TRUE(transport->requests.empty());
    EXPECT_EQ(channel->error(), kRequestPastCaps);
}

TEST_F(ChannelFixture, CanvasPixelAnswers) {
    // Tag 0 carries no pixels and is still a valid answer: the caller gets an empty string inside
    // a filled optional. A channel failure gives an empty optional instead.
    answer_with(msg(35).u8(0).b);
    auto none = channel->request_image_data(3, 1, 2, 2, 2);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(transport->requests[0], msg(99).u32(3).u32(1).u32(2).u32(2).u32(2).b);

    // Tag 1 must announce and carry four bytes per pixel of the requested size, so 2 by 2 needs
    // 16. The bad cases below break the count, the data or the tag.
    answer_with(msg(35).u8(1).u32(16).raw(Bytes(16, '\x7f')).b);
    auto pixels = channel->request_image_data(3, 0, 0, 2, 2);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(*pixels, Bytes(16, '\x7f'));

    struct Case {
        const char* what;
        Bytes answer;
    } bad[] = {
        {"tag 0 with 4 bytes", msg(35).u8(0).u8(0).b},
        {"tag 1 with a wrong count", msg(35).u8(1).u32(12).raw(Bytes(12, '\0')).b},
        {"tag 1 with missing pixels", msg(35).u8(1).u32(16).raw(Bytes(15, '\0')).b},
        {"tag 2", msg(35).u8(2).b},
    };
    for (const Case& c : bad) {
        make();
        answer_with(c.answer);
        EXPECT_FALSE(channel->request_image_data(3, 0, 0, 2, 2)) << c.what;
        EXPECT_EQ(channel->error(), kAnswerDidNotDecode) << c.what;
    }
}

TEST_F(ChannelFixture, CanvasPixelSizeLimits) {
    answer_with(msg(35).u8(0).b);
    // Both a side and the area are limited. 8192 by 2048 is 16777216 pixels and passes, one more
    // row does not, and 8193 by 1 fails on its side alone. A zero side is accepted, a negative one
    // refused.
    EXPECT_TRUE(channel->request_image_data(1, 0, 0, 8192, 2048));
    EXPECT_TRUE(channel->request_image_data(1, 0, 0, 0, 8192));
    struct Case {
        int32_t w, h;
    } refused[] = {{8192, 2049}, {8193, 1}, {-1, 1}, {1, -1}};
    for (const Case& c : refused) {
        make();
        EXPECT_FALSE(channel->request_image_data(1, 0, 0, c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(channel->error(), kRequestPastCaps);
    }
}

TEST_F(ChannelFixture, ImageRequests) {
    caps.max_image_bytes = 8;
    make();
    float w = -1, h = -1;
    // An image over the byte cap is turned down without failing the channel, unlike text past its
    // cap. Nothing is sent, w keeps its value and later requests still work.
    EXPECT_FALSE(channel->request_image(1, Bytes(9, 'i'), w, h));
    EXPECT_TRUE(transport->requests.empty());
    EXPECT_FALSE(channel->failed());
    EXPECT_EQ(w, -1);

    // A flag of 0 makes the call return false, yet the answer is valid, so the size in it is still
    // written and the channel goes on.
    answer_with(msg(34).u8(0).f32(3).f32(4).b);
    EXPECT_FALSE(channel->request_image(2, Bytes(8, 'i'), w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(transport->requests[0], msg(98).u32(2).text(Bytes(8, 'i')).b);
    answer_with(msg(34).u8(1).f32(30).f32(40).b);
    EXPECT_TRUE(channel->request_image(2, "png", w, h));
    EXPECT_EQ(w, 30);

    // Flags other than 0 and 1 do not decode. The outputs are written after the answer has been
    // checked, so the 30 from the previous request stays.
    answer_with(msg(34).u8(2).f32(5).f32(6).b);
    EXPECT_FALSE(channel->request_image(2, "png", w, h));
    EXPECT_EQ(w, 30);  // untouched without a valid answer
    EXPECT_EQ(channel->error(), kAnswerDidNotDecode);
}

// Answers every batch request with widths 1, 2, 3, ... and every single
// request with 100.
void answer_batches(FakeTransport& t) {
    t.answer = [](const Bytes& r) -> std::optional<Bytes> {
        // Kind 97 is the single-text request. Anything else is read as a batch, whose item count
        // sits at offset 2, right behind the header.
        if (static_cast<uint8_t>(r[0]) == 97) return msg(33).f32(100).b;
        uint32_t count = read_u32(r, 2);
        Builder a = msg(36).u32(count);
        for (uint32_t i = 0; i < count; ++i) a.f32(float(i + 1));
        return a.b;
    };
}

TEST_F(ChannelFixture, BatchesAreSplitAtTheItemCap) {
    answer_batches(*transport);
    // 3000 items need three requests of 1024, 1024 and 952. The scripted widths restart at 1 in
    // each request, so index 1024 reading 1 shows that the second answer is stored behind the
    // first.
    std::vector<TextItem> items(3000, TextItem{"ab", 5});
    std::vector<float> widths = channel->measure_text_batch(items);
    ASSERT_EQ(transport->requests.size(), 3u);
    EXPECT_EQ(read_u32(transport->requests[0], 2), 1024u);
    EXPECT_EQ(read_u32(transport->requests[1], 2), 1024u);
    EXPECT_EQ(read_u32(transport->requests[2], 2), 952u);
    ASSERT_EQ(widths.size(), 3000u);
    EXPECT_EQ(widths[0], 1.0f);
    EXPECT_EQ(widths[1023], 1024.0f);
    EXPECT_EQ(widths[1024], 1.0f);
    EXPECT_EQ(widths[2999], 952.0f);
    // The first item ends at byte 16: header 2, item count 4, font handle 4, text count 4 and the
    // two letters.
    EXPECT_EQ(transport->requests[0].substr(0, 16), msg(100).u32(1024).u32(5).text("ab").b);
}

TEST_F(ChannelFixture, BatchesAreSplitAtTheTextTotal) {
    answer_batches(*transport);
    Bytes big(30000, 'x');
    // Two texts make 60000 bytes and share a request, while a third would bring the total to 90000
    // and starts a new one, well before the item cap matters.
    std::vector<TextItem> items{{big, 1}, {big, 1}, {big, 1}};
    std::vector<float> widths = channel->measure_text_batch(items);
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(read_u32(transport->requests[0], 2), 2u);
    EXPECT_EQ(read_u32(transport->requests[1], 2), 1u);
    EXPECT_EQ(widths, (std::vector<float>{1, 2, 1}));
}

TEST_F(ChannelFixture, LongTextsAreMeasuredAlone) {
    answer_batches(*transport);
    Bytes longer(70000, 'x');
    // The long text splits the list into a batch for "a", a single request and a batch for "b".
    // Requests go out in item order, and each width must land at its own item's index.
    std::vector<TextItem> items{{"a", 1}, {longer, 2}, {"b", 3}};
    std::vector<float> widths = channel->measure_text_batch(items);
    ASSERT_EQ(transport->requests.size(), 3u);
    EXPECT_EQ(static_cast<uint8_t>(transport->requests[1][0]), 97);
    EXPECT_EQ(widths, (std::vector<float>{1, 100, 1}));
    EXPECT_FALSE(channel->failed());
}

TEST_F(ChannelFixture, TextPastItsCapEndsTheBatch) {
    caps.max_text_bytes = 4;
    make();
    answer_batches(*transport);
    // The item before the oversized text is still measured. The oversized one fails the channel,
    // so it and everything after it stay at 0 with no further request.
    std::vector<TextItem> items{{"a", 1}, {"abcde", 2}, {"b", 3}};
    std::vector<float> widths = channel->measure_text_batch(items);
    EXPECT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(widths, (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(channel->error(), kRequestPastCaps);
}

TEST_F(ChannelFixture, BatchAnswerWithAnotherCount) {
    answer_with(msg(36).u32(1).f32(1).b);
    std::vector<TextItem> items{{"a", 1}, {"b", 1}};
    // A batch answer is accepted whole or not at all: one width for two items leaves both at 0,
    // including the one that was supplied.
    EXPECT_EQ(channel->measure_text_batch(items), (std::vector<float>{0, 0}));
    EXPECT_EQ(channel->error(), kAnswerDidNotDecode);
}

TEST_F(ChannelFixture, NoBatchItemsMeansSingleRequests) {
    // A batch size of zero must not stall the splitting loop; each text goes out as its own
    // request, seen here as the scripted 100 for both.
    caps.max_batch_items = 0;
    make();
    answer_batches(*transport);
    std::vector<TextItem> items{{"a", 1}, {"b", 1}};
    EXPECT_EQ(channel->measure_text_batch(items), (std::vector<float>{100, 100}));
    EXPECT_EQ(transport->requests.size(), 2u);
}

}  // namespace
}  // namespace remote
