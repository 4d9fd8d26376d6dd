// Appending to a path: moves, lines, curves, ellipses, rounded rectangles
// and elliptical arcs.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vireolay/svg_geometry/path.h"

namespace vireolay::svg_path {
namespace {

void push_point(PathBuilder& path, float x, float y) {
    path.points.push_back(x);
    path.points.push_back(y);
}

float cos32(float v) {
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
float sin32(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}

}  // namespace

// Sets both the current point and the subpath start, so a later close knows where to return.
void move_to(PathBuilder& path, float x, float y) {
    path.verbs.push_back(PathVerb::Move);
    push_point(path, x, y);
    path.current = path.subpath_start = {x, y};
}

void line_to(PathBuilder& path, float x, float y) {
    path.verbs.push_back(PathVerb::Line);
    push_point(path, x, y);
    path.current = {x, y};
}

void quad_to(PathBuilder& path, float x1, float y1, float x, float y) {
    path.verbs.push_back(PathVerb::Quad);
    push_point(path, x1, y1);
    push_point(path, x, y);
    path.current = {x, y};
}

void cubic_to(PathBuilder& path, float x1, float y1, float x2, float y2, float x, float y) {
    path.verbs.push_back(PathVerb::Cubic);
    path.points.insert(path.points.end(), {x1, y1, x2, y2, x, y});
    // Arcs and ellipses set this too, so parse_data checks last_command before it reflects the
    // point.
    path.last_cubic_control = {x2, y2};
    path.current = {x, y};
}

void close(PathBuilder& path) {
    path.verbs.push_back(PathVerb::Close);
    // A segment appended without a new move starts from here: after "M5 5 L10 5 z", "l 1 1" ends
    // at (6, 6).
    path.current = path.subpath_start;
}

void add_ellipse(PathBuilder& path, float cx, float cy, float rx, float ry) {
    const float kx = kKappa * rx;
    const float ky = kKappa * ry;
    path.verbs.reserve(path.verbs.size() + 6);
    path.points.reserve(path.points.size() + 26);
    move_to(path, cx + rx, cy);
    cubic_to(path, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cubic_to(path, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cubic_to(path, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cubic_to(path, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    close(path);
}

void add_rounded_rect(PathBuilder& path, float x, float y, float w, float h, float rx, float ry) {
    // Past half a side, opposite corners would overlap. With w = 40, an rx of 30 becomes 20 and
    // the top edge shrinks to a zero-length line, which is still appended.
    rx = std::min(w * 0.5f, rx);
    ry = std::min(h * 0.5f, ry);
    // The negated tests also catch a NaN, which `rx <= 0` would let through to the curves.
    if (!(rx > 0) || !(ry > 0)) {
        move_to(path, x, y);
        line_to(path, x + w, y);
        line_to(path, x + w, y + h);
        line_to(path, x, y + h);
        close(path);
        return;
    }
    const float kx = kKappa * rx;
    const float ky = kKappa * ry;
    path.verbs.reserve(path.verbs.size() + 10);
    path.points.reserve(path.points.size() + 34);
    move_to(path, x + rx, y);
    line_to(path, x + w - rx, y);
    cubic_to(path, x + w - rx + kx, y, x + w, y + ry - ky, x + w, y + ry);
    line_to(path, x + w, y + h - ry);
    cubic_to(path, x + w, y + h - ry + ky, x + w - rx + kx, y + h, x + w - rx, y + h);
    line_to(path, x + rx, y + h);
    cubic_to(path, x + rx - kx, y + h, x, y + h - ry + ky, x, y + h - ry);
    line_to(path, x, y + ry);
    cubic_to(path, x, y + ry - ky, x + rx - kx, y, x + rx, y);
    close(path);
}

void arc_to(PathBuilder& path, float rx, float ry, float rotation, bool large_arc, bool sweep,
            float x, float y) {
    const float x0 = path.current.x;
    const float y0 = path.current.y;
    if (rx == 0 || ry == 0 || (x0 == x && y0 == y)) {
        line_to(path, x, y);
        return;
    }
    const float phi = rotation * 3.1415927f / 180;
    const float c = cos32(phi);
    const float s = sin32(phi);
    const float dx = (x0 - x) / 2;
    const float dy = (y0 - y) / 2;
    // Half the chord, turned by -phi into the ellipse's own axes with the chord's midpoint as
    // origin: the start is (x1, y1) and the end (-x1, -y1).
    const float x1 = c * dx + s * dy;
    const float y1 = -s * dx + c * dy;
    const float lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Above 1 the ellipse is too small to reach both ends, so both radii grow by the same factor.
    // From (0, 0) to (10, 0) with radii 1, x1 = -5 gives lambda 25 and radii 5.
    if (lambda > 1) {
        const float root = std::sqrt(lambda);
        rx = root * std::fabs(rx);
        ry = root * std::fabs(ry);
    } else {
        rx = std::fabs(rx);
        ry = std::fabs(ry);
    }
    const float rx2 = rx * rx;
    const float ry2 = ry * ry;
    const float den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // Scaled-up radii bring the numerator to about 0 and rounding can push it below; the clamp
    // keeps the root from becoming NaN.
    float q = den > 0 ? std::sqrt(std::max(0.0f, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den))
                      : 0.0f;
    // Two centres can fit the radii and ends, and the sign picks one. From (0, 0) to (10, 10) with
    // radius 10, a positive sweep has its centre at (0, 10) for the small arc (q = 1) and at (10,
    // 0) for the large one (q = -1).
    if (large_arc == sweep) q = -q;
    const float cxp = q * rx * y1 / ry;
    const float cyp = -q * ry * x1 / rx;
    const float cx = c * cxp - s * cyp + (x0 + x) / 2;
    const float cy = s * cxp + c * cyp + (y0 + y) / 2;
    const float ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const float vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const float theta1 =
        static_cast<float>(std::atan2(static_cast<double>(uy), static_cast<double>(ux)));
    float delta = static_cast<float>(
        std::atan2(static_cast<double>(ux * vy - uy * vx), static_cast<double>(ux * vx + uy * vy)));
    // Tested before anything is appended, so an arc whose angles are not finite leaves one line
    // and no cubics.
    if (!std::isfinite(theta1) || !std::isfinite(delta)) {
        line_to(path, x, y);
        return;
    }
    // atan2 gives the shorter way round. When its direction disagrees with the flag a full turn
    // corrects it, so -90 degrees becomes 270 for a positive sweep.
    if (sweep && delta < 0) delta += 6.2831855f;
    if (!sweep && delta > 0) delta -= 6.2831855f;
    // The margin keeps a quarter turn that rounds slightly above 1 from splitting in two.
    const float turns = std::ceil(std::fabs(delta) / 1.5707964f - 0.001f);
    // A sweep too wide to count cannot come from the two angles above, but
    // the count is taken as one segment rather than trusted.
    const int32_t n = turns >= 2 && turns < static_cast<float>(std::numeric_limits<int32_t>::max())
                          ? static_cast<int32_t>(turns)
                          : 1;
    const float step = delta / static_cast<float>(n);
    // k takes the sign of step, so the same formulas serve both directions; a quarter turn gives
    // about 0.5523, matching kKappa.
    const float k = static_cast<float>(std::tan(static_cast<double>(0.25f * step))) * 1.3333334f;
    const auto at = [&](float t, float& px, float& py, float& tx, float& ty) {
        const float ct = cos32(t);
        const float st = sin32(t);
        px = cx + rx * c * ct - ry * s * st;
        py = cy + rx * s * ct + ry * c * st;
        tx = -rx * c * st - ry * s * ct;
        ty = -rx * s * st + ry * c * ct;
    };
    path.verbs.reserve(path.verbs.size() + static_cast<size_t>(n));
    path.points.reserve(path.points.size() + 6 * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const float ta = theta1 + static_cast<float>(i) * step;
        const float tb = ta + step;
        float ax, ay, adx, ady, bx, by, bdx, bdy;
        at(ta, ax, ay, adx, ady);
        at(tb, bx, by, bdx, bdy);
        // Pins the end to the exact target; a rounding error here would carry through path.current
        // into relative commands that follow.
        if (i == n - 1) {
            bx = x;
            by = y;
        }
        cubic_to(path, ax + k * adx, ay + k * ady, bx - k * bdx, by - k * bdy, bx, by);
    }
}

}  // namespace vireolay::svg_path
