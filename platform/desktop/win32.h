#pragma once
// The Win32 services that the updater calls, as one table of operations.
//
// `Desktop` is the interface; `LinuxDesktop` (linux_desktop.h) provides it on
// this machine, with real files, processes and process starts, and simulated
// registry, message boxes, desktop shell, crash-dump writer and deletion at
// reboot. Texts are UTF-16 as on the target. Failing calls set the thread's
// last error to the Win32 code that the target would report.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

using Handle = uint32_t;
inline constexpr Handle kNullHandle = 0;
inline constexpr Handle kInvalidHandle = 0xFFFFFFFFu;

using HResult = int32_t;
inline constexpr HResult kSOk = 0;
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kENoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154u);

// Win32 error codes.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorNotSameDevice = 17;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorWriteProtect = 19;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameTooLong = 206;
inline constexpr uint32_t kErrorMoreData = 234;
inline constexpr uint32_t kErrorDirectory = 267;
inline constexpr uint32_t kErrorTimeout = 1460;

// CreateFileW.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kDeleteAccess = 0x00010000u;
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;
inline constexpr uint32_t kFileShareDelete = 4;
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
inline constexpr uint32_t kFileAttributeReadonly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeNormal = 0x80;

// MoveFileExW.
inline constexpr uint32_t kMoveFileReplaceExisting = 1;
inline constexpr uint32_t kMoveFileDelayUntilReboot = 4;

// Processes.
inline constexpr uint32_t kSynchronize = 0x00100000u;
inline constexpr uint32_t kProcessTerminate = 0x0001;
inline constexpr uint32_t kProcessQueryLimitedInformation = 0x1000;
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 258;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// Message boxes.
inline constexpr uint32_t kMbOk = 0x00;
inline constexpr uint32_t kMbRetryCancel = 0x05;
inline constexpr uint32_t kMbIconError = 0x10;
inline constexpr int32_t kIdOk = 1;
inline constexpr int32_t kIdCancel = 2;
inline constexpr int32_t kIdRetry = 4;

// Registry.
inline constexpr uint32_t kHkeyCurrentUser = 0x80000001u;
inline constexpr uint32_t kKeyQueryValue = 1;
inline constexpr uint32_t kKeySetValue = 2;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

// Shell.
inline constexpr uint32_t kFoDelete = 3;
inline constexpr uint32_t kFofSilent = 0x0004;
inline constexpr uint32_t kFofNoConfirmation = 0x0010;
inline constexpr uint32_t kFofNoErrorUi = 0x0400;
inline constexpr int32_t kSwShowNormal = 1;

struct FindData {
    uint32_t attributes = 0;
    std::u16string name;
};

struct SystemTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

struct Guid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
    friend bool operator==(const Guid&, const Guid&) = default;
};

// Public identifiers of the shell automation objects.
inline constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kClsidShellWindows{
    0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
inline constexpr Guid kIidShellWindows{
    0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
inline constexpr Guid kIidServiceProvider{
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
inline constexpr Guid kSidTopLevelBrowser{
    0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
inline constexpr Guid kIidShellBrowser{0x000214E2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidShellFolderViewDual{
    0xE7A1AF80, 0x4D96, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
inline constexpr Guid kIidShellDispatch2{
    0xA4C6892C, 0x3BA9, 0x11D2, {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};
inline constexpr uint32_t kClsctxLocalServer = 4;
inline constexpr int32_t kCsidlDesktop = 0;
inline constexpr int32_t kSwcDesktop = 8;
inline constexpr int32_t kSwfoNeedDispatch = 1;
inline constexpr uint32_t kSvgioBackground = 0;

// Automation strings: allocated by `sysAllocString`, freed by `sysFreeString`.
using Bstr = char16_t*;

inline constexpr uint16_t kVtEmpty = 0;
inline constexpr uint16_t kVtI4 = 3;
inline constexpr uint16_t kVtBstr = 8;

struct Variant {
    uint16_t vt = kVtEmpty;
    int32_t lVal = 0;
    Bstr bstrVal = nullptr;
};

// COM objects of the desktop shell. Every reference obtained from a call is
// owned by the caller, who gives it back with Release.
struct ComUnknown {
    virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    ~ComUnknown() = default;
};

struct ShellWindows : ComUnknown {
    virtual HResult FindWindowSW(const Variant& location, const Variant& root, int32_t windowClass,
                                 int32_t* window, int32_t options, ComUnknown** dispatch) = 0;

  protected:
    ~ShellWindows() = default;
};

struct ServiceProvider : ComUnknown {
    virtual HResult QueryService(const Guid& service, const Guid& iid, void** out) = 0;

  protected:
    ~ServiceProvider() = default;
};

struct ShellView : ComUnknown {
    virtual HResult GetItemObject(uint32_t item, const Guid& iid, void** out) = 0;

  protected:
    ~ShellView() = default;
};

struct ShellBrowser : ComUnknown {
    virtual HResult QueryActiveShellView(ShellView** view) = 0;

  protected:
    ~ShellBrowser() = default;
};

struct ShellFolderViewDual : ComUnknown {
    virtual HResult get_Application(ComUnknown** application) = 0;

  protected:
    ~ShellFolderViewDual() = default;
};

struct ShellDispatch2 : ComUnknown {
    virtual HResult ShellExecute(Bstr file, const Variant& arguments, const Variant& directory,
                                 const Variant& operation, const Variant& show) = 0;

  protected:
    ~ShellDispatch2() = default;
};

// What the crash filter receives: the signal that stands for the exception,
// its address and the platform's own records.
struct ExceptionPointers {
    uint32_t code = 0;
    uint64_t address = 0;
    const void* signalInfo = nullptr;
    const void* context = nullptr;
};

using ExceptionFilter = int32_t (*)(ExceptionPointers*);
inline constexpr int32_t kExceptionContinueSearch = 0;
inline constexpr int32_t kExceptionExecuteHandler = 1;

struct MinidumpExceptionInformation {
    uint32_t threadId = 0;
    ExceptionPointers* exceptionPointers = nullptr;
    bool clientPointers = false;
};
inline constexpr uint32_t kMiniDumpWithDataSegs = 1;

using Library = uint32_t;  // 0 is none

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Thread state and error texts.
    virtual uint32_t getLastError() = 0;
    virtual void setLastError(uint32_t code) = 0;
    // FormatMessageW from the system: the message with its trailing line
    // break, or none when the system has no message for the code.
    virtual std::optional<std::u16string> formatMessage(uint32_t code) = 0;

    // Libraries.
    virtual Library loadLibrary(std::u16string_view name) = 0;
    virtual bool hasProcedure(Library library, std::string_view name) = 0;
    virtual bool setDefaultDllDirectories(uint32_t flags) = 0;
    // GetModuleFileNameW for the process's own file into a buffer of
    // `bufferChars`: the count copied (the buffer size when truncated).
    virtual uint32_t getModuleFileName(uint32_t bufferChars, std::u16string& out) = 0;

    // Files and folders.
    virtual Handle createFile(std::u16string_view path, uint32_t access, uint32_t share,
                              uint32_t disposition, uint32_t attributes) = 0;
    virtual bool readFile(Handle file, void* buffer, uint32_t size, uint32_t* read) = 0;
    virtual bool writeFile(Handle file, const void* data, uint32_t size, uint32_t* written) = 0;
    virtual bool flushFileBuffers(Handle file) = 0;
    virtual bool closeHandle(Handle handle) = 0;
    virtual Handle findFirstFile(std::u16string_view pattern, FindData& data) = 0;
    virtual bool findNextFile(Handle find, FindData& data) = 0;
    virtual bool findClose(Handle find) = 0;
    virtual bool createDirectory(std::u16string_view path) = 0;
    virtual bool copyFile(std::u16string_view source, std::u16string_view target,
                          bool failIfExists) = 0;
    virtual bool moveFileEx(std::u16string_view source, std::optional<std::u16string_view> target,
                            uint32_t flags) = 0;
    virtual bool deleteFile(std::u16string_view path) = 0;
    virtual bool removeDirectory(std::u16string_view path) = 0;
    // SHFileOperationW with FO_DELETE of a list of paths: 0 or an error.
    virtual int32_t shFileOperationDelete(const std::vector<std::u16string>& paths,
                                          uint32_t flags) = 0;
    // GetFullPathNameW into a buffer of `bufferChars`: the length copied, or
    // the size needed (terminator included) when it does not fit; 0 on error.
    virtual uint32_t getFullPathName(std::u16string_view path, uint32_t bufferChars,
                                     std::u16string& out) = 0;
    virtual bool pathCanonicalize(std::u16string_view path, std::u16string& out) = 0;

    // Processes.
    virtual uint32_t getCurrentProcessId() = 0;
    virtual uint32_t getCurrentThreadId() = 0;
    virtual Handle openProcess(uint32_t access, bool inherit, uint32_t processId) = 0;
    virtual bool getProcessTimes(Handle process, uint64_t* creationTime) = 0;
    virtual uint32_t waitForSingleObject(Handle handle, uint32_t milliseconds) = 0;
    virtual bool terminateProcess(Handle process, uint32_t exitCode) = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
    // Whether the process token is elevated.
    virtual bool isElevated() = 0;
    [[noreturn]] virtual void abortProcess() = 0;

    // Command line and process start.
    virtual std::u16string getCommandLine() = 0;
    virtual std::optional<std::vector<std::u16string>> commandLineToArgv(
        std::u16string_view commandLine) = 0;
    // ShellExecuteW with no owner and the default verb: above 32 on success.
    virtual intptr_t shellExecute(std::u16string_view file, std::u16string_view parameters,
                                  std::optional<std::u16string_view> directory, int32_t show) = 0;

    // Clock and environment.
    virtual SystemTime getLocalTime() = 0;
    // GetEnvironmentVariableW into a buffer of `bufferChars`: the length
    // copied, the size needed when it does not fit, 0 when it is not set.
    virtual uint32_t getEnvironmentVariable(std::u16string_view name, uint32_t bufferChars,
                                            std::u16string& out) = 0;
    // ExpandEnvironmentStringsW: the size needed, terminator included; the
    // text is stored only when it fits `bufferChars`. 0 on failure.
    virtual uint32_t expandEnvironmentStrings(std::u16string_view text, uint32_t bufferChars,
                                              std::u16string& out) = 0;

    // Registry.
    virtual int32_t regOpenKeyEx(uint32_t root, std::u16string_view subKey, uint32_t options,
                                 uint32_t access, Handle* key) = 0;
    // `data` may be null to ask for the size; `size` is in and out, in bytes.
    virtual int32_t regQueryValueEx(Handle key, std::u16string_view name, uint32_t* type,
                                    uint8_t* data, uint32_t* size) = 0;
    virtual int32_t regSetValueEx(Handle key, std::u16string_view name, uint32_t type,
                                  const uint8_t* data, uint32_t size) = 0;
    virtual int32_t regCloseKey(Handle key) = 0;

    // User interface.
    virtual int32_t messageBox(std::u16string_view text, std::u16string_view caption,
                               uint32_t style) = 0;

    // COM and automation.
    virtual HResult coInitialize() = 0;
    virtual void coUninitialize() = 0;
    virtual HResult coCreateInstance(const Guid& clsid, uint32_t context, const Guid& iid,
                                     void** out) = 0;
    virtual Bstr sysAllocString(std::u16string_view text) = 0;
    virtual void sysFreeString(Bstr text) = 0;

    // Crash handling.
    virtual ExceptionFilter setUnhandledExceptionFilter(ExceptionFilter filter) = 0;
    virtual bool miniDumpWriteDump(uint32_t processId, Handle file, uint32_t dumpType,
                                   const MinidumpExceptionInformation* exception) = 0;
};

}  // namespace platform::desktop
