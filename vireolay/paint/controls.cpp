// Native faces of form controls, built from rounded rectangles and short
// strokes in a fixed palette.

#include "vireolay/paint/controls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "vireolay/element/microsyntaxes.h"
#include "vireolay/paint/box_step.h"
#include "vireolay/svg_geometry/path.h"

namespace vireolay::paint {
namespace {

// Draws form controls by computing a border box, choosing palette entries by index and passing
// simple shapes to the container's callbacks. The draw functions for inputs, selects, buttons,
// text areas and meters also run draw_element_box, and its place before or after the native face
// decides which one lies on top. Filled shapes go out as background fills with rounded corners,
// while outlines, ticks and arrows become paths sent to draw_svg_shape. The element's form_look
// decides whether the native face is drawn and in which scheme, and resolve_accent supplies the
// highlight colour for inputs and meters.
constexpr float kEpsilon = 1e-4f;

// Splits 0xRRGGBB into its bytes, the casts dropping the higher bits: 0x34C759 gives 0x34, 0xC7
// and 0x59.
constexpr WebColor rgb(uint32_t v) {
    return WebColor::rgba(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v));
}

// Each row is one palette entry, light colour first and dark second. The drawing code refers to
// rows by bare number, so a row inserted in the middle would shift the colours of the controls
// that use later ones.
constexpr std::array<std::array<WebColor, 2>, 20> kPalette = {{
    {rgb(0xFFFFFF), rgb(0x1E1E1E)}, {rgb(0xC5C5C5), rgb(0x545456)},
    {rgb(0x808080), rgb(0x9A9A9A)}, {rgb(0xBFBFBF), rgb(0x5C5C5C)},
    {rgb(0xF3F3F3), rgb(0x282828)}, {rgb(0xF8F8F8), rgb(0x232323)},
    {rgb(0x252525), rgb(0xDEDEDE)}, {rgb(0x8F8F8F), rgb(0x808080)},
    {rgb(0xAAAAAA), rgb(0x666666)}, {rgb(0xE6E6E6), rgb(0x343434)},
    {rgb(0xDCDCDC), rgb(0x3B3B3C)}, {rgb(0xF5F5F5), rgb(0x262627)},
    {rgb(0xFFFFFF), rgb(0xFFFFFF)}, {WebColor::rgba(0, 0, 0, 0x38), WebColor::rgba(0, 0, 0, 0x6E)},
    {rgb(0xF3F3F3), rgb(0x272729)}, {rgb(0xEBEBEB), rgb(0x2F2F2F)},
    {rgb(0xF7F7F7), rgb(0x242425)}, {rgb(0xF3F3F3), rgb(0x292929)},
    {rgb(0xE4E4E4), rgb(0x363636)}, {rgb(0x7A7A7A), rgb(0x9E9E9E)},
}};

constexpr WebColor kWhite = rgb(0xFFFFFF);

ControlPalette scheme_palette(bool dark) {
    ControlPalette p;
    for (size_t i = 0; i < kPalette.size(); ++i) p.colors[i] = kPalette[i][dark ? 1 : 0];
    return p;
}
// Both palettes are built once from the constexpr table, which lets control_palette hand out
// references that stay valid while the program runs.
const ControlPalette kLightPalette = scheme_palette(false);
const ControlPalette kDarkPalette = scheme_palette(true);

// Negative sizes count as empty too, which matters because callers subtract insets from a box
// before it is tested.
bool empty_box(const Rect& r) {
    return r.width < kEpsilon || r.height < kEpsilon;
}

// item.pos locates the content box, so the border box starts further left and up. With box.x 10,
// pos.x 20, 5 px padding and a 1 px border on both sides, x is 24 and a content width of 100
// becomes 112.
Rect border_box_of(const BoxPaint& box) {
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    return Rect{box.x + item.pos.x - item.padding.left - item.border.left,
                box.y + item.pos.y - item.padding.top - item.border.top,
                item.size.width + item.padding.left + item.padding.right + item.border.left +
                    item.border.right,
                item.size.height + item.padding.top + item.padding.bottom + item.border.top +
                    item.border.bottom};
}

void stroke_path(const DocumentContainer& c, SurfaceHandle surface, const PathBuilder& path,
                 float line_width, WebColor color) {
    ShapePath shape;
    shape.verbs.reserve(path.verbs.size());
    for (const PathVerb v : path.verbs) shape.verbs.push_back(static_cast<uint8_t>(v));
    shape.points = path.points;
    shape.stroke = true;
    shape.stroke_color = color;
    shape.stroke_width = line_width;
    // Round caps and joins keep the ends and corners of the small ticks and arrows soft; with
    // round joins the miter limit has no effect.
    shape.line_cap = 1;   // round
    shape.line_join = 1;  // round
    shape.miter_limit = 4;
    c.ops->draw_svg_shape(c.self, surface, shape);
}

bool tag_is(const BoxPaint& box, ElementId element, std::string_view name) {
    const StringId builtin = string_id::builtin_id(name);
    // Names in the built-in table are compared by id. Others need the context's name table to
    // spell out the element's tag, and without that table the answer is false.
    if (builtin != names::kBuiltinCount) return box.document.at(element).tag == builtin;
    if (box.context.names == nullptr) return false;
    return Document::tag_name(box.document, *box.context.names, element) == name;
}

// Fills a bar with corners of half its smaller side.
void fill_bar(const DocumentContainer& c, SurfaceHandle surface, const Rect& r, WebColor color) {
    // Both branches give half the smaller side, so the ends are full semicircles. There is no test
    // for an empty box or a transparent colour here, so draw_meter makes those checks before
    // calling.
    const float radius =
        r.width - r.height >= kEpsilon ? r.height / 2 : std::min(r.height, r.width) / 2;
    BackgroundPaint paint{};
    paint.border_box = r;
    paint.clip_box = r;
    paint.image_rect = r;
    paint.radii = BorderRadii{radius, radius, radius, radius, radius, radius, radius, radius};
    paint.repeat = background_repeat::kNoRepeat;
    c.ops->fill_background_color(c.self, surface, paint, color);
}

}  // namespace

const ControlPalette& control_palette(bool dark) {
    return dark ? kDarkPalette : kLightPalette;
}

// Returns whether a fill was issued. A radius above half the smaller side is cut to that half: 15
// on a 30 × 20 box becomes 10, so passing half the height of a wide box gives a pill.
bool fill_rounded_rect(const DocumentContainer& c, SurfaceHandle surface, const Rect& rect,
                       float radius, WebColor color) {
    if (empty_box(rect) || color.alpha == 0) return false;
    const float half = std::min(rect.width, rect.height) * 0.5f;
    if (radius - half >= kEpsilon) radius = half;
    BackgroundPaint paint{};
    paint.border_box = rect;
    paint.clip_box = rect;
    paint.image_rect = rect;
    paint.radii = BorderRadii{radius, radius, radius, radius, radius, radius, radius, radius};
    paint.repeat = background_repeat::kNoRepeat;
    c.ops->fill_background_color(c.self, surface, paint, color);
    return true;
}

void stroke_rounded_rect(const DocumentContainer& c, SurfaceHandle surface, const Rect& rect,
                         float radius, float line_width, WebColor color) {
    if (empty_box(rect) || color.alpha == 0) return;
    // The path runs half a line width inside the rectangle so that the stroke's outer edge meets
    // it. For a 100 × 40 box at the origin with a 2 px line and radius 6, the path starts at 1, 1,
    // measures 98 × 38 and has radius 5.
    const float half = line_width * 0.5f;
    const float x0 = rect.x + half;
    const float y0 = rect.y + half;
    const float w = rect.width - line_width;
    const float h = rect.height - line_width;
    // The outer max keeps the radius at zero when the line is thicker than the box and w or h
    // turns negative.
    const float r = std::max(0.0f, std::min(std::min(w, h) * 0.5f, std::max(radius - half, 0.0f)));
    // The distance from a corner arc's end to its control point, which makes one cubic approximate
    // a quarter circle.
    const float k = r * svg_path::kKappa;
    PathBuilder path;
    // One move, four lines, four cubics and a close make 10 verbs; their coordinates number 2 + 8
    // + 24 = 34.
    path.verbs.reserve(10);
    path.points.reserve(34);
    svg_path::move_to(path, x0 + r, y0);
    svg_path::line_to(path, x0 + w - r, y0);
    svg_path::cubic_to(path, x0 + w - r + k, y0, x0 + w, y0 + r - k, x0 + w, y0 + r);
    svg_path::line_to(path, x0 + w, y0 + h - r);
    svg_path::cubic_to(path, x0 + w, y0 + h - r + k, x0 + w - r + k, y0 + h, x0 + w - r, y0 + h);
    svg_path::line_to(path, x0 + r, y0 + h);
    svg_path::cubic_to(path, x0 + r - k, y0 + h, x0, y0 + h - r + k, x0, y0 + h - r);
    svg_path::line_to(path, x0, y0 + r);
    svg_path::cubic_to(path, x0, y0 + r - k, x0 + r - k, y0, x0 + r, y0);
    svg_path::close(path);
    stroke_path(c, surface, path, line_width, color);
}

void stroke_polyline(const DocumentContainer& c, SurfaceHandle surface,
                     std::span<const float> points, float line_width, WebColor color) {
    // At most three points are used, and a trailing odd number is dropped: five floats give two
    // points. This also keeps points[i + 1] inside the span.
    const size_t used = std::min<size_t>(points.size(), 6) & ~size_t{1};
    if (used == 0) return;
    PathBuilder path;
    svg_path::move_to(path, points[0], points[1]);
    for (size_t i = 2; i < used; i += 2) svg_path::line_to(path, points[i], points[i + 1]);
    stroke_path(c, surface, path, line_width, color);
}

void draw_control_box(const DocumentContainer& c, SurfaceHandle surface, const Rect& rect,
                      bool dark, float radius) {
    const ControlPalette& p = control_palette(dark);
    fill_rounded_rect(c, surface, rect, radius, p.colors[0]);
    // The thin outline follows the fill so that the face doesn't cover its inner half.
    stroke_rounded_rect(c, surface, rect, radius, 0.5f, p.colors[1]);
}

bool fill_control_highlight(const DocumentContainer& c, SurfaceHandle surface, const Rect& rect,
                            bool dark, bool alternate) {
    // The highlight sits 2 px in from the sides and 1.5 px from the top and bottom. A 30 × 8 box
    // leaves a 26 × 5 face, whose radius is limited to 2.5; a box too small for the inset draws
    // nothing and returns false.
    const Rect face{rect.x + 2, rect.y + 1.5f, rect.width - 4, rect.height - 3};
    if (empty_box(face)) return false;
    const float radius = std::min(5.0f, std::min(face.width, face.height) * 0.5f);
    return fill_rounded_rect(c, surface, face, radius,
                             control_palette(dark).colors[alternate ? 16 : 15]);
}

// Draws two open chevrons mirrored about cy. Their feet lie g away from it and their tips g + h
// away; both are 5 px wide.
void draw_spin_arrows(const DocumentContainer& c, SurfaceHandle surface, float cx, float cy,
                      float h, float g, WebColor color) {
    const float up[6] = {cx - 2.5f, cy - g, cx, cy - g - h, cx + 2.5f, cy - g};
    const float down[6] = {cx - 2.5f, cy + g, cx, cy + g + h, cx + 2.5f, cy + g};
    stroke_polyline(c, surface, up, 1, color);
    stroke_polyline(c, surface, down, 1, color);
}

Accent resolve_accent(Element& element, const DocumentContainer& c) {
    Accent a;
    a.use = c.ops->form_control_flag(c.self);
    // The element's own accent colour wins unless it is fully transparent, in which case the
    // container's colour is taken.
    a.color = element.style->accent_color.alpha != 0 ? element.style->accent_color
                                                     : c.ops->accent_color(c.self);
    // The resolved accent is also stored in the element, so drawing changes the element's state
    // and the parameter can't be const.
    std::array<uint8_t, 6>& bytes = element.form_look.painter;
    bytes = {static_cast<uint8_t>(a.use ? 1 : 0),
             a.color.kind,
             a.color.red,
             a.color.green,
             a.color.blue,
             a.color.alpha};
    return a;
}

void draw_input(const BoxPaint& box) {
    draw_element_box(box);
    const Rect b = border_box_of(box);
    if (empty_box(b)) return;
    Element& element = box.document.at(box.element);
    const FormLook look = element.form_look;
    const DocumentContainer& c = *box.context.container;
    // Resolved ahead of the type and native_look tests, so painter is refreshed for text fields
    // and unstyled inputs as well, provided the border box isn't empty.
    const Accent accent = resolve_accent(element, c);
    const auto* state = std::get_if<FormControlState>(&element.kind_state);
    // An element without FormControlState is drawn with an empty type, the middle range position,
    // no check mark and black as the picked colour.
    const std::string type = state != nullptr ? state->type : std::string();
    const float position = state != nullptr ? state->range_position : 0.5f;
    const bool checked = state != nullptr && state->checked;
    const WebColor picked = state != nullptr && state->color ? *state->color : kBlack;
    const bool dark = look.dark;
    const bool disabled = look.disabled;
    const ControlPalette& palette = control_palette(dark);
    const auto k = [&palette](uint32_t entry) { return palette.colors[entry]; };

    if (element::input_type_has_text_box(type)) {
        // A search field gets half its height as radius, which makes it a pill; other text boxes
        // use 6 px corners.
        if (look.native_look)
            draw_control_box(c, box.surface, b, dark, type == "search" ? b.height * 0.5f : 6.0f);
        if (type != "number" || element.style->appearance == 0) return;
        const RenderItem& item = render_arena::get(box.document.render, box.item);
        // The first live child with the spin tag settles the matter: its arrows are drawn, or
        // skipped for lack of room, and the search ends. Dead ids must be passed over before
        // render_arena::get is called.
        for (const RenderItemId child_id : item.children) {
            if (!render_arena::is_live(box.document.render, child_id)) continue;
            const RenderItem& child = render_arena::get(box.document.render, child_id);
            if (!tag_is(box, child.element, "vl-input-spin")) continue;
            const float s = std::min(b.height - 6, 12.5f);
            // Boxes lower than 12 px leave less than 6 px here and get no arrows.
            if (s < 6) return;
            const float x = box.x + item.pos.x + child.pos.x;
            // The horizontal place comes from the child's layout, but vertically the button is
            // centred in the input's border box and the child's own y is ignored.
            const float y = b.y + (b.height - s) * 0.5f;
            const float w = child.size.width;
            fill_rounded_rect(c, box.surface, Rect{x, y, w, s}, 3, k(17));
            fill_rounded_rect(c, box.surface, Rect{x + 1, y + s * 0.5f - 0.5f, w - 2, 1}, 0, k(18));
            // For a 24 px high input s is 12.5, so h is 2 and the gap passed below is 3.125 - 1 +
            // 0.25 = 2.375. The tips then lie 4.375 px from the centre, inside the half height of
            // 6.25.
            const float h = std::min(s / 6, 2.0f);
            draw_spin_arrows(c, box.surface, x + w * 0.5f, y + s * 0.5f, h,
                             s * 0.25f - h * 0.5f + 0.25f, k(19));
            return;
        }
        return;
    }
    if (!look.native_look) return;
    if (type == "button" || type == "submit" || type == "reset") {
        fill_control_highlight(c, box.surface, b, dark, disabled);
    } else if (type == "checkbox" || type == "radio") {
        const bool radio = type == "radio";
        const float s = std::min(b.width, b.height);
        // The face is the largest centred square that fits, so a stretched checkbox or radio
        // button keeps its shape.
        const Rect q{b.x + (b.width - s) * 0.5f, b.y + (b.height - s) * 0.5f, s, s};
        const float r = (radio ? 0.5f : 0.29f) * s;
        // The marks are laid out on a grid of 12 units per side. At 24 px a unit is 2 px: the
        // radio dot is 9 px wide, and the tick runs through (6.8, 12.8), (10.6, 16.8) and (17.4,
        // 7.4) with a 2.9 px line.
        const float u = s / 12;
        if (!checked) {
            fill_rounded_rect(c, box.surface, q, r, k(0));
            stroke_rounded_rect(c, box.surface, q, r, 1.5f * u, k(disabled ? 3 : 2));
            return;
        }
        // The disabled look takes precedence over the accent. Fill and mark follow the same order
        // of tests, so a white mark goes with an accent fill.
        const WebColor fill = disabled ? k(5) : accent.use ? accent.color : k(4);
        const WebColor mark = disabled ? k(7) : accent.use ? kWhite : k(6);
        fill_rounded_rect(c, box.surface, q, r, fill);
        if (radio) {
            const float d = 4.5f * u;
            fill_rounded_rect(c, box.surface,
                              Rect{q.x + (s - d) * 0.5f, q.y + (s - d) * 0.5f, d, d}, d * 0.5f,
                              mark);
        } else {
            const float points[6] = {q.x + 3.4f * u, q.y + 6.4f * u, q.x + 5.3f * u,
                                     q.y + 8.4f * u, q.x + 8.7f * u, q.y + 3.7f * u};
            stroke_polyline(c, box.surface, points, 1.45f * u, mark);
        }
    } else if (type == "range") {
        const float cy = b.y + b.height * 0.5f;
        const float t = std::min(b.width, 24.0f);
        // The thumb's centre travels between half a thumb from either end. A 124 px wide input
        // with a 24 px thumb has 100 px of travel, so position 0.25 puts the centre at b.x + 12 +
        // 25 = b.x + 37. At 24 px or less there is no travel.
        const float tx = b.x + t * 0.5f + std::max(b.width - t, 0.0f) * position;
        fill_rounded_rect(c, box.surface, Rect{b.x + 1, cy - 4, b.width - 2, 8}, 4,
                          k(disabled ? 11 : 9));
        const WebColor filled = disabled ? k(10) : accent.use ? accent.color : k(8);
        // The filled part ends under the thumb's centre. Its round end is covered because the
        // thumb is painted later, after its shadow.
        fill_rounded_rect(c, box.surface, Rect{b.x + 1, cy - 4, tx - (b.x + 1), 8}, 4, filled);
        const Rect thumb{tx - t * 0.5f, cy - 8, t, 16};
        BoxShadowPaint shadow;
        shadow.blur = 3;
        shadow.color = k(13);
        c.ops->draw_box_shadow(c.self, box.surface, thumb, BorderRadii{8, 8, 8, 8, 8, 8, 8, 8},
                               shadow);
        fill_rounded_rect(c, box.surface, thumb, 8, k(12));
    } else if (type == "color") {
        fill_rounded_rect(c, box.surface, b, b.height * 0.5f, k(14));
        // The picked colour lies inside a 3 px rim; if the box is 6 px high or less, the inner
        // fill is skipped as empty and the rim colour remains.
        fill_rounded_rect(c, box.surface, Rect{b.x + 3, b.y + 3, b.width - 6, b.height - 6},
                          (b.height - 6) * 0.5f, picked);
    }
}

void draw_select(const BoxPaint& box) {
    draw_element_box(box);
    const Rect b = border_box_of(box);
    if (empty_box(b)) return;
    const Element& element = box.document.at(box.element);
    const DocumentContainer& c = *box.context.container;
    if (element.form_look.native_look) {
        fill_control_highlight(c, box.surface, b, element.form_look.dark,
                               element.form_look.disabled);
    }
    // The arrows depend on has_appearance and not on native_look, so a select may show them
    // without the highlight. They need a border box about 24 px wide or more.
    if (b.width - 24 < kEpsilon || !element.form_look.has_appearance) return;
    // The points below run from cx - 6 to cx, so the arrows occupy the stretch from 16.5 to 10.5
    // px before the right edge.
    const float cx = b.x + b.width - 10.5f;
    const float cy = b.y + b.height * 0.5f;
    const float up[6] = {cx - 6, cy - 1.25f, cx - 3, cy - 4.25f, cx, cy - 1.25f};
    const float down[6] = {cx - 6, cy + 1.25f, cx - 3, cy + 4.25f, cx, cy + 1.25f};
    // The arrows take the element's text colour instead of a palette entry, so they follow the
    // page's styling.
    stroke_polyline(c, box.surface, up, 1.3f, element.style->color);
    stroke_polyline(c, box.surface, down, 1.3f, element.style->color);
}

void draw_button(const BoxPaint& box) {
    draw_element_box(box);
    const Element& element = box.document.at(box.element);
    if (!element.form_look.native_look) return;
    // No test for an empty box is needed here, since fill_control_highlight makes its own after
    // the inset.
    fill_control_highlight(*box.context.container, box.surface, border_box_of(box),
                           element.form_look.dark, element.form_look.disabled);
}

void draw_text_area(const BoxPaint& box) {
    const Rect b = border_box_of(box);
    const Element& element = box.document.at(box.element);
    const DocumentContainer& c = *box.context.container;
    const bool dark = element.form_look.dark;
    // Here the native face goes down before the element's decorations, the reverse of draw_input,
    // so the styled background and borders lie on top of it.
    if (element.form_look.native_look) draw_control_box(c, box.surface, b, dark, 6);
    draw_element_box(box);
    if (b.width - 12 < kEpsilon || b.height - 12 < kEpsilon || element.style->resize == 0) return;
    const float px = b.x + b.width - 4;
    const float py = b.y + b.height - 4;
    // The resize grip is two parallel diagonals near the bottom right corner. In a 200 × 100 box
    // at the origin they run from (188, 96) to (196, 88) and from (192, 96) to (196, 92), which is
    // why the box must measure about 12 px each way.
    const float long_stroke[4] = {px - 8, py, px, py - 8};
    const float short_stroke[4] = {px - 4, py, px, py - 4};
    stroke_polyline(c, box.surface, long_stroke, 1, control_palette(dark).colors[19]);
    stroke_polyline(c, box.surface, short_stroke, 1, control_palette(dark).colors[19]);
}

void draw_meter(const BoxPaint& box) {
    draw_element_box(box);
    Element& element = box.document.at(box.element);
    if (!element.form_look.native_look) return;
    const Rect b = border_box_of(box);
    if (b.width - 2 < kEpsilon || b.height < kEpsilon) return;
    const bool progress = tag_is(box, box.element, "progress");
    const bool dark = element.form_look.dark;
    const DocumentContainer& c = *box.context.container;
    // The bar is at most 8 px high for progress and 12 px for other elements, centred in a taller
    // box.
    const float bh = std::min(b.height, progress ? 8.0f : 12.0f);
    const Rect track{b.x + 1, b.y + (b.height - bh) * 0.5f, b.width - 2, bh};
    if (bh >= kEpsilon) fill_bar(c, box.surface, track, control_palette(dark).colors[9]);
    const Accent accent = resolve_accent(element, c);
    WebColor bar = accent.use ? accent.color : control_palette(dark).colors[8];
    const auto number = [&](std::string_view name, float fallback) {
        return element::attribute_number(box.document, box.element, name, fallback);
    };
    const auto clamp = [](float x, float lo, float hi) { return std::max(std::min(x, hi), lo); };
    float f = 0;
    if (progress) {
        // A progress element without a value shows the bare track.
        if (!element.attributes.contains("value")) return;
        float max = number("max", 1.0f);
        // Written as a negation so that NaN is replaced by 1 along with zero and negative maxima.
        // A value of 30 with a maximum of 120 then fills 0.25.
        if (!(max > 0)) max = 1.0f;
        f = std::min(number("value", 0.0f) / max, 1.0f);
    } else {
        const float min = number("min", 0.0f);
        const float max = number("max", 1.0f);
        // A maximum below the minimum is raised to it, so the clamps that follow have ordered
        // bounds; high is clamped from low upwards for the same reason.
        const float top = std::max(max, min);
        const float value = clamp(number("value", 0.0f), min, top);
        const float low = clamp(number("low", min), min, top);
        const float high = clamp(number("high", top), low, top);
        const float optimum = clamp(number("optimum", (min + top) / 2), min, top);
        f = max > min ? (value - min) / (top - min) : 0.0f;
        const auto region = [&](float x) { return x < low ? 0 : x > high ? 2 : 1; };
        // Counts how many regions separate the value from the optimum, giving 0 to 2 as the colour
        // index. With range 0 to 100, low 25, high 75 and the default optimum of 50, a value of 80
        // gives 1; with optimum 10 it gives 2. Without low and high the index is 0.
        const int distance = std::abs(region(value) - region(optimum));
        static constexpr WebColor kLight[3] = {rgb(0x34C759), rgb(0xFFCC00), rgb(0xFF3B30)};
        static constexpr WebColor kDark[3] = {rgb(0x30D158), rgb(0xFFD60A), rgb(0xFF453A)};
        // Replaces the accent colour chosen above, which therefore applies to progress bars alone.
        bar = dark ? kDark[distance] : kLight[distance];
    }
    // Stops for zero, negative and NaN fractions; the progress branch caps its fraction at 1 but
    // has no lower bound of its own.
    if (!(f > 0)) return;
    const Rect value_bar{track.x, track.y, track.width * f, bh};
    if (value_bar.width < kEpsilon || bar.alpha == 0) return;
    fill_bar(c, box.surface, value_bar, bar);
}

}  // namespace vireolay::paint
