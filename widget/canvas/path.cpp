/*
 * Builds paths as a list of verbs beside a flat list of x, y pairs, and flattens, hit-tests and
 * maps them. Points go through the transform as they are added, so a later change of transform
 * doesn't move what is already in the path. The start and current points are kept in the same
 * mapped space, and the open and has_current flags decide whether the next segment must first
 * begin a subpath. The last functions serve clips and the placeholder picture.
 */
#include "widget/canvas/path.h"

#include <cmath>
#include <numbers>

namespace canvas {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2;
}  // namespace

Point map_point(const Transform& t, double x, double y) {
    return {static_cast<float>(t[0] * x + t[2] * y + t[4]),
            static_cast<float>(t[1] * x + t[3] * y + t[5])};
}

Point push_point(CanvasPath& path, const Transform& t, double x, double y) {
    const Point p = map_point(t, x, y);
    path.coords.push_back(p.x);
    path.coords.push_back(p.y);
    return p;
}

void move_to(CanvasPath& path, const Transform& t, double x, double y) {
    path.verbs.push_back(kMove);
    path.start = path.current = push_point(path, t, x, y);
    path.open = 1;
    path.has_current = 1;
}

// Without a current point, the segment's own first point becomes the start, so a line_to on an
// empty path yields a move and a line to the same place. After a close, a new subpath begins at
// the current point.
void ensure_subpath(CanvasPath& path, const Transform& t, double x, double y) {
    if (path.open) return;
    if (!path.has_current) {
        move_to(path, t, x, y);
        return;
    }
    path.verbs.push_back(kMove);
    // The current point is already mapped, so it is stored directly; push_point would apply the
    // transform twice.
    path.coords.push_back(path.current.x);
    path.coords.push_back(path.current.y);
    path.start = path.current;
    path.open = 1;
}

void line_to(CanvasPath& path, const Transform& t, double x, double y) {
    ensure_subpath(path, t, x, y);
    path.verbs.push_back(kLine);
    path.current = push_point(path, t, x, y);
}

// Doesn't open a subpath itself: the caller must have done so, or the curve's verb follows no
// move. The same holds for cubic_to.
void quad_to(CanvasPath& path, const Transform& t, double cx, double cy, double x, double y) {
    path.verbs.push_back(kQuad);
    push_point(path, t, cx, cy);
    path.current = push_point(path, t, x, y);
}

void cubic_to(CanvasPath& path, const Transform& t, double c1x, double c1y, double c2x, double c2y,
              double x, double y) {
    path.verbs.push_back(kCubic);
    push_point(path, t, c1x, c1y);
    push_point(path, t, c2x, c2y);
    path.current = push_point(path, t, x, y);
}

void arc(CanvasPath& path, const Transform& t, double cx, double cy, double rx, double ry,
         double rotation, double start_angle, double end_angle, bool anticlockwise) {
    // Brings the sweep into the asked direction, at most one full turn. From 0 to -pi/2 clockwise,
    // fmod leaves -pi/2 and adding a turn gives 3pi/2; anticlockwise it stays -pi/2.
    const double g = end_angle - start_angle;
    double sweep;
    if (anticlockwise) {
        if (g <= -kTwoPi) {
            sweep = -kTwoPi;
        } else {
            sweep = std::fmod(g, kTwoPi);
            if (sweep > 0) sweep -= kTwoPi;
        }
    } else if (g >= kTwoPi) {
        sweep = kTwoPi;
    } else {
        sweep = std::fmod(g, kTwoPi);
        if (sweep < 0) sweep += kTwoPi;
    }
    const double cos_r = std::cos(rotation), sin_r = std::sin(rotation);
    // A point of the unit circle scaled, rotated and moved onto the ellipse.
    const auto place = [&](double ux, double uy, double& x, double& y) {
        x = cx + cos_r * rx * ux - sin_r * ry * uy;
        y = cy + sin_r * rx * ux + cos_r * ry * uy;
    };
    double sx, sy;
    place(std::cos(start_angle), std::sin(start_angle), sx, sy);
    // An existing current point is joined to the arc's start by a line.
    if (path.has_current)
        line_to(path, t, sx, sy);
    else
        move_to(path, t, sx, sy);
    // An empty sweep leaves just the start point. A sweep that isn't finite must stop here, since
    // converting it to int below would be undefined.
    if (sweep == 0 || !std::isfinite(sweep)) return;
    // One cubic per quarter turn at most. The small subtraction keeps rounding from adding a
    // segment, so a full turn gives 4; for a tiny sweep it can bring the result to 0, which the
    // next line raises to 1.
    int n = static_cast<int>(std::ceil(std::fabs(sweep) / kHalfPi - 1e-9));
    if (n < 1) n = 1;
    const double delta = sweep / n;
    // Handle length that makes a cubic follow a unit arc of angle delta, about 0.5523 for a
    // quarter turn. It takes the sign of delta, so the handles point the right way anticlockwise
    // too.
    const double k = 4.0 / 3.0 * std::tan(delta / 4);
    double theta = start_angle;
    for (int i = 0; i < n; ++i) {
        const double next = theta + delta;
        const double c0 = std::cos(theta), s0 = std::sin(theta), c1 = std::cos(next),
                     s1 = std::sin(next);
        double ax, ay, bx, by, ex, ey;
        place(c0 - k * s0, s0 + k * c0, ax, ay);
        place(c1 + k * s1, s1 - k * c1, bx, by);
        place(c1, s1, ex, ey);
        cubic_to(path, t, ax, ay, bx, by, ex, ey);
        theta = next;
    }
}

// Adds only the curve, so the path must already stand at the point for angle. With angle 0 it runs
// from (cx + r, cy) to (cx, cy + r).
void quarter_arc(CanvasPath& path, const Transform& t, double cx, double cy, double r,
                 double angle) {
    const double a = angle, b = angle + kHalfPi;
    cubic_to(path, t, cx + r * (std::cos(a) - kKappa * std::sin(a)),
             cy + r * (std::sin(a) + kKappa * std::cos(a)),
             cx + r * (std::cos(b) + kKappa * std::sin(b)),
             cy + r * (std::sin(b) - kKappa * std::cos(b)), cx + r * std::cos(b),
             cy + r * std::sin(b));
}

void close(CanvasPath& path) {
    if (!path.open) return;
    path.verbs.push_back(kClose);
    // has_current stays set, so a line after the close starts a new subpath from this point. A
    // second close does nothing.
    path.current = path.start;
    path.open = 0;
}

// Applies t on top of the mapping already in the coordinates. The verbs stay, because an affine
// map turns lines and Bézier curves into the same kind; start and current must be mapped too, or
// further segments would join in the wrong place.
CanvasPath transformed(const CanvasPath& path, const Transform& t) {
    CanvasPath out;
    out.verbs = path.verbs;
    out.coords.reserve(path.coords.size());
    for (size_t i = 0; i + 1 < path.coords.size(); i += 2)
        push_point(out, t, path.coords[i], path.coords[i + 1]);
    out.start = map_point(t, path.start.x, path.start.y);
    out.current = map_point(t, path.current.x, path.current.y);
    out.open = path.open;
    out.has_current = path.has_current;
    return out;
}

std::vector<Polyline> flatten_path(const CanvasPath& path) {
    struct Sink {
        std::vector<Polyline> lines;
        void start(FlatPoint p) { lines.push_back({p}); }
        void add(FlatPoint p) { lines.back().push_back(p); }
    } sink;
    flatten_each(path.verbs, path.coords, sink);
    // A member of a local object isn't moved implicitly on return, so without std::move all the
    // lines would be copied.
    return std::move(sink.lines);
}

bool stroke_contains_point(const CanvasPath& path, double x, double y, double tolerance) {
    // Segments are tested as the walk makes them, so nothing is allocated.
    struct Sink {
        double x, y, tolerance;
        FlatPoint prev;
        bool hit = false;
        void start(FlatPoint p) { prev = p; }
        void add(FlatPoint p) {
            const double dx = p.x - prev.x, dy = p.y - prev.y;
            const double len2 = dx * dx + dy * dy;
            // Position of the nearest point along the segment, clamped to its ends; a segment of
            // length zero is tested as a point. For (0,0) to (10,0) and the point (13,4), s is
            // 1.3, clamped to 1, and the distance is 5, which hits at a tolerance of 5.
            double s = len2 == 0 ? 0 : ((x - prev.x) * dx + (y - prev.y) * dy) / len2;
            s = s < 0 ? 0 : s > 1 ? 1 : s;
            if (std::hypot(x - (prev.x + s * dx), y - (prev.y + s * dy)) <= tolerance) hit = true;
            prev = p;
        }
    } sink{x, y, tolerance, {}};
    flatten_each(path.verbs, path.coords, sink);
    return sink.hit;
}

ClipList copy_clip_list(const ClipList& list) {
    return list;
}

// Maps the 48-unit picture to source units, then from the source rectangle to the destination.
// With sx = 48, ox = 0, ex = 48, w = 96 and x0 = 10, px = 24 lands at 10 + 96 * 24 / 48 = 58. ex
// and ey must not be zero.
FlatPoint icon_point(const IconMapping& m, double px, double py) {
    return {m.x0 + m.w * (m.sx * px / 48 - m.ox) / m.ex,
            m.y0 + m.h * (m.sy * py / 48 - m.oy) / m.ey};
}

void push_solid_fill(const SharedClip& clip, DrawRecords& out, const DrawingState& state,
                     std::vector<uint8_t> verbs, std::vector<float> coords, uint32_t color) {
    CanvasDrawRecord r = CanvasDrawRecord::make(state, RecordKind::Fill);
    r.verbs = std::move(verbs);
    r.coords = std::move(coords);
    // Paint and clip are set after make, so they replace what the record took from the state.
    r.paint_kind = 0;
    r.color = color;
    r.clip = clip;
    out.push_back(std::move(r));
}

}  // namespace canvas
