#pragma once
// A renderer whose shadow document is laid out for real: the test sends an
// operation batch and the shadow document's HTML becomes the renderer's
// layout document, laid out through its own drawing container (without a
// client, so texts measure nothing).
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/test_container.h"
#include "widget/renderer/document_patch.h"
#include "widget/renderer/query_helpers.h"
#include "widget/renderer/tests/fixture.h"

namespace renderer::testing {

struct QueryFixture : RendererFixture {
    // Applies the operations (a JSON array's contents) under the body, which
    // has id 1000, and lays the shadow document out in a 300 x 200 viewport.
    void load(std::string_view ops) {
        send(std::string(R"({"type":"ops","ops":[{"op":"el","id":1000,"adopt":"body"},)") +
             std::string(ops) + "]}");
        LayoutDriving& layout = r->layout;
        layout.container.viewport = document::Viewport{300, 1, 200};
        layout.state.document =
            std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
                r->shadow.serialize_html({}), vireolay::testing_support::kTestMasterSheet,
                layout.options, layout.stages));
        layout.state.load.loaded = 1;
        vireolay::LayoutContext context;
        context.options = &layout.options;
        vireolay::render_layout::layout_document(*layout.state.document, context);
        rebuild_node_map(layout.state, *layout.names);
    }
};

}  // namespace renderer::testing
