#pragma once

// Box layout of a render tree: the layout call with its cache and the
// pass's step budget, block containers and their block-level content,
// replaced boxes, length resolution, measuring, and the layout pass with
// positioned placement and the overflow pass.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/svg_geometry/numbers.h"

namespace vireolay {

// One float recorded in a block formatting context, in context coordinates.
struct FloatBox {
    static constexpr float kNoRoom = -std::numeric_limits<float>::infinity();
    Rect box;  // margin box
    RenderItemId item;
    uint8_t side = 0;   // 1 left, 2 right
    uint8_t clear = 0;  // the element's clear
    uint32_t depth = 0;
    float width = 0;
    // How far down from its top the float keeps lines and other boxes
    // away: its margin box's height, or kNoRoom when that box has no area
    // (no width or no height), which needs no room beside it.
    float room = kNoRoom;
    // Where the float comes in the order of placement within its context:
    // the lists keep their floats ordered by their outer edges instead.
    uint32_t order = 0;
};

// Some of the floats of one side of a context, by their places in its
// list, in order: what a range over the list gives of them.
struct FloatsAt {
    const FloatBox* floats = nullptr;
    const uint32_t* first = nullptr;
    const uint32_t* last = nullptr;
    struct Iterator {
        const FloatBox* floats;
        const uint32_t* at;
        const FloatBox& operator*() const { return floats[*at]; }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {floats, first}; }
    Iterator end() const { return {floats, last}; }
};

// How far the block being laid out will move once the margins that
// collapse through its top are known (children.cpp).
struct CollapseFrame;

// The floats of one block formatting context. The origin is where the
// container being laid out sits in the context's coordinates.
struct FormattingContext {
    float origin_x = 0;
    float origin_y = 0;
    // How many floats were placed here, those removed since included: the
    // next float's `order`.
    uint32_t floats_placed = 0;
    // Whether a float with percentages in its side edges was placed here.
    bool percent_edged_floats = false;
    std::vector<FloatBox> left_floats;
    std::vector<FloatBox> right_floats;
    // The floats placed here that relative offsets move (their own and
    // those of the inline boxes around them, taken of their containing
    // blocks), given once the context is laid out; of a float placed again
    // the later entry counts.
    std::vector<std::pair<RenderItemId, Point>> float_offsets;
    // The last answers of the edge queries, in context coordinates: the
    // largest right edge of the left floats at `y`, the smallest left edge
    // of the right floats (`no_float` when none covers `y`).
    struct EdgeCache {
        float y = 0;
        float edge = 0;
        bool valid = false;
        bool no_float = false;
    };
    mutable EdgeCache left_edge_cache;
    mutable EdgeCache right_edge_cache;
    // What a float placed here needs of the floats before it, kept by the
    // float placement and dropped with the edge answers when the floats
    // change in any other way: the highest top of them all (none when not
    // known), and whether each list is known to be in the order of its
    // edges without exception (the left floats' right edges falling, the
    // right floats' left edges rising), so that a new float's place in it
    // may be found by halves.
    std::optional<float> highest_float_top;
    bool left_in_order = true;
    bool right_in_order = true;
    // The places in each list of the floats that reach below `floor`, in
    // order: all a float placed at `floor` or lower may meet. Kept by the
    // float placement as the other answers above.
    struct ReachingFloats {
        std::vector<uint32_t> left;
        std::vector<uint32_t> right;
        float floor = 0;
        bool known = false;
    };
    std::unique_ptr<ReachingFloats> reaching;
    // The in-flow block being laid out in this context, none for the root.
    const CollapseFrame* collapse_frame = nullptr;
    // The box whose layout made this context, none for one made elsewhere,
    // and whether that box is known to establish a formatting context (a
    // box laid out without a context handed down gets one all the same).
    std::optional<RenderItemId> root;
    bool root_establishes = false;

    // Whether a float is placed in this context on either side.
    bool has_floats() const { return !left_floats.empty() || !right_floats.empty(); }

    // Whether `id`, laid out in this context, establishes a formatting
    // context: answered from `root` where it can be, without looking at the
    // box's style again (a box laid out in another box's context does not).
    bool established_by(const Document& document, RenderItemId id) const;

    // Drops the cached edge answers of a side (1 left, 2 right, else both)
    // after its floats changed.
    void forget_edges(uint32_t side);

    // The lowest y, not above `y`, at which the item may start by its clear.
    float clear_position(const Document& document, RenderItemId id, float y) const;
    // Removes every float recorded inside the subtree of `id`.
    void remove_floats_within(const Document& document, RenderItemId id);
    // The content-box x where the left floats end and where the right ones
    // begin, at the container's `y`, in a container `width` wide.
    float left_edge_at(float y, float width) const;
    float right_edge_at(float y, float width) const;
    // Lays out the floated `item` of `container` at or below `y`, places it
    // against the floats already here and records it; returns its share of
    // the container's preferred and minimum widths (its margin box at its
    // min-content width). `recorded`, when given, takes the max-content
    // width recorded with it.
    LayoutResult layout_float(Document& document, const LayoutContext& context,
                              RenderItemId container, RenderItemId item,
                              const LayoutConstraints& constraints, float y,
                              float* recorded = nullptr);
};

struct PlacementRequest {
    float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    float x = 0, y = 0, width = 0, height = 0;
    float available_width = 0;
    // The float records the placement may look at (see float_scan_allowance).
    uint64_t scan_allowance = UINT64_MAX;
    // A float may not reach past the container's right edge beside another
    // float, whatever its width; a line or box that needs no width may.
    bool floated = false;
};

struct FloatPlacement {
    float top = 0;
    float left = 0;
    float available_width = 0;
    bool affected = false;
    bool moved_down = false;
    // The float records looked at, and whether the allowance ran out first
    // (the placement is then the request's own position).
    uint64_t scanned = 0;
    bool exhausted = false;
};

// The first position at or below the request where a left-aligned box fits
// between the context's floats.
FloatPlacement place_beside_floats(const FormattingContext& context,
                                   const PlacementRequest& request);
// The same over only the floats of each side given, which must hold every
// float of the context that the placement can meet.
FloatPlacement place_beside_floats(const FormattingContext& context,
                                   const PlacementRequest& request, const FloatsAt& left,
                                   const FloatsAt& right);

// Every position a placement tries looks at each float of the context, so
// that a page of many floats could keep a pass busy for minutes: the float
// records looked at are paid from the pass's step budget, one step for
// kFloatScansPerStep of them, and a placement stops when the budget is spent.
inline constexpr uint64_t kFloatScansPerStep = 256;

// The float records that the steps left to the pass of `tree` pay for
// (no bound when the pass has no step limit).
uint64_t float_scan_allowance(const RenderTree& tree);

// Charges what `placed` looked at to the pass of `tree`; a placement that ran
// out of its allowance, or a charge past the limit, stops the layout as a
// box past the budget does.
void charge_float_scans(RenderTree& tree, const FloatPlacement& placed);

// How the content of an inline-content container or a float is laid out;
// the inline and float layouts install themselves here. Without them such
// content takes no room.
struct ContentHooks {
    LayoutResult (*inline_content)(Document& document, const LayoutContext& context,
                                   RenderItemId container, const LayoutConstraints& constraints,
                                   FormattingContext& fc) = nullptr;
    LayoutResult (*layout_float)(Document& document, const LayoutContext& context,
                                 RenderItemId container, RenderItemId item,
                                 const LayoutConstraints& constraints, FormattingContext& fc,
                                 float y) = nullptr;
    // Flex and grid containers' content.
    LayoutResult (*flex_content)(Document& document, const LayoutContext& context,
                                 RenderItemId container, Point origin,
                                 const LayoutConstraints& constraints,
                                 FormattingContext& fc) = nullptr;
    LayoutResult (*grid_content)(Document& document, const LayoutContext& context,
                                 RenderItemId container, Point origin,
                                 const LayoutConstraints& constraints,
                                 FormattingContext& fc) = nullptr;
    // Table items: the table layout, given the grid taken out of the item.
    LayoutResult (*table)(Document& document, const LayoutContext& context, RenderItemId table,
                          CellGrid& grid, Point origin, const LayoutConstraints& constraints,
                          FormattingContext* fc) = nullptr;
};
ContentHooks& content_hooks();

// Whether rectangle `a` meets `b` (always, without `b`): overlapping by at
// least 1e-4 when `strict`, touching edges counting otherwise.
bool rects_intersect(const Rect& a, const std::optional<Rect>& b, bool strict);

// What drawing a text needs of the paint pass.
struct TextPaint {
    const DocumentContainer* container = nullptr;
    float device_pixel_ratio = 1;
};

namespace render_layout {
// A length as a SizeValue against `base`: percentages and calc() of kind
// 1, other units in px of kind 0; a keyword length leaves `out`.
void resolve_size(const Document& document, const LayoutContext& context, float base,
                  RenderItemId id, const CssLength& length, SizeValue& out);
}  // namespace render_layout

namespace render_layout {

bool is_cacheable(const Document& document, bool cache_enabled, RenderItemId id, bool has_context);
void resolve_edges(Document& document, RenderItemId id, float width_base);
// The part of the left and right margins (and paddings, with `paddings`)
// that resolve_edges gave the box which comes of percentages of its base.
// A container whose own width is still to be found takes such edges of its
// children as 0 in that width: they are resolved against the width found.
float percent_edges(const Document& document, RenderItemId id, bool paddings);
// An outer width of the box (its reported widths, or the width it was laid
// out at) with those percentages as 0: what it adds to such a container's
// widths. A border-box width of a length holds the paddings.
float without_percent_edges(const Document& document, RenderItemId id, float outer);
// The part of the left (or right) margin and padding so.
float percent_edges_of_side(const Document& document, RenderItemId id, bool left);
// Both of the box's reported widths so.
LayoutResult without_percent_edges(const Document& document, RenderItemId id,
                                   const LayoutResult& outer);
// What percentages of the margins and paddings of a box laid out under `c`
// are of.
inline float edge_base(const LayoutConstraints& c) {
    return c.edge_base < 0 ? c.width.value : c.edge_base;
}
// The top margin that resolve_edges gives the item against `width_base`,
// its edges left as they are.
float resolved_top_margin(const Document& document, RenderItemId id, float width_base);
void apply_relative_offset(Document& document, RenderItemId id, float width_base,
                           float height_base);
// How far `position: relative` with these insets moves a box; a height
// base below 0 is one that depends on the content.
Point relative_offset(const ElementStyle& style, float width_base, float height_base);
// The relative offsets of `from` and of the inline boxes around it.
Point inline_ancestors_offset(const Document& document, ElementId from, float width_base,
                              float height_base);
// How far the relative offsets move the block-level box `id`: its own and
// those of the inline boxes around it, which move what they hold.
Point offsets_in_flow(const Document& document, const Element& e, float width_base,
                      float height_base);
// Whether relative offsets may move the block-level box `e` at all.
inline bool moves_in_flow(const Document& document, const Element& e) {
    return e.style->position == position_value::kRelative ||
           (e.parent && document.at(*e.parent).style->display == display_value::kInline);
}
inline Point offset_in_flow(const Document& document, const Element& e, float width_base,
                            float height_base) {
    if (!moves_in_flow(document, e)) return {};
    return offsets_in_flow(document, e, width_base, height_base);
}
inline Point offset_in_flow(const Document& document, RenderItemId id, float width_base,
                            float height_base) {
    return offset_in_flow(document, render_tree::element_of(document, id), width_base, height_base);
}
// Resolves the auto left and right margins of an in-flow block-level box
// laid out in a line `w` wide: two centre it, a left one pushes it to the
// line's end, a right one takes what is left. Answers how far the box moves
// right.
inline float resolve_auto_margins(RenderItem& item, const ElementStyle& s, float w) {
    const float bbw = item.size.width + item.padding.left + item.padding.right + item.border.left +
                      item.border.right;
    const bool left_auto = s.margin_left.is_predefined;
    const bool right_auto = s.margin_right.is_predefined;
    if (left_auto && right_auto) {
        if (bbw < w) {
            item.margin.left = (w - bbw) * 0.5f;
            item.margin.right = (w - bbw) - item.margin.left;
        } else {
            item.margin.left = 0;
            item.margin.right = 0;
        }
        return item.margin.left;
    }
    if (left_auto) {
        item.margin.left = w - (bbw + item.margin.right);
        if (item.margin.left < -1e-4f) item.margin.left = 0;
        return item.margin.left;
    }
    if (right_auto) {
        item.margin.right = w - (bbw + item.margin.left);
        if (item.margin.right < -1e-4f) item.margin.right = 0;
    }
    return 0;
}
// Whether `item` is `ancestor` or lies inside its subtree.
bool item_within(const Document& document, RenderItemId item, RenderItemId ancestor);
// Moves the floats recorded inside the subtree of `id` by `by`.
void move_floats_within(Document& document, FormattingContext& fc, RenderItemId id, Point by);
// The height base of relative offsets inside a box laid out under `c`.
inline float height_base(const LayoutConstraints& c) {
    return c.height.is_auto() ? -1.0f : c.height.value;
}

// The one layout entry: lays the item out with its content-box origin
// relative to `origin`; returns (preferred, minimum) outer widths.
LayoutResult layout(Document& document, Point origin, const LayoutContext& context, RenderItemId id,
                    const LayoutConstraints& constraints, FormattingContext* fc, uint8_t mode);

LayoutConstraints resolve_sizes(const Document& document, const LayoutContext& context,
                                RenderItemId id, const LayoutConstraints& constraints);
LayoutResult layout_replaced(Document& document, Point origin, const LayoutContext& context,
                             RenderItemId id, const LayoutConstraints& constraints);
// Whether the item's width (horizontal) or height is auto and not given by
// an svg's width or height attribute either.
bool size_is_auto(const Document& document, RenderItemId id, bool horizontal);
// Whether the item is a replaced box of such an auto size: a size a
// container imposes there by stretching is the box's.
bool replaced_size_is_auto(const Document& document, RenderItemId id, bool horizontal);
LayoutResult layout_table(Document& document, Point origin, const LayoutContext& context,
                          RenderItemId id, const LayoutConstraints& constraints,
                          FormattingContext* fc);

// Measuring through the layout and measuring caches.
LayoutResult measure(Document& document, const LayoutContext& context, RenderItemId id,
                     const LayoutConstraints& constraints, FormattingContext* fc,
                     float* margin_box_height);
LayoutResult measure_with_text_shortcut(Document& document, const LayoutContext& context,
                                        RenderItemId id, const LayoutConstraints& constraints,
                                        FormattingContext* fc);

// The z-index of a positioned box: auto is 0, numbers are truncated toward
// zero and clamped to i32, calc() is taken against 0 (0 when not finite).
int32_t z_order(const ElementStyle& style);
bool z_index_less(const Document& document, RenderItemId a, RenderItemId b);

// Draws the text of one text item of `element` offset by (x, y): nothing
// for an undrawn collapsed space, a text without its parent's font or ink
// that cannot meet `clip`; each piece of a broken word in turn.
void draw_text(const Document& document, const TextPaint& paint, float x, float y,
               ElementId element, SurfaceHandle surface, const std::optional<Rect>& clip,
               RenderItemId id);

}  // namespace render_layout

// The natural size of a replaced element, a text or an ordinary element.
Size replaced_intrinsic_size(Document& document, float available_width,
                             const LayoutContext& context, ElementId element);

// The cached text-run id of a text element, created on first use.
uint64_t element_text_run(Document& document, ElementId element,
                          const DocumentContainer* container);

namespace render_layout {

LayoutResult layout_block(Document& document, Point origin, const LayoutContext& context,
                          RenderItemId id, const LayoutConstraints& constraints,
                          FormattingContext& fc, uint8_t mode);
// The inline content of a kind-3 container placed on line boxes.
LayoutResult layout_inline_content(Document& document, const LayoutContext& context,
                                   RenderItemId id, const LayoutConstraints& constraints,
                                   FormattingContext& fc);
LayoutResult layout_children(Document& document, const LayoutContext& context, RenderItemId id,
                             Point origin, bool skip_positioned,
                             const LayoutConstraints& constraints, FormattingContext& fc);
// Whether the top or bottom margin of `id`, laid out in `fc`, adjoins its
// first or last child's.
bool collapses_top_margin(const Document& document, RenderItemId id, const FormattingContext& fc);
bool collapses_bottom_margin(const Document& document, RenderItemId id,
                             const FormattingContext& fc);
void layout_positioned_child(Document& document, const LayoutContext& context, Point origin,
                             RenderItemId child, const LayoutConstraints& constraints,
                             FormattingContext& fc);

}  // namespace render_layout

namespace render_layout {

// (the subtree has absolutely or fixed positioned boxes, the item's no_cache)
struct Prepared {
    bool has_positioned = false;
    bool no_cache = false;
};
Prepared prepare_positioned(Document& document, RenderItemId id);
void place_positioned(Document& document, const LayoutContext& context, float viewport_width,
                      float viewport_height, RenderItemId id);
void place_positioned_box(Document& document, const LayoutContext& context, float viewport_width,
                          float viewport_height, RenderItemId containing_block, RenderItemId box);
void compute_overflow(Document& document, RenderItemId id, float ox, float oy, Size& extent);

struct PassResult {
    bool stopped = false;
    uint64_t steps = 0;
    // What the renderer reports for a pass that ran out of steps; empty
    // otherwise.
    std::string_view diagnostic() const { return stopped ? "Layout limit exceeded" : ""; }
};
// One layout pass against the container's viewport: the step budget, the
// cache generation, positioned lists, the root layout, the relayout queue,
// positioned placement and the overflow pass. `force_prepare` rebuilds the
// positioned lists even when the tree did not change.
PassResult layout_pass(Document& document, const LayoutContext& context,
                       bool force_prepare = false);

// The pass as the renderer drives it: the step limit from the document's
// node count (100000 + 50 per node), then layout_pass.
PassResult layout_document(Document& document, const LayoutContext& context);

// The viewport the container reports.
ViewportRect viewport(const Document& document, const LayoutContext& context);

}  // namespace render_layout

// Steps of a pass: the base and the charge per node.
inline constexpr uint64_t kLayoutStepBase = 100000;
inline constexpr uint64_t kLayoutStepsPerNode = 50;

}  // namespace vireolay
