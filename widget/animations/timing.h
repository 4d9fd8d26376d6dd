#pragma once
// The progress of one animation at a time: the effect timing model of
// script animations (phases, fill, iteration start, direction, easing) and
// the simpler model of CSS animations, which also reports iteration and end
// events. Times are in the unit of the record they come from.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "widget/animations/animations.h"

namespace animations {

enum class EffectState : uint32_t { NoEffect = 0, Progress = 1, Idle = 2 };

struct EffectProgress {
    EffectState state = EffectState::Idle;
    double active_time = 0;
    double progress = 0;
    double current_iteration = 0;
    uint8_t before_phase = 0;
    uint8_t after_phase = 0;
};

// Callers pass local time = playback rate × (timeline time − start time)
// and forwards = (playback rate ≥ 0).
EffectProgress effect_progress(const AnimationRecord& effect, double local_time, bool resolved,
                               bool forwards);

// The directed iteration progress of a CSS animation before easing, or
// none when it has no effect at `now`. Updates `events` and appends
// iteration and end events to `queue` when one is given.
std::optional<double> css_animation_progress(const ControlMap* controls, double now,
                                             int64_t element, const CssAnimationRecord& record,
                                             CssAnimationEventState& events,
                                             std::vector<AnimationEvent>* queue);

bool direction_reverses(std::string_view direction, int32_t iteration);

// The built-in initial text of the few properties that animate without a
// declared value.
std::optional<std::string_view> initial_value(std::string_view property);

// The first map's value, else the second's, else the initial text, else
// the empty text.
std::string_view property_value(const ValueMap* first, const ValueMap* second,
                                std::string_view property);

}  // namespace animations
