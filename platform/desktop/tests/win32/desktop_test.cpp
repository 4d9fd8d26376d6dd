// The Windows desktop on the real Win32 services: wide paths, replace and
// move semantics, a target held open by another handle, deletion at the next
// restart, the command-line splitter against the project's own quoting, the
// registry, processes and the minidump writer.
#include <windows.h>
// windows.h first.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/desktop/command_line.h"
#include "platform/desktop/system_desktop.h"
#include "platform/desktop/text.h"
#include "platform/desktop/win32/testing.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;

using testing::underWine;

class WindowsDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int runs = 0;
        root = fs::path(temp) / (L"mw-desktop-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++runs));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // A child started in the folder may still be ending there.
        std::error_code err;
        for (int i = 0; i < 100; ++i) {
            fs::remove_all(root, err);
            if (!err) break;
            Sleep(50);
        }
    }
    std::u16string at(const std::u16string& name) const {
        std::wstring w = root.wstring();
        return std::u16string(w.begin(), w.end()) + u"\\" + name;
    }
    static fs::path host(const std::u16string& path) {
        return fs::path(std::wstring(path.begin(), path.end()));
    }
    void write(const std::u16string& path, const std::string& content) {
        std::ofstream out(host(path), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string read(const std::u16string& path) {
        std::ifstream in(host(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<Desktop> os = systemDesktop(0, nullptr);
    fs::path root;
};

TEST_F(WindowsDesktop, WidePathsAreCreatedFoundAndRead) {
    const std::u16string name = u"\u00dcber \u65e5\u672c \u2713.txt";
    Handle f = os->createFile(at(name), kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
    ASSERT_NE(f, kInvalidHandle);
    uint32_t written = 0;
    ASSERT_TRUE(os->writeFile(f, "abc", 3, &written));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(os->flushFileBuffers(f));
    EXPECT_TRUE(os->closeHandle(f));
    ASSERT_TRUE(os->createDirectory(at(u"\u00e9t\u00e9")));
    EXPECT_FALSE(os->createDirectory(at(u"\u00e9t\u00e9")));
    EXPECT_EQ(os->getLastError(), kErrorAlreadyExists);

    FindData entry;
    Handle find = os->findFirstFile(at(u"*"), entry);
    ASSERT_NE(find, kInvalidHandle);
    std::vector<std::pair<std::u16string, bool>> seen;
    do {
        seen.emplace_back(entry.name, (entry.attributes & kFileAttributeDirectory) != 0);
    } while (os->findNextFile(find, entry));
    EXPECT_EQ(os->getLastError(), kErrorNoMoreFiles);
    EXPECT_TRUE(os->findClose(find));
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair{name, false}), seen.end());
    EXPECT_NE(
        std::find(seen.begin(), seen.end(), std::pair{std::u16string(u"\u00e9t\u00e9"), true}),
        seen.end());

    EXPECT_EQ(os->findFirstFile(at(u"none\\*"), entry), kInvalidHandle);
    EXPECT_EQ(os->getLastError(), kErrorPathNotFound);
}

TEST_F(WindowsDesktop, CopiesAndMovesReplaceOnlyWhenAsked) {
    write(at(u"source"), "new");
    write(at(u"target"), "old");
    EXPECT_FALSE(os->copyFile(at(u"source"), at(u"target"), true));
    EXPECT_EQ(os->getLastError(), kErrorFileExists);
    EXPECT_EQ(read(at(u"target")), "old");
    EXPECT_TRUE(os->copyFile(at(u"source"), at(u"target"), false));
    EXPECT_EQ(read(at(u"target")), "new");

    write(at(u"other"), "other");
    EXPECT_FALSE(os->moveFileEx(at(u"other"), at(u"target"), 0));
    EXPECT_EQ(os->getLastError(), kErrorAlreadyExists);
    EXPECT_TRUE(os->moveFileEx(at(u"other"), at(u"target"), kMoveFileReplaceExisting));
    EXPECT_EQ(read(at(u"target")), "other");
    EXPECT_FALSE(fs::exists(host(at(u"other"))));

    // A read-only target is listed so, and is neither overwritten nor
    // deleted (Wine's CopyFileW overwrites it all the same).
    write(at(u"locked"), "kept");
    ASSERT_TRUE(SetFileAttributesW(host(at(u"locked")).c_str(), FILE_ATTRIBUTE_READONLY));
    FindData entry;
    Handle find = os->findFirstFile(at(u"locked"), entry);
    ASSERT_NE(find, kInvalidHandle);
    os->findClose(find);
    EXPECT_NE(entry.attributes & kFileAttributeReadonly, 0u);
    if (!underWine()) {
        EXPECT_FALSE(os->copyFile(at(u"source"), at(u"locked"), false));
        EXPECT_EQ(os->getLastError(), kErrorAccessDenied);
        EXPECT_EQ(read(at(u"locked")), "kept");
    }
    EXPECT_FALSE(os->deleteFile(at(u"locked")));
    EXPECT_EQ(os->getLastError(), kErrorAccessDenied);
    SetFileAttributesW(host(at(u"locked")).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(os->deleteFile(at(u"locked")));
    EXPECT_FALSE(os->deleteFile(at(u"locked")));
    EXPECT_EQ(os->getLastError(), kErrorFileNotFound);
}

TEST_F(WindowsDesktop, AHeldTargetCanBeMovedAsideAndDeletedAtTheNextRestart) {
    write(at(u"source"), "new");
    write(at(u"held"), "old");
    HANDLE holder =
        CreateFileW(host(at(u"held")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(os->copyFile(at(u"source"), at(u"held"), false));
    EXPECT_EQ(os->getLastError(), kErrorSharingViolation);
    EXPECT_TRUE(os->moveFileEx(at(u"held"), at(u"held.old"), kMoveFileReplaceExisting));
    EXPECT_TRUE(os->copyFile(at(u"source"), at(u"held"), false));
    bool scheduled = os->moveFileEx(at(u"held.old"), std::nullopt, kMoveFileDelayUntilReboot);
    uint32_t err = os->getLastError();
    CloseHandle(holder);
    EXPECT_EQ(read(at(u"held")), "new");
    EXPECT_EQ(read(at(u"held.old")), "old");
    if (!scheduled) {
        // Only an administrator may schedule it.
        EXPECT_EQ(err, kErrorAccessDenied);
        return;
    }
    std::wstring renames = testing::pendingRenames();
    std::wstring held = host(at(u"held.old")).wstring();
    EXPECT_NE(renames.find(held), std::wstring::npos);
}

TEST_F(WindowsDesktop, AFolderTreeIsDeletedByTheShell) {
    ASSERT_TRUE(os->createDirectory(at(u"tree")));
    ASSERT_TRUE(os->createDirectory(at(u"tree\\inner")));
    write(at(u"tree\\inner\\file"), "x");
    EXPECT_EQ(
        os->shFileOperationDelete({at(u"tree")}, kFofSilent | kFofNoConfirmation | kFofNoErrorUi),
        0);
    EXPECT_FALSE(fs::exists(host(at(u"tree"))));
    EXPECT_NE(
        os->shFileOperationDelete({at(u"tree")}, kFofSilent | kFofNoConfirmation | kFofNoErrorUi),
        0);
}

TEST_F(WindowsDesktop, PathsAreMadeFullAndCanonical) {
    std::u16string out;
    EXPECT_TRUE(os->pathCanonicalize(u"C:\\a\\b\\..\\.\\c", out));
    EXPECT_EQ(out, u"C:\\a\\c");
    uint32_t n = os->getFullPathName(at(u"x\\..\\y"), 4096, out);
    EXPECT_EQ(n, out.size());
    EXPECT_EQ(out, at(u"y"));
    EXPECT_GT(os->getFullPathName(at(u"y"), 4, out), 4u);
}

// What the project's quoting gives, the system's own splitter reads back.
TEST(WindowsCommandLine, QuotedArgumentsSplitBackUnchanged) {
    std::unique_ptr<Desktop> os = systemDesktop(0, nullptr);
    const std::u16string cases[] = {
        u"plain",
        u"two words",
        u"",
        u"quote\"inside",
        u"trailing\\",
        u"trailing space\\",
        u"\\\\server\\share\\",
        u"a\\\\\"b",
        u"\"",
        u"tab\there",
        u"\u00fcnic\u00f6de",
    };
    std::u16string line = quoteProgramName(u"C:\\Program Files\\App\\Updater.exe");
    for (const std::u16string& c : cases) line += u" " + quoteArgument(c);
    std::optional<std::vector<std::u16string>> args = os->commandLineToArgv(line);
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), std::size(cases) + 1);
    EXPECT_EQ((*args)[0], u"C:\\Program Files\\App\\Updater.exe");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ((*args)[i + 1], cases[i]) << toUtf8(cases[i]);
        // The project's own splitter agrees with the system's.
        EXPECT_EQ(splitCommandLine(line)[i + 1], cases[i]) << toUtf8(cases[i]);
    }
    // The process's own command line is the system's.
    args = os->commandLineToArgv(os->getCommandLine());
    ASSERT_TRUE(args);
    EXPECT_FALSE(args->empty());
}

class Registry : public ::testing::Test {
  protected:
    static constexpr char16_t kKey[] = u"Software\\Marvolen Tests\\Desktop";
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Marvolen Tests"); }
    std::unique_ptr<Desktop> os = systemDesktop(0, nullptr);
};

TEST_F(Registry, ValuesAreReadAndWrittenInAnExistingKey) {
    Handle key = kNullHandle;
    EXPECT_EQ(os->regOpenKeyEx(kHkeyCurrentUser, kKey, 0, kKeyQueryValue | kKeySetValue, &key),
              static_cast<int32_t>(kErrorFileNotFound));
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kKey), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              0);
    RegCloseKey(made);
    ASSERT_EQ(os->regOpenKeyEx(kHkeyCurrentUser, kKey, 0, kKeyQueryValue | kKeySetValue, &key), 0);

    const char16_t text[] = u"%SystemRoot%\\x";
    ASSERT_EQ(os->regSetValueEx(key, u"Location", kRegExpandSz,
                                reinterpret_cast<const uint8_t*>(text), sizeof text),
              0);
    uint8_t buffer[64];
    uint32_t type = 0, size = sizeof buffer;
    ASSERT_EQ(os->regQueryValueEx(key, u"Location", &type, buffer, &size), 0);
    EXPECT_EQ(type, kRegExpandSz);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), text);
    std::u16string expanded;
    uint32_t needed = os->expandEnvironmentStrings(text, 4096, expanded);
    EXPECT_EQ(needed, expanded.size() + 1);
    EXPECT_TRUE(expanded.ends_with(u"\\x"));
    EXPECT_EQ(expanded.find(u'%'), std::u16string::npos);

    // Too small a buffer: the size needed, and no data.
    size = 4;
    EXPECT_EQ(os->regQueryValueEx(key, u"Location", &type, buffer, &size),
              static_cast<int32_t>(kErrorMoreData));
    EXPECT_EQ(size, sizeof text);
    size = sizeof buffer;
    EXPECT_EQ(os->regQueryValueEx(key, u"Missing", &type, buffer, &size),
              static_cast<int32_t>(kErrorFileNotFound));
    EXPECT_EQ(os->regCloseKey(key), 0);

    // Opened for reading only, the key refuses a write.
    ASSERT_EQ(os->regOpenKeyEx(kHkeyCurrentUser, kKey, 0, kKeyQueryValue, &key), 0);
    EXPECT_EQ(os->regSetValueEx(key, u"Other", kRegSz, reinterpret_cast<const uint8_t*>(u""), 2),
              static_cast<int32_t>(kErrorAccessDenied));
    os->regCloseKey(key);
}

// Run as a child of the test below, this case sleeps until it is ended.
TEST(WindowsProcesses, SleepsAsAChild) {
    if (GetEnvironmentVariableW(L"MW_SLEEPING_CHILD", nullptr, 0) == 0) return;
    Sleep(INFINITE);
}

// A child that runs until it is terminated, waited for by its id and its
// creation time, ends with the exit code it was given.
TEST(WindowsProcesses, AProcessIsFoundWaitedForAndTerminated) {
    std::unique_ptr<Desktop> os = systemDesktop(0, nullptr);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsProcesses.SleepsAsAChild";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    SetEnvironmentVariableW(L"MW_SLEEPING_CHILD", L"1");
    BOOL started =
        CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"MW_SLEEPING_CHILD", nullptr);
    ASSERT_TRUE(started);
    CloseHandle(pi.hThread);

    Handle first =
        os->openProcess(kSynchronize | kProcessQueryLimitedInformation, false, pi.dwProcessId);
    ASSERT_NE(first, kNullHandle);
    uint64_t created = 0;
    ASSERT_TRUE(os->getProcessTimes(first, &created));
    FILETIME c{}, e{}, k{}, u{};
    GetProcessTimes(pi.hProcess, &c, &e, &k, &u);
    EXPECT_EQ(created, static_cast<uint64_t>(c.dwHighDateTime) << 32 | c.dwLowDateTime);
    EXPECT_EQ(os->waitForSingleObject(first, 50), kWaitTimeout);

    // Opened for waiting only, it cannot be terminated.
    EXPECT_FALSE(os->terminateProcess(first, 1067));
    EXPECT_EQ(os->getLastError(), kErrorAccessDenied);
    Handle second =
        os->openProcess(kProcessTerminate | kProcessQueryLimitedInformation, false, pi.dwProcessId);
    ASSERT_NE(second, kNullHandle);
    EXPECT_TRUE(os->terminateProcess(second, 1067));
    EXPECT_EQ(os->waitForSingleObject(first, 10000), kWaitObject0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 1067u);
    os->closeHandle(first);
    os->closeHandle(second);
    CloseHandle(pi.hProcess);

    // Not the updater's own process, and no process of id 0.
    EXPECT_EQ(os->openProcess(kSynchronize, false, 0), kNullHandle);
    EXPECT_EQ(os->getLastError(), kErrorInvalidParameter);
}

// Run as a child of the test below, this case writes its arguments, one a
// line, to the file that MW_RECORD_TO names.
TEST(WindowsShell, RecordsItsArgumentsAsAChild) {
    wchar_t to[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"MW_RECORD_TO", to, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string record;
    for (int i = 1; i < count; ++i) {
        std::wstring a = args[i];
        record += toUtf8(std::u16string(a.begin(), a.end())) + "\n";
    }
    LocalFree(args);
    std::ofstream(fs::path(std::wstring(to) + L".tmp"), std::ios::binary) << record;
    MoveFileExW((std::wstring(to) + L".tmp").c_str(), to, MOVEFILE_REPLACE_EXISTING);
}

// The shell's automation object, through the table's interfaces: the same
// launch as the desktop shell's, made by the shell object in this process.
TEST_F(WindowsDesktop, TheShellAutomationObjectStartsAProgram) {
    constexpr Guid kClsidShell{
        0x13709620, 0xC279, 0x11CE, {0xA4, 0x9E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    constexpr uint32_t kClsctxInprocServer = 1;
    ASSERT_GE(os->coInitialize(), 0);
    void* out = nullptr;
    ASSERT_EQ(os->coCreateInstance(kClsidShell, kClsctxInprocServer, kIidUnknown, &out), kSOk);
    auto* unknown = static_cast<ComUnknown*>(out);
    out = nullptr;
    ASSERT_EQ(unknown->QueryInterface(kIidShellDispatch2, &out), kSOk);
    auto* shell = static_cast<ShellDispatch2*>(out);
    // An interface the table has no form for is refused, and nothing leaks.
    const Guid kIidPersist{0x0000010C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    out = nullptr;
    EXPECT_NE(unknown->QueryInterface(kIidPersist, &out), kSOk);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(unknown->Release(), 0u);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::u16string record = at(u"shell.out");
    SetEnvironmentVariableW(L"MW_RECORD_TO", host(record).c_str());
    Bstr file = os->sysAllocString(std::u16string(self, self + wcslen(self)));
    Bstr args = os->sysAllocString(u"--gtest_filter=WindowsShell.RecordsItsArgumentsAsAChild " +
                                   quoteArgument(u"a \"quoted\" value"));
    Bstr folder = os->sysAllocString(at(u""));
    Bstr verb = os->sysAllocString(u"open");
    HResult hr =
        shell->ShellExecute(file, Variant{kVtBstr, 0, args}, Variant{kVtBstr, 0, folder},
                            Variant{kVtBstr, 0, verb}, Variant{kVtI4, kSwShowNormal, nullptr});
    SetEnvironmentVariableW(L"MW_RECORD_TO", nullptr);
    for (Bstr b : {file, args, folder, verb}) os->sysFreeString(b);
    EXPECT_EQ(shell->Release(), 0u);
    os->coUninitialize();
    ASSERT_EQ(hr, kSOk);

    std::string seen;
    for (int i = 0; i < 500 && seen.empty(); ++i) {
        Sleep(20);
        seen = read(record);
    }
    EXPECT_EQ(seen,
              "--gtest_filter=WindowsShell.RecordsItsArgumentsAsAChild\na \"quoted\" value\n");
}

TEST_F(WindowsDesktop, SystemTextsAndTheMinidumpWriter) {
    std::optional<std::u16string> message = os->formatMessage(kErrorAccessDenied);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->empty());
    EXPECT_FALSE(os->formatMessage(0x2000FFFFu));

    Library dbghelp = os->loadLibrary(u"DBGHELP.DLL");
    ASSERT_NE(dbghelp, 0u);
    EXPECT_TRUE(os->hasProcedure(dbghelp, "MiniDumpWriteDump"));
    EXPECT_FALSE(os->hasProcedure(dbghelp, "NoSuchProcedure"));
    EXPECT_EQ(os->loadLibrary(u"no-such-library.dll"), 0u);

    Handle file = os->createFile(at(u"dump.dmp"), kGenericRead | kGenericWrite,
                                 kFileShareRead | kFileShareWrite, kCreateAlways, 0);
    ASSERT_NE(file, kInvalidHandle);
    EXPECT_TRUE(
        os->miniDumpWriteDump(os->getCurrentProcessId(), file, kMiniDumpWithDataSegs, nullptr));
    os->closeHandle(file);
    EXPECT_EQ(read(at(u"dump.dmp")).substr(0, 4), "MDMP");

    Bstr text = os->sysAllocString(u"open");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"open");
    os->sysFreeString(text);
}

}  // namespace
}  // namespace platform::desktop
