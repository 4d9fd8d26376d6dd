#pragma once
// An element's animation and transition declarations read into
// settings records: the eight animation longhands spread over records by
// position, the animation shorthand, and the transition shorthand and
// longhands.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "widget/animations/animations.h"

namespace animations {

// One animation of an element as its declarations give it.
struct AnimationLonghands {
    double duration = 0;  // seconds
    double delay = 0;     // seconds, may be negative
    double iteration_count = 1;
    std::string name = "none";  // case kept
    std::string timing_function = "ease";
    std::string direction = "normal";
    std::string fill_mode = "none";
    uint8_t paused = 0;
};

using LonghandSetter = void (*)(AnimationLonghands& record, std::string_view item);

void set_animation_name(AnimationLonghands& record, std::string_view item);
void set_animation_duration(AnimationLonghands& record, std::string_view item);
void set_animation_timing_function(AnimationLonghands& record, std::string_view item);
void set_animation_delay(AnimationLonghands& record, std::string_view item);
void set_animation_iteration_count(AnimationLonghands& record, std::string_view item);
void set_animation_direction(AnimationLonghands& record, std::string_view item);
void set_animation_fill_mode(AnimationLonghands& record, std::string_view item);
void set_animation_play_state(AnimationLonghands& record, std::string_view item);

// Spreads the comma-separated items of a declared longhand over the
// records by position (repeating a shorter list); an empty record list
// first receives one default record per item.
void apply_animation_longhand(const ValueMap& declarations, std::string_view property,
                              std::vector<AnimationLonghands>& records, LonghandSetter setter);

// The trimmed top-level comma-separated items of a declaration; empty when
// the property is not declared.
std::vector<std::string> declaration_list(const ValueMap& declarations, std::string_view property);

// The element's named animations in declaration order; records named
// "none" or nothing are left out.
std::vector<AnimationLonghands> collect_animation_specs(const ValueMap& declarations,
                                                        TimingFunctionCache& cache);

struct TransitionSpec {
    double duration = 0;  // seconds
    double delay = 0;     // seconds, may be negative
    TimingFunction timing_function = TimingFunction::ease();
    std::string property = "all";  // lower-cased
};

// The element's transition settings in declaration order; those
// without a positive duration or for the property "none" are left out.
std::vector<TransitionSpec> collect_transition_specs(const ValueMap& declarations,
                                                     TimingFunctionCache& cache);

}  // namespace animations
