#pragma once
// What the drawing operations share for building shapes: rounded
// rectangles, dotted and dashed patterns fitted to a border side, and the
// numerals of list markers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "widget/document/display_list.h"

namespace document {

namespace path_shape {

// Appends one closed contour: a move, then four lines and four cubic
// corners clockwise from the top-left corner's end, then a close. Every
// corner gets its cubic, even of zero radii; radii are not clamped.
void add_rounded_rect(PathShape& shape, float x, float y, float width, float height,
                      const CornerRadii& radii);

// The bounding box of the points (x, y pairs); all 0 without a point or
// when a coordinate is not a number.
Rect bounds_of(std::span<const float> points);

}  // namespace path_shape

// The pattern of a dotted or dashed side of `length`, drawn `line_width`
// wide; `closed` for a full loop, which has as many gaps as dashes.
DashPattern border_dash_pattern(float length, float line_width, bool dotted, bool closed);

// A decimal integer after optional ASCII white space and one sign, read
// from `position` and wrapping at 32 bits; `position` ends after its last
// digit. Nothing without a digit.
std::optional<int32_t> parse_decimal_prefix(std::string_view text, size_t& position);

}  // namespace document
