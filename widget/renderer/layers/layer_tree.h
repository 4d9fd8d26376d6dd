#pragma once
// The page's layer tree: the parts of a widget that are moved, faded and
// redrawn apart from its main display list. Built once per frame from the
// shadow document and the render items, budgeted (at most 256 layers and
// 16777216 pixels of backing) and swapped into the page's layer state.
//
// The builder keeps its state in `PageState`, which the renderer holds. It
// reaches the shadow document directly and everything else of the renderer
// (the layout document, the animation plan, the layer sources) through
// `LayerHost`, a small table of operations.
//
// Renderer task only; nothing here has a lock.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "widget/document/bit_set.h"
#include "widget/document/display_list.h"
#include "widget/shadow/shadow_tree.h"

namespace layers {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One point of a motion track: the 2x3 matrix (x' = a x + c y + e,
// y' = b x + d y + f), the position inside the segment (0 to 1) and the
// opacity.
struct LayerSample {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;
    float t = 0;
    float opacity = 1;
};

struct Layer {
    double segment_start = 0;   // seconds of the frame clock
    double segment_length = 0;  // seconds; the period of a periodic track
    std::vector<LayerSample> samples;
    uint8_t periodic = 0;
    Rect rect;    // the node's box in widget coordinates, before any sample
    Rect bounds;  // the area the layer can cover
    Rect clip_rect;
    std::array<float, 8> clip_radii{};
    uint64_t layer_id = 0;
    uint64_t content_serial = 0;
    uint64_t content_hash = 0;
    int64_t parent = 0;  // nearest compositable animating ancestor; 0 for none
    Rect found_clip;
    std::vector<document::DisplayRecord> display_list;
    float raster_scale = 1;
    uint32_t paint_index = 0;
    std::map<std::string, std::string> motion_snapshot;
    uint8_t has_clip = 0;
    uint8_t hot_node = 0;
    uint8_t background = 0;
    uint8_t hot_svg = 0;
    uint8_t canvas = 0;
    uint8_t had_clip = 0;
};

struct LayerTree {
    std::map<int64_t, Layer> layers;    // by node id
    std::unordered_set<int64_t> nodes;  // the node ids that have a layer
};

// A reference to one render item: its slot and the generation it was made
// with.
struct BoxRef {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(const BoxRef&, const BoxRef&) = default;
};

inline constexpr size_t kMaxHotIds = 256;
inline constexpr size_t kMaxLayers = 256;
inline constexpr double kMaxBackingArea = 16777216.0;
inline constexpr double kBackingMargin = 96.0;
inline constexpr uint32_t kMaxNestingDepth = 64;

struct LayerListEntry {
    double segment_start = 0;
    double segment_length = 0;
    std::vector<LayerSample> samples;
    uint8_t periodic = 0;
    int64_t node = 0;
    Rect rect;  // the area the content covers, in widget coordinates
    uint64_t content_hash = 0;
    Rect clip_rect;
    std::array<float, 8> clip_radii{};
    uint64_t content_serial = 0;
    int64_t parent = 0;
    std::vector<document::DisplayRecord> display_list;
    float raster_scale = 1;
    uint8_t has_clip = 0;
};

// The list's fields of the renderer's page state.
struct LayerListState {
    std::vector<LayerListEntry> layer_list;
    uint64_t layer_list_version = 0;
    bool layer_list_stale = false;
    uint64_t list_layout_generation = 0;
    std::set<int64_t> changed_nodes;  // patched since the last build
    // Canvases drawn to since the last composition, by canvas id: the
    // layer list repaints what shows them, composition damages them.
    std::set<int32_t> dirty_canvases;
};

struct PaintBoxEntry {
    Rect rect;  // the element rectangle clipped by its clipping ancestors
    uint8_t hidden = 0;
};

struct BoxRefHash {
    size_t operator()(const BoxRef& b) const {
        return (static_cast<size_t>(b.index) << 1) ^ b.generation;
    }
};

// The page's cache of painted boxes, rebuilt when the paint-order key moves.
struct OverlapCache {
    std::vector<PaintBoxEntry> paint_boxes;
    std::unordered_map<BoxRef, uint32_t, BoxRefHash> paint_box_index;
    std::optional<std::array<uint64_t, 3>> paint_boxes_key;
};

// The layer fields of the renderer's page state.
struct PageState {
    bool layers_enabled = false;
    bool layer_fast_path = false;
    bool needs_redraw = false;
    double layer_deadline = std::numeric_limits<double>::infinity();
    uint64_t plan_hash = 0;  // 0 forces the next build
    uint64_t layer_serial = 0;
    LayerTree tree;
    std::set<int64_t> hot_nodes;
    std::set<int64_t> hot_svg_roots;
    std::set<int64_t> hot_canvases;
    std::vector<BoxRef> paint_order;
    std::optional<std::array<uint64_t, 3>> paint_order_key;
    // Consecutive-batch counts of the svg roots the last batch touched.
    std::unordered_map<int64_t, uint32_t> hot_svg_counts;
    // Draw notifications received per canvas id.
    std::unordered_map<uint32_t, uint64_t> canvas_draw_counts;
    LayerListState list;
    OverlapCache overlap;
};

// The outcome of planning the animations for one build.
struct LayerPlan {
    uint64_t hash = 0;
    double deadline = std::numeric_limits<double>::infinity();
};

// What one build collected before the tree is built.
struct LayerCandidates {
    bool animated = false;    // some animated-layer candidate
    bool background = false;  // some background-position entry
};

// The sources of layers, in the order the builder asks them.
enum class LayerSource : uint8_t { Animated, Background, HotNode, HotSvg, Canvas, Overlap };

// What the builder reaches of the renderer.
class LayerHost {
  public:
    virtual ~LayerHost() = default;

    // Whether the shadow document is stopped, has a stop recorded or has
    // exceeded the paint limit.
    virtual bool halted() const = 0;
    virtual bool listens(std::string_view event_type) const = 0;

    // The animation plan: its hash (0 never skips a build) and the earliest
    // time the tree must be built again.
    virtual LayerPlan plan(PageState& page, double now, bool listens_iteration) = 0;
    virtual LayerCandidates collect(PageState& page, double now) = 0;
    // The layers of one source; `so_far` is the new tree as built until
    // now. A node that already has a layer is skipped by the builder.
    virtual std::vector<std::pair<int64_t, Layer>> layers_of(LayerSource source, PageState& page,
                                                             const std::map<int64_t, Layer>& so_far,
                                                             double now) = 0;
    // Whether the node is animated only in compositable properties.
    virtual bool compositable_animating(int64_t node_id) const = 0;

    // The layout document.
    virtual bool document_loaded() const = 0;
    // The two values of the layout state and the document's paint epoch.
    virtual std::array<uint64_t, 3> paint_order_key() const = 0;
    // Paints the whole document once with recording on and answers the
    // boxes in the order they were painted.
    virtual std::vector<BoxRef> record_paint_order() = 0;
    virtual std::optional<uint32_t> element_of(int64_t node_id) const = 0;
    // The element's first render item when it is live.
    virtual std::optional<BoxRef> first_live_box(uint32_t element) const = 0;
    // Whether a box painted after the element's first box overlaps `bounds`
    // while lying neither inside the element nor inside a marked element.
    virtual bool overlapped(uint32_t element, const Rect& bounds, const document::BitSet& marked,
                            const std::vector<BoxRef>& paint_order) const = 0;
    virtual double device_pixel_ratio() const = 0;
};

// Builds, budgets and swaps the page's tree; `now` is the frame time in
// seconds.
void build_layer_tree(PageState& page, const shadow::ShadowTree& shadow, LayerHost& host,
                      double now);

// The backing area of a layer at the device pixel ratio.
double backing_area(const Layer& layer, double device_pixel_ratio);

// Takes the stored layer's track over: its samples, segment, periodic flag
// and content serial.
void take_track(Layer& layer, const Layer& stored);

// A one-sample layer's track: the stored layer's when there is one to keep
// (the client keeps its content), else `sample` alone from `now` with fresh
// content.
void keep_or_start_one_sample(PageState& page, Layer& layer, const Layer* kept,
                              const LayerSample& sample, double now);

// The overlap of two rectangles, sizes floored at 0.
Rect intersect(const Rect& a, const Rect& b);

// The rectangle's four corners through the sample's matrix, as their
// bounding box.
Rect transform_bounds(const Rect& rect, const LayerSample& sample);

}  // namespace layers
