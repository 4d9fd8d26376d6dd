// Pointer input: the pointer table, presses, the gesture recogniser and its
// decisions, pointer, mouse and touch events, clicks, touch claims and the
// claims probe.
#include "widget/renderer/input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/system/fatal.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/hit/hit.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/restyle/restyle.h"
#include "widget/css/css.h"
#include "widget/document/drawing_container.h"
#include "widget/geometry/element_geometry.h"
#include "widget/renderer/focus.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

using json::JsonValue;
using vireolay::Document;
using vireolay::ElementId;

bool is_element(const Document& d, ElementId e) {
    return vireolay::is_element_box(d.at(e).kind);
}

// Joins the id as a signed decimal and the event type, so node 12 and "click" give "12:click". The
// strings that apply_gesture_settings stores must have exactly this form to be found.
std::string key_of(uint64_t node, std::string_view type) {
    std::string key = std::to_string(static_cast<int64_t>(node));
    key += ':';
    key += type;
    return key;
}

bool has_prevent_key(const Renderer& r, uint64_t node, std::string_view type) {
    return r.input.prevent_keys.contains(key_of(node, type));
}

// Mirroring lets one left-edge test serve both directions. With rtl and a width of 400, x = 390
// becomes 10. Press and move positions are both mirrored, so the distances between them keep their
// size and only the horizontal sign flips.
double mirrored_x(const Renderer& r, double x) {
    return r.input.arbitration.rtl ? r.widget_width - x : x;
}

// Restates what is already decided without handing anything over. Menu value 2 raises no menu
// event; dispatch_gesture reacts only to 1.
GestureDecision repeat_state(const GestureState& g) {
    return {HandOver::Keep, g.edge, g.state, 2, g.action, g.gesture};
}

// Settles the press in the widget's favour. A caller that wants the widget to receive a
// "contextmenu" event passes menu 1.
GestureDecision keep(GestureState& g, Gesture gesture, uint8_t menu = 2) {
    g.state = GestureOwner::Widget;
    g.gesture = gesture;
    g.action = GestureAction::KeptMenu;
    return {HandOver::Keep, g.edge, GestureOwner::Widget, menu, GestureAction::KeptMenu, gesture};
}

// Settles the press in the bubble's favour. This only records and describes the decision; the
// pointer is actually given up in hand_gesture_to_bubble, and only if arbitration is on.
GestureDecision to_bubble(GestureState& g, Gesture gesture, GestureAction action) {
    g.state = GestureOwner::Bubble;
    g.gesture = gesture;
    g.action = action;
    return {HandOver::ToBubble, g.edge, GestureOwner::Bubble, 2, action, gesture};
}

bool hold_due(const GestureState& g, double now) {
    // A mouse press never becomes a hold. Since apply_hold moves the state away from Undecided,
    // one press can fall due only once, whether a move, a release or a frame notices it first.
    return g.state == GestureOwner::Undecided && !g.mouse_mode && now - g.down_time >= kHoldMs;
}

GestureDecision apply_hold(GestureState& g) {
    // The claim chooses who shows the menu: with it the widget keeps the pointer and gets
    // "contextmenu", without it the bubble is given the menu action.
    if (g.claims.hold) return keep(g, Gesture::Hold, 1);
    return to_bubble(g, Gesture::Hold, GestureAction::Menu);
}

// The first move beyond the slop fixes the axis.
GestureDecision classify(GestureState& g, double dx, double dy) {
    // The comparison is strict, so an exact diagonal such as dx = 12, dy = 12 counts as vertical.
    const bool horizontal = std::fabs(dx) > std::fabs(dy);
    // Set before any decision, so later moves of this press repeat the outcome and the axis is
    // never chosen again.
    g.motion = Motion::BeyondSlop;
    if (g.state == GestureOwner::Undecided) {
        if (horizontal) {
            // A horizontal drag stays with the widget for a mouse or a horizontal claim. Otherwise
            // it goes to the bubble, as "back" when the press began at the edge and as "swipe"
            // elsewhere.
            if (g.mouse_mode || g.claims.horizontal) return keep(g, Gesture::DragX);
            return to_bubble(g, Gesture::DragX,
                             g.edge ? GestureAction::Back : GestureAction::Swipe);
        }
        if (g.mouse_mode) return keep(g, Gesture::DragY);
        return to_bubble(g, Gesture::DragY, GestureAction::Scroll);
    }
    // A hold kept by the widget can still turn into a scroll when the finger then moves
    // vertically. A horizontal move after the hold leaves the widget as owner.
    if (g.state == GestureOwner::Widget && g.gesture == Gesture::Hold && !horizontal)
        return to_bubble(g, Gesture::DragY, GestureAction::Scroll);
    return repeat_state(g);
}

// Resets the recogniser for a new primary press. The state of the previous tap is read first,
// because the fields it lives in are overwritten further down by this press or its release.
GestureDecision recogniser_start(Renderer& r, const events::PointerState& record,
                                 TouchClaims claims, double now) {
    GestureState& g = r.input.gesture;
    const double x = mirrored_x(r, record.x);
    const double y = record.y;
    g.edge = x < kEdgePx && !record.is_mouse;
    // The second press must follow the earlier tap within both the time and the distance limit.
    // The distance is measured between the two press points, as recogniser_up stores down_x and
    // down_y.
    g.double_tap_candidate = g.tap_pending && now - g.last_tap_time <= kDoubleTapMs &&
                             std::hypot(x - g.last_tap_x, y - g.last_tap_y) <= kDoubleTapPx;
    // The earlier tap is used up here whether or not it matched, so one tap can pair with at most
    // one later press.
    g.tap_pending = false;
    g.down_time = now;
    g.down_x = x;
    g.down_y = y;
    g.gesture = Gesture::Press;
    g.action = GestureAction::KeptMenu;
    g.mouse_mode = record.is_mouse;
    g.state = GestureOwner::Undecided;
    // A press at the edge loses all claims, which lets a horizontal drag from there reach the
    // bubble as "back" even over an element that claims horizontal moves.
    g.claims = g.edge ? TouchClaims{} : claims;
    g.motion = Motion::InsideSlop;
    // A right click is decided at once, without waiting for time or movement. The release then
    // finds the state settled and records no tap.
    if (record.is_mouse && record.button == 2) {
        if (g.claims.hold) return keep(g, Gesture::MenuClick, 1);
        return to_bubble(g, Gesture::MenuClick, GestureAction::Menu);
    }
    return {HandOver::Keep,          g.edge,        GestureOwner::Undecided, 2,
            GestureAction::KeptMenu, Gesture::Press};
}

std::optional<GestureDecision> recogniser_move(Renderer& r, double x, double y, double now) {
    GestureState& g = r.input.gesture;
    if (g.motion == Motion::Over) return std::nullopt;
    // Time is checked before distance: if the first move arrives after the hold time, the press
    // counts as a hold even when that move lies beyond the slop.
    if (hold_due(g, now)) return apply_hold(g);
    const double dx = mirrored_x(r, x) - g.down_x;
    const double dy = y - g.down_y;
    // Once beyond the slop the decision is repeated, even if the pointer comes back near the press
    // point.
    if (g.motion == Motion::BeyondSlop || std::hypot(dx, dy) <= kSlopPx) return repeat_state(g);
    return classify(g, dx, dy);
}

// Used when a pointer is cancelled or handed over. Dropping the pending tap keeps the next press
// from being taken as the second half of a double tap.
void reset_recogniser(Renderer& r) {
    r.input.gesture.motion = Motion::Over;
    r.input.gesture.tap_pending = false;
    r.input.gesture_pointer = -1;
}

std::optional<GestureDecision> recogniser_up(Renderer& r, double x, double y, double now) {
    GestureState& g = r.input.gesture;
    r.input.gesture_pointer = -1;
    if (g.motion == Motion::Over) return std::nullopt;
    GestureDecision decision;
    const double dx = mirrored_x(r, x) - g.down_x;
    const double dy = y - g.down_y;
    // The release runs the same tests as a move, so a hold or drag that no earlier move reported
    // is still recognised. A press that jumps past the slop in the release itself becomes a drag,
    // not a tap.
    if (hold_due(g, now)) {
        decision = apply_hold(g);
    } else if (g.motion == Motion::BeyondSlop || std::hypot(dx, dy) <= kSlopPx) {
        decision = repeat_state(g);
    } else {
        decision = classify(g, dx, dy);
    }
    g.motion = Motion::Over;
    // Reaching past this line means the press was neither held nor dragged: it is a tap or the
    // second half of a double tap.
    if (g.state != GestureOwner::Undecided) return decision;
    if (g.double_tap_candidate) {
        // up_or_cancel reads this flag to give the click a count of 2. No tap is left pending on
        // this path, so three quick taps count 1, 2, 1.
        r.input.double_tap_release = true;
        return keep(g, Gesture::DoubleTap);
    }
    g.tap_pending = true;
    g.last_tap_time = now;
    g.last_tap_x = g.down_x;
    g.last_tap_y = g.down_y;
    return keep(g, Gesture::Tap);
}

// The layout document when one is loaded, with what lays it out.
struct Layout {
    // The pointers lead into the renderer's own layout, so a Layout is fetched for the work at
    // hand and not stored. A null document means that nothing is laid out.
    Document* document = nullptr;
    vireolay::LayoutContext context;
    const NodeMap* node_map = nullptr;
};

Layout layout_of(Renderer& r) {
    Layout l;
    // Both a loaded document and the name table are needed, since the style queries read names.
    // Callers test `document` or go through element_of.
    if (!r.layout.loaded() || r.layout.options.names == nullptr) return l;
    l.document = r.layout.document();
    l.context.options = &r.layout.options;
    l.node_map = &r.layout.state.node_map;
    return l;
}

std::optional<ElementId> element_of(const Layout& l, uint64_t node) {
    if (l.document == nullptr || l.node_map == nullptr) return std::nullopt;
    const auto it = l.node_map->find(static_cast<int64_t>(node));
    // An index beyond the element list is treated like a missing node, so callers may use the
    // answer with `at` directly.
    if (it == l.node_map->end() || it->second >= l.document->elements.size()) return std::nullopt;
    return it->second;
}

// Restyles after a hover or pressed-state change and lays out what the
// new styles moved: a state rule may change sizes as well as colours.
void restyle_state(Renderer& r, const Layout& l) {
    const bool was_frozen = r.shadow.frozen();
    bool changed = false;
    // The callback ignores the rectangles it is given; a repaint of the whole is requested below
    // instead, even when no style changed.
    if (l.document != nullptr && l.document->root)
        changed =
            vireolay::restyle::restyle_element(*l.document, *l.context.options, *l.document->root,
                                               nullptr, [](void*, float, float, float, float) {});
    r.needs_paint = true;
    if (changed && relayout_in_place(r)) r.report_viewport_pending();
    // The relayout may freeze the tree. Events still waiting are then dropped, and callers must
    // expect that pointer records found earlier are gone.
    if (!was_frozen && r.shadow.frozen()) r.clear_pending_events();
}

// Sets or clears the pressed state: the element under the point and its
// ancestors take it at a press; a release or cancel takes it off every
// element that carries it.
bool set_press_state(Renderer& r, const Layout& l, bool press, double x, double y) {
    if (l.document == nullptr) return false;
    Document& d = *l.document;
    bool changed = false;
    if (!press) {
        Document::set_active_element(d, std::nullopt);
        // All elements are searched, so the release needs neither the pressed node nor its parent
        // chain, which may have changed since the press. One erase per element is enough because a
        // press never adds the state twice.
        for (vireolay::Element& e : d.elements) {
            const auto it = std::find(e.states.begin(), e.states.end(), vireolay::names::kActive);
            if (it == e.states.end()) continue;
            e.states.erase(it);
            changed = true;
        }
        return changed;
    }
    if (!d.render.root_item) return false;
    vireolay::HitContext hc;
    hc.document = &d;
    hc.container = l.context.container();
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const std::optional<ElementId> hit =
        vireolay::hit::hit_test_item(hc, *d.render.root_item, {fx, fy, fx, fy});
    // The pressed element, whose chain an update of the document checks.
    Document::set_active_element(d, hit);
    (void)r;
    // Boxes that are not elements are passed over but their parents are still visited, so the
    // state reaches every element above the hit one. A point that hits nothing adds no state.
    for (std::optional<ElementId> at = hit; at; at = d.at(*at).parent) {
        vireolay::Element& e = d.at(*at);
        if (!is_element(d, *at)) continue;
        if (std::find(e.states.begin(), e.states.end(), vireolay::names::kActive) != e.states.end())
            continue;
        e.states.push_back(vireolay::names::kActive);
        changed = true;
    }
    return changed;
}

// Takes off the pressed state and restyles only if some element carried it, so releasing over an
// unstyled page with no hit costs no restyle.
bool release_press(Renderer& r) {
    const Layout l = layout_of(r);
    const bool changed = set_press_state(r, l, false, 0, 0);
    if (changed) {
        hand_over_image_diagnostics(r);
        restyle_state(r, l);
    }
    return changed;
}

}  // namespace

bool move_hover(Renderer& r, double x, double y) {
    const Layout l = layout_of(r);
    if (l.document == nullptr) return false;
    // Copied before the hit test, which updates hover_element itself; its own result is not needed
    // here. Moves within one element compare equal and skip the relayout.
    const std::optional<ElementId> before = l.document->hover_element;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    vireolay::hit::element_at_point(*l.document, l.context, fx, fy, fx, fy, nullptr, nullptr);
    hand_over_image_diagnostics(r);
    const bool changed = l.document->hover_element != before;
    if (changed) {
        r.needs_paint = true;
        if (relayout_in_place(r)) r.report_viewport_pending();
    }
    return changed;
}

namespace {

// The pointer leads into the table and must be looked up again after anything that may erase or
// clear records, such as a relayout.
events::PointerState* find_record(Renderer& r, uint32_t id) {
    const auto it = r.events.pointers.find(static_cast<int32_t>(id));
    return it == r.events.pointers.end() ? nullptr : &it->second;
}

// Answers a copy and removes the entry. Events raised afterwards work on the copy, and a second
// release or cancel for the same id finds nothing to do.
std::optional<events::PointerState> take_pointer(Renderer& r, int32_t id) {
    const auto it = r.events.pointers.find(id);
    if (it == r.events.pointers.end()) return std::nullopt;
    events::PointerState record = it->second;
    r.events.pointers.erase(it);
    return record;
}

bool in_node_map(Renderer& r, uint64_t node) {
    return element_of(layout_of(r), node).has_value();
}

void raise_at(Renderer& r, const events::PointerState& record, std::string_view type,
              uint64_t target, PointerPhase phase, glue::Outgoing& out) {
    if (target == 0) return;
    float rect[4] = {0, 0, 0, 0};
    // For the pressed node the rectangle saved at the press is used, so its offsets keep the same
    // origin through the whole gesture even if the layout shifts. Other nodes are measured now.
    if (target == static_cast<uint64_t>(record.target)) {
        std::copy(std::begin(record.target_rect), std::end(record.target_rect), rect);
    } else {
        node_rect(r, target, rect);
    }
    dispatch_pointer_event(r, record, rect, type, target, phase, out);
}

// Releases a capture whose node has left the layout document.
void drop_stale_capture(Renderer& r, events::PointerState& record, glue::Outgoing& out) {
    if (record.capture != 0 && !in_node_map(r, static_cast<uint64_t>(record.capture)))
        set_pointer_capture(r, record, 0, out);
}

// Ends the pointer for the widget: it takes the record out, undoes the pressed state, raises the
// cancel events, releases the capture and only then tells the bubble. Later moves and the release
// of this pointer find no record and are ignored.
void hand_gesture_to_bubble(Renderer& r, int32_t pointer, const GestureDecision& decision,
                            glue::Outgoing& out) {
    std::optional<events::PointerState> taken = take_pointer(r, pointer);
    if (!taken) return;
    events::PointerState& record = *taken;
    // The recogniser and the selection drag are stopped only if this pointer drives them; another
    // finger leaves them running.
    if (r.input.gesture_pointer == pointer) reset_recogniser(r);
    if (r.input.selection.pointer == pointer) r.input.selection.pointer = -1;
    if (record.button == 0) release_press(r);
    const auto down = static_cast<uint64_t>(record.target);
    // "pointercancel" follows the capture, while "touchcancel" goes to the node pressed at the
    // start. The capture is released afterwards, so its loss is reported after the cancel.
    raise_at(r, record, "pointercancel",
             record.capture != 0 ? static_cast<uint64_t>(record.capture) : down,
             PointerPhase::Cancel, out);
    raise_at(r, record, "touchcancel", down, PointerPhase::Cancel, out);
    set_pointer_capture(r, record, 0, out);
    JsonValue bubble = JsonValue::make_object();
    bubble.insert_str("type", "bubble");
    bubble.insert_str("action", action_text(decision.action));
    bubble.insert_str("gesture", gesture_text(decision.gesture));
    bubble.insert_f64("x", record.x);
    bubble.insert_f64("y", record.y);
    bubble.insert_bool("edge", decision.edge != 0);
    out.messages.push_back(std::move(bubble));
}

// Where a mouse press starts a selection: nowhere when a node from the
// target up may cancel the press; else at the caret under the point when
// the first user-select other than auto, from the target's element up, is
// "text".
std::optional<CaretPosition> selection_start(Renderer& r, uint64_t target,
                                             const events::PointerState& record) {
    for (const uint64_t node : ancestor_chain(r.shadow, target))
        if (has_prevent_key(r, node, "pointerdown") || has_prevent_key(r, node, "mousedown"))
            return std::nullopt;
    const Layout l = layout_of(r);
    const std::optional<ElementId> element = element_of(l, target);
    if (!element) return std::nullopt;
    for (std::optional<ElementId> at = element; at; at = l.document->at(*at).parent) {
        const vireolay::Element& e = l.document->at(*at);
        // Value 0 is auto and defers to the parent; 1 is "text". The first other value met on the
        // way up forbids the selection, and so does reaching the top with auto throughout.
        if (!is_element(*l.document, *at) || e.style->user_select == 0) continue;
        if (e.style->user_select != 1) return std::nullopt;
        return caret_at_point(r, record.x, record.y);
    }
    return std::nullopt;
}

// Builds the record, stores it, settles selection and claims, applies the pressed style, raises
// the down events and last dispatches the gesture. That order gives the script "pointerdown" and
// "mousedown" before a "contextmenu" from the same press.
void down(Renderer& r, const remote::PointerInput& in, glue::Outgoing& out) {
    events::PointerState record;
    record.press_x = record.x = record.last_x = in.x;
    record.press_y = record.y = record.last_y = in.y;
    record.id = static_cast<int32_t>(in.pointer_id);
    record.modifiers = in.modifiers;
    record.button = static_cast<int32_t>(in.button);
    record.is_primary = in.primary != 0;
    // With touch arbitration on, a mouse's left press is treated as a finger, while button 2 stays
    // a mouse press and so keeps the immediate menu click.
    record.is_mouse = in.mouse != 0 && (!r.input.arbitration.touch || in.button == 2);
    // Taken from the raw input and not from is_mouse, so a mouse press treated as touch still
    // counts as trusted.
    record.press_untrusted = in.mouse == 0;
    Rect target_rect;
    record.target = element_at_point(r, &target_rect, in.x, in.y);
    if (record.target != 0) {
        record.target_rect[0] = target_rect.x;
        record.target_rect[1] = target_rect.y;
        record.target_rect[2] = target_rect.width;
        record.target_rect[3] = target_rect.height;
    }
    // A repeated press with an id still in the table replaces its record and is not counted as a
    // new press.
    const auto [slot, inserted] = r.events.pointers.insert_or_assign(record.id, record);
    if (inserted) {
        if (r.input.pointer_presses == std::numeric_limits<uint32_t>::max())
            platform::fatal_stop("renderer::dispatch_input: press counter overflow");
        ++r.input.pointer_presses;
    }
    const auto target = static_cast<uint64_t>(record.target);

    std::optional<GestureDecision> decision;
    if (record.is_primary) {
        TextSelection& sel = r.input.selection;
        // Read before the selection is collapsed, since the repaint and the selection report
        // further down are needed only if there was something selected.
        const bool was_selected = sel.anchor != sel.focus;
        sel.anchor = sel.focus = CaretPosition{};
        sel.pointer = -1;
        const std::optional<CaretPosition> caret =
            record.button == 0 && record.is_mouse && target != 0
                ? selection_start(r, target, record)
                : std::nullopt;
        if (caret) {
            sel.anchor = sel.focus = *caret;
            sel.pointer = record.id;
        }
        // A press that starts a selection gets fixed claims, so the touch-action values of its
        // ancestors are not read.
        const TouchClaims claims =
            caret ? TouchClaims{true, false, false} : touch_claims(r, target);
        if (was_selected) {
            r.needs_paint = true;
            r.selection_changed = true;
        }
        // The claims travel as a message. send_gesture_claims later searches the list for this
        // type to fill its answer, so the key names must match on both sides.
        JsonValue gesture = JsonValue::make_object();
        gesture.insert_str("type", "gesture");
        gesture.insert_bool("wants", claims.vertical);
        gesture.insert_bool("x", claims.horizontal);
        gesture.insert_bool("y", claims.vertical);
        gesture.insert_bool("hold", claims.hold);
        out.messages.push_back(std::move(gesture));
        r.input.gesture_pointer = record.id;
        decision = recogniser_start(r, record, claims, r.now_ms());
    }
    if (record.button == 0) {
        const Layout l = layout_of(r);
        const bool changed = set_press_state(r, l, true, in.x, in.y);
        hand_over_image_diagnostics(r);
        if (changed) restyle_state(r, l);
    }
    if (target != 0) {
        // The restyle may have cleared the table; the events use the record.
        dispatch_pointer_event(r, record, record.target_rect, "pointerdown", target,
                               PointerPhase::Down, out);
        dispatch_pointer_event(r, record, record.target_rect, "mousedown", target,
                               PointerPhase::Down, out);
        if (!record.is_mouse && events::wants_event(r.events, "touchstart"))
            dispatch_pointer_event(r, record, record.target_rect, "touchstart", target,
                                   PointerPhase::Down, out);
    }
    (void)slot;
    // Looked up again by id, because the restyle above may have emptied the table;
    // dispatch_gesture then does nothing.
    if (decision) dispatch_gesture(r, record.id, *decision, out);
    r.report_resizes(out);
}

// Handles moves of pressed pointers only; a pointer without a record is ignored. The recogniser
// and the selection follow each move, while script events start once the pointer has left the
// slop.
void move(Renderer& r, const remote::PointerInput& in, glue::Outgoing& out) {
    events::PointerState* record = find_record(r, in.pointer_id);
    if (record == nullptr) return;
    record->x = in.x;
    record->y = in.y;
    record->modifiers = in.modifiers;
    // Copied now because the record may be gone by the time the gesture is dispatched.
    const int32_t id = record->id;
    std::optional<GestureDecision> decision;
    if (r.input.gesture_pointer == id) decision = recogniser_move(r, in.x, in.y, r.now_ms());
    // The caret reads the selection runs, which follow the layout by
    // themselves; the endpoint refreshes its fragments when it sends the text.
    if (r.input.selection.pointer == id) {
        const std::optional<CaretPosition> caret = caret_at_point(r, in.x, in.y);
        // Where no caret is found the selection keeps its last end, and an unchanged caret causes
        // no repaint.
        if (caret && *caret != r.input.selection.focus) {
            r.input.selection.focus = *caret;
            r.needs_paint = true;
            r.selection_changed = true;
        }
    }
    // The slop applies only until the first real move. After that small moves are reported too,
    // even back at the press point. A decision still goes out from here, as a hold can fall due
    // while the finger barely moves.
    if (!record->moved && std::hypot(in.x - record->press_x, in.y - record->press_y) <= kSlopPx) {
        if (decision) dispatch_gesture(r, id, *decision, out);
        return;
    }
    record->moved = true;
    // The hover move restyles what it changed.
    if (move_hover(r, in.x, in.y)) {
        record = find_record(r, in.pointer_id);
        if (record == nullptr) {
            r.report_resizes(out);
            return;
        }
    }
    const auto down_target = static_cast<uint64_t>(record->target);
    // A mouse reports the element under it, a finger stays with the element it pressed.
    const uint64_t current =
        record->is_mouse ? element_at_point(r, nullptr, in.x, in.y) : down_target;
    drop_stale_capture(r, *record, out);
    const auto capture = static_cast<uint64_t>(record->capture);
    // Only "pointermove" follows a capture. Raising "touchmove" for a mouse is harmless, since
    // dispatch_pointer_event drops touch types for it.
    raise_at(r, *record, "pointermove", capture != 0 ? capture : current, PointerPhase::Move, out);
    raise_at(r, *record, "mousemove", current, PointerPhase::Move, out);
    raise_at(r, *record, "touchmove", down_target, PointerPhase::Move, out);
    // Updated after the events, which compute their movement from the previous position: from
    // last_x 100 to x 107 they report 7.
    record->last_x = in.x;
    record->last_y = in.y;
    // Kept for last, since a handover removes the record that the lines above use.
    if (decision) dispatch_gesture(r, id, *decision, out);
}

}  // namespace

// Climbs from the clicked node to the nearest summary and toggles the details element that holds
// it. A prevented "click" on any node up to and including that summary stops it.
void click_default_action(Renderer& r, uint64_t node, glue::Outgoing& out) {
    shadow::ShadowTree& tree = r.shadow;
    shadow::ShadowTree::Found at = tree.find(static_cast<int64_t>(node));
    if (!at.found) return;
    for (uint32_t index = at.index;;) {
        const shadow::ShadowNode& n = tree.live_node(index);
        if (has_prevent_key(r, static_cast<uint64_t>(n.id), "click")) return;
        if (n.kind == shadow::NodeKind::Element && n.tag == "summary") {
            if (!n.parent) return;
            const uint32_t details_index = *n.parent;
            shadow::ShadowNode& details = tree.live_node_mut(details_index);
            if (details.kind != shadow::NodeKind::Element || details.tag != "details") return;
            for (const uint32_t child : details.children) {
                const shadow::ShadowNode& c = tree.live_node(child);
                if (c.kind != shadow::NodeKind::Element || c.tag != "summary") continue;
                // Only the first summary child toggles its details element; a click in a later one
                // ends here without effect.
                if (child != index) return;
                // The attribute's presence is the state: missing means closed, so this click opens
                // it, and the event below reports the new state.
                const bool open = details.attribute("open") == nullptr;
                if (open)
                    details.set_attribute("open", "");
                else
                    details.remove_attribute("open");
                tree.note_attribute_change(details_index, "open");
                tree.set_relayout_pending(true);
                if (!tree.frozen() && events::wants_event(r.events, "toggle")) {
                    JsonValue toggle = JsonValue::make_object();
                    events::set_event_type(toggle, "toggle");
                    toggle.insert_f64("targetId", static_cast<double>(details.id));
                    toggle.insert_bool("open", open);
                    events::queue_event(r.events, tree.frozen(), std::move(toggle), out.messages,
                                        true);
                }
                // Stops at the innermost details element, so outer ones around it keep their
                // state.
                return;
            }
            return;
        }
        if (!n.parent) return;
        index = *n.parent;
    }
}

namespace {

// Ends a press. The recogniser decides first, because a gesture that goes to the bubble must not
// also give "pointerup" and "click". Otherwise the record is taken out, the events are raised from
// the copy, and the capture is released last.
void up_or_cancel(Renderer& r, const remote::PointerInput& in, bool is_up, glue::Outgoing& out) {
    const events::PointerState* found = find_record(r, in.pointer_id);
    const auto id = static_cast<int32_t>(in.pointer_id);
    std::optional<GestureDecision> decision;
    // Cleared on each release so that an earlier double tap cannot raise the count of this click.
    r.input.double_tap_release = false;
    if (found != nullptr && r.input.gesture_pointer == id) {
        if (is_up) {
            decision = recogniser_up(r, in.x, in.y, r.now_ms());
        } else {
            reset_recogniser(r);
        }
    }
    if (decision && decision->hand_over == HandOver::ToBubble && r.input.arbitration.bubble) {
        hand_gesture_to_bubble(r, id, *decision, out);
        r.report_resizes(out);
        return;
    }
    std::optional<events::PointerState> taken = take_pointer(r, id);
    if (!taken) return;
    events::PointerState& record = *taken;
    if (r.input.selection.pointer == id) r.input.selection.pointer = -1;
    if (record.button == 0) release_press(r);
    const auto down_target = static_cast<uint64_t>(record.target);
    if (is_up && down_target != 0) {
        // Tested after release_press, so the hit uses the layout without the pressed style.
        const uint64_t under = element_at_point(r, nullptr, in.x, in.y);
        const uint64_t up_target = record.is_mouse ? under : down_target;
        drop_stale_capture(r, record, out);
        const auto capture = static_cast<uint64_t>(record.capture);
        raise_at(r, record, "pointerup", capture != 0 ? capture : up_target, PointerPhase::Up, out);
        raise_at(r, record, "mouseup", up_target, PointerPhase::Up, out);
        raise_at(r, record, "touchend", down_target, PointerPhase::Up, out);
        // A finger that left the slop gives no click, while a mouse may still click after a drag.
        if (record.is_mouse || !record.moved) {
            std::optional<uint64_t> click = down_target;
            // With different nodes at press and release, a click happens only if one lies inside
            // the other; for two unrelated nodes, or nothing under the release, the click is
            // dropped.
            if (under != down_target) {
                const auto a = static_cast<int64_t>(down_target);
                const auto b = static_cast<int64_t>(under);
                if (r.shadow.is_descendant_of(b, a)) {
                    click = down_target;
                } else if (r.shadow.is_descendant_of(a, b)) {
                    click = under;
                } else {
                    click.reset();
                }
            }
            // `held` is set when a hold raised "contextmenu", so lifting the finger afterwards
            // does not click as well.
            if (click && record.is_primary && record.button == 0 && !record.held) {
                // Must be set before the events are raised, as dispatch_pointer_event copies it
                // into their detail.
                r.input.click_count = r.input.double_tap_release ? 2 : 1;
                raise_at(r, record, "click", *click, PointerPhase::Up, out);
                if (r.input.click_count == 2)
                    raise_at(r, record, "dblclick", *click, PointerPhase::Up, out);
                // The default action and the focus change come after the click events, and the
                // owed step is flushed last so that it takes in what they changed.
                click_default_action(r, *click, out);
                focus_after_click(r, *click, out.messages);
                r.flush_owed_step(out);
            }
        }
    } else if (!is_up && down_target != 0) {
        const auto capture = static_cast<uint64_t>(record.capture);
        raise_at(r, record, "pointercancel", capture != 0 ? capture : down_target,
                 PointerPhase::Cancel, out);
        raise_at(r, record, "touchcancel", down_target, PointerPhase::Cancel, out);
    }
    set_pointer_capture(r, record, 0, out);
    r.report_resizes(out);
}

// Each value can only add claims, so the order matters just for "none", which ends the scan.
// "pan-y" claims the horizontal axis because it leaves no horizontal pan to the outside; "pan-x
// pan-y" claims nothing.
TouchClaims claims_from_values(bool horizontal, const std::vector<std::string>& values) {
    TouchClaims claims;
    claims.horizontal = horizontal;
    for (const std::string& raw : values) {
        size_t a = 0;
        size_t b = raw.size();
        const auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
        while (a < b && blank(raw[a])) ++a;
        while (b > a && blank(raw[b - 1])) --b;
        const std::string value = css::ascii_lowercase(std::string_view(raw).substr(a, b - a));
        if (value.empty() || value == "auto" || value == "manipulation") continue;
        if (value == "none") {
            claims.horizontal = true;
            claims.hold = true;
            break;
        }
        if (!has_horizontal_pan(value)) claims.horizontal = true;
    }
    return claims;
}

}  // namespace

std::string_view gesture_text(Gesture gesture) {
    switch (gesture) {
        case Gesture::Press:
            return "press";
        case Gesture::Tap:
            return "tap";
        case Gesture::DoubleTap:
            return "double-tap";
        case Gesture::Hold:
            return "hold";
        case Gesture::DragX:
            return "drag-x";
        case Gesture::DragY:
            return "drag-y";
        case Gesture::MenuClick:
            return "menu-click";
    }
    // Reached only for a value outside the enumeration.
    return "press";
}

std::string_view action_text(GestureAction action) {
    switch (action) {
        case GestureAction::Menu:
        case GestureAction::KeptMenu:
            return "menu";
        case GestureAction::Swipe:
            return "swipe";
        case GestureAction::Scroll:
            return "scroll";
        case GestureAction::Back:
            return "back";
    }
    return "menu";
}

void restyle_after_state_change(Renderer& r) {
    restyle_state(r, layout_of(r));
}

uint64_t element_at(Renderer& r, double x, double y) {
    return static_cast<uint64_t>(element_at_point(r, nullptr, x, y));
}

void node_rect(Renderer& r, uint64_t node, float rect[4]) {
    // Zeroed first, so a node without a box in the layout gives an empty rectangle at the origin
    // and not stale numbers.
    std::fill(rect, rect + 4, 0.0f);
    const Layout l = layout_of(r);
    const std::optional<ElementId> e = element_of(l, node);
    if (!e) return;
    const geometry::ElementRect box = geometry::element_rect(*l.document, l.context, *e);
    rect[0] = box.x;
    rect[1] = box.y;
    rect[2] = box.width;
    rect[3] = box.height;
}

bool has_horizontal_pan(std::string_view value) {
    const auto ident = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    for (size_t at = value.find("pan-"); at != std::string_view::npos;
         at = value.find("pan-", at + 1)) {
        // The match must start a word, so "xpan-x" does not count; the search resumes one
        // character further on.
        if (at > 0 && ident(value[at - 1])) continue;
        const std::string_view rest = value.substr(at + 4);
        for (const std::string_view direction : {"x", "left", "right"}) {
            if (!rest.starts_with(direction)) continue;
            // The direction must end a word as well: "pan-right" and "pan-x pan-y" match, "pan-xy"
            // does not.
            if (rest.size() == direction.size() || !ident(rest[direction.size()])) return true;
        }
    }
    return false;
}

TouchClaims touch_claims(Renderer& r, uint64_t node) {
    // Only keys on the node itself count here, and either one claims the horizontal axis.
    // Ancestors contribute through their touch-action values.
    const bool listener =
        has_prevent_key(r, node, "pointerdown") || has_prevent_key(r, node, "touchstart");
    std::vector<std::string> values;
    const Layout l = layout_of(r);
    std::optional<uint32_t> slot;
    // Node 0 starts at the tree's first slot, so a press that hits no element still reads the
    // value there.
    if (node == 0) {
        if (r.shadow.slot_count() > 0) slot = 0;
    } else if (const shadow::ShadowTree::Found f = r.shadow.find(static_cast<int64_t>(node));
               f.found) {
        slot = f.index;
    }
    while (slot) {
        const shadow::ShadowNode& n = r.shadow.live_node(*slot);
        // Nodes without a layout element, such as those not laid out, add no value but the climb
        // goes on through them.
        if (const std::optional<ElementId> e = element_of(l, static_cast<uint64_t>(n.id)))
            values.push_back(vireolay::cascade::property_text(
                *l.document, *l.context.options->names, *e, "touch-action"));
        slot = n.parent;
    }
    return claims_from_values(listener, values);
}

void apply_gesture_settings(Renderer& r, const JsonValue& message) {
    const JsonValue* type = message.get("type");
    if (type == nullptr || !type->is_string()) return;
    // A missing key and a value that is not a boolean both read as false, so a partial message
    // switches off what it leaves out.
    const auto flag = [&](std::string_view key) {
        const JsonValue* v = message.get(key);
        return v != nullptr && v->is_bool() && v->as_bool();
    };
    if (type->as_string() == "arbitrate") {
        Arbitration& a = r.input.arbitration;
        a.bubble = flag("bubble");
        // Touch mode depends on the bubble: without "bubble" it stays off whatever the message
        // says.
        a.touch = a.bubble && flag("touch");
        a.rtl = flag("rtl");
    } else if (type->as_string() == "preventDefault") {
        // Each message replaces the whole set. One without a "keys" array leaves it empty.
        r.input.prevent_keys.clear();
        const JsonValue* keys = message.get("keys");
        if (keys != nullptr && keys->is_array())
            for (const JsonValue& k : keys->as_array())
                if (k.is_string()) r.input.prevent_keys.emplace(k.as_string());
    }
}

// Lists the node first and the outermost ancestor last, an order the hover code relies on. An
// unknown node gives an empty list, and id 0 is left out.
std::vector<uint64_t> ancestor_chain(const shadow::ShadowTree& tree, uint64_t node) {
    std::vector<uint64_t> chain;
    const shadow::ShadowTree::Found f = tree.find(static_cast<int64_t>(node));
    if (!f.found) return chain;
    for (std::optional<uint32_t> at = f.index; at;) {
        const shadow::ShadowNode& n = tree.live_node(*at);
        if (n.id != 0) chain.push_back(static_cast<uint64_t>(n.id));
        at = n.parent;
    }
    return chain;
}

void dispatch_pointer_event(Renderer& r, const events::PointerState& record, const float rect[4],
                            std::string_view type, uint64_t target, PointerPhase phase,
                            glue::Outgoing& out) {
    // Stops before the event is built when there is no target or no interest in the type, so
    // callers raise all three event families without testing.
    if (target == 0 || !events::wants_event(r.events, type)) return;
    if (record.is_mouse && type.starts_with("touch")) return;
    events::EventInit init;
    init.client_x = record.x;
    init.client_y = record.y;
    if (phase == PointerPhase::Move) {
        init.movement_x = record.x - record.last_x;
        init.movement_y = record.y - record.last_y;
    }
    init.identifier = record.id;
    init.button = phase == PointerPhase::Move ? 0 : record.button;
    // `buttons` is a bit mask of what is still down: 0 once released or cancelled, 2 for the right
    // button and 1 for the others.
    init.buttons = (phase == PointerPhase::Up || phase == PointerPhase::Cancel)
                       ? 0
                       : (record.button == 2 ? 2 : 1);
    init.modifiers = record.modifiers;
    init.detail =
        (type == "click" || type == "dblclick") ? static_cast<int32_t>(r.input.click_count) : 0;
    init.is_primary = record.is_primary;
    init.is_mouse = record.is_mouse;
    JsonValue event = events::build_mouse_event(r.shadow, rect[0], rect[1], type,
                                                static_cast<int64_t>(target), init);
    // Only the two press events can lose their trust; later events of the same pointer, its click
    // included, are queued as trusted.
    const bool untrusted = (type == "pointerdown" || type == "mousedown") && record.press_untrusted;
    events::queue_event(r.events, r.shadow.frozen(), std::move(event), out.messages, !untrusted);
}

void set_pointer_capture(Renderer& r, events::PointerState& record, uint64_t capture,
                         glue::Outgoing& out) {
    const auto old = static_cast<uint64_t>(record.capture);
    if (old == capture) return;
    // Stored before the events are raised. As raise_at ignores node 0, a first capture gives only
    // "gotpointercapture", a release only "lostpointercapture", and a switch gives both, the loss
    // first.
    record.capture = static_cast<int64_t>(capture);
    raise_at(r, record, "lostpointercapture", old, PointerPhase::Down, out);
    raise_at(r, record, "gotpointercapture", capture, PointerPhase::Down, out);
}

void dispatch_gesture(Renderer& r, int32_t pointer, const GestureDecision& decision,
                      glue::Outgoing& out) {
    const auto it = r.events.pointers.find(pointer);
    // The record may already be gone, either through a relayout or because the pointer was taken
    // out.
    if (it == r.events.pointers.end()) return;
    events::PointerState& record = it->second;
    if (decision.menu == 1) {
        const int64_t target = record.capture != 0 ? record.capture : record.target;
        raise_at(r, record, "contextmenu", static_cast<uint64_t>(target), PointerPhase::Down, out);
        if (decision.gesture == Gesture::Hold) record.held = true;
    }
    // Must come last, because it erases the record that the reference above points to. With
    // arbitration off a decision for the bubble has no effect here.
    if (decision.hand_over == HandOver::ToBubble && r.input.arbitration.bubble)
        hand_gesture_to_bubble(r, pointer, decision, out);
}

bool clear_hover(Renderer& r) {
    const Layout l = layout_of(r);
    bool changed = false;
    if (l.document != nullptr) {
        Document& d = *l.document;
        if (const std::optional<ElementId> old = d.hover_element) {
            // Uses the hovered element to find the states to remove, so the document's hover
            // element is cleared only afterwards.
            changed = vireolay::hit::remove_state_from_ancestors(d, *old);
            Document::set_hover_element(d, std::nullopt);
        }
    }
    {
        // The inner block ends the exclusive borrow at once. Leftover cursor text counts as a
        // change even if no element was hovered.
        document::BorrowCell<std::string>::Exclusive text(r.layout.container.hit_text);
        changed = changed || !text->empty();
        text->clear();
    }
    return changed;
}

// Frames one input event: snapshots, the owed step so that hit tests see the current layout, the
// handler for the phase, then the limit checks against the snapshots.
void dispatch_input(Renderer& r, const remote::PointerInput& input, glue::Outgoing& out) {
    const auto [names, bytes] = r.open_name_step();
    const bool was_frozen = r.shadow.frozen();
    const bool was_limited = r.paint_limited;
    r.last_input_time = r.now_ms() / 1000.0;
    r.flush_owed_step(out);
    if (!r.shadow.frozen()) {
        switch (input.phase) {
            case 0:
                down(r, input, out);
                break;
            case 1:
                move(r, input, out);
                break;
            case 2:
                up_or_cancel(r, input, true, out);
                break;
            // Any phase other than 0, 1 and 2 is handled as a cancel.
            default:
                up_or_cancel(r, input, false, out);
                break;
        }
        finish_input_events(r);
    }
    r.check_name_limit(names, bytes);
    if (!was_frozen && r.shadow.frozen()) r.clear_pending_events();
    if (!was_limited && r.paint_limited) r.drop_queued_events();
}

void complete_hold(Renderer& r, glue::Outgoing& out) {
    // Covers a finger that does not move, for which no input event would notice that the hold time
    // has passed. run_frame calls this through the services, and once decided the state keeps it
    // from firing again.
    if (r.input.gesture_pointer < 0 || r.shadow.frozen()) return;
    GestureState& g = r.input.gesture;
    if (g.motion == Motion::Over || !hold_due(g, r.now_ms())) return;
    const GestureDecision decision = apply_hold(g);
    dispatch_gesture(r, static_cast<int32_t>(r.input.gesture_pointer), decision, out);
}

glue::ClaimFlags claims_at(Renderer& r, double x, double y) {
    const auto [names, bytes] = r.open_name_step();
    // The probe answers no message list: the size report of a settled step
    // waits with the other reports for the next one.
    const bool was_frozen = r.shadow.frozen();
    if (r.step_owed()) {
        r.end_step(true);
        r.report_viewport_pending();
    }
    glue::ClaimFlags flags;
    // A frozen tree answers the default flags without a hit test. The probe leaves pointer records
    // and the recogniser untouched.
    if (!r.shadow.frozen()) {
        const TouchClaims c = touch_claims(r, element_at_point(r, nullptr, x, y));
        flags = {static_cast<uint8_t>(c.horizontal), static_cast<uint8_t>(c.vertical),
                 static_cast<uint8_t>(c.hold)};
    }
    r.check_name_limit(names, bytes);
    if (!was_frozen && r.shadow.frozen()) r.clear_pending_events();
    return flags;
}

bool clear_selection(Renderer& r) {
    TextSelection& sel = r.input.selection;
    // Read before the reset; a bare caret, with both ends equal, does not count as a selection.
    const bool had = sel.anchor != sel.focus;
    sel = TextSelection{};
    return had;
}

std::string cursor_at(Renderer& r) {
    document::BorrowCell<std::string>::Shared text(r.layout.container.hit_text);
    // The text is left by the last hover hit test and emptied by clear_hover, so "auto" is the
    // answer when nothing is hovered.
    if (text->empty()) return "auto";
    return css::ascii_lowercase(css::trim_to_string(*text));
}

void send_gesture_claims(Renderer& r, glue::Outgoing& out) {
    if (r.channel && r.channel->failed()) return;
    GestureAnswer answer;
    answer.cursor = cursor_at(r);
    // Takes the claims from the first "gesture" message that a primary press left in the list.
    // Without one, as for a second finger, the answer keeps its default claims.
    for (const JsonValue& m : out.messages) {
        const JsonValue* type = m.get("type");
        if (type == nullptr || !type->is_string() || type->as_string() != "gesture") continue;
        const auto flag = [&](std::string_view key) -> uint8_t {
            const JsonValue* v = m.get(key);
            return v != nullptr && v->is_bool() && v->as_bool() ? 1 : 0;
        };
        answer.claims = glue::ClaimFlags{flag("x"), flag("y"), flag("hold")};
        break;
    }
    const Services& s = r.services();
    // The dedicated service sends the answer together with the updates; the fallback sends the
    // updates alone.
    if (s.send_gesture_updates) {
        s.send_gesture_updates(r, out, answer);
    } else {
        r.send_updates(out, std::nullopt);
    }
}

// Overwrites the input services unconditionally, except after_layout, which is kept if it was set
// earlier.
void install_input_services(Services& s) {
    s.dispatch_input = [](Renderer& r, const remote::PointerInput& in, glue::Outgoing& out) {
        dispatch_input(r, in, out);
    };
    s.update_hover = [](Renderer& r, double x, double y, uint32_t modifiers, uint32_t left,
                        glue::Outgoing& out) { update_hover(r, x, y, modifiers, left, out); };
    s.send_gesture_claims = [](Renderer& r, glue::Outgoing& out) { send_gesture_claims(r, out); };
    s.complete_hold = [](Renderer& r, glue::Outgoing& out) { complete_hold(r, out); };
    s.clear_selection = [](Renderer& r) { return clear_selection(r); };
    s.claims_at = [](Renderer& r, double x, double y) { return claims_at(r, x, y); };
    s.element_at = [](Renderer& r, double x, double y) { return element_at(r, x, y); };
    s.cursor_at = [](Renderer& r) { return cursor_at(r); };
    s.text_fragments = [](Renderer& r) { return text_fragments(r); };
    s.apply_gesture_settings = [](Renderer& r, const JsonValue& m) {
        apply_gesture_settings(r, m);
    };
    // The events pass after each layout step: the focused field follows.
    if (!s.after_layout) s.after_layout = [](Renderer& r) { sync_focused_field(r); };
}

}  // namespace renderer
