// The widget engine on real script contexts, served in process: the
// reference client speaks to the serve entry over a socketpair, and the
// runtimes it opens run the fixture sandbox bundle and the widget's scripts
// in Korva. (The built program's own run is in the program tests.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "helper/serve_loop/serve_loop.h"
#include "helper/testing/test_client.h"
#include "sandbox/engine/engine.h"
#include "sandbox/engine/korva_context.h"
#include "sandbox/json/json.h"

namespace sandbox::engine {
namespace {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::TestClient;

const std::string kStamp = "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */";

std::string fixture_bundle() {
    std::ifstream in(MW_SOURCE_DIR "/sandbox/engine/tests/data/sandbox-bundle.js", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string config(double cpu_limit_ms) {
    return R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark","cpuLimitMs":)" +
           json::write_number(cpu_limit_ms) + "}";
}

std::string page(std::string_view script) {
    return "<p id=\"t\"></p><script>" + std::string(script) + "</script>";
}

class KorvaServe : public ::testing::Test {
protected:
    void SetUp() override { helper::wire::set_engine_factory(make_engine_factory(korva_context_factory())); }
    void TearDown() override { helper::wire::set_engine_factory(nullptr); }

    void hello(TestClient& client, std::string bundle_text = fixture_bundle()) {
        client.hello(1, helper::testing::kBuild, bundle_text, kStamp, "");
        auto ok = client.next();
        ASSERT_TRUE(ok);
        ASSERT_EQ(ok->kind, 64);
    }
    void open(TestClient& client, uint32_t runtime, std::string_view html, std::string_view cfg = config(500)) {
        client.create(runtime);
        client.open(runtime, cfg, html);
    }
    std::vector<ClientFrame> until(TestClient& client, uint32_t runtime, uint8_t kind) {
        std::vector<ClientFrame> out;
        while (auto f = client.next()) {
            if (f->runtime != runtime) continue;
            out.push_back(*f);
            if (f->kind == kind) return out;
        }
        ADD_FAILURE() << "no frame of kind " << int(kind) << " on runtime " << runtime;
        return out;
    }
    static std::vector<std::string> batches(const std::vector<ClientFrame>& frames) {
        std::vector<std::string> out;
        for (const ClientFrame& f : frames)
            if (f.kind == 68) out.push_back(f.texts.at(0));
        return out;
    }
    void finish(TestClient& client) {
        client.finish_sending();
        EXPECT_EQ(client.result(), "");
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
    EXPECT_EQ(batches(frames), (std::vector<std::string>{
                                   R"([{"op":"el","id":2,"tag":"p","attrs":[["id","t"]]},{"op":"ins","id":2,"parent":1}])",
                                   R"([{"op":"text","id":3,"data":"Hello"},{"op":"ins","id":3,"parent":2}])"}));
    auto usage = client.next_of(85);
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->numbers.size(), 11u);
    EXPECT_GE(usage->numbers[1], 2);     // tasks
    EXPECT_GT(usage->numbers[2], 4096);  // heap bytes of a real context
    EXPECT_EQ(usage->numbers[3], 4);     // operations sent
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
    EXPECT_EQ(batches(frames), std::vector<std::string>{
                                   R"([{"op":"text","id":3,"data":"one"},{"op":"ins","id":3,"parent":2},)"
                                   R"({"op":"rm","id":3},{"op":"text","id":4,"data":"two"},{"op":"ins","id":4,"parent":2}])"});
    finish(client);
}

}  // namespace
}  // namespace sandbox::engine
