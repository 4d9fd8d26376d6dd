#pragma once

// The native faces of form controls: the two-scheme palette, the drawing
// primitives they are built from (rounded rectangles, stroked polylines,
// text-field frames, button faces, spin arrows) and the faces of inputs,
// select boxes, buttons, text areas, meters and progress bars.

#include <array>
#include <cstdint>
#include <span>

#include "vireolay/paint/decorations.h"

namespace vireolay::paint {

// Entry k of the form-control palette in the light or the dark scheme.
WebColor palette_color(uint32_t k, bool dark);

void fill_rounded_rect(const DocumentContainer& container, SurfaceHandle surface, const Rect& rect, float radius,
                       WebColor color);
// Strokes the rounded rectangle's edge inside it: the path is inset by
// half the line width.
void stroke_rounded_rect(const DocumentContainer& container, SurfaceHandle surface, const Rect& rect, float radius,
                         float line_width, WebColor color);
// The open polyline through two or three points (four or six numbers).
void stroke_polyline(const DocumentContainer& container, SurfaceHandle surface, std::span<const float> points,
                     float line_width, WebColor color);
void draw_text_field_frame(const DocumentContainer& container, SurfaceHandle surface, const Rect& rect, bool dark,
                           float radius);
void draw_button_face(const DocumentContainer& container, SurfaceHandle surface, const Rect& rect, bool dark,
                      bool disabled);
void draw_spin_arrows(const DocumentContainer& container, SurfaceHandle surface, float cx, float cy, float height,
                      float gap, WebColor color);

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
