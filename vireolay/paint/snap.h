#pragma once

// Device-pixel snapping of the rectangles painting hands to the container.

#include "vireolay/render_item/render_item.h"

namespace vireolay::paint {

// Rounds halves away from zero.
float round_half_away(float v);

// Each edge e of the rectangle becomes round(e × ratio) / ratio; the size
// is the difference of the snapped edges. A ratio that is not above 0
// counts as 1, as it does for text.
Rect snap_rect(const Rect& r, float ratio);

// A width or height below 1e-4 (negative included) draws nothing.
inline bool is_empty_extent(float v) {
    return v < 1e-4f;
}

}  // namespace vireolay::paint
