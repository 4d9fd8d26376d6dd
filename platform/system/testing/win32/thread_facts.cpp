/*
 * Reads the calling thread's description and stack limits from Windows and sets the sample error
 * for it.
 */
#include <windows.h>

#include "platform/system/testing/thread_facts.h"

namespace thread_facts {

Facts of_this_thread() {
    Facts facts;
    using GetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time, so the program also loads where kernel32 lacks the function; the name
    // then stays empty.
    auto get = reinterpret_cast<GetDescriptionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR wide = nullptr;
    if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &wide)) && wide != nullptr) {
        char utf8[256] = {};
        // One byte is held back, so the zeroed buffer stays terminated.
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
        facts.name = utf8;
        // The system allocated the description for the caller, who must free it.
        LocalFree(wide);
    }
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    facts.stack_reserve = size_t(high - low);
    return facts;
}

const bool kWindows = true;
const int kSampleError = ERROR_NOT_ENOUGH_MEMORY;
// Windows says "Not enough memory resources are available...", Wine "Not
// enough memory."
const char* const kSampleErrorText = "Not enough memory";

}  // namespace thread_facts
