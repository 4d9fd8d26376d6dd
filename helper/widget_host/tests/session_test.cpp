#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "helper/widget_host/served.h"
#include "helper/widget_host/tests/fakes.h"

namespace helper {
namespace {

using namespace widget_host_testing;
using Strings = std::vector<std::string>;

class SessionTest : public ::testing::Test {
  protected:
    std::shared_ptr<ServedSession> make_session(bool with_engine = true) {
        auto context = ServedContext::create(HostTheme{}, SessionConfig{});
        context->renderer_sink = recording_sink(sink);
        auto spawned = served::spawn_host_thread(std::move(context));
        EXPECT_TRUE(spawned);
        queue = spawned->shared();
        state = std::make_shared<ServedState>(clock.clock(), spawned->id(), queue, 0);
        if (with_engine) state->set_engine(std::make_shared<RecordingEngine>(engine));
        return std::make_shared<ServedSession>(std::move(*spawned), state);
    }
    // Whether the host thread still takes tasks.
    bool host_alive() {
        return HostThread::post(queue, [](HostCell&) {});
    }

    ManualClock clock;
    HostQueue queue;
    std::shared_ptr<ServedState> state;
    std::shared_ptr<Lines> engine = std::make_shared<Lines>();
    std::shared_ptr<Lines> sink = std::make_shared<Lines>();
};

TEST_F(SessionTest, EndAnswersTheWaitingQueryClosesTheSinkAndStopsTheThreads) {
    auto session = make_session();
    {
        platform::LockGuard g(state->queries.lock);
        state->queries.entries[1] = QueryEntry{};
        state->queries.pending = 1;
    }
    std::string answer;
    std::thread waiter([&, s = state] {
        platform::LockGuard g(s->queries.lock);
        while (!s->queries.entries.at(1).answered) s->queries.waiters.wait(s->queries.lock);
        answer = s->queries.entries.at(1).answer_text;
    });
    bool closing_seen = false;
    HostThread::post(queue, [&](HostCell& cell) { closing_seen = cell.context->closing; });
    session.reset();
    waiter.join();
    EXPECT_EQ(answer, kDeadAnswer);
    EXPECT_TRUE(state->dead.load());
    EXPECT_FALSE(closing_seen);  // the earlier task ran before the close task
    EXPECT_EQ(engine->all(), Strings{"terminate"});
    EXPECT_EQ(sink->all(), Strings{"close"});
    EXPECT_FALSE(host_alive());
    EXPECT_FALSE(state->engine());
}

TEST_F(SessionTest, AnAlreadyDeadStateOnlyStopsTheThreads) {
    auto session = make_session();
    {
        platform::LockGuard g(state->queries.lock);
        state->queries.entries[1] = QueryEntry{};
        state->queries.pending = 1;
    }
    state->dead.store(true);
    session.reset();
    EXPECT_TRUE(engine->all().empty());
    EXPECT_TRUE(sink->all().empty());
    EXPECT_FALSE(host_alive());
    platform::LockGuard g(state->queries.lock);
    EXPECT_FALSE(state->queries.entries.at(1).answered);
}

TEST_F(SessionTest, ASessionWithoutEngineEndsWithoutTerminating) {
    auto session = make_session(false);
    session.reset();
    EXPECT_TRUE(engine->all().empty());
    EXPECT_EQ(sink->all(), Strings{"close"});
}

TEST_F(SessionTest, AHostQueueThatTakesNoTasksIsNotWaitedFor) {
    auto session = make_session();
    // The host thread leaves its loop: later posts are refused.
    HostThread::post(queue, HostThread::stop_task(queue));
    while (host_alive()) std::this_thread::yield();
    session.reset();
    EXPECT_EQ(engine->all(), Strings{"terminate"});
    EXPECT_TRUE(sink->all().empty());
}

TEST_F(SessionTest, TheLastReferenceDroppedOnTheHostThreadEndsWithoutWaitingForItself) {
    auto session = make_session();
    std::atomic<bool> done{false};
    HostThread::post(queue, [s = std::move(session), &done](HostCell&) mutable {
        s.reset();
        done.store(true);
    });
    while (!done.load()) std::this_thread::yield();
    EXPECT_TRUE(state->dead.load());
    EXPECT_EQ(engine->all(), Strings{"terminate"});
}

// ----- TimedTransport

class TransportTest : public ::testing::Test {
  protected:
    // Answers the next kind 97 request after moving the clock on.
    void answer_next(size_t frames_before, double advance, std::string text) {
        while (links.log->size() <= frames_before) std::this_thread::yield();
        clock.set(clock.now->load() + advance);
        answer_request(links.link->slot2(), RequestMarker::kind97, QueryResult{0, text, {}});
    }

    ManualClock clock;
    LinkFixture links;
    TimedTransport transport{links.link, clock.clock()};
};

TEST_F(TransportTest, SendsGoOutAsKind96AndNothingOnceClosed) {
    transport.send_binary("abc");
    EXPECT_EQ(links.log->kinds(), std::vector<uint8_t>{96});
    transport.close();
    transport.send_binary("def");
    EXPECT_FALSE(transport.request("q"));
    EXPECT_EQ(links.log->kinds(), std::vector<uint8_t>{96});
    EXPECT_EQ(transport.timing()->read().blocked, 0);
}

TEST_F(TransportTest, TimedRequestsOnTheOwnerThreadAddTheirTimeAndRunTheHook) {
    int hooks = 0;
    transport.set_owner(platform::current_thread_id(), [&] { ++hooks; });
    std::thread answers([&] {
        answer_next(0, 0.005, "one");
        answer_next(1, 0.005, "two");
    });
    EXPECT_EQ(transport.request("a"), std::optional<std::string>("one"));
    EXPECT_EQ(transport.request("b"), std::optional<std::string>("two"));
    answers.join();
    RendererTime t = transport.timing()->read();
    EXPECT_NEAR(t.blocked, 0.010, 1e-9);
    EXPECT_FALSE(t.busy);
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(links.log->kinds(), (std::vector<uint8_t>{97, 97}));
}

TEST_F(TransportTest, RequestsOfOtherThreadsAreForwardedButNotTimed) {
    int hooks = 0;
    transport.set_owner(platform::current_thread_id(), [&] { ++hooks; });
    std::optional<std::string> got;
    std::thread other([&] { got = transport.request("x"); });
    answer_next(0, 1.0, "answer");
    other.join();
    EXPECT_EQ(got, std::optional<std::string>("answer"));
    EXPECT_EQ(transport.timing()->read().blocked, 0);
    EXPECT_EQ(hooks, 0);
}

TEST_F(TransportTest, TheReadingCountsTheRequestUnderWay) {
    transport.set_owner(platform::current_thread_id(), nullptr);
    std::atomic<bool> checked{false};
    std::thread answers([&] {
        while (links.log->size() == 0) std::this_thread::yield();
        clock.set(clock.now->load() + 2.0);
        RendererTime t = transport.timing()->read();
        checked.store(t.busy && std::abs(t.blocked - 2.0) < 1e-9);
        answer_request(links.link->slot2(), RequestMarker::kind97, QueryResult{0, "a", {}});
    });
    transport.request("q");
    answers.join();
    EXPECT_TRUE(checked.load());
}

TEST_F(TransportTest, ClosingWhileARequestWaitsEndsItWithoutAnswer) {
    std::optional<std::string> got = "unset";
    std::thread other([&] { got = transport.request("x"); });
    while (links.log->size() == 0) std::this_thread::yield();
    transport.close();
    links.link->slot2().close();
    other.join();
    EXPECT_FALSE(got);
}

TEST_F(TransportTest, ClearingTheOwnerWaitsForARunningHook) {
    std::atomic<bool> in_hook{false};
    std::atomic<bool> release{false};
    std::atomic<bool> hook_done{false};
    std::thread owner([&] {
        transport.set_owner(platform::current_thread_id(), [&] {
            in_hook.store(true);
            while (!release.load()) std::this_thread::yield();
            hook_done.store(true);
        });
        transport.request("q");
    });
    answer_next(0, 0.0, "a");
    while (!in_hook.load()) std::this_thread::yield();
    std::thread clearer([&] {
        transport.clear_owner();
        EXPECT_TRUE(hook_done.load());
    });
    release.store(true);
    clearer.join();
    owner.join();
}

TEST_F(TransportTest, KeepsTheSinkAndTheBinaryEntry) {
    auto lines = std::make_shared<Lines>();
    transport.set_sink(recording_sink(lines));
    transport.sink()->host_message("m");
    EXPECT_EQ(lines->all(), Strings{"text:m"});
    std::string seen;
    transport.set_binary_entry([&](std::string_view b) { seen = b; });
    transport.binary_entry()("bytes");
    EXPECT_EQ(seen, "bytes");
}

}  // namespace
}  // namespace helper
