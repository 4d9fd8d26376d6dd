// The widget engine on real script contexts, served in process: the
// reference client speaks to the serve entry over a socketpair, and the
// runtimes it opens run the fixture sandbox bundle and the widget's scripts
// in Korva. (The built program's own run is in the program tests.)
#include <gtest/gtest.h>

#include "helper/serve_loop/serve_loop.h"
#include "helper/testing/test_client.h"
#include "sandbox/engine/engine.h"
#include "sandbox/engine/korva_context.h"
#include "sandbox/json/json.h"
#include "serve_rig.h"

namespace sandbox::engine {
namespace {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::TestClient;

using testing::fixture_bundle;
using testing::kStamp;
using testing::page;

class KorvaServe : public testing::ServeTest {
  protected:
    void SetUp() override {
        helper::wire::set_engine_factory(make_engine_factory(korva_context_factory()));
    }
};

TEST_F(KorvaServe, AScriptThatSetsTextLeavesAsAnOperationBatch) {
    TestClient client;
    hello(client);
    open(client, 1, page("document.getElementById('t').textContent = 'Hello';"));
    std::vector<ClientFrame> frames = until(client, 1, 84);
    for (const ClientFrame& f : frames) {
        if (f.kind == 76 && f.texts.at(0) == "boot") {
            EXPECT_TRUE(f.texts.at(1).starts_with("sandbox bundle ")) << f.texts.at(1);
        }
        EXPECT_NE(f.kind, 75) << f.texts.at(0) << ": " << f.texts.at(1);
    }
    EXPECT_EQ(
        batches(frames),
        (std::vector<std::string>{
            R"([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"p","attrs":[["id","t"]]},{"op":"ins","id":2,"parent":1}])",
            R"([{"op":"text","id":3,"data":"Hello"},{"op":"ins","id":3,"parent":2}])"}));
    auto usage = client.next_of(85);
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->numbers.size(), 11u);
    EXPECT_GE(usage->numbers[1], 2);     // tasks
    EXPECT_GT(usage->numbers[2], 4096);  // heap bytes of a real context
    EXPECT_EQ(usage->numbers[3], 5);     // operations sent
    finish(client);
}

TEST_F(KorvaServe, PromiseJobsRunToCompletionInOrderWithinTheTick) {
    TestClient client;
    hello(client);
    open(client, 1,
         page("MarvolenWidget.on('event', async function () {"
              " var t = document.getElementById('t');"
              " await 0; t.textContent = 'one'; await 0; t.textContent = 'two'; });"));
    until(client, 1, 84);
    client.send(FrameBytes(1, 4).text("{}"));
    std::vector<ClientFrame> frames = until(client, 1, 67);
    EXPECT_EQ(
        batches(frames),
        std::vector<std::string>{
            R"([{"op":"text","id":3,"data":"one"},{"op":"ins","id":3,"parent":2},)"
            R"({"op":"rm","id":3},{"op":"text","id":4,"data":"two"},{"op":"ins","id":4,"parent":2}])"});
    finish(client);
}

}  // namespace
}  // namespace sandbox::engine
