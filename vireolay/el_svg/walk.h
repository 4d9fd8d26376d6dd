#pragma once

// SVG drawing: the state of one walk over an svg element's content, the
// shape record of one graphics element, and the drawing of shapes and
// text through the document container.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/el_svg/svg_paint.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/svg_geometry/path.h"
#include "vireolay/svg_geometry/transform.h"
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
    const PatchOptions* options =
        nullptr;  // names and matching switches; its container measures text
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
bool build_geometry(const Document& document, ElementId element, std::string_view tag,
                    float base_width, float base_height, float base_diagonal, PathBuilder& path);

// The record the container receives for a shape: quadratic segments are
// raised to cubics, gradients travel as paint-server kinds.
ShapePath to_shape_path(const SvgShape& shape);

// Draws one graphics element with its fill and stroke.
void draw_shape(SvgWalkState& state, ElementId element);

// Draws the runs of one text element in their fill colours.
void draw_text(SvgWalkState& state, ElementId element);

// How the walk treats an element, by its lower-cased tag name.
enum class SvgElementKind : uint8_t { Container = 0, Group = 1, Text = 2, Use = 3, Shape = 4 };

struct SvgPrepared {
    int32_t visibility = -1;  // -1 not set, 0 visible, 1 hidden: what the children inherit
    SvgElementKind kind = SvgElementKind::Shape;
    bool hidden = false;
    uint8_t pushed =
        0;  // 0 nothing pushed, 1 one transform group pushed, 2 skip the element and its subtree
};

// The group every SVG transform and opacity is pushed as: no element, the
// bounds of the whole plane.
TransformGroup svg_layer(float opacity, const Affine2D& matrix);

// The geometry of a basic shape or path element, its lengths against the
// nearest svg ancestor's viewBox (else its width and height attributes);
// none for other tags and for a shape without geometry.
std::optional<PathBuilder> shape_path(const Document& document, const PatchOptions& options,
                                      ElementId element);

// The element's own transform: its CSS transform list about its origin
// (percentages against its shape's bounds under transform-box fill-box,
// else against `viewport`) when it declares one, else its transform
// attribute; the identity when it has neither.
Affine2D element_transform(const Document& document, const PatchOptions& options, ElementId element,
                           const Rect& viewport);

// Decides whether and how an element is drawn and pushes its opacity and
// transform; `inherited` is the visibility value of its parent.
SvgPrepared prepare_element(SvgWalkState& state, ElementId element, int32_t inherited);
// Undoes what preparation pushed.
void finish_element(SvgWalkState& state, uint8_t pushed);

// Draws one element and, for containers, its subtree.
void walk_element(SvgWalkState& state, ElementId element, int32_t inherited, int32_t depth);

// Draws the element a use element references, offset by its x and y and,
// for a symbol with a viewBox, fitted into its width and height.
void expand_use(SvgWalkState& state, ElementId use, int32_t visibility, int32_t depth);

// Offers a large top-level group to the container's group cache under a
// key of its content; true when the container drew it.
bool try_group_cache(SvgWalkState& state, ElementId group, int32_t visibility);

// What the draw routine hands over for an svg root's content.
struct SvgRootCaptures {
    const DocumentContainer* container = nullptr;
    SurfaceHandle origin;
    TransformGroup root_layer;  // the root's viewport fit and transform
    Document* document = nullptr;
    const PatchOptions* options = nullptr;
    Rect viewport;
    std::optional<Rect> group_cache_bounds;
    bool group_cache_allowed = false;  // the paint context's switch
    int32_t budget = 0;                // read on entry
    int32_t used = 0;                  // written on exit
    ElementId root = 0;
};
// Draws the root's children inside its layer.
void draw_svg_root(SvgRootCaptures& captures);
// The same as a drawing callback whose context is the captures.
void run_svg_root(void* captures, void* unused);

// What the container runs to draw a cached group's children.
struct SvgGroupCaptures {
    const DocumentContainer* container = nullptr;
    SurfaceHandle origin;
    Document* document = nullptr;
    const PatchOptions* options = nullptr;
    Rect viewport;
    std::vector<SvgUseEntry>* use_stack = nullptr;  // the parent walk's, borrowed
    ElementId group = 0;
    int32_t visibility = -1;
    int32_t depth = 0;
};
void draw_group_content(void* captures, void* unused);

}  // namespace el_svg
}  // namespace vireolay
