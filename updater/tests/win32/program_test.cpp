// The built Updater.exe run as the desktop client runs it, on Windows: a
// fake installation in a temporary folder, a downloaded update in its
// mupdates folder, a parent process to wait for, and the uninstall entry in
// the current user's registry.
#include <windows.h>
// windows.h first: dbghelp.h relies on its definitions.
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/text.h"
#include "platform/desktop/win32/testing.h"
#include "tools/windows_images/pe_image.h"

namespace {

namespace fs = std::filesystem;
namespace d = platform::desktop;

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{7C2E9A41-3B5D-4E8F-A16C-0D9B4F27E853}_is1";

// A path of the build machine as the Windows side names it (Wine maps the
// root of the build machine to drive Z:).
fs::path buildPath(const char* path) {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    return fs::path(p).make_preferred();
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string utf8(const std::wstring& text) {
    return d::toUtf8(std::u16string(text.begin(), text.end()));
}

// The version file of an update: a version and a display version.
std::string versionFile(int32_t version, std::u16string display) {
    std::string out(8, '\0');
    uint32_t length = static_cast<uint32_t>(display.size() * 2);
    std::memcpy(out.data(), &version, 4);
    std::memcpy(out.data() + 4, &length, 4);
    out.append(reinterpret_cast<const char*>(display.data()), length);
    return out;
}

struct Process {
    HANDLE handle = nullptr;
    DWORD id = 0;
    uint64_t created = 0;

    ~Process() {
        if (handle != nullptr) {
            TerminateProcess(handle, 99);
            WaitForSingleObject(handle, 5000);
            CloseHandle(handle);
        }
    }
    DWORD wait(DWORD ms = 120000) {
        if (WaitForSingleObject(handle, ms) != WAIT_OBJECT_0) return 0xFFFFFFFFu;
        DWORD code = 0;
        GetExitCodeProcess(handle, &code);
        return code;
    }
};

// Starts `program` with a command line of its own in `folder`.
bool start(Process& p, const fs::path& program, const std::wstring& commandLine,
           const fs::path& folder) {
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &si, &pi)) {
        return false;
    }
    CloseHandle(pi.hThread);
    p.handle = pi.hProcess;
    p.id = pi.dwProcessId;
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(pi.hProcess, &created, &exited, &kernel, &user);
    p.created = static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
    return true;
}

std::wstring registryText(HKEY key, const wchar_t* name, DWORD* type = nullptr) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD t = 0;
    if (RegQueryValueExW(key, name, nullptr, &t, reinterpret_cast<BYTE*>(buffer), &size) != 0) {
        return L"<missing>";
    }
    if (type != nullptr) *type = t;
    std::wstring text(buffer, size / sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

// The record of one module in a minidump's module list: the image's time
// stamp and size, and its CodeView record when the writer copied one.
struct DumpedModule {
    uint32_t timeDateStamp = 0, sizeOfImage = 0;
    std::string codeView;
};

std::optional<DumpedModule> dumpedModule(const std::string& dump, const std::wstring& fileName) {
    auto at = [&](size_t offset, size_t size) { return offset + size <= dump.size(); };
    if (!at(0, sizeof(MINIDUMP_HEADER))) return std::nullopt;
    MINIDUMP_HEADER header;
    std::memcpy(&header, dump.data(), sizeof header);
    for (ULONG i = 0; i < header.NumberOfStreams; ++i) {
        MINIDUMP_DIRECTORY entry;
        const size_t where = header.StreamDirectoryRva + i * sizeof entry;
        if (!at(where, sizeof entry)) return std::nullopt;
        std::memcpy(&entry, dump.data() + where, sizeof entry);
        if (entry.StreamType != ModuleListStream || !at(entry.Location.Rva, 4)) continue;
        ULONG count = 0;
        std::memcpy(&count, dump.data() + entry.Location.Rva, 4);
        for (ULONG m = 0; m < count; ++m) {
            MINIDUMP_MODULE module;
            const size_t place = entry.Location.Rva + 4 + m * sizeof module;
            if (!at(place, sizeof module)) return std::nullopt;
            std::memcpy(&module, dump.data() + place, sizeof module);
            if (!at(module.ModuleNameRva, 4)) return std::nullopt;
            ULONG bytes = 0;
            std::memcpy(&bytes, dump.data() + module.ModuleNameRva, 4);
            if (!at(module.ModuleNameRva + 4, bytes)) return std::nullopt;
            std::wstring name(bytes / 2, L'\0');
            std::memcpy(name.data(), dump.data() + module.ModuleNameRva + 4, bytes);
            if (!name.ends_with(L"\\" + fileName)) continue;
            DumpedModule found{module.TimeDateStamp, module.SizeOfImage, {}};
            if (module.CvRecord.DataSize > 0 && at(module.CvRecord.Rva, module.CvRecord.DataSize))
                found.codeView = dump.substr(module.CvRecord.Rva, module.CvRecord.DataSize);
            return found;
        }
    }
    return std::nullopt;
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int runs = 0;
        install = fs::path(temp) / (L"mw-updater-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(++runs));
        fs::remove_all(install);
        fs::create_directories(install);
        // The folder as the updater names it, with its separator at the end.
        folder = install.wstring() + L"\\";
        fs::copy_file(buildPath(MW_UPDATER_BINARY), install / "Updater.exe");
        fs::copy_file(buildPath(MW_UPDATER_CLIENT), install / "Marvolen.exe");
    }
    void TearDown() override {
        if (ownsKey) RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
        // The restarted client may still be ending in the folder.
        std::error_code err;
        for (int i = 0; i < 100; ++i) {
            fs::remove_all(install, err);
            if (!err) break;
            Sleep(50);
        }
    }

    // The uninstall entry of an installation in `location`; a Windows
    // machine that already has one keeps it, and the test is skipped.
    bool makeUninstallEntry(const std::wstring& location) {
        // Wine's prefix is the build's own: an entry there is one an earlier
        // run left.
        if (d::testing::underWine()) RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) == 0) {
            RegCloseKey(key);
            return false;
        }
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != 0) {
            return false;
        }
        ownsKey = true;
        RegSetValueExW(key, L"InstallLocation", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(location.c_str()),
                       static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
        RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1.0"), 8);
        RegCloseKey(key);
        return true;
    }

    bool startUpdater(Process& updater, const std::wstring& arguments) {
        std::wstring line = L"\"" + folder + L"Updater.exe\" " + arguments;
        return start(updater, install / "Updater.exe", line, install);
    }
    DWORD runUpdater(const std::wstring& arguments) {
        Process updater;
        if (!startUpdater(updater, arguments)) return 0xFFFFFFFEu;
        return updater.wait();
    }

    // The lines of the debug log (there is one run per test).
    std::vector<std::string> log() {
        std::vector<std::string> lines;
        std::error_code err;
        for (const fs::directory_entry& e : fs::directory_iterator(install / "DebugLogs", err)) {
            std::string bytes = readFile(e.path());
            std::u16string text(bytes.size() / 2, u'\0');
            std::memcpy(text.data(), bytes.data(), text.size() * 2);
            size_t begin = 0;
            for (size_t end; (end = text.find(u'\n', begin)) != std::u16string::npos;
                 begin = end + 1) {
                lines.push_back(d::toUtf8(text.substr(begin, end - begin)));
            }
        }
        return lines;
    }

    // What the restarted client recorded, once it has run.
    std::string clientRecord() {
        for (int i = 0; i < 1000; ++i) {
            std::string out = readFile(install / "client.out");
            if (!out.empty()) return out;
            Sleep(20);
        }
        return {};
    }

    fs::path install;
    std::wstring folder;
    bool ownsKey = false;
};

// The names of the libraries a program imports at load time.
std::vector<std::string> importedLibraries(const std::string& image) {
    auto at = [&](size_t offset, size_t size) -> const char* {
        return offset + size <= image.size() ? image.data() + offset : nullptr;
    };
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (dos == nullptr) return {};
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        at(static_cast<size_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS32)));
    if (nt == nullptr) return {};
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(static_cast<size_t>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
               nt->FileHeader.SizeOfOptionalHeader,
           nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
    if (sections == nullptr) return {};
    auto fileOffset = [&](uint32_t rva) -> size_t {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
                return rva - s.VirtualAddress + s.PointerToRawData;
            }
        }
        return image.size();
    };
    std::vector<std::string> names;
    uint32_t rva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (size_t offset = fileOffset(rva);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
            at(offset, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (entry == nullptr || entry->Name == 0) break;
        const char* name = at(fileOffset(entry->Name), 1);
        if (name == nullptr) break;
        names.emplace_back(name, strnlen(name, image.data() + image.size() - name));
    }
    return names;
}

// A 32-bit GUI program that runs as its invoker and binds only the kernel
// (and the C library) at load time: the start-up guard runs before any other
// library is loaded.
TEST(ProgramImage, IsA32BitGuiProgramThatBindsOnlyTheKernelAtLoadTime) {
    std::string image = readFile(buildPath(MW_UPDATER_BINARY));
    ASSERT_GT(image.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    std::vector<std::string> imports = importedLibraries(image);
    for (std::string& name : imports) {
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    std::sort(imports.begin(), imports.end());
    EXPECT_EQ(imports, (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));

    HMODULE module = LoadLibraryExW(buildPath(MW_UPDATER_BINARY).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char* manifest = static_cast<const char*>(LockResource(LoadResource(module, found)));
    std::string text(manifest, SizeofResource(module, found));
    EXPECT_NE(text.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos) << text;
    FreeLibrary(module);
}

TEST_F(Program, AnUpdateReplacesTheFilesRecordsTheVersionAndRestartsTheClient) {
    if (!makeUninstallEntry(folder)) GTEST_SKIP() << "this machine has an uninstall entry";
    writeFile(install / "a.txt", "old a");
    writeFile(install / "sub" / "b.txt", "old b");
    writeFile(install / "mupdates" / "ready" / "a.txt", "new a");
    writeFile(install / "mupdates" / "ready" / "sub" / "b.txt", "new b");
    writeFile(install / "mupdates" / "ready" / "sub" / "deeper" / "c.txt", "new c");
    writeFile(install / "mupdates" / "ready" / "mdata" / "version", versionFile(7, u"3.1.4"));

    // The parent that started the updater, still running when it should
    // have ended.
    Process parent;
    ASSERT_TRUE(start(parent, install / "Marvolen.exe", L"Marvolen.exe -sleep", install));
    // Another process holds a.txt open: it may be read, renamed and deleted,
    // not overwritten.
    fs::path held = install / "a.txt";
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    DWORD code = runUpdater(L"-update -debug -finishprocess " + std::to_wstring(parent.id) + L" " +
                            std::to_wstring(parent.created));
    CloseHandle(holder);
    EXPECT_EQ(code, 0u);

    // The parent was terminated with the updater's exit code for it.
    EXPECT_EQ(parent.wait(0), 1067u);

    EXPECT_EQ(readFile(install / "a.txt"), "new a");
    EXPECT_EQ(readFile(install / "sub" / "b.txt"), "new b");
    EXPECT_EQ(readFile(install / "sub" / "deeper" / "c.txt"), "new c");
    EXPECT_FALSE(fs::exists(install / "mdata"));
    EXPECT_FALSE(fs::exists(install / "mupdates"));
    // The old a.txt was moved aside and is deleted at the next restart.
    EXPECT_EQ(readFile(install / "a.txt.old"), "old a");
    EXPECT_FALSE(fs::exists(install / "a.txt.new"));
    // Only an administrator may schedule it; Wine's user is one.
    std::wstring renames = d::testing::pendingRenames();
    if (d::testing::underWine() || !renames.empty()) {
        EXPECT_NE(renames.find(folder + L"a.txt.old"), std::wstring::npos) << utf8(renames);
    }

    std::vector<std::string> lines = log();
    const std::string dir = utf8(folder);
    for (const std::string& expected : std::vector<std::string>{
             "Need to update!",
             "Update to: " + dir,
             "Waiting for update parent " + std::to_string(parent.id) + " (created " +
                 std::to_string(parent.created) + ").",
             "Update parent teardown timed out; terminating it.",
             "Version file read.",
             "Replaced the shared target aside: " + dir + "a.txt",
             "Update succeed! Clearing folder..",
             "Updating registry..",
             "Closing log and quitting..",
         }) {
        EXPECT_TRUE(contains(lines, expected)) << expected;
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key), 0);
    DWORD type = 0;
    EXPECT_EQ(registryText(key, L"DisplayVersion", &type), L"3.1.4");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(registryText(key, L"DisplayName"), L"Marvolen Desktop");
    EXPECT_EQ(registryText(key, L"Inno Setup: Icon Group"), L"Marvolen Desktop");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t today[16];
    swprintf(today, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(registryText(key, L"InstallDate"), today);
    RegCloseKey(key);

    // The client was started again from the installation.
    EXPECT_EQ(clientRecord(), dir.substr(0, dir.size() - 1) + "\n[-noupdate]\n[-debug]\n");
}

// Holds a file open with no sharing at all, so that it can be neither
// overwritten nor moved.
struct ExclusiveHold {
    explicit ExclusiveHold(const fs::path& path) {
        file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~ExclusiveHold() {
        if (releaser.joinable()) releaser.join();
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    void releaseAfter(DWORD ms) {
        releaser = std::thread([this, ms] {
            Sleep(ms);
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
        });
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    std::thread releaser;
};

TEST_F(Program, AFileHeldForAWhileIsCopiedByTheRetries) {
    writeFile(install / "b.txt", "old b");
    writeFile(install / "mupdates" / "ready" / "b.txt", "new b");
    ExclusiveHold hold(install / "b.txt");
    ASSERT_NE(hold.file, INVALID_HANDLE_VALUE);
    hold.releaseAfter(1500);
    EXPECT_EQ(runUpdater(L"-update -debug -justupdate"), 0u);
    EXPECT_EQ(readFile(install / "b.txt"), "new b");
    EXPECT_FALSE(fs::exists(install / "b.txt.new"));
    std::vector<std::string> lines = log();
    EXPECT_TRUE(contains(lines, "Update succeed! Clearing folder.."));
    // The hold may end between a failed copy and the attempt to move the
    // target aside; that attempt then succeeds instead of the next copy.
    // Either way the new file is in place, and only the aside path leaves
    // the old one behind (to be deleted at the next restart).
    if (contains(lines, "Replaced the shared target aside: " + utf8(folder) + "b.txt")) {
        if (fs::exists(install / "b.txt.old")) {
            EXPECT_EQ(readFile(install / "b.txt.old"), "old b");
        }
    } else {
        EXPECT_FALSE(fs::exists(install / "b.txt.old"));
    }
}

// A file held for every attempt: after the last one the user is asked to
// retry or cancel. Wine shows no box without a display and answers neither,
// which counts as a cancel.
TEST_F(Program, AFileHeldForEveryAttemptEndsTheUpdateAfterTheBox) {
    writeFile(install / "b.txt", "old b");
    writeFile(install / "mupdates" / "ready" / "b.txt", "new b");
    if (!d::testing::underWine()) GTEST_SKIP() << "the box would wait for a user";
    {
        ExclusiveHold hold(install / "b.txt");
        ASSERT_NE(hold.file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(runUpdater(L"-update -debug -justupdate"), 1u);
    }
    EXPECT_EQ(readFile(install / "b.txt"), "old b");
    EXPECT_FALSE(fs::exists(install / "mupdates"));
    std::vector<std::string> lines = log();
    const std::string dir = utf8(folder);
    std::string box;
    for (const std::string& l : lines) {
        if (l.starts_with("Failed to update Marvolen :(")) box = l;
    }
    // The box text spans lines of the log; its first one names the failure.
    EXPECT_EQ(box, "Failed to update Marvolen :(");
    EXPECT_TRUE(contains(lines, dir + "b.txt"));
    EXPECT_TRUE(contains(lines, "Error code: 32"));
    EXPECT_FALSE(contains(lines, "Update succeed! Clearing folder.."));
}

TEST_F(Program, AnUpdateThatHoldsTheUpdaterIsRefused) {
    writeFile(install / "mupdates" / "ready" / "UPDATER.EXE", "not the updater");
    writeFile(install / "mupdates" / "ready" / "a.txt", "new a");
    EXPECT_EQ(runUpdater(L"-update -debug -justupdate"), 1u);
    EXPECT_NE(readFile(install / "Updater.exe"), "not the updater");
    EXPECT_FALSE(fs::exists(install / "a.txt"));
    EXPECT_FALSE(fs::exists(install / "mupdates"));
    std::vector<std::string> lines = log();
    EXPECT_TRUE(contains(lines, "Just updating, the parent relaunches.."));
    EXPECT_FALSE(fs::exists(install / "client.out"));
}

// A write-protected folder: the desktop shell starts the client, so that it
// does not inherit the updater's rights, and without "-noupdate".
TEST_F(Program, AWriteProtectedFolderIsStartedThroughTheDesktopShell) {
    // Wine starts its desktop shell with the first window of the session.
    GetDesktopWindow();
    writeFile(install / "mupdates" / "ready" / "mdata" / "version", versionFile(7, u"3.1.4"));
    std::wstring slashed = folder;
    for (wchar_t& c : slashed) {
        if (c == L'\\') c = L'/';
    }
    EXPECT_EQ(runUpdater(L"-debug -writeprotected \"" + slashed + L"\" -key \"a \\\"b\\\"\""), 0u);
    std::vector<std::string> lines = log();
    EXPECT_TRUE(contains(lines, "Update to: " + utf8(folder)));
    EXPECT_TRUE(contains(lines, "Version file deleted!"));
    EXPECT_FALSE(fs::exists(install / "mupdates" / "ready" / "mdata" / "version"));
    EXPECT_TRUE(contains(lines, "Trying to run un-elevated through the desktop shell.."));
    ASSERT_TRUE(contains(lines, "Executed un-elevated through the desktop shell."))
        << ::testing::PrintToString(lines);
    // The key reaches the client whole, through the Windows quoting.
    EXPECT_EQ(clientRecord(),
              utf8(folder.substr(0, folder.size() - 1)) + "\n[-debug]\n[-key]\n[a \"b\"]\n");
}

TEST_F(Program, ACrashLeavesAMinidumpBesideTheUpdater) {
    Process parent;
    ASSERT_TRUE(start(parent, install / "Marvolen.exe", L"Marvolen.exe -sleep", install));
    Process updater;
    ASSERT_TRUE(startUpdater(updater, L"-debug -update -finishprocess " +
                                          std::to_wstring(parent.id) + L" " +
                                          std::to_wstring(parent.created)));
    // While it waits for the parent (a loaded machine may take seconds to
    // start it), a thread of its own faults: it starts at address 0.
    bool waiting = false;
    for (int i = 0; i < 3000 && !waiting; ++i) {
        Sleep(10);
        for (const std::string& l : log()) waiting = waiting || l.starts_with("Waiting for update");
    }
    ASSERT_TRUE(waiting);
    DWORD thread = 0;
    HANDLE faulting = CreateRemoteThread(updater.handle, nullptr, 0, nullptr, nullptr, 0, &thread);
    ASSERT_NE(faulting, nullptr);
    CloseHandle(faulting);
    EXPECT_NE(updater.wait(60000), 0u);

    std::vector<fs::path> dumps;
    std::error_code err;
    for (const fs::directory_entry& e : fs::directory_iterator(install / "dumps", err)) {
        dumps.push_back(e.path().filename());
    }
    ASSERT_EQ(dumps.size(), 1u);
    std::string name = dumps[0].string();
    EXPECT_TRUE(name.starts_with("Updater-0.1.0-")) << name;
    EXPECT_TRUE(
        name.ends_with("-" + std::to_string(updater.id) + "-" + std::to_string(thread) + ".dmp"))
        << name;
    const std::string dump = readFile(install / "dumps" / dumps[0]);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    // The dump's record of the updater's module names the image it ran
    // (its time stamp and size), whose build id the debug file beside the
    // built image carries too; the system's writer also copies the build id
    // into the record, where Wine's writes none.
    const std::optional<DumpedModule> module = dumpedModule(dump, L"Updater.exe");
    ASSERT_TRUE(module);
    const windows_images::PeFile image((install / "Updater.exe").string());
    EXPECT_EQ(module->timeDateStamp, image.time_date_stamp());
    EXPECT_EQ(module->sizeOfImage, image.size_of_image());
    const windows_images::PeFile debug(buildPath(MW_UPDATER_BINARY).string() + ".debug");
    ASSERT_TRUE(image.code_view());
    EXPECT_EQ(debug.code_view(), image.code_view());
    if (!module->codeView.empty() || !d::testing::underWine()) {
        ASSERT_GE(module->codeView.size(), 24u);
        EXPECT_EQ(module->codeView.substr(0, 4), "RSDS");
        EXPECT_EQ(std::memcmp(module->codeView.data() + 4, image.code_view()->guid, 16), 0);
    }
    EXPECT_TRUE(fs::is_directory(install / "mdata"));
    // The log was closed with every line before the crash in it.
    EXPECT_TRUE(log().back().starts_with("Waiting for update parent"));
}

}  // namespace
