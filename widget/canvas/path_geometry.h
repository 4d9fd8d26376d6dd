#pragma once

// Hit tests over canvas paths: verbs (0 move, 1 line, 2 quadratic, 3
// cubic, 4 close) with their points as x, y pairs of f32 (one pair for a
// move or a line, two for a quadratic, three for a cubic). Curves are
// flattened into 16 points each; a path whose last verb lacks its points
// is read up to the verb before, and an unknown verb ends it as well.
//
// One flattening walk serves every test: `flatten_each` hands each
// polyline's points to a sink as they are made. The point-in-path test
// counts each polyline's edges, including the one back to its first point,
// as they come, so it allocates nothing; the document containers use it for
// clip shapes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace canvas {

struct FlatPoint {
    double x = 0, y = 0;
};

// Calls sink.start(p) for the first point of each polyline and sink.add(p)
// for each later one.
template <class Sink>
void flatten_each(std::span<const uint8_t> verbs, std::span<const float> coords, Sink& sink) {
    FlatPoint current, subpath;
    bool started = false;
    size_t at = 0;
    const auto read = [&](size_t i) {
        return FlatPoint{coords[at + 2 * i], coords[at + 2 * i + 1]};
    };
    const auto line_to = [&](FlatPoint p) {
        if (!started) {
            sink.start(current);
            started = true;
        }
        sink.add(p);
        current = p;
    };
    for (const uint8_t verb : verbs) {
        // Coordinates each verb reads.
        constexpr size_t kNeeds[] = {2, 2, 4, 6, 0};
        if (verb > 4) break;
        const size_t need = kNeeds[verb];
        if (coords.size() - at < need) break;
        switch (verb) {
            case 0:
                current = subpath = read(0);
                sink.start(current);
                started = true;
                break;
            case 1:
                line_to(read(0));
                break;
            case 2: {
                const FlatPoint p0 = current, p1 = read(0), p2 = read(1);
                for (int i = 1; i <= 16; ++i) {
                    const double t = i / 16.0, u = 1 - t;
                    line_to({u * u * p0.x + 2 * t * u * p1.x + t * t * p2.x,
                             u * u * p0.y + 2 * t * u * p1.y + t * t * p2.y});
                }
                break;
            }
            case 3: {
                const FlatPoint p0 = current, p1 = read(0), p2 = read(1), p3 = read(2);
                for (int i = 1; i <= 16; ++i) {
                    const double t = i / 16.0, u = 1 - t;
                    const double a = u * u * u, b = 3 * t * u * u, d = 3 * t * t * u, e = t * t * t;
                    line_to({a * p0.x + b * p1.x + d * p2.x + e * p3.x,
                             a * p0.y + b * p1.y + d * p2.y + e * p3.y});
                }
                break;
            }
            default:
                line_to(subpath);
                break;
        }
        at += need;
    }
}

namespace detail {

// Crossings of a rightward ray from the point, counted per edge.
class Crossings {
  public:
    Crossings(double x, double y) : x_(x), y_(y) {}

    void start(FlatPoint at) {
        finish();
        first_ = prev_ = at;
        count_ = 1;
    }
    void add(FlatPoint at) {
        edge(prev_, at);
        prev_ = at;
        ++count_;
    }
    // Closes the last polyline back to its first point.
    void finish() {
        if (count_ >= 2) edge(prev_, first_);
        count_ = 0;
    }
    int64_t winding = 0;
    uint64_t crossings = 0;

  private:
    void edge(FlatPoint a, FlatPoint b) {
        if ((a.y <= y_) == (b.y <= y_)) return;
        if (!(x_ < a.x + (y_ - a.y) * (b.x - a.x) / (b.y - a.y))) return;
        ++crossings;
        winding += a.y < b.y ? 1 : -1;
    }
    double x_, y_;
    FlatPoint first_, prev_;
    size_t count_ = 0;
};

}  // namespace detail

// Whether the point lies inside the path's flattened polylines, each
// closed back to its first point: by the winding number with fill rule 0
// (nonzero), by the parity of crossings with 1 (evenodd). The point is in
// the path's own coordinates.
inline bool path_contains_point(std::span<const uint8_t> verbs, std::span<const float> coords,
                                uint8_t fill_rule, double x, double y) {
    detail::Crossings c(x, y);
    flatten_each(verbs, coords, c);
    c.finish();
    return fill_rule == 1 ? c.crossings % 2 == 1 : c.winding != 0;
}

}  // namespace canvas
