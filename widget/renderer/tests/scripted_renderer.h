#pragma once
// A renderer 320 px wide whose remote channel ends at a scripted client
// that answers fonts, text widths and image decoding; the test fills
// `services` and then calls `start`.
#include <gtest/gtest.h>

#include <memory>

#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/renderer.h"

namespace renderer::testing {
namespace {

struct ScriptedRenderer : ::testing::Test {
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();
    std::shared_ptr<remote::RemoteChannel> channel =
        std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::unique_ptr<Renderer> r;
    double clock_ms = 1000;

    // Builds the renderer over `services` with its user-agent sheet.
    void start() {
        glue::RendererSetup setup;
        setup.width = 320;
        setup.channel = channel;
        setup.clock = [this] { return clock_ms; };
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->rebuild_ua_sheet();
    }
};

}  // namespace
}  // namespace renderer::testing
