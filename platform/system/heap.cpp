/*
 * Wraps the C heap behind a replaceable hook that can refuse a request by its size, which callers
 * see as an ordinary null result. Freeing never consults the hook.
 */
#include "platform/system/heap.h"

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/system/seams.h"

namespace platform {
namespace {
std::atomic<seams::HeapRefusal> g_heap_refusal{nullptr};

bool refused(size_t size) {
    seams::HeapRefusal hook = g_heap_refusal.load(std::memory_order_acquire);
    return hook != nullptr && hook(size);
}
}  // namespace

void seams::set_heap_refusal(HeapRefusal hook) {
    // Release pairs with the acquire load in refused(), so a thread that sees the hook also sees
    // what was written before it was set.
    g_heap_refusal.store(hook, std::memory_order_release);
}

void* heap_alloc(size_t size) {
    if (refused(size)) return nullptr;
    // malloc(0) may return null, which would look like a failure; one byte avoids that.
    return std::malloc(size == 0 ? 1 : size);
}

void* heap_alloc_zeroed(size_t size) {
    if (refused(size)) return nullptr;
    return std::calloc(size == 0 ? 1 : size, 1);
}

void* heap_realloc(void* block, size_t size) {
    // A refusal leaves the old block untouched and still owned by the caller.
    if (refused(size)) return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void heap_free(void* block) {
    std::free(block);
}

void heap_keep_lean() {
#if defined(__GLIBC__)
    // Setting the threshold turns off its adjustment and the trim
    // threshold's with it, which keeps its default.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

void heap_give_back() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform
