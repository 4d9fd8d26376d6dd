// A hosting stream (hello kind 32) through the serve loop: the kinds it
// takes and refuses, how each frame is decoded, and which operation of the
// runtime's object receives it. The runtime objects here only record.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "helper/serve_loop/serve_loop.h"
#include "helper/testing/test_client.h"

namespace helper {
namespace {

using testing::FrameBytes;
using testing::TestClient;

// Shared by the test's thread and the serve loop's thread, so calls, opens and links are touched
// only under the lock while the loop runs.
struct Record {
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<OpenOptions> opens;
    std::map<uint32_t, std::shared_ptr<RuntimeLink>> links;
    void add(std::string call) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(std::move(call));
    }
    // Answers a copy, so a test can compare it while the loop goes on appending.
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
};

// Uses the JSON writer for its short form: 320 gives "320" and 812.5 gives "812.5", where
// std::to_string would pad both with zeros.
std::string num(double v) {
    return json::write_number(v);
}

// Turns each operation into one line that starts with the runtime id, such as "4 height 812.5".
// All runtimes write to one list, so a test can check the order of calls as well as their
// arguments.
class RecordingBackend final : public HostedBackend {
  public:
    RecordingBackend(std::shared_ptr<Record> record, uint32_t id)
        : record_(std::move(record)), id_(id) {}
    void open(std::string name, SessionConfig config, OpenOptions options) override {
        {
            // The options are stored before the line is added, so a test that has seen n open
            // lines finds n entries in opens. The inner scope matters too: add takes the same
            // lock, which is not recursive.
            std::lock_guard<std::mutex> g(record_->lock);
            record_->opens.push_back(options);
        }
        add("open " + name + " " + num(config.inner_width) + " " + options.theme.color_scheme);
    }
    void set_theme(HostTheme theme) override { add("theme " + theme.color_scheme); }
    void set_content_safe_area(ContentSafeArea a) override {
        add("content " + num(a.top) + " " + num(a.right) + " " + num(a.bottom) + " " + num(a.left) +
            " " + num(a.corner_left) + " " + num(a.corner_right));
    }
    void set_safe_area(SafeArea a) override {
        add("safe " + num(a.top) + " " + num(a.right) + " " + num(a.bottom) + " " + num(a.left));
    }
    void set_viewport_height(double h) override { add("height " + num(h)); }
    void set_data(DataTexts d) override {
        // A dash marks a text that was absent, which an empty string would not show.
        add("data " + d.chat_data.value_or("-") + " " + d.public_data.value_or("-"));
    }
    void set_visible(bool v) override { add(v ? "visible" : "hidden"); }
    void post_message(std::string text) override { add("message " + text); }
    void answer(uint64_t id, RequestOutcome outcome) override {
        add("answer " + std::to_string(id) + " " + outcome.answer.value_or("-"));
    }
    std::string query(std::string_view text) override {
        add("query " + std::string(text));
        // The answer repeats the question, so a test can tie the frame the client receives to this
        // call.
        return "answer to " + std::string(text);
    }
    void renderer_message(std::string text) override { add("renderer " + text); }
    void close() override { add("close"); }

  private:
    void add(std::string call) { record_->add(std::to_string(id_) + " " + call); }
    std::shared_ptr<Record> record_;
    uint32_t id_;
};

// A serve loop on a thread of its own with a recording hosting factory.
class HostingStream : public ::testing::Test {
  protected:
    void SetUp() override {
        TestClient::Options options;
        // The client must not start a serve loop itself: this fixture runs ServeLoop::run on a
        // state it fills by hand, without wire::serve and so without a warm-up or a lock-down.
        options.serve_in_process = false;
        client.emplace(options);
        platform_ops = testing::test_platform_ops();
        stream_ops = testing::socket_stream_ops(client->take_helper_end());
        auto record = helper_ffi::HostCallbackRecord::create(stream_ops, platform_ops);
        state.stream = std::make_shared<helper_ffi::HostStream>(record);
        state.platform = std::make_shared<helper_ffi::HostPlatform>(record);
        state.version = testing::kBuild;
        state.writer = std::make_shared<stream::FrameWriter>(state.stream);
        state.stamps = std::make_shared<const BundleStamps>();
        // The factory runs on the loop's thread when a runtime is opened. It keeps the link by
        // runtime id so that a test can make requests as the runtime would.
        state.hosting_factory = [rec = calls](std::shared_ptr<RuntimeLink> link,
                                              std::shared_ptr<const BundleStamps>) {
            {
                std::lock_guard<std::mutex> g(rec->lock);
                rec->links[link->runtime_id()] = link;
            }
            return std::make_shared<RecordingBackend>(rec, link->runtime_id());
        };
        // The thread starts last, because it uses the state from here on. The result may be read
        // only after the join.
        server = std::thread([this] { result = ServeLoop::run(state); });
    }
    void TearDown() override {
        // Ending the client's side lets the loop return. The thread is joined only if ending() has
        // not done so already; destroying a thread that is still joinable would terminate the
        // process.
        client->finish_sending();
        if (server.joinable()) server.join();
    }
    void hello() {
        // The validator stamp of 10000 bytes is past kStampBound and is still accepted, because
        // the bound on it holds only for an opening of kind 1. The last argument, 32, makes this a
        // hosting stream.
        client->hello(1, testing::kBuild, "// sandbox 1\nbody", std::string(10000, 'v'), "r", 32);
        auto answer = client->next();
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->kind, 64);
    }
    std::string ending() {
        // The end of input gives the loop a normal end unless a frame has ended it before; the
        // join makes the result ready to read.
        client->finish_sending();
        server.join();
        return result;
    }
    // Waits until `n` calls are recorded (the serve loop runs on its own thread).
    std::vector<std::string> calls_after(size_t n) {
        // Waits up to about 5 seconds, in 500 steps of 10 milliseconds. When time runs out it
        // answers what there is, so the test fails on its comparison instead of hanging.
        for (int i = 0; i < 500; ++i) {
            auto c = calls->taken();
            if (c.size() >= n) return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return calls->taken();
    }

    std::optional<TestClient> client;
    HostStreamOps stream_ops{};
    HostPlatformOps platform_ops{};
    ServeState state;
    std::shared_ptr<Record> calls = std::make_shared<Record>();
    std::thread server;
    std::string result;
};

constexpr std::string_view kConfig =
    R"({"innerWidth":320,"innerHeight":480,"devicePixelRatio":2,"theme":"dark"})";

TEST_F(HostingStream, EachFrameReachesItsOperationInOrder) {
    hello();
    client->create(4);
    // The theme and the height are sent before the open on purpose: the expected list has them
    // first, so neither is held back until the widget is open.
    client->send(FrameBytes(4, 34).text(R"({"colorScheme":"light"})"));
    client->send(FrameBytes(4, 37).number(812.5));
    client->send(
        FrameBytes(4, 33).text("w").text(kConfig).text(R"({"theme":{"colorScheme":"dark"}})"));
    // Six different numbers show that each inset lands in its own field; equal ones would hide a
    // swap.
    client->send(FrameBytes(4, 10).text(
        R"({"top":1,"right":2,"bottom":3,"left":4,"cornerLeft":5,"cornerRight":6})"));
    // The left inset is a string, not a number. It is read as 0 and the frame is still accepted,
    // hence "4 safe 7 8 9 0".
    client->send(FrameBytes(4, 22).text(R"({"top":7,"right":8,"bottom":9,"left":"x"})"));
    // There is no publicData here, so the second text is recorded as a dash.
    client->send(FrameBytes(4, 11).text(R"({"chatData":"c"})"));
    client->send(FrameBytes(4, 12).flag(0));
    client->send(FrameBytes(4, 16).text("hi"));
    client->send(FrameBytes(4, 17).integer(9).text(R"({"answer":"yes"})"));
    client->send(FrameBytes(4, 35).text(R"({"type":"ready"})"));
    // The query's number, 3, must come back in the answer of kind 87, along with the text that the
    // backend made.
    client->send(FrameBytes(4, 18).integer(3).text("q?"));
    auto answer = client->next_of(87);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->integer, 3);
    EXPECT_EQ(answer->texts.at(0), "answer to q?");
    client->close(4);
    std::vector<std::string> want = {
        "4 theme light",     "4 height 812.5",
        "4 open w 320 dark", "4 content 1 2 3 4 5 6",
        "4 safe 7 8 9 0",    "4 data c -",
        "4 hidden",          "4 message hi",
        "4 answer 9 yes",    R"(4 renderer {"type":"ready"})",
        "4 query q?",        "4 close",
    };
    // The whole list is compared, so a missing, doubled or misplaced call fails the test.
    EXPECT_EQ(calls_after(want.size()), want);
    EXPECT_EQ(ending(), "");
}

TEST_F(HostingStream, OpenOptionsTakeTheirDefaults) {
    hello();
    client->create(1);
    const std::string long_label(5000, 'L');
    // The rows in turn: every option missing, every option given, every option of the wrong type,
    // and a label that is too long. Wrong types fall back to the defaults and do not end the
    // connection. An empty label counts as given and is kept.
    const std::string texts[] = {
        R"({"theme":{"colorScheme":"dark"}})",
        R"({"theme":{"colorScheme":"x"},"stoppedLabel":"","validatedOps":true,"viewportHeight":100.5})",
        R"({"theme":{"colorScheme":"x"},"stoppedLabel":7,"validatedOps":"yes","viewportHeight":"1"})",
        R"({"theme":{"colorScheme":"x"},"stoppedLabel":")" + long_label + R"("})",
    };
    // All four opens go to one runtime, and each of them reaches the backend.
    for (const std::string& t : texts)
        client->send(FrameBytes(1, 33).text("w").text(kConfig).text(t));
    calls_after(4);
    std::lock_guard<std::mutex> g(calls->lock);
    // If the wait above ran out of time, this stops the test before it indexes entries that are
    // not there.
    ASSERT_EQ(calls->opens.size(), 4u);
    EXPECT_EQ(calls->opens[0].stopped_label, "Widget stopped");
    EXPECT_FALSE(calls->opens[0].validated_ops);
    EXPECT_EQ(calls->opens[0].viewport_height, 0);
    EXPECT_EQ(calls->opens[1].stopped_label, "");
    EXPECT_TRUE(calls->opens[1].validated_ops);
    EXPECT_EQ(calls->opens[1].viewport_height, 100.5);
    EXPECT_EQ(calls->opens[2].stopped_label, "Widget stopped");
    EXPECT_FALSE(calls->opens[2].validated_ops);
    EXPECT_EQ(calls->opens[2].viewport_height, 0);
    // The label of 5000 characters is cut to its first 4000 and not refused.
    EXPECT_EQ(calls->opens[3].stopped_label, long_label.substr(0, 4000));
}

// One frame in its raw bytes, with the exact text that the loop must return for it.
struct Refusal {
    const char* name;
    std::string frame;
    std::string text;
};

class HostingRefusals : public HostingStream, public ::testing::WithParamInterface<int> {};

// The first three rows are kinds that hosting_takes bars. The next eight pass that test and fail
// when their form is decoded. The last is a second opening, refused before any runtime is looked
// up, which is why its id can be 0.
const std::vector<Refusal>& refusals() {
    static const std::vector<Refusal> cases = {
        {"ordinary open", FrameBytes(1, 3).text("w").text(std::string(kConfig)).bytes(),
         "kind 3 on runtime 1, which a hosting stream does not take"},
        {"event", FrameBytes(1, 4).text("e").bytes(),
         "kind 4 on runtime 1, which a hosting stream does not take"},
        {"query answer", FrameBytes(1, 19).text("a").flag(0).text("").bytes(),
         "kind 19 on runtime 1, which a hosting stream does not take"},
        {"open without theme",
         FrameBytes(1, 33).text("w").text(std::string(kConfig)).text("{}").bytes(),
         "kind 33 on runtime 1 with a form that does not decode"},
        {"open with a bad configuration",
         FrameBytes(1, 33).text("w").text("{}").text(R"({"theme":{"colorScheme":"d"}})").bytes(),
         "kind 33 on runtime 1 with a form that does not decode"},
        {"options not json",
         FrameBytes(1, 33).text("w").text(std::string(kConfig)).text("{").bytes(),
         "kind 33 on runtime 1 with a form that does not decode"},
        {"theme not json", FrameBytes(1, 34).text("x").bytes(),
         "kind 34 on runtime 1 with a form that does not decode"},
        {"theme without scheme", FrameBytes(1, 34).text("{}").bytes(),
         "kind 34 on runtime 1 with a form that does not decode"},
        {"data not an object", FrameBytes(1, 11).text("1").bytes(),
         "kind 11 on runtime 1 with a form that does not decode"},
        {"insets not json", FrameBytes(1, 10).text("").bytes(),
         "kind 10 on runtime 1 with a form that does not decode"},
        {"outcome empty", FrameBytes(1, 17).integer(1).text("{}").bytes(),
         "kind 17 on runtime 1 with a form that does not decode"},
        {"second hello", FrameBytes(0, 32).integer(1).text("").text("").text("").text("").bytes(),
         "kind 32 after the opening"},
    };
    return cases;
}

TEST_P(HostingRefusals, EndTheConnection) {
    const Refusal& c = refusals()[size_t(GetParam())];
    hello();
    // Without an open runtime 1, the frames with a bad form would end as "never opened" and their
    // decoding would not be reached.
    client->create(1);
    client->send_bytes(c.frame);
    EXPECT_EQ(ending(), c.text) << c.name;
}
// The end of the range is excluded, so this runs rows 0 to 11. A row added to refusals() is not
// run until the 12 is raised.
INSTANTIATE_TEST_SUITE_P(Frames, HostingRefusals, ::testing::Range(0, 12));

TEST_F(HostingStream, Kind36AnswersTheWaitingRendererRequestAndKind20DoesNot) {
    hello();
    client->create(2);
    client->send(FrameBytes(2, 35).text("mark"));
    // Once the first call is recorded, the loop has built runtime 2, so its link is in the map for
    // the lookup below.
    calls_after(1);
    std::shared_ptr<RuntimeLink> link;
    {
        std::lock_guard<std::mutex> g(calls->lock);
        link = calls->links.at(2);
    }
    std::optional<std::string> answer;
    // hosted_request blocks until its answer comes, so it needs a thread of its own while this one
    // plays the client.
    std::thread asking([&] { answer = link->hosted_request("req"); });
    // Seeing kind 97 proves that the request is out before either answer is sent.
    auto request = client->next_of(97);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->texts.at(0), "req");
    // The wrong kind goes first: if kind 20 could answer this request, the result would be
    // "wrong".
    client->send(FrameBytes(2, 20).text("wrong"));
    client->send(FrameBytes(2, 36).text("right"));
    // The join comes before the read, since the other thread writes the answer.
    asking.join();
    EXPECT_EQ(answer, "right");
    // An answer with nothing waiting is dropped.
    client->send(FrameBytes(2, 36).text("late"));
    client->send(FrameBytes(2, 35).text("after"));
    // The second recorded call proves that the loop outlived the late answer. Kinds 20 and 36
    // leave no line of their own, so two calls are all there is to wait for.
    EXPECT_EQ(calls_after(2).back(), "2 renderer after");
}

TEST_F(HostingStream, TheEndOfTheConnectionClosesEveryRuntime) {
    hello();
    client->create(1);
    client->create(2);
    client->send(FrameBytes(2, 12).flag(1));
    calls_after(1);
    EXPECT_EQ(ending(), "");
    auto c = calls->taken();
    // No close frame was sent, so these lines come from the teardown in end_connection. Each
    // runtime is both stopped and released there, yet its backend must see one close only.
    EXPECT_EQ(std::count(c.begin(), c.end(), "1 close"), 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), "2 close"), 1);
}

// The renderer of a hosted widget is made only for the renderer protocol
// of this build: the hello's renderer stamp, when it gives one, is checked.
TEST(HostedRenderers, ARendererStampOfAnotherGenerationGetsNoRenderer) {
    // Every refusal ends with this build's own version text, so these expectations have to follow
    // when that text changes.
    const std::string remedy =
        "this glue is widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1): the bundles and the "
        "glue must come from one release (rebuild the bundles with pnpm build:desktop)";
    // No refusal means that a renderer is expected. The second row differs from this build in its
    // version alone and is accepted; the third also differs in its protocol and is refused.
    struct Case {
        std::string stamp;
        std::optional<std::string> refusal;
    } cases[] = {
        {"", std::nullopt},
        {"/* widget-sandbox version=0.9.1 protocol=1 profile=1 sdk=1 */", std::nullopt},
        {"/* widget-sandbox version=0.7.0 protocol=2 profile=1 sdk=1 */",
         "renderer-bundle.js is widget-sandbox 0.7.0 (protocol 2, profile 1, sdk 1), " + remedy},
        {"r", "renderer-bundle.js has no version stamp, " + remedy},
    };
    // The builder answers null, and the accepted rows still get a sink, so making one does not
    // depend on what the builder returns.
    auto factory = std::make_shared<const glue::RendererFactory>(
        [] { return 0.0; },
        [](glue::RendererSetup) -> std::unique_ptr<glue::Renderer> { return nullptr; });
    HostedRendererFactory renderers = hosted_renderers(factory);
    ASSERT_TRUE(renderers);
    EXPECT_FALSE(hosted_renderers(nullptr));
    // A stream that reads nothing and accepts every write is enough here, since no serve loop
    // runs.
    HostStreamOps stream{nullptr, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                         [](void*, const uint8_t*, uint32_t) { return true; }, [](void*) {}};
    auto record = helper_ffi::HostCallbackRecord::create(stream, testing::test_platform_ops());
    auto writer =
        std::make_shared<stream::FrameWriter>(std::make_shared<helper_ffi::HostStream>(record));
    for (const Case& c : cases) {
        auto transport = std::make_shared<TimedTransport>(std::make_shared<RuntimeLink>(1, writer),
                                                          [] { return 0.0; });
        auto made = renderers(BundleStamps{"", "", c.stamp}, "light", 320, transport);
        if (c.refusal) {
            // Must stop the test on failure: error() may be read only when there is no value.
            ASSERT_FALSE(made) << c.stamp;
            EXPECT_EQ(made.error(), *c.refusal);
        } else {
            ASSERT_TRUE(made) << c.stamp << ": " << made.error();
            EXPECT_TRUE(*made) << c.stamp;
        }
    }
}

// The renderer's millisecond clock reads the host's microsecond clock when
// the serve entry was given one.
TEST(RendererClock, TheMicrosecondClockWhenThereIsOne) {
    HostStreamOps stream{nullptr, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                         [](void*, const uint8_t*, uint32_t) { return true; }, [](void*) {}};
    HostPlatformOps ops = testing::test_platform_ops();
    // The two clocks are set to different times, 3.5 seconds and 2000250 microseconds, so each
    // result shows which clock was read.
    ops.steady_seconds = [](void*) { return 3.5; };
    ops.steady_micros = [](void*) -> uint64_t { return 2'000'250; };
    auto record = helper_ffi::HostCallbackRecord::create(stream, ops);
    auto platform = std::make_shared<helper_ffi::HostPlatform>(record);
    EXPECT_EQ(wire::renderer_clock(platform, helper_ffi::MicrosClock(record))(), 2000.25);
    EXPECT_EQ(wire::renderer_clock(platform, std::nullopt)(), 3500.0);
}

}  // namespace
}  // namespace helper
