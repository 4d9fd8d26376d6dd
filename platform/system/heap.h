#pragma once
// The process heap: plain blocks straight from the C library's allocator.
// Nothing here ever calls operator new, so the metered allocator and its
// per-thread bookkeeping can be built on it.
#include <cstddef>

namespace platform {

// Every answer is aligned to at least 8 bytes. Null means the heap refused.
void* heap_alloc(size_t size);
void* heap_alloc_zeroed(size_t size);
// Null leaves `block` as it was.
void* heap_realloc(void* block, size_t size);
void heap_free(void* block);

}  // namespace platform
