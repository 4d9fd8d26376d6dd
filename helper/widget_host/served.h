#pragma once
// The host side of one hosted widget: the helper runs the widget's engine
// and its renderer side by side and links them itself.
//
// ServedState is shared by the host thread ("mwidget-host"), the engine's
// and validator's threads and the renderer side (which holds it only
// weakly). ServedContext belongs to the host thread alone and is reached
// through its task cell (and served::current_context() while a task runs
// there). Every text the renderer reports reaches the host thread, is
// parsed there and becomes engine messages, status updates, query answers
// or diagnostics.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/engine_host/widget_engine.h"
#include "widget/glue/glue.h"
#include "helper/runtime/runtime_link.h"
#include "sandbox/session_config/session_config.h"
#include "platform/system/sync.h"
#include "platform/system/thread.h"
#include "sandbox/engine/validator.h"
#include "sandbox/js/js_thread.h"
#include "sandbox/json/json.h"

namespace helper {

class ServedState;
struct ServedContext;

// The session clock: seconds as a double.
using ServedClock = std::function<double()>;
// Called after every recorded diagnostic with the kind and text as given.
using DiagListener = std::function<void(std::string_view kind, std::string_view text)>;

// ----- diagnostics

inline constexpr uint32_t kDiagKindCap = 64;
inline constexpr uint32_t kDiagTextCap = 50;
inline constexpr std::string_view kDiagKindDropped = "diag-kind-dropped";

struct DiagEntry {
    uint32_t count = 0;
    std::vector<std::string> texts;  // the first kDiagTextCap, in arrival order
};

struct StatusRecord;

// The per-kind counts and first texts of a session's diagnostics; part of
// ServedStatus, under the status lock.
struct DiagRecorder {
    std::map<std::string, DiagEntry, std::less<>> kinds;

    // Counts one report; the caller holds the status lock. A new kind that
    // finds no room (with "diag-kind-dropped" counted in) is folded into
    // "diag-kind-dropped" as "kind: text".
    void add(std::string_view kind, std::string_view text);

    // The whole report: counts it under the status lock, then calls the
    // listener and wakes the status waiters with no lock held.
    static void report(StatusRecord& status, std::string_view kind, std::string_view text);
};

// What the host knows of the widget's progress. Times are milliseconds
// since the session's start.
struct ServedStatus {
    std::optional<double> ready_time;
    std::optional<double> first_size_time;
    std::optional<double> viewport_answer_time;
    std::optional<double> loaded_time;
    double height = 0;
    bool viewport_answered = false;
    bool loaded = false;
    int32_t node_count = 0;
    std::optional<std::string> end_reason;  // the first one wins
    DiagRecorder diagnostics;
};

// The status with its lock, its waiters and the diagnostics listener.
struct StatusRecord {
    platform::Lock lock;
    platform::CondVar waiters;
    ServedStatus fields;
    DiagListener listener;  // set while the session is built, before any report

    // Waits until `pred` holds over the fields, at most `seconds` of real
    // time; answers whether it held.
    bool wait_until(const std::function<bool(const ServedStatus&)>& pred, double seconds);
    // A copy of the fields, taken under the lock.
    ServedStatus snapshot();
};

// ----- queries

inline constexpr std::string_view kDeadAnswer = R"({"error":"dead"})";

struct QueryEntry {
    std::string answer_text = "null";
    std::optional<std::string> answer_bytes;
    int32_t qid = 0;
    bool answered = false;
    double arrival = 0;
};

struct QueryTable {
    platform::Lock lock;
    platform::CondVar waiters;
    uint64_t request_counter = 0;
    std::optional<uint64_t> pending;
    std::map<uint64_t, QueryEntry> entries;
};

// What the renderer-time reader answers: the clock's now, the seconds the
// host thread has spent in timed renderer requests (the one under way
// included), and whether one is under way.
struct RendererTime {
    double now = 0;
    double blocked = 0;
    bool busy = false;
};
using RendererTimeReader = std::function<RendererTime()>;

// ----- user activation

struct ActivationTracker {
    std::string last_type;
    uint32_t count = 0;
    bool in_gesture = false;

    // The activation count the event belongs to, or 0.
    uint32_t observe(const json::JsonValue& event);
};

bool is_activation_event(const json::JsonValue& event);

// ----- the host thread

// What each task of the host thread receives.
// The cell makes its context the thread's current one while it lives.
struct HostCell {
    HostCell() = default;
    explicit HostCell(std::unique_ptr<ServedContext> context);
    HostCell(HostCell&&) = default;
    HostCell& operator=(HostCell&&) = default;
    ~HostCell();
    std::unique_ptr<ServedContext> context;
};
using HostThread = sandbox::js::JSThread<HostCell>;
using HostQueue = HostThread::SharedRef;

// A text for the renderer waiting for its "ready"; `counted` entries came
// through the backlog, the others are the host's own messages.
struct HeldMessage {
    std::string text;
    bool counted = false;
};

struct ServedContext {
    std::shared_ptr<glue::HostMessageSink> renderer_sink;
    std::vector<HeldMessage> held;
    uint32_t held_count = 0;
    uint32_t held_bytes = 0;

    HostTheme theme;
    std::string color_scheme;
    // The configuration's context `surface` (profile) flag: the tall mode of
    // the height rule.
    bool profile_surface = false;
    // The configuration's context `preview`: "event" messages are ignored.
    bool events_off = false;
    // The last accepted viewport height: the minimum height of the tall mode.
    double viewport_height = 0;
    // The last viewport posted to the engine.
    double inner_width = 0;
    double inner_height = 0;
    double device_pixel_ratio = 0;
    SafeArea safe_area;
    ContentSafeArea content_safe_area;
    std::string policy;

    uint32_t delivered_batches = 0;
    uint32_t query_counter = 0;
    ActivationTracker activation;

    bool ready = false;
    bool boot_posted = false;
    bool backlog_overflowed = false;
    bool closing = false;
    bool announced = false;

    // The context of a session opened with `config` and `theme`.
    static std::unique_ptr<ServedContext> create(const HostTheme& theme,
                                                 const SessionConfig& config);
};

// ----- the link callbacks the renderer side is handed

struct LinkCallbacks {
    std::function<void(int64_t)> kind101;
    std::function<void()> kind100;
    std::function<void()> kind99;
    std::function<void(std::string_view kind, std::string_view text)> kind76;
};

// ----- the shared state

class ServedState final : public glue::ServedRuntime,
                          public std::enable_shared_from_this<ServedState> {
  public:
    ServedState(ServedClock clock, platform::ThreadId host_thread, HostQueue host_queue,
                double start);

    const ServedClock clock;
    const platform::ThreadId host_thread;
    const HostQueue host_queue;
    // Replaced once at the end of the build, while nothing reads it yet.
    std::atomic<double> start;

    StatusRecord status;
    QueryTable queries;

    std::atomic<bool> dead{false};
    std::atomic<bool> closed{false};
    // The renderer has stopped the widget for a broken limit: the engine is
    // being stopped, and the batches its script still sends are dropped
    // unread.
    std::atomic<bool> renderer_stopped{false};

    // Set while the session is built, before the renderer is attached.
    std::function<void()> ready_notifier;
    std::function<void()> viewport_answer_notifier;
    std::function<void(int32_t)> node_count_notifier;
    std::function<void(std::string_view)> operation_observer;
    RendererTimeReader renderer_time;
    LinkCallbacks link_callbacks;

    // The engine slot: set once.
    std::shared_ptr<EngineHandle> engine();
    // False (and the engine left unset) when the slot was set before.
    bool set_engine(std::shared_ptr<EngineHandle> engine);
    // Takes the engine out for good (its thread stops when the last
    // reference goes).
    std::shared_ptr<EngineHandle> take_engine();

    // The validator slot.
    std::shared_ptr<sandbox::engine::Validator> current_validator();
    void set_validator(std::shared_ptr<sandbox::engine::Validator> validator);
    std::shared_ptr<sandbox::engine::Validator> take_validator();

    // The validator busy flag (a forwarded validator call is running).
    bool validator_busy();
    void set_validator_busy(bool busy);

    std::string stopped_label();
    void set_stopped_label(std::string label);

    // The renderer's link, whose close flag ending the session sets at once
    // from the thread that ends it: a style or layout pass that the host
    // thread is running then stops, and the close task runs soon after.
    void set_renderer_link(std::shared_ptr<glue::RendererLink> link);
    std::shared_ptr<glue::RendererLink> renderer_link();
    void cut_renderer_short();

    // Gives the pending query, if any, its answer and wakes the waiters.
    void deliver_answer(std::string_view text, std::optional<std::string> bytes);

    // Milliseconds since the start, by the clock.
    double elapsed_ms() const { return (clock() - start.load()) * 1000.0; }

    // The renderer side's handles (glue::ServedRuntime): both reach the
    // host thread through served::deliver_renderer_message / deliver_diag.
    void deliver_renderer_message(std::string text) override;
    void report_diagnostic(std::string_view kind, std::string_view message) override;

  private:
    platform::Lock engine_lock_;
    std::shared_ptr<EngineHandle> engine_;
    bool engine_set_ = false;
    platform::Lock validator_lock_;
    std::shared_ptr<sandbox::engine::Validator> validator_;
    platform::Lock busy_lock_;
    bool busy_ = false;
    platform::Lock label_lock_;
    std::string stopped_label_ = "Widget stopped";
    platform::Lock renderer_lock_;
    std::shared_ptr<glue::RendererLink> renderer_link_;
};

namespace served {

// The host thread's context while one of its tasks runs (null elsewhere,
// and once the context is gone).
ServedContext* current_context();
// Installs (or, with null, removes) the calling thread's context.
void set_current_context(ServedContext* context);

// Starts the host thread "mwidget-host" with `context` as its current
// context; the failure text when the thread cannot be started.
std::expected<HostThread, std::string> spawn_host_thread(std::unique_ptr<ServedContext> context);

// Runs `work(context, state)` on the host thread: at once when called
// there (dropped when the thread has no context), otherwise as a task that
// holds a strong reference to the state. The post's outcome is not checked.
template <class F>
void on_host_thread(const std::shared_ptr<ServedState>& state, F&& work);

// Renderer texts and diagnostics, from any thread.
void deliver_renderer_message(const std::weak_ptr<ServedState>& state, std::string text);
void deliver_diag(const std::weak_ptr<ServedState>& state, std::string_view kind,
                  std::string_view text);

// One renderer text, on the host thread; it is given up once parsed.
void handle_renderer_message(ServedContext& context, ServedState& state, std::string text);

// The standard alphabet; CR, LF and '=' skipped anywhere; any other byte
// gives none; leftover bits dropped.
std::optional<std::string> decode_base64(std::string_view text);
// The JSON text of the value, "null" for none.
std::string result_text(const json::JsonValue* value);

// The height rule of a "size" report.
double size_height(const json::JsonValue* height, const ServedContext& context);

}  // namespace served

// ----- session end and the renderer's timed requests

// One hosted widget as the widget host returns it. When the last
// reference goes, the session ends (ServedSession::end): the state is
// marked dead, a waiting query is answered {"error":"dead"}, the engine is
// terminated, the host thread runs served::close_task, and the threads are
// stopped and joined.
class ServedSession {
  public:
    ServedSession(HostThread host_thread, std::shared_ptr<ServedState> state,
                  std::shared_ptr<void> extra = nullptr);
    ~ServedSession();
    ServedSession(const ServedSession&) = delete;
    ServedSession& operator=(const ServedSession&) = delete;

    const std::shared_ptr<ServedState>& state() const { return state_; }

  private:
    void end();

    std::optional<HostThread> host_thread_;
    std::shared_ptr<void> extra_;
    std::shared_ptr<ServedState> state_;
};

namespace served {
// The last task of the host thread: closes the renderer sink and marks the
// context closing, then signals `done`.
void close_task(ServedContext& context, std::function<void()> done);
}  // namespace served

// The timing state that a TimedTransport shares with the widget host.
struct TransportTiming {
    std::shared_ptr<RuntimeLink> link;
    ServedClock clock;
    platform::Lock call_lock;
    platform::Lock timing_lock;
    bool pending = false;
    double start = 0;
    std::optional<platform::ThreadId> owner;
    std::shared_ptr<const std::function<void()>> after_call;
    double blocked = 0;
    int32_t hooks_running = 0;
    platform::CondVar waiters;
    std::atomic<bool> closed{false};

    // The renderer-time reading: now, the blocked time (the request under
    // way included) and whether one is under way.
    RendererTime read();
};

// The renderer's port to the client on a hosting stream: one-way messages
// as kind 96, requests as kind 97. Requests made on the owner thread are
// timed and followed there by the after-call hook.
class TimedTransport final : public glue::RuntimePort {
  public:
    TimedTransport(std::shared_ptr<RuntimeLink> link, ServedClock clock);

    void send_binary(std::string bytes) override;
    std::optional<std::string> request(std::string bytes) override;
    void set_binary_entry(glue::BinaryEntry entry) override;

    // The second half of every forwarded request.
    static void finish_call(TransportTiming& timing, bool timed);

    const std::shared_ptr<TransportTiming>& timing() const { return timing_; }
    void close() { timing_->closed.store(true); }
    bool closed() const { return timing_->closed.load(); }

    // The renderer's message sink, for the renderer messages of the client.
    void set_sink(std::shared_ptr<glue::HostMessageSink> sink);
    std::shared_ptr<glue::HostMessageSink> sink();
    // The binary entry the renderer installed, if any.
    glue::BinaryEntry binary_entry();

    // Sets the owner thread and the after-call hook.
    void set_owner(platform::ThreadId owner, std::function<void()> after_call);
    // Clears the owner, waits until no after-call hook runs, clears the hook.
    void clear_owner();

  private:
    std::shared_ptr<TransportTiming> timing_;
    platform::Lock sink_lock_;
    std::shared_ptr<glue::HostMessageSink> sink_;
    glue::BinaryEntry entry_;
};

// ----- the host-thread rule

template <class F>
void served::on_host_thread(const std::shared_ptr<ServedState>& state, F&& work) {
    if (platform::current_thread_id() == state->host_thread) {
        if (ServedContext* context = current_context()) work(*context, *state);
        return;
    }
    HostThread::post(state->host_queue,
                     [w = std::forward<F>(work), s = state](HostCell& cell) mutable {
                         if (cell.context) w(*cell.context, *s);
                     });
}

}  // namespace helper
