#include "platform/system/thread.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/system/fatal.h"
#include "platform/system/heap.h"
#include "platform/system/seams.h"

namespace platform {
namespace {

std::atomic<uint64_t> g_next_thread_id{1};
std::atomic<seams::ThreadStartRefusal> g_start_refusal{nullptr};
thread_local ThreadId t_thread_id = 0;

ThreadId issue_thread_id() {
    uint64_t id = g_next_thread_id.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) fatal_stop("platform::issue_thread_id: thread identities exhausted");
    return id;
}

// The longest name kept; a longer one is cut between characters.
constexpr size_t kNameBytes = 63;

struct StartRecord {
    void (*body)(void*);
    void* arg;
    ThreadId id;
    char name[kNameBytes + 1];
};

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
    StartRecord record = *static_cast<StartRecord*>(raw);
    heap_free(raw);
    t_thread_id = record.id;
    name_thread(record.name);
    record.body(record.arg);
    return 0;
}

void cut_name(const char* name, char (&out)[kNameBytes + 1]) {
    size_t n = strnlen(name, kNameBytes + 1);
    if (n > kNameBytes) {
        n = kNameBytes;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    }
    memcpy(out, name, n);
    out[n] = '\0';
}

void close_native(uintptr_t native) { CloseHandle(reinterpret_cast<HANDLE>(native)); }

}  // namespace

void seams::set_thread_start_refusal(ThreadStartRefusal hook) {
    g_start_refusal.store(hook, std::memory_order_release);
}

ThreadId current_thread_id() {
    if (t_thread_id == 0) t_thread_id = issue_thread_id();
    return t_thread_id;
}

ThreadHandle::ThreadHandle(ThreadHandle&& other) noexcept
    : native_(other.native_), id_(other.id_), valid_(other.valid_) {
    other.valid_ = false;
}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        if (valid_) close_native(native_);
        native_ = other.native_;
        id_ = other.id_;
        valid_ = other.valid_;
        other.valid_ = false;
    }
    return *this;
}

ThreadHandle::~ThreadHandle() {
    if (valid_) close_native(native_);
}

std::expected<ThreadHandle, int> start_thread(const char* name, uint32_t stack_reserve,
                                              void (*body)(void*), void* arg) {
    if (seams::ThreadStartRefusal hook = g_start_refusal.load(std::memory_order_acquire)) {
        if (int code = hook(name); code != 0) return std::unexpected(code);
    }
    auto* record = static_cast<StartRecord*>(heap_alloc(sizeof(StartRecord)));
    if (record == nullptr) return std::unexpected(int(ERROR_NOT_ENOUGH_MEMORY));
    record->body = body;
    record->arg = arg;
    const ThreadId id = issue_thread_id();
    record->id = id;
    cut_name(name, record->name);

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
