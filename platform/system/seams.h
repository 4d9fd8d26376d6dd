#pragma once
// Test-only seams: let a test drive operating-system services to failure.
// Production code never sets them; each hook is null (no interference) until
// a test installs one, and a test restores null when it is done.
#include <cstddef>

namespace platform::seams {

// Called before every process-heap request with the requested size; answering
// true makes that request fail as if the heap were exhausted.
using HeapRefusal = bool (*)(size_t size);
void set_heap_refusal(HeapRefusal hook);

// Called before every thread creation with the thread's name; a non-zero
// answer is the operating-system error code the creation then fails with.
using ThreadStartRefusal = int (*)(const char* name);
void set_thread_start_refusal(ThreadStartRefusal hook);

}  // namespace platform::seams
