/*
 * Checks the time arithmetic behind timers with fixed numbers: seconds to a Duration, a Duration
 * added to an Instant, and the milliseconds left until a deadline. The functions get explicit
 * instants, so the results do not depend on the real clock. The last test chains all three, as
 * scheduling and waiting do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sandbox/js/time.h"

namespace {

using sandbox::js::add_duration;
using sandbox::js::Duration;
using sandbox::js::duration_from_seconds;
using sandbox::js::Instant;
using sandbox::js::wait_millis;

TEST(DurationFromSeconds, ClampsRoundsToNearestNanosecondAndSaturates) {
    struct Case {
        double seconds;
        Duration expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Delays of 2^64 seconds or more, infinity included, give this value: 2^63 - 1 seconds and
    // 999,999,999 nanoseconds.
    const Duration largest{0x7FFF'FFFF'FFFF'FFFFu, 999'999'999};
    const Case cases[] = {
        {-1.0, {0, 0}},
        {nan, {0, 0}},
        {-0.0, {0, 0}},
        {0.0015, {0, 1'500'000}},
        {0.2, {0, 200'000'000}},
        {1.5, {1, 500'000'000}},
        {4294967.295, {4294967, 295'000'000}},
        {1e-10, {0, 0}},
        {6e-10, {0, 1}},
        // Exact halves of a nanosecond round to the even neighbour.
        {1.0 / 1024, {0, 976'562}},                            // 976,562.5 ns
        {3.0 / 1024, {0, 2'929'688}},                          // 2,929,687.5 ns
        {0.9999999999, {1, 0}},                                // carries into the seconds
        {5e-324, {0, 0}},                                      // subnormal
        {18446744073709549568.0, {18446744073709549568u, 0}},  // largest below 2^64
        {18446744073709551616.0, largest},                     // 2^64
        {1e30, largest},
        {std::numeric_limits<double>::infinity(), largest},
    };
    for (const Case& c : cases) {
        Duration d = duration_from_seconds(c.seconds);
        EXPECT_EQ(d.secs, c.expected.secs) << c.seconds;
        EXPECT_EQ(d.nanos, c.expected.nanos) << c.seconds;
    }
}

TEST(AddDuration, CarriesNanosecondsAndReportsOverflow) {
    // 1,100,000,000 nanoseconds carry one second: 10 + 1 + 1 = 12, with 100,000,000 left.
    auto sum = add_duration({10, 600'000'000}, {1, 500'000'000});
    ASSERT_TRUE(sum.has_value());
    EXPECT_EQ(*sum, (Instant{12, 100'000'000}));
    EXPECT_FALSE(add_duration({5, 0}, {UINT64_MAX - 4, 0}).has_value());
    // The seconds sum to exactly UINT64_MAX; it is the carry from the two half seconds that
    // overflows.
    EXPECT_FALSE(add_duration({5, 500'000'000}, {UINT64_MAX - 5, 500'000'000}).has_value());
    // The same seconds without a carry still fit.
    auto edge = add_duration({5, 0}, {UINT64_MAX - 5, 999'999'999});
    ASSERT_TRUE(edge.has_value());
    EXPECT_EQ(edge->secs, UINT64_MAX);
}

TEST(WaitMillis, RoundsUpAndTreatsHugeWaitsAsUnlimited) {
    // Close to a full second, so that adding a delay carries: 0.0015 s gives {1001, 500,000},
    // which is 1.5 ms away and rounds up to 2.
    const Instant now{1000, 999'000'000};
    struct Case {
        double delay;
        std::optional<uint32_t> millis;
    };
    const Case cases[] = {
        {0.0015, 2},
        {0.2, 200},
        {0.001, 1},
        {1e-9, 1},
        {2.0000001, 2001},
        {4294967.294, 4294967294u},
        {4294967.295, std::nullopt},  // exactly 2^32 - 1 ms: no limit
        {4294967.296, std::nullopt},
        {1e30, std::nullopt},
    };
    for (const Case& c : cases) {
        auto deadline = add_duration(now, duration_from_seconds(c.delay));
        ASSERT_TRUE(deadline.has_value());
        EXPECT_EQ(wait_millis(*deadline, now), c.millis) << c.delay;
    }
    // A deadline behind the clock by less than a second borrows correctly.
    EXPECT_EQ(wait_millis({1001, 100'000'000}, {1000, 900'000'000}), 200u);
}

}  // namespace
