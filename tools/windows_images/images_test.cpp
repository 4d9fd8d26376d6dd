// The shipped programs' images: large-address-aware, with a version
// resource and a manifest, stripped, and each with its debug file beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tools/windows_images/pe_image.h"

namespace {

using windows_images::PeFile;

// Checks the built programs as files on disk, and starts a small probe to see how a buffer overrun
// ends. The table of images is the shared input: each image test walks it and compares the
// headers, the version resource, the manifest or the debug file with the row. Headers and debug
// records are read through PeFile and resources through the Windows API, so these tests run no
// shipped program. The stack test instead launches the probe with its output on a pipe and judges
// it by exit code and text.
struct Image {
    const char* path;
    std::string name, description, version;
    uint32_t version_ms, version_ls;
};

const Image kImages[] = {
    {MW_HELPER_PROGRAM, "MarvolenWidgetHelper", "Marvolen Desktop widget helper", "7.5.3.0",
     0x00070005, 0x00030000},
    {MW_UPDATER_BINARY, "Updater", "Marvolen Desktop updater", "0.1.0.0", 0x00000001, 0x00000000},
};

// When the probe could not be run, exit_code is 0xFFFFFFFF, which equals neither 0 nor the overrun
// code, and output holds the reason for the test's message.
struct Outcome {
    DWORD exit_code = 0;
    std::string output;
};

// Runs the probe with one argument, its output on a pipe.
Outcome run_probe(const char* argument) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {~DWORD(0), "no pipe"};
    // CreatePipe made both ends inheritable; the child needs the write end alone.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = write_end;
    start.hStdError = write_end;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // The build's path, on the drive that Wine maps to the root.
    std::string program = MW_GUARD_PROBE;
    if (program.starts_with('/')) program = "Z:" + program;
    for (char& c : program) c = c == '/' ? '\\' : c;
    // The quotes keep a path with spaces in one piece. The argument goes in unquoted, so it must
    // be a single word.
    std::string line = "\"" + program + "\" " + argument;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &start, &process);
    // This must come before the read loop: while the parent still holds a write handle, ReadFile
    // would wait for more data and never report the end of the pipe.
    CloseHandle(write_end);
    Outcome outcome;
    if (!started) {
        CloseHandle(read_end);
        return {~DWORD(0), "not started"};
    }
    char buffer[256];
    DWORD n = 0;
    // The pipe is drained before the wait for the exit. In the other order a child that filled the
    // pipe would block on its write while the parent waited for it.
    while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0)
        outcome.output.append(buffer, n);
    CloseHandle(read_end);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}

// Widens byte by byte, which is right for ASCII text only; narrow() has the same limit in the
// other direction.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text != 0; ++text) out.push_back(char(*text));
    return out;
}

std::string debug_file_of(const std::string& image, const std::string& name) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the name stands
    // alone. "out/a.exe" with "a.exe.debug" gives "out/a.exe.debug".
    return image.substr(0, image.find_last_of("/\\") + 1) + name;
}

TEST(ShippedImages, AreLargeAddressAwareAndStripped) {
    for (const Image& image : kImages) {
        const PeFile pe(image.path);
        // The getters of an invalid PeFile return zeros, so stopping here keeps a wrong path from
        // looking like a missing flag.
        ASSERT_TRUE(pe.valid()) << image.path;
        EXPECT_NE(pe.characteristics() & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0) << image.name;
        EXPECT_EQ(pe.image_version(), image.version_ms) << image.name;
        EXPECT_NE(pe.characteristics() & IMAGE_FILE_EXECUTABLE_IMAGE, 0) << image.name;
        // The prefix does not match .gnu_debuglink, which a stripped image must keep to name its
        // debug file.
        for (const windows_images::Section& s : pe.sections())
            EXPECT_FALSE(s.name.starts_with(".debug")) << image.name << " keeps " << s.name;
    }
}

TEST(ShippedImages, CarryTheirVersionAndNames) {
    for (const Image& image : kImages) {
        const std::wstring path = wide(image.path);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << image.name << ": no version resource";
        std::vector<uint8_t> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The pointer received lies inside info, so that buffer must outlive each use of fixed,
        // and of value below.
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, image.version_ms) << image.name;
        EXPECT_EQ(fixed->dwFileVersionLS, image.version_ls) << image.name;
        EXPECT_EQ(fixed->dwProductVersionMS, image.version_ms) << image.name;
        EXPECT_EQ(fixed->dwProductVersionLS, image.version_ls) << image.name;
        EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
        const std::pair<const wchar_t*, std::string> texts[] = {
            {L"CompanyName", "Marvolen"},
            {L"ProductName", "Marvolen Desktop"},
            {L"FileDescription", image.description},
            {L"FileVersion", image.version},
            {L"ProductVersion", image.version},
            {L"InternalName", image.name},
            {L"OriginalFilename", image.name + ".exe"},
        };
        for (const auto& [key, expected] : texts) {
            // The query names one language and code page block; strings stored under another block
            // are not found, and the test fails.
            const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
            wchar_t* value = nullptr;
            ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value),
                                       &length))
                << image.name << ": " << narrow(key);
            EXPECT_EQ(narrow(value), expected) << image.name << ": " << narrow(key);
        }
    }
}

TEST(ShippedImages, HaveAManifestRunningAsInvokerOnWindows7To11) {
    // These are matched as plain text, so the quotes and the letter case in the manifest must be
    // exactly as here.
    const char* const wanted[] = {
        R"(level="asInvoker")",
        R"(uiAccess="false")",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    for (const Image& image : kImages) {
        // Loaded as data, the image is mapped for its resources and none of its code runs.
        HMODULE module = LoadLibraryExA(image.path, nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << image.name;
        HRSRC found =
            FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        ASSERT_NE(found, nullptr) << image.name << ": no manifest";
        HGLOBAL loaded = LoadResource(module, found);
        // The bytes are copied out with an explicit size because the resource belongs to the
        // module and is gone after FreeLibrary.
        const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                                   SizeofResource(module, found));
        FreeLibrary(module);
        for (const char* text : wanted)
            EXPECT_NE(manifest.find(text), std::string::npos) << image.name << ": " << text;
        EXPECT_NE(
            manifest.find("name=\"Marvolen." + image.name + "\" version=\"" + image.version + "\""),
            std::string::npos)
            << manifest;
    }
}

// The debug link names the file beside the image and its CRC; the debug
// file holds the debug information and the image's build id, which a
// crash dump's module record carries.
TEST(ShippedImages, NameTheDebugFileBesideThem) {
    for (const Image& image : kImages) {
        const PeFile pe(image.path);
        const auto link = pe.debug_link();
        ASSERT_TRUE(link) << image.name << ": no debug link";
        EXPECT_EQ(link->first, image.name + ".exe.debug");
        const std::string debug_path = debug_file_of(image.path, link->first);
        const PeFile debug(debug_path);
        ASSERT_TRUE(debug.valid()) << debug_path;
        // file_crc32 gives an empty optional for a file it cannot open, which never equals the
        // recorded number.
        EXPECT_EQ(windows_images::file_crc32(debug_path), link->second) << image.name;
        const windows_images::Section* info = debug.section(".debug_info");
        ASSERT_NE(info, nullptr) << image.name;
        // A section header can remain while its contents are gone; a zero file offset shows that
        // case.
        EXPECT_NE(info->raw_offset, 0u) << image.name << ": the debug information was dropped";
        EXPECT_GT(info->raw_size, 1000u) << image.name;
        // The sum is taken in 64 bits so that it cannot wrap; a section reaching past the end
        // means a truncated debug file.
        EXPECT_LE(info->raw_offset + uint64_t(info->raw_size), debug.size()) << image.name;
        const auto id = pe.code_view();
        // Asserted first because two empty optionals compare equal, and the next check would then
        // pass with no build id at all.
        ASSERT_TRUE(id) << image.name << ": no build id";
        EXPECT_EQ(debug.code_view(), id) << image.name;
    }
}

// An overrun ends the process at once with the system's code for it, past
// every handler; the guard is chosen anew for each process, with the zero
// byte first that stops a string copy short of it.
TEST(StackProtection, AnOverrunEndsTheProgramAndTheGuardDiffersPerProcess) {
    if (!MW_STACK_PROTECTION) GTEST_SKIP() << "the cross compiler has no stack protection";
    // The probe derives its length from the argument: "stack" gives 16 + 5 * 8 = 56 bytes and
    // "fortified" 16 + 9 * 8 = 88, both beyond its 16-byte arrays.
    for (const char* overrun : {"stack", "fortified"}) {
        const Outcome outcome = run_probe(overrun);
        EXPECT_EQ(outcome.exit_code, 0xC0000409u) << overrun << ": " << outcome.output;
    }
    const Outcome first = run_probe("guard"), second = run_probe("guard");
    ASSERT_EQ(first.exit_code, 0u) << first.output;
    ASSERT_EQ(second.exit_code, 0u) << second.output;
    // The probe prints hexadecimal without a prefix; stoul stops at the line end and throws if
    // there are no digits.
    const unsigned long guard = std::stoul(first.output, nullptr, 16);
    EXPECT_NE(guard, 0ul);
    // On a little-endian machine the low byte of the value is the first in memory.
    EXPECT_EQ(guard & 0xFF, 0ul);
    EXPECT_NE(first.output, second.output);
}

}  // namespace
