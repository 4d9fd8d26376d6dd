#pragma once
// The samplers' view of the animation state: a node's animated values at a
// time, and its values looked up as the renderer does (the sampled value,
// else the node's declared value, else its script-animated value, else the
// property's initial text).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widget/animations/animations.h"
#include "widget/renderer/layers/motion.h"

namespace layers {

class AnimationMotion final : public MotionHost {
  public:
    AnimationMotion(const animations::Animations& state,
                    const std::map<int64_t, animations::ValueMap>& declared)
        : state_(state), declared_(declared) {}

    std::vector<NameValue> animated_values(int64_t node_id, double time) const override;
    std::string value_of(const std::vector<NameValue>& values, int64_t node_id,
                         std::string_view property) const override;
    std::optional<float> read_background_position(std::string_view text, const Rect& area,
                                                  const Rect& image) const override;

  private:
    const animations::Animations& state_;
    const std::map<int64_t, animations::ValueMap>& declared_;
};

}  // namespace layers
