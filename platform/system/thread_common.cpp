/*
 * Holds what starting a thread needs on either system: the identity counter, the refusal hook, the
 * start record and the handle's moves. The starting thread calls refusal and make_record; the new
 * thread calls take_record, which adopts the identity issued for it. A handle's valid_ flag marks
 * who must still join or release the thread.
 */
#include <atomic>
#include <cstring>

#include "platform/system/fatal.h"
#include "platform/system/heap.h"
#include "platform/system/seams.h"
#include "platform/system/thread_start.h"

namespace platform {
namespace {

std::atomic<uint64_t> g_next_thread_id{1};
std::atomic<seams::ThreadStartRefusal> g_start_refusal{nullptr};
// 0 means that no identity has been adopted or issued yet.
thread_local ThreadId t_thread_id = 0;

// Writes up to keep + 1 bytes to `out`. If the first byte dropped continues a UTF-8 sequence, the
// cut moves back to that sequence's start: with keep 15 and a two-byte character at bytes 14 and
// 15, n goes from 15 to 14.
void cut_name(const char* name, size_t keep, char* out) {
    size_t n = strnlen(name, keep + 1);
    if (n > keep) {
        n = keep;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    }
    memcpy(out, name, n);
    out[n] = '\0';
}

}  // namespace

namespace thread_start {

ThreadId issue_id() {
    // Relaxed is enough, as only uniqueness matters; 0 comes up only once the counter has wrapped.
    uint64_t id = g_next_thread_id.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) fatal_stop("platform::issue_thread_id: thread identities exhausted");
    return id;
}

void adopt_id(ThreadId id) {
    t_thread_id = id;
}

int refusal(const char* name) {
    seams::ThreadStartRefusal hook = g_start_refusal.load(std::memory_order_acquire);
    return hook != nullptr ? hook(name) : 0;
}

Record* make_record(const char* name, size_t keep, void (*body)(void*), void* arg) {
    auto* record = static_cast<Record*>(heap_alloc(sizeof(Record)));
    if (record == nullptr) return nullptr;
    record->body = body;
    record->arg = arg;
    record->id = issue_id();
    cut_name(name, keep < kNameCapacity ? keep : kNameCapacity, record->name);
    return record;
}

Record take_record(void* raw) {
    // Copied out before the free, so the body can run for long without holding heap memory.
    Record record = *static_cast<Record*>(raw);
    heap_free(raw);
    adopt_id(record.id);
    return record;
}

}  // namespace thread_start

void seams::set_thread_start_refusal(ThreadStartRefusal hook) {
    g_start_refusal.store(hook, std::memory_order_release);
}

ThreadId current_thread_id() {
    if (t_thread_id == 0) t_thread_id = thread_start::issue_id();
    return t_thread_id;
}

ThreadHandle::ThreadHandle(ThreadHandle&& other) noexcept
    : native_(other.native_), id_(other.id_), valid_(other.valid_) {
    // Leaves one owner, so the thread is not released twice.
    other.valid_ = false;
}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        // The thread held until now would have no handle left, so it is released first.
        if (valid_) thread_start::release_native(native_);
        native_ = other.native_;
        id_ = other.id_;
        valid_ = other.valid_;
        other.valid_ = false;
    }
    return *this;
}

ThreadHandle::~ThreadHandle() {
    if (valid_) thread_start::release_native(native_);
}

}  // namespace platform
