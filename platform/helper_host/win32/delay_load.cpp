// The delay-loaded imports of ADVAPI32.dll and bcrypt.dll: their
// notification hook, which serves SystemFunction036 with the process's own
// function, and the resolution of every import of a library at once.
#include <windows.h>
#include <delayimp.h>
#include <ntsecapi.h>

#include <string>

#include "platform/helper_host/os_facts.h"
#include "platform/helper_host/win32/delay_thunks.h"

extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot);

// The import's slot, which the delay-load helper fills on the first call
// or when every import of the library is resolved.
extern "C" void* imported_system_function036 asm("__imp__SystemFunction036@8");

namespace platform::helper_host::os {

namespace {

bool is_random_import(const char* library, const char* name) {
    return library != nullptr && name != nullptr && is_random_export(library, name);
}

// What the import calls: the function the process's hook serves, else the
// library's own export.
BOOLEAN WINAPI served_system_function036(PVOID buffer, ULONG length) {
    const DelayFunction fn = served_import("ADVAPI32.dll", "SystemFunction036");
    return fn != nullptr && fn(static_cast<uint8_t*>(buffer), uint32_t(length)) ? TRUE : FALSE;
}

FARPROC WINAPI notify(unsigned event, PDelayLoadInfo info) {
    if (event == dliNotePreGetProcAddress && info != nullptr && info->dlp.fImportByName &&
        is_random_import(info->szDll, info->dlp.szProcName))
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(served_system_function036));
    return nullptr;
}

}  // namespace

// Every import of `library` bound now, as __HrLoadAllImportsForDll binds
// them: the library is loaded from the system directory, each import
// looked up, and then each slot filled by the delay-load helper, so that
// the notification hook is asked as on a first call. (The runtime's own
// __HrLoadAllImportsForDll looks for the descriptors in the image's
// delay-import directory, which this linker leaves empty.)
int32_t load_all_delay_imports(const char* library) {
    const auto* image = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    for (size_t d = 0; d < kDelayDescriptorCount; ++d) {
        const auto* descriptor = reinterpret_cast<PCImgDelayDescr>(kDelayDescriptors[d]);
        auto at = [&](RVA rva) -> const uint8_t* {
            return (descriptor->grAttrs & dlattrRva) != 0
                       ? image + rva
                       : reinterpret_cast<const uint8_t*>(uintptr_t(rva));
        };
        const char* name = reinterpret_cast<const char*>(at(descriptor->rvaDLLName));
        if (lstrcmpiA(name, library) != 0) continue;
        const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
        std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
        HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return int32_t(HRESULT_FROM_WIN32(GetLastError()));
        auto* slots = reinterpret_cast<FARPROC*>(const_cast<uint8_t*>(at(descriptor->rvaIAT)));
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(at(descriptor->rvaINT));
        size_t count = 0;
        for (; names[count].u1.AddressOfData != 0; ++count) {
            const IMAGE_THUNK_DATA& entry = names[count];
            const bool by_ordinal = IMAGE_SNAP_BY_ORDINAL(entry.u1.Ordinal);
            const char* proc =
                by_ordinal
                    ? reinterpret_cast<const char*>(uintptr_t(IMAGE_ORDINAL(entry.u1.Ordinal)))
                    : reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                                                        at(RVA(entry.u1.AddressOfData)))
                                                        ->Name);
            if (GetProcAddress(module, proc) == nullptr)
                return int32_t(HRESULT_FROM_WIN32(GetLastError()));
        }
        for (size_t i = 0; i < count; ++i) __delayLoadHelper2(descriptor, &slots[i]);
        return 0;
    }
    return int32_t(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

DelayFunction resolve_delay_import(const char* library, const char* name) {
    if (!is_random_import(library, name)) return nullptr;
    // The import is resolved now, if it was not yet, and its slot read.
    if (load_all_delay_imports("ADVAPI32.dll") < 0) return nullptr;
    const void* slot = imported_system_function036;
    return slot == reinterpret_cast<void*>(served_system_function036) ? served_import(library, name)
                                                                      : nullptr;
}

}  // namespace platform::helper_host::os

// The process's notification hook, which the delay-load helper calls
// (declared by delayimp.h).
PfnDliHook __pfnDliNotifyHook2 = platform::helper_host::os::notify;
