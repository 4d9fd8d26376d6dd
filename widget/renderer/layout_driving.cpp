#include "widget/renderer/layout_driving.h"

#include "vireolay/cascade/cascade.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/patch/holes.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/string_id/string_table.h"
#include "widget/remote/remote.h"

namespace renderer {

LayoutDriving::LayoutDriving(std::shared_ptr<vireolay::StringTable> table,
                             std::shared_ptr<remote::RemoteChannel> channel)
    : names(table ? std::move(table) : vireolay::string_id::new_table()) {
    container.remote = std::move(channel);
    container_handle = container.handle();
    options.names = names.get();
    options.container = &container_handle;
    options.style_cache = &style_cache;
    // An unchanged text reports that nothing is to be done; attribute and
    // text edits go to the document's holes.
    options.literal_updates = 1;
    options.split_text_edits = 1;
    options.class_edits = 1;
    vireolay::use_html_parser(stages);
    vireolay::cascade::use_cascade(stages);
    vireolay::computed::use_style_computation(stages);
    vireolay::use_box_layout(stages);
    vireolay::patch::use_hole_discovery(stages);
}

LayoutDriving::~LayoutDriving() {
    if (state.document) container.release_document_fonts(state.document);
}

}  // namespace renderer
