#pragma once
// The widget engine: one widget's life on its runtime's "widget.sandbox"
// thread. The Engine record is touched only by tasks of that thread; other
// threads reach it through its EngineHandle (make_engine_factory), which
// posts tasks, and it reaches the client only through the EngineHost kept
// in the runtime's shared record.
//
// Every task that runs widget code runs inside the task frame (run_task):
// it brackets the task with EngineHost::task_started and task_finished,
// arms the watchdog, runs the body, drains promise jobs, loads the scripts
// the bundle hands out, checks the layout-query budget, charges the CPU and
// main-thread budgets and publishes the usage figures.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/engine_host/widget_engine.h"
#include "sandbox/cpu_budget/cpu_budget.h"
#include "sandbox/engine/js_context.h"
#include "sandbox/js/js_thread.h"
#include "sandbox/spawn/sandbox_spawn.h"

namespace sandbox::engine {

struct Engine;

// The script thread's own state: the engine it serves.
struct EngineCell {
    std::shared_ptr<Engine> engine;
};
using EngineCore = SandboxCore<EngineCell>;
using EngineThread = js::JSThread<EngineCell>;

inline constexpr std::string_view kDispatchName = "__mwDispatch";
inline constexpr std::string_view kSandboxBundleName = "sandbox-bundle.js";
inline constexpr std::string_view kValidatorBundleName = "validator-bundle.js";
inline constexpr std::string_view kRendererBundleName = "renderer-bundle.js";
inline constexpr std::string_view kBundleFailed = "sandbox bundle failed to load";
inline constexpr std::string_view kNoRuntime = "ERROR no runtime";

// The script that answers a query (kind 18) for `expression`: the
// expression's value as a string, or "THREW " and what it threw.
std::string query_script(std::string_view expression);
inline constexpr std::string_view kPromiseJobLabel = "promise job";
inline constexpr std::string_view kTerminated = "terminated";
inline constexpr std::string_view kCleanUpScript =
    "(function(g){for(const n of "
    "['__host','__hostBinary','__hostCanvas','__hostOps','__mwDispatch'])if(!delete g[n])throw "
    "new Error(n);})(globalThis);";

// The longest delay a timer of the engine is scheduled with, in seconds
// (2^31 - 1 ms): later moments are clamped to it, earlier ones and NaN to 0.
inline constexpr double kLongestTimerDelay = 2147483.647;
double clamp_timer_delay(double seconds);

// The running figures the engine publishes.
struct UsageFigures {
    double cpu_ms = 0;
    int32_t tasks = 0;
    uint32_t heap_bytes = 0;
    int32_t ops = 0;
    int32_t queries = 0;
    double query_ms = 0;
    int32_t cache_hits = 0;
    int32_t cache_misses = 0;
    int32_t deferred = 0;
    double cpu_window_ms = 0;
    double validator_ms = 0;

    helper::UsageRecord record() const;
};

struct HostMessage {
    std::string kind;
    std::string payload;
};

// An error report: a failed run's text and whether the engine itself
// failed (interruption, memory, an internal failure).
struct ErrorReport {
    std::string text;
    bool fatal = false;
    bool out_of_memory = false;
    static ErrorReport of(const RunResult& r) {
        return ErrorReport{r.text.value_or(std::string()), r.internal,
                           r.internal && r.out_of_memory};
    }
};

// A double as a signed 32-bit integer: truncated toward zero, saturated,
// NaN as 0.
int32_t to_i32(double v);
// The first `max` bytes of a text.
std::string cut_bytes(std::string_view text, size_t max);

// The haptic rate limiter: bursts within and right after a touch, a short
// series outside one, nothing for a hidden widget. Times in ms.
struct HapticLimiter {
    std::optional<double> last_call;
    std::optional<double> last_report;
    std::optional<double> touch_start;
    std::optional<double> touch_end;
    std::optional<double> series_start;
    double tokens = 5.0;

    enum class Answer : uint8_t { allowed = 0, dropped = 1, report = 2 };
    Answer admit(double now, bool visible);
};

// What the client answers a request or wallet call with.
struct BridgeAnswer {
    bool no_handler = false;
    std::optional<std::string> result;
    uint8_t code = 0;  // 0 success, 1 to 6 an error
    static BridgeAnswer of(const helper::RequestResult& r);
};

enum class BridgeDiagnostic : uint8_t { rejected, preview, activation, request };

struct Engine : std::enable_shared_from_this<Engine>, helper::RunningEngine {
    struct Setup {
        std::shared_ptr<EngineCore> core;
        std::string html;
        std::shared_ptr<helper::JsonRequestHandle> requests;
        JsContextFactory contexts;
    };
    static std::shared_ptr<Engine> create(Setup setup);

    // Links.
    std::shared_ptr<EngineCore> core;
    std::string html;
    std::shared_ptr<helper::JsonRequestHandle> intl;
    JsContextFactory contexts;

    // Script.
    std::unique_ptr<JsContext> context;
    std::shared_ptr<Watchdog> watchdog;
    uint32_t context_depth = 0;  // runs of the context in progress
    // CPU time and wall time (ms, without the waits of blocking host
    // queries) of the drains that left promise jobs queued since the queue
    // was last empty, and whether the task that goes on with them is
    // posted.
    double job_chain_ms = 0;
    double job_chain_wall_ms = 0;
    bool jobs_task_posted = false;

    // Lifecycle and surroundings.
    bool stopped = false;
    bool boot_started = false;
    bool visible = true;
    bool frame_wanted_while_hidden = false;
    HapticLimiter haptics;
    std::optional<double> last_background_request;
    helper::ContentSafeArea content_safe_area;
    helper::SafeArea device_safe_area;
    int32_t granted_activation = 0;
    int32_t consumed_activation = 0;

    // The running task.
    std::string label = "boot";
    double task_cpu_limit = 0;
    double excluded_ms = 0;
    double task_query_ms = 0;
    double task_op_ms = 0;
    uint32_t task_query_count = 0;
    std::string trip_reason;  // "", "count" or "time"
    std::optional<std::string> latest_query_binary;

    // Accounting.
    UsageFigures usage;
    CpuBudget cpu_budget;
    CpuBudget main_budget;
    double last_memory_sample = 0;
    double last_publication = -1e300;
    std::shared_ptr<js::TimerCancel> stats_timer;

    // Queues.
    std::vector<HostMessage> pending;
    std::deque<HostMessage> deferred;
    double resume_moment;
    std::shared_ptr<js::TimerCancel> resume_timer;
    std::map<std::string, uint32_t> deferred_kinds;
    double last_throttle_report = -1e300;

    // The widget's timers by id, each with its cancel flag.
    std::map<int32_t, std::shared_ptr<js::TimerCancel>> timers;
    bool timer_limit_reported = false;
    // Up to when the timer messages of a hidden widget wait (monotonic
    // seconds; 0 for none). Cleared when the widget becomes visible.
    double hidden_timer_moment = 0;
    int32_t storage_diagnostics = 0;

    // The script interface's calls: requests and wallet calls in flight,
    // the parked background request, the answer window and the capped
    // diagnostics.
    bool request_in_flight = false;
    std::optional<std::pair<int64_t, std::string>> parked_request;  // id, label
    bool made_by_tap = false;
    bool answer_window_open = false;
    double answer_window_ms = 0;
    int32_t bridge_diagnostics[4] = {0, 0, 0, 0};

    // ----- links and small helpers
    const helper::SessionConfig& config() const { return core->config; }
    helper_ffi::HostPlatform& platform() const { return *core->platform; }
    std::shared_ptr<helper::EngineHost> current_host() const { return core->current_host(); }
    double steady_seconds() const;
    double thread_cpu_seconds() const;
    void diagnostic(std::string_view kind, std::string_view message);
    // Posts a task to the engine's own thread; false when it is gone.
    template <class F>
    bool post_self(F&& f);
    template <class F>
    std::shared_ptr<js::TimerCancel> schedule_self(double delay, F&& f);

    // ----- the task frame and the tasks
    template <class Body>
    void run_task(std::string_view name, Body&& body);
    void boot();
    void stop(std::string_view reason);
    // "Memory limit exceeded (N MB)" for the session's memory limit.
    std::string memory_limit_message() const;
    void stop_request(std::string_view reason);
    // Its host's stop during a call: the same as a requested stop.
    void stop_with_reason(std::string_view reason) override { stop_request(reason); }
    void set_visibility(bool visible);
    void touch_started(double ms) { haptics.touch_start = ms; }
    void touch_ended(double ms) {
        haptics.touch_start.reset();
        haptics.touch_end = ms;
    }
    void update_safe_area(const helper::ContentSafeArea& area);
    void apply_device_safe_area(const helper::SafeArea& area);
    void deliver_data_update(const helper::DataTexts& raw);
    // Sets "chatData" and "publicData" (a text or null) on `target` and
    // reports the fields the policy dropped.
    void insert_message_data(json::JsonValue& target, const helper::DataTexts& data,
                             const std::vector<std::string_view>& dropped);
    void charge_main_thread_time(double ms);
    void charge_validator_time(double ms);
    std::string evaluate_query(std::string_view expression);

    // ----- ticks, scripts and errors
    void arm_watchdog();
    // Whether a deadline of the watchdog has passed; a passed one is
    // marked fired unless a stop was asked for.
    bool watchdog_passed();
    std::optional<std::string> dispatch(std::string_view kind, std::string_view payload);
    // Drains promise jobs; jobs left over go on in a posted task of their
    // own, within one task's CPU limit and wall allowance for the whole
    // chain.
    void run_jobs();
    void drain_jobs();
    void load_scripts();
    void report_error(const ErrorReport& report, std::string_view label);

    // ----- host messages, deferral and usage
    void handle_message(std::string kind, std::string payload);
    bool run_host_message(std::string kind, std::string payload);
    void resume_deferred();
    void defer_message(std::string kind, std::string payload);
    void schedule_resume(double moment);
    void flush_stats(bool force);

    // ----- the bundle's calls into the engine
    HostReturn host_call(std::string_view name, std::string_view payload);
    HostReturn host_binary();
    // A layout query to the client, metered per task.
    std::string query(std::string_view request);
    void arm_timer(std::string_view payload);
    void clear_timer(int32_t id);
    void fire_timer(int32_t id);
    void commit_storage(std::string_view payload, const std::shared_ptr<helper::EngineHost>& host);
    void report_storage_rejected(std::string_view message);
    void dispatch_bridge(std::string_view payload, const std::shared_ptr<helper::EngineHost>& host);
    void send_request(int64_t id, std::string_view label, bool wallet);
    void deliver_answer(const BridgeAnswer& answer, int64_t id, bool wallet);
    // Sends a diagnostic of a capped bridge kind; false when the cap is
    // reached or no host is installed.
    bool capped_diagnostic(BridgeDiagnostic kind, std::string_view message);
    std::string refuse_request(int64_t id, std::string_view error, std::string_view reason,
                               std::string_view text);
    // Posts an answer to the widget as a "bridge" host message, after the
    // current task.
    void post_answer(std::string text);

  private:
    Engine() = default;
    std::optional<std::string> check_stamps();
    json::JsonValue boot_configuration();
};

// A decimal integer at the start of a text (after blanks, with an optional
// sign), saturated to 32 bits; `end` is 0 when no digit was read.
struct ParsedInt {
    int32_t value = 0;
    size_t end = 0;
};
ParsedInt parse_int(std::string_view text);
// One JSON value surrounded only by JSON blanks, nested at most 128 deep.
std::optional<json::JsonValue> parse_json_text(std::string_view text);

// Counts the operations of a batch: the occurrences of `"op":`.
uint32_t count_ops(std::string_view batch);
// Counts the elements of every `"cmds":[` array of a batch.
uint32_t count_canvas_commands(std::string_view batch);

// Posts a task to the script thread of `core`; false when it is gone.
template <class F>
bool post_on(const std::shared_ptr<EngineCore>& core, F&& f);

// The engine factory of the process: starts "widget.sandbox" and the engine
// on it, creating the widget's context with `contexts` at boot.
helper::EngineFactory make_engine_factory(JsContextFactory contexts);

// ----- templates

template <class F>
bool post_on(const std::shared_ptr<EngineCore>& core, F&& f) {
    typename EngineThread::SharedRef thread;
    {
        platform::LockGuard guard(core->thread_lock);
        if (core->thread) thread = core->thread->second;
    }
    if (!thread) return false;
    return EngineThread::post(thread, std::forward<F>(f));
}

template <class F>
bool Engine::post_self(F&& f) {
    return post_on(core, std::forward<F>(f));
}

template <class F>
std::shared_ptr<js::TimerCancel> Engine::schedule_self(double delay, F&& f) {
    typename EngineThread::SharedRef thread;
    {
        platform::LockGuard guard(core->thread_lock);
        if (core->thread) thread = core->thread->second;
    }
    if (!thread) {
        auto cancelled = std::make_shared<js::TimerCancel>();
        cancelled->set();
        return cancelled;
    }
    return EngineThread::schedule_timer(thread, clamp_timer_delay(delay), std::forward<F>(f));
}

template <class Body>
void Engine::run_task(std::string_view name, Body&& body) {
    if (stopped) return;
    std::shared_ptr<helper::EngineHost> host = current_host();
    if (host) host->task_started();
    if (stopped) {
        if (host) host->task_finished();
        return;
    }
    label = std::string(name);
    task_cpu_limit = config().cpu_limit_ms;
    excluded_ms = 0;
    task_query_ms = 0;
    task_op_ms = 0;
    task_query_count = 0;
    trip_reason.clear();
    double cpu_start = thread_cpu_seconds();
    arm_watchdog();
    body();
    if (!stopped) run_jobs();
    if (!stopped) load_scripts();
    if (!trip_reason.empty() && !stopped) stop(cpu_budget::layout_query_message(trip_reason, name));
    double cpu_end = thread_cpu_seconds();
    double now = steady_seconds();
    usage.tasks = usage.tasks == INT32_MAX ? INT32_MAX : usage.tasks + 1;
    // The excluded time is wall time; it may exceed the task's CPU time, and
    // a task never gives CPU time back.
    double spent = std::max(0.0, (cpu_end - cpu_start) * 1000 - excluded_ms);
    usage.cpu_ms += spent;
    double now_ms = now * 1000;
    cpu_budget::charge(cpu_budget, spent, now_ms);
    cpu_budget::charge(main_budget, task_query_ms + task_op_ms, now_ms);
    usage.cpu_window_ms = cpu_budget::usage(cpu_budget, now_ms);
    if (now - last_memory_sample > 1.0 && !stopped) {
        last_memory_sample = now;
        if (context) usage.heap_bytes = context->memory_usage();
    }
    flush_stats(false);
    if (host) host->task_finished();
}

}  // namespace sandbox::engine
