/*
 * HostRig::build starts the host thread, whose cell owns the context, and makes a ServedState
 * bound to that thread. The with_ helpers then plug the recording doubles and the scripted
 * validator into that state or context, so they must come after build, which tears the former
 * session down first. Tests reach the context through on_host, which runs their work on the host
 * thread and waits for it. What the code under test does shows up in the sink lines, the engine
 * lines, the script's calls and the frame log.
 */
#pragma once
// A hosted widget's host side without engine or renderer: a real host
// thread with its context, the shared state over a clock the test moves,
// a recording renderer sink, a recording engine handle and a validator on
// its own thread whose entries the test scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helper/testing/test_client.h"
#include "helper/widget_host/served.h"
#include "helper/widget_host/widget_host.h"
#include "sandbox/bundle_stamp/bundle_stamp.h"
#include "sandbox/engine/validator.h"

namespace helper::rig {

// Lines recorded by a double, with a wait.
class Lines {
  public:
    // Waiters are woken after the lock is released, so they do not wake only to block on it.
    void add(std::string line) {
        {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back(std::move(line));
        }
        cond_.notify_all();
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    // Returns true once at least n lines are held, at once if they already are, and false after
    // five seconds. Lines removed by clear() no longer count.
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        return cond_.wait_for(g, std::chrono::seconds(5), [&] { return lines_.size() >= n; });
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        lines_.clear();
    }

  private:
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<std::string> lines_;
};

// Host messages are stored as they come, without a prefix, so that a test can parse them as JSON;
// the other operations get a word of their own.
class RecordingSink final : public glue::MessageSink {
  public:
    explicit RecordingSink(std::shared_ptr<Lines> lines) : lines_(std::move(lines)) {}
    void set_host_handles(glue::Deliver, glue::Diagnose) override {}
    void request_ready() override { lines_->add("start"); }
    void host_message(std::string_view text) override { lines_->add(std::string(text)); }
    void set_scheme(std::string_view text) override { lines_->add("scheme " + std::string(text)); }
    void take_number(double) override {}
    void close() override { lines_->add("close"); }

  private:
    std::shared_ptr<Lines> lines_;
};

class RecordingEngine final : public EngineHandle {
  public:
    explicit RecordingEngine(std::shared_ptr<Lines> lines) : lines_(std::move(lines)) {}
    void set_host(std::shared_ptr<EngineHost>) override { add("set_host"); }
    void boot() override { add("boot"); }
    void terminate() override { add("terminate"); }
    void post_event(std::string t) override { add("event " + t); }
    void post_gesture(std::string t, int32_t g) override {
        add("gesture " + std::to_string(g) + " " + t);
    }
    void post_frame(double t) override { add("frame " + json::write_number(t)); }
    void post_viewport(double w, double h, double r) override {
        add("viewport " + json::write_number(w) + " " + json::write_number(h) + " " +
            json::write_number(r));
    }
    void post_resize(std::string e) override { add("resize " + e); }
    void post_message(std::string t) override { add("message " + t); }
    void post_theme(std::string theme, StringMap params) override {
        std::string line = "theme " + theme;
        for (const auto& [k, v] : params) line += " " + k + "=" + v;
        add(line);
    }
    void post_visibility(bool v) override { add(v ? "visible" : "hidden"); }
    void post_time_mark(double ms) override { add("mark " + json::write_number(ms)); }
    void post_time_resume(double ms) override { add("resume " + json::write_number(ms)); }
    void post_main_thread_time(double ms) override { add("main time " + json::write_number(ms)); }
    // Only the first and last fields are written, so {1, 0, 0, 0, 0, 2} reads content area 1 2. A
    // change in the other four does not show.
    void post_content_safe_area(ContentSafeArea a) override {
        add("content area " + json::write_number(a.top) + " " + json::write_number(a.corner_right));
    }
    // Of the four insets only top and left are written: {3, 0, 0, 4} reads safe area 3 4.
    void post_safe_area(SafeArea a) override {
        add("safe area " + json::write_number(a.top) + " " + json::write_number(a.left));
    }
    // A missing text is written as a dash, which keeps both places filled: chat data c without
    // public data reads data c -.
    void post_data(DataTexts d) override {
        add("data " + d.chat_data.value_or("-") + " " + d.public_data.value_or("-"));
    }
    std::string query_blocking(std::string_view q) override {
        add("query " + std::string(q));
        return "answer " + std::string(q);
    }

  private:
    void add(std::string line) { lines_->add(std::move(line)); }
    std::shared_ptr<Lines> lines_;
};

// A validator context whose entries answer what the test says.
using Entry = std::function<sandbox::engine::RunResult(const std::vector<std::string>&)>;
// Shared by the test and the ScriptedContext, which run on different threads; the lock guards all
// the other fields.
struct Script {
    std::mutex lock;
    // The transparent comparator lets call() look a string_view up without building a string.
    std::map<std::string, Entry, std::less<>> entries;
    // Stays empty until a function is registered under the name __diag.
    sandbox::engine::HostFunction diag;
    // One line for each call, the name and its arguments joined by spaces.
    std::vector<std::string> calls;
    // Replaces an earlier entry of the same name, so a test can change an answer between two
    // calls.
    void set(std::string name, Entry entry) {
        std::lock_guard<std::mutex> g(lock);
        entries[std::move(name)] = std::move(entry);
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
};

class ScriptedContext final : public sandbox::engine::JsContext {
  public:
    explicit ScriptedContext(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    std::shared_ptr<sandbox::engine::Watchdog> watchdog() override { return watchdog_; }
    // Only __diag is kept, for the test to call; a function under another name is accepted and
    // dropped.
    std::optional<std::string> register_host_function(std::string_view name,
                                                      sandbox::engine::HostFunction f) override {
        if (name == "__diag") {
            std::lock_guard<std::mutex> g(script_->lock);
            script_->diag = std::move(f);
        }
        return std::nullopt;
    }
    // Neither this nor run_script looks at its source, so the behaviour of the context comes from
    // the script's entries alone.
    BundleRun run_bundle(std::string_view, std::string_view) override {
        return {sandbox::engine::RunResult::of_text(std::nullopt), false};
    }
    sandbox::engine::RunResult run_script(std::string_view, bool) override {
        return sandbox::engine::RunResult::of_text(std::nullopt);
    }
    std::optional<std::string> capture_function(std::string_view) override { return std::nullopt; }
    // The call is noted and its entry copied under the lock, but the entry runs after the lock is
    // released. An entry may therefore use set() or taken() itself, which would deadlock on the
    // non-recursive mutex otherwise.
    sandbox::engine::RunResult call(std::string_view name,
                                    std::span<const std::string> args) override {
        Entry entry;
        std::vector<std::string> list(args.begin(), args.end());
        {
            std::lock_guard<std::mutex> g(script_->lock);
            std::string line(name);
            for (const std::string& a : list) line += " " + a;
            // The creating call is left out, so a test's expected list starts with the first call
            // it caused itself.
            if (name != "__v_create") script_->calls.push_back(line);
            auto it = script_->entries.find(name);
            if (it != script_->entries.end()) entry = it->second;
        }
        // A name without an entry answers an empty text, so tests script only the calls whose
        // answers matter to them.
        if (!entry) return sandbox::engine::RunResult::of_text(std::string());
        return entry(list);
    }
    // There is never a job, in agreement with has_jobs(), so a caller that drains jobs finishes at
    // once.
    std::optional<sandbox::engine::RunResult> run_job() override { return std::nullopt; }
    bool has_jobs() override { return false; }
    uint32_t memory_usage() override { return 0; }

  private:
    std::shared_ptr<Script> script_;
    std::shared_ptr<sandbox::engine::Watchdog> watchdog_ =
        std::make_shared<sandbox::engine::Watchdog>();
};

inline sandbox::engine::RunResult text(std::string t) {
    return sandbox::engine::RunResult::of_text(std::move(t));
}

// Frames written to a runtime link, by kind.
struct FrameLog {
    std::mutex lock;
    std::vector<std::string> frames;
    // Every write was recorded whatever its length, so each must hold nine bytes here: at() throws
    // when index 8, the kind, is not there.
    std::vector<uint8_t> kinds() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<uint8_t> out;
        for (const std::string& f : frames) out.push_back(uint8_t(f.at(8)));
        return out;
    }
};

// The link's stream keeps the address of the log, and its release callback does nothing. The log
// must therefore outlive the link and stay where it is.
inline std::shared_ptr<RuntimeLink> recording_link(FrameLog& log, uint32_t id = 7) {
    HostStreamOps ops{&log, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                      [](void* c, const uint8_t* b, uint32_t n) -> bool {
                          auto* r = static_cast<FrameLog*>(c);
                          std::lock_guard<std::mutex> g(r->lock);
                          r->frames.emplace_back(reinterpret_cast<const char*>(b), n);
                          return true;
                      },
                      [](void*) {}};
    auto record = helper_ffi::HostCallbackRecord::create(ops, HostPlatformOps{});
    auto stream = std::make_shared<helper_ffi::HostStream>(record);
    return std::make_shared<RuntimeLink>(id, std::make_shared<stream::FrameWriter>(stream));
}

class HostRig : public ::testing::Test {
  protected:
    // Gives each test a default session; a test that needs another config calls build again and
    // replaces it.
    void SetUp() override { build(SessionConfig{}); }

    // A fresh session on a context made from `config` and the theme.
    void build(const SessionConfig& config, HostTheme theme = HostTheme{"light", {}, {}, {}}) {
        teardown();
        // Config and theme are captured by value because the function runs on the new thread. The
        // context is created there too, so that it is made current on the thread that will use it.
        auto spawned = HostThread::spawn("mwidget-host", [config, theme](platform::ThreadId) {
            HostCell cell{ServedContext::create(theme, config)};
            // The raw pointer stays good when the cell is returned, since moving the cell moves
            // the owning pointer and not the context.
            served::set_current_context(cell.context.get());
            return cell;
        });
        // A failed assertion leaves only this function, with host and state empty.
        ASSERT_TRUE(spawned) << spawned.error();
        host.emplace(std::move(*spawned));
        // The state reads the clock through a function that shares ownership of it, and takes the
        // present value as its start time. Only a test moves the clock, so a rebuilt session
        // starts from wherever it stands.
        state = std::make_shared<ServedState>([c = clock] { return c->load(); }, host->id(),
                                              host->shared(), clock->load());
    }
    void TearDown() override { teardown(); }
    // Runs from build and from TearDown, and after a test has moved the host away, so each step
    // first checks that there is something to take down. The validator, which has its own thread,
    // stops before the state and the host thread it works with go.
    void teardown() {
        if (validator) {
            validator->stop();
        }
        validator.reset();
        if (state) {
            // Takes out the references the state holds, so that the validator and the engine do
            // not live on with another owner of the state.
            state->take_validator();
            state->take_engine();
        }
        if (host) {
            HostThread::release(std::move(*host));
            // An optional whose value was moved from still counts as filled; without the reset a
            // second teardown would release the host again.
            host.reset();
        }
        state.reset();
    }

    // Runs `work` on the host thread with its context and waits for it.
    void on_host(std::function<void(ServedContext&, ServedState&)> work) {
        // The flag is set under the mutex and tested by the wait's predicate, so work that
        // finishes before the wait begins is not missed.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        served::on_host_thread(state, [&](ServedContext& c, ServedState& s) {
            work(c, s);
            std::lock_guard<std::mutex> g(m);
            done = true;
            // Notified while the mutex is held: the waiter cannot return and destroy the condition
            // variable on its stack before this call is over.
            cv.notify_all();
        });
        std::unique_lock<std::mutex> g(m);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return done; }));
    }
    // The sink is installed on the host thread because it goes into the context, which belongs to
    // that thread.
    void with_sink() {
        auto sink = std::make_shared<glue::HostMessageSink>(
            std::make_unique<RecordingSink>(sink_lines), nullptr, nullptr);
        on_host([sink](ServedContext& c, ServedState&) { served::install_renderer_sink(c, sink); });
    }
    void with_engine() { state->set_engine(std::make_shared<RecordingEngine>(engine_lines)); }
    // Needs the state of the current build, since the validator's diagnostics are bound to it.
    void with_validator() {
        platform_record =
            helper_ffi::HostCallbackRecord::create(HostStreamOps{}, testing::test_platform_ops());
        auto platform = std::make_shared<helper_ffi::HostPlatform>(platform_record);
        // Both bundles start with the same stamp line. The single letters after it are never run,
        // as ScriptedContext ignores bundle text.
        std::string stamp = "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */\n";
        sandbox::engine::ValidatorBundles bundles{stamp + "s", stamp + "v", ""};
        auto made = sandbox::engine::Validator::create(
            [s = script](uint32_t, std::shared_ptr<helper_ffi::HostPlatform>)
                -> std::expected<std::unique_ptr<sandbox::engine::JsContext>, std::string> {
                return std::make_unique<ScriptedContext>(s);
            },
            platform, bundles, "light", served::validator_diag(state));
        ASSERT_TRUE(made) << made.error();
        // Shared from here on: the state uses the validator and the rig keeps it to stop it in
        // teardown.
        validator = std::shared_ptr<sandbox::engine::Validator>(std::move(*made));
        state->set_validator(validator);
    }
    // Only sets the flag and does not go through a ready message, so texts held so far stay in the
    // context, where a test can look at them.
    void ready() {
        on_host([](ServedContext& c, ServedState&) { c.ready = true; });
    }

    std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(100.0);
    std::optional<HostThread> host;
    std::shared_ptr<ServedState> state;
    std::shared_ptr<Lines> sink_lines = std::make_shared<Lines>();
    std::shared_ptr<Lines> engine_lines = std::make_shared<Lines>();
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<sandbox::engine::Validator> validator;
    std::shared_ptr<helper_ffi::HostCallbackRecord> platform_record;
    // Declared before link, which writes to it by address and so has to be destroyed first.
    FrameLog frame_log;
    std::shared_ptr<RuntimeLink> link = recording_link(frame_log);
};

}  // namespace helper::rig
