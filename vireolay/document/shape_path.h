#pragma once

// The path record that clip shapes and SVG painting hand to the container.

#include <array>
#include <cstdint>
#include <vector>

#include "vireolay/web_color/web_color.h"

namespace vireolay {

namespace path_verb {
inline constexpr uint8_t kMove = 0, kLine = 1, kCubic = 3, kClose = 4;
}

// One colour stop of a gradient or of an SVG paint server.
struct GradientStopArg {
    float offset = 0;
    WebColor color;
};

// Verbs with their points (x, y pairs: one for a move or a line, two
// control points and the end for a cubic, none for a close), the fill
// rule (0 nonzero, 1 evenodd) and the paint settings, which a clip shape
// leaves as they are. A paint-server kind of 0 paints the solid colour;
// other kinds and their seven numbers are the SVG painter's and travel
// unchanged.
struct ShapePath {
    std::vector<uint8_t> verbs;
    std::vector<float> points;
    uint8_t fill_rule = 0;
    bool fill = false;
    bool stroke = false;
    WebColor fill_color;
    WebColor stroke_color;
    float stroke_width = 1;
    uint32_t line_cap = 0;
    uint32_t line_join = 0;
    float miter_limit = 4;
    std::vector<float> dash;
    float dash_offset = 0;
    uint32_t fill_paint = 0;
    std::array<float, 7> fill_geometry{};
    std::vector<GradientStopArg> fill_stops;
    uint32_t stroke_paint = 0;
    std::array<float, 7> stroke_geometry{};
    std::vector<GradientStopArg> stroke_stops;
};

}  // namespace vireolay
