#pragma once

// Paths under construction: the verbs and points of every SVG shape, the
// operations that append to them (lines, closed ellipses, rounded
// rectangles, elliptical arcs as cubics) and the reader of path data.
// Coordinates are user-space f32 with the y axis pointing down.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vireolay/render_item/render_item.h"

namespace vireolay {

enum class PathVerb : uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Close = 4 };

// The points each verb appends: one for a move or line, control and end
// for a quad, two controls and the end for a cubic, none for a close.
constexpr uint32_t path_verb_points(PathVerb verb) {
    switch (verb) {
        case PathVerb::Move:
        case PathVerb::Line:
            return 1;
        case PathVerb::Quad:
            return 2;
        case PathVerb::Cubic:
            return 3;
        case PathVerb::Close:
            return 0;
    }
    return 0;
}

// `points` holds x, y for every point the verbs append, in order.
struct PathBuilder {
    std::vector<PathVerb> verbs;
    std::vector<float> points;
    Point current;
    Point subpath_start;
    Point last_quad_control;   // of the last quad appended by path data
    Point last_cubic_control;  // second control of the last cubic appended
    uint8_t last_command = 0;  // upper-case letter of the last whole path-data command
};

namespace svg_path {

// The control-point length factor of a quarter ellipse.
inline constexpr float kKappa = 0.5522848f;

void move_to(PathBuilder& path, float x, float y);
void line_to(PathBuilder& path, float x, float y);
void quad_to(PathBuilder& path, float x1, float y1, float x, float y);
void cubic_to(PathBuilder& path, float x1, float y1, float x2, float y2, float x, float y);
void close(PathBuilder& path);

// A closed ellipse of four cubics, starting at its rightmost point.
void add_ellipse(PathBuilder& path, float cx, float cy, float rx, float ry);

// A closed rectangle; its corners are quarter ellipses of radii clamped to
// half the sides when both radii are positive, square otherwise.
void add_rounded_rect(PathBuilder& path, float x, float y, float width, float height, float rx,
                      float ry);

// An elliptical arc from the current point to (x, y) as cubics of at most
// a quarter turn each; a line when a radius is 0, the ends coincide or
// the arc cannot be computed. `rotation` is in degrees; the flags are 0
// or 1.
void arc_to(PathBuilder& path, float rx, float ry, float rotation, bool large_arc, bool sweep,
            float x, float y);

// Appends the segments of SVG path data. Reading stops at the end, at a
// NUL byte or at the first command that breaks the grammar; what the
// commands before it appended stays.
void parse_data(PathBuilder& path, std::string_view text);

}  // namespace svg_path
}  // namespace vireolay
