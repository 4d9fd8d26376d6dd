#pragma once
// Helpers for tests of the Windows desktop: whether Wine runs them, and the
// renames and deletions the system will make at its next restart.
#include <windows.h>

#include <string>
#include <vector>

namespace platform::desktop::testing {

inline bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The list of PendingFileRenameOperations, NULs and all; empty when it
// cannot be read.
inline std::wstring pendingRenames() {
    HKEY session = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &session) != 0) {
        return {};
    }
    std::vector<wchar_t> pending(65536);
    DWORD size = static_cast<DWORD>(pending.size() * sizeof(wchar_t));
    DWORD type = 0;
    LONG read = RegQueryValueExW(session, L"PendingFileRenameOperations", nullptr, &type,
                                 reinterpret_cast<BYTE*>(pending.data()), &size);
    RegCloseKey(session);
    if (read != 0 || type != REG_MULTI_SZ) return {};
    return std::wstring(pending.data(), size / sizeof(wchar_t));
}

}  // namespace platform::desktop::testing
