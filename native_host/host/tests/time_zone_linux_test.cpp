// The platform table's time zone at an instant, with the zone set through TZ
// (Windows takes its zone from its own settings, which a test may not change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "native_host/host/platform_services.h"

namespace {

using namespace Platform::WidgetHelper;

class TimeZoneFromTz : public ::testing::Test {
  protected:
    void set_zone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    void TearDown() override {
        ::unsetenv("TZ");
        ::tzset();
    }
};

TEST_F(TimeZoneFromTz, OffsetIsThatOfTheGivenInstant) {
    // Central European time, from rules alone: +1 h in winter, +2 h in summer.
    set_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const int64_t january = 1'767'225'600;  // 2026-01-01 00:00 UTC
    const int64_t july = 1'782'864'000;     // 2026-07-01 00:00 UTC
    EXPECT_EQ(time_zone_offset(nullptr, january), 3600);
    EXPECT_EQ(time_zone_offset(nullptr, july), 7200);
    // A zone three hours east without daylight saving.
    set_zone("<+03>-3");
    EXPECT_EQ(time_zone_offset(nullptr, january), 10800);
    EXPECT_EQ(time_zone_offset(nullptr, july), 10800);
}

}  // namespace
