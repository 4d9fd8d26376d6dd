// A stand-in desktop client for the updater's tests on Windows.
//
//   updater_test_client -sleep      runs until it is terminated
//   updater_test_client ARGS...     writes its working folder and its
//                                   arguments, one a line in UTF-8, to
//                                   "client.out" beside itself, and ends
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"-sleep") {
        Sleep(INFINITE);
        return 0;
    }
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring out(self, n);
    out = out.substr(0, out.find_last_of(L"\\/") + 1) + L"client.out";
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    std::string record = utf8(cwd) + "\n";
    for (int i = 1; i < argc; ++i) record += "[" + utf8(argv[i]) + "]\n";
    // Written under another name first, so that a reader sees all or nothing.
    std::wstring part = out + L".tmp";
    HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(f);
    return MoveFileExW(part.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}
