#pragma once

// Effect groups: an element with a clip path, sticky position, opacity
// below 1, a transform, a hidden back face, filters or backdrop filters is
// painted with its whole subtree as one closed group at the container. The
// element's transform matrix and the reach of its filters are computed
// here too.

#include <vector>

#include "vireolay/element_style/element_style.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay {

// The 2D affine matrix (a, b, c, d, e, f), mapping (x, y) to
// (a x + c y + e, b x + d y + f).
struct AffineMatrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool is_identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

namespace paint {

// The style's transform for the reference box, about its transform
// origin; the identity without transform functions.
AffineMatrix transform_matrix(const ElementStyle& style, const Rect& box);

// How far a filter list can paint outside its input: ceil(3 |sigma|) per
// blur, ceil(3 |blur|) plus the larger offset per drop shadow.
float filter_outset(const std::vector<FilterFunction>& filters);

}  // namespace paint
}  // namespace vireolay
