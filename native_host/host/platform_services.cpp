/*
 * Supplies the engine side's clock, CPU-time, time-zone and random callbacks, and wraps the byte
 * stream in plain function pointers. Thread CPU time comes from cycle readings when the processor
 * facts pass a chain of checks, else from thread times. That choice is made once per process,
 * while each thread keeps its own running total.
 */
#include "native_host/host/platform_services.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "native_host/host/win_stream.h"
#include "platform/helper_host/host_facts.h"
#include "platform/system/clock.h"

namespace Platform::WidgetHelper {

namespace hh = platform::helper_host;

namespace {

constexpr double kThreadTimesScale = 10'000'000.0;

// CPUID spreads the vendor text over ebx, edx, ecx in that order, not ecx before edx. Exactly 12
// bytes are compared, so the vendor argument must hold at least 12 characters.
bool has_vendor(const hh::CpuidLeaf& leaf0, const char* vendor) {
    char text[12];
    std::memcpy(text, &leaf0.ebx, 4);
    std::memcpy(text + 4, &leaf0.edx, 4);
    std::memcpy(text + 8, &leaf0.ecx, 4);
    return std::memcmp(text, vendor, 12) == 0;
}

struct CpuTimeRecord {
    uint64_t last = 0;
    bool valid = false;
    double total = 0.0;
};
thread_local CpuTimeRecord t_cpu;

}  // namespace

// Returns 0 at the first fact that rules the counter out, which sends thread_cpu_seconds to thread
// times. Higher leaves are read only after the range's first leaf reports that they exist.
double compute_cycle_rate() {
    hh::Wow64Facts wow = hh::wow64_facts();
    if (wow.function_present && (!wow.call_succeeds || wow.native_machine == 0xAA64)) return 0;
    hh::CpuidLeaf leaf0 = hh::cpuid(0);
    if (!has_vendor(leaf0, "GenuineIntel") || leaf0.eax < 0x15) return 0;
    if (hh::cpuid(0x80000000u).eax < 0x80000007u) return 0;
    if ((hh::cpuid(0x80000007u).edx & (1u << 8)) == 0) return 0;
    if ((hh::cpuid(1).ecx & (1u << 31)) != 0) {
        if (hh::cpuid(0x40000000u).eax < 0x40000004u) return 0;
        if (hh::cpuid(0x40000001u).eax != 0x31237648u) return 0;  // "Hv#1"
        if ((hh::cpuid(0x40000003u).ebx & 1u) == 0) return 0;
        if ((hh::cpuid(0x40000004u).eax & (1u << 12)) != 0) return 0;
    }
    hh::CpuidLeaf tsc = hh::cpuid(0x15);
    if (tsc.eax == 0 || tsc.ebx == 0 || tsc.ecx == 0) return 0;
    // With ecx 24,000,000, ebx 176 and eax 2 the rate is 2.112e9; results outside 1e8 to 1e11 are
    // refused below.
    double rate = double(tsc.ecx) * double(tsc.ebx) / double(tsc.eax);
    if (rate < 1e8 || rate > 1e11) return 0;
    return rate;
}

double cycle_rate() {
    // The rate must stay fixed, because it decides the unit of the readings kept in t_cpu.
    static const double rate = compute_cycle_rate();
    return rate;
}

// Sums the differences between successive readings, so a thread's first call returns 0. Thread
// times of 10,000,000 and then 25,000,000 add 1.5 seconds. After a failed reading the next one
// only sets a new baseline, and the time between is not counted.
double thread_cpu_seconds(void*) {
    const double rate = cycle_rate();
    std::optional<uint64_t> reading =
        rate > 0 ? hh::thread_cycle_reading(rate) : hh::thread_times_reading();
    CpuTimeRecord& r = t_cpu;
    if (!reading) {
        r.valid = false;
        return r.total;
    }
    // A reading below the last one adds nothing; the unsigned subtraction would otherwise wrap to
    // a huge value.
    if (r.valid && *reading > r.last)
        r.total += double(*reading - r.last) / (rate > 0 ? rate : kThreadTimesScale);
    r.last = *reading;
    r.valid = true;
    return r.total;
}

double steady_seconds(void*) {
    return double(platform::steady_nanos()) / 1e9;
}

uint64_t steady_micros(void*) {
    return uint64_t(platform::steady_nanos() / 1000);
}

int32_t time_zone_offset(void*, int64_t utc_seconds) {
    return hh::local_offset_at(utc_seconds).value_or(0);
}

int32_t random(void*, uint8_t* buffer, uint32_t length) {
    return hh::system_preferred_random(buffer, length);
}

bool system_function036(uint8_t* buffer, uint32_t length) {
    static const hh::ProcessPrngFn prng = hh::find_process_prng();
    if (prng != nullptr) return prng(buffer, length);
    return hh::system_preferred_random(buffer, length) >= 0;
}

void install_random_import_hook() {
    hh::set_delay_load_hook([](const char* library, const char* name) -> hh::DelayFunction {
        // The library name matches in any case, the function name only exactly; nullptr is
        // returned for other imports.
        if (strcasecmp(library, "ADVAPI32.dll") == 0 && std::strcmp(name, "SystemFunction036") == 0)
            return system_function036;
        return nullptr;
    });
}

HostPlatformOps platform_ops() {
    return HostPlatformOps{nullptr,       thread_cpu_seconds, steady_seconds,
                           steady_micros, time_zone_offset,   random};
}

// The stream is borrowed, so it must outlive the returned functions. It must also arrive as a
// SandboxRemoteStream pointer, since the casts from void* cannot check it.
HostStreamOps stream_ops(void* stream) {
    return HostStreamOps{
        stream,
        [](void* c, uint8_t* buffer, uint32_t length) -> uint32_t {
            return static_cast<mwidget::SandboxRemoteStream*>(c)->read(buffer, length);
        },
        [](void* c, const uint8_t* bytes, uint32_t length) -> bool {
            return static_cast<mwidget::SandboxRemoteStream*>(c)->write(bytes, length);
        },
        [](void* c) { static_cast<mwidget::SandboxRemoteStream*>(c)->cancel(); },
    };
}

}  // namespace Platform::WidgetHelper
