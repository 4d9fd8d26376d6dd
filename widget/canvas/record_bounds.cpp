#include "widget/canvas/record_bounds.h"

namespace canvas {

RecordRect transform_bounds(const RecordRect& r, const RecordTransform& t) {
    if (t[0] == 1 && t[1] == 0 && t[2] == 0 && t[3] == 1 && t[4] == 0 && t[5] == 0) return r;
    float min_x = 1e30f, min_y = 1e30f, max_x = -1e30f, max_y = -1e30f;
    const float xs[2] = {r.x, r.x + r.width};
    const float ys[2] = {r.y, r.y + r.height};
    for (const float y : ys) {
        for (const float x : xs) {
            const float mx = t[0] * x + t[2] * y + t[4];
            const float my = t[1] * x + t[3] * y + t[5];
            if (mx < min_x) min_x = mx;
            if (mx > max_x) max_x = mx;
            if (my < min_y) min_y = my;
            if (my > max_y) max_y = my;
        }
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

}  // namespace canvas
