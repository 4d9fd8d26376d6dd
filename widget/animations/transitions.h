#pragma once
// The transition trigger: an element's declared values of the watched
// properties compared with those of the previous style pass start,
// retarget or cancel its transitions, and become its new base values.
#include <array>
#include <cstdint>
#include <string_view>

#include "widget/animations/animations.h"
#include "widget/paint/animated_property.h"

namespace animations {

// The property names the animation side watches, in table order: the
// animation and transition properties, then the 28 animatable ones.
inline constexpr std::array<std::string_view, 42> kAnimationProperties = {
    "animation",
    "animation-name",
    "animation-duration",
    "animation-timing-function",
    "animation-delay",
    "animation-iteration-count",
    "animation-direction",
    "animation-fill-mode",
    "animation-play-state",
    "transition",
    "transition-property",
    "transition-duration",
    "transition-timing-function",
    "transition-delay",
    "transform",
    "opacity",
    "color",
    "background-color",
    "background",
    "width",
    "height",
    "top",
    "left",
    "right",
    "bottom",
    "box-shadow",
    "border-color",
    "max-height",
    "stroke-dashoffset",
    "fill",
    "stroke",
    "translate",
    "scale",
    "rotate",
    "filter",
    "letter-spacing",
    "font-size",
    "margin-top",
    "margin-left",
    "flex-grow",
    "transform-origin",
    "backdrop-filter",
};

// The paint class the flags of an animation's declarations give: 1 heavy,
// 2 light.
PaintClass paint_class_of(const paint::HeavyAnimationFlags& flags);

// Runs under the cache lock the style pass holds; `now` in seconds.
void trigger_transitions(Animations& state, int64_t element, const ValueMap& declarations,
                         TimingFunctionCache& timing_functions, InterpolationCache& interpolation,
                         double now);

}  // namespace animations
