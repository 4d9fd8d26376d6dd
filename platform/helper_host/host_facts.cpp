/*
 * Answers the helper's questions about the processor, the system, time and random sources, from a
 * test override where one is set and otherwise from the os functions. The overrides are
 * process-wide and held in atomics or behind a mutex, so a setter may run while other threads ask;
 * the forced failure of CPU readings is the exception and belongs to the calling thread.
 */
#include "platform/helper_host/host_facts.h"

#include <atomic>
#include <mutex>

#include "platform/helper_host/os_facts.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform::helper_host {

namespace {

std::atomic<CpuidFn> g_cpuid{nullptr};
std::mutex g_facts_lock;
std::optional<Wow64Facts> g_wow64;
std::atomic<TimeZoneFn> g_time_zone{nullptr};
std::atomic<bool> g_prng_present{true};
std::atomic<DelayLoadHook> g_delay_hook{nullptr};
thread_local bool t_readings_fail = false;

CpuidLeaf processor_cpuid(uint32_t leaf) {
    CpuidLeaf out;
#if defined(__i386__) || defined(__x86_64__)
    // Subleaf 0 is passed explicitly, since some leaves choose their answer by ecx. On other
    // processors the leaf stays all zeros.
    __cpuid_count(leaf, 0, out.eax, out.ebx, out.ecx, out.edx);
#else
    (void)leaf;
#endif
    return out;
}

std::atomic<bool> g_library_search_present{true};

}  // namespace

bool restrict_library_search() {
    return g_library_search_present.load() && os::restrict_library_search();
}
void set_library_search_function_present(bool present) {
    g_library_search_present.store(present);
}

CpuidLeaf cpuid(uint32_t leaf) {
    // Loaded once: a second load could yield null if the override were removed between the test
    // and the call.
    CpuidFn fn = g_cpuid.load();
    return fn != nullptr ? fn(leaf) : processor_cpuid(leaf);
}
void set_cpuid(CpuidFn fn) {
    g_cpuid.store(fn);
}

Wow64Facts wow64_facts() {
    std::lock_guard<std::mutex> g(g_facts_lock);
    // os::wow64_facts runs with the lock held, so it must not call back into this function.
    return g_wow64 ? *g_wow64 : os::wow64_facts();
}
void set_wow64_facts(std::optional<Wow64Facts> facts) {
    std::lock_guard<std::mutex> g(g_facts_lock);
    g_wow64 = facts;
}

std::optional<uint64_t> thread_cycle_reading(double cycle_rate) {
    if (t_readings_fail) return std::nullopt;
    return os::thread_cycle_reading(cycle_rate);
}

std::optional<uint64_t> thread_times_reading() {
    if (t_readings_fail) return std::nullopt;
    return os::thread_times_reading();
}

void set_thread_readings_fail(bool fail) {
    t_readings_fail = fail;
}

std::optional<int32_t> local_offset_at(int64_t utc_seconds) {
    TimeZoneFn fn = g_time_zone.load();
    return fn != nullptr ? fn(utc_seconds) : os::local_offset_at(utc_seconds);
}
void set_time_zone(TimeZoneFn fn) {
    g_time_zone.store(fn);
}

int32_t system_preferred_random(uint8_t* buffer, uint32_t length) {
    return os::system_preferred_random(buffer, length);
}

ProcessPrngFn find_process_prng() {
    return g_prng_present.load() ? os::find_process_prng() : nullptr;
}
void set_process_prng_present(bool present) {
    g_prng_present.store(present);
}

void set_delay_load_hook(DelayLoadHook hook) {
    g_delay_hook.store(hook);
}

DelayFunction served_import(const char* library, const char* name) {
    if (DelayLoadHook hook = g_delay_hook.load(); hook != nullptr) {
        // A hook that returns null declines, and the library's export is considered next. On Linux
        // "advapi32.dll" with "SystemFunction036" then matches, as only the library name is
        // compared without case.
        if (DelayFunction fn = hook(library, name); fn != nullptr) return fn;
    }
    return os::is_random_export(library, name) ? library_system_function036 : nullptr;
}

DelayFunction resolve_delay_import(const char* library, const char* name) {
    // On Linux this leads back to served_import, which therefore must not call it.
    return os::resolve_delay_import(library, name);
}

int32_t load_all_delay_imports(const char* library) {
    return os::load_all_delay_imports(library);
}

bool library_system_function036(uint8_t* buffer, uint32_t length) {
    return os::system_function036(buffer, length);
}

}  // namespace platform::helper_host
