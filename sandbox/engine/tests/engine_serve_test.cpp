// The widget engine end to end: the reference client speaks to the serve
// entry over a socketpair, and the runtimes it opens run the engine with
// the double of the script context standing in for the fixture bundle.
#include <gtest/gtest.h>

#include "fake_context.h"
#include "helper/serve_loop/serve_loop.h"
#include "helper/testing/test_client.h"
#include "sandbox/engine/engine.h"
#include "serve_rig.h"

namespace sandbox::engine {
namespace {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::TestClient;
using testing::FakeBundle;

using testing::fixture_bundle;
using testing::kStamp;
using testing::page;

// Installs an engine factory backed by the fake bundle before a test opens a runtime. The test
// keeps its own reference to that bundle, so it can read or wait for the calls made inside the
// runtimes.
class EngineServe : public testing::ServeTest {
  protected:
    void SetUp() override {
        bundle->fixture = true;
        helper::wire::set_engine_factory(make_engine_factory(bundle->factory(bundle)));
    }

    std::shared_ptr<FakeBundle> bundle = std::make_shared<FakeBundle>();
};

TEST_F(EngineServe, TheFixtureBundleCarriesTheBuildsStamp) {
    std::string text = fixture_bundle();
    ASSERT_FALSE(text.empty()) << "the fixture bundle is missing";
    // The + 1 takes the newline in. A text without one gives npos + 1, which is 0, and the empty
    // string fails the comparison.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), kStamp + "\n");
}

// Checks the whole sequence of frames for one page, from opening to the end of the boot. Kind 68
// carries a batch of operations and 76 a diagnostic.
TEST_F(EngineServe, AScriptThatSetsTextLeavesAsAnOperationBatch) {
    TestClient client;
    hello(client);
    open(client, 1, page(testing::kSetText));
    std::vector<ClientFrame> frames = until(client, 1, 84);
    std::vector<std::string> kinds;
    std::vector<std::string> batches;
    for (const ClientFrame& f : frames) {
        kinds.push_back(std::to_string(f.kind));
        if (f.kind == 68) batches.push_back(f.texts.at(0));
        if (f.kind == 76 && f.texts.at(0) == "boot") {
            // Just the beginning is compared; the rest of the text is free to vary.
            EXPECT_TRUE(f.texts.at(1).starts_with("sandbox bundle eval ")) << f.texts.at(1);
        }
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"66", "76", "68", "68", "85", "67", "66", "67", "84"}));
    // The first batch builds the page, with the body as id 1 and the paragraph as id 2. The second
    // is the script's own work, a text node with id 3 put into the paragraph.
    EXPECT_EQ(
        batches,
        (std::vector<std::string>{
            R"([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"p","attrs":[["id","t"]]},{"op":"ins","id":2,"parent":1}])",
            R"([{"op":"text","id":3,"data":"Hello"},{"op":"ins","id":3,"parent":2}])"}));
    // The end of the boot publishes the usage figures at once.
    auto usage = client.next_of(85);
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->numbers.size(), 11u);
    EXPECT_EQ(usage->numbers[1], 2);     // tasks
    EXPECT_EQ(usage->numbers[2], 4096);  // heap bytes
    // Three operations in the first batch and two in the second.
    EXPECT_EQ(usage->numbers[3], 5);     // operations sent
    finish(client);
}

// The stamps are compared before the bundle runs: the refusal leaves no operation batch and no
// call into the bundle.
TEST_F(EngineServe, ABundleWithAnotherStampIsRefusedWithItsText) {
    TestClient client;
    std::string other = fixture_bundle();
    // Swaps the first line alone, so the stamp is the one difference from the good bundle.
    other.replace(0, other.find('\n'),
                  "/* widget-sandbox version=0.7.0 protocol=2 profile=1 sdk=1 */");
    hello(client, other);
    open(client, 1, page(testing::kSetText));
    std::vector<ClientFrame> frames = until(client, 1, 86);
    std::vector<std::string> diagnostics;
    for (const ClientFrame& f : frames)
        if (f.kind == 76) diagnostics.push_back(f.texts.at(0) + ": " + f.texts.at(1));
    EXPECT_EQ(
        diagnostics,
        std::vector<std::string>{
            "bundle-mismatch: sandbox-bundle.js is widget-sandbox 0.7.0 (protocol 2, profile "
            "1, sdk 1), this glue is widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1): the "
            "bundles and the glue must come from one release (rebuild the bundles with pnpm "
            "build:desktop)"});
    EXPECT_EQ(frames.back().texts.at(0), "sandbox bundle failed to load");
    for (const ClientFrame& f : frames) EXPECT_NE(f.kind, 68);
    for (const std::string& call : bundle->calls()) EXPECT_FALSE(call.starts_with("bundle"));
    finish(client);
}

// An uncaught error becomes a log frame with its level and message, and does not keep the boot
// from finishing.
TEST_F(EngineServe, AScriptErrorIsReportedWithItsMessage) {
    TestClient client;
    hello(client);
    open(client, 1, page(testing::kThrow));
    auto log = client.next_of(75);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->texts, (std::vector<std::string>{"error", "Uncaught Error: bad"}));
    EXPECT_TRUE(client.next_of(84));  // the widget goes on
    finish(client);
}

// Shows that runtimes do not block each other: one spins until its CPU limit while the other goes
// on serving.
TEST_F(EngineServe, AnEndlessLoopIsStoppedWhileAnotherRuntimeKeepsAnswering) {
    TestClient client;
    hello(client);
    open(client, 1, page(testing::kLoopOnEvent), testing::session_config(1000));
    until(client, 1, 84);
    open(client, 2, page(testing::kSetText));
    until(client, 2, 84);
    client.send(FrameBytes(1, 4).text("{\"type\":\"click\"}"));
    // Makes sure the looping handler has been entered before runtime 2 is asked; otherwise its
    // answer would prove nothing.
    ASSERT_TRUE(bundle->wait_call("dispatch event {\"type\":\"click\"}"));
    // Runtime 1 is looping on its own thread; runtime 2 answers meanwhile.
    client.send(FrameBytes(2, 18).integer(7).text("1+1"));
    std::optional<ClientFrame> answer, stopped;
    // The stop comes after a second of the loop's own CPU time, which a
    // loaded machine or a sanitizer build can stretch well past the usual
    // wait for one frame.
    while (auto f = client.next(std::chrono::seconds(60))) {
        if (f->kind == 87 && !answer) {
            answer = *f;
            // The order is the point here: an answer that came after the stop could mean that both
            // share a thread.
            EXPECT_FALSE(stopped) << "runtime 2 answered only after runtime 1 stopped";
        }
        // Frames of both runtimes arrive on one connection, so the runtime number has to be
        // checked.
        if (f->kind == 86 && f->runtime == 1) stopped = *f;
        if (answer && stopped) break;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->runtime, 2u);
    EXPECT_EQ(answer->integer, 7);
    EXPECT_EQ(answer->texts.at(0), "2");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->texts.at(0),
              "CPU limit exceeded: more than 1000 ms of continuous execution (event)");
    // The stopped widget answers nothing more; runtime 2 still does.
    client.send(FrameBytes(1, 18).integer(8).text("1+1"));
    client.send(FrameBytes(2, 18).integer(9).text("1+1"));
    // Keyed by query number, as the two answers may come in either order. The stopped runtime's
    // query is answered with an error text.
    std::map<int64_t, std::string> answers;
    while (answers.size() < 2) {
        auto f = client.next_of(87);
        // No further answer came in time; leaving the loop lets the comparison below show which
        // one is missing.
        if (!f) break;
        answers[f->integer] = f->texts.at(0);
    }
    EXPECT_EQ(answers, (std::map<int64_t, std::string>{{8, "ERROR no runtime"}, {9, "2"}}));
    finish(client);
}

// Setting "one" and then "two" from promise jobs gives a single batch: text 3 goes in, is removed,
// and text 4 takes its place. A batch for each job would make the list longer.
TEST_F(EngineServe, PromiseJobsRunToCompletionInOrderWithinTheTick) {
    TestClient client;
    hello(client);
    open(client, 1, page(testing::kJobsOnEvent));
    until(client, 1, 84);
    client.send(FrameBytes(1, 4).text("{}"));
    std::vector<ClientFrame> frames = until(client, 1, 67);
    std::vector<std::string> batches;
    for (const ClientFrame& f : frames)
        if (f.kind == 68) batches.push_back(f.texts.at(0));
    EXPECT_EQ(
        batches,
        std::vector<std::string>{
            R"([{"op":"text","id":3,"data":"one"},{"op":"ins","id":3,"parent":2},)"
            R"({"op":"rm","id":3},{"op":"text","id":4,"data":"two"},{"op":"ins","id":4,"parent":2}])"});
    finish(client);
}

// With 1 ms of CPU allowed in each 100 ms, a busy event uses up the window. The frame that follows
// is put off and reported, but not lost: it is dispatched later.
TEST_F(EngineServe, AThrottledFrameIsDeferredReportedAndRunLater) {
    TestClient client;
    hello(client);
    open(client, 1, page(testing::kBusyOnEvent),
         testing::session_config(500, R"(,"cpuQuotaMs":1,"cpuQuotaWindowMs":100)"));
    until(client, 1, 84);
    client.send(FrameBytes(1, 4).text("{}"));  // 5 ms of CPU: the window is full
    // The event must be over before the frame is sent, so that its CPU time already counts against
    // the window.
    until(client, 1, 67);
    client.send(FrameBytes(1, 6).number(16.679));
    auto throttled = client.next_of(76);
    ASSERT_TRUE(throttled);
    EXPECT_EQ(throttled->texts.at(0), "cpu-throttled");
    EXPECT_TRUE(throttled->texts.at(1).starts_with("deferred 1 frame: ")) << throttled->texts.at(1);
    EXPECT_TRUE(bundle->wait_call("dispatch frame 16.6"));
    finish(client);
}

}  // namespace
}  // namespace sandbox::engine
