#include "widget/renderer/layers/animation_motion.h"

#include "widget/animations/timing.h"

namespace layers {

std::vector<NameValue> AnimationMotion::animated_values(int64_t node_id, double time) const {
    return state_.sample_element(time, node_id).pairs;
}

std::string AnimationMotion::value_of(const std::vector<NameValue>& values, int64_t node_id,
                                      std::string_view property) const {
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->first == property) return it->second;
    const auto declared = declared_.find(node_id);
    const auto animated = state_.script_animated_values.find(node_id);
    return std::string(animations::property_value(declared == declared_.end() ? nullptr : &declared->second,
                                                  animated == state_.script_animated_values.end() ? nullptr
                                                                                                  : &animated->second,
                                                  property));
}

std::optional<float> AnimationMotion::read_background_position(std::string_view text, const Rect& area,
                                                               const Rect& image) const {
    return reader_ ? reader_(text, area, image) : std::nullopt;
}

}  // namespace layers
