// Table painting: the parts of a table's grid, culled by their painted
// bounds, with collapsed borders painted last.

#include "vireolay/paint/table_paint.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "vireolay/paint/decorations.h"
#include "vireolay/paint/effects.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/snap.h"

namespace vireolay::paint {
namespace {

using paint::PaintPhase;

constexpr uint32_t kCollapse = 0;

// Whether a caption, row or cell is painted at all: a hidden one is walked
// for the visible boxes it may hold.
bool paintable(const Document& d, RenderItemId id) {
    const RenderItem& item = render_arena::get(d.render, id);
    const ElementStyle& s = d.at(item.element).style;
    return !item.collapsed && s.display != display_value::kNone;
}

bool visible(const Document& d, RenderItemId id) {
    return d.at(render_arena::get(d.render, id).element).style->visibility == 0;
}

// The page position of the part's parent content box: the table's content
// box moved by the positions of the boxes between the table and the part
// (a cell sits in its row, a row in its row group).
Point origin_of(const Document& d, RenderItemId table, RenderItemId part, Point table_content) {
    Point p = table_content;
    std::optional<RenderItemId> at = render_arena::get(d.render, part).parent;
    while (at && !(*at == table)) {
        const RenderItem& box = render_arena::get(d.render, *at);
        p.x += box.pos.x;
        p.y += box.pos.y;
        at = box.parent;
    }
    return p;
}

// With culling on, whether the part's painted area lies wholly outside
// the clip (touching edges count as inside).
bool culled(Document& d, bool cull, const std::optional<Rect>& clip, RenderItemId part, Point at) {
    if (!cull) return false;
    const PaintBounds b =
        paint::painted_bounds(d, part, d.render.pass_number, paint::BoundsVariant::BeforeTransform);
    if (b.unbounded) return false;
    if (b.empty) return true;
    const float l = b.x0 + at.x, t = b.y0 + at.y, r = b.x1 + at.x, bottom = b.y1 + at.y;
    return r < clip->x || l > clip->x + clip->width || bottom < clip->y ||
           t > clip->y + clip->height;
}

// The outermost row group or row between the table and the row that makes
// an effect group and is not positioned: that part is painted whole as one
// group in the z-index 0 pass, its rows and cells with it.
std::optional<RenderItemId> grouped_part(const Document& d, RenderItemId table, RenderItemId row) {
    std::optional<RenderItemId> part;
    std::optional<RenderItemId> at = row;
    while (at && !(*at == table)) {
        const RenderItem& box = render_arena::get(d.render, *at);
        const ElementStyle& s = d.at(box.element).style;
        if (s.position == 0 && paint::creates_effect_group(s)) part = *at;
        at = box.parent;
    }
    return part;
}

// Sets how the part's rows and cells (the part itself when it is one) leave
// their borders to the table, keeping what each had in `saved`: 0, they
// draw their own; 1, the table draws them; 2, the table draws them and the
// box is painted in a group above them, its backgrounds inside its cells'
// borders.
void mark_borders_by_table(Document& d, RenderItemId part, uint8_t by_table,
                           std::vector<std::pair<RenderItemId, uint8_t>>& saved) {
    RenderItem& item = render_arena::get(d.render, part);
    const bool cell = d.at(item.element).style->display == display_value::kTableCell;
    if (cell || item.box_kind == BoxKind::TableRow) {
        saved.emplace_back(part, item.cell_borders_by_table);
        item.cell_borders_by_table = by_table;
    }
    if (cell || (item.box_kind != BoxKind::TableRow && item.box_kind != BoxKind::TablePart)) return;
    for (size_t k = 0; k < render_arena::get(d.render, part).children.size(); ++k)
        mark_borders_by_table(d, render_arena::get(d.render, part).children[k], by_table, saved);
}

// A part painted as a group: under collapsed borders the table draws the
// borders of its rows and cells outside the group, with every other cell's,
// and the group's backgrounds keep inside the cells' borders.
void paint_part_group(Document& d, const paint::PaintContext& context, Point at, RenderItemId part,
                      bool collapse, SurfaceHandle surface, const std::optional<Rect>& clip) {
    std::vector<std::pair<RenderItemId, uint8_t>> saved;
    mark_borders_by_table(d, part, collapse ? 2 : 0, saved);
    paint::paint_effect_group(d, context, at, part, surface, clip);
    for (const auto& [id, value] : saved)
        render_arena::get(d.render, id).cell_borders_by_table = value;
}

Rect border_box_at(const RenderItem& item, Point origin) {
    return Rect{origin.x + item.pos.x - item.padding.left - item.border.left,
                origin.y + item.pos.y - item.padding.top - item.border.top,
                item.size.width + item.padding.left + item.padding.right + item.border.left +
                    item.border.right,
                item.size.height + item.padding.top + item.padding.bottom + item.border.top +
                    item.border.bottom};
}

// A cell holds half of each collapsed border it draws: the box its whole
// borders are drawn in reaches over the grid lines by the other half.
Rect collapsed_border_box(const Document& d, RenderItemId cell, Point origin) {
    const RenderItem& item = render_arena::get(d.render, cell);
    Rect box = border_box_at(item, origin);
    const ElementStyle& s = d.at(item.element).style;
    const float widths[4] = {css_length::value_against(s.border_left_width, 0),
                             css_length::value_against(s.border_top_width, 0),
                             css_length::value_against(s.border_right_width, 0),
                             css_length::value_against(s.border_bottom_width, 0)};
    const float held[4] = {item.border.left, item.border.top, item.border.right,
                           item.border.bottom};
    float grow[4] = {0, 0, 0, 0};
    for (int side = 0; side < 4; ++side) {
        if ((item.collapsed_border_mask & (1u << side)) == 0)
            grow[side] = std::max(0.0f, widths[side] - held[side]);
    }
    box.x -= grow[0];
    box.y -= grow[1];
    box.width += grow[0] + grow[2];
    box.height += grow[1] + grow[3];
    return box;
}

// The borders of rows, row groups, columns and column groups that won the
// cell's edges, each over the cell's side of the grid line: the box they
// are drawn in reaches past the half the cell holds by the other half.
void draw_won_borders(const Document& d, const paint::PaintContext& context, const GridCell& slot,
                      Point origin, SurfaceHandle surface, const std::optional<Rect>& clip) {
    const RenderItem& item = render_arena::get(d.render, slot.item);
    Rect box = border_box_at(item, origin);
    BorderSet set;
    set.sides.fill(BorderSide{0, border_style::kNone, WebColor{}});
    const float held[4] = {item.border.left, item.border.top, item.border.right,
                           item.border.bottom};
    float grow[4] = {0, 0, 0, 0};
    for (size_t side = 0; side < 4; ++side) {
        if ((slot.box_won & (1u << side)) == 0) continue;
        set.sides[side] = paint::element_border_sides(d.at(slot.box_winner[side]).style)[side];
        grow[side] = std::max(0.0f, set.sides[side].width - held[side]);
    }
    box.x -= grow[0];
    box.y -= grow[1];
    box.width += grow[0] + grow[2];
    box.height += grow[1] + grow[3];
    if (!rects_intersect(box, clip, false)) return;
    const DocumentContainer* c = context.container;
    c->ops->draw_borders(c->self, surface, set, paint::snap_rect(box, context.device_pixel_ratio),
                         0);
}

// Under collapsed borders the table's own border shows only along the
// segments of its edges it won: where a cell, row, row group or column won
// one, that border alone is drawn there, and nothing of the table's shows
// through the gaps of a dashed or translucent one.
void draw_table_borders(Document& d, const paint::PaintContext& context, RenderItemId table,
                        const CellGrid& grid, Point content, Rect table_box, SurfaceHandle surface,
                        const std::optional<Rect>& clip) {
    if (!rects_intersect(table_box, clip, false)) return;
    // The stretches of each side that another box won, along the side.
    std::array<std::vector<std::pair<float, float>>, 4> lost;
    float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    float top = left, bottom = right;
    struct Edge {
        Rect box;
        uint8_t won;  // the sides the cell or a box on its edge won
        bool top, bottom;
    };
    std::vector<Edge> edges;
    const int32_t rows = std::min(grid.row_count, static_cast<int32_t>(grid.cells.size()));
    for (int32_t r = 0; r < rows; ++r) {
        for (const GridCell& slot : grid.cells[static_cast<size_t>(r)]) {
            if (!slot.present) continue;
            const RenderItem& item = render_arena::get(d.render, slot.item);
            const Rect box = border_box_at(item, origin_of(d, table, slot.item, content));
            left = std::min(left, box.x);
            right = std::max(right, box.x + box.width);
            top = std::min(top, box.y);
            bottom = std::max(bottom, box.y + box.height);
            const uint8_t won =
                static_cast<uint8_t>((~item.collapsed_border_mask & 15) | slot.box_won);
            edges.push_back(
                Edge{box, won, r == 0, r + std::max(slot.rowspan, 1) >= grid.row_count});
        }
    }
    constexpr float kEdge = 0.5f;
    for (const Edge& e : edges) {
        const std::pair<float, float> across{e.box.x, e.box.x + e.box.width};
        const std::pair<float, float> down{e.box.y, e.box.y + e.box.height};
        if (e.top && (e.won & 2) != 0) lost[1].push_back(across);
        if (e.bottom && (e.won & 8) != 0) lost[3].push_back(across);
        if (e.box.x <= left + kEdge && (e.won & 1) != 0) lost[0].push_back(down);
        if (e.box.x + e.box.width >= right - kEdge && (e.won & 4) != 0) lost[2].push_back(down);
    }
    // The sides lost nowhere are drawn whole, together; the others in the
    // stretches between those lost. The table's item holds no mask of its
    // own: the sides left out are marked there while it draws.
    const auto draw_sides = [&](Rect box, uint8_t skip) {
        RenderItem& t = render_arena::get(d.render, table);
        const uint8_t saved = t.collapsed_border_mask;
        t.collapsed_border_mask = static_cast<uint8_t>(saved | skip);
        paint::draw_item_borders(d, context, table, surface, box);
        render_arena::get(d.render, table).collapsed_border_mask = saved;
    };
    uint8_t split = 0;
    for (size_t side = 0; side < 4; ++side) {
        if (!lost[side].empty()) split |= static_cast<uint8_t>(1u << side);
    }
    draw_sides(table_box, split);
    for (size_t side = 0; side < 4; ++side) {
        if (lost[side].empty()) continue;
        const bool across = side == 1 || side == 3;
        const float start = across ? table_box.x : table_box.y;
        const float end = across ? table_box.x + table_box.width : table_box.y + table_box.height;
        const float first = across ? left : top, last = across ? right : bottom;
        std::vector<std::pair<float, float>>& l = lost[side];
        // A stretch at the outer cells' edge takes the corner beyond it.
        for (auto& [from, to] : l) {
            if (from <= first + kEdge) from = start;
            if (to >= last - kEdge) to = end;
        }
        std::sort(l.begin(), l.end());
        float at = start;
        const auto draw_to = [&](float to) {
            if (to - at < kEdge) return;
            const Rect piece = across ? Rect{at, table_box.y, to - at, table_box.height}
                                      : Rect{table_box.x, at, table_box.width, to - at};
            draw_sides(piece, static_cast<uint8_t>(15u & ~(1u << side)));
        };
        for (const auto& [from, to] : l) {
            draw_to(from);
            at = std::max(at, to);
        }
        draw_to(end);
    }
}

}  // namespace

void paint_table_children(Document& d, const paint::PaintContext& context, Point origin,
                          RenderItemId table, SurfaceHandle surface,
                          const std::optional<Rect>& clip, PaintPhase phase, int32_t z) {
    const RenderItem& t = render_arena::get(d.render, table);
    if (!t.table_state || !t.table_state->grid) return;
    // A layer paints the content of the tables it owns.
    if (d.paint_state.layer_owned_elements.contains(t.element)) return;
    // Painting writes only paint flags and caches of other items: the grid
    // stays where it is.
    const CellGrid& grid = *t.table_state->grid;
    const bool cull = clip.has_value() && d.paint_state.cull_to_clip;
    const bool box_pass = phase == PaintPhase::BlockLevel;
    const Point content{origin.x + t.pos.x, origin.y + t.pos.y};
    const bool collapse = d.at(t.element).style->border_collapse == kCollapse;

    const auto paint_part = [&](RenderItemId part, Point at, bool cell) {
        // A caption or a cell with an effect group is painted as a group in
        // the z-index 0 pass, as any group that is not positioned.
        const ElementStyle& part_style = d.at(render_arena::get(d.render, part).element).style;
        if (part_style.position == 0 && paint::creates_effect_group(part_style)) {
            if (phase != PaintPhase::Positioned)
                d.paint_state.groups_waiting = true;
            else if (z == 0)
                paint_part_group(d, context, at, part, collapse && cell, surface, clip);
            return;
        }
        if (box_pass) {
            paint::record_painted(d, part);
            RenderItem& item = render_arena::get(d.render, part);
            const uint8_t saved = item.cell_borders_by_table;
            if (cell) item.cell_borders_by_table = collapse ? 1 : 0;
            paint::draw_element(d, context, at.x, at.y, item.element, surface, clip, part);
            render_arena::get(d.render, part).cell_borders_by_table = saved;
        }
        paint::paint_phase(d, context, at, part, surface, clip, phase, z);
    };

    for (const RenderItemId caption : grid.captions) {
        if (!paintable(d, caption)) continue;
        const Point at = origin_of(d, table, caption, content);
        if (culled(d, cull, clip, caption, at)) continue;
        paint_part(caption, at, false);
    }
    const size_t rows =
        std::min(static_cast<size_t>(std::max(grid.row_count, 0)), grid.rows.size());
    std::optional<RenderItemId> last_group;
    // The band of the grid's rows, from the first one's top to the last
    // one's bottom (page coordinates): the height of its columns' boxes.
    Rect band{};
    const bool rtl = d.at(render_arena::get(d.render, table).element).style->direction == 1;
    if (rows > 0) {
        const RenderItemId top = grid.rows.front().item, bottom = grid.rows[rows - 1].item;
        const Rect a =
            border_box_at(render_arena::get(d.render, top), origin_of(d, table, top, content));
        const Rect b = border_box_at(render_arena::get(d.render, bottom),
                                     origin_of(d, table, bottom, content));
        band = Rect{a.x, a.y, a.width, b.y + b.height - a.y};
    }
    for (size_t r = 0; r < rows; ++r) {
        const RenderItemId row = grid.rows[r].item;
        if (!paintable(d, row)) continue;
        // The backgrounds of the column groups and columns show under the
        // cells that start in them, below the rows' and row groups' and
        // outside their groups.
        if (box_pass && r < grid.cells.size()) {
            for (size_t c = 0; c < grid.cells[r].size() && c < grid.columns.size(); ++c) {
                const GridCell& slot = grid.cells[r][c];
                // A hidden cell shows nothing behind it either.
                if (!slot.present || !paintable(d, slot.item) || !visible(d, slot.item)) continue;
                const GridColumn& column = grid.columns[c];
                if (!column.group_element && !column.column_element) continue;
                const Point at = origin_of(d, table, slot.item, content);
                const paint::BoxPaint cell{d,       context,
                                           surface, at.x,
                                           at.y,    render_arena::get(d.render, slot.item).element,
                                           clip,    slot.item};
                // Laid out on the column's or group's box: from the grid's
                // first row to its last, across its columns.
                const Rect cell_box = border_box_at(render_arena::get(d.render, slot.item), at);
                const auto across = [&](size_t from, size_t to) {
                    // Page x of the grid's x, mirrored in a right-to-left
                    // table, whose columns run from the right.
                    const auto x = [&](float gx) {
                        return rtl ? cell_box.x + cell_box.width - (gx - column.left)
                                   : cell_box.x + (gx - column.left);
                    };
                    // A cell spanning more columns shows the background all
                    // along it.
                    const float a = x(grid.columns[from].left), b = x(grid.columns[to].right);
                    const float l = std::min({a, b, cell_box.x});
                    const float r = std::max({a, b, cell_box.x + cell_box.width});
                    return Rect{l, band.y, r - l, band.height};
                };
                if (column.group_element) {
                    size_t first = c, last = c;
                    while (first > 0 && !grid.columns[first].group_start &&
                           grid.columns[first - 1].group_element == column.group_element)
                        --first;
                    while (last + 1 < grid.columns.size() && !grid.columns[last].group_end &&
                           grid.columns[last + 1].group_element == column.group_element)
                        ++last;
                    paint::draw_column_background(cell, *column.group_element, across(first, last));
                }
                if (column.column_element)
                    paint::draw_column_background(cell, *column.column_element, across(c, c));
            }
        }
        // A row or row group with an effect group is painted whole, as a
        // group, in the z-index 0 pass; its rows follow each other.
        if (const std::optional<RenderItemId> part = grouped_part(d, table, row)) {
            if (phase != PaintPhase::Positioned) {
                d.paint_state.groups_waiting = true;
            } else if (z == 0 && !(last_group && *last_group == *part)) {
                last_group = part;
                paint_part_group(d, context, origin_of(d, table, *part, content), *part, collapse,
                                 surface, clip);
            }
            continue;
        }
        const Element& row_element = d.at(render_arena::get(d.render, row).element);
        // The row group's background shows under its rows' cells, below
        // the rows' own.
        const std::optional<RenderItemId> group = render_arena::get(d.render, row).parent;
        if (box_pass && group && !(*group == table) &&
            render_arena::get(d.render, *group).box_kind == BoxKind::TablePart &&
            visible(d, *group)) {
            const Point at = origin_of(d, table, row, content);
            paint::draw_row_group_background(
                paint::BoxPaint{d, context, surface, at.x, at.y,
                                render_arena::get(d.render, row).element, clip, row},
                render_arena::get(d.render, *group).element);
        }
        if (box_pass && visible(d, row) &&
            static_cast<uint8_t>(row_element.kind) < static_cast<uint8_t>(ElementKind::Script)) {
            const Point at = origin_of(d, table, row, content);
            // Under collapsed borders the row's border is drawn on the cells'
            // edges it won, with the cells' borders.
            RenderItem& row_item = render_arena::get(d.render, row);
            const uint8_t saved = row_item.cell_borders_by_table;
            row_item.cell_borders_by_table = collapse ? 1 : 0;
            paint::draw_box_decorations(
                paint::BoxPaint{d, context, surface, at.x, at.y, row_item.element, clip, row});
            render_arena::get(d.render, row).cell_borders_by_table = saved;
        }
        if (r >= grid.cells.size()) continue;
        for (const GridCell& slot : grid.cells[r]) {
            if (!slot.present || !paintable(d, slot.item)) continue;
            const Point at = origin_of(d, table, slot.item, content);
            if (culled(d, cull, clip, slot.item, at)) continue;
            paint_part(slot.item, at, true);
        }
    }

    if (!box_pass || !collapse) return;
    const RenderItem& table_item = render_arena::get(d.render, table);
    draw_table_borders(
        d, context, table, grid, content,
        paint::table_box_between_captions(d, table_item, border_box_at(table_item, origin)),
        surface, clip);
    for (size_t r = 0; r < rows; ++r) {
        if (!paintable(d, grid.rows[r].item) || r >= grid.cells.size()) continue;
        for (const GridCell& slot : grid.cells[r]) {
            // A hidden cell's borders are drawn all the same: they are the
            // table's, shared with its neighbours.
            if (!slot.present || !paintable(d, slot.item)) continue;
            const Point at = origin_of(d, table, slot.item, content);
            const Rect box = collapsed_border_box(d, slot.item, at);
            if (rects_intersect(box, clip, false))
                paint::draw_item_borders(d, context, slot.item, surface, box);
            if (slot.box_won != 0) draw_won_borders(d, context, slot, at, surface, clip);
        }
    }
}

}  // namespace vireolay::paint
