/*
 * Runs a validator script in a context of its own on a dedicated thread and lets callers on other
 * threads use it as if it were synchronous. Each request is a closure posted to that thread, and
 * the caller blocks on a one-time reply until it has run or been dropped. The context and the
 * timing sink live in the thread's slot and are touched only by such closures, so they need no
 * lock; the first limit text is read directly by callers and has one. After stop, requests return
 * empty or zero values.
 */
#include "sandbox/engine/validator.h"

#include <condition_variable>

#include "sandbox/bundle_stamp/bundle_stamp.h"
#include "sandbox/engine/engine.h"

namespace sandbox::engine {

namespace {

// A reply of capacity one: the waiting side wakes on the value, or on the
// sender being dropped without one.
template <class T>
struct ReplyState {
    std::mutex lock;
    std::condition_variable cond;
    std::optional<T> value;
    // Set with or without a value, so it is what the waiter tests; an empty value by itself could
    // not tell a pending reply from a dropped one.
    bool closed = false;
};

template <class T>
class ReplySender {
  public:
    explicit ReplySender(std::shared_ptr<ReplyState<T>> s) : state_(std::move(s)) {}
    // A move leaves the source's pointer null, so destroying a moved-from sender does not close
    // the reply that its successor still owes.
    ReplySender(ReplySender&&) = default;
    ReplySender& operator=(ReplySender&&) = default;
    // If the closure holding the sender is destroyed without running, this wakes the waiter with
    // no value; otherwise it would block forever.
    ~ReplySender() { finish(std::nullopt); }
    void send(T value) { finish(std::move(value)); }

  private:
    void finish(std::optional<T> value) {
        // Only the first finish counts: it gives up the state, so the destructor after a send does
        // nothing.
        if (!state_) return;
        {
            std::lock_guard<std::mutex> g(state_->lock);
            if (value) state_->value = std::move(value);
            state_->closed = true;
        }
        state_->cond.notify_all();
        state_.reset();
    }
    std::shared_ptr<ReplyState<T>> state_;
};

template <class T>
std::optional<T> wait_reply(const std::shared_ptr<ReplyState<T>>& s) {
    std::unique_lock<std::mutex> g(s->lock);
    // Testing the flag under the lock covers a reply that came before the wait began, as well as
    // spurious wakeups.
    s->cond.wait(g, [&] { return s->closed; });
    return std::move(s->value);
}

// Must run on the validator's thread. No context, an error and a result that is not text all give
// an empty string; only the error is also reported.
std::string run_entry(ValidatorSlot& slot, const std::string& entry,
                      const std::vector<std::string>& arguments, const ValidatorDiag& diag) {
    if (!slot.context) return std::string();
    RunResult r = slot.context->call(entry, arguments);
    if (r.kind == RunResult::Kind::error) {
        if (diag) diag("validator-error", entry + ": " + r.text.value_or(std::string()));
        return std::string();
    }
    if (r.kind == RunResult::Kind::text && r.text) return *r.text;
    return std::string();
}

}  // namespace

std::expected<std::unique_ptr<Validator>, std::string> Validator::create(
    JsContextFactory contexts, std::shared_ptr<helper_ffi::HostPlatform> platform,
    const ValidatorBundles& bundles, std::string creation_text, ValidatorDiag diag) {
    std::unique_ptr<Validator> v(new Validator());
    v->platform_ = platform;
    v->diag_ = diag;
    v->limits_ = std::make_shared<ValidatorLimitRecord>();
    auto spawned =
        Thread::spawn("widget.validator", [](platform::ThreadId) { return ValidatorSlot{}; });
    if (!spawned) return std::unexpected(std::move(spawned.error()));
    // Stored before any setup, so that each later error return destroys the validator and with it
    // stops and releases the thread.
    v->thread_.emplace(std::move(*spawned));
    // The outer optional says whether a reply came at all, the inner one carries the failure text.
    // An inner empty value therefore means success.
    auto state = std::make_shared<ReplyState<std::optional<std::string>>>();
    bool posted =
        Thread::post(v->thread_->shared(), [reply = ReplySender<std::optional<std::string>>(state),
                                            contexts, platform, bundles, creation_text, diag,
                                            limits = v->limits_](ValidatorSlot& slot) mutable {
            auto made = contexts(kValidatorHeapLimit, platform);
            if (!made) return reply.send(made.error());
            std::unique_ptr<JsContext> ctx = std::move(*made);
            std::optional<std::string> failed = ctx->register_host_function(
                "__diag", [diag, limits](const std::vector<std::string>& args) {
                    std::string kind = args.size() > 0 ? args[0] : std::string();
                    std::string text = args.size() > 1 ? args[1] : std::string();
                    if (kind == "limit") {
                        // The lock guards against first_limit() on a caller's thread. It is
                        // released before the sink runs, so a sink may itself ask for the first
                        // limit.
                        std::lock_guard<std::mutex> g(limits->lock);
                        if (!limits->first_limit) limits->first_limit = text;
                    }
                    if (diag) diag(kind, text);
                    return HostReturn::undefined();
                });
            if (failed) return reply.send(*failed);
            // The first mismatch found ends the checks, so at most one is reported.
            std::optional<std::string> mismatch =
                bundle_stamp::check(bundles.sandbox, kSandboxBundleName);
            if (!mismatch) mismatch = bundle_stamp::check(bundles.validator, kValidatorBundleName);
            if (!mismatch && !bundles.renderer.empty())
                mismatch = bundle_stamp::check(bundles.renderer, kRendererBundleName);
            if (mismatch) {
                if (diag) diag("bundle-mismatch", *mismatch);
                // A mismatch still counts as a successful creation. The context is kept without
                // bundle or glue, so later calls end as reported errors and do not stop the caller
                // from having a validator.
                slot.context = std::move(ctx);
                return reply.send(std::nullopt);
            }
            // The bundle comes first, then the glue, then __v_create, each building on the one
            // before. A failure returns before the slot is filled, and the context is destroyed
            // here on its own thread.
            RunResult r = ctx->run_bundle(bundles.validator, kValidatorBundleName).result;
            if (r.kind == RunResult::Kind::error) return reply.send(r.text.value_or(std::string()));
            r = ctx->run_script(kValidatorGlue, false);
            if (r.kind == RunResult::Kind::error) return reply.send(r.text.value_or(std::string()));
            std::vector<std::string> args{creation_text};
            r = ctx->call("__v_create", args);
            if (r.kind == RunResult::Kind::error) return reply.send(r.text.value_or(std::string()));
            slot.context = std::move(ctx);
            reply.send(std::nullopt);
        });
    if (!posted) return std::unexpected(std::string("JSThread widget.validator: stopped"));
    std::optional<std::optional<std::string>> result = wait_reply(state);
    // The closure was accepted but dropped before it replied, which is treated like a thread that
    // refused it.
    if (!result) return std::unexpected(std::string("JSThread widget.validator: stopped"));
    if (*result) return std::unexpected(std::move(**result));
    return v;
}

Validator::~Validator() {
    stop();
}

std::string Validator::call(std::string_view entry, std::vector<std::string> arguments,
                            bool timed) {
    if (!thread_) return std::string();
    auto state = std::make_shared<ReplyState<std::string>>();
    bool posted = Thread::post(
        thread_->shared(), [reply = ReplySender<std::string>(state), name = std::string(entry),
                            arguments = std::move(arguments), diag = diag_, platform = platform_,
                            timed](ValidatorSlot& slot) mutable {
            if (!timed || !slot.timing_sink)
                return reply.send(run_entry(slot, name, arguments, diag));
            // Measures CPU time of the validator's thread, so time spent queued is left out. A
            // difference of 0.002 seconds is reported as 2 ms.
            double before = platform->thread_cpu_seconds();
            std::string answer = run_entry(slot, name, arguments, diag);
            double after = platform->thread_cpu_seconds();
            // Runs before the reply, so the figure has been delivered by the time call returns.
            if (slot.timing_sink) (*slot.timing_sink)((after - before) * 1000);
            reply.send(std::move(answer));
        });
    if (!posted) return std::string();
    return wait_reply(state).value_or(std::string());
}

int32_t Validator::node_count() {
    if (!thread_) return 0;
    auto state = std::make_shared<ReplyState<int32_t>>();
    bool posted = Thread::post(thread_->shared(),
                               [reply = ReplySender<int32_t>(state)](ValidatorSlot& slot) mutable {
                                   int32_t n = 0;
                                   if (slot.context) {
                                       RunResult r = slot.context->call("__v_nodeCount", {});
                                       // Unlike run_entry, this does not report a failure: a
                                       // result that is not a number leaves the count at zero.
                                       if (r.kind == RunResult::Kind::number) n = to_i32(r.number);
                                   }
                                   reply.send(n);
                               });
    if (!posted) return 0;
    return wait_reply(state).value_or(0);
}

void Validator::set_timing_sink(std::optional<TimingSink> sink) {
    if (!thread_) return;
    auto state = std::make_shared<ReplyState<bool>>();
    bool posted = Thread::post(
        thread_->shared(),
        [reply = ReplySender<bool>(state), sink = std::move(sink)](ValidatorSlot& slot) mutable {
            slot.timing_sink = std::move(sink);
            reply.send(true);
        });
    // Waiting makes the change complete on return: no earlier closure can still be using the old
    // sink, so whatever it referred to may go.
    if (posted) wait_reply(state);
}

std::optional<std::string> Validator::first_limit() {
    std::lock_guard<std::mutex> g(limits_->lock);
    return limits_->first_limit;
}

// A second call finds no thread and returns, so the destructor may follow an explicit stop.
void Validator::stop() {
    if (!thread_) return;
    auto state = std::make_shared<ReplyState<bool>>();
    bool posted = Thread::post(thread_->shared(),
                               [reply = ReplySender<bool>(state)](ValidatorSlot& slot) mutable {
                                   // Destroys the context on the thread that created it, which has
                                   // to happen before that thread is released below.
                                   slot.context.reset();
                                   reply.send(true);
                               });
    if (posted) wait_reply(state);
    Thread::release(std::move(*thread_));
    thread_.reset();
}

}  // namespace sandbox::engine
