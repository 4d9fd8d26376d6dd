// The built helper program under the confinement the launcher sets up on
// Windows: its imports, and the Windows 7 sequence of the lock-down, which
// Wine runs for a program that its prefix maps to Windows 7 SP1.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "native_host/host/tests/helper_session.h"

namespace {

using helper::testing::kLineEnd;
using helper::testing::running_on_wine;
using namespace native_host::testing;

// The libraries an image binds at load time.
std::vector<std::string> bound_libraries(const uint8_t* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (dir.VirtualAddress == 0) return names;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d)
        names.emplace_back(reinterpret_cast<const char*>(base + d->Name));
    return names;
}

bool has(const std::vector<std::string>& names, const char* name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return _stricmp(n.c_str(), name) == 0; });
}

// ADVAPI32.dll and bcrypt.dll are delay-loaded (their resolution is a
// test of the host layer) and user32.dll is loaded by name on Windows 7
// only: none is bound when the program loads.
TEST(HelperImports, OnlyTheKernelAndTheRuntimeAreBoundAtLoad) {
    HMODULE image = LoadLibraryExA(MW_HELPER_PROGRAM, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr) << GetLastError();
    const auto* base =
        reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(image) & ~uintptr_t(3));
    const std::vector<std::string> bound = bound_libraries(base);
    FreeLibrary(image);
    EXPECT_TRUE(has(bound, "KERNEL32.dll"));
    for (const char* name : {"ADVAPI32.dll", "bcrypt.dll", "user32.dll"})
        EXPECT_FALSE(has(bound, name)) << name;
}

// A copy of the helper under a name that the Wine prefix maps to Windows 7
// SP1.
std::string windows7_helper() {
    static const std::string path = [] {
        std::string copy = MW_HELPER_PROGRAM;
        copy.replace(copy.find_last_of("/\\") + 1, std::string::npos,
                     "MarvolenWidgetHelperWin7.exe");
        if (!CopyFileA(MW_HELPER_PROGRAM, copy.c_str(), FALSE)) return std::string();
        HKEY key = nullptr;
        const wchar_t version[] = L"win7";
        if (RegCreateKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Wine\\AppDefaults\\MarvolenWidgetHelperWin7.exe", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return std::string();
        const bool set =
            RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                           sizeof version) == ERROR_SUCCESS;
        RegCloseKey(key);
        return set ? copy : std::string();
    }();
    return path;
}

// Under Wine a process started with the restricted token cannot open its
// own token (error 5), so the Windows 7 sequence stops there; started with
// the launcher's token, it passes the desktop check and stops at the
// token's integrity. Wine reports DEP as enabled but not permanent (a
// system-facts test checks that reading), which the sequence reaches only
// after the token checks.
TEST(Windows7Sequence, TheTokenTheDesktopAndTheRefusalsAreTheSystemsAnswers) {
    if (!running_on_wine()) GTEST_SKIP() << "runs the Windows 7 sequence under Wine only";
    const std::string program = windows7_helper();
    ASSERT_FALSE(program.empty());
    struct Case {
        const char* what;
        bool restricted_token, own_desktop;
        std::string error;
    };
    const Case cases[] = {
        {"confined", true, true, "OpenProcessToken failed: error 5"},
        {"own desktop, the launcher's token", false, true,
         "the token's integrity 0x3000 is not Low"},
        {"no desktop of its own", false, false, "the widget helper is not on its own desktop"},
    };
    for (const Case& c : cases) {
        helper::testing::HelperConfinement confinement;
        confinement.restricted_token = c.restricted_token;
        confinement.own_desktop = c.own_desktop;
        Session s(confinement, program);
        s.client.hello();
        // A process on the window station's default desktop may wait for
        // Wine's desktop to start.
        auto exit = s.helper.wait(std::chrono::seconds(60));
        ASSERT_TRUE(exit) << c.what;
        EXPECT_EQ(exit->code, 1) << c.what;
        EXPECT_EQ(exit->error_output,
                  "Widget helper: the widget helper is not sandboxed: " + c.error + kLineEnd)
            << c.what;
    }
}

}  // namespace
