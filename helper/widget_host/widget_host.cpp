// The hosted runtime: its gate, its open and close, and the build of one
// hosted widget with its host, validator and engine threads.
#include "helper/widget_host/widget_host.h"

#include <utility>

#include "helper/widget_host/host_lines.h"

namespace helper {

namespace {

constexpr std::string_view kNoRuntime = "ERROR no runtime";
constexpr std::string_view kBuildFailed = "the widget could not be built in the engine process: ";
constexpr std::string_view kNoRenderer = "WidgetHost: the renderer factory returned nothing";

}  // namespace

// The map is swapped out under the lock and the completions run after it, so a completion that
// takes the same lock again cannot deadlock. Either this function or answer removes an entry, and
// whoever removes it completes it, so no request is completed twice. A second call finds an empty
// map and does nothing more.
void close_requests(EngineSlot& requests) {
    std::map<uint64_t, RequestCompletion> waiting;
    {
        platform::LockGuard guard(requests.lock);
        requests.closed = true;
        waiting.swap(requests.requests);
    }
    for (auto& [id, done] : waiting)
        if (done) done(RequestResult{true, RequestOutcome{}});
}

// The returned lambda is not mutable: the captured context factory and platform stay in place
// after a call, so one factory can serve many widgets.
ValidatorFactory make_validator_factory(sandbox::engine::JsContextFactory contexts,
                                        std::shared_ptr<helper_ffi::HostPlatform> platform) {
    return [contexts = std::move(contexts), platform = std::move(platform)](
               std::string_view scheme, const BundleStamps& stamps,
               sandbox::engine::ValidatorDiag diag)
               -> std::expected<std::shared_ptr<sandbox::engine::Validator>, std::string> {
        auto made = sandbox::engine::Validator::create(
            contexts, platform,
            sandbox::engine::ValidatorBundles{stamps.sandbox_bundle, stamps.validator_stamp,
                                              stamps.renderer_stamp},
            std::string(scheme), std::move(diag));
        if (!made) return std::unexpected(std::move(made.error()));
        return std::shared_ptr<sandbox::engine::Validator>(std::move(*made));
    };
}

HostingFactory make_hosting_factory(HostingSetup setup) {
    // Every runtime the factory makes shares this one const setup and keeps it alive, even when
    // the factory itself is gone.
    auto shared = std::make_shared<const HostingSetup>(std::move(setup));
    return [shared](std::shared_ptr<RuntimeLink> link, std::shared_ptr<const BundleStamps> stamps) {
        return std::make_shared<HostedRuntime>(std::move(link), std::move(stamps), shared);
    };
}

// ----- HostedRuntime

HostedRuntime::HostedRuntime(std::shared_ptr<RuntimeLink> link,
                             std::shared_ptr<const BundleStamps> stamps,
                             std::shared_ptr<const HostingSetup> setup)
    : link_(std::move(link)),
      stamps_(std::move(stamps)),
      setup_(std::move(setup)),
      requests_(std::make_shared<EngineSlot>()),
      pending_(std::make_shared<PendingRecord>()) {
    // The clock captures the platform, not the runtime, so a transport that outlives the runtime
    // can still read the time.
    transport_ = std::make_shared<TimedTransport>(
        link_, [platform = setup_->platform] { return platform->steady_seconds(); });
}

// close() returns at once if it has already run, but the session is still in the record then,
// because close() only copies the pointer. It is moved out under the lock and released after it,
// so that ending a session never happens with the record locked. The transport's owner hook goes
// last, once this runtime has let go of the session.
HostedRuntime::~HostedRuntime() {
    close();
    std::shared_ptr<ServedSession> session;
    {
        platform::LockGuard guard(pending_->lock);
        session = std::move(pending_->session);
    }
    session.reset();
    transport_->clear_owner();
}

// A call has three ways to go: dropped when the runtime is closed (or stopped, if check_stopped is
// set), run at once on the caller's thread when the session exists, or queued. It runs outside the
// lock, so a slow call does not hold up other callers, and one that comes back to the gate does
// not deadlock.
void HostedRuntime::gate(QueuedCall call, bool check_stopped) {
    std::shared_ptr<ServedSession> session;
    {
        platform::LockGuard guard(pending_->lock);
        if (pending_->closed || (check_stopped && pending_->stopped)) {
            // dropped below, after the lock
        } else if (pending_->session) {
            // This copy keeps the session alive during the call, even if another thread destroys
            // its other owners meanwhile.
            session = pending_->session;
        } else {
            // No call can be lost between queue and session: open stores the session and takes the
            // queue under one hold of this lock, so a call is either in the queue that open takes
            // or finds the session.
            pending_->calls.push_back(std::move(call));
            return;
        }
    }
    if (session) call(session);
}

void HostedRuntime::open(std::string name, SessionConfig config, OpenOptions options) {
    {
        platform::LockGuard guard(pending_->lock);
        if (pending_->closed || pending_->started) return;
        // Set before the build and never cleared, so a failed build is not tried again.
        pending_->started = true;
    }
    // The build runs without the lock, so calls can go on queueing and close can come in while it
    // lasts.
    auto built = WidgetHost::start(*this, std::move(name), config, options);
    if (!built) {
        std::vector<QueuedCall> dropped;
        {
            platform::LockGuard guard(pending_->lock);
            // With closed set here, a later close() returns early, which is why this branch closes
            // the transport and completes the waiting requests itself.
            pending_->closed = true;
            dropped.swap(pending_->calls);
        }
        dropped.clear();
        transport_->close();
        close_requests(*requests_);
        // The client gets the prefix and the cause in one text. With an empty engine factory it
        // reads "the widget could not be built in the engine process: no widget engine is built
        // into this helper".
        link_->end(std::string(kBuildFailed) + built.error());
        return;
    }
    std::shared_ptr<ServedSession> session = std::move(*built);
    std::vector<QueuedCall> calls;
    bool closed = false;
    {
        platform::LockGuard guard(pending_->lock);
        // Stored even when close came during the build: the destructor takes the session from here
        // to release it.
        pending_->session = session;
        calls.swap(pending_->calls);
        closed = pending_->closed;
    }
    if (closed) return;  // the calls are destroyed unrun
    // The held calls run in order of arrival and before the announcement, so host-thread work they
    // post is queued ahead of it.
    for (QueuedCall& call : calls) call(session);
    calls.clear();
    const std::shared_ptr<ServedState>& state = session->state();
    // On the host thread itself the announcement runs directly; from elsewhere it is posted with a
    // strong pointer to the state, which stays alive until the task has run. Both ways skip it
    // when there is no context.
    if (platform::current_thread_id() == state->host_thread) {
        if (ServedContext* context = served::current_context()) served::announce(*context, *state);
        return;
    }
    HostThread::post(state->host_queue, [s = state](HostCell& cell) {
        if (cell.context) served::announce(*cell.context, *s);
    });
}

void HostedRuntime::set_theme(HostTheme theme) {
    // The lambda moves its captured theme out, so it may run only once. The gate keeps to that: a
    // call is run once or destroyed.
    gate(
        [t = std::move(theme)](const std::shared_ptr<ServedSession>& s) mutable {
            served::set_theme(*s, std::move(t));
        },
        true);
}

void HostedRuntime::set_content_safe_area(ContentSafeArea area) {
    gate([area](
             const std::shared_ptr<ServedSession>& s) { served::set_content_safe_area(*s, area); },
         true);
}

void HostedRuntime::set_safe_area(SafeArea area) {
    gate([area](const std::shared_ptr<ServedSession>& s) { served::set_safe_area(*s, area); },
         true);
}

void HostedRuntime::set_viewport_height(double height) {
    gate([height](
             const std::shared_ptr<ServedSession>& s) { served::set_viewport_height(*s, height); },
         true);
}

void HostedRuntime::set_data(DataTexts data) {
    gate(
        [d = std::move(data)](const std::shared_ptr<ServedSession>& s) mutable {
            served::set_data(*s, std::move(d));
        },
        true);
}

void HostedRuntime::set_visible(bool visible) {
    gate([visible](const std::shared_ptr<ServedSession>& s) { served::set_visible(*s, visible); },
         true);
}

void HostedRuntime::post_message(std::string text) {
    gate(
        [t = std::move(text)](const std::shared_ptr<ServedSession>& s) mutable {
            served::post_message(*s, std::move(t));
        },
        true);
}

// The renderer's work runs on the host thread, never on the pipe's reader:
// its requests to the client wait for answers that the reader brings.
void HostedRuntime::renderer_message(std::string text) {
    gate(
        [t = std::move(text),
         transport = transport_](const std::shared_ptr<ServedSession>& s) mutable {
            // The task holds the session weakly, so a message waiting in the host queue does not
            // prolong the session, and it is dropped if the session has ended by then. The gate is
            // passed with check_stopped false, so messages still get through after the widget
            // ended by itself.
            served::on_host_thread(s->state(), [t = std::move(t), transport,
                                                session = std::weak_ptr<ServedSession>(s)](
                                                   ServedContext&, ServedState&) mutable {
                if (std::shared_ptr<ServedSession> live = session.lock())
                    served::renderer_message(*live, *transport, std::move(t));
            });
        },
        false);
}

// An id that is unknown, already answered or already closed is ignored. The completion is taken
// out under the lock and run after it; the false in its result tells an answer from the closed
// result that close_requests gives.
void HostedRuntime::answer(uint64_t request_id, RequestOutcome outcome) {
    RequestCompletion done;
    {
        platform::LockGuard guard(requests_->lock);
        auto it = requests_->requests.find(request_id);
        if (it != requests_->requests.end()) {
            done = std::move(it->second);
            requests_->requests.erase(it);
        }
    }
    if (done) done(RequestResult{false, std::move(outcome)});
}

// Unlike the gated operations, a query is never held: before the build is done, after the close or
// after the widget's own end it returns the "ERROR no runtime" text at once. The lock is released
// before the query runs, since that may wait for the host thread.
std::string HostedRuntime::query(std::string_view text) {
    std::shared_ptr<ServedSession> session;
    {
        platform::LockGuard guard(pending_->lock);
        if (!pending_->closed && !pending_->stopped) session = pending_->session;
    }
    if (!session) return std::string(kNoRuntime);
    return served::query(*session, text);
}

void HostedRuntime::close() {
    std::vector<QueuedCall> dropped;
    std::shared_ptr<ServedSession> session;
    {
        platform::LockGuard guard(pending_->lock);
        if (pending_->closed) return;
        pending_->closed = true;
        dropped.swap(pending_->calls);
        // Copied, not moved, so the session lives on until the destructor. It is null when the
        // close comes before the build is done.
        session = pending_->session;
    }
    dropped.clear();
    transport_->close();
    // The renderer holds the transport as its port: let go of its sink here
    // so that neither keeps the other.
    transport_->set_sink(nullptr);
    close_requests(*requests_);
    if (session) {
        // What the renderer draws or lays out now is of no use: it stops at
        // once, and so does the work queued behind it. The session's end
        // comes later, once a query of the widget still waiting for the host
        // thread has had its answer, and that waits for this work.
        session->state()->cut_renderer_short();
        if (std::shared_ptr<EngineHandle> engine = session->state()->engine()) engine->terminate();
    }
}

// ----- the build

std::expected<std::shared_ptr<ServedSession>, std::string> WidgetHost::start(
    HostedRuntime& runtime, std::string name, const SessionConfig& config,
    const OpenOptions& options) {
    // The host thread comes first, then the state, validator, renderer and engine, and only then
    // are they linked. Each failure returns its text and leaves the clean-up to the destructors of
    // the locals.
    const HostingSetup& setup = *runtime.setup();
    const std::shared_ptr<RuntimeLink>& link = runtime.link();
    std::shared_ptr<TimedTransport> transport = runtime.transport();
    std::shared_ptr<helper_ffi::HostPlatform> platform = setup.platform;
    LinkCallbacks callbacks = served::make_link_callbacks(link);
    std::shared_ptr<EngineHost> ordinary = make_runtime_engine_host(link, runtime.requests());
    std::shared_ptr<JsonRequestHandle> json_requests = make_json_requests(link);
    // The record holds the session, which leads through the state to the engine and its host. A
    // strong pointer from that host back to the record would close a cycle.
    std::weak_ptr<PendingRecord> weak_pending = runtime.pending();

    // Only the exact text "dark" selects dark; "Dark" or an empty scheme gives "light".
    std::string scheme = options.theme.color_scheme == "dark" ? "dark" : "light";

    auto host = served::spawn_host_thread(ServedContext::create(options.theme, config));
    if (!host) return std::unexpected(std::move(host.error()));
    HostThread host_thread = std::move(*host);
    // Every failure below releases what was built, in reverse order.
    struct Unwind {
        std::optional<HostThread>* thread;
        // Runs before owned_thread is destroyed, because unwind is declared after it, and after
        // the later locals such as the state, validator and engine are gone. An empty optional
        // means that the thread has a new owner and is left alone.
        ~Unwind() {
            if (*thread) HostThread::release(std::move(**thread));
        }
    };
    std::optional<HostThread> owned_thread(std::move(host_thread));
    Unwind unwind{&owned_thread};

    ServedClock clock = [platform] { return platform->steady_seconds(); };
    auto state = std::make_shared<ServedState>(clock, owned_thread->id(), owned_thread->shared(),
                                               platform->steady_seconds());
    // The state is handed the validator and the engine, whose callbacks lead back to it, so those
    // callbacks get this weak pointer.
    std::weak_ptr<ServedState> weak_state = state;
    state->link_callbacks = std::move(callbacks);
    // What the client hears of the session's progress, before any thread
    // can reach the state: the renderer's ready (kind 99), the answer to
    // the viewport query (kind 100), each new node count (kind 101) and
    // every recorded diagnostic (kind 76).
    state->ready_notifier = state->link_callbacks.kind99;
    state->viewport_answer_notifier = state->link_callbacks.kind100;
    state->node_count_notifier = [send = state->link_callbacks.kind101](int32_t count) {
        send(count);
    };
    state->status.listener = state->link_callbacks.kind76;
    // The observer and the reader are in place before any thread can
    // reach the state.
    if (options.validated_ops)
        state->operation_observer = [link](std::string_view batch) { link->validated_ops(batch); };
    state->renderer_time = [timing = transport->timing()] { return timing->read(); };

    // Calling an empty std::function would throw; the check turns that into a failure text.
    if (!setup.validator_factory)
        return std::unexpected(std::string("WidgetHost: no validator is built into this helper"));
    auto made_validator =
        setup.validator_factory(scheme, *runtime.stamps(), served::validator_diag(weak_state));
    if (!made_validator) return std::unexpected(std::move(made_validator.error()));
    std::shared_ptr<sandbox::engine::Validator> validator = std::move(*made_validator);

    std::shared_ptr<glue::HostMessageSink> sink;
    if (setup.renderer_factory) {
        auto made =
            setup.renderer_factory(*runtime.stamps(), scheme, config.inner_width, transport);
        if (!made) return std::unexpected(std::move(made.error()));
        sink = std::move(*made);
    }

    if (!setup.engine_factory)
        return std::unexpected(std::string("no widget engine is built into this helper"));
    auto started = setup.engine_factory(
        EngineStart{config, std::move(name), runtime.stamps(), json_requests, platform});
    if (!started) return std::unexpected(std::move(started.error()));
    std::shared_ptr<EngineHandle> engine = std::move(*started);

    // Read after the engine factory returns, so the time spent building is not counted.
    state->start.store(platform->steady_seconds());
    // An empty renderer factory and one that returned a null sink both end here. The check follows
    // the engine's start, so a missing or failing engine is reported first.
    if (!sink) return std::unexpected(std::string(kNoRenderer));

    // Any policy other than exactly "compat", even an unknown or empty one, is made strict, and
    // that before the engine gets its host.
    if (config.policy != "compat") validator->call("__v_setPolicy", {"strict"}, false);
    validator->set_timing_sink(served::validator_time(weak_state));
    engine->set_host(make_served_link(weak_state, weak_pending, ordinary, link));
    state->set_engine(engine);
    state->set_validator(validator);

    if (sink->shared()) state->set_renderer_link(sink->shared()->link);
    // The context belongs to the host thread, so the sink is installed by a task there.
    HostThread::post(state->host_queue, [sink](HostCell& cell) {
        if (cell.context) served::install_renderer_sink(*cell.context, sink);
    });
    sink->set_host_handles(std::weak_ptr<glue::ServedRuntime>(state));
    // From here the transport and the sink refer to each other until close() clears the sink.
    transport->set_sink(sink);
    state->set_stopped_label(options.stopped_label);

    served::on_host_thread(state, [h = options.viewport_height](ServedContext& c, ServedState& s) {
        served::apply_viewport_height(c, s, h);
    });
    // Waits for the tasks posted above, so the sink and the first viewport height are dealt with
    // before the session is handed out.
    served::flush_host_queue(*state);

    transport->set_owner(state->host_thread, [weak_state] {
        std::shared_ptr<ServedState> s = weak_state.lock();
        if (!s) return;
        { platform::LockGuard g(s->queries.lock); }
        // The lock was taken and released just before: a waiter that has checked its condition but
        // is not yet asleep holds that lock, so it cannot miss this wake-up.
        s->queries.waiters.notify_all();
    });

    HostThread thread = std::move(*owned_thread);
    // A moved-from optional still counts as full, so without this reset Unwind would release a
    // thread that now belongs to the session.
    owned_thread.reset();
    return std::make_shared<ServedSession>(std::move(thread), state);
}

}  // namespace helper
