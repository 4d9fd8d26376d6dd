#include <windows.h>
#include <sddl.h>

#include <cwchar>
#include <string>

#include "platform/helper_host/host_facts.h"
#include "platform/helper_host/security.h"
#include "platform/helper_host/win32/wine_facts.h"

namespace platform::helper_host {

namespace {

template <typename Fn>
Fn export_of(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    if (handle == nullptr) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return handle == nullptr
               ? nullptr
               : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

using GetPolicyFn = BOOL(WINAPI*)(HANDLE, PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);

GetPolicyFn mitigation_function() {
    static const GetPolicyFn fn =
        export_of<GetPolicyFn>(L"kernel32.dll", "GetProcessMitigationPolicy");
    return fn;
}

std::string narrow(const wchar_t* text, size_t units) {
    if (text == nullptr || units == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, int(units), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(units), out.data(), n, nullptr, nullptr);
    return out;
}

Sid sid_of(PSID sid) {
    Sid out;
    if (sid == nullptr || !IsValidSid(sid)) return out;
    const auto* raw = static_cast<const SID*>(sid);
    out.revision = raw->Revision;
    out.authority = 0;
    for (BYTE b : raw->IdentifierAuthority.Value) out.authority = (out.authority << 8) | b;
    for (BYTE i = 0; i < raw->SubAuthorityCount; ++i)
        out.sub_authorities.push_back(raw->SubAuthority[i]);
    return out;
}

// Under Wine: the SID the launcher named for `fact`, added to `sids`.
bool supply_wine_sid(std::string_view fact, std::vector<Sid>& sids) {
    const auto text = wine_supplied_text(fact);
    if (!text) return false;
    const std::string written(*text);
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(written.c_str(), &sid)) return false;
    sids.push_back(sid_of(sid));
    LocalFree(sid);
    return true;
}

// Wine restricts a token's groups as the launcher asks, but applies no
// integrity label set on a token (every token reads the label Wine gives
// the user's processes) and keeps no attributes for its user (they read 0).
// Those two answers say nothing about the token, and the launcher's account
// stands in for them, but only for a token that Wine shows restricted: one
// whose every group but the integrity label is deny-only. An unrestricted
// token keeps the answers Wine gave, and is refused on them.
void supply_wine_token_facts(SecurityState& s) {
    if (!running_on_wine() || s.group_attributes.empty()) return;
    for (uint32_t attributes : s.group_attributes) {
        if ((attributes & SE_GROUP_INTEGRITY) != 0) continue;
        if ((attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0 || (attributes & SE_GROUP_ENABLED) != 0)
            return;
    }
    if (auto named = wine_supplied("token-integrity"))
        s.integrity_label = Sid{1, 16, {uint32_t(*named)}};
    if (s.user_attributes == 0) {
        if (auto named = wine_supplied("token-user")) s.user_attributes = uint32_t(*named);
    }
}

bool on_or_after(const SecurityState& s, uint32_t major, uint32_t minor) {
    return s.major > major || (s.major == major && s.minor >= minor);
}

// The version the system itself reports (the compatibility shims do not
// change it); the build number's high bits are flags.
void read_version(SecurityState& state) {
    using VersionFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    auto fn = export_of<VersionFn>(L"ntdll.dll", "RtlGetNtVersionNumbers");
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
    if (state.revert_error != 0) return;
    // Wine 8's ADVAPI32.dll has no registry cache call, so it is looked up
    // (and not imported); there the step is taken as done.
    using CacheFn = LSTATUS(WINAPI*)();
    const auto disable_cache = export_of<CacheFn>(L"advapi32.dll", "RegDisablePredefinedCacheEx");
    if (disable_cache != nullptr) {
        state.registry_cache_result = int32_t(disable_cache());
    } else {
        state.registry_cache_result = running_on_wine() ? 0 : int32_t(ERROR_PROC_NOT_FOUND);
    }
    if (state.registry_cache_result != 0) return;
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

// One token query into a buffer of the size the system asks for, 8-byte
// aligned; the answer's size, or the query's error.
struct TokenReading {
    std::shared_ptr<std::vector<uint64_t>> buffer;
    DWORD size = 0;
    DWORD error = 0;
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(buffer->data()); }
    template <typename T>
    const T& as() const {
        return *reinterpret_cast<const T*>(buffer->data());
    }
};

TokenReading read_token(HANDLE token, uint32_t token_class) {
    TokenReading r;
    const auto cls = TOKEN_INFORMATION_CLASS(token_class);
    DWORD need = 0;
    if (!GetTokenInformation(token, cls, nullptr, 0, &need)) {
        const DWORD e = GetLastError();
        if (e != ERROR_INSUFFICIENT_BUFFER && e != ERROR_BAD_LENGTH) {
            r.error = e;
            return r;
        }
    }
    // The answer of a fixed size may be asked for with none; a variable one
    // can grow between the two calls.
    for (DWORD size = need < 64 ? 64 : need;; size *= 2) {
        r.buffer = std::make_shared<std::vector<uint64_t>>((size + 7) / 8 + 1, 0);
        DWORD got = 0;
        if (GetTokenInformation(token, cls, r.buffer->data(), size, &got)) {
            r.size = got;
            return r;
        }
        const DWORD e = GetLastError();
        if (e != ERROR_INSUFFICIENT_BUFFER || size >= (1u << 24)) {
            r.error = e;
            return r;
        }
    }
}

// Whether a token group list of `size` bytes holds its count; the count of
// entries that fit.
DWORD groups_in(const TokenReading& r) {
    if (r.size < sizeof(DWORD)) return 0;
    const DWORD count = r.as<TOKEN_GROUPS>().GroupCount;
    const DWORD room =
        DWORD((r.size - offsetof(TOKEN_GROUPS, Groups)) / sizeof(SID_AND_ATTRIBUTES));
    return count < room ? count : room;
}

// The token checks' facts, read in the checks' order: a failed query is
// recorded and ends the reading.
bool read_token_facts(SecurityState& s, HANDLE token) {
    auto query = [&](uint32_t token_class) {
        TokenReading r = read_token(token, token_class);
        if (r.error != 0) {
            s.failing_token_class = token_class;
            s.token_query_error = r.error;
        }
        return r;
    };
    TokenReading type = query(token_type);
    if (type.error != 0) return false;
    s.token_kind = type.size >= sizeof(TOKEN_TYPE) ? uint32_t(type.as<TOKEN_TYPE>()) : 0;

    TokenReading label = query(token_integrity_level);
    if (label.error != 0) return false;
    if (label.size >= sizeof(TOKEN_MANDATORY_LABEL))
        s.integrity_label = sid_of(label.as<TOKEN_MANDATORY_LABEL>().Label.Sid);
    BYTE low[SECURITY_MAX_SID_SIZE];
    DWORD low_size = sizeof low;
    if (!CreateWellKnownSid(WinLowLabelSid, nullptr, low, &low_size)) {
        s.well_known_sid_error = GetLastError();
        return false;
    }

    TokenReading user = query(token_user);
    if (user.error != 0) return false;
    s.user_attributes = user.size >= sizeof(TOKEN_USER) ? user.as<TOKEN_USER>().User.Attributes : 0;

    TokenReading groups = query(token_groups);
    if (groups.error != 0) return false;
    for (DWORD i = 0; i < groups_in(groups); ++i)
        s.group_attributes.push_back(groups.as<TOKEN_GROUPS>().Groups[i].Attributes);
    supply_wine_token_facts(s);

    // Wine has no query of the restricting SIDs.
    TokenReading restricted = read_token(token, token_restricted_sids);
    const bool named_restricting = restricted.error == ERROR_INVALID_FUNCTION &&
                                   supply_wine_sid("token-restricting", s.restricting_sids);
    if (restricted.error != 0 && !named_restricting) {
        s.failing_token_class = token_restricted_sids;
        s.token_query_error = restricted.error;
        return false;
    }
    for (DWORD i = 0; i < groups_in(restricted); ++i)
        s.restricting_sids.push_back(sid_of(restricted.as<TOKEN_GROUPS>().Groups[i].Sid));

    TokenReading privileges = query(token_privileges);
    if (privileges.error != 0) return false;
    if (privileges.size >= sizeof(DWORD)) {
        const auto& p = privileges.as<TOKEN_PRIVILEGES>();
        const DWORD room = DWORD((privileges.size - offsetof(TOKEN_PRIVILEGES, Privileges)) /
                                 sizeof(LUID_AND_ATTRIBUTES));
        for (DWORD i = 0; i < p.PrivilegeCount && i < room; ++i)
            s.privileges.push_back(Privilege{p.Privileges[i].Luid.LowPart,
                                             p.Privileges[i].Luid.HighPart,
                                             p.Privileges[i].Attributes});
    }
    return true;
}

// The AppContainer facts (Windows 8 and later), in the checks' order: the
// queries first, then what they hold; an answer shorter than its header is
// recorded and not looked into.
void read_app_container_facts(SecurityState& s, HANDLE token) {
    struct Class {
        uint32_t number;
        DWORD header;
    };
    const Class classes[] = {{token_is_app_container, sizeof(DWORD)},
                             {token_app_container_sid, sizeof(PSID)},
                             {token_capabilities, sizeof(DWORD)},
                             {token_security_attributes, 8 + sizeof(void*)}};
    // Wine has no query of the capabilities or the security attributes;
    // there the launcher's account of them stands in.
    const char* const wine_names[4] = {nullptr, nullptr, "app-container-capabilities",
                                       "app-container-noallapppkg"};
    TokenReading answers[4];
    bool supplied[4] = {false, false, false, false};
    for (size_t i = 0; i < 4; ++i) {
        answers[i] = read_token(token, classes[i].number);
        if (answers[i].error == ERROR_INVALID_FUNCTION && wine_names[i] != nullptr &&
            wine_supplied(wine_names[i])) {
            supplied[i] = true;
        } else if (answers[i].error != 0) {
            s.failing_token_class = classes[i].number;
            s.token_query_error = answers[i].error;
            return;
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!supplied[i] && answers[i].size < classes[i].header) {
            s.short_token_class = classes[i].number;
            return;
        }
    }
    s.app_container = answers[0].as<DWORD>() != 0;
    const PSID container = answers[1].as<TOKEN_APPCONTAINER_INFORMATION>().TokenAppContainer;
    if (container != nullptr) s.app_container_sid = sid_of(container);
    // Wine cannot start a process in an AppContainer.
    std::vector<Sid> named;
    if (!s.app_container && container == nullptr && supply_wine_sid("app-container", named)) {
        s.app_container = true;
        s.app_container_sid = named.front();
    }
    if (supplied[2]) {
        s.capability_count = uint32_t(*wine_supplied(wine_names[2]));
    } else {
        s.capability_count = answers[2].as<TOKEN_GROUPS>().GroupCount;
    }
    if (supplied[3]) {
        s.attributes = {
            SecurityAttribute{u"WIN://NOALLAPPPKG", 2, 0, {*wine_supplied(wine_names[3])}}};
    } else {
        s.system_attributes = answers[3].buffer;
        s.system_attributes_size = answers[3].size;
    }
}

// Under Wine: the policies it answered with nothing set.
void supply_wine_policies(SecurityState& state) {
    if (!running_on_wine()) return;
    for (uint32_t n = 0; n < state.policies.size(); ++n) {
        if (state.policy_errors[n] != 0 || state.policies[n] != 0) continue;
        if (auto word = wine_supplied("policy-" + std::to_string(n))) state.policies[n] = *word;
    }
}

// Under Wine: a job's limits that read 0 and UI restrictions that could
// not be read.
void supply_wine_job(SecurityState& state, bool ui_read) {
    if (!running_on_wine() || !state.in_job) return;
    if (state.job_limit_flags == 0) {
        if (auto limits = wine_supplied_pair("job-limits")) {
            state.job_limit_flags = uint32_t(limits->first);
            state.active_process_limit = uint32_t(limits->second);
        }
    }
    if (!ui_read) {
        if (auto ui = wine_supplied("job-ui")) {
            state.job_query_error = 0;
            state.ui_restrictions = uint32_t(*ui);
        }
    }
}

// Each mitigation policy the checks read, into a zeroed 8-byte buffer with
// the size of the policy's structure.
void read_mitigation_policies(SecurityState& s) {
    const GetPolicyFn fn = mitigation_function();
    if (fn == nullptr) return;
    struct Policy {
        uint32_t number;
        SIZE_T size;
    };
    constexpr Policy kPolicies[] = {{0, 8}, {1, 4}, {2, 4}, {3, 4},  {4, 4},
                                    {6, 4}, {8, 4}, {9, 4}, {10, 4}, {13, 4}};
    for (const Policy& p : kPolicies) {
        uint64_t buffer = 0;
        if (fn(GetCurrentProcess(), PROCESS_MITIGATION_POLICY(p.number), &buffer, p.size)) {
            s.policies[p.number] = buffer;
        } else {
            s.policy_errors[p.number] = GetLastError();
        }
    }
    supply_wine_policies(s);
}

// Whether the process is in a job, and the job's limits and UI
// restrictions.
void read_job(SecurityState& state) {
    BOOL in_job = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &in_job)) {
        state.in_job_error = GetLastError();
        return;
    }
    state.in_job = in_job != FALSE;
    if (!state.in_job) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits, nullptr)) {
        state.job_query_error = GetLastError();
        return;
    }
    state.job_limit_flags = limits.BasicLimitInformation.LimitFlags;
    state.active_process_limit = limits.BasicLimitInformation.ActiveProcessLimit;
    if (!QueryInformationJobObject(nullptr, JobObjectBasicUIRestrictions, &ui, sizeof ui,
                                   nullptr)) {
        state.job_query_error = GetLastError();
        supply_wine_job(state, false);
        return;
    }
    state.ui_restrictions = ui.UIRestrictionsClass;
    supply_wine_job(state, true);
}

// The desktop facts (Windows 7): the startup desktop's name, user32 loaded
// from the system directory with the four functions, the desktop window,
// and the names of the process's window station and the thread's desktop.
void read_desktop_facts(SecurityState& s) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (startup.lpDesktop != nullptr)
        s.startup_desktop = narrow(startup.lpDesktop, wcslen(startup.lpDesktop));
    if (!is_own_desktop_name(s.startup_desktop)) return;  // the check stops there
    HMODULE user32 = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (user32 == nullptr) {
        s.user32_load_error = GetLastError();
        return;
    }
    auto find = [&](const char* name) {
        FARPROC fn = GetProcAddress(user32, name);
        if (fn == nullptr && s.missing_user32_function.empty()) s.missing_user32_function = name;
        return reinterpret_cast<void*>(fn);
    };
    using DesktopWindowFn = HWND(WINAPI*)();
    using StationFn = HWINSTA(WINAPI*)();
    using ThreadDesktopFn = HDESK(WINAPI*)(DWORD);
    using ObjectInformationFn = BOOL(WINAPI*)(HANDLE, int, PVOID, DWORD, LPDWORD);
    auto desktop_window = reinterpret_cast<DesktopWindowFn>(find("GetDesktopWindow"));
    auto station = reinterpret_cast<StationFn>(find("GetProcessWindowStation"));
    auto thread_desktop = reinterpret_cast<ThreadDesktopFn>(find("GetThreadDesktop"));
    auto information = reinterpret_cast<ObjectInformationFn>(find("GetUserObjectInformationW"));
    if (!s.missing_user32_function.empty()) return;
    SetLastError(0);
    s.has_desktop_window = desktop_window() != nullptr;
    if (!s.has_desktop_window) {
        s.desktop_window_error = GetLastError();
        return;
    }
    auto name_of = [&](HANDLE object, std::string& name) {
        wchar_t buffer[512];
        DWORD need = 0;
        if (!information(object, UOI_NAME, buffer, sizeof buffer, &need)) {
            s.failing_name_function = "GetUserObjectInformationW";
            s.name_error = GetLastError();
            return false;
        }
        buffer[511] = 0;
        name = narrow(buffer, wcslen(buffer));
        return true;
    };
    HWINSTA process_station = station();
    if (process_station == nullptr) {
        s.failing_name_function = "GetProcessWindowStation";
        s.name_error = GetLastError();
        return;
    }
    if (!name_of(process_station, s.station_name)) return;
    HDESK desktop = thread_desktop(GetCurrentThreadId());
    if (desktop == nullptr) {
        s.failing_name_function = "GetThreadDesktop";
        s.name_error = GetLastError();
        return;
    }
    name_of(desktop, s.thread_desktop_name);
}

void read_dep(SecurityState& s) {
    DWORD flags = 0;
    BOOL permanent = FALSE;
    if (!GetProcessDEPPolicy(GetCurrentProcess(), &flags, &permanent)) {
        s.dep_error = GetLastError();
        return;
    }
    s.dep_flags = flags;
    s.dep_permanent = permanent != FALSE;
}

}  // namespace

void read_system_facts(SecurityState& state) {
    state = SecurityState{};
    read_version(state);
    state.has_mitigation_function = mitigation_function() != nullptr;
    // Every import of the two libraries is bound now, while they can still
    // be loaded.
    state.advapi_imports_result = load_all_delay_imports("ADVAPI32.dll");
    state.bcrypt_imports_result = load_all_delay_imports("bcrypt.dll");
    // A library that cannot be bound ends the reading: its functions
    // cannot be called.
    if (state.advapi_imports_result < 0 || state.bcrypt_imports_result < 0) return;
    if (on_or_after(state, 6, 2)) {
        // Windows 8 and later: the process token's pseudo handle.
        read_mitigation_policies(state);
        thread_and_registry_steps(state);
        const HANDLE token = GetCurrentProcessToken();
        if (read_token_facts(state, token)) read_app_container_facts(state, token);
        read_job(state);
        // Not checked on these systems, but read: it costs one query.
        read_dep(state);
        return;
    }
    // Windows 7: the token opened for the checks, the heap's termination on
    // corruption, the desktop, and DEP.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        state.open_process_token_error = GetLastError();
        return;
    }
    if (!HeapSetInformation(GetProcessHeap(), HeapEnableTerminationOnCorruption, nullptr, 0)) {
        state.heap_information_error = GetLastError();
    } else {
        read_desktop_facts(state);
        thread_and_registry_steps(state);
        read_token_facts(state, token);
        read_job(state);
        read_dep(state);
    }
    CloseHandle(token);
}

}  // namespace platform::helper_host
