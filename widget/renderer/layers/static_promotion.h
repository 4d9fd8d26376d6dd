#pragma once
// Static layers for content that changes again and again: nodes that
// scripts keep restyling, svg drawings that operation batches keep editing
// and canvases that keep being drawn to, each remembered in a hot set of the
// page. Afterwards nodes that paint over a layer and overlap it are promoted
// so that the layers can be drawn in the right order.
#include <cstdint>
#include <map>

#include "sandbox/json/json.h"
#include "widget/animations/animations.h"
#include "widget/renderer/layers/animated_layers.h"
#include "widget/renderer/layers/static_layer.h"

namespace layers {

inline constexpr uint64_t kHotNodeLayerMask = 0x5c819;
inline constexpr uint64_t kHotSvgLayerMask = 0x5f6;
inline constexpr uint64_t kCanvasLayerMask = 0xca9;
inline constexpr uint64_t kOverlapLayerMask = 0x57a71c;
inline constexpr uint32_t kHotSvgBatches = 3;
inline constexpr uint32_t kOverlapListLimit = 3;

// After an operation batch: the outermost svg elements it touched count
// one batch more (a root the batch does not touch starts again); a third
// batch in a row makes a root hot.
void track_hot_svg_roots(PageState& page, const shadow::ShadowTree& shadow,
                         const json::JsonValue::Array& ops);

// What the static sources read besides the page.
struct PromotionContext {
    StaticContext values;
    AnimatedLayers& animated;
    // The page's declared style values per node.
    const std::map<int64_t, animations::ValueMap>& declared;
};

// One source each, run in this order after the animated and background
// layers; `so_far` is the new tree as built until now.
LayerList hot_node_layers(PageState& page, const PromotionContext& context,
                          const std::map<int64_t, Layer>& so_far, double now);
LayerList hot_svg_layers(PageState& page, const PromotionContext& context,
                         const std::map<int64_t, Layer>& so_far, double now);
LayerList canvas_layers(PageState& page, const PromotionContext& context,
                        const std::map<int64_t, Layer>& so_far, double now);
LayerList overlap_layers(PageState& page, const PromotionContext& context,
                         const std::map<int64_t, Layer>& so_far, double now);

}  // namespace layers
