#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "platform/helper_host/security.h"

namespace platform::helper_host {

namespace {

// Wine runs the programs in tests. It accepts the child-process policy and
// the job's limits from the launcher but cannot report them back to the
// process: there the launcher names, in MW_WINE_SUPPLIED_FACTS, the facts
// it did set up ("child-process-policy", "job-kill-on-close"). Windows
// itself never reads the variable.
bool running_on_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool supplied_by_launcher(std::string_view fact) {
    if (!running_on_wine()) return false;
    const char* listed = std::getenv("MW_WINE_SUPPLIED_FACTS");
    if (listed == nullptr) return false;
    std::string_view rest(listed);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == fact) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

// The child-process mitigation policy's "no child process creation" bit.
bool no_new_privileges() {
    using GetPolicyFn = BOOL(WINAPI*)(HANDLE, PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
    auto fn = reinterpret_cast<GetPolicyFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessMitigationPolicy")));
    DWORD flags = 0;
    const bool read = fn != nullptr &&
                      fn(GetCurrentProcess(), PROCESS_MITIGATION_POLICY(13), &flags, sizeof flags);
    if (read && (flags & 0x1) != 0) return true;
    return supplied_by_launcher("child-process-policy");
}

// The job's kill-on-close limit: the process ends when its launcher closes
// the job.
bool dies_with_launcher() {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    const bool read = QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation,
                                                &limits, sizeof limits, nullptr) != 0;
    if (read && (limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0)
        return true;
    BOOL in_job = FALSE;
    return IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) && in_job &&
           supplied_by_launcher("job-kill-on-close");
}

namespace {

// The version the system itself reports (the compatibility shims do not
// change it); the build number's high bits are flags.
void read_version(SecurityState& state) {
    using VersionFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    auto fn = reinterpret_cast<VersionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetNtVersionNumbers")));
    state.has_version_function = fn != nullptr;
    if (fn == nullptr) return;
    DWORD major = 0, minor = 0, build = 0;
    fn(&major, &minor, &build);
    state.major = major;
    state.minor = minor;
    state.build = build & 0xFFFF;
}

// Ends any impersonation, turns off the registry's cache of predefined keys
// and closes those keys, then looks whether the thread still has a token.
void thread_and_registry_steps(SecurityState& state) {
    state.revert_error = RevertToSelf() ? 0 : GetLastError();
    state.impersonating = false;
    // Wine 8 exports the registry cache call only as a stub that raises an
    // exception; there the step is taken as done.
    state.registry_cache_result = running_on_wine() ? 0 : int32_t(RegDisablePredefinedCacheEx());
    const HKEY keys[4] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
    for (size_t i = 0; i < 4; ++i) state.registry_close_results[i] = int32_t(RegCloseKey(keys[i]));
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        CloseHandle(token);
        state.thread_keeps_token = true;
    } else {
        state.thread_keeps_token = false;
        state.thread_token_error = GetLastError();
    }
}

// Whether the process is in a job, and the job's limits and UI
// restrictions. Wine reports a job's limit flags as 0 inside the job and
// has no query of its UI restrictions; there the kill-on-close limit the
// launcher named stands in (dies_with_launcher), with the other limits as
// the client sets them.
void read_job(SecurityState& state) {
    BOOL in_job = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &in_job)) {
        state.in_job_error = GetLastError();
        return;
    }
    state.in_job_error = 0;
    state.in_job = in_job != FALSE;
    if (!state.in_job) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    const bool wine = running_on_wine();
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits,
                                   nullptr) ||
        (!QueryInformationJobObject(nullptr, JobObjectBasicUIRestrictions, &ui, sizeof ui, nullptr) &&
         !wine)) {
        state.job_query_error = GetLastError();
        return;
    }
    state.job_query_error = 0;
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    if (flags != 0 || !wine) {
        state.job_limit_flags = flags;
        state.active_process_limit = limits.BasicLimitInformation.ActiveProcessLimit;
        state.ui_restrictions = ui.UIRestrictionsClass;
    } else if (dies_with_launcher()) {
        state.job_limit_flags |= JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    }
}

}  // namespace

void read_system_facts(SecurityState& state) {
    read_version(state);
    thread_and_registry_steps(state);
    read_job(state);
    if (no_new_privileges()) state.policies[13] |= 0x1;
}

}  // namespace platform::helper_host
