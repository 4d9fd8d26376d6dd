// The engine's handle: every posting operation copies what it carries and
// posts one task to "widget.sandbox"; a thread that has exited drops it.
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "sandbox/engine/engine.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::engine {

namespace {

// The one-shot answer of an evaluation query. The sending end answers
// "ERROR no runtime" when it is destroyed unused (its task never ran).
struct QueryChannel {
    // Guards the answer, which the script thread writes and the caller of query_blocking reads.
    std::mutex lock;
    std::condition_variable cond;
    std::optional<std::string> answer;
    void set(std::string text) {
        {
            std::lock_guard<std::mutex> g(lock);
            // The first answer wins, so a sender destroyed later cannot replace a real result with
            // "ERROR no runtime".
            if (answer) return;
            answer = std::move(text);
        }
        // Notified after the lock is released, so the woken caller does not run straight into a
        // held mutex.
        cond.notify_all();
    }
};

struct QuerySender {
    std::shared_ptr<QueryChannel> channel;
    explicit QuerySender(std::shared_ptr<QueryChannel> c) : channel(std::move(c)) {}
    // Moving leaves the source's pointer null, so its destructor answers nothing. Declaring the
    // move also rules out copies, which keeps one sender responsible for the answer as the task is
    // passed along.
    QuerySender(QuerySender&&) noexcept = default;
    ~QuerySender() {
        if (channel) channel->set(std::string(kNoRuntime));
    }
};

class Handle final : public helper::EngineHandle {
  public:
    Handle(EngineThread thread, std::shared_ptr<EngineCore> core)
        : thread_(std::move(thread)), core_(std::move(core)) {}
    // The optional lets the thread be moved out here; the other methods rely on it being filled
    // until then.
    ~Handle() override { EngineThread::release(std::move(*thread_)); }

    void set_host(std::shared_ptr<helper::EngineHost> host) override {
        // Goes straight to the shared core rather than through a task, so it does not wait behind
        // queued work.
        core_->set_host(std::move(host));
    }
    void boot() override {
        on_engine([](Engine& e) { e.boot(); });
    }
    // The running script, if any, stops at its next poll; the task then
    // makes the stop final when no script was running.
    void terminate() override {
        // Set from the calling thread because a posted task would have to wait for the running
        // script. Whether report_error sees the flag or the task runs first, the widget ends with
        // the same reason, and only once.
        core_->closing->store(true, std::memory_order_relaxed);
        on_engine([](Engine& e) { e.stop_request(kTerminated); });
    }
    void post_event(std::string text) override {
        // Events and gestures are dropped in a preview before any task is posted; frames, viewport
        // changes and the other messages still go through.
        if (core_->config.context.preview) return;
        message("event", std::move(text));
    }
    void post_gesture(std::string text, int32_t gesture) override {
        if (core_->config.context.preview) return;
        // The gesture number travels inside the kind: gesture 7 arrives as "activation:7".
        message("activation:" + std::to_string(gesture), std::move(text));
    }
    void post_frame(double time) override {
        // Rounds the time down to a multiple of 0.1, so 16.67 becomes about 16.6 and the script
        // sees no finer step.
        message("frame", json::write_number(std::floor(time / 0.1) * 0.1));
    }
    void post_viewport(double width, double height, double ratio) override {
        json::JsonValue obj = json::JsonValue::make_object();
        obj.insert_f64("innerWidth", width);
        obj.insert_f64("innerHeight", height);
        obj.insert_f64("dpr", ratio);
        message("viewport", json::to_string(obj));
    }
    void post_resize(std::string entries) override { message("resize", std::move(entries)); }
    // A message of the client for the widget asks for its stop.
    void post_message(std::string text) override {
        // The text becomes the reason given to the host when the widget ends.
        on_engine([t = std::move(text)](Engine& e) { e.stop_request(t); });
    }
    void post_theme(std::string theme, helper::StringMap params) override {
        json::JsonValue obj = json::JsonValue::make_object();
        obj.insert_str("theme", theme);
        // Checked on the calling thread, so only the finished JSON text crosses to the engine, not
        // the caller's map.
        obj.insert("themeParams",
                   sdk_policy::theme_params_json(sdk_policy::check_theme_params(params)));
        message("theme", json::to_string(obj));
    }
    void post_visibility(bool visible) override {
        on_engine([visible](Engine& e) { e.set_visibility(visible); });
    }
    void post_time_mark(double millis) override {
        on_engine([millis](Engine& e) { e.touch_started(millis); });
    }
    void post_time_resume(double millis) override {
        on_engine([millis](Engine& e) { e.touch_ended(millis); });
    }
    void post_main_thread_time(double millis) override {
        on_engine([millis](Engine& e) { e.charge_main_thread_time(millis); });
    }
    void post_content_safe_area(helper::ContentSafeArea area) override {
        // Captured by value, since the argument is gone by the time the task runs.
        on_engine([area](Engine& e) { e.update_safe_area(area); });
    }
    void post_safe_area(helper::SafeArea area) override {
        on_engine([area](Engine& e) { e.apply_device_safe_area(area); });
    }
    void post_data(helper::DataTexts data) override {
        on_engine([d = std::move(data)](Engine& e) { e.deliver_data_update(d); });
    }
    // Blocks the caller until the script thread has worked through the tasks queued before this
    // one. It must not be called on that thread, which would then wait for a task it cannot start.
    std::string query_blocking(std::string_view query) override {
        auto channel = std::make_shared<QueryChannel>();
        bool posted = EngineThread::post(
            thread_->shared(),
            [sender = QuerySender(channel), q = std::string(query)](EngineCell& cell) mutable {
                std::string answer =
                    cell.engine ? cell.engine->evaluate_query(q) : std::string(kNoRuntime);
                sender.channel->set(std::move(answer));
                // Emptied once the answer is given, so the destructor has nothing left to send.
                sender.channel.reset();
            });
        if (!posted) return std::string(kNoRuntime);
        std::unique_lock<std::mutex> g(channel->lock);
        // The condition is tested before sleeping and after each wake-up, which covers an answer
        // that came before the wait as well as spurious wake-ups.
        channel->cond.wait(g, [&] { return channel->answer.has_value(); });
        return *channel->answer;
    }

  private:
    template <class F>
    void on_engine(F&& f) {
        // The result of the post is ignored, so a call to a thread that is gone has no effect. The
        // task is mutable because message moves its strings out when it runs, which is fine for
        // something that runs once.
        EngineThread::post(thread_->shared(), [f = std::forward<F>(f)](EngineCell& cell) mutable {
            if (cell.engine) f(*cell.engine);
        });
    }
    void message(std::string kind, std::string payload) {
        on_engine([k = std::move(kind), p = std::move(payload)](Engine& e) mutable {
            e.handle_message(std::move(k), std::move(p));
        });
    }

    std::optional<EngineThread> thread_;
    std::shared_ptr<EngineCore> core_;
};

}  // namespace

helper::EngineFactory make_engine_factory(JsContextFactory contexts) {
    return [contexts = std::move(contexts)](helper::EngineStart start)
               -> std::expected<std::shared_ptr<helper::EngineHandle>, std::string> {
        auto spawned = spawn_sandbox<EngineCell>(
            std::move(start),
            [contexts](std::shared_ptr<EngineCore> core, std::string html,
                       std::shared_ptr<helper::JsonRequestHandle> requests, platform::ThreadId) {
                // The context factory is copied for each start rather than moved, because the
                // returned function can be called again for another widget.
                return EngineCell{Engine::create(Engine::Setup{std::move(core), std::move(html),
                                                               std::move(requests), contexts})};
            });
        // A failed start hands its error text to the caller, and no Handle is made, so there is no
        // thread to release.
        if (!spawned) return std::unexpected(std::move(spawned.error()));
        return std::make_shared<Handle>(std::move(spawned->thread), std::move(spawned->core));
    };
}

}  // namespace sandbox::engine
