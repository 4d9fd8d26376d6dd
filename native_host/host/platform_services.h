#pragma once
// The platform services the host layer hands to the engine side, and the
// stream functions over the host layer's byte stream.
#include <cstdint>

#include "sandbox/host_callbacks/ops.h"

namespace Platform::WidgetHelper {

// The processor's time-stamp rate in cycles per second, or 0 when it
// cannot be trusted; computed once per process.
double cycle_rate();
// The same decision, made afresh from the current processor facts.
double compute_cycle_rate();

double thread_cpu_seconds(void* context);
double steady_seconds(void* context);
uint64_t steady_micros(void* context);
// The local zone's offset from UTC at the given instant; 0 when the zone
// cannot be determined.
int32_t time_zone_offset(void* context, int64_t utc_seconds);
int32_t random(void* context, uint8_t* buffer, uint32_t length);

// The helper's own SystemFunction036: the process PRNG where the system
// has it, else the system-preferred generator.
bool system_function036(uint8_t* buffer, uint32_t length);
// Installs the delay-load hook that serves SystemFunction036 of
// ADVAPI32.dll with the function above.
void install_random_import_hook();

HostPlatformOps platform_ops();
// `context` is the SandboxRemoteStream.
HostStreamOps stream_ops(void* stream);

}  // namespace Platform::WidgetHelper
