// The renderer's intake: the JSON entry, the ready and colour-scheme items,
// the run-or-queue drain and close.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "widget/glue/tests/fixture.h"

namespace glue::testing {
namespace {

// Holds the first handled message until released, so that a second
// thread can post while the first drains.
struct Gate {
    // Guards both flags. Each wait tests its flag under this mutex, so a signal given before the
    // wait begins is not missed.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;
    void enter_and_wait() {
        std::unique_lock<std::mutex> l(m);
        entered = true;
        cv.notify_all();
        // The wait gives up the mutex while it sleeps, which lets wait_entered and release take
        // it.
        cv.wait(l, [&] { return released; });
    }
    void wait_entered() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> l(m);
        // Not reset afterwards, so any later "hold" message passes straight through.
        released = true;
        cv.notify_all();
    }
};

struct DrainTest : GlueTest {
    Gate gate;
    // Has no lock of its own. The test reads it either while the gate holds the draining thread,
    // after the entry was made, or once the threads are joined.
    std::vector<std::pair<std::string, std::thread::id>> handled;
    void SetUp() override {
        GlueTest::SetUp();
        send(open_control());
        script.on_message = [this](const json::JsonValue& m) {
            // The result of get is followed without a check, so messages sent under this hook need
            // a "type" string.
            std::string type(m.get("type")->as_string());
            // Recorded before the gate, so the held message already counts as handled while it
            // waits.
            handled.emplace_back(type, std::this_thread::get_id());
            if (type == "hold") gate.enter_and_wait();
            return Outgoing{};
        };
    }
};

TEST_F(DrainTest, APostDuringADrainReturnsAtOnceAndRunsOnTheDrainingThread) {
    std::thread drainer([&] { sink->host_message(R"({"type":"hold"})"); });
    gate.wait_entered();
    sink->host_message(R"({"type":"second"})");
    sink->host_message(R"({"type":"third"})");
    EXPECT_EQ(handled.size(), 1u);  // both calls returned before their items ran
    // Must be read before join: a joined std::thread returns the empty id, and the comparison
    // below would fail.
    std::thread::id drainer_id = drainer.get_id();
    gate.release();
    drainer.join();
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[1].first, "second");
    EXPECT_EQ(handled[2].first, "third");
    // The main thread posted "second", yet the thread that was already draining ran it.
    EXPECT_EQ(handled[1].second, drainer_id);
    EXPECT_FALSE(link().running);
}

// A message waiting for a busy renderer counts as page text in flight until
// its item has run.
TEST_F(DrainTest, AQueuedMessageIsTextInFlightUntilItRuns) {
    // This text is 15 bytes and the queued one below is 38, so 53 bytes are in flight while the
    // gate is closed.
    const std::string hold = R"({"type":"hold"})";
    std::thread drainer([&] { sink->host_message(hold); });
    gate.wait_entered();
    const std::string queued = R"({"type":"queued","value":"0123456789"})";
    sink->host_message(queued);
    // The running item's text counts until it has run, the queued one's too.
    EXPECT_EQ(link().text_in_flight.load(), hold.size() + queued.size());
    gate.release();
    drainer.join();
    EXPECT_EQ(link().text_in_flight.load(), 0u);
}

TEST_F(DrainTest, CloseDuringADrainFinishesTheItemAndTearsDownAtItsEnd) {
    std::thread drainer([&] { sink->host_message(R"({"type":"hold"})"); });
    gate.wait_entered();
    sink->host_message(R"({"type":"queued"})");
    // Close returns while "hold" is still being handled, so the renderer must live on until that
    // item ends.
    sink->close();
    EXPECT_FALSE(script.destroyed);
    gate.release();
    drainer.join();
    // Just "hold" was handled: the item queued before the close is dropped, not run.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_TRUE(script.destroyed);
    EXPECT_TRUE(link().pending.empty());
}

TEST_F(DrainTest, ConcurrentPostsAllRunOnceInOneOrderPerThread) {
    // Replaces the hook of SetUp, so no message waits at the gate. The vector is appended to
    // without a lock, so the test relies on the intake running one item at a time.
    script.on_message = [this](const json::JsonValue& m) {
        handled.emplace_back(std::string(m.get("type")->as_string()), std::this_thread::get_id());
        return Outgoing{};
    };
    std::vector<std::thread> threads;
    constexpr int kThreads = 8, kPosts = 200;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                sink->host_message(R"({"type":")" + std::to_string(t) + "." + std::to_string(i) +
                                   R"("})");
        });
    // Joining all threads comes before any check, so handled is no longer being written when it is
    // read.
    for (auto& t : threads) t.join();
    // An item appended while the drainer finds the queue empty must still run.
    ASSERT_EQ(handled.size(), size_t(kThreads * kPosts));
    // The next number expected from each thread. Threads may interleave freely, but the posts of
    // one thread must keep their order: "3.17" has to come after "3.16".
    std::vector<int> next(kThreads, 0);
    for (const auto& [type, id] : handled) {
        // Reads a single digit, so kThreads must not go above 10.
        int t = type[0] - '0';
        EXPECT_EQ(type.substr(2), std::to_string(next[t]));
        next[t] += 1;
    }
}

TEST_F(GlueTest, CloseWhileIdleTearsDownAndASecondCloseDoesNothing) {
    send(open_control());
    ASSERT_FALSE(script.destroyed);
    sink->close();
    EXPECT_TRUE(script.destroyed);
    EXPECT_TRUE(link().closed);
    EXPECT_FALSE(glue().renderer);
    sink->close();
    // Clears what was logged up to the close, so that the check below sees only what the three
    // later calls cause.
    log.take();
    sink->host_message(R"({"type":"x"})");
    send(width_input(100));
    sink->request_ready();
    EXPECT_TRUE(log.take().empty());
    // A ready request after the close is not even remembered.
    EXPECT_FALSE(glue().ready_requested);
}

TEST_F(GlueTest, DroppingTheSinkClosesAndLaterBinaryMessagesDoNothing) {
    send(open_control());
    // The fixture still holds the port, so messages can be delivered after the sink is gone and
    // must have no effect.
    sink.reset();
    EXPECT_TRUE(script.destroyed);
    log.take();
    send(open_control());
    send(width_input(10));
    EXPECT_TRUE(log.take().empty());
}

TEST_F(GlueTest, JsonEntryTakesExactlyOneValue) {
    send(open_control());
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {" \n\t{\"type\":\"a\"}\r\n ", true},
        {"[1,2]", true},
        {"{\"a\":1}{\"b\":2}", false},
        {"{\"a\":1", false},
        {"", false},
        {"  ", false},
        {"{\"a\":1} x", false},
    };
    for (const Case& c : cases) {
        // Both records are emptied for each text, so the checks speak of this text alone.
        script.ops.clear();
        diagnostics.clear();
        sink->host_message(c.text);
        // Accepted means that the renderer was handed the message first of all. White space around
        // the value is allowed, a second value or other text after it is not.
        EXPECT_EQ(!script.ops.empty() && script.ops[0].rfind("message ", 0) == 0, c.accepted)
            << c.text;
        if (c.accepted) {
            EXPECT_TRUE(diagnostics.empty()) << c.text;
        } else {
            ASSERT_EQ(diagnostics.size(), 1u) << c.text;
            EXPECT_EQ(diagnostics[0].first, "renderer-message");
            EXPECT_EQ(diagnostics[0].second, "unparsed host message");
        }
    }
}

TEST_F(GlueTest, JsonEntryNestingLimit) {
    send(open_control());
    // One level too deep: 130 open arrays are refused and 129 are taken.
    std::string deep = std::string(130, '[') + std::string(130, ']');
    sink->host_message(deep);
    EXPECT_EQ(diagnostics.size(), 1u);
    std::string fits = std::string(129, '[') + std::string(129, ']');
    sink->host_message(fits);
    // Still the one diagnostic from the deeper text, so the second was parsed.
    EXPECT_EQ(diagnostics.size(), 1u);
}

TEST_F(GlueTest, OnlyTheExactTextDarkIsDark) {
    send(open_control());
    struct Case {
        std::string text;
        const char* op;
    } cases[] = {{"dark", "scheme dark"},
                 {"Dark", "scheme light"},
                 {"dark ", "scheme light"},
                 {"", "scheme light"},
                 {"light", "scheme light"}};
    for (const Case& c : cases) {
        script.ops.clear();
        sink->set_scheme(c.text);
        ASSERT_FALSE(script.ops.empty()) << c.text;
        // The scheme is the first op, ahead of the updates that follow it. Upper case, a trailing
        // space and an empty text all count as light.
        EXPECT_EQ(script.ops[0], c.op) << c.text;
        EXPECT_EQ(glue().dark, std::string(c.op) == "scheme dark");
    }
}

TEST_F(GlueTest, SchemeBeforeOpenIsAppliedAtOpen) {
    // Replaces the sink made by SetUp, which began as light.
    make("dark");
    EXPECT_TRUE(glue().dark);
    sink->set_scheme("light");
    sink->set_scheme("dark");
    // Before Open the changes are stored without calling the renderer; the last one, "dark", is
    // used at Open.
    EXPECT_TRUE(script.ops.empty());
    send(open_control());
    // Looks only for the presence of the op, since Open may cause others around it.
    EXPECT_NE(std::find(script.ops.begin(), script.ops.end(), "scheme dark"), script.ops.end());
}

TEST_F(GlueTest, ColourSchemeApplicationWhenItChanges) {
    send(open_control());
    script.ops.clear();
    sink->set_scheme("dark");
    EXPECT_EQ(script.ops,
              (std::vector<std::string>{"scheme dark", "ua", "full step", "report viewport",
                                        "updates 0", "refresh cursor"}));
    // The same text is sent again, but now the renderer answers that nothing changed. That answer
    // decides whether the sheet is rebuilt and a full step run; updates and cursor follow in both
    // cases.
    script.scheme_changes = false;
    script.ops.clear();
    sink->set_scheme("dark");
    EXPECT_EQ(script.ops, (std::vector<std::string>{"scheme dark", "updates 0", "refresh cursor"}));
}

TEST_F(GlueTest, ReadyBeforeOpenIsAnsweredByOpen) {
    sink->request_ready();
    // engine_texts empties the log, so each check covers what happened since the one before.
    EXPECT_TRUE(engine_texts().empty());
    EXPECT_TRUE(glue().ready_requested);
    send(open_control());
    EXPECT_EQ(engine_texts(), std::vector<std::string>{R"({"type":"ready"})"});
    sink->request_ready();
    EXPECT_TRUE(engine_texts().empty());  // once per renderer
}

TEST_F(GlueTest, ReadyAfterOpenAnswersAtOnce) {
    send(open_control());
    EXPECT_TRUE(engine_texts().empty());
    sink->request_ready();
    EXPECT_EQ(engine_texts(), std::vector<std::string>{R"({"type":"ready"})"});
}

TEST_F(GlueTest, LatestSizeReportWaitsForReadyAndOtherMessagesAreDropped) {
    send(open_control());
    int n = 0;
    // Each message yields a size report with a rising number and an event, so the texts show which
    // call they came from.
    script.on_message = [&n](const json::JsonValue&) {
        Outgoing out;
        json::JsonValue size = json::JsonValue::make_object();
        size.insert_str("type", "size");
        size.insert_int("n", ++n);
        out.messages.push_back(std::move(size));
        json::JsonValue other = json::JsonValue::make_object();
        other.insert_str("type", "event");
        out.messages.push_back(std::move(other));
        return out;
    };
    // Two calls before ready: size 1 is replaced by size 2, and both events are lost.
    sink->host_message("{}");
    sink->host_message("{}");
    EXPECT_TRUE(engine_texts().empty());
    sink->request_ready();
    EXPECT_EQ(engine_texts(),
              (std::vector<std::string>{R"({"type":"ready"})", R"({"type":"size","n":2})"}));
    // Cleared once sent, so the report is not repeated later.
    EXPECT_FALSE(glue().pending_size_report);
    sink->host_message("{}");
    EXPECT_EQ(engine_texts(),
              (std::vector<std::string>{R"({"type":"size","n":3})", R"({"type":"event"})"}));
}

TEST_F(GlueTest, NumberOperationChangesNothing) {
    send(open_control());
    script.ops.clear();
    log.take();
    sink->take_number(12.5);
    EXPECT_TRUE(script.ops.empty());
    EXPECT_TRUE(log.take().empty());
}

struct Runtime : ServedRuntime {
    std::vector<std::string> texts;
    std::vector<std::string> diags;
    void deliver_renderer_message(std::string text) override { texts.push_back(std::move(text)); }
    void report_diagnostic(std::string_view kind, std::string_view message) override {
        diags.push_back(std::string(kind) + ": " + std::string(message));
    }
};

TEST_F(GlueTest, HostHandlesFollowTheRuntimeWhileItLives) {
    auto runtime = std::make_shared<Runtime>();
    // Takes the place of the handles that make() set, so texts and diagnostics go to the runtime
    // and no longer to the log.
    sink->set_host_handles(runtime);
    sink->request_ready();
    send(open_control());
    sink->host_message("{");
    EXPECT_EQ(runtime->texts, std::vector<std::string>{R"({"type":"ready"})"});
    EXPECT_EQ(runtime->diags, std::vector<std::string>{"renderer-message: unparsed host message"});
    // Shows that the sink does not keep the runtime alive: resetting the test's pointer must leave
    // it expired.
    std::weak_ptr<Runtime> weak = runtime;
    runtime.reset();
    sink->host_message("{");  // the runtime is gone: nothing, and no crash
    EXPECT_TRUE(weak.expired());
}

TEST_F(GlueTest, TransportRefusesOnceTheLinkIsStopped) {
    // Without an answer the port returns nullopt anyway, and the refusal after the stop could not
    // be told from it.
    port->answer = [](const std::string&) { return std::optional<std::string>("x"); };
    EXPECT_TRUE(link().request("q"));
    link().send("a");
    {
        // The flag is set under the queue lock, and the block gives the lock back before the link
        // is used again.
        platform::LockGuard g(link().queue_lock);
        link().stopped = true;
    }
    log.take();
    EXPECT_FALSE(link().request("q"));
    link().send("b");
    EXPECT_TRUE(log.take().empty());
}

// What the renderer holds and what is in flight share one bound: a batch
// past it is refused, and every later one with it; a charge gives its
// bytes back when it goes.
TEST(TextCharge, BatchesShareTheRenderersPageTextBound) {
    Log log;
    auto link = std::make_shared<RendererLink>(std::make_shared<FakePort>(log));
    // Leaves room for 1000 bytes. After 600 are admitted 400 remain, so 401 is one too many.
    link->held_text.store(kPageTextLimit - 1000);
    std::optional<TextCharge> first = TextCharge::admit(link, 600);
    ASSERT_TRUE(first);
    EXPECT_EQ(link->text_in_flight.load(), 600u);
    EXPECT_FALSE(TextCharge::admit(link, 401));
    // The refusal is kept as a flag on the link, which is why giving bytes back does not help
    // later batches.
    EXPECT_TRUE(link->intake_refused.load());
    first->release();
    EXPECT_EQ(link->text_in_flight.load(), 0u);
    // Refused for good, also a batch that would fit now.
    EXPECT_FALSE(TextCharge::admit(link, 1));
    {
        // Carrying charges the bytes without the admission check, so it works even on a link that
        // already refuses.
        TextCharge carried = TextCharge::carry(link, 5000);
        EXPECT_EQ(link->text_in_flight.load(), 5000u);
        // The move hands the charge over without counting it twice, and just one of the two
        // objects gives the 5000 bytes back; a second return would take the unsigned count below
        // zero.
        TextCharge moved = std::move(carried);
        EXPECT_EQ(link->text_in_flight.load(), 5000u);
    }
    EXPECT_EQ(link->text_in_flight.load(), 0u);
    // Without a link nothing is charged or refused.
    EXPECT_TRUE(TextCharge::admit(nullptr, kPageTextLimit * 2));
}

TEST(CreateRendererDeath, ABuilderIsRequired) {
    Log log;
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so the test itself goes on.
    EXPECT_DEATH(create_renderer(std::make_shared<FakePort>(log), "light", 1,
                                 vireolay::string_id::new_table(),
                                 std::make_shared<const Clock>([] { return 0.0; }), nullptr),
                 "no renderer builder");
}

}  // namespace
}  // namespace glue::testing
