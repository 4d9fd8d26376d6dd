#include <strings.h>

#include <cstring>
#include <ctime>

#include "platform/helper_host/os_facts.h"
#include "platform/system/clock.h"
#include "platform/system/random.h"

namespace platform::helper_host::os {

namespace {
bool process_prng(uint8_t* buffer, uint32_t length) {
    return platform::random_bytes(buffer, length);
}
}  // namespace

// The loader's search is fixed at start on Linux.
bool restrict_library_search() {
    return true;
}

// A 32-bit process on a 64-bit x86 host, as the target runs.
Wow64Facts wow64_facts() {
    return Wow64Facts{};
}

std::optional<uint64_t> thread_cycle_reading(double cycle_rate) {
    auto nanos = platform::thread_cpu_nanos();
    if (!nanos) return std::nullopt;
    // Linux has no per-thread cycle counter: the CPU time at the cycle rate.
    return static_cast<uint64_t>(static_cast<double>(*nanos) * (cycle_rate / 1e9));
}

std::optional<uint64_t> thread_times_reading() {
    auto nanos = platform::thread_cpu_nanos();
    if (!nanos) return std::nullopt;
    return *nanos / 100;
}

std::optional<int32_t> local_offset_at(int64_t utc_seconds) {
    time_t t = static_cast<time_t>(utc_seconds);
    if (static_cast<int64_t>(t) != utc_seconds) return std::nullopt;
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return static_cast<int32_t>(local.tm_gmtoff);
}

int32_t system_preferred_random(uint8_t* buffer, uint32_t length) {
    // The status a refusing generator gives: an unsuccessful NTSTATUS.
    return platform::random_bytes(buffer, length) ? 0 : int32_t(0xC0000001u);
}

ProcessPrngFn find_process_prng() {
    return process_prng;
}

bool system_function036(uint8_t* buffer, uint32_t length) {
    return platform::random_bytes(buffer, length);
}

// The loader bound every import at start; the hook and the export decide.
int32_t load_all_delay_imports(const char*) {
    return 0;
}
DelayFunction resolve_delay_import(const char* library, const char* name) {
    return served_import(library, name);
}

bool is_random_export(const char* library, const char* name) {
    return strcasecmp(library, "ADVAPI32.dll") == 0 && std::strcmp(name, "SystemFunction036") == 0;
}

}  // namespace platform::helper_host::os
