#pragma once
// Script threads: a named worker thread with an 8 MiB stack that owns one
// context object and does all its work as tasks, in first-in-first-out
// order, plus deadline-ordered cancellable timers. Other threads hand work
// over with JSThread<Ctx>::post and JSThread<Ctx>::schedule_timer.
//
// `Ctx` is what each task receives: the widget engine, the validator state,
// the host's thread-side state, or NoContext for the helper's own
// background threads.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/system/fatal.h"
#include "platform/system/sync.h"
#include "platform/system/thread.h"
#include "sandbox/js/task.h"
#include "sandbox/js/thread_core.h"

namespace sandbox::js {

inline constexpr uint32_t kScriptThreadStack = 8'388'608;

// The context of threads whose tasks need none.
struct NoContext {};

// The state shared by a thread, its handle, its posters and pending stop
// tasks. Typed by the context its tasks take.
template <class Ctx>
class JSThreadShared : public ThreadCore {};

// A one-shot start signal. The waiting side also returns when the sending
// side is dropped unsent (the thread died first).
class StartSignal {
  public:
    void send() {
        platform::LockGuard guard(lock_);
        sent_ = true;
        cond_.notify_all();
    }
    void wait() {
        platform::LockGuard guard(lock_);
        while (!sent_) cond_.wait(lock_);
    }

  private:
    platform::Lock lock_;
    platform::CondVar cond_;
    bool sent_ = false;
};

class StartSender {
  public:
    explicit StartSender(std::shared_ptr<StartSignal> signal) : signal_(std::move(signal)) {}
    StartSender(StartSender&&) = default;
    ~StartSender() { close(); }
    void send() {
        if (signal_) signal_->send();
    }
    void close() {
        if (signal_) {
            signal_->send();
            signal_.reset();
        }
    }

  private:
    std::shared_ptr<StartSignal> signal_;
};

// The text of a failed thread start: "JSThread " + name + ": " + the
// operating system's text for the error.
std::string spawn_failure_text(std::string_view name, int code);

// A task that sets the stop request of `core` when run.
Task make_stop_task(std::shared_ptr<ThreadCore> core);

template <class Ctx>
class JSThread {
  public:
    using Shared = JSThreadShared<Ctx>;
    using SharedRef = std::shared_ptr<Shared>;

    JSThread(JSThread&&) = default;
    JSThread& operator=(JSThread&&) = default;
    // A handle dropped without release leaves its thread running, detached.
    ~JSThread() = default;

    platform::ThreadId id() const { return id_; }
    const SharedRef& shared() const { return shared_; }

    // Starts a thread named `name` whose context is built on the thread by
    // `build(own id)`, right after the start signal. Answers once the thread
    // runs, or with the failure text; on failure nothing is left running and
    // `build` and everything it captured are destroyed.
    template <class Builder>
    static std::expected<JSThread, std::string> spawn(std::string_view name, Builder&& build);

    // Queues `task` (a Task, or a callable taking Ctx&). False once the
    // thread has exited; the task is then destroyed unrun.
    static bool post(const SharedRef& shared, Task task) { return shared->post(std::move(task)); }
    template <class F>
    static bool post(const SharedRef& shared, F&& f) {
        return shared->post(make_task<Ctx>(std::forward<F>(f)));
    }

    // A timer that runs `f` (a callable taking Ctx&) `delay` seconds from
    // now, unless cancelled first.
    template <class F>
    static std::shared_ptr<TimerCancel> schedule_timer(const SharedRef& shared, double delay,
                                                       F&& f) {
        return shared->schedule_timer(delay, make_task<Ctx>(std::forward<F>(f)));
    }

    static Task stop_task(SharedRef shared) { return make_stop_task(std::move(shared)); }

    // Stops the thread and waits for it to end, except when called on the
    // thread itself, which then finishes on its own.
    static void release(JSThread handle);

    static void run_loop(const SharedRef& shared, Ctx& ctx) { shared->run_loop(&ctx); }

  private:
    struct JoinCell {
        platform::Lock lock;
        std::optional<platform::ThreadHandle> handle;
    };

    template <class Builder>
    struct Launch {
        SharedRef shared;
        Builder build;
        StartSender start;
    };

    template <class Builder>
    static void thread_main(void* raw);

    JSThread(platform::ThreadId id, SharedRef shared, platform::ThreadHandle handle)
        : id_(id), shared_(std::move(shared)), join_(std::make_unique<JoinCell>()) {
        join_->handle.emplace(std::move(handle));
    }

    platform::ThreadId id_;
    SharedRef shared_;
    std::unique_ptr<JoinCell> join_;
};

template <class Ctx>
template <class Builder>
void JSThread<Ctx>::thread_main(void* raw) {
    std::unique_ptr<Launch<Builder>> launch(static_cast<Launch<Builder>*>(raw));
    try {
        launch->start.send();
        {
            Ctx ctx = launch->build(platform::current_thread_id());
            launch->shared->run_loop(&ctx);
        }
        launch->start.close();
        launch.reset();
    } catch (...) {
        platform::fast_fail(platform::kFastFailFatalAppExit);
    }
}

template <class Ctx>
template <class Builder>
std::expected<JSThread<Ctx>, std::string> JSThread<Ctx>::spawn(std::string_view name,
                                                               Builder&& build) {
    using B = std::decay_t<Builder>;
    auto shared = std::make_shared<Shared>();
    auto signal = std::make_shared<StartSignal>();
    auto* launch = new Launch<B>{shared, std::forward<Builder>(build), StartSender(signal)};
    std::string thread_name(name);
    auto started =
        platform::start_thread(thread_name.c_str(), kScriptThreadStack, &thread_main<B>, launch);
    if (!started) {
        delete launch;
        return std::unexpected(spawn_failure_text(name, started.error()));
    }
    signal->wait();
    platform::ThreadId id = started->id();
    return JSThread(id, std::move(shared), std::move(*started));
}

template <class Ctx>
void JSThread<Ctx>::release(JSThread handle) {
    post(handle.shared_, stop_task(handle.shared_));
    if (platform::current_thread_id() == handle.id_) return;  // the thread ends on its own
    std::optional<platform::ThreadHandle> os_handle;
    {
        platform::LockGuard guard(handle.join_->lock);
        os_handle = std::move(handle.join_->handle);
        handle.join_->handle.reset();
    }
    if (os_handle) {
        if (int rc = platform::join_thread(*os_handle); rc != 0)
            platform::fatal_stop("failed to join on thread: ", platform::error_text(rc));
    }
    handle.shared_.reset();
}

// The session flags of a sandbox thread as its engine sees them: a preview
// may not copy, query or pay; without queries there is no wallet either.
struct SessionFlags {
    bool preview = false;
    bool is_copy = false;
    bool can_query = false;
    bool background_query = false;
    bool wallet = false;
};
SessionFlags normalise_session_flags(SessionFlags flags);

}  // namespace sandbox::js
