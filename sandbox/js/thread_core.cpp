/*
 * Runs tasks and timers one at a time on the thread that calls run_loop, while other threads add
 * to them through post and schedule_timer. One lock guards the task ring, the timer map and the
 * stop and exit marks; the loop releases it while a callback runs. New work wakes the loop, which
 * then looks at everything again from the top. Once it ends, what is left is dropped and later
 * posts are refused.
 */
#include "sandbox/js/thread_core.h"

#include "platform/system/fatal.h"

namespace sandbox::js {

// Leaves the timer in the map; it goes when due, at a purge or at exit.
void cancel_timer(std::shared_ptr<TimerCancel> cancel) {
    if (cancel) cancel->set();
}

void TaskRing::push_back(Task task) {
    if (length_ == capacity_) {
        size_t capacity = capacity_ == 0 ? 8 : capacity_ * 2;
        auto storage = std::make_unique<Task[]>(capacity);
        // Unrolls the ring so that the oldest task lands in slot 0: with capacity 8 and head 3,
        // slots 3 to 7 are moved first, then 0 to 2.
        for (size_t i = 0; i < length_; ++i)
            storage[i] = std::move(storage_[(head_ + i) % capacity_]);
        storage_ = std::move(storage);
        capacity_ = capacity;
        head_ = 0;
    }
    storage_[(head_ + length_) % capacity_] = std::move(task);
    ++length_;
}

Task TaskRing::pop_front() {
    if (length_ == 0) platform::fatal_stop("sandbox::js::TaskRing::pop_front: the queue is empty");
    Task task = std::move(storage_[head_]);
    head_ = (head_ + 1) % capacity_;
    --length_;
    return task;
}

void TaskRing::clear() {
    while (length_ > 0) pop_front().reset();
    head_ = 0;
}

ThreadCore::~ThreadCore() {
    // A core whose loop never ran still owns its queued tasks and timers.
    platform::LockGuard guard(lock_);
    if (!exited_) exit_locked();
}

bool ThreadCore::post(Task task) {
    lock_.lock();
    if (exited_) {
        // Unlocks first, so that destructors of the captures run without the lock.
        lock_.unlock();
        task.reset();
        return false;
    }
    tasks_.push_back(std::move(task));
    lock_.unlock();
    wake_.notify_one();
    return true;
}

std::shared_ptr<TimerCancel> ThreadCore::schedule_timer(double delay, Task task) {
    auto cancel = std::make_shared<TimerCancel>();
    Instant now = clock_now();
    std::optional<Instant> deadline = add_duration(now, duration_from_seconds(delay));
    if (!deadline) platform::fatal_stop("overflow when adding duration to instant");

    lock_.lock();
    if (exited_) {
        cancel->set();
        lock_.unlock();
        task.reset();
        return cancel;
    }
    // Purges cancelled timers before inserting. The mark becomes twice the survivors, but at least
    // 64, so the full scan stays rare: 54 left give 108.
    if (timers_.size() >= compact_at_) {
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->second.cancel->cancelled())
                it = timers_.erase(it);
            else
                ++it;
        }
        size_t doubled = 2 * timers_.size();
        compact_at_ = doubled > 64 ? static_cast<uint32_t>(doubled) : 64;
    }
    uint64_t seq = next_seq_++;
    timers_.emplace(TimerKey{*deadline, seq}, Timer{cancel, std::move(task)});
    lock_.unlock();
    wake_.notify_one();
    return cancel;
}

// Does not wake the loop: as a stop task it runs on the loop's own thread, which checks the mark
// next.
void ThreadCore::request_stop() {
    platform::LockGuard guard(lock_);
    stop_requested_ = true;
}

void run_guarded(Task& task, void* ctx) {
    try {
        task.run(ctx);
    } catch (...) {
        platform::fast_fail(platform::kFastFailFatalAppExit);
    }
}

void ThreadCore::run_loop(void* ctx) {
    lock_.lock();
    for (;;) {
        if (stop_requested_) break;
        if (!tasks_.empty()) {
            Task task = tasks_.pop_front();
            lock_.unlock();
            run_guarded(task, ctx);
            lock_.lock();
            continue;
        }
        Instant now = clock_now();
        if (timers_.empty()) {
            wake_.wait(lock_);
            continue;
        }
        auto first = timers_.begin();
        if (first->first.deadline <= now) {
            Timer timer = std::move(first->second);
            timers_.erase(first);
            if (timer.cancel->cancelled()) continue;  // destroyed unrun, lock kept
            // Past this point a cancel has no effect on the callback.
            timer.cancel.reset();
            lock_.unlock();
            run_guarded(timer.callback, ctx);
            lock_.lock();
            continue;
        }
        // No value means no limit. An early or spurious wake-up only restarts the loop, which
        // reads the clock again.
        if (std::optional<uint32_t> millis = wait_millis(first->first.deadline, now))
            wake_.wait_for_ms(lock_, *millis);
        else
            wake_.wait(lock_);
    }
    exit_locked();
    lock_.unlock();
}

// Needs lock_ held, so that no post can slip in between the mark and the clearing.
void ThreadCore::exit_locked() {
    exited_ = true;
    for (auto& [key, timer] : timers_) timer.cancel->set();
    timers_.clear();
    tasks_.clear();
}

bool ThreadCore::exited() {
    platform::LockGuard guard(lock_);
    return exited_;
}

size_t ThreadCore::timer_count() {
    platform::LockGuard guard(lock_);
    return timers_.size();
}

uint32_t ThreadCore::compact_at() {
    platform::LockGuard guard(lock_);
    return compact_at_;
}

}  // namespace sandbox::js
