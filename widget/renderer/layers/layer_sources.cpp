/*
 * Answers the questions build_layer_tree asks by passing each to the part that knows: the layout
 * view, the page side, the animated layers or the static promotion functions. One AnimatedLayers
 * object serves planning, collecting and promotion, so all three work from the same animation
 * state. The inputs are held by reference and must outlive this object.
 */
#include "widget/renderer/layers/layer_sources.h"

namespace layers {

// Members initialise in the order the class declares them: animated_context_, then animated_,
// which is built from it, then promotion_, which takes animated_. Swapping those declarations
// would hand over an object not yet constructed.
LayerSources::LayerSources(PageState& page, const LayerBuildInputs& inputs)
    : page_(page),
      inputs_(inputs),
      animated_context_{inputs.shadow, inputs.view, inputs.animations, inputs.motion,
                        inputs.backgrounds},
      animated_(animated_context_),
      promotion_{StaticContext{inputs.shadow, inputs.view, inputs.values}, animated_,
                 inputs.declared} {}

LayerPlan LayerSources::plan(PageState&, double now, bool listens_iteration) {
    const PageSide& side = inputs_.page_side;
    return animated_.plan(
        PlanInputs{side.viewport_width(), side.layout_generation(), listens_iteration}, now);
}

LayerCandidates LayerSources::collect(PageState&, double) {
    return animated_.collect();
}

std::vector<std::pair<int64_t, Layer>> LayerSources::layers_of(
    LayerSource source, PageState& page, const std::map<int64_t, Layer>& so_far, double now) {
    switch (source) {
        case LayerSource::Animated:
            return animated_.animated_layers(page);
        case LayerSource::Background:
            return animated_.background_layers(page, so_far);
        case LayerSource::HotNode:
            return hot_node_layers(page, promotion_, so_far, now);
        case LayerSource::HotSvg:
            return hot_svg_layers(page, promotion_, so_far, now);
        case LayerSource::Canvas:
            return canvas_layers(page, promotion_, so_far, now);
        case LayerSource::Overlap:
            return overlap_layers(page, promotion_, so_far, now);
    }
    return {};
}

bool LayerSources::compositable_animating(int64_t node_id) const {
    return animated_.compositable_animating(node_id);
}

std::optional<uint32_t> LayerSources::element_of(int64_t node_id) const {
    if (!inputs_.view.has_document()) return std::nullopt;
    return inputs_.view.element_of_node(node_id);
}

std::optional<BoxRef> LayerSources::first_live_box(uint32_t element) const {
    const auto box = inputs_.view.first_box(element);
    if (!box || !inputs_.view.box_live(*box)) return std::nullopt;
    return box;
}

// The query reads page_ and its overlap cache rather than the paint order argument, so the page
// given to the constructor must be the one being built.
bool LayerSources::overlapped(uint32_t element, const Rect& bounds, const document::BitSet& marked,
                              const std::vector<BoxRef>&) const {
    return overlap_query(inputs_.view, page_, page_.overlap, element, bounds, marked, nullptr, 0) !=
           0;
}

}  // namespace layers
