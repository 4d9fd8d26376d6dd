/*
 * Builds the clocks on the performance counter, the thread's CPU times and the system's time zone
 * rules. Windows counts time in 100-nanosecond ticks, so most of the work is conversion.
 */
#include "platform/system/clock.h"

#include <windows.h>

namespace platform {
namespace {

int64_t counter_rate() {
    // Asked once: the rate is fixed while the system runs.
    static const int64_t rate = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);  // never fails on XP and later
        return f.QuadPart;
    }();
    return rate;
}

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;

int64_t ticks_of(const SYSTEMTIME& st) {
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft)) return 0;
    return int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace

int64_t steady_nanos() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const int64_t rate = counter_rate();
    // Whole seconds and the remainder apart, so that the product never
    // overflows for a counter of any age.
    const int64_t seconds = now.QuadPart / rate;
    const int64_t rest = now.QuadPart % rate;
    // At 10,000,000 counts a second, 25,000,005 counts are 2 seconds and 5,000,005 left over,
    // giving 2,500,000,500 ns.
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / rate;
}

std::optional<uint64_t> thread_cpu_nanos() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return std::nullopt;
    const uint64_t k = (uint64_t(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
    const uint64_t u = (uint64_t(user.dwHighDateTime) << 32) | user.dwLowDateTime;
    // Kernel and user time are both durations in ticks.
    return (k + u) * 100u;
}

int32_t time_zone_offset_seconds(int64_t unix_seconds) {
    const int64_t ticks = unix_seconds * 10'000'000 + kUnixEpochTicks;
    // Earlier than 1601, which a FILETIME cannot express.
    if (ticks < 0) return 0;
    FILETIME ft{DWORD(uint64_t(ticks)), DWORD(uint64_t(ticks) >> 32)};
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&ft, &utc)) return 0;
    // Null selects the currently active zone.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return 0;
    // Three hours ahead is 108,000,000,000 ticks, so 10800 seconds; zones behind UTC come out
    // negative.
    return int32_t((ticks_of(local) - ticks_of(utc)) / 10'000'000);
}

}  // namespace platform
