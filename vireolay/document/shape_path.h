#pragma once

// The path record that clip shapes and SVG painting hand to the container.

#include <cstdint>
#include <vector>

#include "vireolay/web_color/web_color.h"

namespace vireolay {

namespace path_verb {
inline constexpr uint8_t kMove = 0, kLine = 1, kCubic = 3, kClose = 4;
}

// Verbs with their points (x, y pairs: one for a move or a line, two
// control points and the end for a cubic, none for a close), the fill
// rule (0 nonzero, 1 evenodd) and the paint settings, which a clip shape
// leaves as they are.
struct ShapePath {
  std::vector<uint8_t> verbs;
  std::vector<float> points;
  uint8_t fill_rule = 0;
  bool fill = false;
  bool stroke = false;
  WebColor fill_color;
  WebColor stroke_color;
  float stroke_width = 1;
};

}  // namespace vireolay
