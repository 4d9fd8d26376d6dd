#pragma once

// The native faces of form controls: the two-scheme palette, the drawing
// primitives they are built from (rounded rectangles, stroked polylines,
// control boxes, highlights, spin arrows) and the faces of inputs,
// select boxes, buttons, text areas, meters and progress bars.

#include <array>
#include <cstdint>
#include <span>

#include "vireolay/paint/decorations.h"

namespace vireolay::paint {

// The form-control palette of one scheme: 20 colours, opaque except
// entry 13 (a shadow). The primitives use entries 0 (control background),
// 1 (control border), 15 and 16 (highlight); the faces take the others.
struct ControlPalette {
    std::array<WebColor, 20> colors;
};
const ControlPalette& control_palette(bool dark);

// The primitives draw nothing for a rectangle narrower or lower than 1e-4
// or for a transparent colour.
// Fills the rectangle with corners of `radius`, at most half its smaller
// side; true when it drew.
bool fill_rounded_rect(const DocumentContainer& container, SurfaceHandle surface, const Rect& rect,
                       float radius, WebColor color);
// Strokes the rounded rectangle's edge inside it: the path is inset by
// half the line width.
void stroke_rounded_rect(const DocumentContainer& container, SurfaceHandle surface,
                         const Rect& rect, float radius, float line_width, WebColor color);
// The open polyline through up to three points (two, four or six numbers).
void stroke_polyline(const DocumentContainer& container, SurfaceHandle surface,
                     std::span<const float> points, float line_width, WebColor color);
// The themed box of a control: background filled, border stroked.
void draw_control_box(const DocumentContainer& container, SurfaceHandle surface, const Rect& rect,
                      bool dark, float radius);
// The inner highlight of a button-like control, in the alternate shade
// when asked; false when the inset face is too small to draw.
bool fill_control_highlight(const DocumentContainer& container, SurfaceHandle surface,
                            const Rect& rect, bool dark, bool alternate);
void draw_spin_arrows(const DocumentContainer& container, SurfaceHandle surface, float cx, float cy,
                      float height, float gap, WebColor color);

// Whether controls paint their filled parts in the accent colour, and the
// accent colour of the element; both are stored in the element's painter
// bytes (flag, then the colour's five bytes).
struct Accent {
    bool use = false;
    WebColor color;
};
Accent resolve_accent(Element& element, const DocumentContainer& container);

// The faces, each after (a text area: around) the element box step.
void draw_input(const BoxPaint& box);
void draw_select(const BoxPaint& box);
void draw_button(const BoxPaint& box);
void draw_text_area(const BoxPaint& box);
void draw_meter(const BoxPaint& box);

}  // namespace vireolay::paint
