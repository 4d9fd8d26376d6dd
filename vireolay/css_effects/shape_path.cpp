// Clip-path basic shapes as paths.

#include "vireolay/css_effects/shape_path.h"

#include <algorithm>
#include <cmath>

#include "vireolay/base/invariant.h"

namespace vireolay {
namespace {

// Handle length, as a fraction of the radius, with which one cubic closely follows a quarter
// circle. rounded_rect scales it separately for x and y, so elliptical corners work too.
constexpr float kKappa = 0.5522847771644592f;
constexpr float kSqrt2 = 1.4142135f;

float resolve(const CssLength& length, float base) {
    return css_length::value_against(length, base);
}

// Must run before the arguments are indexed, since indexing a span is not guaranteed to check its
// bounds.
void need(const BasicShape& shape, size_t count) {
    if (shape.args.size() < count)
        invariant_failed("css_effects::basic_shape_path: too few shape arguments");
}

// Keeps verbs and points in step: a move or line owns one x, y pair, while cubic adds three pairs
// for its verb.
void point(ShapePath& path, uint8_t verb, float x, float y) {
    path.verbs.push_back(verb);
    path.points.push_back(x);
    path.points.push_back(y);
}

void cubic(ShapePath& path, float x1, float y1, float x2, float y2, float x3, float y3) {
    path.verbs.push_back(path_verb::kCubic);
    path.points.insert(path.points.end(), {x1, y1, x2, y2, x3, y3});
}

// Four lines and four cubics from the top edge round, also when the radii
// are 0.
void rounded_rect(ShapePath& path, float x0, float y0, float x1, float y1, float rx, float ry) {
    // One move, four lines, four cubics and the close added by basic_shape_path make 10 verbs.
    // Five single points and four cubics of six floats make 34 floats.
    path.verbs.reserve(10);
    path.points.reserve(34);
    const float kx = kKappa * rx;
    const float ky = kKappa * ry;
    point(path, path_verb::kMove, x0 + rx, y0);
    point(path, path_verb::kLine, x1 - rx, y0);
    cubic(path, x1 - rx + kx, y0, x1, y0 + ry - ky, x1, y0 + ry);
    point(path, path_verb::kLine, x1, y1 - ry);
    cubic(path, x1, y1 - ry + ky, x1 - rx + kx, y1, x1 - rx, y1);
    point(path, path_verb::kLine, x0 + rx, y1);
    cubic(path, x0 + rx - kx, y1, x0, y1 - ry + ky, x0, y1 - ry);
    point(path, path_verb::kLine, x0, y0 + ry);
    cubic(path, x0, y0 + ry - ky, x0 + rx - kx, y0, x0 + rx, y0);
}

}  // namespace

// The values are matched to BasicShape's fields by position, so both orders must change together.
// The style must outlive the result.
BasicShape basic_shape_of(const ElementStyle& style) {
    return {style.clip_shape, style.clip_fill_evenodd, style.clip_shape_values};
}

namespace css_effects {

ShapePath basic_shape_path(const BasicShape& shape, const Rect& box) {
    ShapePath path;
    path.fill_rule = shape.fill_rule;
    const std::span<const CssLength> a = shape.args;
    switch (shape.kind) {
        case 0:
            return path;
        case 1: {
            need(shape, 4);
            float x0 = box.x + resolve(a[3], box.width);
            float y0 = box.y + resolve(a[0], box.height);
            float x1 = box.x + box.width - resolve(a[1], box.width);
            float y1 = box.y + box.height - resolve(a[2], box.height);
            // Insets that cross collapse to their midpoint: left 80 and right 60 in a box 100 wide
            // at 0 give x0 = 80 and x1 = 40, so both become 60. Otherwise the width, and the
            // radius cap taken from it, would be negative.
            if (x1 < x0) x0 = x1 = (x0 + x1) / 2;
            if (y1 < y0) y0 = y1 = (y0 + y1) / 2;
            float rx = 0, ry = 0;
            if (a.size() > 4) {
                // The single radius is resolved once per axis, so 10% in a 200 by 100 box gives 20
                // across and 10 down.
                rx = resolve(a[4], box.width);
                ry = resolve(a[4], box.height);
            }
            // Capping at half a side keeps opposite corners from overlapping.
            rx = std::min((x1 - x0) / 2, rx);
            ry = std::min((y1 - y0) / 2, ry);
            rounded_rect(path, x0, y0, x1, y1, rx, ry);
            break;
        }
        case 2:
        case 3: {
            const bool circle = shape.kind == 2;
            const size_t p = circle ? 1 : 2;
            need(shape, p + 2);
            const float cx = resolve(a[p], box.width);
            const float cy = resolve(a[p + 1], box.height);
            float rx, ry;
            if (circle) {
                // Percentages refer to the diagonal divided by the root of 2, which for a square
                // is its side. A 300 by 400 box has diagonal 500 and so a base of about 353.6.
                rx = ry = resolve(a[0], std::hypot(box.width, box.height) / kSqrt2);
            } else {
                rx = resolve(a[0], box.width);
                ry = resolve(a[1], box.height);
            }
            // Each radius is half the rectangle's side, so the straight lines have no length and
            // the four corner curves form the outline.
            rounded_rect(path, box.x + cx - rx, box.y + cy - ry, box.x + cx + rx, box.y + cy + ry,
                         rx, ry);
            break;
        }
        case 4: {
            // The division drops an unpaired last argument. The extra verb reserved below is for
            // the close.
            const size_t pairs = a.size() / 2;
            path.verbs.reserve(pairs + 1);
            path.points.reserve(2 * pairs);
            for (size_t i = 0; i < pairs; ++i) {
                point(path, i == 0 ? path_verb::kMove : path_verb::kLine,
                      box.x + resolve(a[2 * i], box.width),
                      box.y + resolve(a[2 * i + 1], box.height));
            }
            break;
        }
        default:
            invariant_failed("css_effects::basic_shape_path: unknown shape kind");
    }
    // A polygon without pairs has no move to close, so its path stays empty.
    if (!path.verbs.empty()) path.verbs.push_back(path_verb::kClose);
    return path;
}

}  // namespace css_effects
}  // namespace vireolay
