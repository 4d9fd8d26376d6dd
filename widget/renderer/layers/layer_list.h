#pragma once
// The layer list of a frame: the display list of everything outside the
// layers, and one entry per layer in paint order with its own drawing, its
// motion track and its geometry. Contents are reused from the previous list
// while the layout, the layer's node subtree and the canvases it shows are
// unchanged; a background-position layer brings its own drawing; any other
// layer's element subtree is painted afresh.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "widget/document/display_list.h"
#include "widget/renderer/layers/layer_tree.h"
#include "widget/shadow/shadow_tree.h"

namespace layers {

// One layer's subtree painted on its own.
struct FreshPaint {
    std::vector<document::DisplayRecord> records;
    bool painted = false;  // false without a document or a live first box
    Rect element_rect;     // the element's rectangle
    Rect boxes;            // the union of the subtree's boxes at the paint origin
};

// What the list builder reaches of the renderer: the document, its painting
// through the container, and the event layer's pass over link targets.
class LayerListHost {
  public:
    virtual ~LayerListHost() = default;
    virtual bool has_document() const = 0;
    virtual std::optional<uint32_t> element_of(int64_t node_id) const = 0;
    virtual uint64_t layout_generation() const = 0;
    // The whole document painted with the given elements' boxes, and the
    // given elements' backgrounds, left out.
    virtual std::vector<document::DisplayRecord> paint_document(
        const std::vector<uint32_t>& layered_children,
        const std::vector<uint32_t>& layered_backgrounds) = 0;
    // The element's box and its descendants in stacking order, with the
    // given elements' boxes left out.
    virtual FreshPaint paint_layer(uint32_t element,
                                   const std::vector<uint32_t>& layered_children) = 0;
    virtual void link_pass(std::vector<document::DisplayRecord>& records, int64_t node_id,
                           uint8_t mode) = 0;
    virtual uint64_t hash_records(const std::vector<document::DisplayRecord>& records) const = 0;
};

inline constexpr float kLayerContentMargin = 48;

// The area a freshly painted layer covers: its element and boxes, widened by
// 48 px and rounded out to whole pixels.
Rect fresh_content_rect(const Rect& element, const Rect& boxes);

// Rebuilds the list; answers the frame's base display list.
std::vector<document::DisplayRecord> build_layer_list(PageState& page, LayerListState& list,
                                                      const shadow::ShadowTree& shadow,
                                                      LayerListHost& host);

}  // namespace layers
