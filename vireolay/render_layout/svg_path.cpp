// Path length and the point at a distance, with curves flattened to chords.

#include "vireolay/render_layout/svg_path.h"

#include <cmath>

#include "vireolay/base/invariant.h"

namespace vireolay {
namespace {

// Flattens a path into straight pieces and, in one pass, adds up their lengths while looking for
// the point at the requested distance. point_at_length decodes the verbs and feeds the pieces to a
// single Walk, which carries the current point, the running length and the first hit. The pass
// goes on after a hit because the total length is reported too.
constexpr int kPieces = 64;

struct Walk {
    float distance;
    bool usable;
    bool found = false;
    float length = 0;
    float fx = 0, fy = 0;
    float cx = 0, cy = 0;

    // One straight piece from the current point to (x, y).
    void line(float x, float y) {
        const double dx = static_cast<double>(x) - cx;
        const double dy = static_cast<double>(y) - cy;
        // Squaring in double keeps large float differences from overflowing before the root.
        const float w = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        // The first piece to reach the distance wins. With length 10, w 4 and distance 13, t is
        // 0.75. A piece of no length would divide by zero, so it takes t = 0.
        if (usable && !found && distance <= length + w) {
            const float t = w == 0 ? 0.0f : (distance - length) / w;
            fx = cx + (x - cx) * t;
            fy = cy + (y - cy) * t;
            found = true;
        }
        length += w;
        cx = x;
        cy = y;
    }
};

}  // namespace

namespace render_layout {

PathPoint point_at_length(const PathBuilder& path, float distance) {
    // A negative or NaN distance fails the comparison: no point is sought, but the length is still
    // measured.
    Walk walk{distance, distance >= 0};
    float sx = 0, sy = 0;
    size_t p = 0;
    const auto take = [&](size_t n) {
        if (path.points.size() - p < n)
            invariant_failed("render_layout::point_at_length: a point for every command");
        const float* at = path.points.data() + p;
        p += n;
        return at;
    };
    for (const PathVerb verb : path.verbs) {
        switch (verb) {
            case PathVerb::Move: {
                const float* q = take(2);
                // A move adds no length, so this hits only for distance 0 before any piece; line()
                // has already caught later ones.
                if (walk.usable && !walk.found && distance <= walk.length) {
                    walk.fx = q[0];
                    walk.fy = q[1];
                    walk.found = true;
                }
                walk.cx = sx = q[0];
                walk.cy = sy = q[1];
                break;
            }
            case PathVerb::Line: {
                const float* q = take(2);
                walk.line(q[0], q[1]);
                break;
            }
            case PathVerb::Close:
                walk.line(sx, sy);
                break;
            case PathVerb::Cubic: {
                const float* q = take(6);
                // Copied because line() moves cx and cy with each chord, while the weights need
                // the curve's start.
                const float x0 = walk.cx, y0 = walk.cy;
                for (int k = 1; k <= kPieces; ++k) {
                    const float t = static_cast<float>(k) / kPieces;
                    const float u = 1 - t;
                    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    walk.line(a * x0 + b * q[0] + c * q[2] + d * q[4],
                              a * y0 + b * q[1] + c * q[3] + d * q[5]);
                }
                break;
            }
            case PathVerb::Quad: {
                const float* q = take(4);
                const float x0 = walk.cx, y0 = walk.cy;
                // Starting at 1 skips the current point; at k = 64, u is 0 and the last chord ends
                // on the curve's end point.
                for (int k = 1; k <= kPieces; ++k) {
                    const float t = static_cast<float>(k) / kPieces;
                    const float u = 1 - t;
                    const float a = u * u, b = 2 * u * t, c = t * t;
                    walk.line(a * x0 + b * q[0] + c * q[2], a * y0 + b * q[1] + c * q[3]);
                }
                break;
            }
            default:
                invariant_failed("render_layout::point_at_length: a known verb");
        }
    }
    PathPoint out;
    out.length = walk.length;
    out.valid = walk.usable;
    if (walk.found) {
        out.x = walk.fx;
        out.y = walk.fy;
    } else if (walk.usable) {
        // Past the end, the answer is the last current point, which a trailing move may have set.
        out.x = walk.cx;
        out.y = walk.cy;
    }
    return out;
}

}  // namespace render_layout
}  // namespace vireolay
