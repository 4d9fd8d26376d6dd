#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system/clock.h"

namespace {

// The zone comes from TZ, which a test can set for its own process.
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
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
