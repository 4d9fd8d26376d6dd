// The focused text field and the element methods.
#include "widget/renderer/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/fatal.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/css/css.h"
#include "platform/cstd/cstd.h"
#include "widget/events/events.h"
#include "widget/geometry/element_geometry.h"
#include "widget/renderer/input.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

using json::JsonValue;
using vireolay::Document;
using vireolay::ElementId;

constexpr int kEditableWalk = 6;  // the node and its five nearest ancestors

bool is_text_like(std::string_view type) {
    for (const std::string_view t : {"text", "search", "url", "tel", "email", "number"})
        if (type == t) return true;
    return false;
}

// The last "type" attribute, lower-cased and trimmed; none without one.
std::optional<std::string> input_type_of(const shadow::ShadowNode& node) {
    std::optional<std::string> type;
    for (const auto& [name, value] : node.attributes)
        if (name == "type") type = css::trim_to_string(css::ascii_lowercase(value));
    return type;
}

// Every change the client should see has to end here, because send_updates compares only the
// version. The counter lives outside the field, so it keeps rising across resets.
void bump(FocusState& f) {
    if (f.version_counter == std::numeric_limits<uint64_t>::max())
        platform::fatal_stop("renderer::focus: version counter overflow");
    f.field.version = ++f.version_counter;
}

// Keeps the version through the reset; falling back to the default could match a number already
// sent. Callers bump afterwards to announce the emptied field.
void reset_field(FocusState& f) {
    const uint64_t version = f.field.version;
    f.field = FocusedField{};
    f.field.version = version;
}

// None without a loaded document, without a map entry, or when the entry points past the element
// list, so callers may index the document with the result.
std::optional<ElementId> element_of(Renderer& r, uint64_t node) {
    Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d == nullptr) return std::nullopt;
    const auto it = r.layout.state.node_map.find(static_cast<int64_t>(node));
    if (it == r.layout.state.node_map.end() || it->second >= d->elements.size())
        return std::nullopt;
    return it->second;
}

// Red takes the lowest byte and alpha the highest: opaque red is 0xFF0000FF.
uint32_t packed(const vireolay::WebColor& c) {
    return static_cast<uint32_t>(c.red) | static_cast<uint32_t>(c.green) << 8 |
           static_cast<uint32_t>(c.blue) << 16 | static_cast<uint32_t>(c.alpha) << 24;
}

// Gives the bare number whatever the unit is. Predefined values, a calc without an expression and
// a calc result that is not finite all count as 0.
float length_value(const vireolay::CssLength& length) {
    if (length.is_predefined) return 0;
    if (length.unit == vireolay::css_unit::kCalc) {
        if (!length.calc) return 0;
        const float v = vireolay::css_length::evaluate(*length.calc, nullptr, 0);
        return std::isfinite(v) ? v : 0.0f;
    }
    return length.value;
}

// A numeric argument: missing, not a number or not finite count as 0; a
// finite one is truncated and saturated to 32 bits.
int32_t int_argument(const JsonValue& args, size_t at) {
    if (!args.is_array() || at >= args.as_array().size()) return 0;
    const JsonValue& v = args.as_array()[at];
    if (!v.is_number() || !std::isfinite(v.as_number())) return 0;
    const double t = std::trunc(v.as_number());
    // Both limits are tested on the double, since casting a value outside the int32_t range is
    // undefined.
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// The mouse is pointer 1 and other pointers start at 2, so touch 0 becomes 2 and cannot collide
// with the mouse. Scripts pass these numbers to the capture methods.
int32_t dom_pointer_id(const events::PointerState& p) {
    return p.is_mouse ? 1 : p.id + 2;
}

void move_into(glue::Outgoing& from, shadow::OutgoingMessages& out) {
    for (JsonValue& m : from.messages) out.push_back(std::move(m));
}

}  // namespace

JsonValue field_report(const FocusedField& f) {
    JsonValue m = JsonValue::make_object();
    m.insert_str("type", "field");
    m.insert_f64("node", static_cast<double>(f.node));
    m.insert_f64("version", static_cast<double>(f.version));
    // With no field focused the report ends after the type, node and version; node 0 is what tells
    // the client that the focus is gone.
    if (f.node == 0) return m;
    const auto rect = [&m](std::string_view key, const float(&v)[4]) {
        JsonValue a = JsonValue::make_array();
        for (const float x : v) a.as_array().push_back(JsonValue::make_number(x));
        m.insert(key, std::move(a));
    };
    rect("box", f.box);
    rect("view", f.view);
    m.insert_str("value", f.value);
    m.insert_int("selectionStart", f.selection_start);
    m.insert_int("selectionEnd", f.selection_end);
    m.insert_str("placeholder", f.placeholder);
    m.insert_str("inputType", f.input_type);
    m.insert_bool("textarea", f.is_textarea);
    m.insert_bool("readOnly", f.read_only);
    m.insert_int("maxLength", f.max_length);
    m.insert_str("fontFamily", f.font_family);
    m.insert_f64("fontSize", f.font_size);
    m.insert_f64("fontWeight", f.font_weight);
    m.insert_int("font", f.font);
    m.insert_f64("color", f.color);
    m.insert_int("textAlign", f.text_align);
    m.insert_bool("italic", f.italic);
    m.insert_bool("inScroller", f.in_scroller);
    return m;
}

// Counts lead bytes and skips continuation bytes. A four-byte sequence lies outside the basic
// plane and takes a surrogate pair, hence 2. A one-byte letter, a two-byte letter and a four-byte
// emoji make 1 + 1 + 2 = 4 units out of 7 bytes.
int32_t utf16_length(std::string_view text) {
    int64_t n = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0xBF) continue;
        n += (c >= 0xF0 && c <= 0xF7) ? 2 : 1;
    }
    return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

// Climbs from the node to the nearest input or textarea and returns that control's id, or 0 when
// there is none that can be edited. The nearest control settles the answer: if it is disabled or
// of another type, the walk does not go on to an outer one.
uint64_t editable_target_at(const shadow::ShadowTree& tree, uint64_t node) {
    const shadow::ShadowTree::Found f = tree.find(static_cast<int64_t>(node));
    if (!f.found) return 0;
    std::optional<uint32_t> at = f.index;
    std::optional<uint32_t> candidate;
    for (int examined = 0; at && examined < kEditableWalk; ++examined) {
        const shadow::ShadowNode& n = tree.live_node(*at);
        if (n.kind == shadow::NodeKind::Element && !n.svg &&
            (n.tag == "textarea" || n.tag == "input")) {
            candidate = *at;
            break;
        }
        at = n.parent;
    }
    if (!candidate) return 0;
    const shadow::ShadowNode& c = tree.live_node(*candidate);
    if (c.attribute("disabled") != nullptr) return 0;
    if (c.tag == "input") {
        const std::optional<std::string> type = input_type_of(c);
        // An input without a type attribute passes as a text field; one of type "checkbox" does
        // not.
        if (type && !is_text_like(*type)) return 0;
    }
    // A node can still be found by its id while it is outside the attached tree, and such a node
    // must not take the focus.
    if (!tree.is_attached(*candidate)) return 0;
    return static_cast<uint64_t>(c.id);
}

// Reads the field's look and place from the current layout. None when the node has no layout
// element, which callers take as a sign to leave the values they hold.
std::optional<TextFieldMetrics> text_field_metrics(Renderer& r, uint64_t node) {
    const std::optional<ElementId> e = element_of(r, node);
    if (!e) return std::nullopt;
    const Document& d = *r.layout.document();
    vireolay::LayoutContext context;
    context.options = &r.layout.options;
    const vireolay::ElementStyle& style = d.at(*e).style;
    TextFieldMetrics m;
    m.font_family = style.font_family.substr(0, style.font_family.find('\0'));
    const geometry::ElementRect box = geometry::element_rect(d, context, *e);
    m.box[0] = box.x;
    m.box[1] = box.y;
    m.box[2] = box.width;
    m.box[3] = box.height;
    m.font_size = vireolay::font_size_px(style);
    m.font_weight = static_cast<int32_t>(length_value(style.font_weight));
    m.color = packed(style.color);
    // The alignment of the field's lines: left, right, center, justify, start, end.
    const uint32_t align = vireolay::text_align_value::of_lines(style.text_align);
    // Renumbers the alignment for the report: center (2) becomes 1, right (1) becomes 2, and
    // everything else, such as justify or start, becomes 0.
    m.text_align = align == 2 ? 1 : align == 1 ? 2 : 0;
    m.font = static_cast<int32_t>(style.font);
    m.italic = style.font_style == 1;
    // The view: the widget, or the box of the nearest clipping ancestor.
    m.view[2] = static_cast<float>(r.widget_width);
    m.view[3] = static_cast<float>(r.layout_viewport_height);
    for (std::optional<ElementId> at = d.at(*e).parent; at; at = d.at(*at).parent) {
        const vireolay::ElementStyle& s = d.at(*at).style;
        // The root, which has no parent, is passed over: what it clips is already covered by the
        // widget's own size.
        if (!vireolay::is_element_box(d.at(*at).kind) || !d.at(*at).parent) continue;
        // One axis that is not visible is enough to make the ancestor the view.
        if (s.overflow_x == vireolay::overflow_value::kVisible &&
            s.overflow_y == vireolay::overflow_value::kVisible)
            continue;
        const geometry::ElementRect clip = geometry::element_rect(d, context, *at);
        m.view[0] = clip.x;
        m.view[1] = clip.y;
        m.view[2] = clip.width;
        m.view[3] = clip.height;
        m.in_scroller = true;
        break;
    }
    return m;
}

// Takes the focus in a fixed order: the old field is blurred with its events, the new state is
// filled in completely, and only then do the focus events fire.
void focus_element(Renderer& r, uint64_t node, shadow::OutgoingMessages& out) {
    shadow::ShadowTree& tree = r.shadow;
    FocusState& f = r.focus;
    if (tree.frozen()) return;
    // Focusing the same field again fires no events and keeps value and selection; the new version
    // just makes the report go out once more.
    if (f.field.node == node && node != 0) {
        bump(f);
        return;
    }
    // This comes before the lookup, so an unknown id still takes the focus away from the old
    // field.
    if (f.field.node != 0) blur_focused(r, out);
    const shadow::ShadowTree::Found found = tree.find(static_cast<int64_t>(node));
    if (!found.found) return;
    reset_field(f);
    f.field.node = node;
    bump(f);
    const shadow::ShadowNode& n = tree.live_node(found.index);
    f.field.is_textarea = n.tag == "textarea";
    f.field.value = events::control_value(tree, found.index);
    // Kept outside the field record, where reset_field does not reach it, so blur_focused can
    // still compare against it after the reset.
    f.value_at_focus = f.field.value;
    bool has_type = false;
    for (const auto& [name, value] : n.attributes) {
        if (name == "type" && !f.field.is_textarea) {
            f.field.input_type = css::trim_to_string(css::ascii_lowercase(value));
            has_type = true;
        } else if (name == "readonly") {
            f.field.read_only = true;
        } else if (name == "maxlength") {
            const std::string_view text = std::string_view(value).substr(0, value.find('\0'));
            const auto parsed = static_cast<int32_t>(cstd::strtoll(text).value);
            // Negative limits are all folded into -1.
            f.field.max_length = parsed < 0 ? -1 : parsed;
        } else if (name == "placeholder") {
            f.field.placeholder = value;
        }
    }
    if (!f.field.is_textarea && !has_type) f.field.input_type = "text";
    // Without a layout element the geometry and font keep their defaults until sync_focused_field
    // finds one.
    if (const std::optional<TextFieldMetrics> m = text_field_metrics(r, node)) {
        std::copy(std::begin(m->box), std::end(m->box), f.field.box);
        std::copy(std::begin(m->view), std::end(m->view), f.field.view);
        f.field.text_align = m->text_align;
        f.field.font_size = m->font_size;
        // The weight is signed here and unsigned in the field; without the clamp a negative one
        // would turn into a huge number.
        f.field.font_weight = static_cast<uint32_t>(std::max(m->font_weight, 0));
        f.field.color = m->color;
        f.field.font = m->font;
        f.field.font_family = m->font_family;
        f.field.in_scroller = m->in_scroller;
        f.field.italic = m->italic;
    }
    r.marker_node_id = static_cast<int64_t>(node);
    tree.note_focus_change(found.index);
    events::fire_simple_event(r.events, tree, "focus", static_cast<int64_t>(node), out);
    events::fire_simple_event(r.events, tree, "focusin", static_cast<int64_t>(node), out);
}

// Clears the state before it looks the node up, so a node that has left the tree still loses the
// focus, only without events.
void blur_focused(Renderer& r, shadow::OutgoingMessages& out) {
    FocusState& f = r.focus;
    if (f.field.node == 0) return;
    const auto old = static_cast<int64_t>(f.field.node);
    reset_field(f);
    bump(f);
    r.marker_node_id = 0;
    shadow::ShadowTree& tree = r.shadow;
    const shadow::ShadowTree::Found found = tree.find(old);
    if (!found.found) return;
    tree.note_focus_change(found.index);
    // "change" goes out before "blur" and "focusout", and only if the value differs from the one
    // held at the focus; typing a letter and deleting it again fires none.
    if (events::control_value(tree, found.index) != f.value_at_focus)
        events::fire_simple_event(r.events, tree, "change", old, out);
    events::fire_simple_event(r.events, tree, "blur", old, out);
    events::fire_simple_event(r.events, tree, "focusout", old, out);
}

// Brings the focused field in line with the tree and the layout. A node that was removed or
// detached loses the focus here without blur or change events, unlike in blur_focused.
void sync_focused_field(Renderer& r) {
    FocusState& f = r.focus;
    if (f.field.node == 0) return;
    const shadow::ShadowTree::Found found = r.shadow.find(static_cast<int64_t>(f.field.node));
    if (!found.found || !r.shadow.is_attached(found.index)) {
        reset_field(f);
        bump(f);
        r.marker_node_id = 0;
        return;
    }
    const std::optional<TextFieldMetrics> m = text_field_metrics(r, f.field.node);
    // With no element to measure, the last known geometry stays and no new version is made.
    if (!m) return;
    FocusedField& field = f.field;
    // Compared before the copies below overwrite the old values. Without this test each call would
    // raise the version and cause another report.
    const bool changed = !std::equal(std::begin(m->box), std::end(m->box), field.box) ||
                         !std::equal(std::begin(m->view), std::end(m->view), field.view) ||
                         m->in_scroller != field.in_scroller || m->text_align != field.text_align ||
                         !(m->font_size == field.font_size) || m->font != field.font;
    std::copy(std::begin(m->box), std::end(m->box), field.box);
    std::copy(std::begin(m->view), std::end(m->view), field.view);
    field.font_family = m->font_family;
    field.text_align = m->text_align;
    field.font_size = m->font_size;
    field.font_weight = static_cast<uint32_t>(std::max(m->font_weight, 0));
    field.font = m->font;
    field.in_scroller = m->in_scroller;
    field.italic = m->italic;
    // The colour stays the one taken at the focus: the page now styles the
    // field transparent.
    if (changed) bump(f);
}

// A click inside a control focuses it even if it hit a descendant; a click that leads to no
// editable control takes the focus away.
void focus_after_click(Renderer& r, uint64_t target, shadow::OutgoingMessages& out) {
    const uint64_t editable = editable_target_at(r.shadow, target);
    if (editable != 0) {
        focus_element(r, editable, out);
    } else if (r.focus.field.node != 0) {
        blur_focused(r, out);
    }
}

void sync_focused_value(Renderer& r, int64_t node, std::string_view value) {
    FocusState& f = r.focus;
    // An equal value returns early, which keeps the selection and saves a report.
    if (node == 0 || static_cast<uint64_t>(node) != f.field.node || f.field.value == value) return;
    f.field.value.assign(value);
    // The old offsets were counted in the old text and may lie past the end of the new one.
    f.field.selection_start = -1;
    f.field.selection_end = -1;
    bump(f);
}

// Runs an element method by name; unknown names do nothing. The selection methods act only on the
// field that has the focus and do not move it there.
void call_method(Renderer& r, int64_t node, std::string_view method, const JsonValue& args,
                 shadow::OutgoingMessages& out) {
    FocusState& f = r.focus;
    const bool focused = node != 0 && static_cast<uint64_t>(node) == f.field.node;
    if (method == "blur") {
        if (focused) blur_focused(r, out);
    } else if (method == "focus") {
        // Focus is granted only within a second of the last input, and only if the node itself is
        // the editable control. For a child of a textarea the lookup returns the textarea's id,
        // which differs, so the call is ignored.
        if (r.now_seconds() - r.last_input_time < 1.0 &&
            editable_target_at(r.shadow, static_cast<uint64_t>(node)) ==
                static_cast<uint64_t>(node))
            focus_element(r, static_cast<uint64_t>(node), out);
    } else if (method == "select") {
        if (!focused) return;
        f.field.selection_start = 0;
        f.field.selection_end = utf16_length(f.field.value);
        bump(f);
    } else if (method == "setSelectionRange") {
        if (!focused) return;
        const int32_t length = utf16_length(f.field.value);
        // The end is clamped to the start as its lower bound, so the range never runs backwards.
        // In a text of 5 units the arguments 3 and 1 give 3 to 3, and -2 and 9 give 0 to 5.
        const int32_t start = std::clamp(int_argument(args, 0), 0, length);
        f.field.selection_start = start;
        f.field.selection_end = std::clamp(int_argument(args, 1), start, length);
        bump(f);
    } else if (method == "observeResize") {
        r.events.observe(node);
    } else if (method == "unobserveResize") {
        r.events.forget_node(node);
    } else if (method == "setPointerCapture" || method == "releasePointerCapture") {
        const int32_t pointer = int_argument(args, 0);
        // Capture needs a layout element. A set call for a node without one goes the way of a
        // release, which clears the capture only if this node holds it.
        const bool set =
            method == "setPointerCapture" && element_of(r, static_cast<uint64_t>(node)).has_value();
        // set_pointer_capture reports into a list of another type, so its messages are gathered
        // here and moved to `out` after the loop, in order.
        glue::Outgoing events_out;
        for (auto& [id, record] : r.events.pointers) {
            if (dom_pointer_id(record) != pointer) continue;
            if (set) {
                set_pointer_capture(r, record, static_cast<uint64_t>(node), events_out);
            } else if (record.capture == node) {
                set_pointer_capture(r, record, 0, events_out);
            }
        }
        move_into(events_out, out);
    }
}

}  // namespace renderer
