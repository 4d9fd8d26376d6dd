// Table layout: collapsed borders, column and row positions, cells at their
// widths, row spans, row heights, vertical alignment and captions.

#include "vireolay/render_layout/table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/sort/stable_sort.h"
#include "vireolay/base/invariant.h"
#include "vireolay/render_layout/item_edges.h"
#include "vireolay/render_tree/table_grid.h"

namespace vireolay {
namespace {

using namespace display_value;
using render_layout::constraints_with_width;

constexpr float kEps = 1e-4f;
constexpr float kLimit = 33554432.0f;
constexpr float kMaxCellHeight = 1048576.0f;

// Keyword indexes of the table properties.
constexpr uint32_t kCollapse = 0;
constexpr uint32_t kFixedLayout = 1;
constexpr uint32_t kCaptionBottom = 1;
constexpr uint32_t kAlignTop = 3;
constexpr uint32_t kAlignMiddle = 5;
constexpr uint32_t kAlignBottom = 6;
constexpr uint32_t kStyleNone = 0;
constexpr uint32_t kStyleHidden = 1;

bool exceeds(float a, float b) {
    return a >= b + kEps;
}
bool near(float a, float b) {
    return std::fabs(a - b) < kEps;
}
void tolerant_max(float& value, float candidate) {
    if (exceeds(candidate, value)) value = candidate;
}
// The smaller of the two, the second only when smaller by the tolerance.
float tolerant_min(float a, float b) {
    return b <= a - kEps ? b : a;
}

// Places the tracks of one axis one after another with a gap around each.
template <class Track>
void position_tracks(std::vector<Track>& tracks, float gap, float Track::*start, float Track::*end,
                     float Track::*size) {
    float at = gap;
    for (Track& t : tracks) {
        t.*start = at;
        t.*end = at + t.*size;
        at = t.*end + gap;
    }
}

float vertical_extras(const RenderItem& i) {
    return i.margin.top + i.margin.bottom + i.padding.top + i.padding.bottom + i.border.top +
           i.border.bottom;
}
float horizontal_extras(const RenderItem& i) {
    return i.margin.left + i.margin.right + i.padding.left + i.padding.right + i.border.left +
           i.border.right;
}

bool out_of_flow(const ElementStyle& s) {
    return s.position == position_value::kAbsolute || s.position == position_value::kFixed;
}

uint32_t priority(uint32_t style) {
    switch (style) {
        case 5:
            return 8;  // double
        case 4:
            return 7;  // solid
        case 3:
            return 6;  // dashed
        case 2:
            return 5;  // dotted
        case 7:
            return 4;  // ridge
        case 9:
            return 3;  // outset
        case 6:
            return 2;  // groove
        case 8:
            return 1;  // inset
        default:
            return 0;
    }
}

struct Side {
    float width = 0;
    uint32_t style = kStyleNone;
};

Side side_of(const ElementStyle& s, int side) {
    switch (side) {
        case 0:
            return {css_length::value_against(s.border_left_width, 0), s.border_left_style};
        case 1:
            return {css_length::value_against(s.border_top_width, 0), s.border_top_style};
        case 2:
            return {css_length::value_against(s.border_right_width, 0), s.border_right_style};
        default:
            return {css_length::value_against(s.border_bottom_width, 0), s.border_bottom_style};
    }
}

// Whether `b` beats `a` where two borders meet: hidden beats everything,
// then the wider (none counts as 0), then the style of higher priority;
// otherwise `a`, the one named first, stays.
bool beats(const Side& a, const Side& b) {
    if (a.style == kStyleHidden) return false;
    if (b.style == kStyleHidden) return true;
    const float wa = a.style == kStyleNone ? 0 : a.width;
    const float wb = b.style == kStyleNone ? 0 : b.width;
    if (!near(wa, wb)) return wb > wa;
    return priority(b.style) > priority(a.style);
}

enum SideIndex { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
constexpr uint8_t kMaskBit[4] = {1, 2, 4, 8};

// A declared height in px with calc() against 0, or 0.
float height_px(const Document& document, const LayoutContext& context, ElementId element,
                const CssLength& l) {
    if (l.is_predefined || l.unit == css_unit::kPercent) return 0;
    float v = css_length::to_px(px_context(document, context, element), l, 0);
    if (!std::isfinite(v)) v = 0;
    return v;
}

// The floats of a cell's inline content, its own or inside its inline
// boxes: they stand beside its lines and move with them. With `positioned`,
// its absolutely positioned boxes too: they stand where the flow put them,
// their static position, and that moves with the lines as well.
std::vector<RenderItemId> inline_floats(const Document& document, RenderItemId id,
                                        bool positioned = false) {
    std::vector<RenderItemId> floats;
    std::vector<RenderItemId> boxes = render_arena::get(document.render, id).children;
    while (!boxes.empty()) {
        const RenderItemId b = boxes.back();
        boxes.pop_back();
        const ElementStyle& s = render_tree::element_of(document, b).style;
        if (s.display == kNone) continue;
        if (out_of_flow(s)) {
            if (positioned) floats.push_back(b);
            continue;
        }
        if (s.float_side != 0) {
            floats.push_back(b);
            continue;
        }
        const RenderItem& box = render_arena::get(document.render, b);
        if (box.box_kind == BoxKind::Inline)
            boxes.insert(boxes.end(), box.children.begin(), box.children.end());
    }
    return floats;
}

// The height base of the relative offsets inside a laid-out cell.
float offset_height_base(const Document& document, const LayoutContext& context, RenderItemId id) {
    const RenderItem& cell = render_arena::get(document.render, id);
    if (!cell.layout_cache.valid) return -1.0f;
    return render_layout::item_edges::percent_height_base(
        render_layout::resolve_sizes(document, context, id, cell.layout_cache.constraints));
}

// The bottom of the margin box of a cell's child where the content placed
// it: a relative offset moves the box after that and leaves the end of the
// cell's content, and so its alignment, as it was.
float placed_margin_bottom(const Document& document, RenderItemId id, float height_base) {
    const RenderItem& r = render_arena::get(document.render, id);
    const float offset = render_layout::offset_in_flow(document, id, 0, height_base).y;
    return r.pos.y - offset + r.size.height + r.padding.bottom + r.border.bottom + r.margin.bottom;
}

// The floats inside a cell's block child that holds no floats of its own
// (it starts no formatting context) belong to the cell's context and end
// its content where they reach lower than its boxes: the lowest of their
// margin-box bottoms, `top` being where the child's content box starts.
void lower_floats_bottom(const Document& document, RenderItemId id, float top,
                         std::optional<float>& bottom) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (item.box_kind != BoxKind::BlockChildren && item.box_kind != BoxKind::InlineContent) return;
    if (establishes_formatting_context(document, item.element)) return;
    // Floats of inline content stand beside its lines, inside its inline
    // boxes too, in the child's coordinates.
    if (item.box_kind == BoxKind::InlineContent) {
        for (const RenderItemId f : inline_floats(document, id)) {
            const float b = top + placed_margin_bottom(document, f, -1.0f);
            if (!bottom || exceeds(b, *bottom)) bottom = b;
        }
        return;
    }
    for (const RenderItemId c : item.children) {
        const ElementStyle& s = render_tree::element_of(document, c).style;
        if (s.display == kNone || out_of_flow(s)) continue;
        if (s.float_side != 0) {
            const float b = top + placed_margin_bottom(document, c, -1.0f);
            if (!bottom || exceeds(b, *bottom)) bottom = b;
            continue;
        }
        const RenderItem& r = render_arena::get(document.render, c);
        const float offset = render_layout::offset_in_flow(document, c, 0, -1.0f).y;
        lower_floats_bottom(document, c, top + r.pos.y - offset, bottom);
    }
}

// Moves the lines of an inline-content cell down by `amount`.
void move_lines(Document& document, RenderItemId id, float amount, float shift) {
    RenderItem& item = render_arena::get(document.render, id);
    LineLayout layout = std::move(*item.line_layout);
    std::vector<RenderItemId> moved = inline_floats(document, id, true);
    // Every box on a line moves with it, inline-blocks of inline content too.
    for (LineRecord& line : layout.lines) {
        line.top += amount;
        moved.insert(moved.end(), line.items.begin(), line.items.end());
    }
    layout.vertical_shift = shift;
    for (const RenderItemId p : moved) render_tree::shift_y(document, p, amount);
    // The inline boxes keep their pieces on each line in the cell's
    // coordinates: they move with the lines.
    std::vector<RenderItemId> boxes = render_arena::get(document.render, id).children;
    while (!boxes.empty()) {
        const RenderItemId b = boxes.back();
        boxes.pop_back();
        RenderItem& box = render_arena::get(document.render, b);
        if (box.box_kind != BoxKind::Inline) continue;
        for (Rect& f : box.line_fragments) f.y += amount;
        boxes.insert(boxes.end(), box.children.begin(), box.children.end());
    }
    for (const RenderItemId r : layout.items) render_tree::fit_to_fragments(document, r);
    render_arena::get(document.render, id).line_layout = std::move(layout);
}

// Every vertical-align of a cell other than top, middle and bottom puts it
// on the row's baseline.
bool on_baseline(uint32_t align) {
    return align != kAlignTop && align != kAlignMiddle && align != kAlignBottom;
}

// How far a cell's content moves down: by the free room for middle and
// bottom, by `to_baseline` onto the row's baseline.
float cell_shift(uint32_t align, float free, float to_baseline) {
    if (on_baseline(align)) return std::max(0.0f, to_baseline);
    if (free <= 0) return 0;
    return align == kAlignMiddle ? free / 2 : (align == kAlignBottom ? free : 0);
}

// Lays a laid-out cell out again under `c` where it stood, keeping its box.
void layout_cell_again(Document& document, const LayoutContext& context, RenderItemId id,
                       const LayoutConstraints c, FormattingContext* fc) {
    RenderItem& item = render_arena::get(document.render, id);
    const Point pos = item.pos;
    const Size size = item.size;
    const uint8_t mode = item.layout_cache.mode;
    const Point origin = item.cached_origin;
    item.needs_layout = true;
    render_layout::layout(document, origin, context, id, c, fc, mode);
    RenderItem& again = render_arena::get(document.render, id);
    again.pos = pos;
    again.size = size;
}

void align_inline_cell(Document& document, const LayoutContext& context, RenderItemId id,
                       float room_height, uint32_t align, float to_baseline,
                       FormattingContext* fc) {
    RenderItem& item = render_arena::get(document.render, id);
    if (!item.line_layout) return;
    // The content ends at its last line or at the lowest of its floats.
    std::optional<float> bottom;
    if (!item.line_layout->lines.empty())
        bottom = item.line_layout->lines.back().top + item.line_layout->lines.back().height;
    const float base = offset_height_base(document, context, id);
    for (const RenderItemId f : inline_floats(document, id)) {
        const float b = placed_margin_bottom(document, f, base);
        if (!bottom) {
            bottom = b;
        } else {
            tolerant_max(*bottom, b);
        }
    }
    const float before = item.line_layout->vertical_shift;
    // Content of positioned boxes alone ends where it starts: they stand
    // where that empty content is put in the middle or at the bottom (a
    // cell of no content has no baseline of its own to align).
    if (!bottom && !on_baseline(align) && !inline_floats(document, id, true).empty())
        bottom = before;
    if (!bottom) return;
    // Content lifted above the cell's top by negative margins has no height.
    const float free = room_height - std::max(0.0f, *bottom - before);
    const float shift = cell_shift(align, free, to_baseline);
    if (near(shift, before)) return;
    float amount = shift - before;
    if (!near(before, 0) && item.layout_cache.valid) {
        layout_cell_again(document, context, id, item.layout_cache.constraints, fc);
        if (!render_arena::get(document.render, id).line_layout) return;
        amount = shift;
    }
    move_lines(document, id, amount, shift);
}

void align_block_cell(Document& document, const LayoutContext& context, RenderItemId id,
                      float room_height, uint32_t align, float to_baseline) {
    const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
    bool any = false;
    float bottom = 0;
    const float base = offset_height_base(document, context, id);
    bool positioned = false;
    for (const RenderItemId c : children) {
        const ElementStyle& s = render_tree::element_of(document, c).style;
        if (s.display == kNone) continue;
        if (out_of_flow(s)) {
            positioned = true;
            continue;
        }
        const float b = placed_margin_bottom(document, c, base);
        if (!any) {
            bottom = b;
            any = true;
        } else {
            tolerant_max(bottom, b);
        }
        if (s.float_side == 0) {
            const RenderItem& r = render_arena::get(document.render, c);
            std::optional<float> lower;
            lower_floats_bottom(document, c,
                                r.pos.y - render_layout::offset_in_flow(document, c, 0, base).y,
                                lower);
            if (lower) tolerant_max(bottom, *lower);
        }
    }
    RenderItem& item = render_arena::get(document.render, id);
    // Content of positioned boxes alone ends where it starts: they stand
    // where that empty content is put in the middle or at the bottom (a
    // cell of no content has no baseline of its own to align).
    if (!any && !(positioned && !on_baseline(align))) return;
    if (!any) bottom = item.vertical_align_shift;
    // Content lifted above the cell's top by negative margins has no height.
    const float free = room_height - std::max(0.0f, bottom - item.vertical_align_shift);
    const float shift = cell_shift(align, free, to_baseline);
    if (near(shift, item.vertical_align_shift)) return;
    const float dy = shift - item.vertical_align_shift;
    item.vertical_align_shift = shift;
    // The positioned children move too: where the flow put them is their
    // static position.
    for (const RenderItemId c : children) render_arena::get(document.render, c).pos.y += dy;
}

// The outer height of a laid-out cell, raised to its own declared height.
float cell_outer_height(const Document& document, const LayoutContext& context, RenderItemId id) {
    const RenderItem& item = render_arena::get(document.render, id);
    float outer = item.size.height + vertical_extras(item);
    const ElementStyle& s = render_tree::element_of(document, id).style;
    float h = height_px(document, context, item.element, s.height);
    if (h > 0 && std::isfinite(h)) {
        h = std::min(h, kMaxCellHeight);
        h += item.margin.top + item.margin.bottom;
        if (s.box_sizing != 1)
            h += item.padding.top + item.padding.bottom + item.border.top + item.border.bottom;
        outer = std::max(outer, h);
    }
    return outer;
}

// A laid-out cell's first baseline from its border-box top, with any
// alignment shift of its content taken out: its first line box's, or the
// bottom of its content box when it has none.
float cell_baseline(const Document& document, RenderItemId id) {
    const RenderItem& item = render_arena::get(document.render, id);
    const float top = item.border.top + item.padding.top;
    const float content_bottom = top + item.size.height;
    const float b = render_tree::first_baseline(document, id) - item.margin.top;
    if (near(b, content_bottom + item.padding.bottom + item.border.bottom)) return content_bottom;
    float shift = 0;
    if (item.box_kind == BoxKind::InlineContent && item.line_layout)
        shift = item.line_layout->vertical_shift;
    if (item.box_kind == BoxKind::BlockChildren) shift = item.vertical_align_shift;
    return b - shift;
}

int32_t last_index(int32_t start, int32_t span, int32_t count) {
    return std::min(start + span - 1, count - 1);
}

bool has_percent_padding(const ElementStyle& s) {
    for (const CssLength* p :
         {&s.padding_left, &s.padding_right, &s.padding_top, &s.padding_bottom}) {
        if (!p->is_predefined && p->unit == css_unit::kPercent) return true;
    }
    return false;
}

// A row's box spans the columns; its cells are placed in its coordinates.
float row_left(const CellGrid& grid) {
    return grid.columns.empty() ? 0 : grid.columns.front().left;
}

// Where a cell over columns `first` to `last` starts in its row: the
// columns run from the right in a right-to-left table.
float cell_x(const CellGrid& grid, int32_t first, int32_t last, bool rtl) {
    if (rtl) return grid.columns.back().right - grid.columns[static_cast<size_t>(last)].right;
    return grid.columns[static_cast<size_t>(first)].left - row_left(grid);
}

bool layout_cells_at_widths(Document& document, const LayoutContext& context, CellGrid& grid,
                            const LayoutConstraints& own, FormattingContext* fc, bool rtl) {
    bool spans = false;
    for (size_t r = 0; r < grid.cells.size(); ++r) {
        GridRow& row = grid.rows[r];
        row.height = 0;
        // Cells on the baseline: the most room above it and below it.
        float above = 0, below = 0;
        for (size_t c = 0; c < grid.cells[r].size(); ++c) {
            GridCell& cell = grid.cells[r][c];
            if (!cell.present) continue;
            const int32_t last =
                last_index(static_cast<int32_t>(c), std::max(cell.colspan, 1), grid.column_count);
            const float width = grid.columns[last].right - grid.columns[c].left;
            render_layout::layout(document, {cell_x(grid, static_cast<int32_t>(c), last, rtl), 0},
                                  context, cell.item, constraints_with_width(own, width), fc, 1);
            RenderItem& item = render_arena::get(document.render, cell.item);
            item.size.width = width - horizontal_extras(item);
            cell.baseline = cell_baseline(document, cell.item);
            const bool baseline =
                on_baseline(render_tree::element_of(document, cell.item).style->vertical_align);
            // A row-spanning cell on the baseline sets the room above it in
            // its first row; its height is shared over its rows later. A
            // span cut short by the last row counts as the rows it covers.
            if (baseline) tolerant_max(above, cell.baseline);
            if (last_index(static_cast<int32_t>(r), std::max(cell.rowspan, 1), grid.row_count) >
                static_cast<int32_t>(r)) {
                spans = true;
                continue;
            }
            // A cell's declared height raises its row, not the box that
            // stands on the baseline: that is as tall as its content needs.
            tolerant_max(row.height, cell_outer_height(document, context, cell.item));
            if (baseline) {
                const RenderItem& laid = render_arena::get(document.render, cell.item);
                tolerant_max(below, laid.size.height + vertical_extras(laid) - cell.baseline);
            }
        }
        tolerant_max(row.height, above + below);
        // A row's own length height, before row spans share their height.
        const CssLength& h = row.css_height;
        if (!h.is_predefined && h.unit != css_unit::kPercent) {
            tolerant_max(row.height,
                         height_px(document, context,
                                   render_arena::get(document.render, row.item).element, h));
        }
    }
    return spans;
}

// Row-spanning cells taller than the rows they span and the gaps between
// them make those rows taller, shorter spans first. The extra height goes
// evenly to the spanned rows (past the first) in which another spanning
// cell starts; else to the rows of no length height by their heights;
// else to every spanned row by its height; else to the last row.
void spread_row_spans(const Document& document, const LayoutContext& context, CellGrid& grid,
                      float gap) {
    struct Span {
        int32_t first, last;
        float outer;
    };
    std::vector<Span> spans;
    std::vector<uint8_t> span_starts(static_cast<size_t>(grid.row_count), 0);
    for (int32_t r = 0; r < grid.row_count; ++r) {
        for (int32_t c = 0; c < grid.column_count; ++c) {
            const GridCell& cell = grid.cells[r][c];
            if (!cell.present) continue;
            const int32_t last = last_index(r, std::max(cell.rowspan, 1), grid.row_count);
            if (last == r) continue;
            span_starts[static_cast<size_t>(r)] = 1;
            spans.push_back({r, last, cell_outer_height(document, context, cell.item)});
        }
    }
    platform::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.last - a.first < b.last - b.first;
    });
    for (const Span& span : spans) {
        float sum = gap * static_cast<float>(span.last - span.first);
        for (int32_t k = span.first; k <= span.last; ++k) sum += grid.rows[k].height;
        if (!exceeds(span.outer, sum)) continue;
        const float extra = span.outer - sum;
        const auto share = [&](auto&& weight) {
            float total = 0;
            for (int32_t k = span.first; k <= span.last; ++k) total += weight(k);
            if (!exceeds(total, 0)) return false;
            for (int32_t k = span.first; k <= span.last; ++k)
                grid.rows[k].height += extra * weight(k) / total;
            return true;
        };
        const auto height = [&](int32_t k) { return grid.rows[k].height; };
        if (share([&](int32_t k) {
                return k > span.first && span_starts[static_cast<size_t>(k)] != 0 ? 1.0f : 0.0f;
            })) {
            continue;
        }
        // A percentage is not yet resolved here: such a row shares as an
        // auto one does.
        if (share([&](int32_t k) {
                const CssLength& h = grid.rows[k].css_height;
                return h.is_predefined || h.unit == css_unit::kPercent ? height(k) : 0.0f;
            }))
            continue;
        if (share(height)) continue;
        grid.rows[span.last].height += extra;
    }
}

// The percentages of rows and their cells are of the height between the
// spacings at the grid's top and bottom, whatever spacing lies between rows.
void row_heights(const Document& document, CellGrid& grid, float available, float percent_base) {
    float sum = 0;
    for (GridRow& row : grid.rows) {
        row.min_height = row.height;
        sum += row.height;
    }
    if (!exceeds(available, sum)) return;
    float extra = available - sum;
    int32_t autos = 0;
    std::vector<size_t> auto_rows;
    for (size_t r = 0; r < grid.rows.size(); ++r) {
        if (near(extra, 0) || extra < 0) break;
        GridRow& row = grid.rows[r];
        const CssLength& h = row.css_height;
        // A row's percentage, or the largest of its cells' that span no other
        // row.
        float percent = !h.is_predefined && h.unit == css_unit::kPercent ? h.value : 0.0f;
        // A cell of a length height gives its row that height, so the row
        // takes no share of the extra height as an auto row.
        bool cell_of_a_length = false;
        for (const GridCell& cell : grid.cells[r]) {
            if (!cell.present || cell.rowspan > 1) continue;
            const CssLength& ch = render_tree::element_of(document, cell.item).style->height;
            if (ch.is_predefined) continue;
            if (ch.unit == css_unit::kPercent)
                percent = std::max(percent, ch.value);
            else
                cell_of_a_length = true;
        }
        if (percent > 0) {
            float v = percent * percent_base / 100.0f;
            if (std::isnan(v)) v = 0;
            v = std::clamp(v, -kLimit, kLimit);
            if (exceeds(row.min_height, v)) v = row.min_height;
            row.height = v;
            extra -= v - row.min_height;
        } else if (h.is_predefined && !cell_of_a_length) {
            ++autos;
            auto_rows.push_back(r);
        }
    }
    if (extra >= kEps) {
        if (autos > 0) {
            for (const size_t r : auto_rows)
                grid.rows[r].height += extra / static_cast<float>(autos);
        } else if (!grid.rows.empty()) {
            for (GridRow& row : grid.rows)
                row.height += extra / static_cast<float>(grid.rows.size());
        }
    } else if (extra <= -kEps) {
        float rest = -extra;
        for (size_t r = grid.rows.size(); r-- > 0 && rest >= kEps;) {
            GridRow& row = grid.rows[r];
            const float give = row.height - row.min_height;
            if (give <= 0) continue;
            if (give >= rest) {
                row.height -= rest;
                rest = 0;
            } else {
                row.height = row.min_height;
                rest -= give;
            }
        }
    }
}

// Whether a box inside the cell takes a percentage of a height: its height,
// min-height or max-height, or its top or bottom offset.
bool holds_height_percentages(const Document& document, RenderItemId id) {
    const auto of_height = [](const CssLength& l) {
        return !l.is_predefined && (l.unit == css_unit::kPercent || l.unit == css_unit::kCalc);
    };
    std::vector<RenderItemId> open(render_arena::get(document.render, id).children);
    while (!open.empty()) {
        const RenderItemId at = open.back();
        open.pop_back();
        const ElementStyle& s = render_tree::element_of(document, at).style;
        if (of_height(s.height) || of_height(s.min_height) || of_height(s.max_height) ||
            of_height(s.top) || of_height(s.bottom)) {
            return true;
        }
        const std::vector<RenderItemId>& children = render_arena::get(document.render, at).children;
        open.insert(open.end(), children.begin(), children.end());
    }
    return false;
}

// A cell is laid out for its row's height with the percentages inside it
// counting as auto; one whose row's height they are of (takes_row_height)
// is laid out again, once its row is known, with that height as the height
// they are of: the cell's box, their containing block, is that tall. Its
// content's height is its own.
void layout_cell_at_height(Document& document, const LayoutContext& context, RenderItemId id,
                           float room, FormattingContext* fc) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (!item.layout_cache.valid) return;
    if (near(offset_height_base(document, context, id), room)) return;
    if (!holds_height_percentages(document, id)) return;
    LayoutConstraints c = item.layout_cache.constraints;
    c.flags |= layout_flags::kHeightImposed;
    c.height.value = room;
    const std::optional<RenderItemId> outer = document.render.cell_at_row_height;
    document.render.cell_at_row_height = id;
    layout_cell_again(document, context, id, c, fc);
    document.render.cell_at_row_height = outer;
}

// Whether percentages of heights inside a cell are of its row's height: a
// cell of a length height, or of a percentage of the table's given height
// in a row taller than the cell's content. Where that content fills the
// row, the row's height is the content's, and percentages of it count as
// auto.
bool takes_row_height(const ElementStyle& style, bool table_height_given, float room,
                      float content_height) {
    const CssLength& h = style.height;
    if (render_layout::item_edges::is_fixed_length(h)) return true;
    return table_height_given && !h.is_predefined && h.unit == css_unit::kPercent &&
           exceeds(room, content_height);
}

float place_cells_vertically(Document& document, const LayoutContext& context, CellGrid& grid,
                             FormattingContext* fc, bool table_height_given) {
    // The grid reaches down to its last row, whether or not cells reach it.
    float height = grid.rows.empty() ? 0.0f : grid.rows.back().bottom;
    const float left = row_left(grid);
    const float width = grid.columns.empty() ? 0 : grid.columns.back().right - left;
    // A row's box is the band of the grid it covers: it holds no border or
    // padding of its own.
    for (const GridRow& row : grid.rows) {
        RenderItem& item = render_arena::get(document.render, row.item);
        item.pos = {left, row.top};
        item.size = {width, row.bottom - row.top};
        item.border = {};
        item.padding = {};
    }
    for (int32_t r = 0; r < grid.row_count; ++r) {
        for (GridCell& cell : grid.cells[r]) {
            if (!cell.present) continue;
            const int32_t last = last_index(r, std::max(cell.rowspan, 1), grid.row_count);
            const RenderItem& item = render_arena::get(document.render, cell.item);
            const float room = grid.rows[last].bottom - grid.rows[r].top - vertical_extras(item);
            if (!takes_row_height(render_tree::element_of(document, cell.item).style,
                                  table_height_given, room, item.size.height)) {
                continue;
            }
            layout_cell_at_height(document, context, cell.item, room, fc);
            cell.baseline = cell_baseline(document, cell.item);
        }
    }
    // Each row's baseline: the lowest first baseline of its cells on it.
    std::vector<float> row_baselines(static_cast<size_t>(grid.row_count), 0.0f);
    for (int32_t r = 0; r < grid.row_count; ++r) {
        for (const GridCell& cell : grid.cells[r]) {
            if (cell.present &&
                on_baseline(render_tree::element_of(document, cell.item).style->vertical_align)) {
                tolerant_max(row_baselines[static_cast<size_t>(r)], cell.baseline);
            }
        }
    }
    for (int32_t c = 0; c < grid.column_count; ++c) {
        for (int32_t r = 0; r < grid.row_count; ++r) {
            const GridCell& cell = grid.cells[r][c];
            if (!cell.present) continue;
            const int32_t last = last_index(r, std::max(cell.rowspan, 1), grid.row_count);
            const float to_baseline = row_baselines[static_cast<size_t>(r)] - cell.baseline;
            RenderItem& item = render_arena::get(document.render, cell.item);
            item.pos.y = item.margin.top + item.padding.top + item.border.top;
            const float room = grid.rows[last].bottom - grid.rows[r].top - vertical_extras(item);
            item.size.height = room;
            tolerant_max(height, grid.rows[last].bottom);
            const uint32_t align =
                render_tree::element_of(document, cell.item).style->vertical_align;
            if (item.box_kind == BoxKind::InlineContent) {
                align_inline_cell(document, context, cell.item, room, align, to_baseline, fc);
            } else if (item.box_kind == BoxKind::BlockChildren) {
                align_block_cell(document, context, cell.item, room, align, to_baseline);
            }
        }
    }
    return height;
}

// Whether a row group holds rows, directly or in the groups inside it.
bool holds_rows(const Document& document, RenderItemId group) {
    for (const RenderItemId c : render_arena::get(document.render, group).children) {
        const uint32_t d = render_tree::element_of(document, c).style->display;
        if (d == kTableRow || (table_grid::is_row_group(d) && holds_rows(document, c))) return true;
    }
    return false;
}

bool inside(const Document& document, RenderItemId item, RenderItemId group) {
    for (std::optional<RenderItemId> at = render_arena::get(document.render, item).parent; at;
         at = render_arena::get(document.render, *at).parent) {
        if (*at == group) return true;
    }
    return false;
}

// A group of the table without rows stands across the columns, with no
// height, at the bottom of the row before it in the grid, or at the grid's
// top.
void place_empty_row_groups(Document& document, RenderItemId table, const CellGrid& grid) {
    const auto empty = [&](RenderItemId c) {
        return table_grid::is_row_group(render_tree::element_of(document, c).style->display) &&
               !holds_rows(document, c);
    };
    const std::vector<RenderItemId>& children = render_arena::get(document.render, table).children;
    if (std::none_of(children.begin(), children.end(), empty)) return;
    const float left = row_left(grid);
    const float width = grid.columns.empty() ? 0 : grid.columns.back().right - left;
    size_t next = 0;
    for (const RenderItemId c : table_grid::children_in_row_order(document, table)) {
        if (empty(c)) {
            const float top = next == 0 ? 0 : grid.rows[next - 1].bottom;
            RenderItem& g = render_arena::get(document.render, c);
            g.pos = {left, top + grid.top_captions_height};
            g.size = {width, 0};
            g.border = {};
            g.padding = {};
            continue;
        }
        while (next < grid.rows.size() &&
               (grid.rows[next].item == c || inside(document, grid.rows[next].item, c)))
            ++next;
    }
}

// A row group's box covers its rows; the rows are placed in it.
void place_row_groups(Document& document, RenderItemId table, const CellGrid& grid) {
    size_t r = 0;
    while (r < grid.rows.size()) {
        const std::optional<RenderItemId> group =
            render_arena::get(document.render, grid.rows[r].item).parent;
        size_t end = r + 1;
        while (end < grid.rows.size() &&
               render_arena::get(document.render, grid.rows[end].item).parent == group)
            ++end;
        if (group && !(*group == table)) {
            const RenderItem& first = render_arena::get(document.render, grid.rows[r].item);
            const RenderItem& last = render_arena::get(document.render, grid.rows[end - 1].item);
            const Point at = first.pos;
            const Size size{first.size.width, last.pos.y + last.size.height - at.y};
            RenderItem& g = render_arena::get(document.render, *group);
            g.pos = at;
            g.size = size;
            g.border = {};
            g.padding = {};
            for (size_t k = r; k < end; ++k) {
                RenderItem& row = render_arena::get(document.render, grid.rows[k].item);
                row.pos.x -= at.x;
                row.pos.y -= at.y;
            }
        }
        r = end;
    }
    place_empty_row_groups(document, table, grid);
}

}  // namespace

namespace render_layout {

void resolve_collapsed_borders(Document& document, RenderItemId table, CellGrid& grid) {
    const int32_t rows = static_cast<int32_t>(grid.cells.size());
    const int32_t cols = static_cast<int32_t>(grid.columns.size());
    const size_t slots = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    // The cell over each slot, as its origin's slot index, or -1.
    std::vector<int32_t> owner(slots, -1);
    const auto index = [&](int32_t r, int32_t c) {
        return static_cast<size_t>(r) * static_cast<size_t>(cols) + c;
    };
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols && c < static_cast<int32_t>(grid.cells[r].size()); ++c) {
            const GridCell& cell = grid.cells[r][c];
            if (!cell.present) continue;
            render_arena::get(document.render, cell.item).collapsed_border_mask = 0;
            grid.cells[static_cast<size_t>(r)][static_cast<size_t>(c)].box_won = 0;
            const int32_t last_row = last_index(r, std::max(cell.rowspan, 1), rows);
            const int32_t last_col = last_index(c, std::max(cell.colspan, 1), cols);
            for (int32_t y = r; y <= last_row; ++y) {
                for (int32_t x = c; x <= last_col; ++x) {
                    if (owner[index(y, x)] < 0)
                        owner[index(y, x)] = static_cast<int32_t>(index(r, c));
                }
            }
        }
    }
    const auto cell_at = [&](int32_t slot) -> const GridCell& {
        return grid.cells[static_cast<size_t>(slot / cols)][static_cast<size_t>(slot % cols)];
    };
    const auto style_of = [&](ElementId e) -> const ElementStyle& { return document.at(e).style; };
    const auto item_style = [&](RenderItemId id) -> const ElementStyle& {
        return render_tree::element_of(document, id).style;
    };
    // The group a row belongs to, when its parent is a row group.
    const auto group_of = [&](int32_t r) -> std::optional<RenderItemId> {
        const std::optional<RenderItemId> p =
            render_arena::get(document.render, grid.rows[static_cast<size_t>(r)].item).parent;
        if (!p || *p == table) return std::nullopt;
        const uint32_t d = item_style(*p).display;
        if (d != kTableRowGroup && d != kTableHeaderGroup && d != kTableFooterGroup)
            return std::nullopt;
        return p;
    };
    const ElementStyle& table_style = item_style(table);

    // One segment of a grid line: the borders that meet there, in the order
    // that settles ties (cells, the left or upper one first; rows; row
    // groups; columns; column groups; the table), and the winner.
    struct Meeting {
        Side best;
        int32_t best_cell = -1;             // slot of the winning cell, -1 for another box
        std::optional<ElementId> best_box;  // the winning row, group or column
        int32_t cells[2] = {-1, -1};
        int sides[2] = {0, 0};
        bool any = false;
        void offer(const Side& s, int32_t cell, int side) {
            if (cell >= 0) {
                const int k = cells[0] < 0 ? 0 : 1;
                cells[k] = cell;
                sides[k] = side;
            }
            if (!any || beats(best, s)) {
                best = s;
                best_cell = cell;
                best_box.reset();
                any = true;
            }
        }
        void offer_box(const Side& s, ElementId box) {
            if (!any || beats(best, s)) {
                best = s;
                best_cell = -1;
                best_box = box;
                any = true;
            }
        }
    };
    // Per cell side: the widest winner along it, and whether the cell won
    // any of its segments.
    std::vector<std::array<float, 4>> widest(slots, {0, 0, 0, 0});
    std::vector<uint8_t> won(slots, 0);
    float table_edges[4] = {0, 0, 0, 0};
    const auto settle = [&](Meeting& m, int table_side) {
        if (!m.any) return;
        const bool hidden = m.best.style == kStyleHidden;
        const float width = hidden || m.best.style == kStyleNone ? 0.0f : m.best.width;
        for (int k = 0; k < 2; ++k) {
            if (m.cells[k] < 0) continue;
            float& w = widest[static_cast<size_t>(m.cells[k])][static_cast<size_t>(m.sides[k])];
            w = std::max(w, width);
            if (m.best_cell == m.cells[k])
                won[static_cast<size_t>(m.cells[k])] |= kMaskBit[m.sides[k]];
        }
        // A row's, group's or column's border is painted on the edge by the
        // first cell along it, as a cell's own would be.
        if (m.best_box && width > 0 && m.cells[0] >= 0) {
            GridCell& cell = grid.cells[static_cast<size_t>(m.cells[0] / cols)]
                                       [static_cast<size_t>(m.cells[0] % cols)];
            cell.box_won |= kMaskBit[m.sides[0]];
            cell.box_winner[static_cast<size_t>(m.sides[0])] = *m.best_box;
        }
        if (table_side >= 0) table_edges[table_side] = std::max(table_edges[table_side], width);
    };
    const auto cell_side = [&](int32_t slot, int side) {
        return side_of(item_style(cell_at(slot).item), side);
    };
    const auto offer_element = [&](Meeting& m, ElementId e, int side) {
        m.offer_box(side_of(style_of(e), side), e);
    };
    const auto offer_item = [&](Meeting& m, RenderItemId id, int side) {
        offer_element(m, render_arena::get(document.render, id).element, side);
    };

    // Horizontal lines: above row r, for r from 0 to rows.
    for (int32_t r = 0; r <= rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const int32_t above = r > 0 ? owner[index(r - 1, c)] : -1;
            const int32_t below = r < rows ? owner[index(r, c)] : -1;
            if (above >= 0 && above == below) continue;  // inside a spanning cell
            Meeting m;
            if (above >= 0) m.offer(cell_side(above, kBottom), above, kBottom);
            if (below >= 0) m.offer(cell_side(below, kTop), below, kTop);
            if (r > 0) offer_item(m, grid.rows[static_cast<size_t>(r - 1)].item, kBottom);
            if (r < rows) offer_item(m, grid.rows[static_cast<size_t>(r)].item, kTop);
            const std::optional<RenderItemId> group_above = r > 0 ? group_of(r - 1) : std::nullopt;
            const std::optional<RenderItemId> group_below = r < rows ? group_of(r) : std::nullopt;
            if (group_above && group_above != group_below) offer_item(m, *group_above, kBottom);
            if (group_below && group_above != group_below) offer_item(m, *group_below, kTop);
            const GridColumn& col = grid.columns[static_cast<size_t>(c)];
            if (r == 0 || r == rows) {
                const int side = r == 0 ? kTop : kBottom;
                if (col.column_element)
                    m.offer_box(side_of(style_of(*col.column_element), side), *col.column_element);
                if (col.group_element)
                    m.offer_box(side_of(style_of(*col.group_element), side), *col.group_element);
                m.offer(side_of(table_style, side), -1, 0);
            }
            settle(m, r == 0 ? kTop : (r == rows ? kBottom : -1));
        }
    }
    // Vertical lines: left of the column shown c-th from the left, for c
    // from 0 to cols. A right-to-left table shows its columns from the right,
    // and of two alike borders the right one wins there.
    const bool rtl = table_style.direction == 1;
    const auto column_at = [&](int32_t c) { return rtl ? cols - 1 - c : c; };
    for (int32_t r = 0; r < rows; ++r) {
        const std::optional<RenderItemId> group = group_of(r);
        const RenderItemId row_item = grid.rows[static_cast<size_t>(r)].item;
        for (int32_t c = 0; c <= cols; ++c) {
            const int32_t left = c > 0 ? owner[index(r, column_at(c - 1))] : -1;
            const int32_t right = c < cols ? owner[index(r, column_at(c))] : -1;
            if (left >= 0 && left == right) continue;
            Meeting m;
            const auto offer_left_cell = [&] {
                if (left >= 0) m.offer(cell_side(left, kRight), left, kRight);
            };
            const auto offer_right_cell = [&] {
                if (right >= 0) m.offer(cell_side(right, kLeft), right, kLeft);
            };
            if (rtl) offer_right_cell();
            offer_left_cell();
            if (!rtl) offer_right_cell();
            if (c == 0 || c == cols) {
                const int side = c == 0 ? kLeft : kRight;
                offer_item(m, row_item, side);
                if (group) offer_item(m, *group, side);
            }
            const GridColumn* before =
                c > 0 ? &grid.columns[static_cast<size_t>(column_at(c - 1))] : nullptr;
            const GridColumn* after =
                c < cols ? &grid.columns[static_cast<size_t>(column_at(c))] : nullptr;
            // A column group's right edge follows its last column, its left
            // edge is before its first; a right-to-left table swaps them.
            const bool before_ends = before && (rtl ? before->group_start : before->group_end);
            const bool after_starts = after && (rtl ? after->group_end : after->group_start);
            const auto offer_left_column = [&] {
                if (before && before->column_element)
                    offer_element(m, *before->column_element, kRight);
            };
            const auto offer_right_column = [&] {
                if (after && after->column_element) offer_element(m, *after->column_element, kLeft);
            };
            const auto offer_left_group = [&] {
                if (before_ends && before->group_element)
                    offer_element(m, *before->group_element, kRight);
            };
            const auto offer_right_group = [&] {
                if (after_starts && after->group_element)
                    offer_element(m, *after->group_element, kLeft);
            };
            if (rtl) offer_right_column();
            offer_left_column();
            if (!rtl) offer_right_column();
            if (rtl) offer_right_group();
            offer_left_group();
            if (!rtl) offer_right_group();
            if (c == 0 || c == cols) m.offer(side_of(table_style, c == 0 ? kLeft : kRight), -1, 0);
            settle(m, c == 0 ? kLeft : (c == cols ? kRight : -1));
        }
    }

    // Each cell's border is half of the widest border along each side; a
    // side that won none of its segments is drawn by its neighbours.
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const GridCell& cell = grid.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (!cell.present) continue;
            const size_t slot = index(r, c);
            RenderItem& item = render_arena::get(document.render, cell.item);
            const std::array<float, 4>& w = widest[slot];
            item.border = {w[kLeft] / 2, w[kRight] / 2, w[kTop] / 2, w[kBottom] / 2};
            item.collapsed_edges = true;
            uint8_t mask = 0;
            for (int side = 0; side < 4; ++side) {
                if ((won[slot] & kMaskBit[side]) == 0) mask |= kMaskBit[side];
            }
            item.collapsed_border_mask = mask;
        }
    }
    // The table holds half of its outer borders and no padding.
    RenderItem& t = render_arena::get(document.render, table);
    t.border = {table_edges[kLeft] / 2, table_edges[kRight] / 2, table_edges[kTop] / 2,
                table_edges[kBottom] / 2};
    t.padding = {};
    t.collapsed_edges = true;
}

LayoutResult layout_grid(Document& document, Point origin, const LayoutContext& context,
                         RenderItemId table, CellGrid& grid, const LayoutConstraints& parent,
                         FormattingContext* fc) {
    const ElementStyle& style = render_tree::element_of(document, table).style;
    const bool collapse = style.border_collapse == kCollapse;
    // Collapsed borders give the cells and the table their border widths
    // before anything is measured.
    if (collapse) resolve_collapsed_borders(document, table, grid);
    const LayoutConstraints own = render_layout::resolve_sizes(document, context, table, parent);
    const RenderItem& t = render_arena::get(document.render, table);
    if (!t.table_state) invariant_failed("a table's own");
    const Edges border = t.border;
    const Edges padding = t.padding;
    const Edges margin = t.margin;
    const int32_t columns = static_cast<int32_t>(grid.columns.size());
    const int32_t rows = static_cast<int32_t>(grid.rows.size());
    // The spacing lies between columns and rows and between the outer ones
    // and the table's edges: a table without columns has none either way,
    // one without rows none across.
    const float sx = columns > 0 ? t.table_state->spacing_x : 0.0f;
    const float sy = columns > 0 && rows > 0 ? t.table_state->spacing_y : 0.0f;
    grid.column_count = columns;
    grid.row_count = rows;

    const float spacing = static_cast<float>(columns + 1) * sx;
    const bool fixed = style.table_layout == kFixedLayout && !own.width.is_auto();
    // Percentages of the cells' padding count as 0 in their min-content and
    // max-content widths; the fixed layout has the table's width already.
    const float laid_base = grid.cell_percent_base;
    const auto set_cell_base = [&](float base) {
        grid.cell_percent_base = base;
        std::optional<TableBoxData>& state = render_arena::get(document.render, table).table_state;
        if (state && state->grid) state->grid->cell_percent_base = base;
    };
    set_cell_base(fixed ? own.width.value : 0.0f);
    measure_cells(document, context, grid, fixed, own, fc, spacing);
    const float available = own.content_width.value - spacing;
    // The table's min-width and max-width are of the box its box-sizing
    // names, as its width is (a border box's edges are off already); its
    // captions' minimum widths widen it too.
    const float horizontal_pb = padding.left + padding.right + border.left + border.right;
    float floor = own.min_width.is_none() ? 0.0f : own.min_width.value;
    const float ceiling = own.max_width.is_none() ? kLimit : own.max_width.value;
    for (const RenderItemId cap : grid.captions) {
        const LayoutResult m = render_layout::measure(document, context, cap,
                                                      constraints_with_width(own, 0), fc, nullptr);
        tolerant_max(floor, m.minimum - horizontal_pb);
    }
    float table_width;
    float maximum;
    if (columns == 0) {
        // No column takes the table's width: its content box still does,
        // and no narrower than its captions.
        const float given = own.width.is_auto() ? 0.0f : own.content_width.value;
        table_width = std::max(std::min(given, ceiling), floor);
        maximum = table_width;
    } else if (fixed) {
        table_width = fixed_column_widths(grid, available) + spacing;
        maximum = spacing;
    } else {
        column_ranges(document, context, grid, own.width.value);
        const std::vector<float> spanned = spread_spanning_cells(document, grid, sx);
        const ColumnWidths w = auto_column_widths(grid, own.width.is_auto(), available,
                                                  floor - spacing, ceiling - spacing, spanned);
        table_width = w.sum + spacing;
        maximum = std::min(std::max(w.maximum + spacing, floor), ceiling);
    }

    position_tracks(grid.columns, sx, &GridColumn::left, &GridColumn::right, &GridColumn::width);

    // Laid out, the cells' percentages are of the table's content width; a
    // cell with percentage padding laid out at another width of the table is
    // laid out again.
    set_cell_base(table_width);
    if (!near(laid_base, table_width)) {
        for (const std::vector<GridCell>& row : grid.cells) {
            for (const GridCell& cell : row) {
                if (cell.present &&
                    has_percent_padding(render_tree::element_of(document, cell.item).style)) {
                    render_arena::get(document.render, cell.item).needs_layout = true;
                }
            }
        }
    }
    if (layout_cells_at_widths(document, context, grid, own, fc, style.direction == 1))
        spread_row_spans(document, context, grid, sy);

    const float vspacing = static_cast<float>(rows + 1) * sy;

    // The own height of a table already has its paddings and borders taken
    // off.
    float block_height = 0;
    if (!own.height.is_auto() && exceeds(own.height.value, 0))
        block_height = std::max(own.height.value, 0.0f);
    float min_height = 0;
    const CssLength& mh = style.min_height;
    if (!mh.is_predefined) {
        if (mh.unit == css_unit::kPercent) {
            float v = parent.height.value * mh.value / 100.0f;
            if (std::isnan(v)) v = 0;
            min_height = std::clamp(v, -kLimit, kLimit);
        } else {
            min_height = height_px(document, context, t.element, mh);
        }
        // Like its height, a border-box table's min-height holds its
        // padding and border.
        if (style.box_sizing == 1)
            min_height -= padding.top + padding.bottom + border.top + border.bottom;
    }
    // Captions above and below, as wide as the table's border box.
    const float above = border.top + padding.top;
    const float left = border.left + padding.left;
    LayoutConstraints caption = constraints_with_width(own, table_width + horizontal_pb);
    // A height that a flex or grid container imposes (a stretched, grown or
    // area-sized item) is of the whole box, its captions with it; a height
    // of the table's own is its rows' alone. The rows take what the
    // captions leave.
    if ((parent.flags & layout_flags::kHeightImposed) != 0 && block_height > 0) {
        for (const RenderItemId cap : grid.captions) {
            render_layout::layout(document, {-left, 0}, context, cap, caption, fc, 0);
            const RenderItem& ci = render_arena::get(document.render, cap);
            block_height -= ci.size.height + vertical_extras(ci);
        }
        block_height = std::max(block_height, 0.0f);
    }
    float target = block_height;
    tolerant_max(target, min_height);
    row_heights(document, grid, target - vspacing, target - 2 * sy);

    position_tracks(grid.rows, sy, &GridRow::top, &GridRow::bottom, &GridRow::height);

    float table_height =
        place_cells_vertically(document, context, grid, fc, !own.height.is_auto()) + sy;
    // Without rows to take them, the height and min-height are the table's own.
    if (rows == 0) tolerant_max(table_height, target);

    float offset = -above;
    for (const RenderItemId cap : grid.captions) {
        if (render_tree::element_of(document, cap).style->caption_side == kCaptionBottom) continue;
        render_layout::layout(document, {-left, offset}, context, cap, caption, fc, 0);
        const RenderItem& ci = render_arena::get(document.render, cap);
        offset += ci.size.height + vertical_extras(ci);
    }
    grid.top_captions_height = 0;
    if (!near(offset, -above)) {
        offset += above;
        grid.top_captions_height = offset;
        // Row groups stay at the table's origin; the cells move with their rows.
        for (const GridRow& row : grid.rows)
            render_arena::get(document.render, row.item).pos.y += offset;
    }
    float bottom = 0;
    for (const RenderItemId cap : grid.captions) {
        if (render_tree::element_of(document, cap).style->caption_side != kCaptionBottom) continue;
        const float below = padding.bottom + border.bottom;
        render_layout::layout(document,
                              {-left, table_height + grid.top_captions_height + below + bottom},
                              context, cap, caption, fc, 0);
        const RenderItem& ci = render_arena::get(document.render, cap);
        bottom += ci.size.height + vertical_extras(ci);
    }

    place_row_groups(document, table, grid);

    RenderItem& done = render_arena::get(document.render, table);
    done.pos = {origin.x + margin.left + padding.left + border.left,
                origin.y + margin.top + padding.top + border.top};
    done.size = {table_width, table_height + grid.top_captions_height + bottom};

    // Without a length width the table reports its content's widest as its
    // preferred width, whatever width it was laid out at: a percentage of a
    // width still to be found counts as auto there. A fixed-layout table
    // takes its percentage of whatever room it is given, so it would have
    // all of it.
    float result = table_width;
    float preferred = table_width;
    if (own.width.kind != SizeValue::kLength) {
        result = tolerant_min(table_width, maximum);
        preferred = columns == 0 ? result : fixed ? kLimit : maximum;
    }
    const float extras = horizontal_extras(done);
    return {preferred + extras, result + extras};
}

}  // namespace render_layout
}  // namespace vireolay
