#pragma once
// The value of one property of a script animation at an iteration
// progress: the two keyframes around it, each resolved against the
// element's underlying value with the replace, add and accumulate
// composites (and the accumulating iteration composite), eased with the
// first one's easing and mixed as text. Composites add value texts
// component by component.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widget/animations/animations.h"

namespace animations {

// The element's value of a property without the animation being valued.
struct UnderlyingValueSource {
    const void* context = nullptr;
    std::string (*value)(const void* context, std::string_view property) = nullptr;
};

struct PropertyKeyframe {
    std::string_view composite;
    double offset = 0;
    std::optional<std::string_view> value;  // none for a neutral keyframe
    const TimingFunction* easing = nullptr;
};

struct ValueComponent {
    double number = 0;
    std::string text;  // a number's unit, or the literal text
    bool numeric = false;
};

// None when no keyframe of the animation sets the property.
std::optional<std::string> keyframe_effect_value(const AnimationRecord& animation,
                                                 double iteration_progress,
                                                 double current_iteration,
                                                 std::string_view property,
                                                 const UnderlyingValueSource& underlying,
                                                 InterpolationCache& interpolation);

std::string keyframe_value(const std::vector<PropertyKeyframe>& keyframes,
                           std::string_view underlying, const AnimationRecord& animation,
                           double current_iteration, std::optional<std::string_view> end_value,
                           std::string_view property, size_t index);

std::string composite_values(std::string_view a, std::string_view b, std::string_view property,
                             bool accumulate);
std::optional<std::string> add_value_components(std::string_view a, std::string_view b,
                                                bool accumulate);
std::vector<ValueComponent> split_value_components(std::string_view text);
std::string join_value_components(const std::vector<ValueComponent>& components);

}  // namespace animations
