// The finishing of element kinds that the user-agent sheet cannot express:
// form controls get the theme's colours and paddings in place of the
// sheet's markers and a look for painting, images ask for their picture, a
// fieldset's legend moves up into its top border.

#include <cmath>

#include "vireolay/computed/computed.h"
#include "vireolay/element/microsyntaxes.h"

namespace vireolay::computed {
namespace {

// Finishes an element's computed style in two calls of finish_element, one before its children are
// styled and one after. The first call gives form controls their colours and paddings, early
// enough for text children to copy the final text colour. The second does what depends on the
// children: it places a legend, hides the children of a native range input and asks for images.
// The user-agent sheet's markers are odd values that show a property was left alone. A control
// counts as native while they are intact, so that test has to run before they are replaced.
struct Theme {
    WebColor field_background;
    WebColor field_border;
    WebColor button_grey;
    WebColor text;
    WebColor select_border;
};

// The rows are positional, in the order of Theme's fields. All fields have one type, so reordering
// them would swap colours without a compile error.
Theme theme(bool dark) {
    if (dark) {
        return Theme{{0, 30, 30, 30, 255},
                     {0, 128, 128, 128, 255},
                     {0, 90, 90, 90, 255},
                     {0, 255, 255, 255, 255},
                     {0, 255, 255, 255, 216}};
    }
    return Theme{{0, 255, 255, 255, 255},
                 {0, 128, 128, 128, 255},
                 {0, 192, 192, 192, 255},
                 {0, 0, 0, 0, 255},
                 {0, 0, 0, 0, 216}};
}

// The tolerance itself still counts as near; a NaN on either side gives false.
bool near(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// The tolerance is a hundredth of the 0.01 by which markers differ from whole pixels, so a page's
// own 1px is not taken for the marker 1.01px.
bool px_near(const CssLength& l, float value) {
    return l.unit == css_unit::kPx && !l.calc && near(length_number(l), value, 0.0001f);
}

// What every form control's finishing reads first, and writes last.
struct Control {
    Element& e;
    // The attribute's presence is what counts: disabled="false" disables too.
    bool disabled;
    bool dark;
    // Has to stay declared after dark, since members are initialised in declaration order and this
    // one is built from it.
    Theme t;

    explicit Control(Element& element)
        : e(element),
          disabled(element.attributes.contains("disabled")),
          dark(element.style->color_scheme != 0),
          t(theme(dark)) {}

    // The native look needs an appearance and the marked look with corners of
    // `radius`; marker colours become the theme's, the text marker the theme's
    // text (with alpha 64 while disabled).
    bool theme_colours(float radius, WebColor border, WebColor background, uint8_t enabled_alpha);

    // has_appearance is not touched here; finish_select sets it itself.
    void set_look(bool native) {
        e.form_look.dark = dark;
        e.form_look.disabled = disabled;
        e.form_look.native_look = native;
    }
};

void replace_text_marker(ElementStyle& style, const Theme& t, uint8_t alpha) {
    // A colour the page chose is kept as it is, even while the control is disabled.
    if (!is_marker(style.color, kTextMarker)) return;
    style.color = t.text;
    style.color.alpha = alpha;
}

bool Control::theme_colours(float radius, WebColor border, WebColor background,
                            uint8_t enabled_alpha) {
    ElementStyle& s = e.style.edit();
    // Decided before the next call, which overwrites the very markers that has_marked_look looks
    // for.
    const bool native = s.appearance != 0 && has_marked_look(s, radius);
    // background is this method's own copy, so it does no harm that the call may set it to
    // transparent.
    apply_marker_colours(s, native, border, background);
    replace_text_marker(s, t, disabled ? 64 : enabled_alpha);
    return native;
}

void flex_fix_up(ElementStyle& style) {
    // Displays other than block, inline and inline-block return early. A hidden control stays
    // hidden, and one the page made a flex container keeps its own direction and alignment.
    if (style.display == display_value::kBlock) {
        style.display = display_value::kFlex;
    } else if (style.display == display_value::kInline ||
               style.display == display_value::kInlineBlock) {
        style.display = display_value::kInlineFlex;
    } else {
        return;
    }
    style.flex_direction = 0;
    style.justify_content = 1;
    style.align_items = 4;
}

bool layer_has_image(const ElementStyle& style) {
    for (const CssImage& layer : style.background_image) {
        // One image layer is enough, whatever its position in the list.
        if (layer.kind == 1 || layer.kind == 2) return true;
    }
    return false;
}

// A border width reads as 0 under a border style of none or hidden.
float border_number(const CssLength& width, uint32_t style) {
    return style <= 1 ? 0 : length_number(width);
}
float unless_percent(const CssLength& l) {
    // length_number would return the bare number, so 10% would otherwise count as 10 pixels.
    return l.unit == css_unit::kPercent ? 0 : length_number(l);
}

// Buttons take the marker padding before their colours.
void finish_button(Element& e) {
    ElementStyle& s = e.style.edit();
    Control c(e);
    // Runs its own look test because the compact padding depends on it and theme_colours then
    // removes the markers.
    replace_marker_padding(s, s.appearance != 0 && has_marked_look(s, 0));
    const bool native = c.theme_colours(0, c.t.button_grey, c.t.button_grey, 216);
    s.center_content_vertically = 1;
    c.set_look(native);
}

void finish_input(Document& document, ElementId id, bool after_children) {
    Element& e = document.at(id);
    ElementStyle& s = e.style.edit();
    const auto* control = std::get_if<FormControlState>(&e.kind_state);
    const std::string type = control != nullptr ? control->type : std::string();
    const bool native_appearance = s.appearance != 0;
    if (after_children) {
        // Relies on native_look from the first call. The children are hidden now because their
        // styles were computed in between, which would have overwritten an earlier display.
        if (type == "range" && e.form_look.native_look) {
            for (const ElementId child : e.children)
                document.at(child).style.edit().display = display_value::kNone;
        }
        return;
    }
    if (type == "reset" || type == "button" || type == "submit") {
        finish_button(e);
        return;
    }
    Control control_look(e);
    bool native = false;
    if (element::input_type_has_text_box(type)) {
        native = native_appearance && has_marked_look(s, 0);
        // All four sides have to carry their marker. If the page set even one padding, all of them
        // stay as they are.
        if (px_near(s.padding_top, 1.01f) && px_near(s.padding_bottom, 1.01f) &&
            px_near(s.padding_left, 2.01f) &&
            (px_near(s.padding_right, 2.01f) || px_near(s.padding_right, 2.02f))) {
            // With a font size of 16 a native field gets round(3.2) = 3 above and below and 8 at
            // the left and right, or 2 at the right for a number input. Without the native look
            // each side gets 1.
            const float fs = length_number(s.font_size);
            const float vertical = native ? std::round(0.2f * fs) : 1;
            const float left = native ? std::floor(0.5f * fs) : 1;
            const float right = native ? (type == "number" ? 2 : std::floor(0.5f * fs)) : 1;
            s.padding_top = px_length(vertical);
            s.padding_bottom = px_length(vertical);
            s.padding_left = px_length(left);
            s.padding_right = px_length(right);
        }
        // The returned flag can be dropped: it repeats the test made above, and the paddings
        // changed since are not part of it.
        control_look.theme_colours(0, control_look.t.field_border, control_look.t.field_background,
                                   255);
        flex_fix_up(s);
    } else {
        if (type == "range" && !native_appearance) flex_fix_up(s);
        WebColor background = kTransparent;
        // Passing false clears nothing by force: markers become transparent, while colours set by
        // the page survive.
        apply_marker_colours(s, false, kTransparent, background);
        replace_text_marker(s, control_look.t, 255);
        // Unlike text fields, these types stay native whatever borders or colours the page gives
        // them.
        native = native_appearance;
        if (native &&
            (type == "checkbox" || type == "radio" || type == "range" || type == "color") &&
            !layer_has_image(s)) {
            // This drops a background colour set by the page as well, unless there is also a
            // background image.
            s.background_color = kTransparent;
        }
    }
    control_look.set_look(native);
}

void finish_select(Element& e) {
    ElementStyle& s = e.style.edit();
    Control c(e);
    // The marked look of a select has corners of radius 5, where the other controls are tested
    // with 0.
    const bool native = c.theme_colours(5, c.t.select_border, c.t.field_background, 216);
    if (native) {
        // A native select adds to the padding it has. One that keeps its appearance but lost the
        // marked look has its padding replaced, with 1.6 above and below at font size 16. With no
        // appearance the padding is left alone.
        add_control_padding(s, false, 2.5f, 2.5f);
    } else if (s.appearance != 0) {
        const float fs = length_number(s.font_size);
        add_control_padding(s, true, 0.1f * fs, 0.1f * fs);
    }
    flex_fix_up(s);
    c.set_look(native);
    // Recorded apart from native_look, since a restyled select can have an appearance without the
    // native look.
    e.form_look.has_appearance = s.appearance != 0;
}

void finish_textarea(Element& e) {
    Control c(e);
    c.set_look(c.theme_colours(0, c.t.field_border, c.t.field_background, 255));
}

// The rendered legend is block-level whatever display it is given, and
// moves up into its fieldset's top border.
void place_legend(Document& document, ElementId fieldset) {
    const std::optional<ElementId> legend = Document::legend_child(document.elements, fieldset);
    if (!legend) return;
    const ElementStyle& f = document.at(fieldset).style;
    const float bt = border_number(f.border_top_width, f.border_top_style);
    const float pt = unless_percent(f.padding_top);
    ElementStyle& l = document.at(*legend).style.edit();
    l.display = item_display(l.display, true);
    // The legend's height is estimated as one line plus its vertical paddings and borders, which
    // is why its style has to be computed already.
    const float h = l.line_height_px + unless_percent(l.padding_top) +
                    unless_percent(l.padding_bottom) +
                    border_number(l.border_top_width, l.border_top_style) +
                    border_number(l.border_bottom_width, l.border_bottom_style);
    // Pulls the legend up over the fieldset's padding and border; its own vertical margins are
    // overwritten. With a border of 2 and padding of 6 the margin is -8.
    l.margin_top = px_length(-(bt + pt));
    // A border thicker than the legend leaves a gap to make up. Border 30, padding 6 and height 18
    // give 6 + 12 = 18; with a border of 2 the result is just 6.
    l.margin_bottom = px_length(pt + std::max(0.0f, bt - h));
    // The rendered legend is as wide as its content (at most the fieldset's
    // content box) unless a width is given: the border is cut behind it.
    constexpr uint32_t kFitContent = 3;
    if (l.width.is_predefined && l.width.keyword_index() == 0) {
        l.width.set_keyword(kFitContent);
        // layout_width has to follow, or it would still hold the width from before this change.
        l.layout_width = l.width;
    }
}

void request_image(const PatchOptions& options, Element& e) {
    auto* source = std::get_if<ImageSource>(&e.kind_state);
    if (source == nullptr || source->url.empty() || source->requested != 0) return;
    // Set before the container is checked or called, so a later finishing does not ask again, even
    // if there was nobody to ask this time.
    source->requested = 1;
    const DocumentContainer* c = options.container;
    if (c == nullptr || c->ops == nullptr || c->ops->load_image == nullptr) return;
    // The address ends at its first NUL; without one, find returns npos and substr keeps the whole
    // string.
    const std::string_view url = std::string_view(source->url).substr(0, source->url.find('\0'));
    // True when both width and height are given; one alone is not enough.
    const bool sized = !e.style->width.is_predefined && !e.style->height.is_predefined;
    c->ops->load_image(c->self, url, nullptr, sized);
}

}  // namespace

// Gives the bare number and ignores the unit, so 2em reads as 2. Callers that care check the unit
// first. Keywords and calc results that are not finite read as 0.
float length_number(const CssLength& length) {
    if (length.is_predefined) return 0;
    if (length.calc) {
        const float v = css_length::evaluate(*length.calc, nullptr, 0);
        return std::isfinite(v) ? v : 0;
    }
    return length.value;
}

bool is_marker(WebColor color, WebColor marker) {
    // Compares the four channels; WebColor's remaining field plays no part.
    return color.red == marker.red && color.green == marker.green && color.blue == marker.blue &&
           color.alpha == marker.alpha;
}

// A single changed border colour, background or corner, or a background image, is enough to lose
// the marked look.
bool has_marked_look(const ElementStyle& s, float radius) {
    for (const WebColor c :
         {s.border_left_color, s.border_top_color, s.border_right_color, s.border_bottom_color}) {
        if (!is_marker(c, kBorderMarker)) return false;
    }
    if (!is_marker(s.background_color, kBackgroundMarker) || layer_has_image(s)) return false;
    for (const CssLength* r : {&s.border_top_left_radius_x, &s.border_top_right_radius_x,
                               &s.border_bottom_right_radius_x, &s.border_bottom_left_radius_x}) {
        if (!near(length_number(*r), radius, 0.01f)) return false;
    }
    return true;
}

// With clear set, all five colours go transparent whether marked or not, and so does the caller's
// background through the reference.
void apply_marker_colours(ElementStyle& s, bool clear, WebColor border, WebColor& background) {
    WebColor* borders[] = {&s.border_left_color, &s.border_top_color, &s.border_right_color,
                           &s.border_bottom_color};
    if (clear) {
        for (WebColor* c : borders) *c = kTransparent;
        background = kTransparent;
        s.background_color = background;
        return;
    }
    for (WebColor* c : borders) {
        if (is_marker(*c, kBorderMarker)) *c = border;
    }
    if (is_marker(s.background_color, kBackgroundMarker)) s.background_color = background;
}

void replace_marker_padding(ElementStyle& s, bool compact) {
    const auto marked = [](const CssLength& l, float v) {
        return l.unit == css_unit::kPx && near(length_number(l), v, 0.0001f);
    };
    // The sides differ on purpose, 0.01 above and 1.01 below, and all four have to match before
    // any is replaced.
    if (!marked(s.padding_top, 0.01f) || !marked(s.padding_right, 6.01f) ||
        !marked(s.padding_bottom, 1.01f) || !marked(s.padding_left, 6.01f)) {
        return;
    }
    // The bottom stays one pixel larger than the top: 2 and 3, or 0 and 1 when compact.
    s.padding_top = px_length(compact ? 0 : 2);
    s.padding_bottom = px_length(compact ? 1 : 3);
    s.padding_right = px_length(6);
    s.padding_left = px_length(6);
}

void add_control_padding(ElementStyle& s, bool replace, float top, float bottom) {
    const auto base = [replace](const CssLength& p) {
        // Percentages cannot be added to pixels here, so they count as 0. A left padding of 4px
        // becomes 12.5, one of 10% becomes 8.5.
        return replace || p.unit == css_unit::kPercent ? 0.0f : length_number(p);
    };
    s.padding_top = px_length(top + base(s.padding_top));
    s.padding_right = px_length(22.7f + base(s.padding_right));
    s.padding_bottom = px_length(bottom + base(s.padding_bottom));
    s.padding_left = px_length(8.5f + base(s.padding_left));
}

// Has to be called once with after_children false and then once with true, after the element's own
// style is computed. Input is the one kind that acts on both calls.
void finish_element(Document& document, const PatchOptions& options, ElementId id,
                    bool after_children) {
    Element& e = document.at(id);
    switch (e.kind) {
        case ElementKind::Image:
            if (after_children) request_image(options, e);
            return;
        case ElementKind::Input:
            finish_input(document, id, after_children);
            return;
        case ElementKind::Select:
            if (!after_children) finish_select(e);
            return;
        case ElementKind::Button:
            if (!after_children) finish_button(e);
            return;
        case ElementKind::TextArea:
            if (!after_children) finish_textarea(e);
            return;
        case ElementKind::FieldSet:
            if (after_children) place_legend(document, id);
            return;
        case ElementKind::Meter:
            if (after_children) {
                e.form_look.dark = e.style->color_scheme != 0;
                e.form_look.native_look = e.style->appearance != 0;
            }
            return;
        default:
            return;
    }
}

}  // namespace vireolay::computed
