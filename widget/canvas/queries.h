#pragma once
// A script's questions about a canvas: its transform, its line dash, and
// whether a point lies in a path or on its stroke.
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/canvas/canvas_state.h"

namespace canvas {

// The answer to the method with the query's "args" value (an array, or no
// arguments): "getTransform", "getLineDash", "isPointInPath",
// "isPointInStroke", or {"error": "unsupported"} for any other name. The
// canvas is not changed.
json::JsonValue answer_query(const CanvasState& state, std::string_view method,
                             const json::JsonValue& args);

}  // namespace canvas
