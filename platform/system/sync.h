#pragma once
// Locks, condition variables and one-time initialisation. None of them
// allocates, so they may be used on the allocator's own paths.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// An exclusive lock.
class Lock {
  public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    friend class CondVar;
    std::mutex mutex_;
};

// Holds a Lock for its scope.
class LockGuard {
  public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    Lock& lock_;
};

// A condition variable used with a Lock that the caller holds.
class CondVar {
  public:
    CondVar() = default;
    CondVar(const CondVar&) = delete;
    CondVar& operator=(const CondVar&) = delete;

    // Releases `lock` while waiting and holds it again on return.
    void wait(Lock& lock);
    // The same with a limit in milliseconds; answers false when the limit
    // passed. Early and spurious wake-ups are possible with either.
    bool wait_for_ms(Lock& lock, uint32_t millis);
    void notify_one() { cond_.notify_one(); }
    void notify_all() { cond_.notify_all(); }

  private:
    std::condition_variable cond_;
};

// One-time initialisation: the first caller runs `init(arg)`; concurrent
// callers wait until it has finished; later callers return at once.
class OnceFlag {
  public:
    OnceFlag() = default;
    OnceFlag(const OnceFlag&) = delete;
    OnceFlag& operator=(const OnceFlag&) = delete;

    void call(void (*init)(void*), void* arg) { std::call_once(flag_, init, arg); }

  private:
    std::once_flag flag_;
};

}  // namespace platform
