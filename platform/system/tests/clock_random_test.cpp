#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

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
    volatile uint64_t sink = 0;
    for (uint64_t i = 0; i < 20'000'000; ++i) sink = sink + i;
    auto after = platform::thread_cpu_nanos();
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(*after, *before);
}

TEST(TimeZone, FixedZoneGivesItsOffset) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "<+03>-3", 1);
    tzset();
    EXPECT_EQ(platform::time_zone_offset_seconds(0), 10800);
    EXPECT_EQ(platform::time_zone_offset_seconds(1'800'000'000), 10800);
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(platform::time_zone_offset_seconds(0), 0);
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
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
