// The real renderer behind the glue: the factory's Open builds it, the JSON
// entry reaches its handler and the answers reach the widget engine.
#include <gtest/gtest.h>

#include "widget/glue/tests/fakes.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/renderer.h"

namespace renderer {
namespace {

using glue::testing::FakePort;
using glue::testing::Log;

// Builds the renderer through the factory, as an opened widget does, and keeps a pointer to it so
// that tests can look at its state behind the glue.
struct ThroughGlue : ::testing::Test {
    Log log;
    std::shared_ptr<FakePort> port = std::make_shared<FakePort>(log);
    std::unique_ptr<glue::HostMessageSink> sink;
    std::shared_ptr<Services> services = std::make_shared<Services>();
    // Borrowed, not owned: the builder notes it while handing the renderer on. It stays null until
    // the open message has been delivered.
    Renderer* made = nullptr;
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();

    void SetUp() override {
        // The client answers the layout's font and width requests.
        port->answer = [client = client](const std::string& bytes) {
            return client->request(bytes);
        };
        glue::RendererBuilder build = make_builder(services);
        glue::RendererFactory factory([] { return 2000.0; },
                                      [this, build](glue::RendererSetup setup) {
                                          std::unique_ptr<glue::Renderer> r =
                                              build(std::move(setup));
                                          made = static_cast<Renderer*>(r.get());
                                          return r;
                                      });
        sink = factory.create(nullptr, "light", 320, port);
        // The prefix marks texts meant for the engine in the log shared with the port;
        // engine_texts() picks them out by it and strips its 7 characters.
        sink->set_handles([this](std::string_view text) { log.add("engine:" + std::string(text)); },
                          [](std::string_view, std::string_view) {});
        sink->request_ready();
        port->deliver(glue::testing::open_control(2.0));
    }
    std::vector<std::string> engine_texts() {
        std::vector<std::string> out;
        for (const std::string& e : log.take())
            if (e.rfind("engine:", 0) == 0) out.push_back(e.substr(7));
        return out;
    }
};

TEST_F(ThroughGlue, OpenBuildsTheRendererAndMessagesReachItsHandler) {
    // An assertion that ends the test, because the next lines dereference the pointer.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->device_pixel_ratio, 2.0);
    EXPECT_EQ(made->widget_width, 320);
    EXPECT_EQ(made->now_ms(), 2000.0);
    // Discards what opening the widget logged, so that the count below covers the answer to the
    // query alone.
    log.take();
    sink->host_message(R"({"type":"query","qid":7})");
    std::vector<std::string> texts = engine_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], R"({"type":"result","qid":7,"result":{"error":"no query"}})");

    sink->host_message(R"({"type":"ops","ops":[{"op":"el","id":5,"tag":"div"}]})");
    EXPECT_TRUE(made->shadow.contains(5));
    // The batch is a string instead of an array. Node 5 from the batch before must survive it, and
    // the consistency check must have nothing to report, which it shows by a false result.
    sink->host_message(R"({"type":"ops","ops":"not a batch"})");
    EXPECT_TRUE(made->shadow.contains(5));
    EXPECT_FALSE(made->shadow.check_consistency());
}

}  // namespace
}  // namespace renderer
