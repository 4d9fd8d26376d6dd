#pragma once
// Text fields: the one focused field with its geometry, text style, value
// mirror and selection, how a field takes and loses the focus (a click on
// it or elsewhere, the widget's focus() and blur(), its removal), and the
// element methods a widget script may call on a node (focus, blur, select,
// setSelectionRange, observeResize, unobserveResize, setPointerCapture,
// releasePointerCapture).
//
// The focused field is not drawn from the document: the serialiser hides
// its text and placeholder, and the record carries what the client needs
// to draw and edit it. Every change of the record raises its version.
//
// Renderer task only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/shadow/shadow_tree.h"

namespace renderer {

class Renderer;

struct FocusedField {
    float box[4] = {0, 0, 0, 0};
    float view[4] = {0, 0, 0, 0};
    uint64_t node = 0;  // 0: no field is focused
    uint64_t version = 0;
    int32_t text_align = 0;  // 1 center, 2 right, 0 otherwise
    float font_size = 16;
    uint32_t font_weight = 400;
    uint32_t color = 0xFF000000;  // four 8-bit channels, opaque black
    int32_t font = 0;
    int32_t max_length = -1;  // -1: no limit
    int32_t selection_start = -1;
    int32_t selection_end = -1;
    std::string font_family;
    std::string value;
    std::string placeholder;
    std::string input_type;  // lower-cased; "text" when absent; empty for a textarea
    bool is_textarea = false;
    bool in_scroller = false;
    bool italic = false;
    bool read_only = false;
};

struct FocusState {
    FocusedField field;
    uint64_t version_counter = 0;  // never reset
    std::string value_at_focus;
};

// The geometry and text style of a text field in the layout document.
struct TextFieldMetrics {
    std::string font_family;
    float box[4] = {0, 0, 0, 0};
    float font_size = 0;
    int32_t font_weight = 0;
    uint32_t color = 0;
    int32_t text_align = 0;
    int32_t font = 0;
    float view[4] = {0, 0, 0, 0};
    bool italic = false;
    bool in_scroller = false;
};

// The node or one of its five nearest ancestors that is an enabled
// textarea or text-like input connected to the document; 0 when none.
uint64_t editable_target_at(const shadow::ShadowTree& tree, uint64_t node);

// Focuses the field (blurring another first), firing "focus" and "focusin".
void focus_element(Renderer& r, uint64_t node, shadow::OutgoingMessages& out);
// Ends the focus, firing "change" when the value changed since the focus,
// then "blur" and "focusout".
void blur_focused(Renderer& r, shadow::OutgoingMessages& out);
// Re-reads the focused field after layout; a field that left the document
// loses the focus silently.
void sync_focused_field(Renderer& r);
// After a click on `target`: focus its editable target, or blur the focused
// field when it has none.
void focus_after_click(Renderer& r, uint64_t target, shadow::OutgoingMessages& out);

std::optional<TextFieldMetrics> text_field_metrics(Renderer& r, uint64_t node);

// The widget set a field's value: the mirror follows and the selection
// is dropped when the node is the focused field and the value differs.
void sync_focused_value(Renderer& r, int64_t node, std::string_view value);
// One element method call of an operation batch.
void call_method(Renderer& r, int64_t node, std::string_view method, const json::JsonValue& args,
                 shadow::OutgoingMessages& out);

// The focused field for the client, which draws the field with its caret
// and takes the typing: {"type":"field","node":0,"version":v} when no
// field is focused, else the record's members.
json::JsonValue field_report(const FocusedField& field);

// The length of a UTF-8 text in UTF-16 code units.
int32_t utf16_length(std::string_view text);

}  // namespace renderer
