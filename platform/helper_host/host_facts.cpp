#include "platform/helper_host/host_facts.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/system/clock.h"
#include "platform/system/random.h"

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
    __cpuid_count(leaf, 0, out.eax, out.ebx, out.ecx, out.edx);
#else
    (void)leaf;
#endif
    return out;
}

std::optional<int32_t> system_offset_at(int64_t utc_seconds) {
    time_t t = static_cast<time_t>(utc_seconds);
    if (static_cast<int64_t>(t) != utc_seconds) return std::nullopt;
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return static_cast<int32_t>(local.tm_gmtoff);
}

bool process_prng(uint8_t* buffer, uint32_t length) {
    return platform::random_bytes(buffer, length);
}

std::atomic<bool> g_library_search_present{true};

}  // namespace

bool restrict_library_search() { return g_library_search_present.load(); }
void set_library_search_function_present(bool present) { g_library_search_present.store(present); }

CpuidLeaf cpuid(uint32_t leaf) {
    CpuidFn fn = g_cpuid.load();
    return fn != nullptr ? fn(leaf) : processor_cpuid(leaf);
}
void set_cpuid(CpuidFn fn) { g_cpuid.store(fn); }

Wow64Facts wow64_facts() {
    std::lock_guard<std::mutex> g(g_facts_lock);
    return g_wow64.value_or(Wow64Facts{});
}
void set_wow64_facts(std::optional<Wow64Facts> facts) {
    std::lock_guard<std::mutex> g(g_facts_lock);
    g_wow64 = facts;
}

std::optional<uint64_t> thread_cycle_reading(double cycle_rate) {
    if (t_readings_fail) return std::nullopt;
    auto nanos = platform::thread_cpu_nanos();
    if (!nanos) return std::nullopt;
    // Linux has no per-thread cycle counter: the CPU time at the cycle rate.
    return static_cast<uint64_t>(static_cast<double>(*nanos) * (cycle_rate / 1e9));
}

std::optional<uint64_t> thread_times_reading() {
    if (t_readings_fail) return std::nullopt;
    auto nanos = platform::thread_cpu_nanos();
    if (!nanos) return std::nullopt;
    return *nanos / 100;
}

void set_thread_readings_fail(bool fail) { t_readings_fail = fail; }

std::optional<int32_t> local_offset_at(int64_t utc_seconds) {
    TimeZoneFn fn = g_time_zone.load();
    return fn != nullptr ? fn(utc_seconds) : system_offset_at(utc_seconds);
}
void set_time_zone(TimeZoneFn fn) { g_time_zone.store(fn); }

int32_t system_preferred_random(uint8_t* buffer, uint32_t length) {
    // The status a refusing generator gives: an unsuccessful NTSTATUS.
    return platform::random_bytes(buffer, length) ? 0 : int32_t(0xC0000001u);
}

ProcessPrngFn find_process_prng() { return g_prng_present.load() ? process_prng : nullptr; }
void set_process_prng_present(bool present) { g_prng_present.store(present); }

void set_delay_load_hook(DelayLoadHook hook) { g_delay_hook.store(hook); }

DelayFunction resolve_delay_import(const char* library, const char* name) {
    if (DelayLoadHook hook = g_delay_hook.load(); hook != nullptr) {
        if (DelayFunction fn = hook(library, name); fn != nullptr) return fn;
    }
    if (strcasecmp(library, "ADVAPI32.dll") == 0 && std::strcmp(name, "SystemFunction036") == 0)
        return library_system_function036;
    return nullptr;
}

bool library_system_function036(uint8_t* buffer, uint32_t length) {
    return platform::random_bytes(buffer, length);
}

}  // namespace platform::helper_host
