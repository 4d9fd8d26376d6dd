#pragma once

// SVG drawing: the state of one walk over an svg element's content, the
// shape record of one graphics element, and the drawing of shapes and
// text through the document container.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/el_svg/svg_paint.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/svg_geometry/path.h"
#include "vireolay/svg_text/svg_text.h"

namespace vireolay {

// The state of one run of an SVG drawing closure.
struct SvgWalkState {
  // The two integers the container passed to the closure; every drawing
  // call of the walk passes them back.
  SurfaceHandle origin;
  // What SVG percentages refer to: the width for x-like values, the height
  // for y-like ones, the normalised diagonal for radii.
  Rect viewport;
  Rect group_cache_bounds;
  bool group_cache_enabled = false;
  // The use expansions in progress, innermost last.
  std::vector<SvgUseEntry> use_stack;
  Document* document = nullptr;
  const PatchOptions* options = nullptr;  // names and matching switches; its container measures text
  const DocumentContainer* container = nullptr;  // the one drawn to
  // The element budget, the open use expansions and the id memo.
  el_svg::SvgLookup lookup;
};

// One graphics element ready for the container.
struct SvgShape {
  PathBuilder path;
  std::vector<float> dashes;  // of even length when not empty
  SvgGradient fill_gradient;  // in use when it has stops
  SvgGradient stroke_gradient;
  float stroke_width = 1;
  uint32_t line_cap = 0;   // 0 butt, 1 round, 2 square
  uint32_t line_join = 0;  // 0 miter, 1 round, 2 bevel
  float miter_limit = 4;
  float dash_offset = 0;
  bool fill_enabled = false;
  WebColor fill_color = WebColor::rgba(0, 0, 0, 255);
  bool even_odd = false;
  bool stroke_enabled = false;
  WebColor stroke_color = WebColor::rgba(0, 0, 0, 255);
};

// The paint-server kinds of a ShapePath that SVG shapes send: the geometry
// numbers are x1, y1, x2, y2 for a linear gradient and cx, cy, r, fx, fy
// for a radial one.
namespace svg_paint_server {
inline constexpr uint32_t kSolid = 0, kLinear = 1, kRadial = 2;
}

namespace el_svg {

// The first number of the attribute, as `base` × number / 100 when "%"
// follows it directly (other units are ignored); `fallback` when the
// attribute is missing, empty or holds no number.
float svg_length_attribute(const Document& document, ElementId element, float base, float fallback,
                           std::string_view name);

// Appends the path of a basic shape or a path element; false for any tag
// that is not one of rect, circle, ellipse, line, polyline, polygon, path.
bool build_geometry(const Document& document, ElementId element, std::string_view tag, float base_width,
                    float base_height, float base_diagonal, PathBuilder& path);

// The record the container receives for a shape: quadratic segments are
// raised to cubics, gradients travel as paint-server kinds.
ShapePath to_shape_path(const SvgShape& shape);

// Draws one graphics element with its fill and stroke.
void draw_shape(SvgWalkState& state, ElementId element);

// Draws the runs of one text element in their fill colours.
void draw_text(SvgWalkState& state, ElementId element);

}  // namespace el_svg
}  // namespace vireolay
