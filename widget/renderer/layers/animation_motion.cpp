/*
 * Answers the layer samplers' questions about a node by forwarding them to the animation state,
 * the declared values and the position resolver, and keeps no result between calls.
 */
#include "widget/renderer/layers/animation_motion.h"

#include "widget/animations/timing.h"
#include "widget/renderer/layers/position.h"

namespace layers {

std::vector<NameValue> AnimationMotion::animated_values(int64_t node_id, double time) const {
    return state_.sample_element(time, node_id).pairs;
}

std::string AnimationMotion::value_of(const std::vector<NameValue>& values, int64_t node_id,
                                      std::string_view property) const {
    return override_or_property_value(values, state_, declared_, node_id, property);
}

// resolve_position takes the area and the image ahead of the text; both are of type Rect, so
// swapping them would still compile.
std::optional<float> AnimationMotion::read_background_position(std::string_view text,
                                                               const Rect& area,
                                                               const Rect& image) const {
    return resolve_position(area, image, text);
}

}  // namespace layers
