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

}  // namespace platform::helper_host
