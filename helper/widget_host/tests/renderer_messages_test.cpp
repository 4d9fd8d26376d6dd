/*
 * Checks what texts from the renderer do to the host's context and state and what they make the
 * engine hear. RendererMessagesTest and ResultTest handle each text directly on the test's thread,
 * so results can be read as soon as the call returns. DeliveryTest sends through a real host
 * thread and has to flush before it reads. Taking the log's lines empties it, so an expectation
 * covers only what came since the last take. The remaining tests call the rules for heights,
 * activations and base64 without a message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "helper/widget_host/served.h"
#include "helper/widget_host/tests/fakes.h"

namespace helper {
namespace {

using widget_host_testing::Lines;
using widget_host_testing::ManualClock;
using widget_host_testing::recording_sink;
using widget_host_testing::RecordingEngine;
using Strings = std::vector<std::string>;

// The state gets this thread's id and no host thread, so messages are handled in place. Its start
// time of 100 equals the clock's first value, and status times count in milliseconds from there.
class RendererMessagesTest : public ::testing::Test {
  protected:
    RendererMessagesTest() {
        theme.color_scheme = "dark";
        theme.params = {{"bg", "#000"}};
        // The viewport the context starts with: a size message that repeats 320, 200 and 2 changes
        // nothing, so the engine hears nothing.
        config.inner_width = 320;
        config.inner_height = 200;
        config.device_pixel_ratio = 2;
        context = ServedContext::create(theme, config);
        state = std::make_shared<ServedState>(clock.clock(), platform::current_thread_id(), nullptr,
                                              100.0);
        state->set_engine(std::make_shared<RecordingEngine>(engine));
        // Writes each diagnostic as kind|text, so that kind and wording are compared in one
        // string.
        state->status.listener = [this](std::string_view k, std::string_view t) {
            diags.add(std::string(k) + "|" + std::string(t));
        };
    }
    void handle(std::string_view text) {
        served::handle_renderer_message(*context, *state, std::string(text));
    }
    Strings engine_lines() { return engine->take(); }
    // Wraps an event the way a renderer reports real input. The engine gets only the inner ev
    // object, so trusted("click") arrives as {"type":"click","detail":1}.
    void trusted(std::string_view type, int detail = 1) {
        handle(R"({"type":"event","trusted":true,"ev":{"type":")" + std::string(type) +
               R"(","detail":)" + std::to_string(detail) + "}}");
    }

    ManualClock clock;
    HostTheme theme;
    SessionConfig config;
    std::unique_ptr<ServedContext> context;
    std::shared_ptr<ServedState> state;
    std::shared_ptr<Lines> engine = std::make_shared<Lines>();
    Lines diags;
};

// The whole text must be one JSON object with a known type string. Trailing characters, a second
// value, an array and names that merely resemble frame are all dropped without reaching the
// engine.
TEST_F(RendererMessagesTest, MalformedOrUntypedTextsAreDropped) {
    for (const char* text : {"not json", R"({"type":"frame"} x)", R"({"type":"frame"}{})",
                             R"({"type":5})", R"({"kind":"frame"})", R"(["frame"])",
                             R"({"type":"framed-too-long"})", R"({"type":"fra"})"}) {
        handle(text);
        EXPECT_TRUE(engine_lines().empty()) << text;
    }
    // White space around the object is allowed.
    handle(" \n{\"type\":\"frame\",\"time\":3}\t");
    EXPECT_EQ(engine_lines(), Strings{"frame:3"});
}

TEST_F(RendererMessagesTest, NothingIsHandledWhenDeadClosedOrWithoutEngine) {
    state->dead.store(true);
    handle(R"({"type":"frame"})");
    // Cleared again so that the next message is stopped by the closed flag alone.
    state->dead.store(false);
    state->closed.store(true);
    handle(R"({"type":"frame"})");
    EXPECT_TRUE(engine_lines().empty());

    auto bare = std::make_shared<ServedState>(clock.clock(), 0, nullptr, 0);
    served::handle_renderer_message(*context, *bare, R"({"type":"violation","detail":"x"})");
    EXPECT_TRUE(diags.all().empty());
}

// A missing time, or one that is not a number, counts as 0, while a resize without entries is
// dropped. A media message makes the host send the current theme again.
TEST_F(RendererMessagesTest, SimpleMessagesReachTheEngine) {
    struct Case {
        const char* text;
        Strings lines;
    } cases[] = {
        {R"({"type":"frame","time":16.5})", {"frame:16.5"}},
        {R"({"type":"frame"})", {"frame:0"}},
        {R"({"type":"frame","time":"7"})", {"frame:0"}},
        {R"({"type":"media"})", {"theme:dark:bg=#000"}},
        {R"({"type":"resize","entries":[{"id":1}]})", {R"(resize:[{"id":1}])"}},
        {R"({"type":"resize"})", {}},
        {R"({"type":"gesture"})", {"time-mark:250000"}},
        {R"({"type":"release"})", {"time-resume:250000"}},
        {R"({"type":"unknown"})", {}},
    };
    // The time marks use the clock itself and not the time since the start: 250 seconds give
    // 250000.
    clock.set(250);
    for (const Case& c : cases) {
        handle(c.text);
        EXPECT_EQ(engine_lines(), c.lines) << c.text;
    }
}

// A violation without a detail is still recorded, with an empty text.
TEST_F(RendererMessagesTest, ViolationsAreRecorded) {
    handle(R"({"type":"violation","detail":"too deep"})");
    handle(R"({"type":"violation"})");
    EXPECT_EQ(diags.all(), (Strings{"renderer-violation|too deep", "renderer-violation|"}));
}

// The renderer's stop stops the engine once, with the renderer's reason or,
// without one, the widget's stopped label.
TEST_F(RendererMessagesTest, ARendererStopStopsTheEngineOnce) {
    handle(R"({"type":"stopped","reason":"Renderer memory exceeded"})");
    EXPECT_TRUE(state->renderer_stopped.load());
    // The renderer_stopped flag is already set, so this second reason must not reach the engine.
    handle(R"({"type":"stopped","reason":"Layout limit exceeded"})");
    EXPECT_EQ(engine_lines(), Strings{"message:Renderer memory exceeded"});

    // Cleared by hand so that another stop is handled and the label can be seen.
    state->renderer_stopped.store(false);
    state->set_stopped_label("Stopped here");
    // A reason that is not a string counts as none.
    handle(R"({"type":"stopped","reason":7})");
    EXPECT_EQ(engine_lines(), Strings{"message:Stopped here"});
}

// A missing, negative or non-finite height gives 50, which is also the least height. The cap is
// 600 in normal mode and 4000 in tall mode. In tall mode the accepted viewport height is a minimum
// too: with 812.345 a height of 100 becomes 812.35, while 900 stays. A viewport of 4000.004 or -20
// is refused and so raises nothing.
TEST(SizeHeight, NormalAndTallModes) {
    struct Case {
        bool tall;
        double minimum;
        std::optional<double> h;
        double expected;
    } cases[] = {
        {false, 0, std::nullopt, 50},
        {false, 0, 10000, 600},
        {false, 0, 320.5, 320.5},
        {false, 0, -3, 50},
        {false, 0, std::numeric_limits<double>::quiet_NaN(), 50},
        {false, 0, std::numeric_limits<double>::infinity(), 50},
        {true, 0, 10000, 4000},
        {true, 0, 10, 50},
        {true, 812.345, 100, 812.35},
        {true, 812.345, 900, 900},
        {true, 4000.004, 100, 100},
        {true, -20, 10, 50},
        {true, 3999.999, 10, 4000},
    };
    for (const Case& c : cases) {
        ServedContext ctx;
        ctx.profile_surface = c.tall;
        ctx.viewport_height = c.minimum;
        json::JsonValue h = json::JsonValue::make_number(c.h.value_or(0));
        // A null pointer stands for a message without a height; the number made above is then not
        // used.
        EXPECT_DOUBLE_EQ(served::size_height(c.h ? &h : nullptr, ctx), c.expected)
            << c.tall << " " << c.minimum << " " << c.h.value_or(-1);
    }
    // A string is not read as a number: 300 would be within range, yet the result is 50.
    json::JsonValue text = json::JsonValue::make_string("300");
    ServedContext ctx;
    EXPECT_EQ(served::size_height(&text, ctx), 50);
}

// The height is stored with each message, the viewport is posted only when it differs, and the
// first size time is set once, after a batch has been delivered.
TEST_F(RendererMessagesTest, SizeUpdatesStatusAndViewportOnce) {
    clock.set(100.25);
    handle(R"({"type":"size","height":120,"innerWidth":320,"innerHeight":200,"dpr":2})");
    ServedStatus st = state->status.snapshot();
    EXPECT_EQ(st.height, 120);
    EXPECT_FALSE(st.first_size_time);     // no batch delivered yet
    EXPECT_TRUE(engine_lines().empty());  // the viewport did not change

    // From here a size counts as the first one after content.
    context->delivered_batches = 1;
    // Height and pixel ratio of the viewport are missing, so the known 200 and 2 are kept and only
    // the width changes.
    handle(R"({"type":"size","height":120,"innerWidth":300})");
    st = state->status.snapshot();
    ASSERT_TRUE(st.first_size_time);
    // The clock stands at 100.25 and the state started at 100, which makes 250 milliseconds.
    EXPECT_DOUBLE_EQ(*st.first_size_time, 250);
    EXPECT_EQ(engine_lines(), Strings{"viewport:300,200,2"});

    // The ratio is a string and is ignored, so the viewport equals the last one and is not posted.
    handle(R"({"type":"size","height":120,"innerWidth":300,"dpr":"3"})");
    EXPECT_TRUE(engine_lines().empty());
    clock.set(200);
    handle(R"({"type":"size","height":130})");
    st = state->status.snapshot();
    EXPECT_EQ(st.height, 130);
    EXPECT_DOUBLE_EQ(*st.first_size_time, 250);  // set once
}

TEST_F(RendererMessagesTest, ASizeChangeWakesTheStatusWaiters) {
    std::atomic<int> wakes{0};
    std::atomic<bool> stop{false};
    // Gives the waiter a height other than 140 to start with, so its predicate is false at first.
    handle(R"({"type":"size","height":120})");
    std::thread waiter([&] {
        state->status.wait_until(
            [&](const ServedStatus& s) {
                ++wakes;
                return stop.load() || s.height == 140;
            },
            10.0);
    });
    while (wakes.load() == 0) std::this_thread::yield();
    // Sent only after the predicate has run once, so the waiter has already seen the old height.
    handle(R"({"type":"size","height":140})");
    waiter.join();
    EXPECT_EQ(state->status.snapshot().height, 140);
}

// The first pointerdown opens activation 1 and the events that follow it, up to the click, belong
// to it. The next pointerdown opens activation 2.
TEST_F(RendererMessagesTest, PressSequenceIsOneGesture) {
    trusted("pointerdown");
    trusted("mousedown");
    trusted("pointerup");
    trusted("mouseup");
    trusted("click");
    Strings lines = engine_lines();
    ASSERT_EQ(lines.size(), 5u);
    // Searching backwards from position 0 can match only there, so this tests the beginning of the
    // line.
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("gesture:1:", 0), 0u) << l;
    EXPECT_EQ(lines[0], R"(gesture:1:{"type":"pointerdown","detail":1})");

    trusted("pointerdown");
    trusted("pointerup");
    EXPECT_EQ(engine_lines(), (Strings{R"(gesture:2:{"type":"pointerdown","detail":1})",
                                       R"(gesture:2:{"type":"pointerup","detail":1})"}));
}

// With detail 0 and no press before it, a click opens no activation and goes out without a gesture
// number. A trusted keydown is not an activation event at all.
TEST_F(RendererMessagesTest, ClickWithoutDetailOutsideAPressIsAPlainEvent) {
    trusted("click", 0);
    EXPECT_EQ(engine_lines(), Strings{R"(event:{"type":"click","detail":0})"});
    trusted("keydown");
    EXPECT_EQ(engine_lines(), Strings{R"(event:{"type":"keydown","detail":1})"});
}

// The click ends the gesture, but a double click with a detail still carries its number, 1,
// instead of opening number 2.
TEST_F(RendererMessagesTest, DoubleClickKeepsTheCountAndEndsTheGesture) {
    trusted("pointerdown");
    trusted("pointerup");
    trusted("click");
    trusted("dblclick", 2);
    Strings lines = engine_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], R"(gesture:1:{"type":"dblclick","detail":2})");
    EXPECT_FALSE(context->activation.in_gesture);
    trusted("pointerup");  // not in a gesture: a new activation
    EXPECT_EQ(engine_lines(), Strings{R"(gesture:2:{"type":"pointerup","detail":1})"});
}

// Only the JSON value true makes an event trusted; the string "true" does not. Untrusted events go
// out as plain events and open no activation.
TEST_F(RendererMessagesTest, UntrustedEventsAreNotGesturesButPointerdownResets) {
    trusted("pointerdown");
    handle(R"({"type":"event","ev":{"type":"pointerdown"}})");
    handle(R"({"type":"event","trusted":"true","ev":{"type":"mouseup"}})");
    EXPECT_EQ(engine_lines(),
              (Strings{R"(gesture:1:{"type":"pointerdown","detail":1})",
                       R"(event:{"type":"pointerdown"})", R"(event:{"type":"mouseup"})"}));
    // The untrusted pointerdown cleared the last type: a mousedown is a new
    // activation rather than the compatibility event of the first press.
    trusted("mousedown");
    EXPECT_EQ(engine_lines(), Strings{R"(gesture:2:{"type":"mousedown","detail":1})"});
}

// With events off the message is dropped before the tracker sees it, so the activation count stays
// 0 as well.
TEST_F(RendererMessagesTest, EventsOffOrWithoutEvAreIgnored) {
    handle(R"({"type":"event","trusted":true})");
    context->events_off = true;
    trusted("pointerdown");
    EXPECT_TRUE(engine_lines().empty());
    EXPECT_EQ(context->activation.count, 0u);
}

// observe returns the number of the activation an event belongs to, or 0 when it belongs to none.
TEST(ActivationTracker, ObserveTable) {
    auto ev = [](std::string type, int detail = 1) {
        json::JsonValue v = json::JsonValue::make_object();
        // An empty name leaves the type out altogether, which is the first case below.
        if (!type.empty()) v.insert_str("type", type);
        v.insert_f64("detail", detail);
        return v;
    };
    ActivationTracker t;
    EXPECT_EQ(t.observe(ev("")), 0u);
    EXPECT_EQ(t.observe(ev("keydown")), 0u);
    // No pointerdown came before, so the mousedown itself opens the activation.
    EXPECT_EQ(t.observe(ev("mousedown")), 1u);  // a new activation
    EXPECT_TRUE(t.in_gesture);
    EXPECT_EQ(t.observe(ev("click", 0)), 1u);  // continues the gesture
    EXPECT_FALSE(t.in_gesture);
    EXPECT_EQ(t.observe(ev("click", 0)), 0u);  // outside a gesture, no detail
    EXPECT_EQ(t.last_type, "");
    EXPECT_EQ(t.observe(ev("dblclick", 0)), 0u);

    // A type that is not a string never makes an activation event.
    json::JsonValue numeric_type = json::JsonValue::make_object();
    numeric_type.insert_f64("type", 3);
    EXPECT_FALSE(is_activation_event(numeric_type));
    // Detail 0 rules out a double click but not a mouseup.
    EXPECT_TRUE(is_activation_event(ev("mouseup", 0)));
    EXPECT_FALSE(is_activation_event(ev("dblclick", 0)));
    EXPECT_TRUE(is_activation_event(ev("dblclick", 2)));
}

TEST_F(RendererMessagesTest, LimitReports) {
    struct Case {
        const char* text;
        std::string policy;
        Strings diags;
        Strings engine;
    } cases[] = {
        {R"({"type":"limit","code":"paint-limit","count":20})",
         "strict",
         {"paint-limit|Paint limit exceeded: 20 boxes with shadows, filters or transparency (max "
          "16)"},
         {"message:Paint limit exceeded: 20 boxes with shadows, filters or transparency (max 16)"}},
        {R"({"type":"limit","code":"backdrop-limit","count":3.9})",
         "strict",
         {"backdrop-limit|Paint limit exceeded: 3 boxes with backdrop-filter (max 2)"},
         {"message:Paint limit exceeded: 3 boxes with backdrop-filter (max 2)"}},
        {R"({"type":"limit","code":"paint-limit","count":20})", "compat", {}, {}},
        {R"({"type":"limit","code":"paint-limit","count":-1})",
         "compat",
         {"renderer-violation|a limit report with an unknown code or no count"},
         {}},
        {R"({"type":"limit","code":"paint-limit"})",
         "strict",
         {"renderer-violation|a limit report with an unknown code or no count"},
         {}},
        {R"({"type":"limit","code":"other","count":1})",
         "strict",
         {"renderer-violation|a limit report with an unknown code or no count"},
         {}},
    };
    for (const Case& c : cases) {
        context->policy = c.policy;
        handle(c.text);
        // Both logs are emptied for each case, so one case's lines cannot show up in the next.
        EXPECT_EQ(diags.take(), c.diags) << c.text;
        EXPECT_EQ(engine_lines(), c.engine) << c.text;
    }
    {
        // Status fields are written under the status lock, and the block releases it before the
        // next message is handled.
        platform::LockGuard g(state->status.lock);
        state->status.fields.end_reason = "terminated";
    }
    context->policy = "strict";
    // The same text as in the first case, but the session has already ended, so it leaves no
    // diagnostic and no message.
    handle(R"({"type":"limit","code":"paint-limit","count":20})");
    EXPECT_TRUE(diags.take().empty());
    EXPECT_TRUE(engine_lines().empty());
}

// Ready sends the held texts in their order, counted or not, clears the totals, boots the engine
// and notifies. A second ready does none of this.
TEST_F(RendererMessagesTest, ReadyFlushesHeldTextsAndBootsOnce) {
    auto sink_lines = std::make_shared<Lines>();
    context->renderer_sink = recording_sink(sink_lines);
    context->held = {{"one", true}, {"two", false}, {"three", true}};
    // The totals cover only the counted texts: one and three make 2 texts and 3 + 5 = 8 bytes.
    context->held_count = 2;
    context->held_bytes = 8;
    int notified = 0;
    state->ready_notifier = [&] { ++notified; };
    clock.set(100.5);

    handle(R"({"type":"ready"})");
    EXPECT_EQ(sink_lines->take(), (Strings{"text:one", "text:two", "text:three"}));
    EXPECT_EQ(engine_lines(), Strings{"boot"});
    EXPECT_TRUE(context->held.empty());
    EXPECT_EQ(context->held_count, 0u);
    EXPECT_EQ(context->held_bytes, 0u);
    EXPECT_EQ(notified, 1);
    // The clock is half a second past the start of 100, which is 500 milliseconds.
    EXPECT_DOUBLE_EQ(*state->status.snapshot().ready_time, 500);

    clock.set(300);
    handle(R"({"type":"ready"})");
    EXPECT_TRUE(sink_lines->take().empty());
    EXPECT_TRUE(engine_lines().empty());
    EXPECT_EQ(notified, 1);
    // The second ready came at 300 and would have given 200000; the first time is kept.
    EXPECT_DOUBLE_EQ(*state->status.snapshot().ready_time, 500);
}

// After an overflow the context still becomes ready and its backlog is cleared, but the engine is
// not booted.
TEST_F(RendererMessagesTest, ReadyAfterAnOverflowDoesNotBoot) {
    context->backlog_overflowed = true;
    context->held = {{"frozen", false}};  // dropped: no sink
    handle(R"({"type":"ready"})");
    EXPECT_TRUE(engine_lines().empty());
    EXPECT_TRUE(context->held.empty());
    EXPECT_TRUE(context->ready);
}

class ResultTest : public RendererMessagesTest {
  protected:
    // Puts a query in the waiting slot. The entry is filed under id, whereas the renderer's answer
    // names the qid, so the two numbers may differ.
    void pend(uint64_t id, int32_t qid) {
        platform::LockGuard g(state->queries.lock);
        state->queries.entries[id].qid = qid;
        state->queries.pending = id;
    }
    // Returns a copy made under the lock; at() throws for an id that was never pended.
    QueryEntry entry(uint64_t id) {
        platform::LockGuard g(state->queries.lock);
        return state->queries.entries.at(id);
    }
};

// A qid of -1 marks the answer to the viewport. The second message's -1.7 is cut to -1 and so is a
// repeat: the time stays at (101 - 100) * 1000 and the notifier is not called again.
TEST_F(ResultTest, ViewportAnswerIsRecordedOnce) {
    int notified = 0;
    state->viewport_answer_notifier = [&] { ++notified; };
    clock.set(101);
    handle(R"({"type":"result","qid":-1,"result":{}})");
    clock.set(102);
    handle(R"({"type":"result","qid":-1.7})");
    ServedStatus st = state->status.snapshot();
    EXPECT_TRUE(st.viewport_answered);
    EXPECT_DOUBLE_EQ(*st.viewport_answer_time, 1000);
    EXPECT_EQ(notified, 1);
}

TEST_F(ResultTest, AnswersTheMatchingPendingQuery) {
    // The entry's arrival is taken from here, hence the 0.25 expected below.
    state->renderer_time = [] { return RendererTime{0, 0.25, false}; };
    pend(7, 3);
    // Neither this nor the next answer matches: the slot waits for the number 3, and the string
    // "3" is not a number.
    handle(R"({"type":"result","qid":4,"result":1})");    // another qid
    handle(R"({"type":"result","qid":"3","result":1})");  // not a number
    EXPECT_FALSE(entry(7).answered);

    // The result is kept as JSON text and the base64 as decoded bytes, here the single letter A.
    handle(R"({"type":"result","qid":3,"result":{"a":[1,"x"]},"binaryBase64":"QQ=="})");
    QueryEntry e = entry(7);
    EXPECT_TRUE(e.answered);
    EXPECT_EQ(e.answer_text, R"({"a":[1,"x"]})");
    EXPECT_EQ(e.answer_bytes, std::optional<std::string>("A"));
    EXPECT_DOUBLE_EQ(e.arrival, 0.25);
    EXPECT_FALSE(state->queries.pending);

    // The slot is empty now: a repeat is ignored.
    handle(R"({"type":"result","qid":3,"result":2})");
    EXPECT_EQ(entry(7).answer_text, R"({"a":[1,"x"]})");
}

TEST_F(ResultTest, ALongAnswerKeepsEveryByte) {
    // Pixels of a canvas as a renderer sends them: the text is given up
    // once parsed, and the bytes come whole from the parsed value.
    pend(5, 9);
    // Each group of four characters decodes to three bytes, so 1 << 20 groups make 3145728 bytes.
    std::string pixels;
    for (int i = 0; i < (1 << 20); ++i) pixels += "ABCD";  // 00 10 83 each
    handle(R"({"type":"result","qid":9,"result":{"width":1024,"height":768},"binaryBase64":")" +
           pixels + "\"}");
    QueryEntry e = entry(5);
    EXPECT_EQ(e.answer_text, R"({"width":1024,"height":768})");
    ASSERT_TRUE(e.answer_bytes);
    ASSERT_EQ(e.answer_bytes->size(), size_t(3) << 20);
    std::string expected;
    // The length is given because the first byte is zero and would end a plain literal.
    for (int i = 0; i < (1 << 20); ++i) expected += std::string("\x00\x10\x83", 3);
    // Compared as a plain condition so that a failure does not print megabytes of bytes.
    EXPECT_TRUE(*e.answer_bytes == expected);
}

// The asterisk spoils the base64, yet the query is answered so that its caller does not go on
// waiting. The message has no result, which reads as null.
TEST_F(ResultTest, InvalidBase64GivesNoBytesButTheTextArrives) {
    pend(1, 1);
    handle(R"({"type":"result","qid":1,"binaryBase64":"QQ*="})");
    QueryEntry e = entry(1);
    EXPECT_TRUE(e.answered);
    EXPECT_EQ(e.answer_text, "null");
    EXPECT_FALSE(e.answer_bytes);
}

// 1e400 is too large for a double and so is not finite. It is taken as 0, which matches the
// pending qid.
TEST_F(ResultTest, NonFiniteQidCountsAsZero) {
    pend(2, 0);
    handle(R"({"type":"result","qid":1e400,"result":true})");
    EXPECT_TRUE(entry(2).answered);
}

// Line breaks and = are skipped wherever they stand: Q=Q is read as QQ, whose 12 bits give the
// byte 0x41, A, and 4 bits that are dropped. A lone Q has only 6 bits and gives no byte. A space,
// an asterisk or the URL alphabet's - and _ make the whole text invalid.
TEST(DecodeBase64, Table) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"", std::string()},          {"QQ==", std::string("A")},
        {"QUJD", std::string("ABC")}, {"QU\r\nJD", std::string("ABC")},
        {"Q=Q", std::string("A")},    {"QUI", std::string("AB")},
        {"Q", std::string()},         {"+/8=", std::string("\xfb\xff")},
        {"QQ*=", std::nullopt},       {"QQ ==", std::nullopt},
        {"QQ-_", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(served::decode_base64(c.in), c.out) << c.in;
}

// An entry exists but no query is pending, so the answer has nowhere to go and the entry stays
// unanswered.
TEST(DeliverAnswer, WithoutAPendingQueryOnlyWakes) {
    ManualClock clock;
    ServedState state(clock.clock(), 0, nullptr, 0);
    {
        platform::LockGuard g(state.queries.lock);
        state.queries.entries[1] = QueryEntry{};
    }
    state.deliver_answer(kDeadAnswer, std::string("x"));
    platform::LockGuard g(state.queries.lock);
    EXPECT_FALSE(state.queries.entries.at(1).answered);
}

// Delivery through the host thread.
class DeliveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto spawned =
            served::spawn_host_thread(ServedContext::create(HostTheme{}, SessionConfig{}));
        // When this fails the thread stays empty, and TearDown, which still runs, has to check for
        // it.
        ASSERT_TRUE(spawned) << spawned.error();
        thread.emplace(std::move(*spawned));
        // The state knows the host thread by id and by its shared part, so deliveries from other
        // threads are posted to it.
        state = std::make_shared<ServedState>(clock.clock(), thread->id(), thread->shared(), 0);
        state->set_engine(std::make_shared<RecordingEngine>(engine));
    }
    void TearDown() override {
        if (thread) HostThread::release(std::move(*thread));
    }
    // Waits until every task posted so far has run.
    void flush() {
        // The marker task is posted last and tasks run in order, so once it has run the earlier
        // ones have too. It may refer to this local because the function does not return before
        // the marker is set.
        std::atomic<bool> done{false};
        HostThread::post(thread->shared(), [&](HostCell&) { done.store(true); });
        while (!done.load()) std::this_thread::yield();
    }

    ManualClock clock;
    std::optional<HostThread> thread;
    std::shared_ptr<ServedState> state;
    std::shared_ptr<Lines> engine = std::make_shared<Lines>();
};

// The fifty texts come from one thread, and the host thread must handle them in the order they
// were posted.
TEST_F(DeliveryTest, TextsFromOtherThreadsAreHandledOnTheHostThreadInOrder) {
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            served::deliver_renderer_message(
                state, R"({"type":"frame","time":)" + std::to_string(i) + "}");
    });
    // All fifty are posted once the thread has ended, so the flush below comes after the last of
    // them.
    other.join();
    flush();
    Strings lines = engine->take();
    ASSERT_EQ(lines.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(lines[i], "frame:" + std::to_string(i));
}

TEST_F(DeliveryTest, TheRendererSideHandlesReachTheState) {
    auto sink_lines = std::make_shared<Lines>();
    auto sink = recording_sink(sink_lines);
    glue::Deliver deliver;
    glue::Diagnose diagnose;
    // The glue's forwarding over a weak handle of the state.
    class Capture final : public glue::MessageSink {
      public:
        // Holds references to the test's own variables, which are declared before the sink and so
        // outlive it.
        Capture(glue::Deliver& d, glue::Diagnose& g) : d_(d), g_(g) {}
        void set_host_handles(glue::Deliver d, glue::Diagnose g) override {
            d_ = std::move(d);
            g_ = std::move(g);
        }
        void request_ready() override {}
        void host_message(std::string_view) override {}
        void set_scheme(std::string_view) override {}
        void take_number(double) override {}
        void close() override {}

      private:
        glue::Deliver& d_;
        glue::Diagnose& g_;
    };
    glue::HostMessageSink host_sink(std::make_unique<Capture>(deliver, diagnose), nullptr, nullptr);
    // The handles get only a weak pointer, so holding deliver and diagnose does not keep the state
    // alive.
    host_sink.set_host_handles(std::weak_ptr<glue::ServedRuntime>(state));
    deliver(R"({"type":"frame","time":5})");
    diagnose("renderer-message", "unparsed host message");
    flush();
    EXPECT_EQ(engine->take(), Strings{"frame:5"});
    ServedStatus st = state->status.snapshot();
    EXPECT_EQ(st.diagnostics.kinds.at("renderer-message").texts, Strings{"unparsed host message"});

    // Once the state is gone the handles drop what they are given.
    std::weak_ptr<ServedState> weak = state;
    // Gives up the test's last reference. flush() still works, as it goes through the thread and
    // not the state.
    state.reset();
    deliver(R"({"type":"frame","time":6})");
    flush();
    EXPECT_TRUE(engine->take().empty());
    EXPECT_TRUE(weak.expired());
}

// The closed flag is tested on both paths: b comes from another thread and c from the host thread
// itself.
TEST_F(DeliveryTest, DiagnosticsOfAClosedStateAreDropped) {
    served::deliver_diag(state, "renderer-violation", "a");
    // Lets a be recorded while the state is still open.
    flush();
    state->closed.store(true);
    served::deliver_diag(state, "renderer-violation", "b");
    HostThread::post(thread->shared(), [s = state](HostCell&) {
        served::deliver_diag(s, "renderer-violation", "c");  // on the host thread itself
    });
    flush();
    EXPECT_EQ(state->status.snapshot().diagnostics.kinds.at("renderer-violation").texts,
              Strings{"a"});
}

// A delivery made on the host thread does not wait in the queue behind the running task.
TEST_F(DeliveryTest, OnTheHostThreadAMessageIsHandledAtOnce) {
    std::atomic<bool> ran{false};
    // The task only notes the outcome, and the expectation is checked on the test's thread after
    // the flush.
    HostThread::post(thread->shared(), [&, s = state](HostCell&) {
        served::deliver_renderer_message(s, R"({"type":"frame","time":1})");
        // Handled before this task goes on.
        ran.store(engine->all() == Strings{"frame:1"});
    });
    flush();
    EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace helper
