// The path-building methods of the 2D context: moveTo through roundRect
// and addPath, on the current path or on a stored path object.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "widget/canvas/path.h"

namespace canvas {

namespace {

constexpr double kPi = std::numbers::pi;

// A number is true unless 0; a text unless empty or "false"; anything else
// is false.
bool truthy(const CanvasArgs& args, size_t i) {
    if (i >= args.size()) return false;
    const CanvasArg& a = args[i];
    if (a.tag == CanvasArg::Number) return a.number != 0;
    if (a.tag == CanvasArg::Text) return !a.text.empty() && a.text != "false";
    return false;
}

// Corners are computed before mapping, so a rotating transform turns the whole rectangle. Negative
// sizes are kept as they are and can reverse the direction of the outline.
void rect(CanvasPath& path, const Transform& t, double x, double y, double w, double h) {
    move_to(path, t, x, y);
    line_to(path, t, x + w, y);
    line_to(path, t, x + w, y + h);
    line_to(path, t, x, y + h);
    close(path);
}

// Rounds the corner at (x1, y1) with a circle touching the legs towards the current point and (x2,
// y2). From (0, 0) with corner (10, 0), end (10, 10) and r = 5, the tangent points are (5, 0) and
// (10, 5) and the centre is (5, 5).
void arc_to(CanvasPath& path, const Transform& t, const CanvasArgs& args) {
    const double x1 = number_arg(args, 0), y1 = number_arg(args, 1);
    const double x2 = number_arg(args, 2), y2 = number_arg(args, 3);
    const double r = std::max(number_arg(args, 4), 0.0);
    if (!path.has_current) {
        move_to(path, t, x1, y1);
        return;
    }
    // The current point is stored already mapped while the arguments are not, so it is taken back
    // through the inverse transform. A zero determinant has no inverse, and the path stays
    // unchanged.
    const double det = t[0] * t[3] - t[1] * t[2];
    if (det == 0 || !std::isfinite(det)) return;
    const double X = path.current.x - t[4], Y = path.current.y - t[5];
    const double p0x = static_cast<float>((t[3] * X - t[2] * Y) / det);
    const double p0y = static_cast<float>((-t[1] * X + t[0] * Y) / det);
    const double d0x = p0x - x1, d0y = p0y - y1, d2x = x2 - x1, d2y = y2 - y1;
    const double l0 = std::hypot(d0x, d0y), l2 = std::hypot(d2x, d2y);
    if (r == 0 || l0 == 0 || l2 == 0) {
        line_to(path, t, x1, y1);
        return;
    }
    const double cross = d0x * d2y - d0y * d2x;
    // cross / (l0 * l2) is the sine of the corner's angle. Near zero the legs are parallel, and
    // the tangent length or the bisector below breaks down.
    if (1e-9 * l0 * l2 > std::fabs(cross)) {
        line_to(path, t, x1, y1);
        return;
    }
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const double cos_theta = std::clamp((d0x * d2x + d0y * d2y) / (l0 * l2), -1.0, 1.0);
    const double half = std::acos(cos_theta) * 0.5;
    const double along = r / std::tan(half);
    const double t0x = x1 + d0x * along / l0, t0y = y1 + d0y * along / l0;
    const double t2x = x1 + d2x * along / l2, t2y = y1 + d2y * along / l2;
    const double ux = d0x / l0 + d2x / l2, uy = d0y / l0 + d2y / l2;
    const double ul = std::hypot(ux, uy);
    const double cx = x1 + ux * (r / std::sin(half)) / ul, cy = y1 + uy * (r / std::sin(half)) / ul;
    line_to(path, t, t0x, t0y);
    arc(path, t, cx, cy, r, r, 0, std::atan2(t0y - cy, t0x - cx), std::atan2(t2y - cy, t2x - cx),
        cross > 0);
}

void round_rect(CanvasPath& path, const Transform& t, const CanvasArgs& args) {
    double x = number_arg(args, 0), y = number_arg(args, 1);
    const double w = number_arg(args, 2), h = number_arg(args, 3);
    double radius = 0;
    // One radius serves all four corners: a list gives its first entry, and a value that is not
    // finite leaves 0.
    if (args.size() > 4) {
        const CanvasArg& a = args[4];
        if (a.tag == CanvasArg::Number && std::isfinite(a.number))
            radius = a.number;
        else if (a.tag == CanvasArg::Numbers && !a.numbers.empty() && std::isfinite(a.numbers[0]))
            radius = a.numbers[0];
    }
    // Moves the origin to the left or top edge: x = 10 with w = -4 becomes x = 6 and width 4.
    if (w < 0) x += w;
    if (h < 0) y += h;
    const double W = std::fabs(w), H = std::fabs(h);
    // A radius of 30 in a 40 by 20 box is cut to 10, so neighbouring corners don't overlap; a
    // negative one becomes 0 and takes the plain rectangle.
    const double r = std::max(std::min({radius, W / 2, H / 2}), 0.0);
    if (r == 0) {
        rect(path, t, x, y, W, H);
        return;
    }
    move_to(path, t, x + r, y);
    line_to(path, t, x + W - r, y);
    quarter_arc(path, t, x + W - r, y + r, r, -kPi / 2);
    line_to(path, t, x + W, y + H - r);
    quarter_arc(path, t, x + W - r, y + H - r, r, 0);
    line_to(path, t, x + r, y + H);
    quarter_arc(path, t, x + r, y + H - r, r, kPi / 2);
    line_to(path, t, x, y + r);
    quarter_arc(path, t, x + r, y + r, r, kPi);
    close(path);
    // Later segments start from the corner (x, y), not from the outline's first point at x + r.
    // The plain rectangle returns earlier and keeps the current point that close leaves.
    path.current = map_point(t, x, y);
    path.has_current = 1;
}

void add_path(CanvasPath& path, const std::map<int32_t, CanvasPath>& stored, const Transform& t,
              const CanvasArgs& args) {
    if (args.empty() || args[0].tag != CanvasArg::PathRef) return;
    const auto it = stored.find(args[0].id);
    if (it == stored.end()) return;
    const CanvasPath& from = it->second;
    // Checked before anything is appended, so a path that doesn't fit is dropped whole rather than
    // in part.
    if (path.coords.size() + from.coords.size() > kMaxPathCoords) return;
    path.verbs.insert(path.verbs.end(), from.verbs.begin(), from.verbs.end());
    path.coords.reserve(path.coords.size() + from.coords.size());
    for (size_t i = 0; i + 1 < from.coords.size(); i += 2) {
        // Stored points go through the transform passed to this call; the verbs were copied
        // unchanged.
        path.current = push_point(path, t, from.coords[i], from.coords[i + 1]);
    }
    path.open = from.open;
    path.has_current = from.has_current;
}

}  // namespace

CanvasPath rect_path(const Transform& t, double x, double y, double w, double h) {
    CanvasPath path;
    rect(path, t, x, y, w, h);
    return path;
}

void apply_method(CanvasPath& path, const std::map<int32_t, CanvasPath>& stored, const Transform& t,
                  uint8_t code, const CanvasArgs& args) {
    // Tested once per call, so a method may end somewhat past the limit; from then on even
    // closePath is ignored.
    if (path.coords.size() > kMaxPathCoords - 1) return;
    const auto n = [&](size_t i) { return number_arg(args, i); };
    switch (code) {
        case kMoveTo:
            move_to(path, t, n(0), n(1));
            break;
        case kLineTo:
            line_to(path, t, n(0), n(1));
            break;
        case kQuadraticCurveTo:
            // On a path without a current point the curve begins at its own first control point.
            ensure_subpath(path, t, n(0), n(1));
            quad_to(path, t, n(0), n(1), n(2), n(3));
            break;
        case kBezierCurveTo:
            ensure_subpath(path, t, n(0), n(1));
            cubic_to(path, t, n(0), n(1), n(2), n(3), n(4), n(5));
            break;
        case kClosePath:
            close(path);
            break;
        case kRect:
            rect(path, t, n(0), n(1), n(2), n(3));
            break;
        case kArc: {
            const double r = std::max(n(2), 0.0);
            arc(path, t, n(0), n(1), r, r, 0, n(3), n(4), truthy(args, 5));
            break;
        }
        case kEllipse: {
            // A negative radius makes ellipse drop the whole call, while arc raises it to 0.
            for (size_t i : {size_t{2}, size_t{3}}) {
                if (i < args.size() && args[i].tag == CanvasArg::Number &&
                    std::isfinite(args[i].number) && args[i].number < 0) {
                    return;
                }
            }
            arc(path, t, n(0), n(1), n(2), n(3), n(4), n(5), n(6), truthy(args, 7));
            break;
        }
        case kArcTo:
            arc_to(path, t, args);
            break;
        case kRoundRect:
            round_rect(path, t, args);
            break;
        case kAddPath:
            add_path(path, stored, t, args);
            break;
        default:
            break;
    }
}

}  // namespace canvas
