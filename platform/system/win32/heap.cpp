#include "platform/system/heap.h"

#include <windows.h>

#include <atomic>

#include "platform/system/seams.h"

namespace platform {
namespace {
std::atomic<seams::HeapRefusal> g_heap_refusal{nullptr};

bool refused(size_t size) {
    seams::HeapRefusal hook = g_heap_refusal.load(std::memory_order_acquire);
    return hook != nullptr && hook(size);
}

HANDLE process_heap() {
    static const HANDLE heap = GetProcessHeap();
    return heap;
}
}  // namespace

void seams::set_heap_refusal(HeapRefusal hook) {
    g_heap_refusal.store(hook, std::memory_order_release);
}

// The process heap aligns every block to 8 bytes on 32-bit Windows and to
// 16 on 64-bit.
void* heap_alloc(size_t size) {
    if (refused(size)) return nullptr;
    return HeapAlloc(process_heap(), 0, size == 0 ? 1 : size);
}

void* heap_alloc_zeroed(size_t size) {
    if (refused(size)) return nullptr;
    return HeapAlloc(process_heap(), HEAP_ZERO_MEMORY, size == 0 ? 1 : size);
}

void* heap_realloc(void* block, size_t size) {
    if (refused(size)) return nullptr;
    if (block == nullptr) return HeapAlloc(process_heap(), 0, size == 0 ? 1 : size);
    return HeapReAlloc(process_heap(), 0, block, size == 0 ? 1 : size);
}

void heap_free(void* block) {
    if (block != nullptr) HeapFree(process_heap(), 0, block);
}

// The process heap maps large blocks on their own and gives them back when
// they are freed; it has no thresholds to fix.
void heap_keep_lean() {}

// Blocks above the process heap's virtual-allocation threshold went back
// to the system when they were freed; HeapCompact coalesces the free
// blocks that are left.
void heap_give_back() {
    HeapCompact(process_heap(), 0);
}

}  // namespace platform
