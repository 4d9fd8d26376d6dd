// What the renderer sends the client after messages, controls and ticks.
#include <cmath>
#include <limits>

#include "widget/renderer/tests/frame_fixture.h"

namespace renderer::testing {
namespace {

// A next_frame_delay of infinity means that the header names no time for a next frame.
constexpr double kInf = std::numeric_limits<double>::infinity();

using EndpointTest = FrameFixture;

// Of the five queued messages only size and violation cross, packed into a single message of kind
// 66 in the order they were queued. event and result are held back, and sizes shows that a type
// has to match in full, not just begin like a report type.
TEST_F(EndpointTest, OnlyClientReportsCrossInOneMessageInOrder) {
    glue::Outgoing out;
    out.messages.push_back(typed("event"));
    json::JsonValue size = typed("size");
    size.insert_f64("width", 300);
    out.messages.push_back(std::move(size));
    out.messages.push_back(typed("result"));
    out.messages.push_back(typed("violation"));
    out.messages.push_back(typed("sizes"));  // not a report type
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    ASSERT_EQ(client->of_kind(66).size(), 1u);
    EXPECT_EQ(
        ScriptedClient::report_texts(client->of_kind(66)[0]),
        (std::vector<std::string>{R"({"type":"size","width":300})", R"({"type":"violation"})"}));
    // The widget engine still gets every message.
    EXPECT_EQ(out.messages.size(), 5u);
    // Without reports nothing of kind 66 goes out.
    client->sent.clear();
    // An event alone is no client report, so an Outgoing that holds messages can still yield
    // nothing of kind 66: an empty batch is not sent.
    glue::Outgoing quiet;
    quiet.messages.push_back(typed("event"));
    send_updates(*r, quiet, nullptr, nullptr, std::nullopt);
    EXPECT_TRUE(client->of_kind(66).empty());
}

// The reports are handled ahead of the frame, so a batch past the channel's caps fails the channel
// before the box in page reaches the client. last_header stays empty because no header went out.
TEST_F(EndpointTest, TooManyReportsFailTheChannelAndSendNoFrame) {
    glue::Outgoing out;
    for (int i = 0; i < 1025; ++i) out.messages.push_back(typed("limit"));
    page = {fill(0, 0, 10, 10)};
    send_frame(*r, 5, 2, out);
    EXPECT_EQ(r->channel->error(), remote::kMessagePastCaps);
    EXPECT_TRUE(client->sent.empty());
    EXPECT_FALSE(r->frame.last_header.has_value());
    // A failed channel sends nothing more.
    glue::Outgoing later;
    later.messages.push_back(typed("size"));
    send_updates(*r, later, nullptr, nullptr, std::nullopt);
    EXPECT_TRUE(client->sent.empty());
}

TEST_F(EndpointTest, GestureAnswerCarriesClaimsOnlyWhenPresent) {
    struct Case {
        std::optional<glue::ClaimFlags> claims;
        // The literals below are given an explicit length because they hold zero bytes, which
        // would end a plain C string early: the one for no claims would come out empty.
        std::string expected_tail;  // presence byte and claims
    } cases[] = {
        {glue::ClaimFlags{1, 0, 1}, std::string("\x01\x01\x00\x01", 4)},
        {std::nullopt, std::string("\x00", 1)},
    };
    for (const Case& c : cases) {
        client->sent.clear();
        GestureAnswer reply{"pointer", c.claims};
        glue::Outgoing out;
        send_updates(*r, out, &reply, nullptr, std::nullopt);
        ASSERT_EQ(client->of_kind(67).size(), 1u);
        std::string_view m = client->of_kind(67)[0];
        EXPECT_EQ(ScriptedClient::text_of(m), "pointer");
        // Two lead bytes, a 4-byte length and the 7 letters of "pointer" put the tail at byte 13.
        EXPECT_EQ(m.substr(2 + 4 + 7), c.expected_tail);
    }
}

// The claim answer is kind 69. Header 65 comes after it, and goes out here because the client has
// not had one yet.
TEST_F(EndpointTest, ClaimAnswerFollowsTheSelectionAndPrecedesTheHeader) {
    glue::Outgoing out;
    send_updates(*r, out, nullptr, nullptr, glue::ClaimAnswer{7, 9, {1, 0, 1}});
    ASSERT_EQ(client->kinds(), (std::vector<uint8_t>{69, 65}));
    // Thirteen bytes: 0x45 (69) and 0x01, then 7 and 9 as little-endian 32-bit numbers, then the
    // three flags at one byte each.
    EXPECT_EQ(client->sent[0],
              std::string("\x45\x01\x07\x00\x00\x00\x09\x00\x00\x00\x01\x00\x01", 13));
}

// Canvas 9 has no size attributes and gets the HTML default of 300 x 150, while canvas 4 sets 20 x
// 10. The messages follow the order of the batch, not of the ids, so 9 comes first.
TEST_F(EndpointTest, CanvasCommandsGoOutPerCanvasAsMessage71) {
    send(R"({"type":"ops","ops":[{"op":"el","id":9,"tag":"canvas"},{"op":"canvas","id":9},
             {"op":"el","id":4,"tag":"canvas","attrs":[["width","20"],["height","10"]]},{"op":"canvas","id":4}]})");
    std::vector<std::string_view> sent = client->of_kind(71);
    ASSERT_EQ(sent.size(), 2u);
    struct Head {
        uint32_t a, b, c;
    } expected[] = {{9, 300, 150}, {4, 20, 10}};
    for (size_t i = 0; i < sent.size(); ++i) {
        // The reader starts past the two lead bytes, so its first value is the canvas id. Four
        // 32-bit numbers stand before the block, the last of them its length, which puts the block
        // at 2 + 16 = 18.
        Reader m{sent[i]};
        EXPECT_EQ(m.get<uint32_t>(), expected[i].a);
        EXPECT_EQ(m.get<uint32_t>(), expected[i].b);
        EXPECT_EQ(m.get<uint32_t>(), expected[i].c);
        const uint32_t length = m.get<uint32_t>();
        EXPECT_EQ(sent[i].size(), 18u + length);
        EXPECT_EQ(sent[i].substr(18, 2), std::string("\x03\x01", 2));  // a canvas-command block
    }
}

// --- the selection text

struct SelectionCase {
    const char* name;
    std::vector<TextFragment> fragments;
    // Anchor first, then focus, each as a node id and an offset into that node's text.
    TextSelection selection;
    std::string text;
};

// Each fragment is 10 high, so y decides whether two of them share a line: at 0 and 4 they do, at
// 0 and 10 they don't. node_offset is where the fragment's text starts within its node.
TextFragment frag(uint64_t node, uint32_t block, float y, std::string text,
                  uint32_t node_offset = 0) {
    TextFragment f;
    f.node_id = node;
    f.block_id = block;
    f.y = y;
    f.h = 10;
    f.text = std::move(text);
    f.node_offset = node_offset;
    return f;
}

// Between two selected fragments comes a line feed when the block changes, a space when only the
// line changes, and nothing on the same line. no_separator suppresses it, and a first fragment
// that already ends in the separator gets no second one.
TEST(SelectionText, IsBuiltFromTheSelectedFragments) {
    TextFragment hidden = frag(3, 1, 0, "zz");
    hidden.selectable = false;
    TextFragment glued = frag(2, 1, 10, "cd");
    glued.no_separator = true;
    // Offsets count from the start of the node, not of the fragment. In "second fragment of a
    // node" anchor 1 leaves "b" of "ab", and focus 3 falls in the fragment that starts at 2, so 3
    // - 2 = 1 character, "c", is taken. Swapped ends are put in page order, so a backward
    // selection gives the same text as a forward one.
    const SelectionCase cases[] = {
        {"new line in one block",
         {frag(1, 1, 0, "ab"), frag(2, 1, 10, "cd")},
         {{1, 0}, {2, 2}},
         "ab cd"},
        {"same line", {frag(1, 1, 0, "ab"), frag(2, 1, 4, "cd")}, {{1, 0}, {2, 2}}, "abcd"},
        {"two blocks", {frag(1, 1, 0, "ab"), frag(2, 2, 10, "cd")}, {{1, 0}, {2, 2}}, "ab\ncd"},
        {"no separator", {frag(1, 1, 0, "ab"), glued}, {{1, 0}, {2, 2}}, "abcd"},
        {"space already there",
         {frag(1, 1, 0, "ab "), frag(2, 1, 10, "cd")},
         {{1, 0}, {2, 2}},
         "ab cd"},
        {"line feed ends the first",
         {frag(1, 1, 0, "ab\n"), frag(2, 2, 10, "cd")},
         {{1, 0}, {2, 2}},
         "ab\ncd"},
        {"unselectable skipped",
         {frag(1, 1, 0, "ab"), hidden, frag(2, 2, 10, "cd")},
         {{1, 0}, {2, 2}},
         "ab\ncd"},
        {"partial ends", {frag(1, 1, 0, "abc"), frag(2, 2, 10, "def")}, {{1, 1}, {2, 2}}, "bc\nde"},
        {"focus before anchor",
         {frag(1, 1, 0, "abc"), frag(2, 2, 10, "def")},
         {{2, 2}, {1, 1}},
         "bc\nde"},
        {"second fragment of a node",
         {frag(1, 1, 0, "ab"), frag(1, 1, 10, "cd", 2)},
         {{1, 1}, {1, 3}},
         "b c"},
        {"an end in no fragment", {frag(1, 1, 0, "ab")}, {{1, 0}, {9, 1}}, ""},
    };
    for (const SelectionCase& c : cases) {
        std::optional<FragmentRange> range = selection_range(c.fragments, c.selection);
        // A missing range counts as empty text, which is what an end outside all fragments has to
        // give.
        std::string text = range ? selection_text(c.fragments, *range) : "";
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST_F(EndpointTest, ChangedSelectionTextIsSentOnce) {
    services->text_fragments = [](Renderer&) {
        return std::vector<TextFragment>{frag(1, 1, 0, "hello"), frag(2, 2, 20, "world")};
    };
    // From offset 1 in "hello" to offset 3 in "world": "ello", a line feed for the new block, then
    // "wor".
    r->input.selection = {{1, 1}, {2, 3}};
    glue::Outgoing out;
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    ASSERT_EQ(client->of_kind(68).size(), 1u);
    EXPECT_EQ(ScriptedClient::text_of(client->of_kind(68)[0]), "ello\nwor");
    // Collapsing turns the text empty, and that is a change too: one empty message tells the
    // client that the selection is gone, and the repeat sends nothing.
    r->input.selection.focus = r->input.selection.anchor;  // collapsed
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    ASSERT_EQ(client->of_kind(68).size(), 2u);
    EXPECT_EQ(ScriptedClient::text_of(client->of_kind(68)[1]), "");
}

// --- the header

TEST_F(EndpointTest, HeaderAnswersWhenTheNextFrameIsWanted) {
    // A touch press that the recogniser has not decided yet.
    auto press = [&](double held_ms) {
        r->input.gesture_pointer = 1;
        // Dated back from the test clock in milliseconds, so the age of the press is exact. At 300
        // ms it is 200 ms short of the 500 ms mark, hence a delay of 0.2 s; at 500 ms the frame is
        // due at once.
        r->input.gesture.down_time = clock_ms - held_ms;
        r->input.gesture.motion = Motion::InsideSlop;
        r->input.gesture.state = GestureOwner::Undecided;
        r->input.gesture.mouse_mode = false;
    };
    bool animating = false;
    // Captured by reference, so a case can switch animating on after the service is installed.
    services->animations_active = [&](Renderer&, double) { return animating; };
    // The throttle deadline and the layer update time are in seconds, the clock in milliseconds:
    // 10000 becomes 10.
    const double now_s = clock_ms / 1000;
    struct Case {
        const char* name;
        std::function<void()> set;
        // more and delay vary independently: an animation wants further frames without a deadline,
        // and a later layer update sets a deadline without asking for more.
        uint8_t more;
        double delay;
    } cases[] = {
        {"idle", [] {}, 0, kInf},
        {"press held 300 ms", [&] { press(300); }, 0, 0.2},
        {"press held 500 ms", [&] { press(500); }, 1, 0},
        {"mouse press",
         [&] {
             press(300);
             r->input.gesture.mouse_mode = true;
         },
         0, kInf},
        {"decided press",
         [&] {
             press(300);
             r->input.gesture.state = GestureOwner::Widget;
         },
         0, kInf},
        {"owed step under the throttle",
         [&] {
             r->set_step_owed(true);
             r->throttle_deadline = now_s + 0.5;
         },
         1, 0.5},
        {"layer update due later", [&] { r->layers.next_update_time = now_s + 2; }, 0, 2},
        {"animating", [&] { animating = true; }, 1, kInf},
        {"waiting report", [&] { mark(); }, 1, 0},
        {"waiting violation", [&] { r->shadow.violation_details().push_back("x"); }, 1, 0},
        {"paint-limited",
         [&] {
             // A paint-limited renderer holds back the owed step that would otherwise ask for a
             // frame. A waiting report, in the next case, still gets through at once.
             r->paint_limited = true;
             r->set_step_owed(true);
         },
         0, kInf},
        {"paint-limited with a report",
         [&] {
             r->paint_limited = true;
             mark();
         },
         1, 0},
    };
    for (const Case& c : cases) {
        // The cases share one renderer, so each source of a next frame goes back to idle first.
        // With the pointer at -1 there is no press, so gesture fields left by an earlier case have
        // no effect.
        r->input.gesture_pointer = -1;
        animating = false;
        r->set_step_owed(false);
        r->throttle_deadline = 0;
        r->layers.next_update_time = kInf;
        r->pending_reports.clear();
        r->shadow.violation_details().clear();
        r->paint_limited = false;
        c.set();
        remote::FrameHeader h = frame_header(*r);
        EXPECT_EQ(h.more_frames, c.more) << c.name;
        // Two infinities have no finite difference to hold against a tolerance, so they are
        // compared by kind.
        if (std::isinf(c.delay)) {
            EXPECT_TRUE(std::isinf(h.next_frame_delay)) << c.name << " " << h.next_frame_delay;
        } else {
            EXPECT_NEAR(h.next_frame_delay, c.delay, 1e-9) << c.name;
        }
    }
}

// Each header is compared with the last one sent, so the second, equal update is silent. A height
// of 99.5 goes out as the whole number 100, and setting frame_requested is enough of a change for
// another header.
TEST_F(EndpointTest, HeaderAloneGoesOutOnlyWhenItChanged) {
    r->widget_width = 320;
    r->content_height = 99.5;
    glue::Outgoing out;
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    ASSERT_EQ(client->kinds(), std::vector<uint8_t>{65});
    remote::FrameHeader h = ScriptedClient::header_of(client->sent[0]);
    EXPECT_EQ(h.width, 320);
    EXPECT_EQ(h.content_height, 100u);
    // Nothing has been composed yet, so the repaint is still owed.
    EXPECT_EQ(h.needs_paint, 1);
    r->frame_requested = true;
    send_updates(*r, out, nullptr, nullptr, std::nullopt);
    ASSERT_EQ(client->kinds(), (std::vector<uint8_t>{65, 65}));
    EXPECT_EQ(ScriptedClient::header_of(client->sent[1]).frame_requested, 1);
}

// --- frames

TEST_F(EndpointTest, FirstFrameIsWholeAndAnUnchangedOneADelta) {
    for (int i = 0; i < 20; ++i) page.push_back(fill(float(i * 10), 0, 10, 10));
    glue::Outgoing out;
    send_frame(*r, 1, 2, out);
    Drawn first = last_drawn();
    EXPECT_EQ(first.kind, remote::kFrameKind);
    EXPECT_EQ(first.frame_id, 1u);
    EXPECT_EQ(first.records.size(), 20u);
    EXPECT_FALSE(first.rects.has_value());   // the first frame is painted whole
    EXPECT_EQ(first.header.needs_paint, 0);  // composition cleared it
    // needs_paint is clear by now, yet mode 2 composes again.
    send_frame(*r, 2, 2, out);
    Drawn second = last_drawn();
    EXPECT_EQ(second.kind, remote::kDeltaFrameKind);
    EXPECT_EQ(second.base_frame_id, 1u);
    EXPECT_EQ(second.records.size(), 20u);
    // Absent and empty differ: no list means paint everything, an empty list means paint nothing.
    ASSERT_TRUE(second.rects.has_value());
    EXPECT_TRUE(second.rects->empty());  // nothing changed
    EXPECT_LT(client->sent.back().size(), client->sent[0].size());
}

TEST_F(EndpointTest, FrameWithoutContentLeavesTheKeptFrame) {
    page = {fill(0, 0, 10, 10), fill(10, 0, 10, 10), fill(20, 0, 10, 10)};
    glue::Outgoing out;
    send_frame(*r, 1, 2, out);
    last_drawn();
    send_frame(*r, 2, 0, out);  // mode 0 composes nothing
    ASSERT_EQ(client->sent.back().size(), 34u);
    Drawn empty = last_drawn();
    EXPECT_EQ(empty.kind, remote::kFrameKind);
    EXPECT_EQ(empty.has_content, 0);
    // Only the colour of the middle box changes, so its old and new areas lie in the same place, x
    // 10 to 20.
    page[1] = fill(10, 0, 10, 10, 7);
    send_frame(*r, 3, 2, out);
    Drawn changed = last_drawn();
    EXPECT_EQ(changed.kind, remote::kDeltaFrameKind);
    // Frame 2 had no content and did not replace the base, so frame 3 still builds on frame 1.
    EXPECT_EQ(changed.base_frame_id, 1u);
    ASSERT_EQ(changed.records.size(), 3u);
    EXPECT_EQ(changed.records[1].color.r, 7);
    ASSERT_TRUE(changed.rects.has_value());
    // The record's old and new area, both around the changed box only.
    ASSERT_EQ(changed.rects->size(), 2u);
    // Each area must cover x 10 to 20 and stay strictly between 5 and 25. That leaves room for a
    // little padding but keeps it short of the middle of either neighbour.
    for (const remote::FrameRect& d : *changed.rects) {
        EXPECT_LE(d.x, 10);
        EXPECT_GE(d.x + d.width, 20);
        EXPECT_GT(d.x, 5);
        EXPECT_LT(d.x + d.width, 25);
    }
}

TEST_F(EndpointTest, ModeOneComposesOnlyWhenARepaintIsDue) {
    page = {fill(0, 0, 10, 10)};
    glue::Outgoing out;
    send_frame(*r, 1, 1, out);  // needs_paint starts set
    EXPECT_EQ(last_drawn().has_content, 1);
    EXPECT_FALSE(r->needs_paint);
    // The first frame cleared needs_paint, so this one goes out without content and without
    // building a layer list, which is why layer_lists stays at 1.
    send_frame(*r, 2, 1, out);
    EXPECT_EQ(last_drawn().has_content, 0);
    EXPECT_EQ(layer_lists, 1);
}

TEST_F(EndpointTest, AFrameThatDoesNotFitFailsTheChannelAndKeepsTheHeader) {
    remote::RemoteCaps caps;
    caps.max_display_records = 2;
    use_caps(caps);
    glue::Outgoing out;
    send_updates(*r, out, nullptr, nullptr, std::nullopt);  // header 65
    ASSERT_TRUE(r->frame.last_header.has_value());
    // A copy, because the stored header could be overwritten by the failing frame. needs_paint is
    // 1 here and composition clears it, so finding it unchanged below shows that the failed
    // frame's header was not kept.
    const remote::FrameHeader before = *r->frame.last_header;
    page = {fill(0, 0, 1, 1), fill(1, 0, 1, 1), fill(2, 0, 1, 1)};
    send_frame(*r, 1, 2, out);
    EXPECT_EQ(r->channel->error(), remote::kMessagePastCaps);
    EXPECT_EQ(client->kinds(), std::vector<uint8_t>{65});
    EXPECT_EQ(r->frame.last_header->needs_paint, before.needs_paint);
    EXPECT_EQ(r->frame.last_header->content_height, before.content_height);
}

// Twenty records take more than 64 bytes, so the first frame is not kept as a base and the second
// goes out whole although it is equal. The 64s expected at the end are the message kind of a whole
// frame, not the byte budget.
TEST_F(EndpointTest, ABlockPastTheDeltaBudgetIsSentWholeTwice) {
    remote::RemoteCaps caps;
    caps.max_delta_base_bytes = 64;  // a few records' worth
    use_caps(caps);
    for (int i = 0; i < 20; ++i) page.push_back(fill(float(i), 0, 1, 1));
    glue::Outgoing out;
    send_frame(*r, 1, 2, out);
    send_frame(*r, 2, 2, out);
    EXPECT_EQ(client->kinds(), (std::vector<uint8_t>{64, 64}));
}

}  // namespace
}  // namespace renderer::testing
