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

// Called once at a program's start, before its threads allocate. On Linux
// it fixes the C library's thresholds: blocks of 4 MB and more are mapped
// on their own and unmapped when freed, and each heap's free end is given
// back past 128 KB. Left alone, both rise after every large block freed
// (up to 32 and 64 MB), and a thread's heap then keeps that much at its
// end, where heap_give_back does not reach. Windows' process heap maps its
// large blocks itself: nothing to set there.
void heap_keep_lean();

// Hands the free pages the heap still holds back to the system (every
// thread's heap on Linux, where the C library keeps freed blocks for the
// next requests; the process heap's free blocks on Windows). For after a
// large release, such as a stopped widget's; it takes the heap's locks.
void heap_give_back();

}  // namespace platform
