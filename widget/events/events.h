#pragma once
// DOM events as the renderer builds them for the widget's script.
//
// The renderer never runs script: every event is a JSON object wrapped in an
// envelope and appended to the step's outgoing messages, and the widget's
// sandbox dispatches it to the listeners. This module holds what every
// event passes through (the fixed dispatch table, the types the widget
// listens to, the coalescing of moves, the envelope, the reset of the input
// state) and the payloads of mouse, pointer, form-control, image and simple
// events with the end-of-step resize and violation notifications.
//
// Renderer task only; nothing here has a lock.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sandbox/json/json.h"
#include "widget/shadow/shadow_tree.h"

namespace events {

using shadow::OutgoingMessages;

// A move held back for coalescing; the key is the type, ':' and the
// pointer id, as in "pointermove:1".
struct PendingMove {
    std::string key;
    json::JsonValue event;
};

// One pointer that is down.
struct PointerState {
    float target_rect[4] = {0, 0, 0, 0};
    double press_x = 0;
    double press_y = 0;
    double x = 0;
    double y = 0;
    int64_t target = 0;
    int64_t capture = 0;
    double last_x = 0;
    double last_y = 0;
    int32_t id = 0;
    uint32_t modifiers = 0;
    int32_t button = 0;
    bool moved = false;
    bool is_primary = false;
    bool is_mouse = false;
    bool held = false;
    bool press_untrusted = false;
};

struct Size {
    float width = 0;
    float height = 0;
};

// The renderer's event and input state.
struct EventState {
    std::unordered_set<std::string> listened_types;
    std::vector<PendingMove> pending_moves;  // oldest first, one per key
    int64_t hover_target = 0;
    std::map<int32_t, PointerState> pointers;
    // The nodes the widget observes with their last reported size; a new
    // entry starts at (-1, -1) so that its first report always follows.
    std::map<int64_t, Size> observed_sizes;
    // Image elements whose image has no size yet, under the image handle.
    std::unordered_map<uint32_t, std::vector<int64_t>> image_waiters;

    // The node is gone: it is observed no more.
    void forget_node(int64_t node_id) { observed_sizes.erase(node_id); }
    // observeResize: a new entry at (-1, -1); an existing one is kept.
    void observe(int64_t node_id) { observed_sizes.try_emplace(node_id, Size{-1, -1}); }
};

// Event types that always reach the widget, and those that reach it only
// while it listens to them. No other type ever does.
bool is_always_delivered(std::string_view type);
bool is_delivered_when_listened(std::string_view type);

bool wants_event(const EventState& state, std::string_view type);
// Sets the event's "type" member (the value becomes an object first).
void set_event_type(json::JsonValue& event, std::string_view type);
// Drops the event when the document is frozen or the type is not wanted;
// holds moves back for coalescing; delivers the pending moves before any
// other event.
void queue_event(EventState& state, bool frozen, json::JsonValue event, OutgoingMessages& out,
                 bool trusted);
void flush_pending_moves(EventState& state, OutgoingMessages& out);
// The input state of a document that froze: no pointers, no pending moves,
// no hover target.
void clear_pending_events(EventState& state);

// The values a mouse or pointer event is built from.
struct EventInit {
    double client_x = 0;
    double client_y = 0;
    int64_t related = 0;
    double movement_x = 0;
    double movement_y = 0;
    int32_t identifier = 0;
    int32_t button = 0;
    uint32_t buttons = 0;
    uint32_t modifiers = 0;
    int32_t detail = 0;
    bool is_primary = false;
    bool is_mouse = false;
};

json::JsonValue build_mouse_event(const shadow::ShadowTree& tree, float origin_x, float origin_y,
                                  std::string_view type, int64_t target, const EventInit& init);
// A textarea's text, else the first "value" attribute, else empty.
std::string control_value(const shadow::ShadowTree& tree, uint32_t index);
void fire_simple_event(EventState& state, const shadow::ShadowTree& tree, std::string_view type,
                       int64_t target, OutgoingMessages& out);

// What the notifications read of the layout side.
struct LayoutView {
    void* context = nullptr;
    // The image-size lookup: loads the source when the container lacks it;
    // present with the handle and natural size (0 x 0 while unknown).
    std::optional<shadow::DecodedImage> (*image_size)(void* context,
                                                      std::string_view source) = nullptr;
    // The union of the node's boxes, or nothing when the layout has no
    // element for it.
    std::optional<Size> (*box_size)(void* context, int64_t node_id) = nullptr;
    // Moves out what the layout collected during the step.
    std::vector<std::string> (*take_violations)(void* context) = nullptr;
    std::vector<json::JsonValue> (*take_queued_messages)(void* context) = nullptr;
};

void report_image_loads(EventState& state, shadow::ShadowTree& tree, const LayoutView& layout,
                        OutgoingMessages& out);
// Delivers the elements parked under an image handle once the layout knows
// the image: "load" with its size, or "error" when it failed.
void report_image_ready(EventState& state, const shadow::ShadowTree& tree, uint32_t handle,
                        std::optional<Size> natural_size, OutgoingMessages& out);
void report_resizes_and_violations(EventState& state, shadow::ShadowTree& tree,
                                   const LayoutView& layout, OutgoingMessages& out);

}  // namespace events
