#pragma once

// Layout boxes: the render-item record with its geometry and caches, the
// ids that name items in their arena, the constraints every layout call
// receives, and the table data of table items. The arena lives in the
// document (RenderTree); the operations here need nothing else of it.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vireolay/base/chunked_store.h"
#include "vireolay/base/invariant.h"
#include "vireolay/css_length/css_length.h"

namespace vireolay {

using ElementId = uint32_t;

// A slot index with the generation the slot had when the id was made; an
// id whose slot was vacated since is stale.
struct RenderItemId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(const RenderItemId&, const RenderItemId&) = default;
};

enum class BoxKind : uint8_t {
    None = 0,
    Block = 1,          // block container before initialisation
    BlockChildren = 2,  // block container holding block-level children
    InlineContent = 3,  // block container holding inline content
    Inline = 4,
    Text = 5,
    Replaced = 6,
    Table = 7,
    TablePart = 8,
    TableRow = 9,
    Flex = 10,
    Grid = 11,
};

// A size as layout carries it.
struct SizeValue {
    enum Kind : uint8_t { kLength = 0, kPercent = 1, kAuto = 2, kNone = 3 };
    float value = 0;
    uint8_t kind = kLength;
    bool is_auto() const { return kind == kAuto; }
    bool is_none() const { return kind == kNone; }
};

// Bits of LayoutConstraints::flags.
namespace layout_flags {
inline constexpr uint32_t kWidthImposed = 1;
inline constexpr uint32_t kHeightImposed = 2;
inline constexpr uint32_t kMeasuring = 4;
inline constexpr uint32_t kIgnoreWidthLimits = 8;
}  // namespace layout_flags

struct LayoutConstraints {
    uint32_t depth = 0;
    uint32_t flags = 0;
    SizeValue width;
    SizeValue content_width{0, SizeValue::kAuto};
    SizeValue min_width{0, SizeValue::kNone};
    SizeValue max_width{0, SizeValue::kNone};
    SizeValue height;
    SizeValue min_height{0, SizeValue::kNone};
    SizeValue max_height{0, SizeValue::kNone};
    // What percentages of the box's margins and paddings are of; below 0,
    // `width` (a flex item's is its container's content width, whatever
    // width the item is given).
    float edge_base = -1;
};

// The pair every layout call returns: preferred and minimum outer widths.
struct LayoutResult {
    float preferred = 0;
    float minimum = 0;
};

struct LayoutCacheEntry {
    LayoutConstraints constraints{0,
                                  0,
                                  {0, SizeValue::kAuto},
                                  {0, SizeValue::kAuto},
                                  {0, SizeValue::kNone},
                                  {0, SizeValue::kNone},
                                  {0, SizeValue::kAuto},
                                  {0, SizeValue::kNone},
                                  {0, SizeValue::kNone}};
    LayoutResult result;
    float margin_box_height = 0;
    uint8_t mode = 0;
    bool valid = false;
};

// Whether the entry answers a call with these constraints and mode: kinds
// equal, values and edge bases within 1e-4, depth and flags equal.
bool layout_cache_matches(const LayoutCacheEntry& entry, const LayoutConstraints& constraints,
                          uint8_t mode);

struct Edges {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

struct Point {
    float x = 0;
    float y = 0;
};

struct Size {
    float width = 0;
    float height = 0;
};

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct BoxGeometry {
    Point pos;
    Size size;
    Edges margin;
    Edges padding;
    Edges border;
    float negative_top = 0, negative_bottom = 0;
};

// Table structure: one grid per table item.
struct GridCell {
    bool present = false;
    RenderItemId item;
    int32_t colspan = 1;
    int32_t rowspan = 1;
    float min_width = 0;
    float max_width = 0;
    float baseline = 0;  // from the border-box top, before alignment moved the content
    Edges borders;
    // Under collapsed borders, the sides (mask bits 1 left, 2 top, 4 right,
    // 8 bottom) where a row, row group, column or column group won the edge
    // and this cell paints that box's border, with the box's element.
    uint8_t box_won = 0;
    std::array<ElementId, 4> box_winner{};
};

struct GridColumn {
    CssLength css_width;        // auto unless a col or a single-span cell declares a width
    CssLength col_width;        // of the col or colgroup over the column; auto when none
    ElementId col_element = 0;  // the element that declares col_width
    float min_width = 0;
    float max_width = 0;
    float width = 0;
    // The col and column-group elements over the column, whose borders meet
    // the cells' under collapsed borders; whether the column starts or ends
    // its group.
    std::optional<ElementId> column_element;
    std::optional<ElementId> group_element;
    bool group_start = false;
    bool group_end = false;
    float left = 0;
    float right = 0;
};

struct GridRow {
    RenderItemId item;
    CssLength css_height;
    float height = 0;
    float top = 0;
    float bottom = 0;
    float min_height = 0;
};

struct CellGrid {
    std::vector<std::vector<GridCell>> cells;
    std::vector<GridColumn> columns;
    std::vector<GridRow> rows;
    std::vector<RenderItemId> captions;
    int32_t row_count = 0;
    int32_t column_count = 0;
    float top_captions_height = 0;
    // What the cells' percentages of padding are of: the table's content
    // width once its columns are known, 0 while the automatic layout
    // measures them; below 0 before the table's first layout.
    float cell_percent_base = -1;
};

struct TableBoxData {
    std::optional<CellGrid> grid;
    float spacing_x = 0;
    float spacing_y = 0;
};

// The record of a text item: the pieces its text was broken into.
struct TextItemRecord {
    std::vector<RenderItemId> fragments;
    std::string override_text;
    int32_t visible_length = -1;
    bool use_override_text = false;
    // The line breaks at the soft hyphen that ends the text: a hyphen is
    // drawn after it, and its width counts in the item's.
    bool hyphen = false;
};

// One line of a retained inline layout, as the baseline and extent
// queries read it.
struct LineRecord {
    float top = 0;
    float left = 0;
    float right = 0;
    float width = 0;
    float height = 0;
    float baseline = 0;  // distance from the line's bottom to its baseline
    std::vector<RenderItemId> items;
};

// The retained inline layout of an inline-content container.
struct LineLayout {
    std::vector<LineRecord> lines;
    std::vector<RenderItemId> items;  // items refitted to their fragments after a move
    float content_width = 0;
    float preferred_width = 0;
    float minimum_width = 0;
    float vertical_shift = 0;  // the move a table cell's vertical-align gave its lines
    // `text-overflow: ellipsis` was in force; where the ellipsis of each
    // line cut short goes (x, top, width of the ellipsis, height).
    bool ellipsis = false;
    std::vector<Rect> ellipses;
};

// One flex line as the baseline queries read it.
struct FlexLine {
    std::vector<RenderItemId> items;
    float cross_offset = 0;
    float cross_size = 0;
    std::optional<float> first_baseline;
    std::optional<float> last_baseline;
    bool baseline_from_end = false;
};

// The grid area an absolutely positioned child of a grid container names
// by its grid-placement, in the grid's content box; an edge at infinity is
// the grid's padding edge on that side.
struct GridArea {
    RenderItemId item;  // the child
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct ScrollState {
    Rect client;
    float content_width = 0;
    float content_height = 0;
    float scroll_x = 0;
    float scroll_y = 0;
};

struct PaintBounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    bool unbounded = false;
};

struct RenderItem {
    Edges margin;
    // The most negative of the margins joined into margin.top and
    // margin.bottom by collapsing with the children's (the box's own when
    // nothing joined); the largest positive one is the margin less it.
    float negative_top = 0, negative_bottom = 0;
    Edges padding;
    Edges border;
    Point pos;  // content-box origin, relative to the parent's content-box origin
    Size size;  // content-box size
    BoxGeometry cached_box;
    uint64_t layout_generation = 0;
    Point cached_origin;
    // Small, so that `relative_dy` fits beside them.
    uint8_t measure_cache_next = 0;  // 0 or 1
    int8_t size_independent = -1;    // -1 not known yet, else 0 or 1
    // Whether a left or right margin or padding is taken of a width (a
    // percentage or a calc()), as found when the edges were last resolved.
    bool percent_side_edges = false;
    // How far relative offsets moved `pos` down (the box's own and, for a
    // block inside inline boxes, theirs). Baselines leave it out: a
    // relative offset moves the box, not the lines around it.
    float relative_dy = 0;
    LayoutCacheEntry measure_cache[2];
    LayoutCacheEntry layout_cache;
    bool needs_layout = true;
    bool queued = false;
    bool no_cache = true;
    // Whether `baseline_child` gives the grid's baseline by its last one
    // (it takes part in last-baseline alignment along the first row).
    bool baseline_child_last = false;
    ElementId element = 0;
    std::optional<TableBoxData> table_state;
    // How far vertical alignment moved the item: for a table cell's
    // content, the move the cell's vertical-align gave it; for a text or an
    // inline box on a line, how far its baseline lies below the line's own,
    // relative offsets included (the last line's for a box on several).
    float vertical_align_shift = 0;
    // A grid's item that gives its baseline, as one more than its index in
    // `children` (set by the grid layout; 0 without items, which keeps a new
    // item all zeros).
    uint32_t baseline_child = 0;
    std::optional<TextItemRecord> fragments;
    std::optional<LineLayout> line_layout;
    std::optional<std::vector<FlexLine>> flex_lines;
    uint32_t ref_count = 0;
    uint32_t bounds_generation = 0;
    PaintBounds bounds[2];
    std::vector<RenderItemId> children;
    std::vector<RenderItemId> positioned;
    std::vector<Rect> line_fragments;
    std::optional<ScrollState> scroll;
    std::optional<RenderItemId> parent;
    uint8_t collapsed_border_mask = 0;
    // The border widths are the halves of collapsed borders that the table
    // layout resolved: they are not read again from the style.
    bool collapsed_edges = false;
    BoxKind box_kind = BoxKind::None;
    bool collapsed = false;
    uint8_t cell_borders_by_table = 0;
    // The grid's item that gives its last baseline, counted from the end of
    // `children` (1 for the last child; 0 without one, or past what this
    // holds), and whether it gives it by its first baseline (aligned so
    // along the last row). Kept small to stay in the item's tail.
    bool last_baseline_child_first = false;
    uint16_t last_baseline_child = 0;

    // The margin box, relative to the parent's content-box origin.
    Rect margin_box() const;
    Rect border_box() const;
    float margin_box_width() const;
    float margin_box_height() const;
};

// What a text element keeps for measuring and drawing: the copy of its
// text that is measured and drawn instead of the text when
// `use_display_text` is set (transformed, a collapsed space, a tab's four
// spaces, an empty line feed), its width with the parent's font height,
// the font and text the width and the cached text run (0 = none yet) were
// made from, and whether collapsed spaces are drawn.
struct TextMeasure {
    float width = 0;
    float height = 0;
    uint64_t run = 0;
    uint8_t dirty = 1;
    uint64_t font = 0;
    // -3 the text itself, -2 a collapsed space, else the text-transform value
    int32_t run_key = -3;
    bool use_display_text = false;
    uint8_t draw_spaces = 1;
    std::string display_text;
};

struct RenderSlot {
    uint8_t tag = 0;  // 1 occupied, 0 vacant
    uint32_t generation = 0;
    RenderItem item;
};

// The slots of a render-item arena, in chunks of 32 slots that never move:
// growing the arena neither copies it nor holds it twice, and no more than
// one chunk's room stands empty. A slot is made when it is added.
using RenderSlots = ChunkedStore<RenderSlot, 5>;

// The render-item arena and the state of the layout passes; one per
// document.
struct RenderTree {
    RenderSlots slots;
    std::vector<uint32_t> free_slots;  // vacant indices, most recently freed last
    std::optional<RenderItemId> root_item;
    // Items of table displays and anonymous table boxes; each holds a reference.
    std::vector<RenderItemId> tabular_items;
    int32_t grid_slots_used = 0;
    bool grid_limit_reported = false;
    // The cell being laid out again at its row's height, if any: what
    // percentages of heights inside it are of.
    std::optional<RenderItemId> cell_at_row_height;
    // The grid areas of the grids' absolutely positioned children by their
    // slots (an area is its child's while the ids match), set by the grid
    // layout; the containing block of a child its grid holds.
    std::unordered_map<uint32_t, GridArea> grid_areas;

    // Invalidation.
    std::set<ElementId> changed_elements;
    std::vector<RenderItemId> marked_items;
    std::vector<RenderItemId> relayout_queue;

    // The two change counters of the tree (the render tree's rebuilds and the
    // document's edits) and their values at the last preparation.
    uint64_t tree_changes = 0;
    uint64_t edit_changes = 0;
    uint64_t prepared_tree_changes = 0;
    uint64_t prepared_edit_changes = 0;
    uint8_t edited = 0;

    // The layout pass.
    uint64_t layout_generation = 0;
    Rect saved_viewport;
    uint64_t step_limit = 0;
    uint64_t step_count = 0;
    bool layout_stopped = false;
    uint32_t pass_number = 0;
    bool has_positioned = false;
    // Some positioned box is held by a box that is neither positioned nor
    // transformed (a size, layout or paint container), so no z-index pass of
    // its holder's own paints it.
    bool contained_positioned = false;
    // Some positioned box is held by a box that is not positioned (a
    // transformed box, or a layout or paint container), so placement looks
    // through the tree for the boxes that hold positioned boxes.
    bool static_holders = false;
    // Some block-level box was lifted out of the inline boxes around it
    // (they were split around it), so painting looks for the boxes it goes
    // with.
    bool lifted_blocks = false;
    bool laid_out = false;
    std::vector<Rect> fixed_boxes;
    Size content_extent;
    uint64_t cache_hits = 0;
    uint64_t cache_misses = 0;
    uint64_t cache_mismatches = 0;
};

namespace render_arena {

// Inline: the layout passes read items through these on every step.
inline bool is_live(const RenderTree& tree, RenderItemId id) {
    return id.index < tree.slots.size() && tree.slots[id.index].tag == 1 &&
           tree.slots[id.index].generation == id.generation;
}
// The item of a live id; a stale id stops the process ("a live render item").
inline RenderItem& get(RenderTree& tree, RenderItemId id) {
    if (!is_live(tree, id)) [[unlikely]]
        invariant_failed("a live render item");
    return tree.slots[id.index].item;
}
inline const RenderItem& get(const RenderTree& tree, RenderItemId id) {
    if (!is_live(tree, id)) [[unlikely]]
        invariant_failed("a live render item");
    return tree.slots[id.index].item;
}
// The parent of a live item, while the parent's slot still holds the item
// it was linked to; none otherwise. A stale id stops the process.
std::optional<RenderItemId> parent(const RenderTree& tree, RenderItemId id);
// Places a new item: the most recently vacated slot first (keeping its
// generation), else a new slot of generation 0.
RenderItemId place(RenderTree& tree, RenderItem&& item);
// Places a default item as `place` does, built where it stays: a reused
// slot is emptied, a new one is made so.
RenderItemId place_default(RenderTree& tree);
// Marks the slot vacant and bumps its generation; the index joins the
// free list. The slot keeps its contents until it is reused.
void vacate(RenderTree& tree, uint32_t index);
// Adds one reference, saturating at the largest count.
void retain(RenderTree& tree, RenderItemId id);

}  // namespace render_arena

// Advances a pass number by one, skipping 0.
inline void advance_pass_number(RenderTree& tree) {
    ++tree.pass_number;
    if (tree.pass_number == 0) tree.pass_number = 1;
}

}  // namespace vireolay
