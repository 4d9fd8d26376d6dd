#include "platform/system/thread.h"

#include <windows.h>

#include "platform/system/heap.h"
#include "platform/system/thread_start.h"

extern "C" int __cxa_thread_atexit(void (*)(void*), void*, void*);
extern "C" void* __dso_handle;

namespace platform {
namespace {

// The longest name kept; a longer one is cut between characters.
constexpr size_t kNameBytes = thread_start::kNameCapacity;

// Thread descriptions came with Windows 10 1607; older systems keep no name.
using SetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetDescriptionFn set_description() {
    static const SetDescriptionFn fn = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetDescriptionFn>(reinterpret_cast<void*>(found));
    }();
    return fn;
}

void name_thread(const char* name) {
    SetDescriptionFn fn = set_description();
    if (fn == nullptr) return;
    wchar_t wide[kNameBytes + 1];
    int n = MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, int(kNameBytes + 1));
    if (n <= 0) return;
    fn(GetCurrentThread(), wide);
}

DWORD WINAPI trampoline(void* raw) {
    const thread_start::Record record = thread_start::take_record(raw);
    name_thread(record.name);
    record.body(record.arg);
    return 0;
}

// C++ thread-local objects live in storage the compiler's emulated TLS
// gives each thread. That storage and the objects' destructors are both
// released at thread exit by thread keys, run in the order the keys were
// made; left alone, the storage's key comes first (the first thread-local
// access makes it) and the destructors then run on freed memory. One
// do-nothing destructor registered before anything touches a thread-local
// makes the destructors' key first, so they run while the storage is there.
void no_exit_work(void*) {}

[[gnu::constructor(101)]] void order_thread_exit_keys() {
    __cxa_thread_atexit(no_exit_work, nullptr, &__dso_handle);
}

}  // namespace

void thread_start::release_native(uintptr_t native) {
    CloseHandle(reinterpret_cast<HANDLE>(native));
}

std::expected<ThreadHandle, int> start_thread(const char* name, uint32_t stack_reserve,
                                              void (*body)(void*), void* arg) {
    if (int code = thread_start::refusal(name); code != 0) return std::unexpected(code);
    thread_start::Record* record = thread_start::make_record(name, kNameBytes, body, arg);
    if (record == nullptr) return std::unexpected(int(ERROR_NOT_ENOUGH_MEMORY));
    const ThreadId id = record->id;

    // The size reserves address space for the stack; pages are committed as
    // the stack grows into them.
    HANDLE thread = CreateThread(nullptr, stack_reserve, trampoline, record,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        const int code = int(GetLastError());
        heap_free(record);
        return std::unexpected(code);
    }
    ThreadHandle handle;
    handle.native_ = reinterpret_cast<uintptr_t>(thread);
    handle.id_ = id;  // the record belongs to the new thread now
    handle.valid_ = true;
    return handle;
}

int join_thread(ThreadHandle& handle) {
    if (!handle.valid_) return int(ERROR_INVALID_HANDLE);
    HANDLE thread = reinterpret_cast<HANDLE>(handle.native_);
    const DWORD waited = WaitForSingleObject(thread, INFINITE);
    const int code = waited == WAIT_OBJECT_0 ? 0 : int(GetLastError());
    CloseHandle(thread);
    handle.valid_ = false;
    return code == 0 && waited != WAIT_OBJECT_0 ? int(ERROR_INVALID_HANDLE) : code;
}

std::string error_text(int code) {
    char buffer[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             DWORD(code), 0, buffer, sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ')) --n;
    if (n == 0) return "error " + std::to_string(code);
    return std::string(buffer, n);
}

}  // namespace platform
