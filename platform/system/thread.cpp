#include "platform/system/thread.h"

#include <pthread.h>
#include <string.h>

#include <atomic>
#include <cerrno>

#include "platform/system/fatal.h"
#include "platform/system/heap.h"
#include "platform/system/seams.h"

namespace platform {
namespace {

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

std::atomic<uint64_t> g_next_thread_id{1};
std::atomic<seams::ThreadStartRefusal> g_start_refusal{nullptr};
thread_local ThreadId t_thread_id = 0;

ThreadId issue_thread_id() {
    uint64_t id = g_next_thread_id.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) fatal_stop("platform::issue_thread_id: thread identities exhausted");
    return id;
}

// Linux keeps 15 bytes of a thread's name; a cut never splits a UTF-8
// sequence.
constexpr size_t kNameBytes = 15;

struct StartRecord {
    void (*body)(void*);
    void* arg;
    ThreadId id;
    char name[kNameBytes + 1];
};

void* trampoline(void* raw) {
    StartRecord record = *static_cast<StartRecord*>(raw);
    heap_free(raw);
    t_thread_id = record.id;
    pthread_setname_np(pthread_self(), record.name);
    record.body(record.arg);
    return nullptr;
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
        if (valid_) pthread_detach(pthread_t(native_));
        native_ = other.native_;
        id_ = other.id_;
        valid_ = other.valid_;
        other.valid_ = false;
    }
    return *this;
}

ThreadHandle::~ThreadHandle() {
    if (valid_) pthread_detach(pthread_t(native_));
}

std::expected<ThreadHandle, int> start_thread(const char* name, uint32_t stack_reserve,
                                              void (*body)(void*), void* arg) {
    if (seams::ThreadStartRefusal hook = g_start_refusal.load(std::memory_order_acquire)) {
        if (int code = hook(name); code != 0) return std::unexpected(code);
    }
    auto* record = static_cast<StartRecord*>(heap_alloc(sizeof(StartRecord)));
    if (record == nullptr) return std::unexpected(ENOMEM);
    record->body = body;
    record->arg = arg;
    const ThreadId id = issue_thread_id();
    record->id = id;
    cut_name(name, record->name);

    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) {
        heap_free(record);
        return std::unexpected(rc);
    }
    int rc = pthread_attr_setstacksize(&attr, stack_reserve);
    ThreadHandle handle;
    pthread_t native{};
    if (rc == 0) rc = pthread_create(&native, &attr, trampoline, record);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        heap_free(record);
        return std::unexpected(rc);
    }
    handle.native_ = uintptr_t(native);
    handle.id_ = id;  // the record belongs to the new thread now
    handle.valid_ = true;
    return handle;
}

int join_thread(ThreadHandle& handle) {
    if (!handle.valid_) return EINVAL;
    int rc = pthread_join(pthread_t(handle.native_), nullptr);
    handle.valid_ = false;
    return rc;
}

std::string error_text(int code) {
    char buffer[256];
    // The GNU form answers a pointer that may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text);
}

}  // namespace platform
