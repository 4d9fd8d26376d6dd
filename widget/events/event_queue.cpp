/*
 * Decides which events reach the widget and in what order. queue_event drops what the two type
 * tables and the listened types do not admit, parks moves in state.pending_moves and appends the
 * rest to the outgoing messages. A parked move is sent only by flush_pending_moves, which
 * queue_event calls before it appends another event, so a caller that wants trailing moves sent
 * must flush them itself.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "widget/events/events.h"

namespace events {

namespace {

constexpr std::string_view kAlways[] = {"click",          "error",        "load",         "toggle",
                                        "animationstart", "animationend", "transitionend"};

constexpr std::string_view kWhenListened[] = {
    "pointerdown",  "pointerup",    "pointermove",        "pointerover", "pointerout",
    "pointerenter", "pointerleave", "pointercancel",      "mousedown",   "mouseup",
    "mousemove",    "mouseover",    "mouseout",           "mouseenter",  "mouseleave",
    "dblclick",     "contextmenu",  "animationiteration",
};

bool listed(std::span<const std::string_view> table, std::string_view type) {
    return std::find(table.begin(), table.end(), type) != table.end();
}

double number_or_zero(const json::JsonValue& event, std::string_view key) {
    const json::JsonValue* v = event.get(key);
    return v != nullptr && v->is_number() ? v->as_number() : 0.0;
}

// Truncates toward zero, so 1.9 gives 1 and -2.5 gives -2. NaN is caught first because it fails
// both range tests and the cast would then be undefined.
int64_t pointer_id_of(const json::JsonValue& event) {
    const double x = number_or_zero(event, "pointerId");
    if (std::isnan(x)) return 0;
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    // The literal rounds to 2^63 as a double, the first value an int64_t cannot hold, so >= is
    // needed here.
    if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(x);
}

void append_envelope(OutgoingMessages& out, json::JsonValue event, bool trusted) {
    json::JsonValue envelope = json::JsonValue::make_object();
    envelope.insert_str("type", "event");
    envelope.insert("ev", std::move(event));
    envelope.insert_bool("trusted", trusted);
    out.push_back(std::move(envelope));
}

}  // namespace

bool is_always_delivered(std::string_view type) {
    return listed(kAlways, type);
}
bool is_delivered_when_listened(std::string_view type) {
    return listed(kWhenListened, type);
}

bool wants_event(const EventState& state, std::string_view type) {
    if (is_always_delivered(type)) return true;
    return is_delivered_when_listened(type) && state.listened_types.contains(std::string(type));
}

void set_event_type(json::JsonValue& event, std::string_view type) {
    event.insert_str("type", type);
}

void queue_event(EventState& state, bool frozen, json::JsonValue event, OutgoingMessages& out,
                 bool trusted) {
    if (frozen) return;
    const json::JsonValue* type_value = event.get("type");
    // A missing or non-string type becomes the empty string, which is in neither table, so the
    // event is dropped below.
    const std::string type(type_value != nullptr && type_value->is_string()
                               ? type_value->as_string()
                               : std::string_view());
    if (!wants_event(state, type)) return;
    if (type == "pointermove" || type == "mousemove") {
        std::string key = type + ":" + std::to_string(pointer_id_of(event));
        const auto pending = std::find_if(state.pending_moves.begin(), state.pending_moves.end(),
                                          [&](const PendingMove& m) { return m.key == key; });
        if (pending != state.pending_moves.end()) {
            // The newer event replaces the held one, so its position wins, while movement is
            // summed: moves of 2, 3 and 4 arrive as one of 9. The entry keeps its place in the
            // list, and with it the order of first moves.
            event.insert_f64("movementX", number_or_zero(pending->event, "movementX") +
                                              number_or_zero(event, "movementX"));
            event.insert_f64("movementY", number_or_zero(pending->event, "movementY") +
                                              number_or_zero(event, "movementY"));
            pending->event = std::move(event);
        } else {
            state.pending_moves.push_back({std::move(key), std::move(event)});
        }
        return;
    }
    // Reached only by wanted events: a dropped one returns earlier and leaves the moves parked.
    flush_pending_moves(state, out);
    append_envelope(out, std::move(event), trusted);
}

void flush_pending_moves(EventState& state, OutgoingMessages& out) {
    std::vector<PendingMove> moves = std::exchange(state.pending_moves, {});
    for (PendingMove& move : moves) append_envelope(out, std::move(move.event), true);
}

void clear_pending_events(EventState& state) {
    state.pointers.clear();
    state.pending_moves.clear();
    state.hover_target = 0;
}

}  // namespace events
