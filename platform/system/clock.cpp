/*
 * Reads the POSIX clocks and the local time zone, folding seconds and nanoseconds into one 64-bit
 * count.
 */
#include "platform/system/clock.h"

#include <ctime>

namespace platform {

int64_t steady_nanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::optional<uint64_t> thread_cpu_nanos() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return std::nullopt;
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

int32_t time_zone_offset_seconds(int64_t unix_seconds) {
    time_t t = static_cast<time_t>(unix_seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    // Includes any daylight saving in force at that moment, so the offset can differ between two
    // times in one zone.
    return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace platform
