#include <gtest/gtest.h>

#include <array>

#include "platform/system/clock.h"
#include "platform/system/random.h"

namespace {

TEST(SteadyClock, NeverGoesBackwards) {
    int64_t last = platform::steady_nanos();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = platform::steady_nanos();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(ThreadCpuClock, GrowsWithWorkOnThisThread) {
    auto before = platform::thread_cpu_nanos();
    ASSERT_TRUE(before.has_value());
    // Some systems advance a thread's CPU time in ticks of 10-16 ms, so work
    // on in chunks until a tick shows, for at most ten seconds of wall time.
    volatile uint64_t sink = 0;
    const int64_t give_up = platform::steady_nanos() + 10'000'000'000;
    auto after = before;
    while (*after == *before && platform::steady_nanos() < give_up) {
        for (uint64_t i = 0; i < 20'000'000; ++i) sink = sink + i;
        after = platform::thread_cpu_nanos();
        ASSERT_TRUE(after.has_value());
    }
    EXPECT_GT(*after, *before);
}

TEST(RandomBytes, FillsTheWholeBuffer) {
    std::array<uint8_t, 4096> a{}, b{};
    ASSERT_TRUE(platform::random_bytes(a.data(), a.size()));
    ASSERT_TRUE(platform::random_bytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    int zeros = 0;
    for (uint8_t x : a) zeros += (x == 0);
    EXPECT_LT(zeros, 64);  // about 16 expected
}

}  // namespace
