// The command-list executor: state commands, transforms, save and restore,
// gradients, stored paths and the path budgets. Drawing is in drawing.cpp.
#include "widget/canvas/commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "platform/system/fatal.h"
#include "widget/canvas/path_data.h"

namespace canvas {

using json::JsonValue;

namespace {

// A method's code is its position here plus one, so "save" gives 12. call_method switches on the
// named codes, so this order must agree with them. The names from "addPath" on are path-building
// methods, which call_method passes to apply_method.
constexpr std::array<std::string_view, 31> kMethodNames = {
    "beginPath", "clearRect",  "clip",         "drawImage",        "fill",
    "fillRect",  "fillText",   "putImageData", "resetTransform",   "restore",
    "rotate",    "save",       "scale",        "setLineDash",      "setTransform",
    "stroke",    "strokeRect", "strokeText",   "transform",        "translate",
    "addPath",   "arc",        "arcTo",        "bezierCurveTo",    "closePath",
    "ellipse",   "lineTo",     "moveTo",       "quadraticCurveTo", "rect",
    "roundRect"};

// The order must match PropertyCode: a name's position plus one is its code. A name inserted here
// without its enumerator would shift the later properties onto the wrong fields.
constexpr std::array<std::string_view, 17> kPropertyNames = {"fillStyle",
                                                             "font",
                                                             "globalAlpha",
                                                             "globalCompositeOperation",
                                                             "imageSmoothingEnabled",
                                                             "lineCap",
                                                             "lineDashOffset",
                                                             "lineJoin",
                                                             "lineWidth",
                                                             "miterLimit",
                                                             "shadowBlur",
                                                             "shadowColor",
                                                             "shadowOffsetX",
                                                             "shadowOffsetY",
                                                             "strokeStyle",
                                                             "textAlign",
                                                             "textBaseline"};

// Starts at 1 because 0 is what code_of returns for an unknown name.
enum PropertyCode : uint8_t {
    kFillStyle = 1,
    kFont,
    kGlobalAlpha,
    kComposite,
    kImageSmoothing,
    kLineCap,
    kLineDashOffset,
    kLineJoin,
    kLineWidth,
    kMiterLimit,
    kShadowBlur,
    kShadowColor,
    kShadowOffsetX,
    kShadowOffsetY,
    kStrokeStyle,
    kTextAlign,
    kTextBaseline,
};

template <size_t N>
uint8_t code_of(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        // The code has to fit a uint8_t, which limits a table to 255 names.
        if (names[i] == name) return static_cast<uint8_t>(i + 1);
    }
    return 0;
}

// The index of the text among the names, or -1.
template <size_t N>
int index_of(const std::array<std::string_view, N>& names, std::string_view text) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<int>(i);
    }
    // Index 0 is a real value here, such as "butt", so a miss needs a negative result.
    return -1;
}

// The position in these four tables is what DrawingState stores, and its zero defaults mean the
// first entry: butt, miter, start and alphabetic. Reordering a table changes the meaning of the
// stored numbers.
constexpr std::array<std::string_view, 3> kLineCaps = {"butt", "round", "square"};
constexpr std::array<std::string_view, 3> kLineJoins = {"miter", "round", "bevel"};
constexpr std::array<std::string_view, 5> kTextAligns = {"start", "end", "left", "right", "center"};
constexpr std::array<std::string_view, 6> kTextBaselines = {"alphabetic", "top",         "hanging",
                                                            "middle",     "ideographic", "bottom"};

bool finite(double v) {
    return std::isfinite(v);
}

// The transform T·M: M applies to points before T.
Transform multiply(const Transform& t, const Transform& m) {
    // With T a move by (10, 0) and M a scale by 2 the product is {2, 0, 0, 2, 10, 0}: the point
    // (3, 0) is scaled to 6 and then moved to 16.
    return {t[0] * m[0] + t[2] * m[1],        t[1] * m[0] + t[3] * m[1],
            t[0] * m[2] + t[2] * m[3],        t[1] * m[2] + t[3] * m[3],
            t[0] * m[4] + t[2] * m[5] + t[4], t[1] * m[4] + t[3] * m[5] + t[5]};
}

// A missing or non-finite argument takes its value from the identity, so a call without arguments
// gives the identity transform.
Transform read_transform(const CanvasArgs& args) {
    return {number_arg(args, 0, 1), number_arg(args, 1, 0), number_arg(args, 2, 0),
            number_arg(args, 3, 1), number_arg(args, 4, 0), number_arg(args, 5, 0)};
}

uint32_t checked_add(uint64_t a, uint64_t b, const char* place) {
    // Summed in 64 bits so that a total above the uint32 range shows up and stops the process,
    // instead of wrapping into a small count.
    const uint64_t sum = a + b;
    if (sum > UINT32_MAX) platform::fatal_stop(place);
    return static_cast<uint32_t>(sum);
}

// A value of the wrong type or outside the accepted range leaves the field as it was, so a bad
// assignment never resets a property to its default.
void set_property(CanvasState& state, uint8_t code, const CanvasArg& v) {
    DrawingState& d = state.drawing;
    const bool number = v.tag == CanvasArg::Number;
    const bool text = v.tag == CanvasArg::Text;
    switch (code) {
        case kFillStyle:
        case kStrokeStyle: {
            PaintStyle& style = code == kFillStyle ? d.fill_style : d.stroke_style;
            if (text) {
                const CachedColor c = cached_color(state, v.text);
                if (c.ok) style = {c.color, 0, 0};
            } else if (v.tag == CanvasArg::GradientRef) {
                // Just the id is stored. resolve_paint looks the gradient up by that id, so colour
                // stops added after this assignment still count.
                style = {kOpaqueBlack, v.id, 1};
            }
            break;
        }
        case kFont:
            // The font text is stored as given, without parsing; just its length is limited.
            if (text && !v.text.empty() && v.text.size() <= 512) d.font.assign(v.text);
            break;
        case kGlobalAlpha:
            // NaN fails both comparisons and is ignored like other values outside the range.
            if (number && v.number >= 0 && v.number <= 1)
                d.global_alpha = static_cast<float>(v.number);
            break;
        case kComposite:
            if (text) {
                if (const int i = index_of(kCompositeOperations, v.text); i >= 0)
                    d.composite = static_cast<uint8_t>(i);
            }
            break;
        case kImageSmoothing:
            // parse_arg turns booleans into 1 or 0, so true and false arrive here as numbers.
            if (number) d.image_smoothing = v.number == 0 ? 0 : 1;
            break;
        case kLineCap:
            if (text) {
                if (const int i = index_of(kLineCaps, v.text); i >= 0) d.line_cap = i;
            }
            break;
        case kLineJoin:
            if (text) {
                if (const int i = index_of(kLineJoins, v.text); i >= 0) d.line_join = i;
            }
            break;
        case kLineWidth:
        case kMiterLimit:
            if (number && finite(v.number) && v.number > 0) {
                (code == kLineWidth ? d.line_width : d.miter_limit) = static_cast<float>(v.number);
            }
            break;
        case kLineDashOffset:
        case kShadowOffsetX:
        case kShadowOffsetY:
            if (number && finite(v.number)) {
                float& field = code == kLineDashOffset  ? d.line_dash_offset
                               : code == kShadowOffsetX ? d.shadow_offset_x
                                                        : d.shadow_offset_y;
                field = static_cast<float>(v.number);
            }
            break;
        case kShadowBlur:
            if (number && finite(v.number) && v.number >= 0)
                d.shadow_blur = static_cast<float>(std::min(v.number, 100.0));
            break;
        case kShadowColor:
            if (text) {
                const CachedColor c = cached_color(state, v.text);
                if (c.ok) d.shadow_color = c.color;
            }
            break;
        case kTextAlign:
            if (text) {
                if (const int i = index_of(kTextAligns, v.text); i >= 0)
                    d.text_align = static_cast<uint8_t>(i);
            }
            break;
        case kTextBaseline:
            if (text) {
                if (const int i = index_of(kTextBaselines, v.text); i >= 0)
                    d.text_baseline = static_cast<uint8_t>(i);
            }
            break;
        default:
            break;
    }
}

void set_line_dash(DrawingState& d, const CanvasArgs& args) {
    if (args.empty() || args[0].tag != CanvasArg::Numbers) return;
    const std::vector<float>& values = args[0].numbers;
    // The limit applies to the list as given, before an odd one is doubled.
    if (values.size() > kMaxDashValues) return;
    // The whole list is checked before anything is stored, so one bad value leaves the old dash
    // pattern in place. An empty list passes and clears the pattern.
    for (const float v : values) {
        if (!std::isfinite(v) || v < 0) return;
    }
    d.line_dash = values;
    // Dashes and gaps alternate, so an odd list is repeated to pair them up: 5, 3, 2 becomes 5, 3,
    // 2, 5, 3, 2. The second half is read from the argument, since inserting a vector's own range
    // into itself is not allowed.
    if (values.size() % 2 == 1) d.line_dash.insert(d.line_dash.end(), values.begin(), values.end());
}

// The operation is "g", the id, the kind and then the parameters. The kind is not checked here;
// resolve_paint gives nothing for one it does not know.
void new_gradient(CanvasState& state, std::span<const JsonValue> op) {
    if (op.size() < 3 || !op[2].is_string()) return;
    GradientDef g;
    g.kind.assign(op[2].as_string());
    g.params.reserve(op.size() - 3);
    // A parameter that is not a number becomes 0 instead of being skipped, which keeps the later
    // ones in position.
    for (const JsonValue& v : op.subspan(3))
        g.params.push_back(v.is_number() ? static_cast<float>(v.as_number()) : 0.0f);
    const int32_t id = to_id(&op[1]);
    if (const auto it = state.gradients.find(id); it != state.gradients.end()) {
        // Reusing an id replaces the gradient together with its stops and needs no free place.
        it->second = std::move(g);
        return;
    }
    // The map is ordered by id, so a full store gives up the gradient with the lowest id, whenever
    // it was added.
    if (state.gradients.size() > kMaxGradients - 1) state.gradients.erase(state.gradients.begin());
    state.gradients.emplace(id, std::move(g));
}

void add_color_stop(CanvasState& state, std::span<const JsonValue> op) {
    if (op.size() < 4) return;
    const auto it = state.gradients.find(to_id(&op[1]));
    // Stops are added to an existing gradient; an unknown id or a full stop list ignores the
    // operation.
    if (it == state.gradients.end() || it->second.stops.size() >= kMaxGradientStops) return;
    const CachedColor c =
        cached_color(state, op[3].is_string() ? op[3].as_string() : std::string_view());
    if (!c.ok) return;
    float offset = op[2].is_number() ? static_cast<float>(op[2].as_number()) : 0.0f;
    // NaN is caught first because clamp would pass it through, and a NaN offset would break the
    // ordering that the search below relies on. An offset of 1.7 becomes 1.
    offset = std::isnan(offset) ? 0.0f : std::clamp(offset, 0.0f, 1.0f);
    std::vector<ColorStop>& stops = it->second.stops;
    // upper_bound places a new stop after those of equal offset: adding 0.5 to 0, 0.5, 1 inserts
    // it at index 2, just before the 1.
    const auto at = std::upper_bound(stops.begin(), stops.end(), offset,
                                     [](float o, const ColorStop& s) { return o < s.offset; });
    stops.insert(at, ColorStop{offset, c.color});
}

void new_path_object(CanvasState& state, const CanvasContext& context,
                     std::span<const JsonValue> op) {
    // execute has already checked that the operation has at least two elements, so op[1] exists.
    // path_object_method relies on the same check.
    const int32_t id = to_id(&op[1]);
    const auto old = state.paths.find(id);
    // A full store still accepts an id it already holds, since that replaces a path and adds none.
    if (old == state.paths.end() && state.paths.size() >= kMaxStoredPaths) return;
    CanvasPath path;
    // Without path data, or with data over the length limit, an empty path is stored, which "pc"
    // operations can then build up.
    if (op.size() >= 3 && op[2].is_string() && op[2].as_string().size() <= kMaxPathDataBytes) {
        parse_path_data(op[2].as_string(), path);
        if (path.coords.size() >= 2) {
            // The last two coordinates become the current point, from which later methods on this
            // path can continue.
            path.current = {path.coords[path.coords.size() - 2], path.coords.back()};
            path.has_current = 1;
            path.open = path.verbs.empty() || path.verbs.back() != kClose ? 1 : 0;
        }
    }
    const uint64_t n = path.coords.size();
    const uint64_t o = old == state.paths.end() ? 0 : old->second.coords.size();
    // The coordinates of the path being replaced count as free again. With 10 left and an old path
    // of 40, a new one of 45 fits, while one of 51 is refused and the old path stays. The sum is
    // widened to 64 bits so that it can't wrap.
    if (n > kMaxPathCoords || uint64_t{path_budget_left(state, context)} + o < n) return;
    // Keeps stored_path_coords equal to the coordinates held by the stored paths: the old count
    // leaves and the new one enters. path_budget_left depends on this total.
    state.stored_path_coords =
        checked_add(state.stored_path_coords - o, n, "canvas: stored path coordinates overflow");
    if (old != state.paths.end())
        old->second = std::move(path);
    else
        state.paths.emplace(id, std::move(path));
}

void path_object_method(CanvasState& state, const CanvasContext& context,
                        std::span<const JsonValue> op, CanvasArgs& args) {
    const auto it = state.paths.find(to_id(&op[1]));
    if (it == state.paths.end() || op.size() < 3 || !op[2].is_string() ||
        path_budget_left(state, context) == 0)
        return;
    parse_args_into(op.subspan(3), args);
    // The path leaves the map while the method runs, because apply_method also receives the map. A
    // lookup of the path's own id then finds nothing, so a path is never read as a source while it
    // is being changed. Extracting the node moves no coordinates.
    auto node = state.paths.extract(it);
    CanvasPath& path = node.mapped();
    const size_t before = path.coords.size();
    // Stored paths are built with the identity transform and so stay in their own coordinates;
    // call_method applies the current transform when it draws or clips with one.
    apply_method(path, state.paths, kIdentity, method_code(op[2].as_string()), args);
    state.stored_path_coords = checked_add(state.stored_path_coords - before, path.coords.size(),
                                           "canvas: stored path coordinates overflow");
    // The node must go back after the method has run, or the path would vanish while its
    // coordinates stayed counted.
    state.paths.insert(std::move(node));
}

}  // namespace

PixelBudget CanvasContext::budget() const {
    return {self, pixels_left};
}

uint8_t method_code(std::string_view name) {
    return code_of(kMethodNames, name);
}
uint8_t property_code(std::string_view name) {
    return code_of(kPropertyNames, name);
}

// Adds up the coordinates of the other canvases, this canvas's current path and its stored paths.
// Without a callback the others count as 0, and a total at or over the budget gives 0 rather than
// wrapping.
uint32_t path_budget_left(const CanvasState& state, const CanvasContext& context) {
    const uint64_t others = context.other_path_coords != nullptr
                                ? context.other_path_coords(context.self, state.id)
                                : 0;
    const uint64_t total = others + state.path.coords.size() + state.stored_path_coords;
    return total >= kPathCoordBudget ? 0 : static_cast<uint32_t>(kPathCoordBudget - total);
}

// Runs one method by its code. State methods change the drawing state, drawing methods append
// records, and what is left goes to the current path. The current path lies outside DrawingState,
// so save and restore don't affect it.
void call_method(CanvasState& state, const CanvasContext& context, uint8_t code,
                 const CanvasArgs& args, DrawRecords& out) {
    DrawingState& d = state.drawing;
    switch (code) {
        case kSave:
            // At the limit a save does nothing, and restore on an empty stack does nothing either.
            if (state.saved.size() < kMaxSavedStates) state.saved.push_back(d);
            return;
        case kRestore:
            if (!state.saved.empty()) {
                d = std::move(state.saved.back());
                state.saved.pop_back();
            }
            return;
        case kTranslate:
            d.transform =
                multiply(d.transform, {1, 0, 0, 1, number_arg(args, 0), number_arg(args, 1)});
            return;
        case kScale:
            d.transform =
                multiply(d.transform, {number_arg(args, 0, 1), 0, 0, number_arg(args, 1, 1), 0, 0});
            return;
        case kRotate: {
            const double a = number_arg(args, 0);
            d.transform =
                multiply(d.transform, {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0});
            return;
        }
        case kTransformM:
            d.transform = multiply(d.transform, read_transform(args));
            return;
        case kSetTransform:
            // Accepts the six values as one array or as separate arguments. Both forms replace the
            // transform instead of multiplying it.
            if (!args.empty() && args[0].tag == CanvasArg::Numbers && args[0].numbers.size() >= 6) {
                for (size_t i = 0; i < 6; ++i) d.transform[i] = args[0].numbers[i];
            } else {
                d.transform = read_transform(args);
            }
            return;
        case kResetTransform:
            d.transform = kIdentity;
            return;
        case kSetLineDash:
            set_line_dash(d, args);
            return;
        case kBeginPath:
            state.path = CanvasPath{};
            return;
        case kFill:
        case kStroke:
        case kClip: {
            const bool stored = !args.empty() && args[0].tag == CanvasArg::PathRef &&
                                state.paths.contains(args[0].id);
            // A stored path is transformed here, at the time of use. The current path is already
            // in canvas pixels, since its points were transformed as they were added. It is
            // copied, so it survives the move below and can be filled and then stroked.
            CanvasPath path =
                stored ? transformed(state.paths.at(args[0].id), d.transform) : state.path;
            // With a stored path the rule is the second argument, otherwise the first.
            const uint8_t rule = fill_rule_arg(args, stored ? 1 : 0);
            if (code == kFill)
                fill_path(state, std::move(path), rule, out);
            else if (code == kStroke)
                stroke_path(state, std::move(path), out);
            else
                clip_path(state, std::move(path), rule);
            return;
        }
        case kFillRect:
        case kStrokeRect:
        case kClearRect: {
            // The rectangle gets its own path, so these three calls leave the current path
            // untouched.
            CanvasPath path = rect_path(d.transform, number_arg(args, 0), number_arg(args, 1),
                                        number_arg(args, 2), number_arg(args, 3));
            if (code == kFillRect) {
                fill_path(state, std::move(path), 0, out);
            } else if (code == kStrokeRect) {
                stroke_path(state, std::move(path), out);
            } else {
                // Clearing uses no fill or stroke style, so the record is built here directly and
                // keeps the default paint.
                CanvasDrawRecord r = CanvasDrawRecord::make(d, RecordKind::Clear);
                r.verbs = std::move(path.verbs);
                r.coords = std::move(path.coords);
                out.push_back(std::move(r));
            }
            return;
        }
        case kFillText:
        case kStrokeText:
            if (!args.empty() && args[0].tag == CanvasArg::Text) {
                // The fourth argument is optional and is passed as a null pointer when absent. The
                // text is a view into the command list.
                draw_text(state, context, args[0].text, number_arg(args, 1), number_arg(args, 2),
                          args.size() > 3 ? &args[3] : nullptr, code == kStrokeText, out);
            }
            return;
        case kDrawImage:
            draw_image(state, context, args, out);
            return;
        case kPutImageData:
            put_image_data(args, out);
            return;
        default:
            // With the path budget used up, path-building calls are ignored, while state and
            // drawing calls above still work.
            if (path_budget_left(state, context) == 0) return;
            apply_method(state.path, state.paths, d.transform, code, args);
            return;
    }
}

void execute(CanvasState& state, const CanvasContext& context, const JsonValue& commands,
             DrawRecords& out) {
    // The counter covers a single command list, so it starts again with this one.
    state.work_counter = 0;
    if (!commands.is_array()) return;
    // One list serves the whole run, so its storage is reused from one operation to the next. Its
    // text views point into `commands`, which outlives the loop.
    CanvasArgs args;
    for (const JsonValue& item : commands.as_array()) {
        // Checked between operations. Records already appended stay in `out` and state changes
        // remain. Relaxed order is enough for a flag that just ends the loop.
        if (context.cancelled != nullptr && context.cancelled->load(std::memory_order_relaxed))
            return;
        // A malformed operation is skipped and the list goes on with the next one.
        if (!item.is_array()) continue;
        const std::span<const JsonValue> op(item.as_array().data(), item.as_array().size());
        if (op.size() < 2 || !op[0].is_string()) continue;
        const std::string_view name = op[0].as_string();
        if (name == "c") {
            // On a canvas with no area method calls are skipped, including state calls such as
            // save and translate. The other operations still run, so an "r" can give it a size and
            // properties can be set beforehand.
            if (!op[1].is_string() || state.width == 0 || state.height == 0) continue;
            parse_args_into(op.subspan(2), args);
            call_method(state, context, method_code(op[1].as_string()), args, out);
        } else if (name == "s") {
            if (!op[1].is_string() || op.size() < 3) continue;
            const uint8_t code = property_code(op[1].as_string());
            if (code != 0) set_property(state, code, parse_arg(op[2]));
        } else if (name == "r") {
            // A missing height counts as 0, which makes the canvas empty if the size is applied.
            resize(state, context.budget(), to_id(&op[1]), op.size() > 2 ? to_id(&op[2]) : 0, out);
        } else if (name == "g") {
            new_gradient(state, op);
        } else if (name == "gs") {
            add_color_stop(state, op);
        } else if (name == "pn") {
            new_path_object(state, context, op);
        } else if (name == "pc") {
            path_object_method(state, context, op, args);
        }
    }
}

}  // namespace canvas
