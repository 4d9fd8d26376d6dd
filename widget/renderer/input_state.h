#pragma once
// What the renderer keeps of pointer and hover input beside the event
// state: the press count, the gesture recogniser that follows one primary
// pointer, the text selection, the click count, the client's arbitration
// settings, the widget's preventDefault keys and the hover position.
//
// The pointers that are down and the hovered node live in the event state
// (`events::EventState::pointers`, `hover_target`), which a freeze clears.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace renderer {

// Gesture codes and their texts: "press", "tap", "double-tap", "hold",
// "drag-x", "drag-y", "menu-click".
enum class Gesture : uint8_t { Press = 0, Tap, DoubleTap, Hold, DragX, DragY, MenuClick };
// Action codes: "menu", "swipe", "scroll", "back" and the "menu" of a press
// that stays with the widget.
enum class GestureAction : uint8_t { Menu = 0, Swipe, Scroll, Back, KeptMenu };

enum class HandOver : uint8_t { Keep = 0, ToBubble = 1, None = 2 };
enum class GestureOwner : uint8_t { Undecided = 0, Widget = 1, Bubble = 2 };
enum class Motion : uint8_t { InsideSlop = 0, BeyondSlop = 1, Over = 2 };

// One decision of the recogniser, carried out by `dispatch_gesture`.
struct GestureDecision {
    HandOver hand_over = HandOver::None;
    uint8_t edge = 0;
    GestureOwner state = GestureOwner::Undecided;
    uint8_t menu = 2;  // 1 raise "contextmenu" now, 2 do not
    GestureAction action = GestureAction::KeptMenu;
    Gesture gesture = Gesture::Press;
    bool operator==(const GestureDecision&) const = default;
};

struct TouchClaims {
    bool horizontal = false;
    bool vertical = false;  // never claimed: vertical scrolling stays with the chat
    bool hold = false;
    bool operator==(const TouchClaims&) const = default;
};

// The recogniser's state for the pointer it follows. Positions are in the
// recogniser's x (mirrored while the layout runs right to left).
struct GestureState {
    bool tap_pending = false;
    double last_tap_time = 0;  // ms
    double last_tap_x = 0;
    double last_tap_y = 0;
    double down_time = 0;  // ms
    double down_x = 0;
    double down_y = 0;
    Gesture gesture = Gesture::Press;
    GestureAction action = GestureAction::KeptMenu;
    bool mouse_mode = false;
    GestureOwner state = GestureOwner::Undecided;
    TouchClaims claims;
    bool edge = false;
    bool double_tap_candidate = false;
    Motion motion = Motion::Over;
};

// A text position: a shadow node id and a byte offset in its text.
struct CaretPosition {
    uint64_t node = 0;
    uint32_t offset = 0;
    bool operator==(const CaretPosition&) const = default;
};

// One piece of laid-out text as the selection reads it: its rectangle in
// document coordinates, the node that carries it, where its bytes start in
// that node's text, its block, the font it is measured with.
struct SelectionRun {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    uint64_t node = 0;
    uint32_t start = 0;
    int32_t block = 0;
    std::string text;
    uint64_t font = 0;
    bool selectable = false;
    bool line_break = false;
    // Where the run was last drawn, set by the highlight pass: the transform
    // of its text record within its layer's records (x' = a x + c y + e,
    // y' = b x + d y + f) and that layer's node (0 for the page).
    bool drawn = false;
    std::array<float, 6> transform{1, 0, 0, 1, 0, 0};
    int64_t layer = 0;
    // Widths of the prefixes measured so far, by byte count; kept while
    // later layouts reproduce the run.
    mutable std::unordered_map<uint32_t, float> width_cache;
};

struct TextSelection {
    CaretPosition anchor;
    CaretPosition focus;
    int64_t pointer = -1;  // the selecting pointer id, -1 when none
};

// The client's arbitration settings ("arbitrate").
struct Arbitration {
    bool bubble = false;  // the widget sits in a bubble that takes handed-over gestures
    bool touch = false;   // the mouse is reported as touch (only with bubble)
    bool rtl = false;     // the leading edge is the right one
};

struct InputState {
    uint32_t pointer_presses = 0;
    GestureState gesture;
    int64_t gesture_pointer = -1;
    TextSelection selection;
    uint32_t click_count = 1;
    // Set by the recogniser's up step when the release ends a double tap.
    bool double_tap_release = false;
    Arbitration arbitration;
    // "id:type" keys of the nodes whose listener may cancel that type.
    std::unordered_set<std::string> prevent_keys;
    double hover_x = 0;
    double hover_y = 0;
    // The runs of the current layout and the layout they were read from.
    std::vector<SelectionRun> runs;
    uint64_t runs_key[3] = {0, 0, 0};
    bool runs_valid = false;
};

}  // namespace renderer
