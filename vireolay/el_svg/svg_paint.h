#pragma once

// SVG paint: the colour, number and keyword of a paint property as the
// element or what it inherits from gives it, and the linear and radial
// gradients that a url(#id) paint names, resolved in the shape's space.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/svg_text/svg_text.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

struct SvgGradientStop {
    float offset = 0;    // 0 … 1, never below the previous stop's
    uint32_t color = 0;  // 0xRRGGBB
    uint8_t alpha = 255;
};

enum class SvgGradientKind : uint8_t { Linear = 0, Radial = 1 };

// A paint server in user space: linear from `start` to `end`; radial about
// the centre `start` with `radius` and focal point `focus`.
struct SvgGradient {
    SvgGradientKind kind = SvgGradientKind::Linear;
    Point start;
    Point end;
    float radius = 0;
    Point focus;
    std::vector<SvgGradientStop> stops;
};

namespace svg_paint {

// `alpha` × `opacity` rounded half away from zero, the opacity taken
// within [0, 1] and NaN counting 1.
uint8_t scale_alpha(uint8_t alpha, float opacity);

// The paint colour of `property` (fill or stroke, inherited). With no
// value at all: opaque black and `default_paint`. Otherwise the first
// value that decides: currentcolor (the element's colour) and a colour
// give true, none gives false; a url reference sets `url_seen` and the
// scan goes on, so a later colour is its fallback. False when nothing
// decides.
bool resolve_color(const Document& document, const PatchOptions& options, SvgUseStack use_stack,
                   ElementId element, StringId property, bool default_paint, WebColor& out,
                   bool* url_seen = nullptr);

// The first value of `property`: a number or dimension as it is, a
// percentage over 100; `fallback` for anything else or nothing.
float resolve_number(const Document& document, const PatchOptions& options, float fallback,
                     SvgUseStack use_stack, ElementId element, StringId property, bool inherit);

// The gradient that `property` names through url(#id), with its stops'
// alpha scaled by `opacity`; `points` (x, y pairs) give the bounding box
// that object-bounding-box units refer to. Nothing when the property
// names no usable gradient element or it has no stop.
std::optional<SvgGradient> resolve_gradient(const Document& document, float opacity,
                                            const PatchOptions& options, SvgUseStack use_stack,
                                            ElementId element, StringId property,
                                            std::span<const float> points,
                                            const el_svg::IdLookup& find);

}  // namespace svg_paint

namespace el_svg {

// The first number of the attribute, over 100 when "%" follows it;
// `fallback` when the attribute is missing, empty or holds no number.
float number_attribute(const Document& document, ElementId element, float fallback,
                       std::string_view name);

}  // namespace el_svg
}  // namespace vireolay
