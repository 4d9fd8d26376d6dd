// Renderer messages: "frozen", "requestFrame", the hand-over to the
// renderer's handler and the start-up report.
#include <algorithm>

#include "widget/glue/tests/fixture.h"

namespace glue::testing {
namespace {

// Counts the recorded operations that start with "message ", which the tests take as hand-overs to
// the handler. rfind() with position 0 can match only at the start, so this is a prefix test.
size_t handled(const Script& s) {
    return size_t(std::count_if(s.ops.begin(), s.ops.end(), [](const std::string& op) {
        return op.rfind("message ", 0) == 0;
    }));
}

TEST_F(GlueTest, FrozenBeforeOpenStillLetsOpenWork) {
    // No renderer exists yet, so the message can only leave its mark on the link. Open must still
    // build the renderer, and the batch sent after it must be dropped: no hand-over and no
    // diagnostic.
    sink->host_message(R"({"type":"frozen"})");
    EXPECT_TRUE(link().frozen);
    send(open_control());
    EXPECT_TRUE(glue().renderer);
    sink->host_message(R"({"type":"ops","ops":[{}]})");
    EXPECT_EQ(handled(script), 0u);
    EXPECT_TRUE(diagnostics.empty());
}

// The page is told to draw itself stopped with the message's reason and
// fatal flag (a missing or mistyped one reads as empty and false), once
// the renderer is open when the message came before Open.
TEST_F(GlueTest, FrozenDrawsThePageStoppedWithItsReason) {
    // `told` is the operation expected in the script: "freeze ", the reason, a space, then "fatal"
    // or "paused". An empty reason therefore leaves two spaces, as in "freeze  paused".
    const struct {
        const char* message;
        const char* told;
    } cases[] = {
        {R"({"type":"frozen","reason":"Widget stopped","fatal":true})",
         "freeze Widget stopped fatal"},
        {R"({"type":"frozen","reason":"Paused","fatal":false})", "freeze Paused paused"},
        {R"({"type":"frozen"})", "freeze  paused"},
        {R"({"type":"frozen","reason":7,"fatal":"yes"})", "freeze  paused"},
    };
    for (const bool before_open : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.message) + (before_open ? " before Open" : " after Open"));
            // A link takes one frozen message and drops later ones, so each case needs a new
            // set-up. Clearing the operations keeps the counts below to the present case.
            SetUp();
            script.ops.clear();
            if (!before_open) open_ready();
            sink->host_message(c.message);
            // In this order the page can be told only after Open, because that is when the
            // renderer comes into being; the message's reason and flag have to be kept until then.
            if (before_open) send(open_control());
            ASSERT_TRUE(script.renderer);
            EXPECT_EQ(std::count(script.ops.begin(), script.ops.end(), c.told), 1);
            sink->host_message(R"({"type":"frozen","reason":"again","fatal":true})");
            EXPECT_EQ(std::count(script.ops.begin(), script.ops.end(), "freeze again fatal"), 0)
                << "a second frozen message is dropped";
        }
    }
}

TEST_F(GlueTest, FrozenNeverReachesTheHandlerAndInputGoesOn) {
    open_ready();
    // Cursor state and a pointer input come first so that the freeze has something to clear; the
    // checks below expect both the state and the active press to be gone.
    glue().cursor_state = std::make_unique<CursorState>();
    send(pointer(0, 1, 1, 1, 2));
    // The extra "ops" and "qid" members would matter to a batch or a start-up query. The type
    // alone decides, so nothing is handed over.
    sink->host_message(R"({"type":"frozen","ops":[{}],"qid":-1})");
    EXPECT_EQ(handled(script), 0u);
    EXPECT_FALSE(glue().cursor_state);
    EXPECT_FALSE(glue().mouse_press.active);
    // After the freeze, a frame request and a scheme change from the host have no effect, while
    // the width input and the tick further down still reach the renderer.
    sink->host_message(R"({"type":"requestFrame"})");
    EXPECT_FALSE(script.renderer->frame_requested);
    sink->set_scheme("dark");
    EXPECT_FALSE(glue().dark);
    script.ops.clear();
    send(width_input(500));
    EXPECT_TRUE(std::find(script.ops.begin(), script.ops.end(), "viewport 500 1") !=
                script.ops.end());
    send(tick(1, 2));
    EXPECT_TRUE(std::find(script.ops.begin(), script.ops.end(), "send frame 2") !=
                script.ops.end());
}

TEST_F(GlueTest, FrozenDropsEventMessages) {
    open_ready();
    // Makes a pointer input produce one event message, so the same input can be compared before
    // and after the freeze: one engine text, then none.
    script.on_input = [](const remote::PointerInput&, Outgoing& out) {
        out.messages.push_back(event_message("pointerdown", "mouse"));
    };
    send(pointer(0, 1, 1, 1));
    EXPECT_EQ(engine_texts().size(), 1u);
    sink->host_message(R"({"type":"frozen"})");
    send(pointer(0, 1, 1, 1));
    EXPECT_TRUE(engine_texts().empty());
}

TEST_F(GlueTest, RequestFrameBeforeOpenIsDropped) {
    sink->request_ready();
    sink->host_message(R"({"type":"requestFrame"})");
    send(open_control());
    EXPECT_FALSE(script.renderer->frame_requested);
    // Throws away what opening wrote, so the last check sees just what the tick causes. A request
    // made before Open must not be remembered and served by that tick.
    log.take();
    send(tick(1, 2));
    EXPECT_TRUE(engine_texts().empty());
}

TEST_F(GlueTest, RequestFrameSendsUpdatesWithoutTheHandler) {
    send(open_control());
    script.ops.clear();
    sink->host_message(R"({"type":"requestFrame","x":1})");
    // Comparing the whole list shows that "updates 0" is the single operation: there is no
    // "message " entry and no cursor refresh. The unknown member "x" changes nothing.
    EXPECT_EQ(script.ops, std::vector<std::string>{"updates 0"});
    EXPECT_TRUE(script.renderer->frame_requested);
}

TEST_F(GlueTest, RequestFrameOnAFailedChannelStopsTheRenderer) {
    send(open_control());
    // The channel fails before the request arrives. The request must then notice the failure
    // first: no updates are sent, no frame is requested, and the channel's text comes out as the
    // one error.
    script.renderer->channel->fail_with("a message past the caps");
    script.ops.clear();
    sink->host_message(R"({"type":"requestFrame"})");
    EXPECT_TRUE(script.ops.empty());
    EXPECT_FALSE(script.renderer->frame_requested);
    EXPECT_EQ(port->errors(), std::vector<std::string>{"a message past the caps"});
}

TEST_F(GlueTest, OtherMessagesGoToTheHandlerAndTheirResultsToTheEngine) {
    open_ready();
    script.on_message = [](const json::JsonValue&) {
        Outgoing out;
        json::JsonValue v = json::JsonValue::make_object();
        v.insert_str("type", "answer");
        out.messages.push_back(std::move(v));
        return out;
    };
    // None of these has a type that the glue handles itself: a number as type, an unknown name, an
    // array, a bare number and an object without a type. Each must still reach the handler.
    struct Case {
        std::string text;
    } cases[] = {{R"({"type":5})"}, {R"({"type":"theme"})"}, {"[]"}, {"3"}, {R"({"a":1})"}};
    for (const Case& c : cases) {
        script.ops.clear();
        sink->host_message(c.text);
        ASSERT_FALSE(script.ops.empty()) << c.text;
        EXPECT_EQ(script.ops.front().rfind("message ", 0), 0u) << c.text;
        // The cursor refresh comes last, after the hand-over at the front of the list, so it can
        // take account of what the handler changed.
        EXPECT_EQ(script.ops.back(), "refresh cursor");
        EXPECT_EQ(engine_texts(), std::vector<std::string>{R"({"type":"answer"})"}) << c.text;
    }
}

TEST_F(GlueTest, ResultsOfAMessageThatStoppedTheRendererAreDropped) {
    open_ready();
    // The handler fails the channel and still returns a message, which puts the failure between
    // the hand-over and the sending of its results.
    script.on_message = [this](const json::JsonValue&) {
        script.renderer->channel->fail_with("a request got no answer");
        Outgoing out;
        out.messages.push_back(event_message("x", "mouse"));
        return out;
    };
    sink->host_message(R"({"type":"ops","ops":[{}]})");
    std::vector<std::string> entries = log.take();
    ASSERT_EQ(entries.size(), 1u);
    // The stop control is the sole entry, so the event "x" was dropped. Its payload is the text's
    // length, 23 bytes for "a request got no answer", followed by the text.
    EXPECT_EQ(entries[0], "bin:" + hex(control(0x42, u32_bytes(23) + "a request got no answer")));
}

TEST_F(GlueTest, TheFirstNonEmptyBatchIsReportedOnce) {
    send(open_control());
    log.take();
    // An empty array and an "ops" that is not an array do not count as a batch. Of the two real
    // batches that follow, just the first writes control 0x40.
    sink->host_message(R"({"type":"ops","ops":[]})");
    sink->host_message(R"({"type":"ops","ops":{}})");
    EXPECT_TRUE(port->binaries.empty());
    sink->host_message(R"({"type":"ops","ops":[{}]})");
    sink->host_message(R"({"type":"ops","ops":[{}]})");
    EXPECT_EQ(port->binaries, std::vector<std::string>{control(0x40)});
}

TEST_F(GlueTest, StartUpQueryThenBatchCompletesWithTheViewportReport) {
    open_ready();
    // The query alone writes nothing. The first batch then writes 0x40 and completes the start-up
    // with 0x41, followed by the viewport report; a repeated query leaves the count at two
    // binaries.
    sink->host_message(R"({"type":"query","qid":-1})");
    EXPECT_TRUE(port->binaries.empty());
    sink->host_message(R"({"type":"ops","ops":[{}]})");
    std::vector<std::string> entries = log.take();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "bin:ff40");
    EXPECT_EQ(entries[1], "bin:ff41");
    EXPECT_EQ(entries[2], R"(engine:{"type":"viewport"})");
    sink->host_message(R"({"type":"query","qid":-1})");
    EXPECT_EQ(port->binaries.size(), 2u);
}

TEST_F(GlueTest, BatchThenStartUpQueryCompletesWithoutTheViewportReport) {
    open_ready();
    sink->host_message(R"({"type":"ops","ops":[{}]})");
    log.take();
    // In this order the batch has already written its control, so the query adds 0x41 alone. The
    // id -1.5 counts as -1 because its fraction is cut off.
    sink->host_message(R"({"type":"query","qid":-1.5})");
    EXPECT_EQ(log.take(), std::vector<std::string>{"bin:ff41"});
    EXPECT_FALSE(std::find(script.ops.begin(), script.ops.end(), "viewport query") !=
                 script.ops.end());
}

TEST_F(GlueTest, OnlyAQueryIdOfMinusOneStartsUp) {
    // The id is cut toward zero before it is compared with -1: -1.999 becomes -1 and counts, -0.5
    // becomes 0 and does not. A string "-1" is no number and does not count either.
    struct Case {
        std::string qid;
        bool counts;
    } cases[] = {{"-1", true},           {"-1.5", true},    {"-1.999", true},      {"-0.5", false},
                 {"-2", false},          {"\"-1\"", false}, {"2147483647", false}, {"1", false},
                 {"-2147483648", false}, {"null", false}};
    for (const Case& c : cases) {
        // Starts from a new set-up, so that a flag set by an earlier case cannot make a later one
        // pass.
        make();
        send(open_control());
        sink->host_message(R"({"type":"query","qid":)" + c.qid + "}");
        EXPECT_EQ(glue().init_query_seen, c.counts) << c.qid;
    }
}

TEST_F(GlueTest, QueryTypeIsTheFirstTypeEntry) {
    send(open_control());
    // With duplicate keys the first entry decides. Here "query" wins over "ops"; below, the number
    // 7 wins over "frozen", so the link stays unfrozen.
    sink->host_message(R"({"type":"query","type":"ops","qid":-1})");
    EXPECT_TRUE(glue().init_query_seen);
    sink->host_message(R"({"type":7,"type":"frozen"})");
    EXPECT_FALSE(link().frozen);
}

}  // namespace
}  // namespace glue::testing
