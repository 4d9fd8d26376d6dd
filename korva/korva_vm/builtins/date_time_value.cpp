// The time value of a Date: calendar arithmetic in doubles, local time
// through the host's offset at an instant, the clock and the Date record.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/constructor_prototypes.h"

namespace korva {

namespace {

// 365.2425 days of 86,400,000 ms, the average length of a Gregorian year.
constexpr double kMeanYearMs = 31'556'952'000.0;
constexpr double kHalfMeanYearMs = 15'778'476'000.0;
// Days before each month in a common year. The thirteenth entry lets month_from_time read m + 1
// for December too.
constexpr double kCumulativeDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// a modulo n with the sign of n (n > 0).
double positive_mod(double a, double n) {
    const double r = std::fmod(a, n);
    return r < 0 ? r + n : r;
}

// Values below 0 become 0 and values above the type's maximum become that maximum, because
// converting an out-of-range double to an integer is undefined.
template <typename T>
T clamp_to(double v) {
    return T(std::clamp(v, 0.0, double(std::numeric_limits<T>::max())));
}

// The bound is 2^63, which a double holds exactly while the largest int64_t does not; hence the
// comparison with >= before the cast.
int64_t saturate_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

}  // namespace

double make_day(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return std::nan("");
    const double y = std::trunc(year), m = std::trunc(month), dt = std::trunc(date);
    // Months outside 0 to 11 carry into the year. Month -1 gives floor(-1 / 12) = -1 year and
    // month 11, the previous December.
    const double ym = y + std::floor(m / 12);
    if (!std::isfinite(ym)) return std::nan("");
    const double mn = positive_mod(m, 12);
    const uint8_t index = clamp_to<uint8_t>(mn);
    if (index > 12) panic("make_day: month index out of range");
    const double adj = index >= 2 ? 1 : 0;
    // From March on, the count starts at the next year's first day and goes back 365 days, which
    // brings in this year's leap day if there is one. For March 1972, g is 1973 and days is 1096 -
    // 365 + 59 = 790. January and February come before the leap day and need no adjustment.
    const double g = ym + adj;
    const double days = (g - 1970) * 365 + std::floor((g - 1969) * 0.25) -
                        std::floor((g - 1901) / 100) + std::floor((g - 1601) / 400) - adj * 365 +
                        kCumulativeDays[index];
    // Dates count from 1, hence the final subtraction. The date is not limited to the month: 0
    // means the last day of the month before.
    return (dt + std::floor(days * kMsPerDay / kMsPerDay)) - 1;
}

// Each part is truncated toward zero, but none is limited to its usual range, so 25 hours gives
// 90,000,000 ms and set_fields can rely on the carry.
double make_time(double hour, double minute, double second, double ms) {
    if (!std::isfinite(hour) || !std::isfinite(minute) || !std::isfinite(second) ||
        !std::isfinite(ms))
        return std::nan("");
    return ((std::trunc(hour) * kMsPerHour + std::trunc(minute) * kMsPerMinute) +
            std::trunc(second) * kMsPerSecond) +
           std::trunc(ms);
}

double make_date(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return std::nan("");
    const double t = day * kMsPerDay + time;
    // Finite inputs can still overflow in the product, so the result is tested as well.
    return std::isfinite(t) ? t : std::nan("");
}

double time_clip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kTimeValueLimit) return std::nan("");
    // Adding 0.0 turns a negative zero into positive zero, as when -0.5 is truncated. A value
    // exactly at the limit is kept.
    return std::trunc(t) + 0.0;
}

double make_full_year(double year) {
    if (std::isnan(year)) return year;
    const double t = std::trunc(year);
    // Years 0 to 99 mean 1900 to 1999, so 99 becomes 1999 while 100 stays 100. The test comes
    // after truncation, so 99.9 counts as 99.
    if (t >= 0 && t <= 99) return 1900 + t;
    return t;
}

// Days from 1 January 1970 to 1 January of y. Flooring keeps earlier years right: 1968 gives -730
// + floor(-0.25) = -731.
double day_from_year(double y) {
    return (y - 1970) * 365 + std::floor((y - 1969) * 0.25) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

bool in_leap_year(int32_t y) {
    return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
}

// Rounds t to the nearest count of mean years, then steps back if that year has not begun yet. Day
// 300 of 1970 rounds to 1 and so to 1971, whose start at day 365 lies later, and the result
// becomes 1970.
int32_t year_from_time(double t) {
    const double e = std::floor((t + kHalfMeanYearMs) / kMeanYearMs);
    const int32_t estimate =
        std::isnan(e) ? 0 : int32_t(std::clamp(e, -2147483648.0, 2147483647.0));
    int32_t y = 0;
    if (__builtin_add_overflow(estimate, 1970, &y)) panic("year_from_time: year overflow");
    if (t < day_from_year(y) * kMsPerDay) --y;
    return y;
}

// Counts from 0, so 1 January is 0 and 31 December is 364 or 365.
uint16_t day_within_year(double t) {
    return clamp_to<uint16_t>(std::floor(t / kMsPerDay) - day_from_year(year_from_time(t)));
}

uint8_t month_from_time(double t) {
    const int d = day_within_year(t);
    const int leap = in_leap_year(year_from_time(t)) ? 1 : 0;
    if (d < 31) return 0;
    // The leap day moves every month end from February on, which is why January is settled before
    // the loop. Day 59 is below 60 in a leap year and so in February; in a common year it is in
    // March.
    for (uint8_t m = 1; m < 12; ++m)
        if (d < int(kCumulativeDays[m + 1]) + leap) return m;
    return 11;
}

uint8_t date_from_time(double t) {
    const int d = day_within_year(t);
    const int leap = in_leap_year(year_from_time(t)) ? 1 : 0;
    const uint8_t m = month_from_time(t);
    if (m == 0) return uint8_t(d + 1);
    if (m == 1) return uint8_t(d - 30);
    // Table entries from March on lack the leap day, so it is taken off: day 60 of a leap year
    // gives 60 - 59 + 1 - 1 = 1 March.
    const int day = d - int(kCumulativeDays[m]) + 1 - leap;
    if (day < 1) panic("date_from_time: negative day");
    return uint8_t(day);
}

uint8_t week_day(double t) {
    // Day 0 was a Thursday, number 4 when Sunday is 0. The positive remainder keeps days before
    // 1970 right: day -1 gives 3, Wednesday.
    return clamp_to<uint8_t>(positive_mod(std::floor(t / kMsPerDay) + 4, 7));
}
uint8_t hour_from_time(double t) {
    // Flooring before the remainder handles negative times: -1 ms falls in hour -1, which becomes
    // 23.
    return clamp_to<uint8_t>(positive_mod(std::floor(t / kMsPerHour), 24));
}
uint8_t min_from_time(double t) {
    return clamp_to<uint8_t>(positive_mod(std::floor(t / kMsPerMinute), 60));
}
uint8_t sec_from_time(double t) {
    return clamp_to<uint8_t>(positive_mod(std::floor(t / kMsPerSecond), 60));
}
uint16_t ms_from_time(double t) {
    return clamp_to<uint16_t>(positive_mod(t, kMsPerSecond));
}

// The host hook takes and returns seconds; without a hook, local time equals UTC. Integer division
// drops spare seconds, so 5,430 s becomes 90 minutes. The result is the amount to add to UTC to
// get local time.
double local_offset_ms(Agent& agent, double t) {
    const double s = std::trunc(t / 1000);
    if (!std::isfinite(s)) return 0;
    const HostHooks& hooks = agent.host_hooks;
    const int32_t offset =
        hooks.time_zone_offset ? hooks.time_zone_offset(hooks.data, saturate_i64(s)) : 0;
    return double(offset / 60) * kMsPerMinute;
}

double local_time(Agent& agent, double t) {
    // A value that is not finite passes through unchanged, so NaN stays NaN.
    return std::isfinite(t) ? t + local_offset_ms(agent, t) : t;
}
double utc_time(Agent& agent, double t) {
    return std::isfinite(t) ? t - local_offset_ms(agent, t) : t;
}

double date_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(since).count();
    // A system clock set before 1970 ends in a panic, not in a negative time.
    if (ms < 0) panic("Time went backwards");
    return double(ms);
}

double date_time_value(const Agent& agent, Value date) {
    // There is no tag check here; callers must have established that the value is a Date.
    return agent.heap.exotics.dates[HeapIndex<DateKind>{date.heap_index()}].time_value;
}

JsResult<Value> create_date(Agent& agent, double time_value, Value new_target) {
    DateRecord record;
    // Clipping here lets callers pass an unchecked number: one out of range is stored as NaN, an
    // invalid date.
    record.time_value = time_clip(time_value);
    agent.add_allocated(sizeof(DateRecord));
    const Value date = Value::heap(Tag::Date, agent.heap.exotics.dates.push(record).one_based);
    return set_prototype_from_constructor(agent, date, new_target, ProtoIntrinsic::Date);
}

}  // namespace korva
