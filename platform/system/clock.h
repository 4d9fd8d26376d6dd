#pragma once
// Clocks of the operating system, in the system's own terms.
#include <cstdint>
#include <optional>

namespace platform {

// Monotonic clock in nanoseconds since an arbitrary fixed point.
int64_t steady_nanos();

// CPU time consumed by the calling thread, in nanoseconds; none when the
// operating system cannot tell.
std::optional<uint64_t> thread_cpu_nanos();

// The local time zone's offset from UTC in seconds at the given Unix time,
// positive east of Greenwich.
int32_t time_zone_offset_seconds(int64_t unix_seconds);

}  // namespace platform
