#pragma once
// Display records: the plain values that every drawing operation of the
// document container appends to its display list, with their fixed
// defaults (the wire codec sends only what differs from them), their two
// shared payloads (path shapes and filter chains), and the display state
// that the drawing operations share: the list, the clip stack, the kept
// clip stacks, the transform stack and the replay cache of recorded
// subtrees.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "vireolay/document/paint_records.h"

namespace document {

using vireolay::CornerRadii;
using vireolay::Rect;

// Straight (not premultiplied) alpha.
struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline Rgba rgba_of(vireolay::WebColor c) {
    return Rgba{c.red, c.green, c.blue, c.alpha};
}

// x' = a·x + c·y + e, y' = b·x + d·y + f.
using Matrix = std::array<float, 6>;
inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

struct GradientStop {
    float offset = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

inline GradientStop stop_of(const vireolay::GradientStopArg& s) {
    return GradientStop{s.offset, s.color.red, s.color.green, s.color.blue, s.color.alpha};
}

namespace path_verb {
inline constexpr uint8_t kMove = 0, kLine = 1, kCubic = 3, kClose = 4;
}

// A dotted or dashed pattern fitted to a border side.
struct DashPattern {
    float dash = 0;
    float gap = 0;
    uint8_t solid = 1;  // drawn as one solid stroke
    uint8_t round = 0;  // round caps: zero-length dashes become dots
    friend bool operator==(const DashPattern&, const DashPattern&) = default;
};

// The payload of Shape records and of clips to a path. Immutable once a
// record refers to it.
struct PathShape {
    std::vector<uint8_t> verbs;
    std::vector<float> points;  // x, y pairs in the order the verbs take them
    std::vector<GradientStop> fill_stops;
    std::vector<float> dash;  // dash and gap lengths, alternating
    std::vector<GradientStop> stroke_stops;
    Rgba fill_color;
    uint32_t fill_paint = 0;  // the SVG paint-server kind; 0 the solid colour
    std::array<float, 7> fill_geometry{};
    Rgba stroke_color;
    float stroke_width = 1;
    uint32_t line_cap = 0;  // 1 round
    uint32_t line_join = 0;
    float miter_limit = 4;
    float dash_offset = 0;
    uint32_t stroke_paint = 0;
    std::array<float, 7> stroke_geometry{};
    uint8_t fill = 0;
    uint8_t fill_rule = 0;
    uint8_t stroke = 0;

    // A shape of the defaults above that owns copies of the verbs and
    // points.
    static PathShape from_path(std::span<const uint8_t> verbs, std::span<const float> points);
    // Round caps when the pattern says so; its dash and gap unless it is
    // solid.
    void set_dash(const DashPattern& pattern);
    friend bool operator==(const PathShape&, const PathShape&) = default;
};

// One function of a filter chain; the function numbers are the layout
// engine's: 1 to 8 take one amount, 9 is a drop shadow, any other a blur.
struct FilterStep {
    float amount = 0;  // a drop shadow's and a blur's radius
    float dx = 0;
    float dy = 0;
    Rgba color;  // a drop shadow's; opaque black otherwise
    uint8_t function = 0;
    uint8_t alpha = 255;  // color.a
    friend bool operator==(const FilterStep&, const FilterStep&) = default;
};

using FilterChain = std::vector<FilterStep>;
using ShapeHandle = std::shared_ptr<const PathShape>;
using FilterChainHandle = std::shared_ptr<const FilterChain>;

enum class DisplayRecordKind : uint8_t {
    FillRect = 0,
    StrokeRoundRect = 1,
    FillEllipse = 2,
    StrokeEllipse = 3,
    Text = 4,
    Image = 5,
    LinearGradient = 6,
    RadialGradient = 7,
    ConicGradient = 8,
    PushClip = 9,
    PopClip = 10,
    Shape = 11,
    PushTransform = 12,
    PopTransform = 13,
    BoxShadow = 14,
    PushFilter = 15,
    PopFilter = 16,
    BackdropFilter = 17,
};
inline constexpr uint8_t kRecordKindCount = 18;

// One display record. Which fields matter depends on the kind; the rest
// keep the defaults. A copy copies the text and the stops and shares the
// shape and the filter chain.
struct DisplayRecord {
    CornerRadii radii;
    Rect rect;
    Rect clip;  // applies to this record alone when `clipped` is 1
    Matrix transform = kIdentity;
    uint64_t tag = 0;
    Rgba color;
    float line_width = 0;
    uint32_t font = 0;
    float value0 = 0;  // Text: the pen x
    float value1 = 0;  // Text: the baseline y
    uint32_t image_id = 0;
    uint32_t canvas_id = 0;
    std::array<float, 4> geometry{};
    ShapeHandle shape;
    FilterChainHandle filters;
    float opacity = 1;
    std::string text;
    std::vector<GradientStop> stops;
    DisplayRecordKind kind = DisplayRecordKind::FillRect;
    uint8_t clipped = 0;
    uint8_t hidden = 0;
    uint8_t inset = 0;

    explicit DisplayRecord(DisplayRecordKind k = DisplayRecordKind::FillRect) : kind(k) {}
};

DisplayRecord clone_record(const DisplayRecord& record);
// One copy of each, into an array sized exactly for the run.
std::vector<DisplayRecord> clone_records(std::span<const DisplayRecord> records);

struct ReplayEntry {
    uint64_t key = 0;
    uint64_t last_use = 0;
    std::vector<DisplayRecord> records;
    float origin_x = 0;
    float origin_y = 0;
};

// The replay cache's bounds.
inline constexpr size_t kReplayMaxEntries = 128;
inline constexpr size_t kReplayMaxRun = 12500;
inline constexpr uint32_t kReplayMaxTotal = 50000;

struct DisplayState {
    std::vector<DisplayRecord> list;
    std::vector<DisplayRecord> clip_stack;  // a copy of every open PushClip, oldest first
    std::vector<std::vector<DisplayRecord>> kept_clip_stacks;  // newest last
    std::vector<Matrix> transform_stack;                       // composed matrices, outermost first
    std::unordered_map<uint64_t, ReplayEntry> replay_cache;
    uint64_t use_counter = 0;
    uint32_t cached_record_total = 0;

    // The whole list, leaving an empty one behind.
    std::vector<DisplayRecord> take_list();
};

}  // namespace document
