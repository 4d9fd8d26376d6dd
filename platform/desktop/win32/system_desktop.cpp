// The updater's desktop services on Windows: every call is the real Win32
// one. Only the kernel library is bound at load time; the user-interface,
// shell, COM, automation, registry, path and debugging-help libraries are
// loaded from the system folder on the first call into each, after the
// start-up guard has limited the library search to that folder too.

// Lean, so that the automation headers below declare IShellDispatch2's
// ShellExecute before shellapi.h turns that name into ShellExecuteA or W.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first: the other headers rely on its definitions.
#include <dbghelp.h>
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shobjidl.h>
// Then the shell's own functions, whose ShellExecute macro would hide the
// automation method of the same name in the table below.
#include <shellapi.h>
#include <shlwapi.h>
#undef ShellExecute

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/desktop/system_desktop.h"
#include "platform/desktop/win32/seams.h"

namespace platform::desktop {

namespace {

using seams::MoveFileRefusal;
std::atomic<MoveFileRefusal> gMoveFileRefusal{nullptr};

static_assert(sizeof(HANDLE) == sizeof(Handle), "handles are 32 bits on the target");
static_assert(sizeof(wchar_t) == sizeof(char16_t));
static_assert(sizeof(GUID) == sizeof(Guid));

HANDLE toHandle(Handle h) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h));
}
Handle fromHandle(HANDLE h) {
    return static_cast<Handle>(reinterpret_cast<uintptr_t>(h));
}

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
std::u16string owned(std::u16string_view text) {
    return std::u16string(text);
}
std::u16string fromWide(const wchar_t* text, size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}
std::u16string fromWide(const wchar_t* text) {
    return fromWide(text, wcslen(text));
}

GUID toGuid(const Guid& g) {
    GUID out;
    std::memcpy(&out, &g, sizeof out);
    return out;
}

// A library of the system, loaded from the system folder only, never from
// the program's folder, the current folder or the search path. A loader too
// old to know the flag (Windows 7 without KB2533623) refuses it as an
// invalid parameter; there the library is named by its full path in the
// system folder.
HMODULE systemLibrary(const wchar_t* name) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path = std::wstring(folder, n) + L"\\" + name;
    return LoadLibraryW(path.c_str());
}

// A procedure of a system library, loaded on the first call.
template <class Fn>
Fn* bound(const wchar_t* library, const char* name) {
    HMODULE module = systemLibrary(library);
    FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
    return reinterpret_cast<Fn*>(reinterpret_cast<void*>(found));
}

#define MW_BOUND(library, fn) \
    static auto* const fn##Call = bound<std::remove_pointer_t<decltype(&::fn)>>(library, #fn)

// The answer of a call whose library or procedure could not be loaded.
bool unbound() {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
}

// ---------------------------------------------------------------- COM

// The shell's objects are real COM objects in the desktop shell's process;
// each one the updater holds is wrapped in an object of the `Desktop` table's
// interfaces that owns one reference to the real one.
void* wrapInterface(const Guid& iid, IUnknown* real);

// Wraps what a call found; an interface the table does not know is given
// back.
HResult wrapFound(HRESULT hr, const Guid& iid, void* found, void** out) {
    *out = nullptr;
    if (FAILED(hr) || found == nullptr) return hr;
    *out = wrapInterface(iid, static_cast<IUnknown*>(found));
    if (*out == nullptr) {
        static_cast<IUnknown*>(found)->Release();
        return E_NOINTERFACE;
    }
    return hr;
}

HResult queryWrapped(IUnknown* real, const Guid& iid, void** out) {
    void* found = nullptr;
    HRESULT hr = real->QueryInterface(toGuid(iid), &found);
    return wrapFound(hr, iid, found, out);
}

template <class Ours, class Real>
class ComRef : public Ours {
  public:
    explicit ComRef(Real* real) : real_(real) {}
    HResult QueryInterface(const Guid& iid, void** out) override {
        return queryWrapped(real_, iid, out);
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~ComRef() { real_->Release(); }
    Real* real_;

  private:
    uint32_t count_ = 1;
};

class UnknownRef final : public ComRef<ComUnknown, IUnknown> {
  public:
    using ComRef::ComRef;
};

// A variant of the table's kinds as an automation variant; the text of a
// string variant stays owned by the caller.
VARIANT toVariant(const Variant& v) {
    VARIANT out{};  // VT_EMPTY, as VariantInit leaves it
    out.vt = v.vt;
    if (v.vt == kVtI4) out.lVal = v.lVal;
    if (v.vt == kVtBstr) out.bstrVal = reinterpret_cast<BSTR>(v.bstrVal);
    return out;
}

class ShellWindowsRef final : public ComRef<ShellWindows, IShellWindows> {
  public:
    using ComRef::ComRef;
    HResult FindWindowSW(const Variant& location, const Variant& root, int32_t windowClass,
                         int32_t* window, int32_t options, ComUnknown** dispatch) override {
        *dispatch = nullptr;
        VARIANT loc = toVariant(location);
        VARIANT base = toVariant(root);
        LONG hwnd = 0;
        IDispatch* found = nullptr;
        HRESULT hr = real_->FindWindowSW(&loc, &base, windowClass, &hwnd, options, &found);
        if (window != nullptr) *window = static_cast<int32_t>(hwnd);
        if (found != nullptr) *dispatch = new UnknownRef(found);
        return hr;
    }
};

class ServiceProviderRef final : public ComRef<ServiceProvider, IServiceProvider> {
  public:
    using ComRef::ComRef;
    HResult QueryService(const Guid& service, const Guid& iid, void** out) override {
        void* found = nullptr;
        HRESULT hr = real_->QueryService(toGuid(service), toGuid(iid), &found);
        return wrapFound(hr, iid, found, out);
    }
};

class ShellViewRef final : public ComRef<ShellView, IShellView> {
  public:
    using ComRef::ComRef;
    HResult GetItemObject(uint32_t item, const Guid& iid, void** out) override {
        void* found = nullptr;
        HRESULT hr = real_->GetItemObject(item, toGuid(iid), &found);
        return wrapFound(hr, iid, found, out);
    }
};

class ShellBrowserRef final : public ComRef<ShellBrowser, IShellBrowser> {
  public:
    using ComRef::ComRef;
    HResult QueryActiveShellView(ShellView** view) override {
        *view = nullptr;
        IShellView* found = nullptr;
        HRESULT hr = real_->QueryActiveShellView(&found);
        if (found != nullptr) *view = new ShellViewRef(found);
        return hr;
    }
};

class FolderViewRef final : public ComRef<ShellFolderViewDual, IShellFolderViewDual> {
  public:
    using ComRef::ComRef;
    HResult get_Application(ComUnknown** application) override {
        *application = nullptr;
        IDispatch* found = nullptr;
        HRESULT hr = real_->get_Application(&found);
        if (found != nullptr) *application = new UnknownRef(found);
        return hr;
    }
};

class ShellDispatchRef final : public ComRef<ShellDispatch2, IShellDispatch2> {
  public:
    using ComRef::ComRef;
    HResult ShellExecute(Bstr file, const Variant& arguments, const Variant& directory,
                         const Variant& operation, const Variant& show) override {
        return real_->ShellExecute(reinterpret_cast<BSTR>(file), toVariant(arguments),
                                   toVariant(directory), toVariant(operation), toVariant(show));
    }
};

void* wrapInterface(const Guid& iid, IUnknown* real) {
    if (iid == kIidUnknown || iid == kIidDispatch) {
        return static_cast<ComUnknown*>(new UnknownRef(real));
    }
    if (iid == kIidShellWindows) {
        return static_cast<ShellWindows*>(
            new ShellWindowsRef(static_cast<IShellWindows*>(static_cast<void*>(real))));
    }
    if (iid == kIidServiceProvider) {
        return static_cast<ServiceProvider*>(
            new ServiceProviderRef(static_cast<IServiceProvider*>(static_cast<void*>(real))));
    }
    if (iid == kIidShellBrowser) {
        return static_cast<ShellBrowser*>(
            new ShellBrowserRef(static_cast<IShellBrowser*>(static_cast<void*>(real))));
    }
    if (iid == kIidShellFolderViewDual) {
        return static_cast<ShellFolderViewDual*>(
            new FolderViewRef(static_cast<IShellFolderViewDual*>(static_cast<void*>(real))));
    }
    if (iid == kIidShellDispatch2) {
        return static_cast<ShellDispatch2*>(
            new ShellDispatchRef(static_cast<IShellDispatch2*>(static_cast<void*>(real))));
    }
    return nullptr;
}

// ---------------------------------------------------------------- crash filter

ExceptionFilter gFilter = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER gSystemPrevious = nullptr;
bool gInstalled = false;

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* real) {
    ExceptionPointers pointers;
    if (real != nullptr && real->ExceptionRecord != nullptr) {
        pointers.code = real->ExceptionRecord->ExceptionCode;
        pointers.address = reinterpret_cast<uintptr_t>(real->ExceptionRecord->ExceptionAddress);
    }
    pointers.signalInfo = real != nullptr ? real->ExceptionRecord : nullptr;
    pointers.context = real;
    ExceptionFilter filter = gFilter;
    return filter != nullptr ? filter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// The filter that was installed before the updater's, seen through the
// table's form.
int32_t callSystemPrevious(ExceptionPointers* pointers) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = gSystemPrevious;
    if (previous == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    return previous(static_cast<EXCEPTION_POINTERS*>(const_cast<void*>(pointers->context)));
}

class Win32Desktop final : public Desktop {
  public:
    uint32_t getLastError() override { return GetLastError(); }
    void setLastError(uint32_t code) override { SetLastError(code); }

    std::optional<std::u16string> formatMessage(uint32_t code) override {
        wchar_t* text = nullptr;
        DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (n == 0 || text == nullptr) return std::nullopt;
        std::u16string message = fromWide(text, n);
        LocalFree(text);
        return message;
    }

    Library loadLibrary(std::u16string_view name) override {
        return static_cast<Library>(reinterpret_cast<uintptr_t>(systemLibrary(wide(owned(name)))));
    }
    bool hasProcedure(Library library, std::string_view name) override {
        HMODULE module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(library));
        return module != nullptr && GetProcAddress(module, std::string(name).c_str()) != nullptr;
    }
    bool setDefaultDllDirectories(uint32_t flags) override {
        using Fn = BOOL WINAPI(DWORD);
        Fn* fn = bound<Fn>(L"kernel32.dll", "SetDefaultDllDirectories");
        return fn != nullptr ? fn(flags) != FALSE : unbound();
    }
    uint32_t getModuleFileName(uint32_t bufferChars, std::u16string& out) override {
        std::wstring buffer(bufferChars, L'\0');
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), bufferChars);
        out =
            fromWide(buffer.data(), n < bufferChars ? n : (bufferChars > 0 ? bufferChars - 1 : 0));
        return n;
    }

    Handle createFile(std::u16string_view path, uint32_t access, uint32_t share,
                      uint32_t disposition, uint32_t attributes) override {
        return fromHandle(CreateFileW(wide(owned(path)), access, share, nullptr, disposition,
                                      attributes, nullptr));
    }
    bool readFile(Handle file, void* buffer, uint32_t size, uint32_t* read) override {
        DWORD n = 0;
        BOOL ok = ReadFile(toHandle(file), buffer, size, &n, nullptr);
        if (read != nullptr) *read = n;
        return ok != FALSE;
    }
    bool writeFile(Handle file, const void* data, uint32_t size, uint32_t* written) override {
        DWORD n = 0;
        BOOL ok = WriteFile(toHandle(file), data, size, &n, nullptr);
        if (written != nullptr) *written = n;
        return ok != FALSE;
    }
    bool flushFileBuffers(Handle file) override {
        return FlushFileBuffers(toHandle(file)) != FALSE;
    }
    bool closeHandle(Handle handle) override { return CloseHandle(toHandle(handle)) != FALSE; }

    Handle findFirstFile(std::u16string_view pattern, FindData& data) override {
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileExW(wide(owned(pattern)), FindExInfoStandard, &found,
                                       FindExSearchNameMatch, nullptr, 0);
        if (find != INVALID_HANDLE_VALUE) take(found, data);
        return fromHandle(find);
    }
    bool findNextFile(Handle find, FindData& data) override {
        WIN32_FIND_DATAW found{};
        if (!FindNextFileW(toHandle(find), &found)) return false;
        take(found, data);
        return true;
    }
    bool findClose(Handle find) override { return FindClose(toHandle(find)) != FALSE; }

    bool createDirectory(std::u16string_view path) override {
        return CreateDirectoryW(wide(owned(path)), nullptr) != FALSE;
    }
    bool copyFile(std::u16string_view source, std::u16string_view target,
                  bool failIfExists) override {
        return CopyFileW(wide(owned(source)), wide(owned(target)), failIfExists) != FALSE;
    }
    bool moveFileEx(std::u16string_view source, std::optional<std::u16string_view> target,
                    uint32_t flags) override {
        if (MoveFileRefusal refusal = gMoveFileRefusal.load(); refusal != nullptr) {
            if (uint32_t err = refusal(flags); err != 0) {
                SetLastError(err);
                return false;
            }
        }
        std::u16string to = target ? owned(*target) : std::u16string();
        return MoveFileExW(wide(owned(source)), target ? wide(to) : nullptr, flags) != FALSE;
    }
    bool deleteFile(std::u16string_view path) override {
        return DeleteFileW(wide(owned(path))) != FALSE;
    }
    bool removeDirectory(std::u16string_view path) override {
        return RemoveDirectoryW(wide(owned(path))) != FALSE;
    }
    int32_t shFileOperationDelete(const std::vector<std::u16string>& paths,
                                  uint32_t flags) override {
        MW_BOUND(L"shell32.dll", SHFileOperationW);
        if (SHFileOperationWCall == nullptr) return ERROR_PROC_NOT_FOUND;
        // A list of names, each ended by a NUL, and one more NUL at its end.
        std::u16string list;
        for (const std::u16string& p : paths) {
            list += p;
            list.push_back(u'\0');
        }
        list.push_back(u'\0');
        SHFILEOPSTRUCTW op{};
        op.hwnd = nullptr;
        op.wFunc = FO_DELETE;
        op.pFrom = wide(list);
        op.pTo = L"";
        op.fFlags = static_cast<FILEOP_FLAGS>(flags);
        op.fAnyOperationsAborted = FALSE;
        op.hNameMappings = nullptr;
        op.lpszProgressTitle = L"";
        return SHFileOperationWCall(&op);
    }
    uint32_t getFullPathName(std::u16string_view path, uint32_t bufferChars,
                             std::u16string& out) override {
        std::wstring buffer(bufferChars, L'\0');
        DWORD n = GetFullPathNameW(wide(owned(path)), bufferChars, buffer.data(), nullptr);
        if (n > 0 && n < bufferChars) out = fromWide(buffer.data(), n);
        return n;
    }
    bool pathCanonicalize(std::u16string_view path, std::u16string& out) override {
        MW_BOUND(L"shlwapi.dll", PathCanonicalizeW);
        if (PathCanonicalizeWCall == nullptr) return unbound();
        wchar_t buffer[MAX_PATH] = {};
        if (!PathCanonicalizeWCall(buffer, wide(owned(path)))) return false;
        out = fromWide(buffer);
        return true;
    }

    uint32_t getCurrentProcessId() override { return GetCurrentProcessId(); }
    uint32_t getCurrentThreadId() override { return GetCurrentThreadId(); }
    Handle openProcess(uint32_t access, bool inherit, uint32_t processId) override {
        return fromHandle(OpenProcess(access, inherit, processId));
    }
    bool getProcessTimes(Handle process, uint64_t* creationTime) override {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!GetProcessTimes(toHandle(process), &created, &exited, &kernel, &user)) return false;
        *creationTime = static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
        return true;
    }
    uint32_t waitForSingleObject(Handle handle, uint32_t milliseconds) override {
        return WaitForSingleObject(toHandle(handle), milliseconds);
    }
    bool terminateProcess(Handle process, uint32_t exitCode) override {
        return TerminateProcess(toHandle(process), exitCode) != FALSE;
    }
    void sleep(uint32_t milliseconds) override { Sleep(milliseconds); }
    bool isElevated() override {
        MW_BOUND(L"advapi32.dll", OpenProcessToken);
        MW_BOUND(L"advapi32.dll", GetTokenInformation);
        if (OpenProcessTokenCall == nullptr || GetTokenInformationCall == nullptr) return false;
        HANDLE token = nullptr;
        if (!OpenProcessTokenCall(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        TOKEN_ELEVATION elevation{};
        DWORD size = 0;
        BOOL read =
            GetTokenInformationCall(token, TokenElevation, &elevation, sizeof elevation, &size);
        CloseHandle(token);
        return read && elevation.TokenIsElevated != 0;
    }
    [[noreturn]] void abortProcess() override {
        // No clean-up: not even the C library's own.
        TerminateProcess(GetCurrentProcess(), 3);
        ExitProcess(3);
    }

    std::u16string getCommandLine() override { return fromWide(GetCommandLineW()); }
    std::optional<std::vector<std::u16string>> commandLineToArgv(
        std::u16string_view commandLine) override {
        MW_BOUND(L"shell32.dll", CommandLineToArgvW);
        if (CommandLineToArgvWCall == nullptr) {
            unbound();
            return std::nullopt;
        }
        int count = 0;
        wchar_t** args = CommandLineToArgvWCall(wide(owned(commandLine)), &count);
        if (args == nullptr) return std::nullopt;
        std::vector<std::u16string> out;
        for (int i = 0; i < count; ++i) out.push_back(fromWide(args[i]));
        LocalFree(args);
        return out;
    }
    intptr_t shellExecute(std::u16string_view file, std::u16string_view parameters,
                          std::optional<std::u16string_view> directory, int32_t show) override {
        MW_BOUND(L"shell32.dll", ShellExecuteW);
        if (ShellExecuteWCall == nullptr) return SE_ERR_DLLNOTFOUND;
        std::u16string folder = directory ? owned(*directory) : std::u16string();
        HINSTANCE result =
            ShellExecuteWCall(nullptr, nullptr, wide(owned(file)), wide(owned(parameters)),
                              directory ? wide(folder) : nullptr, show);
        return reinterpret_cast<intptr_t>(result);
    }

    SystemTime getLocalTime() override {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        return SystemTime{t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                          t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
    }
    uint32_t getEnvironmentVariable(std::u16string_view name, uint32_t bufferChars,
                                    std::u16string& out) override {
        std::wstring buffer(bufferChars, L'\0');
        DWORD n = GetEnvironmentVariableW(wide(owned(name)), buffer.data(), bufferChars);
        if (n > 0 && n < bufferChars) out = fromWide(buffer.data(), n);
        return n;
    }
    uint32_t expandEnvironmentStrings(std::u16string_view text, uint32_t bufferChars,
                                      std::u16string& out) override {
        std::wstring buffer(bufferChars, L'\0');
        DWORD n = ExpandEnvironmentStringsW(wide(owned(text)), buffer.data(), bufferChars);
        if (n > 0 && n <= bufferChars) out = fromWide(buffer.data(), n - 1);
        return n;
    }

    // The access is passed as given: the uninstall entry of the current user
    // is one key for 32-bit and 64-bit programs, so no registry view is named.
    int32_t regOpenKeyEx(uint32_t root, std::u16string_view subKey, uint32_t options,
                         uint32_t access, Handle* key) override {
        MW_BOUND(L"advapi32.dll", RegOpenKeyExW);
        if (RegOpenKeyExWCall == nullptr) return ERROR_PROC_NOT_FOUND;
        HKEY opened = nullptr;
        LONG r = RegOpenKeyExWCall(reinterpret_cast<HKEY>(static_cast<uintptr_t>(root)),
                                   wide(owned(subKey)), options, access, &opened);
        *key = r == ERROR_SUCCESS ? fromHandle(opened) : kNullHandle;
        return r;
    }
    int32_t regQueryValueEx(Handle key, std::u16string_view name, uint32_t* type, uint8_t* data,
                            uint32_t* size) override {
        MW_BOUND(L"advapi32.dll", RegQueryValueExW);
        if (RegQueryValueExWCall == nullptr) return ERROR_PROC_NOT_FOUND;
        DWORD t = 0;
        DWORD n = size != nullptr ? *size : 0;
        LONG r = RegQueryValueExWCall(static_cast<HKEY>(toHandle(key)), wide(owned(name)), nullptr,
                                      &t, data, size != nullptr ? &n : nullptr);
        if (type != nullptr) *type = t;
        if (size != nullptr) *size = n;
        return r;
    }
    int32_t regSetValueEx(Handle key, std::u16string_view name, uint32_t type, const uint8_t* data,
                          uint32_t size) override {
        MW_BOUND(L"advapi32.dll", RegSetValueExW);
        if (RegSetValueExWCall == nullptr) return ERROR_PROC_NOT_FOUND;
        return RegSetValueExWCall(static_cast<HKEY>(toHandle(key)), wide(owned(name)), 0, type,
                                  data, size);
    }
    int32_t regCloseKey(Handle key) override {
        MW_BOUND(L"advapi32.dll", RegCloseKey);
        if (RegCloseKeyCall == nullptr) return ERROR_PROC_NOT_FOUND;
        return RegCloseKeyCall(static_cast<HKEY>(toHandle(key)));
    }

    int32_t messageBox(std::u16string_view text, std::u16string_view caption,
                       uint32_t style) override {
        MW_BOUND(L"user32.dll", MessageBoxW);
        if (MessageBoxWCall == nullptr) return unbound();
        return MessageBoxWCall(nullptr, wide(owned(text)), wide(owned(caption)), style);
    }

    HResult coInitialize() override {
        MW_BOUND(L"ole32.dll", CoInitialize);
        if (CoInitializeCall == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        return CoInitializeCall(nullptr);
    }
    void coUninitialize() override {
        MW_BOUND(L"ole32.dll", CoUninitialize);
        if (CoUninitializeCall != nullptr) CoUninitializeCall();
    }
    HResult coCreateInstance(const Guid& clsid, uint32_t context, const Guid& iid,
                             void** out) override {
        MW_BOUND(L"ole32.dll", CoCreateInstance);
        *out = nullptr;
        if (CoCreateInstanceCall == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        void* found = nullptr;
        HRESULT hr = CoCreateInstanceCall(toGuid(clsid), nullptr, context, toGuid(iid), &found);
        return wrapFound(hr, iid, found, out);
    }
    Bstr sysAllocString(std::u16string_view text) override {
        MW_BOUND(L"oleaut32.dll", SysAllocStringLen);
        if (SysAllocStringLenCall == nullptr) return nullptr;
        return reinterpret_cast<Bstr>(SysAllocStringLenCall(
            reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT>(text.size())));
    }
    void sysFreeString(Bstr text) override {
        MW_BOUND(L"oleaut32.dll", SysFreeString);
        if (SysFreeStringCall != nullptr && text != nullptr) {
            SysFreeStringCall(reinterpret_cast<BSTR>(text));
        }
    }

    ExceptionFilter setUnhandledExceptionFilter(ExceptionFilter filter) override {
        // Giving back the filter that stood before restores it.
        if (filter == callSystemPrevious) filter = nullptr;
        ExceptionFilter previous = gFilter;
        gFilter = filter;
        if (filter != nullptr && !gInstalled) {
            gSystemPrevious = SetUnhandledExceptionFilter(onUnhandledException);
            gInstalled = true;
        } else if (filter == nullptr && gInstalled) {
            SetUnhandledExceptionFilter(gSystemPrevious);
            gInstalled = false;
        }
        if (previous == nullptr && gSystemPrevious != nullptr && filter != nullptr) {
            return callSystemPrevious;
        }
        return previous;
    }
    bool miniDumpWriteDump(uint32_t processId, Handle file, uint32_t dumpType,
                           const MinidumpExceptionInformation* exception) override {
        // Loaded only here, inside the crash path.
        using Fn = decltype(&::MiniDumpWriteDump);
        Fn fn = bound<std::remove_pointer_t<Fn>>(L"DBGHELP.DLL", "MiniDumpWriteDump");
        if (fn == nullptr) return unbound();
        MINIDUMP_EXCEPTION_INFORMATION info{};
        bool withException = exception != nullptr && exception->exceptionPointers != nullptr &&
                             exception->exceptionPointers->context != nullptr;
        if (withException) {
            info.ThreadId = exception->threadId;
            info.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(
                const_cast<void*>(exception->exceptionPointers->context));
            info.ClientPointers = exception->clientPointers;
        }
        return fn(GetCurrentProcess(), processId, toHandle(file),
                  static_cast<MINIDUMP_TYPE>(dumpType), withException ? &info : nullptr, nullptr,
                  nullptr) != FALSE;
    }

  private:
    static void take(const WIN32_FIND_DATAW& found, FindData& data) {
        data.attributes = found.dwFileAttributes;
        data.name = fromWide(found.cFileName);
    }
};

}  // namespace

void seams::set_move_file_refusal(MoveFileRefusal hook) {
    gMoveFileRefusal.store(hook);
}

std::unique_ptr<Desktop> systemDesktop(int, char**) {
    return std::make_unique<Win32Desktop>();
}

}  // namespace platform::desktop
