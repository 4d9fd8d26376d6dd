/*
 * Starts a helper process under the confinement asked for, collects its output and exit code, and
 * ends it. The constructor prepares attributes, job, desktop and token in turn, and `ready`
 * carries a failure forward, so that outside Wine no process starts when a requested layer could
 * not be set up. The child is created suspended, put in the job and then resumed. wait() drains
 * the output pipe before it waits for the process, and the destructor kills what is still running.
 * Under Wine, measures the helper cannot see for itself are named to it in an environment
 * variable.
 */
#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>

#include "helper/testing/helper_process.h"

namespace helper::testing {

const char* const kLineEnd = "\r\n";

// Wine's ntdll exports this function and the one of Windows does not.
bool running_on_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

HANDLE as_handle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
intptr_t as_value(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

// Both 0 and -1 stand for no handle. The value is left at -1, so a second close does nothing,
// whereas closing a stale value could hit a handle the system has since given out again.
void close_value(intptr_t& value) {
    if (value != -1 && value != 0) CloseHandle(as_handle(value));
    value = -1;
}

// A command line that the runtime library splits back into the same
// arguments: each quoted, with its backslashes before a quote doubled.
std::wstring quoted(const std::string& text) {
    std::wstring wide;
    // An empty argument skips the conversion, which fails on zero length, and still comes out as a
    // pair of quotes, so the arguments after it keep their places.
    if (!text.empty()) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        wide.resize(size_t(n));
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    }
    std::wstring out = L"\"";
    // Backslashes are held back until the next character shows what they mean. Before a plain
    // character they are copied as they are; before a quote, n become 2n + 1, so one backslash and
    // a quote turn into three backslashes and a quote.
    size_t slashes = 0;
    for (wchar_t c : wide) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out.push_back(c);
    }
    // Backslashes at the end stand before the closing quote and are doubled: a final single one
    // becomes two, and the quote still closes the argument.
    out.append(slashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// The launcher's environment with MW_WINE_SUPPLIED_FACTS set to `facts`
// (or removed when they are empty).
std::vector<wchar_t> environment_with(const std::wstring& facts) {
    constexpr std::wstring_view kName = L"MW_WINE_SUPPLIED_FACTS=";
    std::vector<wchar_t> block;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry != nullptr && *entry != 0;
         entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // The launcher's own value is never passed on: it would stand beside the new one, or claim
        // facts for a start that supplies none.
        if (text.starts_with(kName)) continue;
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0);
    }
    if (own != nullptr) FreeEnvironmentStringsW(own);
    if (!facts.empty()) {
        block.insert(block.end(), kName.begin(), kName.end());
        block.insert(block.end(), facts.begin(), facts.end());
        block.push_back(0);
    }
    block.push_back(0);
    return block;
}

// One token query of the launcher's own token.
std::vector<uint64_t> token_information(HANDLE token, TOKEN_INFORMATION_CLASS c) {
    DWORD need = 0;
    GetTokenInformation(token, c, nullptr, 0, &need);
    // Words of 64 bits keep the structures and the pointers in them aligned. A need of 44 bytes
    // gives 44 / 8 + 2 = 7 words, or 56 bytes, so the remainder of the division is covered with
    // room to spare. Failure yields an empty buffer, which restricted_token tests for.
    std::vector<uint64_t> buffer(need / 8 + 2, 0);
    if (!GetTokenInformation(token, c, buffer.data(), DWORD(buffer.size() * 8), &need))
        buffer.clear();
    return buffer;
}

// The launcher's token restricted as the client restricts the helper's:
// no privilege but change-notify, the user and every group but the
// integrity label deny-only, the null SID the one restricting SID, and low
// integrity.
HANDLE restricted_token() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own)) return nullptr;
    std::vector<uint64_t> user = token_information(own, TokenUser);
    std::vector<uint64_t> groups = token_information(own, TokenGroups);
    std::vector<uint64_t> privileges = token_information(own, TokenPrivileges);
    HANDLE out = nullptr;
    if (!user.empty() && !groups.empty() && !privileges.empty()) {
        // Each privilege but change-notify (23) is named besides the flag that
        // drops them all (Wine honours only the list).
        std::vector<LUID_AND_ATTRIBUTES> drop;
        const auto* p = reinterpret_cast<TOKEN_PRIVILEGES*>(privileges.data());
        for (DWORD i = 0; i < p->PrivilegeCount; ++i)
            if (p->Privileges[i].Luid.LowPart != 23 || p->Privileges[i].Luid.HighPart != 0)
                drop.push_back({p->Privileges[i].Luid, 0});
        // The entries point into the `user` and `groups` buffers, which therefore have to live
        // until CreateRestrictedToken has returned.
        std::vector<SID_AND_ATTRIBUTES> deny{
            {reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, 0}};
        const auto* g = reinterpret_cast<TOKEN_GROUPS*>(groups.data());
        for (DWORD i = 0; i < g->GroupCount; ++i)
            if ((g->Groups[i].Attributes & SE_GROUP_INTEGRITY) == 0)
                deny.push_back({g->Groups[i].Sid, 0});
        BYTE null_sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof null_sid;
        CreateWellKnownSid(WinNullSid, nullptr, null_sid, &size);
        // With a restricting SID, access is checked a second time against that SID, and both
        // checks have to grant it. An access list that names only real accounts therefore grants
        // nothing.
        SID_AND_ATTRIBUTES restricting{null_sid, 0};
        if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, DWORD(deny.size()), deny.data(),
                                   DWORD(drop.size()), drop.data(), 1, &restricting, &out))
            out = nullptr;
    }
    CloseHandle(own);
    if (out == nullptr) return nullptr;
    BYTE low[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof low;
    // The label holds only the address of `low`, which the next call fills; the length passed
    // counts the SID as well as the structure.
    TOKEN_MANDATORY_LABEL label{{low, SE_GROUP_INTEGRITY}};
    if (!CreateWellKnownSid(WinLowLabelSid, nullptr, low, &size) ||
        !SetTokenInformation(out, TokenIntegrityLevel, &label,
                             DWORD(sizeof label + GetLengthSid(low)))) {
        CloseHandle(out);
        return nullptr;
    }
    return out;
}

// The AppContainer SID of the name MarvolenWidgetHelper as the system
// derives it, or, where the system has no derivation, by its rule: the
// SHA-256 digest of the lower-case name's UTF-16 bytes, whose first seven
// words follow S-1-15-2.
std::vector<uint8_t> app_container_sid() {
    using DeriveFn = HRESULT(WINAPI*)(PCWSTR, PSID*);
    // The function is looked up at run time, so a system without it still runs the program and
    // takes the digest path below. The search is kept to the system directory.
    HMODULE userenv = LoadLibraryExW(L"userenv.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto derive = userenv == nullptr
                      ? nullptr
                      : reinterpret_cast<DeriveFn>(reinterpret_cast<void*>(
                            GetProcAddress(userenv, "DeriveAppContainerSidFromAppContainerName")));
    PSID derived = nullptr;
    if (derive != nullptr && derive(L"MarvolenWidgetHelper", &derived) == S_OK &&
        derived != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(derived);
        std::vector<uint8_t> out(bytes, bytes + GetLengthSid(derived));
        FreeSid(derived);
        return out;
    }
    // The digest covers 20 characters without the terminator, which is 40 bytes. Seven words take
    // 28 of its 32 bytes, and with the leading base number the SID has the 8 sub-authorities
    // passed below.
    const std::wstring_view name = L"marvolenwidgethelper";
    uint8_t digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0;
    hashed = hashed && BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
    hashed = hashed &&
             BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(name.data())),
                            ULONG(name.size() * 2), 0) >= 0 &&
             BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!hashed) return {};
    SID_IDENTIFIER_AUTHORITY package{SECURITY_APP_PACKAGE_AUTHORITY};
    DWORD words[7];
    std::memcpy(words, digest, sizeof words);
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&package, 8, SECURITY_APP_PACKAGE_BASE_RID, words[0], words[1],
                                  words[2], words[3], words[4], words[5], words[6], &sid))
        return {};
    const auto* bytes = static_cast<const uint8_t*>(sid);
    std::vector<uint8_t> out(bytes, bytes + GetLengthSid(sid));
    FreeSid(sid);
    return out;
}

std::wstring sid_text(const std::vector<uint8_t>& sid) {
    wchar_t* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(const_cast<uint8_t*>(sid.data()), &text)) return {};
    std::wstring out(text);
    LocalFree(text);
    return out;
}

// The mitigation policies the client asks for at creation, and the word
// each policy then reads (the facts named to the helper under Wine).
constexpr DWORD64 kMitigations =
    PROCESS_CREATION_MITIGATION_POLICY_DEP_ENABLE |
    PROCESS_CREATION_MITIGATION_POLICY_FORCE_RELOCATE_IMAGES_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_BOTTOM_UP_ASLR_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_STRICT_HANDLE_CHECKS_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_WIN32K_SYSTEM_CALL_DISABLE_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_EXTENSION_POINT_DISABLE_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_PROHIBIT_DYNAMIC_CODE_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_BLOCK_NON_MICROSOFT_BINARIES_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_FONT_DISABLE_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_REMOTE_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_LOW_LABEL_ALWAYS_ON |
    PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_PREFER_SYSTEM32_ALWAYS_ON;
// Has to change together with kMitigations: under Wine the helper is told these words whatever the
// flags above request.
constexpr const wchar_t* kMitigationWords =
    L"policy-0=0x3,policy-1=0x3,policy-2=0x1,policy-3=0x3,policy-4=0x1,policy-6=0x1,"
    L"policy-8=0x1,policy-9=0x1,policy-10=0x7";

std::wstring station_name() {
    wchar_t name[256] = {};
    DWORD need = 0;
    // The size passed is two bytes less than the buffer, 510 of 512, so the last character stays
    // zero and the name is terminated.
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_NAME, name, sizeof name - 2,
                                   &need))
        return L"";
    return name;
}

// A desktop of the helper's own, named as the client names it.
HDESK own_desktop(std::wstring& full_name) {
    // The counter tells apart two desktops made within one clock tick. The longest name is 21 + 10
    // + 1 + 16 + 8 + 8 = 64 characters, within the 96 of the buffer.
    static std::atomic<uint32_t> serial{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    wchar_t name[96];
    std::swprintf(name, 96, L"MarvolenWidgetHelper-%lu-%016llx%08lx%08lx",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(now.QuadPart),
                  static_cast<unsigned long>(GetTickCount()),
                  static_cast<unsigned long>(serial.fetch_add(1)));
    HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop != nullptr) full_name = station_name() + L"\\" + name;
    return desktop;
}

void say_once(const char* text) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> g(lock);
    if (said.insert(text).second) std::fprintf(stderr, "launcher: %s\n", text);
}

}  // namespace

HelperProcess::HelperProcess(std::string program, std::vector<std::string> arguments,
                             PipeEnd keep_fd, Confinement confinement) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err_read = nullptr, err_write = nullptr;
    if (!CreatePipe(&err_read, &err_write, &inherit, 0)) return;
    // The launcher's reading end is not for children. The writing end stays inheritable, as the
    // handle list takes inheritable handles only.
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    err_ = as_value(err_read);

    std::wstring command = quoted(program);
    for (const std::string& a : arguments) command += L" " + quoted(a);

    // The child inherits exactly its standard error and the pipe end.
    HANDLE inherited[2] = {err_write, nullptr};
    DWORD inherited_count = 1;
    if (keep_fd != -1) {
        // A handle in the list has to be inheritable too; the flag is taken back at the end of the
        // constructor.
        SetHandleInformation(as_handle(keep_fd), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        inherited[inherited_count++] = as_handle(keep_fd);
    }
    // Room for the handle list, the child process policy, the mitigations, the capabilities and
    // the application packages policy; a further attribute needs a higher count.
    constexpr DWORD kAttributes = 5;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, kAttributes, 0, &size);
    std::vector<uint8_t> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool ready =
        InitializeProcThreadAttributeList(attributes, kAttributes, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  inherited_count * sizeof(HANDLE), nullptr, nullptr);
    // The attribute list stores pointers and not copies, so this value and those like it below
    // have to stay in scope until the process has been created.
    DWORD child_policy = PROCESS_CREATION_CHILD_PROCESS_RESTRICTED;
    if (ready && confinement.no_new_privileges) {
        ready = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_CHILD_PROCESS_POLICY,
                                          &child_policy, sizeof child_policy, nullptr, nullptr);
    }
    DWORD64 mitigations = kMitigations;
    if (ready && confinement.mitigations) {
        ready = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY,
                                          &mitigations, sizeof mitigations, nullptr, nullptr);
    }
    // The widget helper's AppContainer with no capabilities, outside "all
    // application packages".
    const std::vector<uint8_t> container =
        confinement.app_container ? app_container_sid() : std::vector<uint8_t>{};
    SECURITY_CAPABILITIES capabilities{};
    capabilities.AppContainerSid =
        container.empty() ? nullptr : const_cast<uint8_t*>(container.data());
    DWORD all_packages = PROCESS_CREATION_ALL_APPLICATION_PACKAGES_OPT_OUT;
    // Outside Wine a refused attribute stops the start. Under Wine the start goes on without the
    // container, provided a SID was found, and that SID is named to the helper further down.
    if (ready && confinement.app_container) {
        // Wine refuses both attributes: it cannot start a process in an
        // AppContainer.
        ready =
            !container.empty() &&
            ((UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_SECURITY_CAPABILITIES,
                                        &capabilities, sizeof capabilities, nullptr, nullptr) &&
              UpdateProcThreadAttribute(attributes, 0,
                                        PROC_THREAD_ATTRIBUTE_ALL_APPLICATION_PACKAGES_POLICY,
                                        &all_packages, sizeof all_packages, nullptr, nullptr)) ||
             running_on_wine());
    }
    if (ready && confinement.dies_with_launcher) {
        // The client's job: one process, no breakaway, ended with the job
        // or on an unhandled exception, and every UI restriction.
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // The three flags are 0x2000, 0x8 and 0x400, together the 0x2408 named to the helper under
        // Wine; a flag changed here has to be changed there too.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                                  JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                                  JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        limits.BasicLimitInformation.ActiveProcessLimit = 1;
        ready = job != nullptr && SetInformationJobObject(job, JobObjectExtendedLimitInformation,
                                                          &limits, sizeof limits);
        JOBOBJECT_BASIC_UI_RESTRICTIONS ui{0xFF};
        if (ready && !SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui) &&
            !running_on_wine())
            ready = false;
        // Kept also when a limit was refused, so that the destructor closes it. Once the last
        // handle to the job closes, also through the launcher's own end, the system ends the
        // process in it.
        job_ = job != nullptr ? as_value(job) : -1;
    }
    std::wstring desktop_name;
    if (ready && confinement.own_desktop) {
        HDESK desktop = own_desktop(desktop_name);
        ready = desktop != nullptr;
        if (desktop != nullptr) desktop_ = as_value(desktop);
    }
    HANDLE token = nullptr;
    if (ready && confinement.restricted_token) {
        token = restricted_token();
        ready = token != nullptr;
    }

    // What Wine accepts from the launcher but cannot report to the child is
    // named to it.
    std::wstring supplied;
    if (running_on_wine()) {
        // Joins the facts with commas, and only for measures asked for: no_new_privileges and
        // dies_with_launcher together give "policy-13=0x1,job-limits=0x2408/1,job-ui=0xff".
        auto add = [&](const std::wstring& fact) {
            supplied += (supplied.empty() ? L"" : L",") + fact;
        };
        if (confinement.no_new_privileges) add(L"policy-13=0x1");
        if (confinement.mitigations) add(kMitigationWords);
        if (confinement.dies_with_launcher) add(L"job-limits=0x2408/1,job-ui=0xff");
        if (confinement.restricted_token)
            add(L"token-integrity=0x1000,token-user=0x10,token-restricting=S-1-0-0");
        if (confinement.app_container)
            add(L"app-container=" + sid_text(container) +
                L",app-container-capabilities=0,app-container-noallapppkg=1");
        if (!supplied.empty())
            say_once(
                "Wine cannot report the mitigation policies, the job's limits and UI restrictions, "
                "the token's integrity label, its user's deny-only attribute and its restricting "
                "SIDs, or an AppContainer, to the helper; the launcher names what it set up in "
                "MW_WINE_SUPPLIED_FACTS");
    }
    std::vector<wchar_t> environment = environment_with(supplied);

    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    // Both outputs share one pipe, so text on standard output ends up in error_output as well.
    start.StartupInfo.hStdOutput = err_write;
    start.StartupInfo.hStdError = err_write;
    start.StartupInfo.lpDesktop = desktop_name.empty() ? nullptr : desktop_name.data();
    start.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    // Suspended, so that the program runs no instruction before it is in the job.
    const DWORD flags = CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW |
                        CREATE_UNICODE_ENVIRONMENT;
    const bool started =
        ready &&
        (token != nullptr
             ? CreateProcessAsUserW(token, nullptr, command.data(), nullptr, nullptr, TRUE, flags,
                                    environment.data(), nullptr, &start.StartupInfo, &info)
             : CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags,
                              environment.data(), nullptr, &start.StartupInfo, &info));
    if (started) {
        // A child that cannot join the job is ended before it has run anything. It is still
        // recorded below, so wait() reports exit code 127.
        if (job_ != -1 && !AssignProcessToJobObject(as_handle(job_), info.hProcess)) {
            TerminateProcess(info.hProcess, 127);
        }
        ResumeThread(info.hThread);
        CloseHandle(info.hThread);
        process_ = as_value(info.hProcess);
        pid_ = int64_t(info.dwProcessId);
    }
    if (token != nullptr) CloseHandle(token);
    DeleteProcThreadAttributeList(attributes);
    // This leaves the writing end to the child. If the launcher kept its own, the pipe would never
    // break and wait() would run into its time limit.
    CloseHandle(err_write);
    if (keep_fd != -1) SetHandleInformation(as_handle(keep_fd), HANDLE_FLAG_INHERIT, 0);
}

HelperProcess::~HelperProcess() {
    // TerminateProcess only begins the end, so the wait makes sure that the process is gone before
    // its job and desktop are released. After a successful wait() process_ is -1 and this is
    // skipped.
    if (process_ != -1) {
        TerminateProcess(as_handle(process_), 137);
        WaitForSingleObject(as_handle(process_), INFINITE);
    }
    close_value(process_);
    close_value(job_);
    if (desktop_ != -1) CloseDesktop(reinterpret_cast<HDESK>(desktop_));
    desktop_ = -1;
    close_value(err_);
}

// Returns nothing when there is no process or an earlier call has collected it, and also on a
// time-out, which leaves the process running.
std::optional<HelperExit> HelperProcess::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0 || process_ == -1) return std::nullopt;
    HelperExit out;
    const Deadline deadline(limit);
    auto left = [&] { return deadline.left_ms(); };
    // Standard error is read to its end: an anonymous pipe has no
    // overlapped reads, so the bytes waiting are looked at between pauses.
    for (;;) {
        // Checked on every round, so a child that keeps writing cannot hold the loop past the
        // limit.
        if (left() <= 0) return std::nullopt;
        DWORD waiting = 0;
        // Bytes still buffered are reported even after the child is gone; the call fails once they
        // are read and the last writing end is closed, which is the normal way out.
        if (!PeekNamedPipe(as_handle(err_), nullptr, 0, nullptr, &waiting, nullptr)) break;
        if (waiting == 0) {
            Sleep(2);
            continue;
        }
        char buf[4096];
        DWORD got = 0;
        // Asks for no more than is waiting, so the read does not block: 10000 waiting bytes are
        // read as 4096, 4096 and 1808.
        if (!ReadFile(as_handle(err_), buf, waiting < sizeof buf ? waiting : sizeof buf, &got,
                      nullptr) ||
            got == 0)
            break;
        out.error_output.append(buf, got);
    }
    // Standard error is closed: the process has ended or is ending.
    const long long wait_ms = left();
    if (wait_ms <= 0) return std::nullopt;
    if (WaitForSingleObject(as_handle(process_), DWORD(wait_ms)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(as_handle(process_), &code);
    // Marks the process as collected: a second wait() returns nothing and the destructor has no
    // process to end.
    close_value(process_);
    pid_ = -1;
    // Codes above 0x7FFFFFFF turn negative: 0xC0000005 becomes -1073741819.
    out.code = int(code);
    return out;
}

}  // namespace helper::testing
