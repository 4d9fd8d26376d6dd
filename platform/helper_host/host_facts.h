#pragma once
// The helper's platform services on Linux: processor identification, the
// WOW64 query, thread CPU readings, the time zone, the random sources and
// the delay-load machinery. Real Linux services answer by default; tests
// replace the inputs through the setters and restore them when done.
#include <cstdint>
#include <optional>

namespace platform::helper_host {

// Restricting the process's library search to the system directory: false
// when the system lacks the function (it has no effect on Linux, where the
// loader's search is fixed at start).
bool restrict_library_search();
void set_library_search_function_present(bool present);

// One CPUID leaf.
struct CpuidLeaf {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
using CpuidFn = CpuidLeaf (*)(uint32_t leaf);
CpuidLeaf cpuid(uint32_t leaf);
void set_cpuid(CpuidFn fn);  // null restores the processor's own

// What the WOW64 query of the current process answers.
struct Wow64Facts {
    bool function_present = true;
    bool call_succeeds = true;
    uint16_t native_machine = 0x8664;  // the host's machine type
};
Wow64Facts wow64_facts();
void set_wow64_facts(std::optional<Wow64Facts> facts);  // none restores

// Raw CPU readings of the calling thread: its cycle count at `cycle_rate`
// cycles per second, or its kernel plus user time in 100-nanosecond units.
// None when the reading fails.
std::optional<uint64_t> thread_cycle_reading(double cycle_rate);
std::optional<uint64_t> thread_times_reading();
// Makes the calling thread's readings fail (for tests).
void set_thread_readings_fail(bool fail);

// The local zone's offset from UTC in seconds at the instant; none when the
// zone cannot be determined.
using TimeZoneFn = std::optional<int32_t> (*)(int64_t utc_seconds);
std::optional<int32_t> local_offset_at(int64_t utc_seconds);
void set_time_zone(TimeZoneFn fn);  // null restores the system's zone

// The system-preferred random generator: 0 on success, a negative status
// on failure.
int32_t system_preferred_random(uint8_t* buffer, uint32_t length);
// The process's PRNG entry point of the newer systems, when the system has
// it; answers true on success.
using ProcessPrngFn = bool (*)(uint8_t* buffer, uint32_t length);
ProcessPrngFn find_process_prng();
void set_process_prng_present(bool present);

// Delay-loaded imports. The process's notification hook is asked first
// about each import; when it supplies nothing, the library's own export is
// used (served_import). On Windows the import of SystemFunction036 is
// resolved by the system's delay-load helper, whose notification asks the
// hook; resolve_delay_import reports what the import resolved to (none
// for an import that is not the random function).
using DelayFunction = bool (*)(uint8_t* buffer, uint32_t length);
using DelayLoadHook = DelayFunction (*)(const char* library, const char* name);
void set_delay_load_hook(DelayLoadHook hook);
DelayFunction served_import(const char* library, const char* name);
DelayFunction resolve_delay_import(const char* library, const char* name);
// Resolves every delay-loaded import of `library` now: an HRESULT,
// negative on failure (on Linux, where the loader binds every import at
// start, always 0).
int32_t load_all_delay_imports(const char* library);
// The random function that the security library itself exports.
bool library_system_function036(uint8_t* buffer, uint32_t length);

}  // namespace platform::helper_host
