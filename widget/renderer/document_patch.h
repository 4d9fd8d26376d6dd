#pragma once
// Keeping the layout document in step with the shadow document between full
// loads: attribute and text edits spliced into the document's holes, the
// node map, the viewport-unit scan and the layout-limit stop.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"
#include "widget/renderer/ua_sheet.h"
#include "widget/shadow/shadow_tree.h"

namespace renderer {

struct AttributeEdit {
    int64_t node = 0;
    std::string name;
    std::string value;
    uint8_t kind = 0;  // 0 attribute value, 1 text content
};

// Whether the text uses a viewport-relative unit: a digit or "." followed by
// "vh", "vw", "vmin" or "vmax", optionally with "d", "l" or "s" before the
// "v", and no ASCII letter right after (ASCII case-insensitive).
bool uses_viewport_units(std::string_view text);

// What a load needs besides the document state.
struct LoadContext {
    document::DrawingContainer* container = nullptr;
    const vireolay::PatchOptions* options = nullptr;  // names and the container handle
    const vireolay::CreationStages* stages = nullptr;
    vireolay::StringTable* names = nullptr;
    // Lays the document out at `width`; answers the box count when the box
    // budget ran out, else 0.
    std::function<uint64_t(vireolay::Document&, float width)> run_layout;
    std::function<void(uint64_t boxes)> layout_limit;
    // Drops what refers to elements of a discarded document (animations).
    std::function<void()> document_dropped;
};

// More font handles than this beyond the last new document's make the next
// load build a new document.
inline constexpr uint32_t kFontHandleMargin = 4096;

// Loads `html` at the viewport width and height: updates the document in
// place when it can, else builds a new one with the load state's sheet,
// and lays it out. False when nothing had to be done, and when the work was
// cancelled (see vireolay::CancelScope): no new document is built then, and
// one that the update left half made is dropped.
bool load_html(DocumentState& state, const LoadContext& context, double width,
               std::string_view html, int32_t height);

// Drops the document with its font handles, node map and states; nothing
// is loaded afterwards.
void drop_document(DocumentState& state, const LoadContext& context);

// Whether `html` has an @media rule that asks for the viewport's height,
// aspect ratio or orientation.
bool media_depends_on_height(std::string_view html);

// Whether a change of the viewport height can change the layout of the
// loaded document (`loaded`, `viewport_units` and `height_media` are the
// load state's flags for the text it was loaded from).
bool layout_depends_on_height(bool loaded, bool viewport_units, bool height_media,
                              const DocumentState& state);

// Empties the node map and fills it again from the current document.
void rebuild_node_map(DocumentState& state, vireolay::StringTable& names);

// After an update of the document: the element of `node` in the node map
// must stand on the same ancestor chain (element first) that carried
// `state` before the update. Otherwise `node` becomes 0 and the state is
// taken off every element of the old chain; true when any element lost it.
bool revalidate_state(vireolay::Document& document, const NodeMap& map,
                      const std::vector<vireolay::ElementId>& old_chain, int64_t& node,
                      vireolay::StringId state);

// Applies the edits to the document's holes in place. False when the caller
// must fall back to a full load: no document, a document without usable
// holes, an unknown node, an edit without a hole, a value holding "<" (or
// an attribute hole's quote), two edits of one hole, or a refused patch.
// When the patch leaves the layout invalid, `run_layout` lays the document
// out again with the stored width and the load count advances.
bool patch_holes(DocumentState& state, const vireolay::PatchOptions& options,
                 std::span<const AttributeEdit> edits,
                 const std::function<void(vireolay::Document&, float width)>& run_layout);

// "layout limit: more than N boxes in one layout" with N one less than the
// box count.
std::string layout_limit_text(uint64_t boxes);
// Stops the widget with "Layout limit exceeded" (the first fatal stop wins).
void report_layout_limit(shadow::ShadowTree& tree, shadow::RendererServices& services,
                         uint64_t boxes);

}  // namespace renderer
