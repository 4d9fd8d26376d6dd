/*
 * Builds path contours, measures point lists, fits dash patterns to border sides and reads decimal
 * numbers. A path is two parallel lists, verbs and coordinates, and the verbs decide how many
 * coordinates belong to each step. For borders, border_dash_pattern picks nominal lengths from the
 * line width, adjusts the gap through fitted_gap and gap_for, and set_dash then puts the result on
 * a shape.
 */
#include "widget/document/path_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace document {

// Copies both lists, so the spans need not outlive the call. The coordinates must match the verbs:
// two for a move or line, six for a cubic, none for a close.
PathShape PathShape::from_path(std::span<const uint8_t> verbs, std::span<const float> points) {
    PathShape shape;
    shape.verbs.assign(verbs.begin(), verbs.end());
    shape.points.assign(points.begin(), points.end());
    return shape;
}

void PathShape::set_dash(const DashPattern& pattern) {
    line_cap = pattern.round != 0 ? 1 : 0;
    // A solid pattern leaves the shape's existing dash list as it was; only the cap is set.
    if (pattern.solid == 0) dash = {pattern.dash, pattern.gap};
}

namespace path_shape {

void add_rounded_rect(PathShape& shape, float x, float y, float width, float height,
                      const CornerRadii& r) {
    // Control points lie this share of the radius from the curve's end towards the corner, which
    // brings the cubic close to a quarter ellipse. With a right edge at 100 and radius 10, the
    // curve leaves at 90 and its control point is at 95.523.
    constexpr float k = 0.5523f;
    const float a = x, c = y, b = x + width, d = y + height;
    auto verb = [&](uint8_t v, std::initializer_list<float> xy) {
        shape.verbs.push_back(v);
        shape.points.insert(shape.points.end(), xy);
    };
    // Each contour takes 34 floats: 2 for the move, 8 for the lines and 24 for the cubics. A
    // second contour therefore starts at index 34.
    verb(path_verb::kMove, {a + r.top_left_x, c});
    verb(path_verb::kLine, {b - r.top_right_x, c});
    verb(path_verb::kCubic, {b - r.top_right_x + r.top_right_x * k, c, b,
                             c + r.top_right_y - r.top_right_y * k, b, c + r.top_right_y});
    verb(path_verb::kLine, {b, d - r.bottom_right_y});
    verb(path_verb::kCubic,
         {b, d - r.bottom_right_y + r.bottom_right_y * k,
          b - r.bottom_right_x + r.bottom_right_x * k, d, b - r.bottom_right_x, d});
    verb(path_verb::kLine, {a + r.bottom_left_x, d});
    verb(path_verb::kCubic, {a + r.bottom_left_x - r.bottom_left_x * k, d, a,
                             d - r.bottom_left_y + r.bottom_left_y * k, a, d - r.bottom_left_y});
    verb(path_verb::kLine, {a, c + r.top_left_y});
    verb(path_verb::kCubic, {a, c + r.top_left_y - r.top_left_y * k,
                             a + r.top_left_x - r.top_left_x * k, c, a + r.top_left_x, c});
    verb(path_verb::kClose, {});
}

Rect bounds_of(std::span<const float> points) {
    if (points.size() < 2) return {};
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        min_x = std::min(min_x, points[i]);
        max_x = std::max(max_x, points[i]);
        min_y = std::min(min_y, points[i + 1]);
        max_y = std::max(max_y, points[i + 1]);
    }
    const Rect box{min_x, min_y, max_x - min_x, max_y - min_y};
    // std::min and std::max keep the old value when the new one is not a number, so such a
    // coordinate would go unnoticed without this pass.
    for (const float p : points) {
        if (std::isnan(p)) return {};
    }
    // Written as negations to catch a size that is itself not a number, as when all x values are
    // the same infinity.
    if (!(box.width >= 0) || !(box.height >= 0)) return {};
    return box;
}

}  // namespace path_shape

namespace {

// The gap of k dashes of length d over the side.
float gap_for(float length, float d, float k, bool closed) {
    // An open side ends on a dash and has one gap fewer. With length 20 and three dashes of 4, the
    // gap is 2.67 closed and 4 open.
    return closed ? (length - k * d) / k : (length - k * d) / (k - 1);
}

// The gap of the dash count whose gap lies nearest the nominal one.
float fitted_gap(float length, float d, float g, bool closed) {
    // The open case adds one gap to the length because no gap follows the last dash.
    const float n = closed ? std::floor(length / (d + g)) : std::floor((length + g) / (d + g));
    const float with_n = gap_for(length, d, n, closed);
    const float with_more = gap_for(length, d, n + 1, closed);
    // A tie goes to the larger count, but never with dashes that touch or overlap.
    if (with_more > 0 && std::fabs(with_more - g) <= std::fabs(with_n - g)) return with_more;
    return with_n;
}

}  // namespace

DashPattern border_dash_pattern(float length, float w, bool dotted, bool closed) {
    DashPattern p;
    // The negated tests also turn away lengths and widths that are not numbers.
    if (!(length > 0) || !(w > 0)) return p;
    if (dotted && w > 3) {
        p.solid = 0;
        p.round = 1;
        // Two dots do not fit, so the gap is made longer than the side and one dot remains.
        if (2 * w > length) {
            p.gap = 2 * w;
        } else {
            // The gap here runs from dot centre to dot centre. Length 40 and width 4, open, fit
            // six dots 3.2 apart, giving 7.19; the 0.01 taken off keeps rounding from losing the
            // last dot.
            const float g = w + fitted_gap(length, w, w, closed) - 0.01f;
            // An open side exactly two widths long fits one dot and divides by zero gaps; the
            // fallback exceeds the side.
            p.gap = std::isfinite(g) ? g : 2 * w + length;
        }
        return p;
    }
    float dash = 0, gap = 0;
    if (dotted) {
        dash = w;
        gap = w;
    } else if (w < 3) {
        dash = 3 * w;
        gap = 2 * w;
    } else {
        dash = 2 * w;
        gap = w;
    }
    p.dash = dash;
    p.gap = gap;
    if (length <= 2 * dash) return p;
    p.solid = 0;
    const float period = closed ? dash + gap : 2 * dash + gap;
    // Too short for dash, gap, dash at full size, so both shrink alike: width 2 and length 14 give
    // dashes of 5.25 around a gap of 3.5.
    if (length <= period) {
        const float scale = length / period;
        p.dash = dash * scale;
        p.gap = gap * scale;
    } else if (!dotted) {
        // Only the gap changes: width 4 over an open length of 100 gives nine dashes of 8 with
        // gaps of 3.5.
        p.gap = fitted_gap(length, dash, gap, closed);
    }
    return p;
}

std::optional<int32_t> parse_decimal_prefix(std::string_view text, size_t& position) {
    size_t at = position;
    auto is_space = [](char c) {
        return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
    };
    while (at < text.size() && is_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    uint32_t value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10u + static_cast<uint32_t>(text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    // The position moves only on success; without a digit the caller's value stays put, even after
    // white space or a sign. "  -12x" read from 0 gives -12 and position 5.
    position = at;
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

}  // namespace document
