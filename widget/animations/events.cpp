/*
 * Drains the queue of animation events and turns each one that passes the filters into a JSON
 * message, with the event itself nested under "ev".
 */
#include "widget/animations/events.h"

#include <utility>

namespace animations {

json::JsonValue animation_event_message(const AnimationEvent& event) {
    std::string_view type = "animationstart";
    switch (event.kind) {
        case AnimationEventKind::Start:
            break;
        case AnimationEventKind::Iteration:
            type = "animationiteration";
            break;
        case AnimationEventKind::End:
            type = "animationend";
            break;
        case AnimationEventKind::TransitionEnd:
            type = "transitionend";
            break;
    }
    json::JsonValue ev;
    ev.insert_str("type", type);
    // JSON numbers are doubles here, so an element id stays exact only up to 2^53 in magnitude.
    ev.insert_f64("targetId", static_cast<double>(event.element));
    ev.insert_str(
        event.kind == AnimationEventKind::TransitionEnd ? "propertyName" : "animationName",
        event.name);
    ev.insert_f64("elapsedTime", event.elapsed_time);
    json::JsonValue message;
    message.insert_str("type", "event");
    message.insert("ev", std::move(ev));
    message.insert_bool("trusted", true);
    return message;
}

void flush_animation_events(Animations& state, uint8_t stopped, bool iteration_listened,
                            std::vector<json::JsonValue>& outgoing) {
    // The queue is emptied before the stop check, so events of a stopped widget are discarded
    // instead of being delivered later.
    const std::vector<AnimationEvent> queue = std::exchange(state.events, {});
    if (stopped & 1) return;
    for (const AnimationEvent& event : queue) {
        // A skipped iteration event is gone for good, since the queue was already taken.
        if (event.kind == AnimationEventKind::Iteration && !iteration_listened) continue;
        outgoing.push_back(animation_event_message(event));
    }
}

}  // namespace animations
