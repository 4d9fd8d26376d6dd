#pragma once
// Layout driving: the renderer's drawing container and layout document,
// kept in step with the shadow document by hole patches or full loads, and
// the layout run with its box budget and the texts measured ahead.
//
// Renderer task only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vireolay/cascade/inline_style.h"
#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"
#include "widget/renderer/ua_sheet.h"
#include "widget/shadow/shadow_tree.h"

namespace remote {
class RemoteChannel;
}

namespace renderer {

class Renderer;
struct Services;

// A node's animated properties (name, value) in the order the animation
// stage produced them, by shadow-node id.
using AnimatedStyles = std::map<int64_t, std::vector<shadow::NameValue>>;

// The layout half of the renderer: one member of `Renderer`.
struct LayoutDriving {
    LayoutDriving(std::shared_ptr<vireolay::StringTable> names, std::shared_ptr<remote::RemoteChannel> channel);
    // Drops the document with its font handles.
    ~LayoutDriving();
    LayoutDriving(const LayoutDriving&) = delete;
    LayoutDriving& operator=(const LayoutDriving&) = delete;

    std::shared_ptr<vireolay::StringTable> names;
    document::DrawingContainer container;
    vireolay::DocumentContainer container_handle;
    vireolay::cascade::StyleTextCache style_cache;
    // The layout engine's switches for every document of this renderer.
    vireolay::PatchOptions options;
    vireolay::CreationStages stages;
    // The load state, the node map and the layout document.
    DocumentState state;
    // The HTML text of the last full load.
    std::string html_text;
    // Layout runs so far, also runs without a document.
    uint64_t layout_count = 0;
    // Set when anything was laid out; the layer-list builder reads and
    // clears it.
    bool layer_rebuild = false;
    // Advanced at the start of every run on a document (0 is skipped).
    uint32_t document_layout_generation = 0;
    // The animated values of the last animation patch.
    AnimatedStyles animated_styles;

    vireolay::Document* document() { return state.document.get(); }
    bool loaded() const { return state.load.loaded != 0 && state.document != nullptr; }
};

}  // namespace renderer
