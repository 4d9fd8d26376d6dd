#pragma once

// List markers that take room in the item's layout.

#include "vireolay/render_layout/render_layout.h"

namespace vireolay::render_layout {

// The height of a line that holds only an inside marker: the item's line
// height, or more for an image that stands on the line's baseline; 0 when
// there is no marker after all (list-style-type none and an image without
// a size).
float marker_line_height(const LayoutContext& context, const ElementStyle& s);

}  // namespace vireolay::render_layout
