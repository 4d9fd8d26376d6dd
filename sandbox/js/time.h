#pragma once
// Monotonic instants and durations of the script threads' timers, and the
// conversions between them and the waits of the task loop.
#include <compare>
#include <cstdint>
#include <optional>

namespace sandbox::js {

// An instant on the monotonic clock: whole seconds and nanoseconds
// (0..999,999,999).
struct Instant {
    uint64_t secs = 0;
    uint32_t nanos = 0;
    auto operator<=>(const Instant&) const = default;
};

struct Duration {
    uint64_t secs = 0;
    uint32_t nanos = 0;
    auto operator<=>(const Duration&) const = default;
};

// A delay in seconds as a duration: negative values and NaN become 0; the
// fraction is rounded to the nearest nanosecond, ties to even; 2^64 seconds
// or more become the largest duration (2^63 - 1 s and 999,999,999 ns).
Duration duration_from_seconds(double seconds);

// `at` + `d`, carrying nanoseconds into seconds; none when the seconds
// overflow.
std::optional<Instant> add_duration(Instant at, Duration d);

// The wait of the task loop until `deadline`, which lies after `now`, in
// whole milliseconds rounded up; none means no time limit (the wait does not
// fit below 4,294,967,295 ms).
std::optional<uint32_t> wait_millis(Instant deadline, Instant now);

// The clock of the script threads' timers.
using Clock = Instant (*)();
Instant steady_now();

// Test-only seam: replaces the clock of every script thread (null restores
// the steady clock).
void set_clock_for_testing(Clock clock);
Instant clock_now();

}  // namespace sandbox::js
