/*
 * Builds the JSON payloads and sends the image, simple and resize notifications. An event starts
 * in target_event, gains the members its type or target calls for, and passes through queue_event,
 * which may still drop it; build_mouse_event only returns its event for the caller to queue. An
 * image of unknown size parks its element in state.image_waiters until report_image_ready is
 * called with the handle. Violations gathered by report_image_loads stay on the tree until they
 * are taken by report_resizes_and_violations, which appends to the outgoing messages directly, so
 * the type tables do not apply there.
 */
#include <algorithm>
#include <unordered_set>

#include "widget/css/css.h"
#include "widget/events/events.h"

namespace events {

namespace {

using json::JsonValue;
using shadow::ShadowNode;
using shadow::ShadowTree;

// The substring test admits "gotpointercapture" and "lostpointercapture", which do not start with
// "pointer"; mouse types such as "mousedown" get no pointer members.
bool has_pointer_members(std::string_view type) {
    return type.starts_with("pointer") || type.find("pointercapture") != std::string_view::npos ||
           type == "contextmenu" || type == "dblclick" || type == "click";
}

const ShadowNode* node_of(const ShadowTree& tree, int64_t id) {
    const ShadowTree::Found f = tree.find(id);
    return f.found ? &tree.live_node(f.index) : nullptr;
}

void add_control_members(const ShadowNode& node, JsonValue& event) {
    if (node.tag != "textarea" && node.tag != "select" && node.tag != "button" &&
        node.tag != "input")
        return;
    std::string type;
    // The loop runs to the end, so the last of repeated type attributes counts, and lowercasing
    // makes "RADIO" match below.
    for (const auto& [name, value] : node.attributes) {
        if (name == "type") type = css::ascii_lowercase(value);
    }
    if (type == "radio" || type == "checkbox")
        event.insert_bool("checked", node.attribute("checked") != nullptr);
    // A textarea's value is its text; the return keeps a value attribute from replacing it.
    if (node.tag == "textarea") {
        event.insert_str("value", node.text);
        return;
    }
    for (const auto& [name, value] : node.attributes) {
        if (name == "value") event.insert_str("value", value);
    }
}

JsonValue target_event(std::string_view type, int64_t target) {
    JsonValue event = JsonValue::make_object();
    set_event_type(event, type);
    event.insert_f64("targetId", static_cast<double>(target));
    return event;
}

}  // namespace

// Page coordinates equal client coordinates here, and offsets are measured from the given origin:
// client x 120 with origin 100 gives offsetX 20.
JsonValue build_mouse_event(const ShadowTree& tree, float origin_x, float origin_y,
                            std::string_view type, int64_t target, const EventInit& init) {
    JsonValue event = target_event(type, target);
    event.insert_f64("clientX", init.client_x);
    event.insert_f64("clientY", init.client_y);
    event.insert_f64("pageX", init.client_x);
    event.insert_f64("pageY", init.client_y);
    event.insert_f64("offsetX", init.client_x - static_cast<double>(origin_x));
    event.insert_f64("offsetY", init.client_y - static_cast<double>(origin_y));
    event.insert_f64("movementX", init.movement_x);
    event.insert_f64("movementY", init.movement_y);
    event.insert_f64("button", init.button);
    event.insert_f64("buttons", init.buttons);
    event.insert_f64("detail", init.detail);
    event.insert_f64("modifiers", init.modifiers);
    if (init.related != 0) event.insert_f64("relatedId", static_cast<double>(init.related));
    if (has_pointer_members(type)) {
        // Id 1 is the mouse's; touch identifiers are shifted by 2, so identifier 0 becomes 2.
        // Widening before the addition keeps the largest int32_t from overflowing.
        event.insert_f64("pointerId",
                         init.is_mouse ? 1.0 : static_cast<double>(int64_t{init.identifier} + 2));
        event.insert_str("pointerType", init.is_mouse ? "mouse" : "touch");
        event.insert_bool("isPrimary", init.is_primary);
        event.insert_f64("pressure", init.buttons != 0 ? 0.5 : 0.0);
        if (type == "click") event.insert_bool("defaultActions", true);
    }
    // A target no longer in the tree still gets its event, just without control members.
    if (const ShadowNode* node = node_of(tree, target)) add_control_members(*node, event);
    return event;
}

std::string control_value(const ShadowTree& tree, uint32_t index) {
    const ShadowNode& node = tree.live_node(index);
    if (node.tag == "textarea") return node.text;
    const std::string* value = node.attribute("value");
    return value != nullptr ? *value : std::string();
}

void fire_simple_event(EventState& state, const ShadowTree& tree, std::string_view type,
                       int64_t target, OutgoingMessages& out) {
    // queue_event repeats both tests; making them first saves building a payload that would be
    // dropped.
    if (tree.frozen() || !wants_event(state, type)) return;
    JsonValue event = target_event(type, target);
    const ShadowTree::Found f = tree.find(target);
    if (f.found) event.insert_owned_str("value", control_value(tree, f.index));
    queue_event(state, tree.frozen(), std::move(event), out, true);
}

void report_image_loads(EventState& state, ShadowTree& tree, const LayoutView& layout,
                        OutgoingMessages& out) {
    const std::vector<int64_t> changed = tree.take_images();
    // The list of changes has repeats (an img created and given its source
    // in one batch is listed twice); every repeat would find the same
    // source, so each node is reported once.
    std::unordered_set<int64_t> seen;
    for (const int64_t id : changed) {
        if (!seen.insert(id).second) continue;
        const ShadowNode* node = node_of(tree, id);
        if (node == nullptr || node->kind != shadow::NodeKind::Element || node->tag != "img" ||
            node->attributes.empty()) {
            continue;
        }
        std::string source;
        for (const auto& [name, value] : node->attributes) {
            if (name == "src") source = value;
        }
        if (source.empty()) continue;
        std::optional<shadow::DecodedImage> image;
        // The source is cut at its first NUL; without one, find returns npos and substr keeps the
        // whole string. With no lookup set, image stays empty and the element gets "error".
        if (layout.image_size)
            image = layout.image_size(layout.context, source.substr(0, source.find('\0')));
        if (layout.take_violations) {
            for (std::string& v : layout.take_violations(layout.context))
                tree.violation_details().push_back(std::move(v));
        }
        if (!image) {
            queue_event(state, tree.frozen(), target_event("error", id), out, true);
        } else if (image->width > 0 || image->height > 0) {
            JsonValue event = target_event("load", id);
            event.insert_f64("naturalWidth", image->width);
            event.insert_f64("naturalHeight", image->height);
            queue_event(state, tree.frozen(), std::move(event), out, true);
        } else {
            // A node waits once per image.
            std::vector<int64_t>& waiting = state.image_waiters[image->handle];
            // An element can still be parked from an earlier call when its source is listed again;
            // a second entry would give it two events from report_image_ready.
            if (std::find(waiting.begin(), waiting.end(), id) == waiting.end())
                waiting.push_back(id);
        }
    }
}

void report_image_ready(EventState& state, const ShadowTree& tree, uint32_t handle,
                        std::optional<Size> natural_size, OutgoingMessages& out) {
    const auto parked = state.image_waiters.find(handle);
    if (parked == state.image_waiters.end()) return;
    // The ids are moved out and the entry erased before any delivery, so a second report for the
    // same handle finds nothing.
    const std::vector<int64_t> ids = std::move(parked->second);
    state.image_waiters.erase(parked);
    for (const int64_t id : ids) {
        // An element may have left the tree while it waited.
        if (node_of(tree, id) == nullptr) continue;
        if (natural_size) {
            JsonValue event = target_event("load", id);
            event.insert_f64("naturalWidth", natural_size->width);
            event.insert_f64("naturalHeight", natural_size->height);
            queue_event(state, tree.frozen(), std::move(event), out, true);
        } else {
            queue_event(state, tree.frozen(), target_event("error", id), out, true);
        }
    }
}

void report_resizes_and_violations(EventState& state, ShadowTree& tree, const LayoutView& layout,
                                   OutgoingMessages& out) {
    // When this is skipped the stored sizes stay as they were, so a change made meanwhile is found
    // by a later call.
    if (!state.observed_sizes.empty() && !tree.frozen() && !tree.relayout_pending()) {
        JsonValue entries = JsonValue::make_array();
        for (auto& [id, stored] : state.observed_sizes) {
            std::optional<Size> box =
                layout.box_size ? layout.box_size(layout.context, id) : std::nullopt;
            // No box counts as 0 x 0. A new entry holds (-1, -1), so even that size differs and is
            // reported once.
            const Size size = box.value_or(Size{});
            if (size.width == stored.width && size.height == stored.height) continue;
            stored = size;
            JsonValue entry = JsonValue::make_object();
            entry.insert_f64("id", static_cast<double>(id));
            entry.insert_f64("width", size.width);
            entry.insert_f64("height", size.height);
            entries.as_array().push_back(std::move(entry));
        }
        if (!entries.as_array().empty()) {
            JsonValue message = JsonValue::make_object();
            message.insert_str("type", "resize");
            message.insert("entries", std::move(entries));
            out.push_back(std::move(message));
        }
    }
    // These messages and the violations below go out even when the tree is frozen.
    if (layout.take_queued_messages) {
        for (JsonValue& m : layout.take_queued_messages(layout.context))
            out.push_back(std::move(m));
    }
    for (std::string& detail : tree.take_violation_details())
        ShadowTree::push_violation(out, std::move(detail));
}

}  // namespace events
