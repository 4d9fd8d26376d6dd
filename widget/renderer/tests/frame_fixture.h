#pragma once
// The renderer fixture with the frame services installed and a scripted
// client at the far end of a real remote channel; the layer list that
// composition asks for is the test's `page` list.
#include <memory>
#include <vector>

#include "widget/renderer/endpoint.h"
#include "widget/renderer/frame_run.h"
#include "widget/renderer/tests/client.h"
#include "widget/renderer/tests/fixture.h"

namespace renderer::testing {

struct FrameFixture : RendererFixture {
    std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
    std::vector<document::DisplayRecord> page;
    int layer_lists = 0;

    void SetUp() override {
        RendererFixture::SetUp();
        services->send_updates = nullptr;
        services->send_gesture_updates = nullptr;
        install_frame_services(*services);
        services->build_layer_list = [this](Renderer&) {
            ++layer_lists;
            return page;
        };
        use_caps(remote::RemoteCaps{});
    }

    void use_caps(const remote::RemoteCaps& caps) {
        client = std::make_shared<ScriptedClient>();
        r->channel = std::make_shared<remote::RemoteChannel>(caps, client);
    }

    static document::DisplayRecord fill(float x, float y, float w, float h, uint8_t red = 255) {
        document::DisplayRecord d(document::DisplayRecordKind::FillRect);
        d.rect = {x, y, w, h};
        d.color = {red, 0, 0, 255};
        return d;
    }

    static json::JsonValue typed(std::string_view type) {
        json::JsonValue m = json::JsonValue::make_object();
        m.insert_str("type", type);
        return m;
    }

    // The client's reading of the last message, which must be a frame.
    Drawn last_drawn() {
        if (client->sent.empty()) {
            ADD_FAILURE() << "nothing was sent";
            return {};
        }
        return client->draw(client->sent.back());
    }
};

}  // namespace renderer::testing
