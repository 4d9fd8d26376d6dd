#pragma once
// SVG path data text as canvas path verbs and coordinates.
#include <string_view>

#include "widget/canvas/canvas_state.h"

namespace canvas {

// Fills the path's verbs and coordinates (untransformed) from the text: the
// commands M, L, H, V, C, S, Q, T, A and Z in absolute and relative form
// with implicit repetition. Never fails: the parse stops at the first
// unusable thing and keeps what was built before it. The current point and
// flags of `out` are left to the caller.
void parse_path_data(std::string_view text, CanvasPath& out);

}  // namespace canvas
