#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "helper/testing/helper_process.h"

namespace helper::testing {

const char* const kLineEnd = "\r\n";

namespace {

HANDLE as_handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
intptr_t as_value(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

void close_value(intptr_t& value) {
    if (value != -1 && value != 0) CloseHandle(as_handle(value));
    value = -1;
}

// A command line that the runtime library splits back into the same
// arguments: each quoted, with its backslashes before a quote doubled.
std::wstring quoted(const std::string& text) {
    std::wstring wide;
    if (!text.empty()) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        wide.resize(size_t(n));
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    }
    std::wstring out = L"\"";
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
    out.append(slashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

bool running_on_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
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

}  // namespace

HelperProcess::HelperProcess(std::string program, std::vector<std::string> arguments,
                             PipeEnd keep_fd, Confinement confinement) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err_read = nullptr, err_write = nullptr;
    if (!CreatePipe(&err_read, &err_write, &inherit, 0)) return;
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    err_ = as_value(err_read);

    std::wstring command = quoted(program);
    for (const std::string& a : arguments) command += L" " + quoted(a);

    // The child inherits exactly its standard error and the pipe end.
    HANDLE inherited[2] = {err_write, nullptr};
    DWORD inherited_count = 1;
    if (keep_fd != -1) {
        SetHandleInformation(as_handle(keep_fd), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        inherited[inherited_count++] = as_handle(keep_fd);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
    std::vector<uint8_t> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool ready = InitializeProcThreadAttributeList(attributes, 2, 0, &size) &&
                 UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           inherited, inherited_count * sizeof(HANDLE), nullptr,
                                           nullptr);
    DWORD child_policy = 0x1;  // PROCESS_CREATION_CHILD_PROCESS_RESTRICTED
    if (ready && confinement.no_new_privileges) {
        ready = UpdateProcThreadAttribute(attributes, 0, 0x0002000E,  // the child-process policy
                                          &child_policy, sizeof child_policy, nullptr, nullptr);
    }
    if (ready && confinement.dies_with_launcher) {
        // The client's job: one process, no breakaway, ended with the job
        // or on an unhandled exception, and every UI restriction.
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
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
        job_ = job != nullptr ? as_value(job) : -1;
    }

    // Wine accepts the child-process policy and the job's limits but cannot
    // report them to the child; the facts set up are named to it instead.
    std::wstring supplied;
    if (running_on_wine()) {
        if (confinement.no_new_privileges) supplied = L"child-process-policy";
        if (confinement.dies_with_launcher)
            supplied += std::wstring(supplied.empty() ? L"" : L",") + L"job-kill-on-close";
        static bool said = false;
        if (!supplied.empty() && !said) {
            said = true;
            std::fprintf(stderr,
                         "launcher: Wine cannot report the child-process mitigation policy or "
                         "the job's limits to the helper; they are named to it in "
                         "MW_WINE_SUPPLIED_FACTS\n");
        }
    }
    std::vector<wchar_t> environment = environment_with(supplied);

    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdOutput = err_write;
    start.StartupInfo.hStdError = err_write;
    start.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    if (ready && CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                                    CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                environment.data(), nullptr, &start.StartupInfo, &info)) {
        if (job_ != -1 && !AssignProcessToJobObject(as_handle(job_), info.hProcess)) {
            TerminateProcess(info.hProcess, 127);
        }
        ResumeThread(info.hThread);
        CloseHandle(info.hThread);
        process_ = as_value(info.hProcess);
        pid_ = int64_t(info.dwProcessId);
    }
    DeleteProcThreadAttributeList(attributes);
    CloseHandle(err_write);
    if (keep_fd != -1) SetHandleInformation(as_handle(keep_fd), HANDLE_FLAG_INHERIT, 0);
}

HelperProcess::~HelperProcess() {
    if (process_ != -1) {
        TerminateProcess(as_handle(process_), 137);
        WaitForSingleObject(as_handle(process_), INFINITE);
    }
    close_value(process_);
    close_value(job_);
    close_value(err_);
}

std::optional<HelperExit> HelperProcess::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0 || process_ == -1) return std::nullopt;
    HelperExit out;
    const Deadline deadline(limit);
    auto left = [&] { return deadline.left_ms(); };
    // Standard error is read to its end: an anonymous pipe has no
    // overlapped reads, so the bytes waiting are looked at between pauses.
    for (;;) {
        if (left() <= 0) return std::nullopt;
        DWORD waiting = 0;
        if (!PeekNamedPipe(as_handle(err_), nullptr, 0, nullptr, &waiting, nullptr)) break;
        if (waiting == 0) {
            Sleep(2);
            continue;
        }
        char buf[4096];
        DWORD got = 0;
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
    close_value(process_);
    pid_ = -1;
    out.code = int(code);
    return out;
}

}  // namespace helper::testing
