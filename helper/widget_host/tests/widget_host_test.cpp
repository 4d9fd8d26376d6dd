#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <thread>

#include "helper/testing/test_engine.h"
#include "platform/system/seams.h"
#include "platform/system/thread.h"
#include "helper/widget_host/tests/fakes.h"
#include "helper/widget_host/widget_host.h"

namespace helper {
namespace {

using namespace widget_host_testing;
using Strings = std::vector<std::string>;

const std::string kStamp = "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */";

// A validator context that records the entries it is called with.
class FakeValidatorContext final : public sandbox::engine::JsContext {
  public:
    explicit FakeValidatorContext(std::shared_ptr<Lines> calls) : calls_(std::move(calls)) {}
    std::shared_ptr<sandbox::engine::Watchdog> watchdog() override { return watchdog_; }
    std::optional<std::string> register_host_function(std::string_view,
                                                      sandbox::engine::HostFunction) override {
        return std::nullopt;
    }
    BundleRun run_bundle(std::string_view, std::string_view) override {
        return {sandbox::engine::RunResult::of_text(std::nullopt), false};
    }
    sandbox::engine::RunResult run_script(std::string_view, bool) override {
        return sandbox::engine::RunResult::of_text(std::nullopt);
    }
    std::optional<std::string> capture_function(std::string_view) override { return std::nullopt; }
    sandbox::engine::RunResult call(std::string_view name,
                                    std::span<const std::string> args) override {
        std::string line(name);
        for (const std::string& a : args) line += ":" + a;
        calls_->add(line);
        // The checks pass their input through unchanged.
        if ((name == "__v_validateQuery" || name == "__v_processOps") && !args.empty())
            return sandbox::engine::RunResult::of_text(args[0]);
        if (name == "__v_nodeCount") return sandbox::engine::RunResult::of_number(3);
        return sandbox::engine::RunResult::of_text(std::string());
    }
    std::optional<sandbox::engine::RunResult> run_job() override { return std::nullopt; }
    bool has_jobs() override { return false; }
    uint32_t memory_usage() override { return 0; }

  private:
    std::shared_ptr<Lines> calls_;
    std::shared_ptr<sandbox::engine::Watchdog> watchdog_ =
        std::make_shared<sandbox::engine::Watchdog>();
};

std::atomic<double> g_steady{10.0};

std::shared_ptr<helper_ffi::HostPlatform> manual_platform() {
    HostStreamOps stream{nullptr, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                         [](void*, const uint8_t*, uint32_t) { return true; }, [](void*) {}};
    HostPlatformOps ops{
        nullptr,
        [](void*) { return 0.0; },
        [](void*) { return g_steady.load(); },
        [](void*) -> uint64_t { return 0; },
        [](void*, int64_t) -> int32_t { return 0; },
        [](void*, uint8_t*, uint32_t) -> int32_t { return 0; },
    };
    return std::make_shared<helper_ffi::HostPlatform>(
        helper_ffi::HostCallbackRecord::create(stream, ops));
}

struct Rig {
    LinkFixture links;
    std::shared_ptr<Lines> engine = std::make_shared<Lines>();
    std::shared_ptr<Lines> validator = std::make_shared<Lines>();
    std::shared_ptr<Lines> sink = std::make_shared<Lines>();
    std::atomic<int> engines_started{0};
    std::atomic<int> renderers_made{0};
    std::string renderer_scheme;
    std::optional<std::string> renderer_error;
    std::optional<std::string> engine_error;
    std::optional<std::string> validator_error;
    bool renderer_returns_nothing = false;
    bool no_renderer_factory = false;
    // With engines set, the recording test engine runs the widget.
    testing::TestEngines* engines = nullptr;
    std::shared_ptr<AttachedHandles> handles = std::make_shared<AttachedHandles>();

    HostingSetup setup() {
        HostingSetup s;
        s.platform = manual_platform();
        if (!no_renderer_factory)
            s.renderer_factory = [this](const BundleStamps&, std::string_view scheme, double,
                                        std::shared_ptr<TimedTransport>)
                -> std::expected<std::shared_ptr<glue::HostMessageSink>, std::string> {
                ++renderers_made;
                renderer_scheme = scheme;
                if (renderer_error) return std::unexpected(*renderer_error);
                if (renderer_returns_nothing) return nullptr;
                return recording_sink(sink, handles);
            };
        if (engines) {
            s.engine_factory = engines->factory();
        } else
            s.engine_factory =
                [this](EngineStart) -> std::expected<std::shared_ptr<EngineHandle>, std::string> {
                ++engines_started;
                if (engine_error) return std::unexpected(*engine_error);
                return std::make_shared<RecordingEngine>(engine);
            };
        sandbox::engine::JsContextFactory contexts =
            [this](uint32_t, std::shared_ptr<helper_ffi::HostPlatform>)
            -> std::expected<std::unique_ptr<sandbox::engine::JsContext>, std::string> {
            if (validator_error) return std::unexpected(*validator_error);
            return std::make_unique<FakeValidatorContext>(validator);
        };
        s.validator_factory = make_validator_factory(contexts, s.platform);
        return s;
    }

    std::shared_ptr<HostedRuntime> runtime() {
        auto stamps =
            std::make_shared<const BundleStamps>(BundleStamps{kStamp + "\nbundle();", kStamp, ""});
        return make_hosting_factory(setup())(links.link, stamps);
    }

    static SessionConfig config(std::string policy = "strict") {
        SessionConfig c;
        c.inner_width = 300;
        c.inner_height = 200;
        c.device_pixel_ratio = 1;
        c.policy = std::move(policy);
        return c;
    }
    static OpenOptions options(std::string scheme = "light") {
        OpenOptions o;
        o.theme.color_scheme = std::move(scheme);
        return o;
    }

    // The text of the one kind 86 frame, which must end with `text`.
    bool ended_with(std::string_view text) {
        Strings frames = links.log->of_kind(86);
        return frames.size() == 1 && frames[0].ends_with(text);
    }
    // Waits until the sink has seen `line`.
    bool sink_saw(std::string_view line) {
        for (int i = 0; i < 5000; ++i) {
            for (const std::string& l : sink->all())
                if (l == line) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST(WidgetHostBuild, FailuresEndTheRuntimeWithTheirText) {
    struct Case {
        const char* what;
        void (*arrange)(Rig&);
        std::string text;
        int engines;
    } cases[] = {
        {"no factory", [](Rig& r) { r.no_renderer_factory = true; },
         "WidgetHost: the renderer factory returned nothing", 1},
        {"nothing made", [](Rig& r) { r.renderer_returns_nothing = true; },
         "WidgetHost: the renderer factory returned nothing", 1},
        {"renderer fails", [](Rig& r) { r.renderer_error = "renderer broke"; }, "renderer broke",
         0},
        {"engine fails", [](Rig& r) { r.engine_error = "JSThread widget.sandbox: no threads"; },
         "JSThread widget.sandbox: no threads", 1},
        {"validator fails", [](Rig& r) { r.validator_error = "validator broke"; },
         "validator broke", 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.arrange(rig);
        auto runtime = rig.runtime();
        runtime->open("w", Rig::config(), Rig::options());
        EXPECT_TRUE(
            rig.ended_with("the widget could not be built in the engine process: " + c.text))
            << c.what;
        EXPECT_EQ(rig.engines_started.load(), c.engines) << c.what;
        // Nothing was sent to the renderer or the engine.
        EXPECT_TRUE(rig.sink->all().empty()) << c.what;
        EXPECT_TRUE(rig.engine->all().empty()) << c.what;
        // The runtime is closed: calls are dropped, queries find no runtime.
        runtime->post_message("late");
        runtime->renderer_message("late");
        EXPECT_EQ(runtime->query("q"), "ERROR no runtime") << c.what;
        EXPECT_TRUE(runtime->transport()->closed());
        runtime->open("w", Rig::config(), Rig::options());
        EXPECT_EQ(rig.links.log->of_kind(86).size(), 1u) << c.what;
    }
}

const char* g_refused_thread = "";
int refuse_named_thread(const char* name) {
    return std::strcmp(name, g_refused_thread) == 0 ? EAGAIN : 0;
}

TEST(WidgetHostBuild, ThreadsThatCannotStartEndTheRuntime) {
    for (const char* name : {"mwidget-host", "widget.validator"}) {
        Rig rig;
        auto runtime = rig.runtime();
        g_refused_thread = name;
        platform::seams::set_thread_start_refusal(refuse_named_thread);
        runtime->open("w", Rig::config(), Rig::options());
        platform::seams::set_thread_start_refusal(nullptr);
        EXPECT_TRUE(rig.ended_with(std::string("the widget could not be built in the engine "
                                               "process: JSThread ") +
                                   name + ": " + platform::error_text(EAGAIN)))
            << name;
        EXPECT_EQ(rig.engines_started.load(), 0);
        EXPECT_EQ(rig.renderers_made.load(), 0);
    }
}

TEST(WidgetHostBuild, ABuiltWidgetIsLinkedAndAnnounced) {
    Rig rig;
    auto runtime = rig.runtime();
    runtime->open("w", Rig::config(), Rig::options("dark"));
    EXPECT_TRUE(rig.links.log->of_kind(86).empty());
    EXPECT_EQ(rig.renderer_scheme, "dark");
    EXPECT_EQ(rig.engine->all(), Strings{"set_host"});
    Strings calls = rig.validator->all();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "__v_create:dark");
    EXPECT_EQ(calls[1], "__v_setPolicy:strict");
    ASSERT_TRUE(rig.sink_saw("start"));
    Strings sink = rig.sink->all();
    EXPECT_EQ(sink.front(), "attach");
    EXPECT_EQ(sink.back(), "start");
    // The renderer's port is timed on the host thread.
    EXPECT_TRUE(runtime->transport()->timing()->owner.has_value());
    EXPECT_EQ(runtime->query("q"), "answer:q");
}

TEST(WidgetHostBuild, SchemeAndPolicyRules) {
    struct Case {
        std::string scheme;
        std::string policy;
        std::string expected_scheme;
        bool policy_call;
    } cases[] = {
        {"dark", "compat", "dark", false},
        {"Dark", "strict", "light", true},
        {"", "", "light", true},
        {"light", "Compat", "light", true},
    };
    for (const Case& c : cases) {
        Rig rig;
        auto runtime = rig.runtime();
        runtime->open("w", Rig::config(c.policy), Rig::options(c.scheme));
        EXPECT_EQ(rig.renderer_scheme, c.expected_scheme) << c.scheme;
        Strings calls = rig.validator->all();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "__v_create:" + c.expected_scheme);
        bool called = std::find(calls.begin(), calls.end(), "__v_setPolicy:strict") != calls.end();
        EXPECT_EQ(called, c.policy_call) << c.policy;
    }
}

TEST(WidgetHostBuild, CallsBeforeTheOpenRunAfterTheBuildBeforeTheFirstMessages) {
    Rig rig;
    auto runtime = rig.runtime();
    HostTheme theme;
    theme.color_scheme = "dark";
    runtime->set_theme(theme);
    runtime->set_viewport_height(300);
    runtime->set_visible(false);
    runtime->post_message("hello");
    EXPECT_TRUE(rig.engine->all().empty());  // held
    SessionConfig config = Rig::config();
    config.context.profile_surface = true;
    OpenOptions options = Rig::options("light");
    options.viewport_height = 100;  // the open's own height, replaced by the held one
    runtime->open("w", config, options);
    ASSERT_TRUE(rig.sink_saw("start"));
    // The first messages wait for the renderer's ready and carry the held
    // theme and viewport height, once each.
    rig.handles->send(R"({"type":"ready"})");
    ASSERT_TRUE(
        rig.sink_saw(R"(text:{"type":"surface","surface":"profile","viewportHeight":300})"));
    Strings sink = rig.sink->all();
    size_t themes = 0;
    for (const std::string& l : sink)
        if (l.starts_with("text:{\"colorScheme\":")) {
            ++themes;
            EXPECT_TRUE(l.starts_with("text:{\"colorScheme\":\"dark\"")) << l;
        }
    EXPECT_EQ(themes, 1u);
    auto at = [&](std::string_view line) {
        return std::find(sink.begin(), sink.end(), line) - sink.begin();
    };
    // The held theme reached the renderer before the first messages.
    EXPECT_LT(at("scheme:dark"), at("start"));
    EXPECT_LT(at("scheme:dark"), static_cast<ptrdiff_t>(sink.size()));
    Strings engine = rig.engine->all();
    EXPECT_NE(std::find(engine.begin(), engine.end(), "visible:0"), engine.end());
    EXPECT_NE(std::find(engine.begin(), engine.end(), "message:hello"), engine.end());
}

TEST(WidgetHostBuild, ASecondOpenAndAnOpenAfterCloseAreIgnored) {
    {
        Rig rig;
        auto runtime = rig.runtime();
        runtime->open("w", Rig::config(), Rig::options());
        runtime->open("w", Rig::config(), Rig::options());
        EXPECT_EQ(rig.engines_started.load(), 1);
        EXPECT_EQ(rig.renderers_made.load(), 1);
    }
    {
        Rig rig;
        auto runtime = rig.runtime();
        runtime->close();
        runtime->open("w", Rig::config(), Rig::options());
        EXPECT_EQ(rig.engines_started.load(), 0);
        EXPECT_EQ(rig.renderers_made.load(), 0);
        EXPECT_TRUE(rig.links.log->of_kind(86).empty());
        EXPECT_EQ(runtime->query("q"), "ERROR no runtime");
    }
}

TEST(WidgetHostBuild, AnswersReachTheRequestsBeforeTheBuildAndCloseCompletesTheRest) {
    Rig rig;
    auto runtime = rig.runtime();
    Strings outcomes;
    auto remember = [&](RequestResult r) {
        outcomes.push_back(r.closed ? "closed" : r.outcome.answer.value_or("?"));
    };
    {
        platform::LockGuard g(runtime->requests()->lock);
        runtime->requests()->requests[4] = remember;
        runtime->requests()->requests[5] = remember;
    }
    runtime->answer(4, RequestOutcome::parse(R"({"answer":"yes"})"));
    runtime->answer(9, RequestOutcome::parse(R"({"answer":"nobody"})"));
    EXPECT_EQ(outcomes, Strings{"yes"});
    runtime->close();
    EXPECT_EQ(outcomes, (Strings{"yes", "closed"}));
}

TEST(WidgetHostBuild, AfterTheWidgetStoppedOnlyRendererMessagesPass) {
    Rig rig;
    auto runtime = rig.runtime();
    runtime->open("w", Rig::config(), Rig::options());
    ASSERT_TRUE(rig.sink_saw("start"));
    {
        platform::LockGuard g(runtime->pending()->lock);
        runtime->pending()->stopped = true;
    }
    rig.engine->take();
    HostTheme theme;
    theme.color_scheme = "dark";
    runtime->set_theme(theme);
    runtime->set_visible(true);
    runtime->renderer_message(R"({"type":"x"})");
    EXPECT_TRUE(rig.sink_saw(R"(text:{"type":"x"})"));
    EXPECT_EQ(runtime->query("q"), "ERROR no runtime");
    EXPECT_TRUE(rig.engine->all().empty());
    for (const std::string& l : rig.sink->all()) EXPECT_NE(l, "scheme:dark");
}

TEST(WidgetHostBuild, CloseTerminatesAndReleaseEndsTheSession) {
    Rig rig;
    auto runtime = rig.runtime();
    runtime->open("w", Rig::config(), Rig::options());
    ASSERT_TRUE(rig.sink_saw("start"));
    std::shared_ptr<ServedState> state;
    {
        platform::LockGuard g(runtime->pending()->lock);
        state = runtime->pending()->session->state();
    }
    rig.engine->take();
    runtime->close();
    EXPECT_EQ(rig.engine->all(), Strings{"terminate"});
    EXPECT_TRUE(runtime->transport()->closed());
    EXPECT_FALSE(state->dead.load());  // the runtime still holds the session
    runtime.reset();
    EXPECT_TRUE(state->dead.load());
    EXPECT_TRUE(rig.sink_saw("close"));
    EXPECT_FALSE(HostThread::post(state->host_queue, [](HostCell&) {}));
    EXPECT_FALSE(state->engine());
}

// A whole hosted widget with the recording test engine on its own thread:
// the renderer's ready boots the engine, the engine's outputs reach the
// renderer and the client, and the renderer's answers reach the engine.
TEST(WidgetHostSession, TheEngineAndTheRendererTalkThroughTheHost) {
    testing::TestEngines engines;
    Rig rig;
    rig.engines = &engines;
    auto runtime = rig.runtime();
    runtime->open("w", Rig::config(), Rig::options());
    ASSERT_TRUE(rig.sink_saw("start"));
    std::shared_ptr<testing::EngineLog> log = engines.log(0);
    ASSERT_TRUE(log);
    EXPECT_FALSE(log->wait_line("boot", std::chrono::milliseconds(20)));  // not before ready

    rig.handles->send(R"({"type":"ready"})");
    ASSERT_TRUE(log->wait_line("boot"));
    // The test engine reports itself loaded at boot: kind 84 to the client
    // and the viewport query to the renderer.
    ASSERT_TRUE(rig.sink_saw(R"(text:{"type":"query","qid":-1,"query":{"q":"viewport"}})"));
    for (int i = 0; i < 5000 && rig.links.log->of_kind(84).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(rig.links.log->of_kind(84).size(), 1u);

    // A query of the widget goes to the renderer and comes back with its answer.
    runtime->post_message(R"(query:{"q":"rect"})");
    ASSERT_TRUE(rig.sink_saw(R"(text:{"type":"query","qid":1,"query":{"q":"rect"}})"));
    rig.handles->send(R"({"type":"result","qid":1,"result":{"w":5},"binaryBase64":"QQ=="})");
    EXPECT_TRUE(log->wait_line(R"(query-answer:{"w":5}|bytes A)"));

    // A request of the widget goes to the client; its answer reaches the engine.
    runtime->post_message("request:pay");
    for (int i = 0; i < 5000 && rig.links.log->of_kind(79).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(rig.links.log->of_kind(79).size(), 1u);
    runtime->answer(1, RequestOutcome::parse(R"({"answer":"yes"})"));
    EXPECT_TRUE(log->wait_line("done:pay:answer yes"));

    // An event from the renderer reaches the engine as a gesture.
    rig.handles->send(R"({"type":"event","trusted":true,"ev":{"type":"pointerdown"}})");
    EXPECT_TRUE(log->wait_line(R"(gesture:{"type":"pointerdown"}:1)"));

    // The widget ends itself: the client hears of it and later calls drop.
    runtime->post_message("end:bye");
    for (int i = 0; i < 5000 && rig.links.log->of_kind(86).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(rig.links.log->of_kind(86).size(), 1u);
    EXPECT_TRUE(rig.links.log->of_kind(86)[0].ends_with("bye"));
    for (int i = 0; i < 5000; ++i) {
        {
            platform::LockGuard g(runtime->pending()->lock);
            if (runtime->pending()->stopped) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(runtime->query("q"), "ERROR no runtime");

    runtime->close();
    runtime.reset();
    EXPECT_TRUE(rig.sink_saw("close"));
}

// What the client hears of a hosted session besides the engine's own
// frames: the renderer's ready, every new node count, the answer to the
// viewport query and every diagnostic the host records.
TEST(WidgetHostSession, TheClientHearsTheSessionsProgressAndItsDiagnostics) {
    testing::TestEngines engines;
    Rig rig;
    rig.engines = &engines;
    auto runtime = rig.runtime();
    runtime->open("w", Rig::config(), Rig::options());
    ASSERT_TRUE(rig.sink_saw("start"));
    std::shared_ptr<testing::EngineLog> log = engines.log(0);
    ASSERT_TRUE(log);
    auto wait_kind = [&](uint8_t kind, size_t n) {
        for (int i = 0; i < 5000 && rig.links.log->of_kind(kind).size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rig.links.log->of_kind(kind);
    };
    auto integer_of = [](const std::string& frame) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(uint8_t(frame.at(9 + i))) << (8 * i);
        return int64_t(v);
    };
    EXPECT_TRUE(rig.links.log->of_kind(99).empty());
    rig.handles->send(R"({"type":"ready"})");
    EXPECT_EQ(wait_kind(99, 1).size(), 1u);
    rig.handles->send(R"({"type":"ready"})");  // a second ready changes nothing

    // The validator counts 3 nodes after every batch: one kind 101 for the
    // change, none for the same count again.
    runtime->post_message(R"(ops:[{"op":"el"}])");
    runtime->post_message(R"(ops:[{"op":"text"}])");
    ASSERT_TRUE(rig.sink_saw(R"(text:{"type":"ops","ops":[{"op":"text"}]})"));
    std::vector<std::string> counts = wait_kind(101, 1);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(integer_of(counts[0]), 3);

    EXPECT_TRUE(rig.links.log->of_kind(100).empty());
    rig.handles->send(R"({"type":"result","qid":-1,"result":{}})");
    rig.handles->send(R"({"type":"result","qid":-1,"result":{}})");
    EXPECT_EQ(wait_kind(100, 1).size(), 1u);

    rig.handles->send(R"({"type":"violation","detail":"a node that does not exist"})");
    std::vector<std::string> diagnostics = wait_kind(76, 1);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("renderer-violation"), std::string::npos);
    EXPECT_TRUE(diagnostics[0].ends_with("a node that does not exist"));
    std::shared_ptr<ServedState> state;
    {
        platform::LockGuard g(runtime->pending()->lock);
        state = runtime->pending()->session->state();
    }
    EXPECT_EQ(state->status.snapshot().diagnostics.kinds.at("renderer-violation").count, 1u);
    EXPECT_EQ(rig.links.log->of_kind(99).size(), 1u);
    EXPECT_EQ(rig.links.log->of_kind(101).size(), 1u);
    EXPECT_EQ(rig.links.log->of_kind(100).size(), 1u);
    runtime->close();
}

}  // namespace
}  // namespace helper
