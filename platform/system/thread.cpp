/*
 * Starts and joins threads through pthreads. start_thread packs name, body, argument and identity
 * into a heap record, and the trampoline unpacks it on the new thread before running the body.
 * Ownership of the record passes with a successful pthread_create; until then each failure path
 * frees it here.
 */
#include "platform/system/thread.h"

#include <pthread.h>
#include <string.h>

#include <cerrno>

#include "platform/system/heap.h"
#include "platform/system/thread_start.h"

namespace platform {
namespace {

// A handle stores the pthread_t as a uintptr_t and casts it back to join or detach.
static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

// Linux keeps 15 bytes of a thread's name.
constexpr size_t kNameBytes = 15;

void* trampoline(void* raw) {
    // Comes first: it frees the heap record and sets the identity, so the body already sees its
    // own id.
    const thread_start::Record record = thread_start::take_record(raw);
    pthread_setname_np(pthread_self(), record.name);
    record.body(record.arg);
    return nullptr;
}

}  // namespace

void thread_start::release_native(uintptr_t native) {
    pthread_detach(pthread_t(native));
}

std::expected<ThreadHandle, int> start_thread(const char* name, uint32_t stack_reserve,
                                              void (*body)(void*), void* arg) {
    if (int code = thread_start::refusal(name); code != 0) return std::unexpected(code);
    thread_start::Record* record = thread_start::make_record(name, kNameBytes, body, arg);
    if (record == nullptr) return std::unexpected(ENOMEM);
    // Copied now, because the new thread may free the record before pthread_create even returns.
    const ThreadId id = record->id;

    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) {
        heap_free(record);
        return std::unexpected(rc);
    }
    // A size below the system's minimum fails here, and the creation is then skipped.
    int rc = pthread_attr_setstacksize(&attr, stack_reserve);
    pthread_t native{};
    if (rc == 0) rc = pthread_create(&native, &attr, trampoline, record);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        heap_free(record);
        return std::unexpected(rc);
    }
    ThreadHandle handle;
    handle.native_ = uintptr_t(native);
    handle.id_ = id;  // the record belongs to the new thread now
    handle.valid_ = true;
    return handle;
}

int join_thread(ThreadHandle& handle) {
    if (!handle.valid_) return EINVAL;
    int rc = pthread_join(pthread_t(handle.native_), nullptr);
    // Cleared even if the join failed, so the destructor will not detach and a second call answers
    // EINVAL.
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
