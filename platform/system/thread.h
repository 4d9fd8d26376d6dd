#pragma once
// Threads with a name and a stack reservation, joining, and thread identity.
#include <cstdint>
#include <expected>
#include <string>

namespace platform {

// Identity of a thread, unique for the life of the process; never 0.
using ThreadId = uint64_t;

// The calling thread's identity. Threads started by start_thread carry the
// identity their handle reports; any other thread gets one on first use.
ThreadId current_thread_id();

// A started thread that has been neither joined nor detached. Move-only;
// a handle that is dropped without join_thread detaches the thread.
class ThreadHandle {
  public:
    ThreadHandle() = default;
    ThreadHandle(ThreadHandle&& other) noexcept;
    ThreadHandle& operator=(ThreadHandle&& other) noexcept;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    ~ThreadHandle();

    bool valid() const { return valid_; }
    ThreadId id() const { return id_; }

  private:
    friend std::expected<ThreadHandle, int> start_thread(const char*, uint32_t, void (*)(void*),
                                                         void*);
    friend int join_thread(ThreadHandle&);
    uintptr_t native_ = 0;  // the system's thread handle
    ThreadId id_ = 0;
    bool valid_ = false;
};

// Starts `body(arg)` on a new thread whose stack reserves `stack_reserve`
// bytes (reserved, committed as it is used) and whose operating-system name
// is `name`, cut to what the system keeps (15 bytes on Linux; Windows keeps
// it whole). Answers the
// handle or the operating-system error code.
std::expected<ThreadHandle, int> start_thread(const char* name, uint32_t stack_reserve,
                                              void (*body)(void*), void* arg);

// Waits for the thread to end and closes the handle. Answers 0 or the
// operating-system error code of the wait. Must not be called for the
// calling thread itself.
int join_thread(ThreadHandle& handle);

// The operating system's text for an error code.
std::string error_text(int code);

}  // namespace platform
