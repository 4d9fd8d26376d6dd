/*
 * Drives real script threads from outside: it spawns them, posts tasks and timers, and checks what
 * ran, where and in which order. Witness, the usual context, keeps the thread id it was built with
 * and can signal a promise on destruction, which shows that its thread has left the loop. Results
 * are written on the script thread without a lock, so a test reads them only after a future is
 * ready or release has joined the thread. The last test checks the session flags without a thread.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/seams.h"
#include "platform/system/testing/thread_facts.h"
#include "platform/system/thread.h"
#include "sandbox/js/js_thread.h"

namespace {

using sandbox::js::JSThread;
using sandbox::js::NoContext;

// A context that reports what its thread saw and when it is destroyed.
struct Witness {
    platform::ThreadId built_with = 0;
    std::promise<void>* destroyed = nullptr;
    std::vector<std::pair<int, int>>* order = nullptr;
    Witness(platform::ThreadId id, std::promise<void>* d, std::vector<std::pair<int, int>>* o)
        : built_with(id), destroyed(d), order(o) {}
    // Empties the source's promise pointer, so a moved-from Witness is destroyed silently; a
    // second set_value on one promise would throw out of the destructor and end the process.
    Witness(Witness&& other) noexcept
        : built_with(other.built_with),
          destroyed(std::exchange(other.destroyed, nullptr)),
          order(other.order) {}
    ~Witness() {
        if (destroyed != nullptr) destroyed->set_value();
    }
};

using WitnessThread = JSThread<Witness>;

auto witness_builder(std::promise<void>* destroyed = nullptr,
                     std::vector<std::pair<int, int>>* order = nullptr) {
    return [destroyed, order](platform::ThreadId id) { return Witness(id, destroyed, order); };
}

TEST(JSThread, RunsTasksOnANamedThreadWithAnEightMebibyteStack) {
    auto thread = WitnessThread::spawn("widget.sandbox", witness_builder());
    ASSERT_TRUE(thread.has_value()) << thread.error();
    struct Seen {
        std::string name;
        size_t stack;
        platform::ThreadId id, built_with;
    };
    std::promise<Seen> seen;
    ASSERT_TRUE(WitnessThread::post(thread->shared(), [&seen](Witness& w) {
        Seen s{};
        const thread_facts::Facts facts = thread_facts::of_this_thread();
        s.name = facts.name;
        s.stack = facts.stack_reserve;
        s.id = platform::current_thread_id();
        s.built_with = w.built_with;
        seen.set_value(s);
    }));
    Seen s = seen.get_future().get();
    EXPECT_EQ(s.name, "widget.sandbox");
    EXPECT_GE(s.stack, sandbox::js::kScriptThreadStack);
    EXPECT_EQ(s.id, thread->id());
    EXPECT_EQ(s.built_with, thread->id());
    EXPECT_NE(thread->id(), platform::current_thread_id());
    WitnessThread::release(std::move(*thread));
}

struct PosterJob {
    WitnessThread::SharedRef shared;
    int poster;
};

void post_many(void* arg) {
    auto* job = static_cast<PosterJob*>(arg);
    for (int i = 0; i < 500; ++i) {
        int poster = job->poster;
        // Appending needs no lock although four posters feed the queue, since the tasks all run on
        // the one script thread.
        WitnessThread::post(job->shared,
                            [poster, i](Witness& w) { w.order->emplace_back(poster, i); });
    }
}

TEST(JSThread, TasksFromSeveralPostersRunInEachPostersOrder) {
    std::vector<std::pair<int, int>> order;
    auto thread = WitnessThread::spawn("widget.sandbox", witness_builder(nullptr, &order));
    ASSERT_TRUE(thread.has_value());
    PosterJob jobs[4];
    std::vector<platform::ThreadHandle> posters;
    for (int p = 0; p < 4; ++p) {
        jobs[p] = PosterJob{thread->shared(), p};
        auto h = platform::start_thread("poster", 1 << 20, post_many, &jobs[p]);
        ASSERT_TRUE(h.has_value());
        posters.push_back(std::move(*h));
    }
    // Joining first puts all 2,000 tasks in the queue ahead of the stop task that release posts;
    // it also ends the posters' use of jobs.
    for (auto& h : posters) ASSERT_EQ(platform::join_thread(h), 0);
    // Every task was posted before the stop, so every one runs.
    WitnessThread::release(std::move(*thread));
    ASSERT_EQ(order.size(), 2000u);
    // next[p] is the index expected from poster p: entries of different posters may interleave,
    // but a poster's own run from 0 to 499 without gaps.
    int next[4] = {0, 0, 0, 0};
    for (auto [poster, i] : order) {
        ASSERT_EQ(i, next[poster]) << "poster " << poster;
        ++next[poster];
    }
}

TEST(JSThread, TimersFireAndAnUnreachableOneIsCancelledAtExit) {
    auto thread =
        JSThread<NoContext>::spawn("widget.probe", [](platform::ThreadId) { return NoContext{}; });
    ASSERT_TRUE(thread.has_value());
    std::vector<int> fired;
    std::promise<void> done;
    // The delay saturates to 2^63 - 1 seconds instead of overflowing, so the timer sits last in
    // the map and is still pending when the thread stops.
    auto never = JSThread<NoContext>::schedule_timer(thread->shared(), 1e30,
                                                     [&](NoContext&) { fired.push_back(0); });
    // Far enough apart that the later-scheduled, earlier-due timer is earlier
    // also on a loaded machine.
    JSThread<NoContext>::schedule_timer(thread->shared(), 0.05, [&](NoContext&) {
        fired.push_back(2);
        done.set_value();
    });
    JSThread<NoContext>::schedule_timer(thread->shared(), 0.001,
                                        [&](NoContext&) { fired.push_back(1); });
    // Timer 2 completes the promise, so both short timers have run before the stop is posted;
    // without this wait the stop could overtake them.
    done.get_future().wait();
    JSThread<NoContext>::release(std::move(*thread));
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_TRUE(never->cancelled());
}

TEST(JSThread, ReleaseFromItsOwnThreadReturnsWithoutWaiting) {
    std::promise<void> destroyed;
    auto future = destroyed.get_future();
    auto thread = WitnessThread::spawn("widget.reaper", witness_builder(&destroyed));
    ASSERT_TRUE(thread.has_value());
    auto shared = thread->shared();
    auto handle = std::make_shared<WitnessThread>(std::move(*thread));
    // release posts the stop task behind this running one, then sees its own thread id and returns
    // without joining, since a thread cannot wait for its own end.
    ASSERT_TRUE(WitnessThread::post(
        shared, [handle](Witness&) mutable { WitnessThread::release(std::move(*handle)); }));
    // The thread stops by itself and destroys its context.
    future.wait();
    // run_loop sets the exited mark before it returns, and the context is destroyed after that, so
    // the finished future already implies it.
    EXPECT_TRUE(shared->exited());
    EXPECT_FALSE(WitnessThread::post(shared, [](Witness&) { std::abort(); }));
}

int refuse_sandbox(const char* name) {
    return std::strcmp(name, "widget.sandbox") == 0 ? thread_facts::kSampleError : 0;
}

TEST(JSThread, SpawnFailureAnswersTheTextAndLeavesNothingBehind) {
    platform::seams::set_thread_start_refusal(refuse_sandbox);
    // Counts the builder's copies: the capture raises use_count to 2, and moving the lambda into
    // the launch record adds none.
    auto token = std::make_shared<int>(7);
    bool built = false;
    auto thread = WitnessThread::spawn("widget.sandbox", [token, &built](platform::ThreadId id) {
        built = true;
        return Witness(id, nullptr, nullptr);
    });
    // Removed before the first assertion, because a failing ASSERT returns early and would leave
    // the refusal in place for later tests.
    platform::seams::set_thread_start_refusal(nullptr);
    ASSERT_FALSE(thread.has_value());
    EXPECT_EQ(thread.error(), std::string("JSThread widget.sandbox: ") +
                                  platform::error_text(thread_facts::kSampleError));
    EXPECT_FALSE(built);
    EXPECT_EQ(token.use_count(), 1);  // the builder and its captures are gone
}

TEST(SessionFlags, PreviewAndMissingQueriesTakeTheirRightsAway) {
    using sandbox::js::SessionFlags;
    struct Case {
        SessionFlags in, out;
    };
    // Columns are preview, is_copy, can_query, background_query, wallet. The second row loses only
    // wallet, because can_query is false, and keeps background_query.
    const Case cases[] = {
        {{true, true, true, true, true}, {true, false, false, false, false}},
        {{false, true, false, true, true}, {false, true, false, true, false}},
        {{false, false, true, false, true}, {false, false, true, false, true}},
        {{false, true, true, true, false}, {false, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SessionFlags got = sandbox::js::normalise_session_flags(c.in);
        EXPECT_EQ(got.preview, c.out.preview);
        EXPECT_EQ(got.is_copy, c.out.is_copy);
        EXPECT_EQ(got.can_query, c.out.can_query);
        EXPECT_EQ(got.background_query, c.out.background_query);
        EXPECT_EQ(got.wallet, c.out.wallet);
    }
}

}  // namespace
