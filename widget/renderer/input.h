#pragma once
// Pointer and hover input turned into DOM events and gesture decisions.
//
// A pointer message becomes pointer, mouse and touch events for the
// widget's listeners, a press state on the layout document, clicks, text
// selection and, for the primary pointer, a decision of the gesture
// recogniser: whether the press stays with the widget or goes to the chat
// bubble that shows it. A hover message moves the hover state and raises
// the boundary events of the node under the mouse.
//
// Renderer task only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widget/glue/renderer.h"
#include "sandbox/json/json.h"
#include "widget/document/display_list.h"
#include "widget/events/events.h"
#include "widget/renderer/input_state.h"

namespace renderer {

class Renderer;

enum class PointerPhase : uint8_t { Down, Move, Up, Cancel };

// The slop, the leading edge, the hold delay and the double-tap window.
inline constexpr double kSlopPx = 10;
inline constexpr double kEdgePx = 20;
inline constexpr double kHoldMs = 500;
inline constexpr double kDoubleTapMs = 300;
inline constexpr double kDoubleTapPx = 40;

std::string_view gesture_text(Gesture gesture);
std::string_view action_text(GestureAction action);

// One pointer message; its messages for the widget engine join `out`.
void dispatch_input(Renderer& r, const remote::PointerInput& input, glue::Outgoing& out);
// One hover message (`left` non-zero: the mouse has left the widget).
void update_hover(Renderer& r, double x, double y, uint32_t modifiers, uint32_t left,
                  glue::Outgoing& out);
// Hands the messages of pointer or hover input to the client side with
// the cursor style and the claims of the first "gesture" message.
void send_gesture_claims(Renderer& r, glue::Outgoing& out);
// The cursor style of the element under the pointer, lower-cased and
// trimmed; "auto" when there is none.
std::string cursor_at(Renderer& r);
// The claims probe: the claims of the node under the point.
glue::ClaimFlags claims_at(Renderer& r, double x, double y);
// Empties the selection; true when it was not collapsed.
bool clear_selection(Renderer& r);
// The frame run's hold completion: the hold rule for the followed pointer
// once it has been down for the hold delay without a decision.
void complete_hold(Renderer& r, glue::Outgoing& out);

// The shadow node id of the element under the point, 0 when none (the hit
// test of query_helpers.h).
uint64_t element_at(Renderer& r, double x, double y);
// The node's rectangle in the layout document, zero without an element.
void node_rect(Renderer& r, uint64_t node, float rect[4]);

// The widget's claims for a press on the node: a preventDefault key for
// "pointerdown" or "touchstart" on it, or a `touch-action` from it up to
// the root that restricts panning without allowing a horizontal direction,
// claims horizontal drags; "none" also claims holds.
TouchClaims touch_claims(Renderer& r, uint64_t node);
// Whether a `touch-action` value holds "pan-x", "pan-left" or "pan-right"
// as a token.
bool has_horizontal_pan(std::string_view value);

// "arbitrate" and "preventDefault" (the listened types are the message
// handler's).
void apply_gesture_settings(Renderer& r, const json::JsonValue& message);

// The node, then its ancestors up to the root, ids 0 passed over; empty
// for a node that is not in the tree.
std::vector<uint64_t> ancestor_chain(const shadow::ShadowTree& tree, uint64_t node);

// Raises one pointer-family event at the target (see input.cpp).
void dispatch_pointer_event(Renderer& r, const events::PointerState& record, const float rect[4],
                            std::string_view type, uint64_t target, PointerPhase phase,
                            glue::Outgoing& out);
// Changes the record's capture target, raising "lostpointercapture" at the
// old one and "gotpointercapture" at the new one.
void set_pointer_capture(Renderer& r, events::PointerState& record, uint64_t capture,
                         glue::Outgoing& out);
// Carries a decision out for the pointer: "contextmenu" now, or the press
// handed to the bubble while the client takes handed-over gestures.
void dispatch_gesture(Renderer& r, int32_t pointer, const GestureDecision& decision,
                      glue::Outgoing& out);

// The default action of a click on the node: a click in the first summary
// of a details element opens or closes it and raises "toggle", unless a
// node on the way up to that summary may cancel the click.
void click_default_action(Renderer& r, uint64_t node, glue::Outgoing& out);

// The runs of laid-out text in document order, read again only when the
// layout changed; empty without a layout document.
const std::vector<SelectionRun>& selection_runs(Renderer& r);
// The text position under the point for a mouse selection: the run
// nearest to the point (vertically first), and in it the character
// boundary nearest to the point.
std::optional<CaretPosition> caret_at_point(Renderer& r, double x, double y);
// The runs as the endpoint reads the selection text from them.
std::vector<struct TextFragment> text_fragments(Renderer& r);
// The width of the first `n` bytes of the run.
float text_prefix_width(Renderer& r, const SelectionRun& run, size_t n);

// Whether the element under the point asks for the pointing hand, read
// with the hover and pressed states applied.
std::optional<bool> pointer_cursor_at(Renderer& r, double x, double y);
// The cursor feedback after pointer input, and its run after a layout
// change while the mouse is over the widget (cursor.cpp).
void update_cursor(Renderer& r, glue::GlueState& glue, glue::Outgoing& out);
void refresh_cursor(Renderer& r, glue::GlueState& glue);

// Whether some rendered element has user-select: text.
bool any_user_select_text(Renderer& r);
// Inserts the selection highlight before each selected text record of the
// list: a fill in the theme's link colour at 30 % (rgb(51, 144, 236)
// without one) over the selected bytes of the run the record draws.
void draw_selection_highlight(Renderer& r, std::vector<document::DisplayRecord>& list, bool show,
                              int64_t layer);

// Takes hover and active off the layout document and empties the hit
// text; whether anything changed.
bool clear_hover(Renderer& r);
// Moves the layout document's hover state to the point (restyling what
// changed) and hands the image diagnostics over; whether the hovered
// element changed.
bool move_hover(Renderer& r, double x, double y);
// Restyles the layout document after a hover or pressed-state change.
void restyle_after_state_change(Renderer& r);

}  // namespace renderer
