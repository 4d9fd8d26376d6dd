/*
 * Puts the helper's questions to Windows: library search, WOW64 state, thread time, local offset
 * and random bytes. Functions a system may lack are looked up by name at run time, so a missing
 * one yields null, false or an unset fact instead of stopping the program from loading. The random
 * sources keep their looked-up pointer in a static, while the other lookups run on each call.
 */
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "platform/helper_host/os_facts.h"
#include "platform/system/clock.h"

namespace platform::helper_host::os {

namespace {

FARPROC lookup(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    // A module loaded here is never freed, so pointers into it stay valid.
    if (handle == nullptr) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return handle != nullptr ? GetProcAddress(handle, name) : nullptr;
}

template <typename Fn>
Fn lookup_as(const wchar_t* module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(lookup(module, name)));
}

using ProcessPrngCall = BOOL(WINAPI*)(PBYTE, SIZE_T);
using GenRandomCall = BOOLEAN(WINAPI*)(PVOID, ULONG);

ProcessPrngCall process_prng_call() {
    static const ProcessPrngCall fn =
        lookup_as<ProcessPrngCall>(L"bcryptprimitives.dll", "ProcessPrng");
    return fn;
}

bool process_prng(uint8_t* buffer, uint32_t length) {
    // Needs no null check: find_process_prng hands this function out only when the export was
    // found.
    return process_prng_call()(buffer, length) != FALSE;
}

uint64_t joined(const FILETIME& t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

bool restrict_library_search() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    auto fn = lookup_as<SetDirectories>(L"kernel32.dll", "SetDefaultDllDirectories");
    return fn != nullptr && fn(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

Wow64Facts wow64_facts() {
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    Wow64Facts facts;
    auto fn = lookup_as<IsWow64Process2Fn>(L"kernel32.dll", "IsWow64Process2");
    facts.function_present = fn != nullptr;
    if (fn == nullptr) return facts;
    USHORT process = 0, native = 0;
    facts.call_succeeds = fn(GetCurrentProcess(), &process, &native) != FALSE;
    facts.native_machine = native;
    return facts;
}

std::optional<uint64_t> thread_cycle_reading(double cycle_rate) {
    (void)cycle_rate;  // the system counts the cycles itself
    ULONG64 cycles = 0;
    if (!QueryThreadCycleTime(GetCurrentThread(), &cycles)) return std::nullopt;
    return uint64_t(cycles);
}

std::optional<uint64_t> thread_times_reading() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return std::nullopt;
    // Both count 100 ns units: 2 ms kernel and 3 ms user time give 20000 + 30000 = 50000.
    return joined(kernel) + joined(user);
}

std::optional<int32_t> local_offset_at(int64_t utc_seconds) {
    // The limit itself, 1601-01-01 00:00:00 UTC, is still accepted.
    if (utc_seconds < -11'644'473'600) return std::nullopt;  // before 1601
    return platform::time_zone_offset_seconds(utc_seconds);
}

int32_t system_preferred_random(uint8_t* buffer, uint32_t length) {
    // This flag requires the null algorithm handle; the result is an NTSTATUS, negative on
    // failure.
    return int32_t(BCryptGenRandom(nullptr, buffer, length, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

ProcessPrngFn find_process_prng() {
    return process_prng_call() != nullptr ? process_prng : nullptr;
}

bool system_function036(uint8_t* buffer, uint32_t length) {
    static const GenRandomCall fn = lookup_as<GenRandomCall>(L"advapi32.dll", "SystemFunction036");
    return fn != nullptr && fn(buffer, length) != FALSE;
}

bool is_random_export(const char* library, const char* name) {
    // Case is ignored for the library but counts for the export; strcmp needs a non-null name,
    // which is_random_import checks first.
    return lstrcmpiA(library, "ADVAPI32.dll") == 0 && std::strcmp(name, "SystemFunction036") == 0;
}

}  // namespace platform::helper_host::os
