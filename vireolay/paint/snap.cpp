/*
 * Moves a rectangle's edges onto whole device pixels, so that boxes sharing an edge still meet
 * after snapping.
 */
#include "vireolay/paint/snap.h"

#include <cmath>

namespace vireolay::paint {

float round_half_away(float v) {
    return std::round(v);
}

Rect snap_rect(const Rect& r, float ratio) {
    // The negated test also turns a ratio that is not a number into 1.
    if (!(ratio > 0)) ratio = 1;
    const float x0 = round_half_away(r.x * ratio) / ratio;
    const float y0 = round_half_away(r.y * ratio) / ratio;
    const float x1 = round_half_away((r.x + r.width) * ratio) / ratio;
    const float y1 = round_half_away((r.y + r.height) * ratio) / ratio;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace vireolay::paint
