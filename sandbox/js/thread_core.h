#pragma once
// The untyped core of a script thread: the task queue, the timers and the
// stop state under one lock, the condition variable the thread sleeps on,
// and the task loop. JSThread (js_thread.h) puts a typed face on it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/system/sync.h"
#include "sandbox/js/task.h"
#include "sandbox/js/time.h"

namespace sandbox::js {

// A timer's cancellation flag, shared by the scheduler's caller and the
// timer. Set means the timer must not run.
class TimerCancel {
  public:
    bool cancelled() const { return flag_.load(std::memory_order_relaxed); }
    void set() { flag_.store(true, std::memory_order_relaxed); }

  private:
    std::atomic<bool> flag_{false};
};

// Cancels a timer: sets its flag and drops the caller's reference. A timer
// that is becoming due at the same moment may still run once.
void cancel_timer(std::shared_ptr<TimerCancel> cancel);

// First-in-first-out ring buffer of tasks, doubling when full.
class TaskRing {
  public:
    TaskRing() = default;
    TaskRing(const TaskRing&) = delete;
    TaskRing& operator=(const TaskRing&) = delete;

    bool empty() const { return length_ == 0; }
    size_t size() const { return length_; }
    void push_back(Task task);
    Task pop_front();
    // Destroys every task unrun, in queue order, and leaves the ring empty.
    void clear();

  private:
    std::unique_ptr<Task[]> storage_;
    size_t capacity_ = 0;
    size_t head_ = 0;
    size_t length_ = 0;
};

class ThreadCore {
  public:
    ThreadCore() = default;
    ThreadCore(const ThreadCore&) = delete;
    ThreadCore& operator=(const ThreadCore&) = delete;
    ~ThreadCore();

    // Queues the task; false (and the task destroyed unrun) once the loop
    // has exited.
    bool post(Task task);
    // A timer `delay` seconds from now. After exit the answer is already
    // cancelled and the task is destroyed unrun.
    std::shared_ptr<TimerCancel> schedule_timer(double delay, Task task);
    // Sets the stop request; the loop leaves at its next turn.
    void request_stop();
    // Runs tasks and due timers with `ctx` until stopped, then discards
    // what is left.
    void run_loop(void* ctx);

    bool exited();
    size_t timer_count();
    uint32_t compact_at();

  private:
    struct TimerKey {
        Instant deadline;
        uint64_t seq;
        auto operator<=>(const TimerKey&) const = default;
    };
    struct Timer {
        std::shared_ptr<TimerCancel> cancel;
        Task callback;
    };

    void exit_locked();

    platform::Lock lock_;
    TaskRing tasks_;
    uint64_t next_seq_ = 0;
    std::map<TimerKey, Timer> timers_;
    uint32_t compact_at_ = 64;
    bool stop_requested_ = false;
    bool exited_ = false;
    platform::CondVar wake_;
};

// Runs a task or timer callback. An escaping exception ends the process at
// once: the thread never continues after a failed task.
void run_guarded(Task& task, void* ctx);

}  // namespace sandbox::js
