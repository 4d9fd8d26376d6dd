#pragma once
// Test doubles of the widget engine: a script context that behaves as the
// fixture sandbox bundle (tests/data/sandbox-bundle.js) would, a recording
// EngineHost, and a platform with clocks the test sets.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/engine/engine.h"
#include "sandbox/engine/js_context.h"

namespace sandbox::engine::testing {

class FakeContext;

// What the double does, shared between the test and every context made
// from it. Handlers run on the script thread.
struct FakeBundle {
    using Handler = std::function<RunResult(FakeContext&, const std::string& payload)>;
    using Script = std::function<RunResult(FakeContext&)>;

    // Creation and evaluation of the bundle.
    std::optional<std::string> create_failure;
    std::optional<std::string> register_failure;  // for __hostBinary
    enum class Dispatch : uint8_t { function, missing, number } dispatch = Dispatch::function;
    std::optional<RunResult> bundle_result;  // an error the evaluation ends with
    bool bundle_loops = false;               // evaluation spins until interrupted
    bool bundle_asks_stop = false;           // a host call demanded the stop
    bool compiled_before = false;
    std::function<void()> while_bundle_runs;  // e.g. moves the test's clocks
    std::set<std::string> undeletable;        // global names the clean-up cannot delete
    // The bundle's handlers by dispatched kind; a kind without one answers
    // the empty text. "nextScript" hands out `scripts` in order unless a
    // handler is set.
    std::map<std::string, Handler> on;
    std::deque<std::string> scripts;
    // Widget scripts by exact source text; an unknown source runs as an
    // empty script.
    std::map<std::string, Script> sources;
    uint32_t memory = 4096;
    // Behave as tests/data/sandbox-bundle.js does: read the boot's HTML,
    // hand out its inline scripts, run the fixture scripts below, and send
    // the document's changes as one batch at every "endTick".
    bool fixture = false;

    // Every run, in order: "dispatch KIND PAYLOAD", "script SRC" (with
    // " module" for modules), "job N", "bundle", "cleanup".
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> g(lock);
        return calls_;
    }
    void record(std::string line) {
        {
            std::lock_guard<std::mutex> g(lock);
            calls_.push_back(std::move(line));
        }
        cond.notify_all();
    }
    bool wait_call(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The factory of contexts that share this behaviour.
    JsContextFactory factory(std::shared_ptr<FakeBundle> self);

    std::mutex lock;
    std::condition_variable cond;
    std::vector<std::string> calls_;
    std::atomic<int> contexts_made{0};
    std::atomic<int> contexts_alive{0};
};

class FakeContext final : public JsContext {
  public:
    FakeContext(std::shared_ptr<FakeBundle> bundle,
                std::shared_ptr<helper_ffi::HostPlatform> platform);
    ~FakeContext() override { --bundle_->contexts_alive; }

    std::shared_ptr<Watchdog> watchdog() override { return watchdog_; }
    std::optional<std::string> register_host_function(std::string_view name,
                                                      HostFunction function) override;
    BundleRun run_bundle(std::string_view source, std::string_view name) override;
    RunResult run_script(std::string_view source, bool module) override;
    std::optional<std::string> capture_function(std::string_view name) override;
    RunResult call(std::string_view name, std::span<const std::string> arguments) override;
    std::optional<RunResult> run_job() override;
    bool has_jobs() override { return !jobs_.empty(); }
    uint32_t memory_usage() override { return bundle_->memory; }

    // What a script of the double may do.
    HostReturn host(std::string_view name, std::string_view payload);
    void queue_job(FakeBundle::Script job) { jobs_.push_back(std::move(job)); }
    // Spins as an endless loop does, polling the watchdog as the
    // interpreter's interrupt check would; answers the interruption.
    RunResult spin();
    bool interrupted();
    std::set<std::string>& globals() { return globals_; }

    // The fixture bundle's document.
    void set_text(const std::string& element_id, const std::string& text);

  private:
    RunResult fixture_dispatch(const std::string& kind, const std::string& payload);
    RunResult fixture_script(const std::string& source);

    std::shared_ptr<FakeBundle> bundle_;
    std::shared_ptr<helper_ffi::HostPlatform> platform_;
    std::shared_ptr<Watchdog> watchdog_ = std::make_shared<Watchdog>();
    std::map<std::string, HostFunction> host_functions_;
    std::set<std::string> globals_;
    bool dispatch_kept_ = false;
    std::deque<FakeBundle::Script> jobs_;
    uint32_t job_number_ = 0;
    struct Node {
        int32_t id = 0;
        std::vector<int32_t> children;
    };
    int32_t next_node_ = 2;
    std::map<std::string, Node> by_id_;
    std::vector<std::string> batch_;
    std::deque<std::string> fixture_scripts_;
    std::map<std::string, FakeBundle::Handler> widget_handlers_;
};

// The widget scripts the fixture bundle's double can run, by source.
inline constexpr const char* kSetText = "document.getElementById('t').textContent = 'Hello';";
inline constexpr const char* kThrow = "throw new Error('bad');";
inline constexpr const char* kLoopOnEvent =
    "MarvolenWidget.on('event', function () { for (;;) {} });";
// Spends 5 ms of CPU time in every event.
inline constexpr const char* kBusyOnEvent =
    "MarvolenWidget.on('event', function () { var t = performance.now(); while (performance.now() "
    "- t < 5); });";
inline constexpr const char* kJobsOnEvent =
    "MarvolenWidget.on('event', function () { Promise.resolve().then(function () { "
    "document.getElementById('t').textContent = 'one'; }).then(function () { "
    "document.getElementById('t').textContent = 'two'; }); });";

// An EngineHost that records every call as a line.
class RecordingHost final : public helper::EngineHost {
  public:
    std::vector<std::string> lines();
    // Lines that begin with `prefix`.
    std::vector<std::string> with(std::string_view prefix);
    bool wait_for(std::string_view prefix,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::vector<helper::UsageRecord> usages();

    // Runs with every batch, after it is recorded.
    std::function<void(helper::RunningEngine&, std::string_view)> on_ops;
    void send_ops(helper::RunningEngine& engine, std::string_view b) override {
        add("ops " + std::string(b));
        if (on_ops) on_ops(engine, b);
    }
    // Answers queries; without it every answer is empty.
    std::function<helper::QueryResult(std::string_view)> on_query;
    helper::QueryResult query(std::string_view r) override {
        add("query " + std::string(r));
        return on_query ? on_query(r) : helper::QueryResult{};
    }
    void listen(std::string_view t) override { add("listen " + std::string(t)); }
    void prevent_default(std::string_view k) override { add("pd " + std::string(k)); }
    void request_frame() override { add("frame"); }
    void log(std::string_view l, std::string_view m) override {
        add("log " + std::string(l) + " " + std::string(m));
    }
    void diagnostic(std::string_view k, std::string_view m) override {
        add("diag " + std::string(k) + " " + std::string(m));
    }
    void bridge_action(std::string_view a) override { add("action " + std::string(a)); }
    void set_resize_anchor(std::string_view a) override { add("anchor " + std::string(a)); }
    void watch_public_data(bool w) override { add(w ? "watch true" : "watch false"); }
    void storage_snapshot(const std::optional<helper::StringMap>& local,
                          const std::optional<helper::StringMap>& session) override;
    void send_request(std::string_view label, bool wallet, helper::RequestCompletion done) override;
    void send_wallet_call(std::string_view call, helper::RequestCompletion done) override;
    void copy_text(std::string_view t) override { add("copy " + std::string(t)); }
    void bridge_call(std::string_view m, std::string_view a) override {
        add("call " + std::string(m) + " " + std::string(a));
    }
    // The completions of the requests and wallet calls sent, in order.
    std::vector<helper::RequestCompletion> completions();
    void loaded() override { add("loaded"); }
    void usage(const helper::UsageRecord& r) override;
    void end(std::string_view reason) override { add("end " + std::string(reason)); }
    void anim(std::string_view a) override { add("anim " + std::string(a)); }
    void task_started() override { add("task+"); }
    void task_finished() override { add("task-"); }

  private:
    void add(std::string line);
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<std::string> lines_;
    std::vector<helper::UsageRecord> usages_;
    std::vector<helper::RequestCompletion> completions_;
};

// Clocks that the test moves by hand.
struct ManualClocks {
    std::atomic<double> steady{1000.0};
    std::atomic<double> cpu{1.0};
};

// A platform whose clocks are `clocks` (or the real ones when null).
std::shared_ptr<helper_ffi::HostPlatform> make_platform(ManualClocks* clocks);

}  // namespace sandbox::engine::testing
