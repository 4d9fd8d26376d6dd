/*
 * Runs a scripted engine on a sandbox thread, which a test steers by text and watches through log
 * lines. The factory spawns the sandbox and wraps it in a Handle, whose post_ calls become tasks
 * on that thread that leave a line in the shared EngineLog. A posted message is also parsed as a
 * command that calls back into the current host, so the host has to be set first. The test fetches
 * a log by start index and waits on it for the lines it expects.
 */
#include "helper/testing/test_engine.h"

#include <thread>

#include "helper/runtime/runtime_link.h"
#include "sandbox/spawn/sandbox_spawn.h"

namespace helper::testing {

void EngineLog::add(std::string line) {
    {
        std::lock_guard<std::mutex> g(lock_);
        lines_.push_back(std::move(line));
    }
    cond_.notify_all();
}

std::vector<std::string> EngineLog::lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
}

// The whole log is scanned again on each wake-up, so a line recorded before the call counts too.
// `pred` runs with lock_ held and must not call into the same log.
bool EngineLog::wait_for(const std::function<bool(const std::string&)>& pred,
                         std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock_);
    return cond_.wait_for(g, timeout, [&] {
        for (const std::string& l : lines_)
            if (pred(l)) return true;
        return false;
    });
}

bool EngineLog::wait_line(const std::string& line, std::chrono::milliseconds timeout) {
    return wait_for([&](const std::string& l) { return l == line; }, timeout);
}

namespace {

struct Ctx;
using Core = sandbox::SandboxCore<Ctx>;
using Thread = sandbox::js::JSThread<Ctx>;

struct Ctx {
    std::shared_ptr<Core> core;
    std::shared_ptr<JsonRequestHandle> requests;
    std::shared_ptr<EngineLog> log;
};

std::string num(double d) {
    return json::write_number(d);
}

std::string outcome_text(const RequestResult& r) {
    if (r.closed) return "closed";
    switch (r.outcome.kind) {
        case RequestOutcome::Kind::none:
            return "none";
        case RequestOutcome::Kind::unsupported:
            return "unsupported";
        case RequestOutcome::Kind::failure:
            return "failure " + std::to_string(r.outcome.failure_code);
        case RequestOutcome::Kind::answer:
            return "answer " + r.outcome.answer.value_or("<none>");
    }
    return "?";
}

// The test engine as its host sees it during an operation batch: a stop
// is recorded.
struct RunningTestEngine final : RunningEngine {
    explicit RunningTestEngine(Ctx& ctx) : ctx(ctx) {}
    void stop_with_reason(std::string_view reason) override {
        ctx.log->add("stop:" + std::string(reason));
    }
    Ctx& ctx;
};

void run_command(Ctx& ctx, const std::string& text) {
    auto host = ctx.core->current_host();
    // Only the first colon splits: "query:a:b" gives the verb "query" and the argument "a:b", and
    // "usage" alone gives an empty argument.
    size_t colon = text.find(':');
    std::string verb = text.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : text.substr(colon + 1);
    // Without a host every verb is dropped, also those that would not use it.
    if (!host) return;
    if (verb == "query") {
        QueryResult r = host->query(arg);
        ctx.log->add("query-answer:" + r.text + "|" + (r.bytes ? "bytes " + *r.bytes : "no bytes"));
    } else if (verb == "json") {
        std::string answer = ctx.requests->request(json::JsonValue::make_string(arg));
        ctx.log->add("json-answer:" + answer);
    } else if (verb == "request" || verb == "wallet") {
        // The completion holds the log itself and not ctx, since it may run after this call has
        // returned. For "request:x" and failure code 3 it records "done:x:failure 3".
        auto log = ctx.log;
        RequestCompletion done = [log, arg](RequestResult r) {
            log->add("done:" + arg + ":" + outcome_text(r));
        };
        if (verb == "request")
            host->send_request(arg, true, std::move(done));
        else
            host->send_wallet_call(arg, std::move(done));
    } else if (verb == "ops") {
        RunningTestEngine running(ctx);
        host->send_ops(running, arg);
    } else if (verb == "listen") {
        host->listen(arg);
    } else if (verb == "anim") {
        host->anim(arg);
    } else if (verb == "end") {
        host->end(arg);
    } else if (verb == "usage") {
        // The values all differ, so two fields swapped on the way show up; 4294967295 is the
        // largest 32-bit unsigned value.
        host->usage(UsageRecord{1.5, 2.5, 3.5, 4.5, -1, 4294967295u, 2, 3, 4, 5, 6});
    } else if (verb == "storage") {
        std::optional<StringMap> session;
        if (arg == "both") session = StringMap{{"c", "3"}};
        host->storage_snapshot(StringMap{{"b", "2"}, {"a", "1"}}, session);
    } else if (verb == "busy") {
        // Holds up the engine thread, so tasks behind it wait. The argument must be a number, as
        // std::stoi throws otherwise.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
        ctx.log->add("busy-done");
    }
}

// One-shot answer channel of a blocking query; a task destroyed unrun
// answers for the gone runtime.
struct QueryChannel {
    std::mutex lock;
    std::condition_variable cond;
    std::optional<std::string> answer;
    // The first answer wins; the one a sender gives on destruction cannot replace it.
    void set(std::string a) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (answer) return;
            answer = std::move(a);
        }
        cond.notify_all();
    }
};

struct QuerySender {
    std::shared_ptr<QueryChannel> channel;
    QuerySender(std::shared_ptr<QueryChannel> c) : channel(std::move(c)) {}
    // Moving empties the source's pointer, so the senders left behind while the task is handed on
    // answer nothing when destroyed.
    QuerySender(QuerySender&& o) noexcept = default;
    ~QuerySender() {
        if (channel) channel->set("ERROR no runtime");
    }
};

class Handle final : public EngineHandle {
  public:
    Handle(Thread thread, std::shared_ptr<Core> core, std::shared_ptr<EngineLog> log)
        : thread_(std::move(thread)), core_(std::move(core)), log_(std::move(log)) {}
    ~Handle() override { Thread::release(std::move(*thread_)); }

    template <class F>
    void post(F&& f) {
        Thread::post(thread_->shared(), std::forward<F>(f));
    }
    // The text is built on the caller's thread but added on the engine's, so a line shows that the
    // engine thread really ran the task.
    void record(std::string line) {
        post([line = std::move(line)](Ctx& c) { c.log->add(line); });
    }

    void set_host(std::shared_ptr<EngineHost> host) override { core_->set_host(std::move(host)); }
    void boot() override {
        post([](Ctx& c) {
            c.log->add("boot");
            if (auto h = c.core->current_host()) h->loaded();
        });
    }
    void terminate() override { record("terminate"); }
    void post_event(std::string t) override { record("event:" + t); }
    void post_gesture(std::string t, int32_t g) override {
        record("gesture:" + t + ":" + std::to_string(g));
    }
    void post_frame(double t) override { record("frame:" + num(t)); }
    void post_viewport(double w, double h, double r) override {
        record("viewport:" + num(w) + "," + num(h) + "," + num(r));
    }
    void post_resize(std::string t) override { record("resize:" + t); }
    void post_message(std::string t) override {
        post([t = std::move(t)](Ctx& c) {
            // Logged before the command runs, so its results follow the message that caused them.
            c.log->add("message:" + t);
            run_command(c, t);
        });
    }
    void post_theme(std::string theme, StringMap params) override {
        std::string line = "theme:" + theme;
        for (auto& [k, v] : params) line += ":" + k + "=" + v;
        record(line);
    }
    void post_visibility(bool v) override { record(std::string("visible:") + (v ? "1" : "0")); }
    void post_time_mark(double ms) override { record("time-mark:" + num(ms)); }
    void post_time_resume(double ms) override { record("time-resume:" + num(ms)); }
    void post_main_thread_time(double ms) override { record("main-thread:" + num(ms)); }
    void post_content_safe_area(ContentSafeArea a) override {
        record("content-safe-area:" + num(a.top) + "," + num(a.right) + "," + num(a.bottom) + "," +
               num(a.left) + "," + num(a.corner_left) + "," + num(a.corner_right));
    }
    void post_safe_area(SafeArea a) override {
        record("safe-area:" + num(a.top) + "," + num(a.right) + "," + num(a.bottom) + "," +
               num(a.left));
    }
    void post_data(DataTexts d) override {
        record("data:" + d.chat_data.value_or("<none>") + "|" + d.public_data.value_or("<none>"));
    }
    // Posts a task and sleeps without a time limit until the channel holds an answer. That comes
    // from the task, or from the QuerySender's destructor when the task is dropped, so the caller
    // then gets "ERROR no runtime" and does not hang.
    std::string query_blocking(std::string_view query) override {
        auto channel = std::make_shared<QueryChannel>();
        Thread::post(thread_->shared(),
                     [sender = QuerySender(channel), q = std::string(query)](Ctx& c) mutable {
                         c.log->add("probe:" + q);
                         sender.channel->set("answer:" + q);
                         sender.channel.reset();
                     });
        std::unique_lock<std::mutex> g(channel->lock);
        channel->cond.wait(g, [&] { return channel->answer.has_value(); });
        return *channel->answer;
    }

  private:
    std::optional<Thread> thread_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<EngineLog> log_;
};

}  // namespace

std::shared_ptr<EngineLog> TestEngines::log(size_t index, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    // Polls, since a start signals nothing here. The lock is held only for the look, so the
    // factory can add its log between two looks; a zero time-out returns null without looking.
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (index < logs.size()) return logs[index];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// The returned function keeps `this`, so the TestEngines object must outlive it.
EngineFactory TestEngines::factory() {
    return [this](EngineStart start) -> std::expected<std::shared_ptr<EngineHandle>, std::string> {
        auto log = std::make_shared<EngineLog>();
        // Copied out before `start` is moved into the spawn; the fields not copied keep their
        // defaults.
        EngineStart seen;
        seen.config = start.config;
        seen.name = start.name;
        seen.stamps = start.stamps;
        auto spawned = sandbox::spawn_sandbox<Ctx>(
            std::move(start),
            [log](std::shared_ptr<Core> core, std::string,
                  std::shared_ptr<JsonRequestHandle> requests, platform::ThreadId) {
                return Ctx{std::move(core), std::move(requests), log};
            });
        // A failed start leaves nothing in the lists, so indexes count successful starts only.
        if (!spawned) return std::unexpected(spawned.error());
        {
            // Both lists grow under one lock, so one index names the same start in each.
            std::lock_guard<std::mutex> g(lock);
            logs.push_back(log);
            starts_seen.push_back(std::move(seen));
        }
        return std::make_shared<Handle>(std::move(spawned->thread), std::move(spawned->core), log);
    };
}

}  // namespace helper::testing
