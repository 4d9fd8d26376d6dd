#pragma once
// The glue's test fixture: a renderer made by the factory over the
// recording port, with the recording renderer as the renderer proper.
#include <gtest/gtest.h>

#include "widget/glue/tests/fakes.h"

namespace glue::testing {

struct GlueTest : ::testing::Test {
    Log log;
    std::shared_ptr<FakePort> port = std::make_shared<FakePort>(log);
    Script script;
    std::unique_ptr<HostMessageSink> sink;
    std::vector<std::pair<std::string, std::string>> diagnostics;
    double now = 1234.5;

    void make(std::string_view scheme = "light", double width = 320) {
        RendererFactory factory([this] { return now; },
                                [this](RendererSetup setup) {
                                    script.setup = setup;
                                    return std::make_unique<FakeRenderer>(script);
                                });
        sink = factory.create(nullptr, scheme, width, port);
        sink->set_handles([this](std::string_view text) { log.add("engine:" + std::string(text)); },
                          [this](std::string_view kind, std::string_view message) {
                              diagnostics.emplace_back(kind, message);
                          });
    }
    void SetUp() override { make(); }
    void send(std::string_view bytes) { port->deliver(bytes); }
    // Ready asked for, then Open; the log starts empty after it.
    void open_ready(double ratio = 1.0) {
        sink->request_ready();
        send(open_control(ratio));
        log.take();
        script.ops.clear();
    }
    GlueState& glue() { return sink->shared()->glue; }
    RendererLink& link() { return *sink->shared()->link; }
    std::vector<std::string> engine_texts() {
        std::vector<std::string> out;
        for (const std::string& e : log.take())
            if (e.rfind("engine:", 0) == 0) out.push_back(e.substr(7));
        return out;
    }
};

}  // namespace glue::testing
