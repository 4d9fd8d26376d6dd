#pragma once
// The Win32 services of `Desktop` on Linux.
//
// Real: files and folders (Win32 error codes, names matched ignoring the
// case of ASCII letters, share modes honoured between processes through
// open-file-description locks), processes (by id and creation time), the
// command line, process starts with a working folder, the clock and the
// environment. Simulated, with their state in a `DesktopState` folder: the
// registry, message boxes, the desktop shell's automation objects, the
// crash-dump writer, library lookups, the token's elevation and deletion at
// the next restart.
#include <map>
#include <memory>
#include <string>

#include "platform/desktop/state.h"
#include "platform/desktop/win32.h"

namespace platform::desktop {

// Maps a Windows path (either separator, relative to the current folder) to
// the host path, matching every existing component ignoring ASCII case.
std::string hostPath(std::u16string_view path);

// The creation time of a running process as a FILETIME, or none.
std::optional<uint64_t> processCreationTime(uint32_t processId);

class LinuxDesktop : public Desktop {
  public:
    // `commandLine` is what GetCommandLineW answers.
    LinuxDesktop(std::u16string commandLine, DesktopState state);
    ~LinuxDesktop() override;

    const DesktopState& state() const { return state_; }
    // Shell automation objects not yet released.
    int32_t liveShellObjects() const;

    uint32_t getLastError() override;
    void setLastError(uint32_t code) override;
    std::optional<std::u16string> formatMessage(uint32_t code) override;

    Library loadLibrary(std::u16string_view name) override;
    bool hasProcedure(Library library, std::string_view name) override;
    bool setDefaultDllDirectories(uint32_t flags) override;
    uint32_t getModuleFileName(uint32_t bufferChars, std::u16string& out) override;

    Handle createFile(std::u16string_view path, uint32_t access, uint32_t share,
                      uint32_t disposition, uint32_t attributes) override;
    bool readFile(Handle file, void* buffer, uint32_t size, uint32_t* read) override;
    bool writeFile(Handle file, const void* data, uint32_t size, uint32_t* written) override;
    bool flushFileBuffers(Handle file) override;
    bool closeHandle(Handle handle) override;
    Handle findFirstFile(std::u16string_view pattern, FindData& data) override;
    bool findNextFile(Handle find, FindData& data) override;
    bool findClose(Handle find) override;
    bool createDirectory(std::u16string_view path) override;
    bool copyFile(std::u16string_view source, std::u16string_view target,
                  bool failIfExists) override;
    bool moveFileEx(std::u16string_view source, std::optional<std::u16string_view> target,
                    uint32_t flags) override;
    bool deleteFile(std::u16string_view path) override;
    bool removeDirectory(std::u16string_view path) override;
    int32_t shFileOperationDelete(const std::vector<std::u16string>& paths,
                                  uint32_t flags) override;
    uint32_t getFullPathName(std::u16string_view path, uint32_t bufferChars,
                             std::u16string& out) override;
    bool pathCanonicalize(std::u16string_view path, std::u16string& out) override;

    uint32_t getCurrentProcessId() override;
    uint32_t getCurrentThreadId() override;
    Handle openProcess(uint32_t access, bool inherit, uint32_t processId) override;
    bool getProcessTimes(Handle process, uint64_t* creationTime) override;
    uint32_t waitForSingleObject(Handle handle, uint32_t milliseconds) override;
    bool terminateProcess(Handle process, uint32_t exitCode) override;
    void sleep(uint32_t milliseconds) override;
    bool isElevated() override;
    [[noreturn]] void abortProcess() override;

    std::u16string getCommandLine() override;
    std::optional<std::vector<std::u16string>> commandLineToArgv(
        std::u16string_view commandLine) override;
    intptr_t shellExecute(std::u16string_view file, std::u16string_view parameters,
                          std::optional<std::u16string_view> directory, int32_t show) override;

    SystemTime getLocalTime() override;
    uint32_t getEnvironmentVariable(std::u16string_view name, uint32_t bufferChars,
                                    std::u16string& out) override;
    uint32_t expandEnvironmentStrings(std::u16string_view text, uint32_t bufferChars,
                                      std::u16string& out) override;

    int32_t regOpenKeyEx(uint32_t root, std::u16string_view subKey, uint32_t options,
                         uint32_t access, Handle* key) override;
    int32_t regQueryValueEx(Handle key, std::u16string_view name, uint32_t* type, uint8_t* data,
                            uint32_t* size) override;
    int32_t regSetValueEx(Handle key, std::u16string_view name, uint32_t type, const uint8_t* data,
                          uint32_t size) override;
    int32_t regCloseKey(Handle key) override;

    int32_t messageBox(std::u16string_view text, std::u16string_view caption,
                       uint32_t style) override;

    HResult coInitialize() override;
    void coUninitialize() override;
    HResult coCreateInstance(const Guid& clsid, uint32_t context, const Guid& iid,
                             void** out) override;
    Bstr sysAllocString(std::u16string_view text) override;
    void sysFreeString(Bstr text) override;

    ExceptionFilter setUnhandledExceptionFilter(ExceptionFilter filter) override;
    bool miniDumpWriteDump(uint32_t processId, Handle file, uint32_t dumpType,
                           const MinidumpExceptionInformation* exception) override;

    // Starts a program with its arguments in a working folder (the current
    // one when empty), detached from this process: 0 or a Win32 error.
    static uint32_t startDetached(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& directory);

    struct Object;
    struct Shell;

  private:
    Handle addObject(std::unique_ptr<Object> object);
    Object* object(Handle handle);
    bool fail(uint32_t code);

    std::u16string commandLine_;
    DesktopState state_;
    std::map<Handle, std::unique_ptr<Object>> objects_;
    Handle nextHandle_ = 4;
    int32_t comDepth_ = 0;
    std::unique_ptr<Shell> shell_;
};

}  // namespace platform::desktop
