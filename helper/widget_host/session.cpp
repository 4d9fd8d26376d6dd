// The end of a hosted session and the renderer's timed requests.
#include <utility>

#include "helper/widget_host/served.h"

namespace helper {

namespace {

// A one-shot completion signal; the sending end signals when it is
// destroyed unsent (its task never ran).
struct Completion {
    platform::Lock lock;
    platform::CondVar cond;
    bool done = false;
    void signal() {
        platform::LockGuard g(lock);
        done = true;
        cond.notify_all();
    }
    // The flag is tested under the lock, so a signal that came before the wait is not lost, and a
    // spurious wakeup just waits again.
    void wait() {
        platform::LockGuard g(lock);
        while (!done) cond.wait(lock);
    }
};

struct CompletionSender {
    std::shared_ptr<Completion> completion;
    explicit CompletionSender(std::shared_ptr<Completion> c) : completion(std::move(c)) {}
    // Moving leaves the source with a null completion, so a moved-from sender does not signal when
    // it is destroyed; the last holder does.
    CompletionSender(CompletionSender&&) noexcept = default;
    ~CompletionSender() { send(); }
    void send() {
        // The exchange empties the sender first, so the destructor does not signal again after an
        // explicit send.
        if (completion) std::exchange(completion, nullptr)->signal();
    }
};

}  // namespace

ServedSession::ServedSession(HostThread host_thread, std::shared_ptr<ServedState> state,
                             std::shared_ptr<void> extra)
    : host_thread_(std::move(host_thread)), extra_(std::move(extra)), state_(std::move(state)) {}

ServedSession::~ServedSession() {
    end();
}

void served::close_task(ServedContext& context, std::function<void()> done) {
    // The sink is closed and the flag set before done runs, so whoever waits for done finds both
    // finished.
    if (context.renderer_sink) context.renderer_sink->close();
    context.closing = true;
    if (done) done();
}

void ServedSession::end() {
    // The exchange picks one caller to do the shutdown. If dead was already set, the steps inside
    // are skipped and the handles below are still released.
    if (!state_->dead.exchange(true)) {
        // The close task waits for whatever the host thread runs now.
        state_->cut_renderer_short();
        // Comes before the wait further down, so a pending query gets its dead answer while the
        // host thread may still be busy.
        state_->deliver_answer(kDeadAnswer, std::nullopt);
        if (std::shared_ptr<EngineHandle> engine = state_->engine()) engine->terminate();
        // Shared between this call and the task, because on the host thread this call returns
        // without waiting and the task signals later.
        auto completion = std::make_shared<Completion>();
        bool posted = HostThread::post(
            state_->host_queue, [sender = CompletionSender(completion)](HostCell& cell) mutable {
                if (!cell.context) return;  // the sender signals as it goes
                served::close_task(*cell.context, [&sender] { sender.send(); });
            });
        // On the host thread itself the task cannot run before this returns.
        if (posted && platform::current_thread_id() != state_->host_thread) completion->wait();
    }
    // Dropping the engine's last handle stops its thread and waits for it.
    state_->take_engine().reset();
    if (host_thread_) {
        HostThread::release(std::move(*host_thread_));
        host_thread_.reset();
    }
    extra_.reset();
    state_.reset();
}

// ----- TimedTransport

RendererTime TransportTiming::read() {
    platform::LockGuard g(timing_lock);
    double now = clock();
    // A call still in progress counts up to now: with blocked at 2.0, start at 10.0 and the clock
    // at 10.5, the result is 2.5.
    return RendererTime{now, blocked + (pending ? now - start : 0.0), pending};
}

TimedTransport::TimedTransport(std::shared_ptr<RuntimeLink> link, ServedClock clock)
    : timing_(std::make_shared<TransportTiming>()) {
    timing_->link = std::move(link);
    timing_->clock = std::move(clock);
}

void TimedTransport::send_binary(std::string bytes) {
    if (timing_->closed.load()) return;
    timing_->link->hosted_send(bytes);
}

// Returns nullopt when the transport is closed. Only calls made on the owner's thread are timed;
// other threads' calls go through without touching blocked.
std::optional<std::string> TimedTransport::request(std::string bytes) {
    TransportTiming& t = *timing_;
    if (t.closed.load()) return std::nullopt;
    bool timed = false;
    {
        platform::LockGuard g(t.timing_lock);
        if (t.owner && *t.owner == platform::current_thread_id()) {
            t.pending = true;
            // The clock starts before call_lock is taken, so time spent waiting for another
            // thread's call counts as blocked too.
            t.start = t.clock();
            timed = true;
        }
    }
    std::optional<std::string> answer;
    {
        platform::LockGuard g(t.call_lock);
        // Checked again because the transport may have been closed while this thread waited for
        // call_lock. timing_lock is not held here, so read() can run during the request.
        if (!t.closed.load()) answer = t.link->hosted_request(bytes);
    }
    finish_call(t, timed);
    return answer;
}

void TimedTransport::finish_call(TransportTiming& t, bool timed) {
    if (!timed) return;
    std::shared_ptr<const std::function<void()>> hook;
    {
        platform::LockGuard g(t.timing_lock);
        if (t.pending) {
            t.pending = false;
            // A call from 10.0 to 10.75 adds 0.75 to blocked.
            t.blocked += t.clock() - t.start;
        }
        // The owner may have been changed or cleared during the call; the time is still added, but
        // the hook is skipped. Counting the hook under the same lock as this check means
        // clear_owner either prevents it or waits for it.
        if (!t.owner || *t.owner != platform::current_thread_id()) return;
        ++t.hooks_running;
        hook = t.after_call;
    }
    // Runs without timing_lock, so the hook itself may read the timing. The second test covers an
    // empty function, which set_owner wraps like any other.
    if (hook && *hook) (*hook)();
    {
        platform::LockGuard g(t.timing_lock);
        --t.hooks_running;
    }
    t.waiters.notify_all();
}

void TimedTransport::set_binary_entry(glue::BinaryEntry entry) {
    // Receives the former entry, so that it is destroyed after sink_lock_ is released.
    glue::BinaryEntry old;
    {
        platform::LockGuard g(sink_lock_);
        old = std::exchange(entry_, std::move(entry));
    }
}

glue::BinaryEntry TimedTransport::binary_entry() {
    platform::LockGuard g(sink_lock_);
    return entry_;
}

void TimedTransport::set_sink(std::shared_ptr<glue::HostMessageSink> sink) {
    std::shared_ptr<glue::HostMessageSink> old;
    {
        platform::LockGuard g(sink_lock_);
        old = std::exchange(sink_, std::move(sink));
    }
}

std::shared_ptr<glue::HostMessageSink> TimedTransport::sink() {
    platform::LockGuard g(sink_lock_);
    return sink_;
}

void TimedTransport::set_owner(platform::ThreadId owner, std::function<void()> after_call) {
    // Built before locking; after the swap it holds the former hook, which is released once the
    // guard is gone.
    auto hook = std::make_shared<const std::function<void()>>(std::move(after_call));
    platform::LockGuard g(timing_->timing_lock);
    timing_->owner = owner;
    hook.swap(timing_->after_call);
}

// Resets the owner first, so no further hook can start, then waits for those running. After it
// returns no hook is running. It must not be called from inside the hook, which would then wait
// for itself.
void TimedTransport::clear_owner() {
    std::shared_ptr<const std::function<void()>> hook;
    {
        platform::LockGuard g(timing_->timing_lock);
        timing_->owner.reset();
        while (timing_->hooks_running > 0) timing_->waiters.wait(timing_->timing_lock);
        hook = std::exchange(timing_->after_call, nullptr);
    }
}

}  // namespace helper
