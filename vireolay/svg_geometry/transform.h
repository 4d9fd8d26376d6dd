#pragma once

// SVG transform lists as one affine matrix.

#include <string_view>

#include "vireolay/base/affine.h"

namespace vireolay {

namespace el_svg {

// The matrix that applies `first` and then `second`.
Affine2D concat(const Affine2D& first, const Affine2D& second);

// The product of the transform functions of a `transform` attribute, the
// last one applied to a point first. Unknown functions and functions with
// too few numbers count as the identity; a function without its brackets
// ends the list.
Affine2D parse_transform(std::string_view text);

}  // namespace el_svg
}  // namespace vireolay
