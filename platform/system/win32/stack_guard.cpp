// The stack protector's guard and the failure calls of the stack and
// fortified-call checks, linked as an object into every Windows program in
// place of the compiler's libssp. libssp seeds its guard through
// CryptGenRandom, which binds advapi32.dll at load time: the updater must
// bind only the kernel library before it has limited the library search,
// and the helper binds advapi32.dll's imports itself, delay-loaded, at its
// lock-down. The guard here is seeded from kernel32 alone, with the sources
// that the system compilers' own cookie takes when the loader sets none.
//
// Built without the stack protector: the seeding changes the value that a
// protected frame compares against on its return.
#include <windows.h>

#include <cstdint>

namespace {

// A check failed: the stack or a buffer is overwritten, and no code of the
// process may run any more (no handler, no crash filter).
[[noreturn]] void stop_at_once(unsigned code) {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
        __asm__ __volatile__("int $0x29" : : "c"(code) : "memory");
    TerminateProcess(GetCurrentProcess(), 0xC0000409u);  // STATUS_STACK_BUFFER_OVERRUN
    __builtin_unreachable();
}

}  // namespace

extern "C" {

uintptr_t __stack_chk_guard = 0;

[[noreturn]] void __stack_chk_fail() {
    stop_at_once(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}
[[noreturn]] void __stack_chk_fail_local() {
    stop_at_once(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}
[[noreturn]] void __chk_fail() {
    stop_at_once(FAST_FAIL_RANGE_CHECK_FAILURE);
}

}  // extern "C"

namespace {

// Before every other constructor, while no protected frame is live.
__attribute__((constructor(101))) void seed_stack_guard() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    uint64_t seed =
        (uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) ^ uint64_t(counter.QuadPart);
    seed ^= uint64_t(GetCurrentProcessId()) << 32 ^ GetCurrentThreadId() ^
            uint64_t(GetTickCount()) << 16;
    seed ^= uint64_t(reinterpret_cast<uintptr_t>(&seed)) << 24;  // where the stack was placed
    seed ^= seed >> 33;
    seed *= 0xFF51AFD7ED558CCDull;
    seed ^= seed >> 33;
    uintptr_t guard = uintptr_t(seed ^ seed >> 32);
    // A zero byte first, as libssp's fallback keeps: a string copy past a
    // buffer stops at it and cannot rewrite the guard with itself.
    guard &= ~uintptr_t(0xFF);
    __stack_chk_guard = guard != 0 ? guard : uintptr_t(0xFF0A0D00u);
}

}  // namespace
