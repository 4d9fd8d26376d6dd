#pragma once
// Building canvas paths under a transform, flattening them and testing
// points against them, and the path-building methods of the 2D context.
#include <cstdint>
#include <map>
#include <vector>

#include "widget/canvas/args.h"
#include "widget/canvas/canvas_state.h"
#include "widget/canvas/path_geometry.h"

namespace canvas {

inline constexpr double kKappa = 0.5522847498307933;  // quarter-circle control factor
// A path holding more coordinates than this takes no more methods.
inline constexpr size_t kMaxPathCoords = 1048576;

// The point mapped through the transform, computed in f64, as f32.
Point map_point(const Transform& t, double x, double y);

// Path building: points are mapped through `t` as they are added.
Point push_point(CanvasPath& path, const Transform& t, double x, double y);
void move_to(CanvasPath& path, const Transform& t, double x, double y);
// Opens a subpath before a line or curve: a move to (x, y) on a path without
// a current point, a move to the current point after a close.
void ensure_subpath(CanvasPath& path, const Transform& t, double x, double y);
void line_to(CanvasPath& path, const Transform& t, double x, double y);
void quad_to(CanvasPath& path, const Transform& t, double cx, double cy, double x, double y);
// Does not open a subpath; its callers do.
void cubic_to(CanvasPath& path, const Transform& t, double c1x, double c1y, double c2x, double c2y,
              double x, double y);
// An elliptical arc in at most four cubics per full turn, joined to the
// path by a line (or begun by a move on a path without a current point).
void arc(CanvasPath& path, const Transform& t, double cx, double cy, double rx, double ry,
         double rotation, double start_angle, double end_angle, bool anticlockwise);
// One cubic: the quarter circle of radius r around (cx, cy) from `angle`.
void quarter_arc(CanvasPath& path, const Transform& t, double cx, double cy, double r,
                 double angle);
void close(CanvasPath& path);

// A copy of the path with every point mapped; the flags, and the last
// mapped point as current point, come along.
CanvasPath transformed(const CanvasPath& path, const Transform& t);

using Polyline = std::vector<FlatPoint>;
std::vector<Polyline> flatten_path(const CanvasPath& path);

inline bool path_contains_point(const CanvasPath& path, uint8_t fill_rule, double x, double y) {
    return path_contains_point(path.verbs, path.coords, fill_rule, x, y);
}
// Whether a segment of the flattened path (no closing edges) lies within
// `tolerance` of the point; caps, joins and dashes are not considered.
bool stroke_contains_point(const CanvasPath& path, double x, double y, double tolerance);

ClipList copy_clip_list(const ClipList& list);

// Placement of the placeholder icon's 48 by 48 design grid, per axis.
struct IconMapping {
    double x0 = 0, y0 = 0;  // origin
    double w = 0, h = 0;    // size
    double sx = 0, sy = 0;  // scale
    double ox = 0, oy = 0;  // offset
    double ex = 1, ey = 1;  // extent
};
FlatPoint icon_point(const IconMapping& m, double px, double py);

// Appends a fill record of the plain colour with the given path and clip.
void push_solid_fill(const SharedClip& clip, DrawRecords& out, const DrawingState& state,
                     std::vector<uint8_t> verbs, std::vector<float> coords, uint32_t color);

// Method codes of the 2D context (exact, case-sensitive names; 0 for any
// other name).
enum MethodCode : uint8_t {
    kBeginPath = 1,
    kClearRect = 2,
    kClip = 3,
    kDrawImage = 4,
    kFill = 5,
    kFillRect = 6,
    kFillText = 7,
    kPutImageData = 8,
    kResetTransform = 9,
    kRestore = 10,
    kRotate = 11,
    kSave = 12,
    kScale = 13,
    kSetLineDash = 14,
    kSetTransform = 15,
    kStroke = 16,
    kStrokeRect = 17,
    kStrokeText = 18,
    kTransformM = 19,
    kTranslate = 20,
    kAddPath = 21,
    kArc = 22,
    kArcTo = 23,
    kBezierCurveTo = 24,
    kClosePath = 25,
    kEllipse = 26,
    kLineTo = 27,
    kMoveTo = 28,
    kQuadraticCurveTo = 29,
    kRect = 30,
    kRoundRect = 31,
};

// The path-building methods, codes 21 to 31; other codes do nothing.
// `stored` is the canvas's map of path objects, read by addPath.
void apply_method(CanvasPath& path, const std::map<int32_t, CanvasPath>& stored, const Transform& t,
                  uint8_t code, const CanvasArgs& args);

// A new path holding rect(x, y, w, h) under the transform.
CanvasPath rect_path(const Transform& t, double x, double y, double w, double h);

}  // namespace canvas
