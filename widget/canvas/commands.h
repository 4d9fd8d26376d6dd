#pragma once
// Running a widget's canvas command list against one canvas.
//
// A command list is untrusted: every operation, argument and value is
// checked in place, and what is malformed or over a budget is skipped
// without a message. The run never fails as a whole.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/canvas/args.h"
#include "widget/canvas/canvas_state.h"
#include "widget/canvas/path.h"

namespace canvas {

// Limits of the command lists.
inline constexpr size_t kMaxSavedStates = 512;
inline constexpr size_t kMaxDashValues = 64;
inline constexpr size_t kMaxStoredPaths = 4096;
inline constexpr size_t kMaxGradients = 4096;
inline constexpr size_t kMaxGradientStops = 256;
inline constexpr size_t kMaxPathDataBytes = 1048576;
inline constexpr uint32_t kPathCoordBudget = 4194304;  // per widget
inline constexpr uint32_t kOutputBudget = 16777216;    // coordinates per run
inline constexpr uint32_t kMaxClipSize = 16384;
inline constexpr uint32_t kMaxSavedClipSize = 262144;
inline constexpr size_t kMaxTextBytes = 4096;

struct ImageSourceInfo {
    bool found = false;
    uint32_t resource = 0;  // the image service's id; 0 for a canvas
    int32_t canvas_id = 0;  // the id of a canvas source
    float width = 0;
    float height = 0;
};

struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float em_ascent = 0;
    float em_descent = 0;
};

struct FontInfo {
    uint32_t id = 0;  // 0: no font could be made
    FontMetrics metrics;
};

// What a run needs beyond its own canvas: the widget's other canvases (for
// the pixel and path budgets and as image sources), the images, and the
// font and text-width services. Any operation may be missing: then no
// other canvas uses pixels or coordinates, no source is found and no font
// is made.
struct CanvasContext {
    void* self = nullptr;
    // The widget's pixel budget minus the other canvases' areas.
    int64_t (*pixels_left)(void* self, uint32_t id) = nullptr;
    // The path coordinates (current and stored) held by the other canvases.
    uint32_t (*other_path_coords)(void* self, uint32_t id) = nullptr;
    // The node id of a drawImage source, resolved.
    ImageSourceInfo (*image_source)(void* self, int64_t node_id) = nullptr;
    FontInfo (*font)(void* self, std::string_view font_text) = nullptr;
    float (*text_width)(void* self, uint32_t font_id, std::string_view text) = nullptr;
    // Set when the run's work has become of no use (its renderer is
    // closing): the run stops before its next command. A list may keep a
    // thread busy for seconds, each command within the output budget.
    const std::atomic<bool>* cancelled = nullptr;

    PixelBudget budget() const;
};

// The codes of method and property names; 0 for any other name.
uint8_t method_code(std::string_view name);
uint8_t property_code(std::string_view name);

// The widget's path coordinate budget left to this canvas: 4194304 minus
// the current and stored path coordinates of every canvas, 0 when used up.
uint32_t path_budget_left(const CanvasState& state, const CanvasContext& context);

// Runs the list (anything but an array is an empty list) and appends the
// drawing records in command order.
void execute(CanvasState& state, const CanvasContext& context, const json::JsonValue& commands,
             DrawRecords& out);

// Drawing, for the run and its tests.
std::optional<CanvasDrawRecord> fill_record(CanvasState& state, bool path_empty, size_t coords,
                                            uint8_t fill_rule);
std::optional<CanvasDrawRecord> stroke_record(CanvasState& state, bool path_empty, size_t coords);
void fill_path(CanvasState& state, CanvasPath path, uint8_t fill_rule, DrawRecords& out);
void stroke_path(CanvasState& state, CanvasPath path, DrawRecords& out);
void draw_text(CanvasState& state, const CanvasContext& context, std::string_view text, double x,
               double y, const CanvasArg* max_width, bool stroke, DrawRecords& out);
void draw_image(CanvasState& state, const CanvasContext& context, const CanvasArgs& args,
                DrawRecords& out);
// Makes `path` the newest entry of the clip, or a clip that hides
// everything when the clip budgets are passed.
void clip_path(CanvasState& state, CanvasPath path, uint8_t fill_rule);
void put_image_data(const CanvasArgs& args, DrawRecords& out);

// Applies a "c" operation's method to the canvas.
void call_method(CanvasState& state, const CanvasContext& context, uint8_t code,
                 const CanvasArgs& args, DrawRecords& out);

}  // namespace canvas
