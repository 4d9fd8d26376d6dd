/*
 * Answers read-only questions about a canvas with a JSON value: its transform, its line dash, or
 * whether a point hits the fill or stroke of a path. Arguments are parsed once, and both hit tests
 * share one routine. A name outside the four known ones gets an object with an error entry.
 */
#include "widget/canvas/queries.h"

#include <cmath>
#include <span>

#include "widget/canvas/args.h"
#include "widget/canvas/path.h"

namespace canvas {

using json::JsonValue;

namespace {

JsonValue number_array(std::span<const double> values) {
    JsonValue::Array items;
    items.reserve(values.size());
    for (const double v : values) items.push_back(JsonValue::make_number(v));
    return JsonValue::make_array(std::move(items));
}

JsonValue point_test(const CanvasState& state, bool stroke, const CanvasArgs& args) {
    const DrawingState& d = state.drawing;
    size_t at = 0;
    CanvasPath stored;
    const CanvasPath* path = &state.path;
    if (!args.empty() && args[0].tag == CanvasArg::PathRef) {
        const auto it = state.paths.find(args[0].id);
        if (it == state.paths.end()) return JsonValue::make_bool(false);
        // The canvas's own path is tested as it stands, a stored one is first mapped through the
        // current transform; the point itself is compared untransformed.
        stored = transformed(it->second, d.transform);
        path = &stored;
        at = 1;
    }
    const double x = number_arg(args, at), y = number_arg(args, at + 1);
    if (!stroke)
        return JsonValue::make_bool(path_contains_point(*path, fill_rule_arg(args, at + 2), x, y));
    const Transform& t = d.transform;
    // Half the line width times the mean scale of the transform: width 3 under scale(1, 4) gives 3
    // * 2 * 0.5 = 3.
    const double tolerance = d.line_width * std::sqrt(std::fabs(t[0] * t[3] - t[1] * t[2])) * 0.5;
    return JsonValue::make_bool(stroke_contains_point(*path, x, y, tolerance));
}

}  // namespace

JsonValue answer_query(const CanvasState& state, std::string_view method, const JsonValue& args) {
    CanvasArgs list;
    if (args.is_array()) list = parse_args({args.as_array().data(), args.as_array().size()});
    if (method == "getTransform") return number_array(state.drawing.transform);
    if (method == "getLineDash") {
        std::vector<double> dash(state.drawing.line_dash.begin(), state.drawing.line_dash.end());
        return number_array(dash);
    }
    if (method == "isPointInPath") return point_test(state, false, list);
    if (method == "isPointInStroke") return point_test(state, true, list);
    JsonValue error = JsonValue::make_object();
    error.insert_str("error", "unsupported");
    return error;
}

}  // namespace canvas
