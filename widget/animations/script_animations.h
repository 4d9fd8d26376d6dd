#pragma once
// The script side's animation message: Web Animations become script
// animation records and the script's timing of CSS animations and
// transitions becomes animation controls. Nothing is answered: an item
// that fails its checks is dropped, and a malformed Web Animation also
// ends the animation of its id.
#include <optional>

#include "sandbox/json/json.h"
#include "widget/animations/animations.h"

namespace animations {

inline constexpr size_t kMaxScriptAnimations = 1024;
inline constexpr size_t kMaxControlledElements = 1024;
inline constexpr size_t kMaxMessageItems = 4096;

// `clock_offset` (ms) moves the script's times to the renderer's clock.
// Holds the cache lock throughout.
void sync_script_animations(Animations& state, const json::JsonValue& message, double clock_offset);

// An effect's or keyframe's easing ("linear" when the member is absent or
// not a text), within the bounds scripts may use.
std::optional<TimingFunction> parse_script_easing(const json::JsonValue* member,
                                                  TimingFunctionCache& cache);

}  // namespace animations
