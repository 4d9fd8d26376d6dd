/*
 * Runs the loop of a thread core directly on the test's own thread, mostly with a clock that
 * stands still, so that queueing, timer order, cancelling, purging and exit can be checked
 * exactly. Probe tasks write into a Tally, which is also the context: a run adds a tag,
 * destruction unrun adds to dropped. With no other thread to wake the loop, a test needs a stop
 * task in the queue, or a callback that posts one, before it calls run. Two death tests cover
 * cases that end the process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "sandbox/js/js_thread.h"

namespace {

using sandbox::js::Instant;
using sandbox::js::TimerCancel;

// What ran, in order, and how many tasks were destroyed unrun.
struct Tally {
    std::vector<int> ran;
    int dropped = 0;
};

using Loop = sandbox::js::JSThread<Tally>;

// A task that records its tag when run and counts itself when destroyed
// unrun.
class Probe {
  public:
    Probe(Tally* tally, int tag) : tally_(tally), tag_(tag) {}
    // Moving happens on the way into the box, so the source gives up its tally; otherwise one
    // dropped task would count more than once.
    Probe(Probe&& other) noexcept
        : tally_(std::exchange(other.tally_, nullptr)), tag_(other.tag_) {}
    ~Probe() {
        if (tally_ != nullptr) ++tally_->dropped;
    }
    void operator()(Tally& ctx) {
        ctx.ran.push_back(tag_);
        // Marks the probe as run, so that freeing the box right after does not count it as
        // dropped.
        tally_ = nullptr;
    }

  private:
    Tally* tally_;
    int tag_;
};

std::atomic<uint64_t> g_frozen_secs{5000};
Instant frozen_clock() {
    return Instant{g_frozen_secs.load(), 250'000'000};
}

// Runs the loop on the test's own thread against a clock that stands still,
// so that every order below is exact.
class LoopOnThisThread : public ::testing::Test {
  protected:
    void SetUp() override { sandbox::js::set_clock_for_testing(frozen_clock); }
    void TearDown() override { sandbox::js::set_clock_for_testing(nullptr); }

    void run() { Loop::run_loop(shared, tally); }
    void post_stop() { ASSERT_TRUE(Loop::post(shared, Loop::stop_task(shared))); }

    Loop::SharedRef shared = std::make_shared<Loop::Shared>();
    Tally tally;
};

TEST_F(LoopOnThisThread, StopRunsWhatWasQueuedBeforeItAndDropsTheRest) {
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Loop::post(shared, Probe(&tally, i)));
    // Due at once, yet not run: the loop takes tasks before timers, and the stop task ends it
    // before it looks at the map.
    auto due = Loop::schedule_timer(shared, 0.0, Probe(&tally, 10));
    auto later = Loop::schedule_timer(shared, 100.0, Probe(&tally, 11));
    post_stop();
    for (int i = 4; i <= 5; ++i) ASSERT_TRUE(Loop::post(shared, Probe(&tally, i)));
    run();
    EXPECT_EQ(tally.ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tally.dropped, 4);  // two tasks and two timers
    EXPECT_TRUE(due->cancelled());
    EXPECT_TRUE(later->cancelled());
    EXPECT_TRUE(shared->exited());
    EXPECT_EQ(shared->timer_count(), 0u);

    EXPECT_FALSE(Loop::post(shared, Probe(&tally, 6)));
    EXPECT_EQ(tally.dropped, 5);
    auto after = Loop::schedule_timer(shared, 0.0, Probe(&tally, 7));
    EXPECT_TRUE(after->cancelled());
    EXPECT_EQ(tally.dropped, 6);
    EXPECT_EQ(shared->timer_count(), 0u);
}

TEST_F(LoopOnThisThread, TasksGoFirstAndEqualDeadlinesRunInSchedulingOrder) {
    // With the clock standing still, delays of -1, NaN and 0 share one
    // deadline: now.
    Loop::schedule_timer(shared, -1.0, Probe(&tally, 1));
    Loop::schedule_timer(shared, std::numeric_limits<double>::quiet_NaN(), Probe(&tally, 2));
    Loop::schedule_timer(shared, 0.0, Probe(&tally, 3));
    // A callback can post because the loop releases its lock while running one. The stop task is
    // then the next thing taken.
    Loop::schedule_timer(shared, 0.0, [this](Tally& t) {
        t.ran.push_back(4);
        post_stop();
    });
    ASSERT_TRUE(Loop::post(shared, Probe(&tally, 0)));
    run();
    EXPECT_EQ(tally.ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tally.dropped, 0);
}

TEST_F(LoopOnThisThread, CancelledTimerIsDroppedAndTheLoopGoesOn) {
    auto first = Loop::schedule_timer(shared, 0.0, Probe(&tally, 1));
    Loop::schedule_timer(shared, 0.0, [this](Tally& t) {
        t.ran.push_back(2);
        post_stop();
    });
    sandbox::js::cancel_timer(first);
    EXPECT_TRUE(first->cancelled());
    run();
    EXPECT_EQ(tally.ran, (std::vector<int>{2}));
    EXPECT_EQ(tally.dropped, 1);
}

TEST_F(LoopOnThisThread, TasksPostedByTasksKeepFirstInFirstOutOrderAcrossGrowth) {
    // Each task posts two more until 300 exist, so the ring wraps and doubles
    // while it is being drained.
    constexpr int kTotal = 300;
    // The next tag to hand out. Tag t posts 2t + 1 and 2t + 2, so tag 149 posts just 299, and
    // first-in-first-out order runs the tags counting up.
    auto next = std::make_shared<int>(1);
    std::function<void(Tally&, int)> body = [&](Tally& t, int tag) {
        t.ran.push_back(tag);
        for (int k = 0; k < 2 && *next < kTotal; ++k) {
            int child = (*next)++;
            Loop::post(shared, [&body, child](Tally& tt) { body(tt, child); });
        }
        if (tag == kTotal - 1) post_stop();
    };
    Loop::post(shared, [&body](Tally& t) { body(t, 0); });
    run();
    ASSERT_EQ(tally.ran.size(), static_cast<size_t>(kTotal));
    for (int i = 0; i < kTotal; ++i) ASSERT_EQ(tally.ran[i], i);
}

TEST_F(LoopOnThisThread, PurgeDropsCancelledTimersOnceTheMapReachesItsMark) {
    std::vector<std::shared_ptr<TimerCancel>> cancels;
    for (int i = 0; i < 64; ++i)
        cancels.push_back(Loop::schedule_timer(shared, 1000.0 + i, Probe(&tally, i)));
    for (int i = 0; i < 10; ++i) sandbox::js::cancel_timer(cancels[i * 6]);
    int cancelled = 0;
    for (auto& c : cancels) cancelled += c->cancelled() ? 1 : 0;
    ASSERT_EQ(cancelled, 10);
    EXPECT_EQ(shared->timer_count(), 64u);  // cancelling alone purges nothing
    EXPECT_EQ(shared->compact_at(), 64u);

    // The map holds 64 and the mark is 64, so a purge comes before the insert: 64 - 10 = 54
    // remain, the mark becomes 2 * 54 = 108, and the new timer makes 55.
    Loop::schedule_timer(shared, 2000.0, Probe(&tally, 100));
    EXPECT_EQ(shared->timer_count(), 55u);
    EXPECT_EQ(shared->compact_at(), 108u);
    EXPECT_EQ(tally.dropped, 10);  // purged callbacks are destroyed unrun

    // Below the new mark nothing is purged, even with cancelled timers.
    sandbox::js::cancel_timer(cancels[1]);
    // 55 + 52 = 107. The insert after these finds 107, still below 108, and so purges nothing.
    for (int i = 0; i < 52; ++i) Loop::schedule_timer(shared, 3000.0, Probe(&tally, 200 + i));
    EXPECT_EQ(shared->timer_count(), 107u);
    EXPECT_EQ(tally.dropped, 10);
    Loop::schedule_timer(shared, 3000.0, Probe(&tally, 300));
    EXPECT_EQ(shared->timer_count(), 108u);
    // Finds 108 timers: the purge leaves 107, the mark becomes 214, and the insert brings the
    // count back to 108.
    Loop::schedule_timer(shared, 3000.0, Probe(&tally, 301));  // 108 reached: purge one
    EXPECT_EQ(shared->timer_count(), 108u);
    EXPECT_EQ(shared->compact_at(), 214u);
    EXPECT_EQ(tally.dropped, 11);
}

TEST_F(LoopOnThisThread, ACoreThatNeverRanDestroysWhatItHolds) {
    {
        // The last reference goes at the end of this block, and the core's destructor then drops
        // the queued task and the timer.
        auto core = std::make_shared<Loop::Shared>();
        Loop::post(core, Probe(&tally, 1));
        Loop::schedule_timer(core, 5.0, Probe(&tally, 2));
    }
    EXPECT_EQ(tally.dropped, 2);
}

TEST(LoopDeath, AnEscapingExceptionEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the exception were swallowed, the second task would exit with status 0, which
    // EXPECT_DEATH does not accept as a death.
    EXPECT_DEATH(
        {
            auto shared = std::make_shared<Loop::Shared>();
            Tally tally;
            Loop::post(shared, [](Tally&) { throw std::runtime_error("escaped"); });
            Loop::post(shared, [](Tally&) { std::_Exit(0); });  // must never run
            Loop::run_loop(shared, tally);
        },
        "");
}

Instant far_clock() {
    // This is 2^63 + 5 seconds. The longest delay, 2^63 - 1 seconds, takes it to 2^64 + 4, past
    // the 64-bit range; a clock below 2^63 leaves room for that delay.
    return Instant{0x8000'0000'0000'0005u, 0};
}

TEST(LoopDeath, ADeadlinePastTheClocksRangeStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            sandbox::js::set_clock_for_testing(far_clock);
            auto shared = std::make_shared<Loop::Shared>();
            Loop::schedule_timer(shared, 1e30, [](Tally&) {});
        },
        "overflow when adding duration to instant");
}

}  // namespace
