#pragma once
// The state of one 2D canvas and the drawing records it produces.
//
// Every canvas element of a widget owns a CanvasState: its pixel size, the
// current drawing state with its save stack, the current path, the path
// objects and gradients that the scripts made, and a small colour cache.
// Nothing is rasterised here: drawing becomes CanvasDrawRecords that the
// client rasterises.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace canvas {

// Colours are packed with red in the lowest byte and alpha in the highest,
// so that in memory they read R, G, B, A; opaque black is 0xff000000.
inline constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Limits shared by the canvas operations.
inline constexpr int32_t kMaxSide = 8192;
inline constexpr int64_t kPixelBudget = 16777216;
inline constexpr size_t kMaxCachedColors = 256;

enum PathVerb : uint8_t { kMove = 0, kLine = 1, kQuad = 2, kCubic = 3, kClose = 4 };

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

// Six f64 a, b, c, d, e, f: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
using Transform = std::array<double, 6>;
inline constexpr Transform kIdentity = {1, 0, 0, 1, 0, 0};

// A path: one verb per segment and the x, y of its points in verb order.
struct CanvasPath {
    std::vector<uint8_t> verbs;
    std::vector<float> coords;
    Point start;              // first point of the current subpath
    Point current;            // the current point
    uint8_t open = 0;         // a subpath is open, so a close may follow
    uint8_t has_current = 0;  // the path has a current point
};

struct ClipEntry {
    std::vector<uint8_t> verbs;
    std::vector<float> coords;
    uint8_t fill_rule = 0;  // 0 nonzero, 1 evenodd
};
// Clip lists never change once made; states and records share them.
using ClipList = std::vector<ClipEntry>;
using SharedClip = std::shared_ptr<const ClipList>;

struct PaintStyle {
    uint32_t color = kOpaqueBlack;
    int32_t gradient = 0;  // 0 for a colour
    uint8_t kind = 0;      // 0 colour, 1 gradient
};

struct ColorStop {
    float offset = 0;
    uint32_t color = 0;
    bool operator==(const ColorStop&) const = default;
};

struct GradientDef {
    std::string kind;  // "linear", "radial", "conic"; others never resolve
    std::vector<float> params;
    std::vector<ColorStop> stops;  // sorted by offset, ties in arrival order
};

// The part of the state that save and restore copy.
struct DrawingState {
    Transform transform = kIdentity;
    float line_dash_offset = 0;
    float line_width = 1;
    int32_t line_cap = 0;   // butt, round, square
    int32_t line_join = 0;  // miter, round, bevel
    float miter_limit = 10;
    float global_alpha = 1;
    uint32_t shadow_color = 0;
    float shadow_blur = 0;
    float shadow_offset_x = 0;
    float shadow_offset_y = 0;
    SharedClip clip;
    uint32_t clip_size = 0;  // sum over the entries of (coordinates + 16)
    PaintStyle fill_style;
    PaintStyle stroke_style;
    std::string font = "10px sans-serif";
    std::vector<float> line_dash;
    uint8_t composite = 0;  // index into kCompositeOperations
    uint8_t text_baseline = 0;
    uint8_t text_align = 0;
    uint8_t image_smoothing = 1;
};

// The composite operation names in index order.
inline constexpr std::array<std::string_view, 26> kCompositeOperations = {"source-over",
                                                                          "source-in",
                                                                          "source-out",
                                                                          "source-atop",
                                                                          "destination-over",
                                                                          "destination-in",
                                                                          "destination-out",
                                                                          "destination-atop",
                                                                          "lighter",
                                                                          "copy",
                                                                          "xor",
                                                                          "multiply",
                                                                          "screen",
                                                                          "overlay",
                                                                          "darken",
                                                                          "lighten",
                                                                          "color-dodge",
                                                                          "color-burn",
                                                                          "hard-light",
                                                                          "soft-light",
                                                                          "difference",
                                                                          "exclusion",
                                                                          "hue",
                                                                          "saturation",
                                                                          "color",
                                                                          "luminosity"};

struct CachedColor {
    uint8_t ok = 0;
    uint32_t color = 0;
};

// Byte-keyed hashing with a key drawn per map.
struct SeededTextHash {
    SeededTextHash();
    size_t operator()(std::string_view text) const;
    using is_transparent = void;
    uint64_t seed;
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
using ColorCache = std::unordered_map<std::string, CachedColor, SeededTextHash, TextEqual>;

struct CanvasState {
    ColorCache color_cache;
    DrawingState drawing;
    uint32_t id = 0;  // the low 32 bits of the canvas element's node id
    int32_t width = 0;
    int32_t height = 0;
    std::map<int32_t, GradientDef> gradients;
    std::map<int32_t, CanvasPath> paths;
    uint32_t stored_path_coords = 0;  // coordinates held by `paths`
    uint32_t work_counter = 0;        // coordinates emitted by the running list
    CanvasPath path;                  // the current path, in canvas pixels
    std::vector<DrawingState> saved;
};

enum class RecordKind : uint8_t {
    Reset = 0,
    Fill = 1,
    Stroke = 2,
    Clear = 3,
    Text = 4,
    Image = 5,
    Pixels = 6
};

struct CanvasDrawRecord {
    std::vector<uint8_t> verbs;
    std::vector<float> coords;
    std::vector<ColorStop> stops;
    uint32_t color = kOpaqueBlack;
    std::array<float, 6> paint_geometry{};
    uint8_t paint_kind = 0;  // 0 solid, 1 linear, 2 radial, 3 conic
    std::vector<float> line_dash;
    std::string text;
    std::array<float, 6> transform{1, 0, 0, 1, 0, 0};
    float line_width = 1;
    uint32_t line_cap = 0;
    uint32_t line_join = 0;
    float miter_limit = 10;
    float line_dash_offset = 0;
    float global_alpha = 1;
    uint32_t shadow_color = 0;
    float shadow_blur = 0;
    float shadow_offset_x = 0;
    float shadow_offset_y = 0;
    SharedClip clip;
    uint32_t font_id = 0;
    float text_x = 0;
    float text_y = 0;  // the baseline already applied
    float text_scale = 1;
    float text_align_offset = 0;
    uint32_t image_resource = 0;
    int32_t source_canvas = 0;
    float sx = 0, sy = 0, sw = -1, sh = -1;  // sw = sh = -1: the whole source
    float dx = 0, dy = 0, dw = 0, dh = 0;
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    uint32_t pixels_width = 0;
    uint32_t pixels_height = 0;
    uint8_t fill_rule = 0;
    uint8_t stroke_text = 0;
    uint8_t image_smoothing = 1;
    RecordKind kind = RecordKind::Reset;
    uint8_t composite = 0;

    // A record of the kind that takes the transform, alpha, shadow, clip,
    // smoothing and composite operation from the drawing state.
    static CanvasDrawRecord make(const DrawingState& state, RecordKind kind);
};
using DrawRecords = std::vector<CanvasDrawRecord>;

// Pixels left to the canvas of the given id: the widget's budget minus the
// areas of its other canvases; may be negative.
struct PixelBudget {
    void* self = nullptr;
    int64_t (*left)(void* self, uint32_t id) = nullptr;
};

// A new canvas of size 0 by 0, then resized to the requested size.
CanvasState new_canvas(uint32_t id, int32_t width, int32_t height, const PixelBudget& budget);

// Clamps each side to 0..8192 and applies the size when its area fits the
// pixels left (at most 16777216); keeps the old size otherwise. Either way
// the drawing state, current path and save stack are reset and a reset
// record is appended.
void resize(CanvasState& state, const PixelBudget& budget, int32_t width, int32_t height,
            DrawRecords& out);

struct ResolvedPaint {
    std::vector<ColorStop> stops;
    uint32_t color = 0;
    std::array<float, 6> geometry{};
    uint8_t kind = 0;  // 0 plain colour, 1 linear, 2 radial, 3 conic
};

// A style as paint, or nothing for a gradient id that is not stored or a
// gradient kind that cannot be used.
std::optional<ResolvedPaint> resolve_paint(const PaintStyle& style,
                                           const std::map<int32_t, GradientDef>& gradients);

// The canvas's cache in front of the CSS colour parser; failures are cached
// too.
CachedColor cached_color(CanvasState& state, std::string_view text);

}  // namespace canvas
