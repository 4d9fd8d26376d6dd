/*
 * Carries frames to a widget's engine and the engine's calls back out over the runtime link. Both
 * directions share the EngineSlot, whose lock guards the engine pointer, the calls waiting for it,
 * the open requests and the closed flag. Runtime::create builds the engine, gives it a host, runs
 * the waiting calls and then boots it; handle_runtime_frame turns other frames into engine calls
 * through deliver. Engine calls and completions are made after the locks are let go, since they
 * may come back to the same slot. Runtime::stop ends the work, and Runtime::release drops the
 * objects.
 */
#include "helper/runtime/runtime.h"

#include <utility>

namespace helper {

namespace {

using sandbox::js::make_task;
using sandbox::js::Task;

// The largest signed 64-bit value. Ids are counted unsigned but leave as int64_t, so stopping here
// keeps them positive.
constexpr uint64_t kLastRequestId = 9'223'372'036'854'775'807ULL;
constexpr std::string_view kNoRuntime = "ERROR no runtime";

// Hands one engine call to the engine, or keeps it until the engine exists.
template <class F>
void deliver(EngineLink& link, F&& call) {
    // Built before the lock is taken and declared outside its scope, so a task is neither made nor
    // destroyed while the slot is locked.
    Task task = make_task<EngineHandle>(std::forward<F>(call));
    std::shared_ptr<EngineHandle> engine;
    {
        platform::LockGuard guard(link.slot->lock);
        if (link.slot->closed) return;  // the task is dropped unrun
        if (!link.slot->engine) {
            // Runtime::create runs these in the order they were added once the engine is made. If
            // it cannot be made, or the link closes first, they are destroyed unrun.
            link.slot->pending.push_back(std::move(task));
            return;
        }
        // The copy keeps the engine alive through the call, even if Runtime::release empties the
        // slot meanwhile. The call has to be made unlocked, because the engine's host takes this
        // same lock to register a request.
        engine = link.slot->engine;
    }
    task.run(engine.get());
}

// The leading true marks a request that ended without an answer; an answer from a kind 17 frame
// carries false there.
RequestResult closed_result() {
    return RequestResult{true, RequestOutcome{}};
}

// The engine's way out. Requests and wallet calls first store their completion in the slot under a
// new id; the rest need no shared state. The slot holds the engine and the engine is given this
// host, which holds the slot, so the three can keep one another alive until Runtime::release takes
// the engine out.
class RuntimeEngineHost final : public EngineHost {
  public:
    RuntimeEngineHost(std::shared_ptr<RuntimeLink> link, std::shared_ptr<EngineSlot> slot)
        : link_(std::move(link)), slot_(std::move(slot)) {}

    void send_ops(RunningEngine&, std::string_view b) override { link_->send_ops(b); }
    QueryResult query(std::string_view r) override { return link_->query(r); }
    void listen(std::string_view t) override { link_->listen(t); }
    void prevent_default(std::string_view k) override { link_->prevent_default(k); }
    void request_frame() override { link_->request_frame(); }
    void log(std::string_view l, std::string_view m) override { link_->log(l, m); }
    void diagnostic(std::string_view k, std::string_view m) override { link_->diagnostic(k, m); }
    void bridge_action(std::string_view) override {}
    void set_resize_anchor(std::string_view a) override { link_->set_resize_anchor(a); }
    void watch_public_data(bool w) override { link_->watch_public_data(w); }
    void storage_snapshot(const std::optional<StringMap>& local,
                          const std::optional<StringMap>& session) override {
        // One message per area that the commit named, local first.
        auto send_area = [this](std::string_view name, const StringMap& map) {
            json::JsonValue obj = json::JsonValue::make_object();
            for (const auto& [k, v] : map)
                obj.as_object().push_back({k, json::JsonValue::make_string(v)});
            json::JsonValue doc = json::JsonValue::make_object();
            doc.insert(name, std::move(obj));
            link_->storage_snapshot(json::to_string(doc));
        };
        // An area that is present but empty still sends its message, with an empty object under
        // its name; an absent one sends nothing.
        if (local) send_area("local", *local);
        if (session) send_area("session", *session);
    }
    void send_request(std::string_view label, bool wallet, RequestCompletion done) override {
        // The completion is stored before the request goes out, so even an answer that comes at
        // once finds it. Without an id nothing is sent, as the request has already ended with the
        // closed result.
        if (auto id = register_request(std::move(done))) link_->send_request(*id, label, wallet);
    }
    void send_wallet_call(std::string_view call, RequestCompletion done) override {
        if (auto id = register_request(std::move(done))) link_->send_wallet_call(*id, call);
    }
    void copy_text(std::string_view t) override { link_->copy_text(t); }
    void bridge_call(std::string_view m, std::string_view a) override { link_->bridge_call(m, a); }
    void loaded() override { link_->loaded(); }
    void usage(const UsageRecord& r) override { link_->usage(r); }
    void end(std::string_view reason) override { link_->end(reason); }
    void anim(std::string_view r) override { link_->anim(r); }
    void task_started() override { link_->task_started(); }
    void task_finished() override { link_->task_finished(); }

  private:
    // The request's id, or none after completing it with the closed result.
    std::optional<int64_t> register_request(RequestCompletion done) {
        {
            platform::LockGuard guard(slot_->lock);
            // A closed slot takes no more requests: EngineLink::close empties the map once, so a
            // completion added later would not be called by it.
            if (!slot_->closed && slot_->next_request_id < kLastRequestId) {
                uint64_t id = ++slot_->next_request_id;
                slot_->requests.insert_or_assign(id, std::move(done));
                return static_cast<int64_t>(id);
            }
        }
        // Still whole here, since it is moved from only on the path that returned. It runs outside
        // the lock because it may start another request, which would lock the slot again.
        if (done) done(closed_result());
        return std::nullopt;
    }

    std::shared_ptr<RuntimeLink> link_;
    std::shared_ptr<EngineSlot> slot_;
};

class LinkJsonRequests final : public JsonRequestHandle {
  public:
    explicit LinkJsonRequests(std::shared_ptr<RuntimeLink> link) : link_(std::move(link)) {}
    std::string request(const json::JsonValue& value) override {
        return link_->json_request(json::to_string(value));
    }

  private:
    std::shared_ptr<RuntimeLink> link_;
};

}  // namespace

std::shared_ptr<EngineHost> make_runtime_engine_host(std::shared_ptr<RuntimeLink> link,
                                                     std::shared_ptr<EngineSlot> slot) {
    return std::make_shared<RuntimeEngineHost>(std::move(link), std::move(slot));
}

std::shared_ptr<JsonRequestHandle> make_json_requests(std::shared_ptr<RuntimeLink> link) {
    return std::make_shared<LinkJsonRequests>(std::move(link));
}

std::shared_ptr<EngineLink> make_engine_link(std::shared_ptr<RuntimeLink> link,
                                             std::shared_ptr<const BundleStamps> stamps,
                                             std::shared_ptr<helper_ffi::HostPlatform> platform,
                                             EngineFactory factory) {
    // Each link gets a slot of its own. The factory may be empty; Runtime::create then reports an
    // error instead of calling it.
    auto out = std::make_shared<EngineLink>();
    out->host_link = std::move(link);
    out->stamps = std::move(stamps);
    out->platform = std::move(platform);
    out->slot = std::make_shared<EngineSlot>();
    out->factory = std::move(factory);
    return out;
}

// Takes the waiting calls and open requests out under the lock, then finishes them without it.
// Kind 17 frames also remove a request under this lock before completing it, so a request gets
// either its answer or the closed result, not both.
void EngineLink::close() {
    std::map<uint64_t, RequestCompletion> requests;
    std::shared_ptr<EngineHandle> engine;
    std::vector<Task> dropped;
    {
        platform::LockGuard guard(slot->lock);
        bool was_closed = slot->closed;
        slot->closed = true;
        // A slot already closed, by an earlier call or by a failed start, is left as it is.
        if (was_closed) return;
        dropped = std::move(slot->pending);
        slot->pending.clear();
        requests = std::move(slot->requests);
        slot->requests.clear();
        // Copied, not moved: the slot keeps its engine until Runtime::release, which is where the
        // last reference is meant to go.
        engine = slot->engine;
    }
    dropped.clear();  // outside the lock: their data may be large
    // Requests are completed in ascending id order, and before the engine is told to terminate.
    for (auto& [id, done] : requests)
        if (done) done(closed_result());
    if (engine) engine->terminate();
}

// Covers a handle dropped while it still has a probe thread; after Runtime::release the optional
// is empty and nothing happens here.
RuntimeHandle::~RuntimeHandle() {
    if (probe) ProbeThread::release(std::move(*probe));
}

namespace Runtime {

void create(EngineLink& link, std::string name, const SessionConfig& config) {
    {
        platform::LockGuard guard(link.slot->lock);
        // The opened flag is set under the same lock that tests it, so of two open frames one
        // builds the engine and the other does nothing.
        if (link.slot->closed || link.slot->opened) return;
        link.slot->opened = true;
    }
    // This error stands when there is no factory to replace it.
    std::expected<std::shared_ptr<EngineHandle>, std::string> started =
        std::unexpected(std::string("no widget engine is built into this helper"));
    if (link.factory)
        started = link.factory(EngineStart{config, std::move(name), link.stamps,
                                           make_json_requests(link.host_link), link.platform});
    if (!started) {
        std::vector<Task> dropped;
        {
            platform::LockGuard guard(link.slot->lock);
            // Closing the slot makes deliver drop later calls; otherwise they would pile up in
            // pending for an engine that will not come.
            link.slot->closed = true;
            dropped = std::move(link.slot->pending);
            link.slot->pending.clear();
        }
        dropped.clear();
        link.host_link->end("the widget engine could not start: " + started.error());
        return;
    }
    std::shared_ptr<EngineHandle> engine = std::move(*started);
    // The host goes in before the engine is published in the slot, so a call that reaches the
    // engine through deliver finds it in place.
    engine->set_host(make_runtime_engine_host(link.host_link, link.slot));
    std::vector<Task> pending;
    std::shared_ptr<EngineHandle> earlier;
    {
        platform::LockGuard guard(link.slot->lock);
        earlier = std::exchange(link.slot->engine, engine);
        pending = std::move(link.slot->pending);
        link.slot->pending.clear();
    }
    earlier.reset();
    // Waiting calls run before boot. A viewport frame that came ahead of the open frame, for
    // example, is posted to the engine before it boots.
    for (Task& task : pending) task.run(engine.get());
    engine->boot();
}

// Closes both answer slots, then the backend, then the engine link. Each pointer is copied under
// its own lock and used after it, so a slow close does not hold up others that need the lock. The
// handle keeps its pointers until release.
void stop(RuntimeHandle& runtime) {
    runtime.link->slot1().close();
    runtime.link->slot2().close();
    std::shared_ptr<HostedBackend> backend;
    {
        platform::LockGuard guard(runtime.backend_lock);
        backend = runtime.backend;
    }
    if (backend) backend->close();
    std::shared_ptr<EngineLink> engine_link;
    {
        platform::LockGuard guard(runtime.engine_lock);
        engine_link = runtime.engine_link;
    }
    if (engine_link) engine_link->close();
}

// Lets go of the probe thread first, since its tasks reach for the engine link and the backend,
// which are dropped after it.
void release(RuntimeHandle& runtime) {
    std::optional<ProbeThread> probe;
    {
        platform::LockGuard guard(runtime.probe_lock);
        probe = std::move(runtime.probe);
        // Moving from an optional leaves it engaged, so without the reset the destructor would
        // release a moved-from probe thread.
        runtime.probe.reset();
    }
    if (probe) ProbeThread::release(std::move(*probe));
    std::shared_ptr<EngineLink> engine_link;
    {
        platform::LockGuard guard(runtime.engine_lock);
        // From here handle_runtime_frame finds no link and ignores its frames.
        engine_link = std::move(runtime.engine_link);
    }
    if (engine_link) {
        // The engine's host refers back to the slot: take the engine out so
        // that dropping it here stops and joins its thread.
        std::shared_ptr<EngineHandle> engine;
        {
            platform::LockGuard guard(engine_link->slot->lock);
            engine = std::move(engine_link->slot->engine);
        }
        // Done outside the slot's lock: the engine's thread may be waiting for that lock to
        // register a request, and joining it while holding the lock would deadlock.
        engine.reset();
    }
    std::shared_ptr<HostedBackend> backend;
    {
        platform::LockGuard guard(runtime.backend_lock);
        backend = std::move(runtime.backend);
    }
    backend.reset();
}

}  // namespace Runtime

std::string does_not_decode(const stream::StreamFrame& frame) {
    return "kind " + std::to_string(frame.kind) + " on runtime " +
           std::to_string(frame.runtime_id) + " with a form that does not decode";
}

// Returns an empty string when the frame was handled or ignored, and a message when its content
// does not decode. A runtime without an engine link and an unknown kind both count as ignored.
std::string handle_runtime_frame(RuntimeHandle& runtime, const stream::StreamFrame& frame) {
    std::shared_ptr<EngineLink> link;
    {
        platform::LockGuard guard(runtime.engine_lock);
        link = runtime.engine_link;
    }
    if (!link) return std::string();
    const auto& t = frame.texts;
    switch (frame.kind) {
        case 3: {
            auto config = SessionConfig::parse(t[1]);
            // Checked before create, so a bad configuration leaves the slot unopened and a later
            // kind 3 frame can still open it.
            if (!config) return does_not_decode(frame);
            Runtime::create(*link, std::string(t[0]), *config);
            break;
        }
        case 4:
            // The task owns a copy of the text, because it may wait in the slot long after the
            // frame is gone.
            deliver(*link, [s = std::string(t[0])](EngineHandle& e) mutable {
                e.post_event(std::move(s));
            });
            break;
        case 5:
            deliver(*link, [s = std::string(t[0]), g = int32_t(frame.integer)](
                               EngineHandle& e) mutable { e.post_gesture(std::move(s), g); });
            break;
        case 6:
            deliver(*link, [n = frame.numbers[0]](EngineHandle& e) { e.post_frame(n); });
            break;
        case 7:
            deliver(*link, [w = frame.numbers[0], h = frame.numbers[1],
                            r = frame.numbers[2]](EngineHandle& e) { e.post_viewport(w, h, r); });
            break;
        case 8:
            deliver(*link, [s = std::string(t[0])](EngineHandle& e) mutable {
                e.post_resize(std::move(s));
            });
            break;
        case 9: {
            auto doc = parse_client_json(t[1]);
            if (!doc) return does_not_decode(frame);
            auto params = read_string_map(&*doc);
            // Both the JSON and the map must decode before anything is delivered, so a bad frame
            // does not change the theme name alone.
            if (!params) return does_not_decode(frame);
            deliver(*link,
                    [theme = std::string(t[0]), p = std::move(*params)](EngineHandle& e) mutable {
                        e.post_theme(std::move(theme), std::move(p));
                    });
            break;
        }
        case 10: {
            auto doc = parse_client_json(t[0]);
            if (!doc) return does_not_decode(frame);
            deliver(*link, [a = read_content_safe_area(&*doc)](EngineHandle& e) {
                e.post_content_safe_area(a);
            });
            break;
        }
        case 11: {
            auto doc = parse_client_json(t[0]);
            // Stricter than the safe area kinds, which pass on whatever JSON value parsed: here it
            // must be an object.
            if (!doc || !doc->is_object()) return does_not_decode(frame);
            deliver(*link, [d = read_data_texts(&*doc)](EngineHandle& e) mutable {
                e.post_data(std::move(d));
            });
            break;
        }
        case 12:
            deliver(*link, [f = frame.flag](EngineHandle& e) { e.post_visibility(f); });
            break;
        case 13:
            deliver(*link, [p = link->platform](EngineHandle& e) {
                // The clock is read when the task runs, not when the frame arrives, so a mark that
                // waited for the engine carries the later time. Seconds become milliseconds: 12.5
                // gives 12500.
                e.post_time_mark(p->steady_seconds() * 1000.0);
            });
            break;
        case 14:
            deliver(*link, [p = link->platform](EngineHandle& e) {
                e.post_time_resume(p->steady_seconds() * 1000.0);
            });
            break;
        case 15:
            // Zero and negative times are dropped here and take no place in the queue.
            if (frame.numbers[0] > 0)
                deliver(*link, [n = frame.numbers[0]](EngineHandle& e) {
                    if (n > 0) e.post_main_thread_time(n);
                });
            break;
        case 16:
            deliver(*link, [s = std::string(t[0])](EngineHandle& e) mutable {
                e.post_message(std::move(s));
            });
            break;
        case 17: {
            RequestOutcome outcome = RequestOutcome::parse(t[0]);
            if (outcome.kind == RequestOutcome::Kind::none) return does_not_decode(frame);
            RequestCompletion done;
            {
                platform::LockGuard guard(link->slot->lock);
                // A negative integer turns into a value above kLastRequestId, for example -1 into
                // 18446744073709551615, and so matches no request.
                auto it = link->slot->requests.find(static_cast<uint64_t>(frame.integer));
                if (it != link->slot->requests.end()) {
                    done = std::move(it->second);
                    // Removed under the lock, so a second answer with the same id finds nothing
                    // and is ignored.
                    link->slot->requests.erase(it);
                }
            }
            if (done) done(RequestResult{false, std::move(outcome)});
            break;
        }
        case 19: {
            QueryResult answer{0, std::string(t[0]), std::nullopt};
            // Bytes are set only when the flag says so, which keeps an empty byte answer distinct
            // from none.
            if (frame.flag) answer.bytes = std::string(t[1]);
            // Goes straight to the answer slot instead of through deliver, so it does not wait for
            // an engine.
            answer_request(runtime.link->slot1(), RequestMarker::kind69, std::move(answer));
            break;
        }
        case 22: {
            auto doc = parse_client_json(t[0]);
            if (!doc) return does_not_decode(frame);
            deliver(*link, [a = read_safe_area(&*doc)](EngineHandle& e) { e.post_safe_area(a); });
            break;
        }
        default:
            break;
    }
    return std::string();
}

// Hands the query to the probe thread, so the caller does not wait for the engine's answer. Both
// the task and the failure path send a reply under the given sequence number.
void probe_query(const std::shared_ptr<RuntimeHandle>& runtime, int64_t sequence,
                 std::string_view query) {
    std::string text(query);
    std::string failure;
    {
        platform::LockGuard guard(runtime->probe_lock);
        // The thread is started by the first query and kept for later ones. After a failed start
        // the optional stays empty, so the next query tries again.
        if (!runtime->probe) {
            auto started = ProbeThread::spawn(
                "widget.probe", [](platform::ThreadId) { return sandbox::js::NoContext{}; });
            if (started)
                runtime->probe.emplace(std::move(*started));
            else
                failure = std::move(started.error());
        }
        if (runtime->probe) {
            // The task holds the runtime by shared pointer, so the handle outlives the caller's
            // reference until the query is done.
            ProbeThread::post(runtime->probe->shared(),
                              [sequence, text = std::move(text), runtime](sandbox::js::NoContext&) {
                                  std::shared_ptr<HostedBackend> backend;
                                  {
                                      platform::LockGuard guard(runtime->backend_lock);
                                      backend = runtime->backend;
                                  }
                                  // A hosted backend takes precedence; the engine link is looked
                                  // at only without one.
                                  if (backend) {
                                      std::string answer = backend->query(text);
                                      // Dropped before the reply goes out, so the probe no longer
                                      // holds the backend when the answer is received.
                                      backend.reset();
                                      runtime->link->query_answer(sequence, answer);
                                      return;
                                  }
                                  std::shared_ptr<EngineLink> link;
                                  {
                                      platform::LockGuard guard(runtime->engine_lock);
                                      link = runtime->engine_link;
                                  }
                                  std::shared_ptr<EngineHandle> engine;
                                  if (link) {
                                      platform::LockGuard guard(link->slot->lock);
                                      // A closed slot may still hold its engine, but the query is
                                      // then answered with kNoRuntime.
                                      if (!link->slot->closed) engine = link->slot->engine;
                                  }
                                  std::string answer = engine ? engine->query_blocking(text)
                                                              : std::string(kNoRuntime);
                                  engine.reset();
                                  runtime->link->query_answer(sequence, answer);
                              });
            return;
        }
    }
    std::string message =
        "the engine process could not start the widget's probe thread: " + failure;
    std::shared_ptr<EngineLink> link;
    {
        platform::LockGuard guard(runtime->engine_lock);
        link = runtime->engine_link;
    }
    // The widget gets the reason as a message, which waits in the slot if the engine is not there
    // yet; the query itself gets the plain kNoRuntime reply.
    if (link)
        deliver(*link, [m = std::move(message)](EngineHandle& e) mutable {
            e.post_message(std::move(m));
        });
    runtime->link->query_answer(sequence, kNoRuntime);
}

}  // namespace helper
