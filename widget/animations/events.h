#pragma once
// The queued animation and transition events leave for the widget engine
// as "event" messages once per frame.
#include <cstdint>
#include <vector>

#include "sandbox/json/json.h"
#include "widget/animations/animations.h"

namespace animations {

// Empties the event queue into `outgoing`, in queue order: nothing when the
// widget is stopped (the lowest bit of `stopped`), and iteration events only
// while the widget listens for "animationiteration".
void flush_animation_events(Animations& state, uint8_t stopped, bool iteration_listened,
                            std::vector<json::JsonValue>& outgoing);

// The message of one event.
json::JsonValue animation_event_message(const AnimationEvent& event);

}  // namespace animations
