#pragma once
// The parts of starting a thread that both systems share, for the two
// thread sources of this module only: identities, the start record that
// travels to the new thread, the test seam's refusal and the release of a
// handle that is dropped unjoined.
#include <cstddef>
#include <cstdint>

#include "platform/system/thread.h"

namespace platform::thread_start {

// A fresh identity; stops the process when they run out.
ThreadId issue_id();
// Sets the calling thread's identity; called first on a started thread.
void adopt_id(ThreadId id);

// The code a test's refusal hook answers for `name`, or 0.
int refusal(const char* name);

// The longest name either system's record carries.
constexpr size_t kNameCapacity = 63;

struct Record {
    void (*body)(void*);
    void* arg;
    ThreadId id;
    char name[kNameCapacity + 1];
};

// A record on the process heap with a fresh identity and `name` cut to
// `keep` bytes (at most kNameCapacity) between UTF-8 sequences; null when
// the heap is exhausted.
Record* make_record(const char* name, size_t keep, void (*body)(void*), void* arg);

// On the new thread: takes the record's copy, frees the record and adopts
// its identity.
Record take_record(void* raw);

// Lets the system reclaim a started thread that nobody will join (each
// system's thread source defines it).
void release_native(uintptr_t native);

}  // namespace platform::thread_start
