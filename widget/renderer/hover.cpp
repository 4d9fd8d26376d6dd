// Hover input: the hover state of the layout document and the boundary
// events of the node under the mouse.
#include <algorithm>

#include "widget/renderer/input.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

// When the mouse leaves the widget only the position and modifiers are filled, so the movement
// stays 0.
struct HoverEvent {
    double x = 0;
    double y = 0;
    double movement_x = 0;
    double movement_y = 0;
    uint32_t modifiers = 0;
};

void raise_hover(Renderer& r, const HoverEvent& h, std::string_view type, uint64_t target,
                 uint64_t related, glue::Outgoing& out) {
    // Node 0 means there is no element on that side of the boundary. The listener test comes
    // before node_rect, so unwanted types cost no geometry work.
    if (target == 0 || !events::wants_event(r.events, type)) return;
    float rect[4];
    node_rect(r, target, rect);
    events::EventInit init;
    init.client_x = h.x;
    init.client_y = h.y;
    init.related = static_cast<int64_t>(related);
    init.movement_x = h.movement_x;
    init.movement_y = h.movement_y;
    init.modifiers = h.modifiers;
    init.is_primary = true;
    init.is_mouse = true;
    json::JsonValue event = events::build_mouse_event(r.shadow, rect[0], rect[1], type,
                                                      static_cast<int64_t>(target), init);
    events::queue_event(r.events, r.shadow.frozen(), std::move(event), out.messages, true);
}

bool contains(const std::vector<uint64_t>& chain, uint64_t node) {
    return std::find(chain.begin(), chain.end(), node) != chain.end();
}

}  // namespace

// Updates the layout's hover state first, then compares the node now under the mouse with the one
// remembered in hover_target and raises boundary events for the difference, and last the move
// events.
void update_hover(Renderer& r, double x, double y, uint32_t modifiers, uint32_t left,
                  glue::Outgoing& out) {
    const auto [names, bytes] = r.open_name_step();
    const bool was_frozen = r.shadow.frozen();
    const bool was_limited = r.paint_limited;
    r.last_input_time = r.now_ms() / 1000.0;
    r.flush_owed_step(out);
    if (!r.shadow.frozen()) {
        HoverEvent h;
        h.modifiers = modifiers;
        uint64_t now_over = 0;
        // On leaving, `x` and `y` are ignored: the events carry the last known hover position, and
        // now_over stays 0 so that each hovered node gets its leave events.
        if (left != 0) {
            const bool changed = clear_hover(r);
            hand_over_image_diagnostics(r);
            if (changed) restyle_after_state_change(r);
            h.x = r.input.hover_x;
            h.y = r.input.hover_y;
        } else {
            // The movement must be taken before the stored position is overwritten just below.
            // From 100 to 107 it is 7; in the other order it would be 0.
            h.movement_x = x - r.input.hover_x;
            h.movement_y = y - r.input.hover_y;
            h.x = r.input.hover_x = x;
            h.y = r.input.hover_y = y;
            move_hover(r, x, y);
            now_over = element_at(r, x, y);
        }
        const auto before = static_cast<uint64_t>(r.events.hover_target);
        if (now_over != before) {
            const std::vector<uint64_t> old_chain = ancestor_chain(r.shadow, before);
            const std::vector<uint64_t> new_chain = ancestor_chain(r.shadow, now_over);
            r.events.hover_target = static_cast<int64_t>(now_over);
            const HoverEvent& boundary = h;
            raise_hover(r, boundary, "pointerout", before, now_over, out);
            raise_hover(r, boundary, "mouseout", before, now_over, out);
            // The chain runs from the node outwards, so inner nodes are left first. Moving from
            // node 5 to its sibling 7 under parent 3 compares {5, 3} with {7, 3}: only 5 gets
            // leave events, since 3 is still hovered.
            for (const uint64_t node : old_chain) {
                if (contains(new_chain, node)) continue;
                raise_hover(r, boundary, "pointerleave", node, now_over, out);
                raise_hover(r, boundary, "mouseleave", node, now_over, out);
            }
            raise_hover(r, boundary, "pointerover", now_over, before, out);
            raise_hover(r, boundary, "mouseover", now_over, before, out);
            // Walked in reverse so that outer nodes are entered before the nodes inside them.
            for (auto it = new_chain.rbegin(); it != new_chain.rend(); ++it) {
                if (contains(old_chain, *it)) continue;
                raise_hover(r, boundary, "pointerenter", *it, before, out);
                raise_hover(r, boundary, "mouseenter", *it, before, out);
            }
        }
        // Without a boundary crossed these are the only events; after one they follow the enter
        // events and go to the new node.
        if (r.events.hover_target != 0) {
            const auto over = static_cast<uint64_t>(r.events.hover_target);
            raise_hover(r, h, "pointermove", over, 0, out);
            raise_hover(r, h, "mousemove", over, 0, out);
        }
        finish_input_events(r);
        r.report_resizes(out);
    }
    r.check_name_limit(names, bytes);
    // Acts only on a change during this call; a tree that was already frozen on entry is left
    // alone.
    if (!was_frozen && r.shadow.frozen()) r.clear_pending_events();
    if (!was_limited && r.paint_limited) r.drop_queued_events();
}

}  // namespace renderer
