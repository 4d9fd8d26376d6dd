#pragma once

// Clip-path basic shapes as paths against a reference box.

#include <cstdint>
#include <span>

#include "vireolay/css_length/css_length.h"
#include "vireolay/document/shape_path.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay {

// A computed clip shape: kind (0 none, 1 inset, 2 circle, 3 ellipse, 4
// polygon), fill rule (0 nonzero, 1 evenodd) and its arguments (inset:
// top, right, bottom, left[, radius]; circle: radius, centre x, centre y;
// ellipse: radius x, radius y, centre x, centre y; polygon: x, y pairs).
struct BasicShape {
    uint8_t kind = 0;
    uint8_t fill_rule = 0;
    std::span<const CssLength> args;
};

// The element's clip shape; it views the style's arguments.
BasicShape basic_shape_of(const ElementStyle& style);

namespace css_effects {

// The path of the shape against the reference box: an inset, circle or
// ellipse as a rounded rectangle of four lines and four cubics, a polygon
// as a move and lines, each closed; no shape gives an empty path. An
// argument list shorter than the kind needs stops the process.
ShapePath basic_shape_path(const BasicShape& shape, const Rect& box);

}  // namespace css_effects
}  // namespace vireolay
