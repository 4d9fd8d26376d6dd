// Anonymous table boxes and table cell grids.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "vireolay/render_tree/table_grid.h"
#include "platform/cstd/cstd.h"

namespace vireolay {
namespace {

using namespace display_value;

// Repairs table structure with anonymous boxes, then turns a table's rows and cells into a
// rectangular grid. The wrapping functions edit child lists and keep reference counts balanced by
// retaining a moved item in its new box before the old list lets go. build drops the old grid, has
// Builder flatten the rows and place the cells, collects declared columns and captions, and ends
// with complete, which evens out the rows and settles column widths. The grid holds its own
// references to rows, cells and captions. Used slots are counted in the render tree, so tables
// share one budget.
constexpr uint32_t kFixedTableLayout = 1;

uint32_t display_of(const Document& document, RenderItemId id) {
    return render_tree::element_of(document, id).style->display;
}

bool is_group(uint32_t d) {
    return d == kTableHeaderGroup || d == kTableFooterGroup || d == kTableRowGroup;
}

// True for items that neither start a wrapped run nor break one: white space, comments and boxes
// with display none.
bool skippable(const Document& document, RenderItemId id) {
    const Element& e = render_tree::element_of(document, id);
    return e.kind == ElementKind::Space || e.kind == ElementKind::Comment ||
           e.style->display == kNone;
}

// The list owns a reference, so a listed box stays alive even when its parent's children let go of
// it.
void push_tabular(Document& document, RenderItemId id) {
    render_arena::retain(document.render, id);
    document.render.tabular_items.push_back(id);
}

}  // namespace

namespace table_structure {

// Picks the item kind from the computed display, not from the text. With for_parent the box goes
// around items from outside, so it can become a table or a row; without it the box gathers
// children below an item and can become a cell or a row. Other displays stay a TablePart. The cell
// case reads context.options, which must be set by then.
RenderItemId new_anonymous_box(Document& document, const LayoutContext& context, ElementId parent,
                               std::string_view text, bool for_parent) {
    const ElementId anon =
        create_anonymous_element(document, context, parent, "display:" + std::string(text));
    const uint32_t d = document.at(anon).style->display;
    BoxKind kind = BoxKind::TablePart;
    if (for_parent) {
        if (d == kTable || d == kInlineTable) kind = BoxKind::Table;
        if (d == kTableRow) kind = BoxKind::TableRow;
    } else if (d == kTableCell) {
        Document::set_element_name(document, *context.options->names, anon, "table_cell");
        kind = BoxKind::Block;
    } else if (d == kTableRow) {
        kind = BoxKind::TableRow;
    }
    return render_tree::create(document, context, kind, anon);
}

// Puts each run of children that lack the required display into one anonymous box. With kTableRow
// required, the children [row, cell, cell, row] first give out = [row] and run_at = 1; the second
// row ends the run, the box goes in at 1 and the list becomes [row, box, row].
void wrap_children(Document& document, const LayoutContext& context, RenderItemId item,
                   uint32_t required, std::string_view text) {
    const std::vector<RenderItemId> children = render_arena::get(document.render, item).children;
    const ElementId element = render_arena::get(document.render, item).element;
    std::vector<RenderItemId> out;  // the new list, without references of its own yet
    std::vector<RenderItemId> run;
    // Where the open run's box will go in out. While a run is open, out is only appended to, so
    // the index stays right: for [row, caption, row] with row groups required, the caption goes to
    // out, both rows join one run and the result is [group, caption].
    size_t run_at = 0;
    std::vector<RenderItemId> boxes;
    const auto wrap = [&] {
        if (run.empty()) return;
        const RenderItemId box = new_anonymous_box(document, context, element, text, false);
        for (const RenderItemId c : run) render_tree::append_child(document, box, c);
        push_tabular(document, box);
        // The box enters the item's list directly and not through append_child, so its parent link
        // is set here.
        render_arena::get(document.render, box).parent = item;
        out.insert(out.begin() + static_cast<ptrdiff_t>(run_at), box);
        boxes.push_back(box);
        run.clear();
    };
    for (const RenderItemId c : children) {
        const uint32_t d = display_of(document, c);
        // Header and footer groups are row groups of their own: wrapping them
        // would put a table inside the anonymous group.
        if (d == required || (required == kTableRowGroup && is_group(d))) {
            wrap();
            out.push_back(c);
        } else if (required == kTableRowGroup &&
                   (d == kTableCaption || d == kTableColumn || d == kTableColumnGroup)) {
            // Captions and columns stand beside the row groups.
            out.push_back(c);
        } else if (skippable(document, c) && run.empty()) {
            // Leading white space stays outside; once a run is open, skippable items join it and
            // do not split it.
            out.push_back(c);
        } else {
            if (run.empty()) run_at = out.size();
            run.push_back(c);
        }
    }
    wrap();
    if (boxes.empty()) return;
    // The item's list keeps one reference per entry: the boxes gain one and
    // the moved children lose theirs.
    for (const RenderItemId b : boxes) render_arena::retain(document.render, b);
    std::vector<RenderItemId> old =
        std::exchange(render_arena::get(document.render, item).children, std::move(out));
    const std::vector<RenderItemId>& now = render_arena::get(document.render, item).children;
    // Entries that stay carry over the old list's reference. A moved child is released after
    // append_child gave it the box's reference, so its count cannot reach zero in between.
    for (const RenderItemId c : old) {
        if (std::find(now.begin(), now.end(), c) == now.end()) render_tree::release(document, c);
    }
}

// Wraps the item and its neighbours of the same display in one box when the parent's display is
// not the required one. For a block holding [text, cell, space, cell, text] and either cell as the
// item, first is at 1 and last at 4, which leaves [text, box, text]. A missing or released parent,
// or one that does not list the item, changes nothing.
void wrap_in_parent(Document& document, const LayoutContext& context, RenderItemId item,
                    uint32_t required, std::string_view text) {
    const std::optional<RenderItemId> parent = render_arena::get(document.render, item).parent;
    if (!parent || !render_arena::is_live(document.render, *parent)) return;
    const uint32_t parent_display = display_of(document, *parent);
    if (parent_display == required || (required == kTableRowGroup && is_group(parent_display)))
        return;
    std::vector<RenderItemId> siblings = render_arena::get(document.render, *parent).children;
    const auto at = std::find(siblings.begin(), siblings.end(), item);
    if (at == siblings.end()) return;
    const uint32_t own = display_of(document, item);
    auto first = at;
    while (first != siblings.begin() &&
           (skippable(document, *(first - 1)) || display_of(document, *(first - 1)) == own)) {
        --first;
    }
    auto last = at + 1;
    while (last != siblings.end() &&
           (skippable(document, *last) || display_of(document, *last) == own))
        ++last;
    const ElementId parent_element = render_arena::get(document.render, *parent).element;
    const RenderItemId box = new_anonymous_box(document, context, parent_element, text, true);
    const std::vector<RenderItemId> range(first, last);
    for (const RenderItemId c : range) render_tree::append_child(document, box, c);
    // Taken before erase, which invalidates first and last.
    const size_t position = static_cast<size_t>(first - siblings.begin());
    siblings.erase(first, last);
    siblings.insert(siblings.begin() + static_cast<ptrdiff_t>(position), box);
    render_arena::retain(document.render, box);
    render_arena::get(document.render, *parent).children = std::move(siblings);
    // The box holds the items by now and the parent's list no longer names them, so what goes is
    // the old list's reference.
    for (const RenderItemId c : range) render_tree::release(document, c);
    push_tabular(document, box);
    render_arena::get(document.render, box).parent = parent;
}

}  // namespace table_structure

namespace table_grid {
namespace {

struct Builder {
    Document& document;
    const LayoutContext& context;
    CellGrid grid;

    // The flag in the tree keeps later overruns, in this table or another, from being reported
    // again.
    void report() {
        RenderTree& tree = document.render;
        if (tree.grid_limit_reported) return;
        tree.grid_limit_reported = true;
        if (context.options != nullptr) report_limit(*context.options, "table");
    }

    // A missing attribute counts as 1, and the number is clamped to 1..kMaxSpan: 0 and -3 give 1,
    // 7 gives 7 and 5000 gives 1000. The clamp is made in 64 bits, before narrowing.
    int32_t span(const Element& e, const char* name) {
        std::string text = "1";
        if (const auto it = e.attributes.find(name); it != e.attributes.end()) text = it->second;
        const int64_t v = cstd::strtoll(text).value;
        return v < 2 ? 1 : v > kMaxSpan ? kMaxSpan : static_cast<int32_t>(v);
    }

    // Places a cell in the row's next column that no row span from above covers, then fills the
    // columns it spans. Its area is charged to the shared budget first: with 199990 slots used, a
    // 4 by 5 cell would make 200010, so it shrinks to 1 by 1 and costs one slot.
    void place_cell(size_t row, RenderItemId cell) {
        const Element& e = render_tree::element_of(document, cell);
        int32_t colspan = span(e, "colspan");
        int32_t rowspan = span(e, "rowspan");
        RenderTree& tree = document.render;
        const int64_t sum = static_cast<int64_t>(tree.grid_slots_used) + int64_t{colspan} * rowspan;
        if (sum <= kMaxGridSlots) {
            tree.grid_slots_used = static_cast<int32_t>(sum);
        } else {
            colspan = 1;
            rowspan = 1;
            // With the budget spent the cell is still placed, uncharged, so the count never passes
            // the limit here.
            if (tree.grid_slots_used + 1 <= kMaxGridSlots) ++tree.grid_slots_used;
            report();
        }
        std::vector<GridCell>& cells = grid.cells[row];
        for (;;) {
            const size_t c = cells.size();
            bool covered = false;
            // A cell in row r with span rs reaches down to row r + rs - 1. A span of 3 from row 0
            // covers row 2 (3 >= 3) but not row 3 (3 < 4).
            for (size_t r = 0; r < row && !covered; ++r) {
                if (c < grid.cells[r].size()) {
                    const int32_t rs = grid.cells[r][c].rowspan;
                    covered =
                        rs > 1 && static_cast<int64_t>(rs) >= static_cast<int64_t>(row - r + 1);
                }
            }
            if (!covered) break;
            cells.push_back(GridCell{});
        }
        const RenderItem& item = render_arena::get(tree, cell);
        GridCell slot;
        slot.present = true;
        slot.item = cell;
        slot.colspan = colspan;
        slot.rowspan = rowspan;
        slot.borders = item.border;
        // The grid's own reference, given back by release_grid or when complete cuts the column
        // off.
        render_arena::retain(tree, cell);
        cells.push_back(slot);
        // The slots a cell spans to its right carry its row span, so that the
        // rows below see them covered too.
        GridCell spanned;
        spanned.rowspan = rowspan;
        for (int32_t k = 1; k < colspan; ++k) cells.push_back(spanned);
    }

    // Initialises the row's cells and places them. A row group found inside a row takes a slot
    // like a cell, and its own cells then follow in the same row. init may return another id,
    // which is stored at the same index, so the count n holds throughout.
    void collect_row_cells(size_t row, RenderItemId row_item) {
        const size_t n = render_arena::get(document.render, row_item).children.size();
        for (size_t i = 0; i < n; ++i) {
            const RenderItemId child = render_arena::get(document.render, row_item).children[i];
            const uint32_t d = display_of(document, child);
            if (d != kTableCell && !is_group(d)) continue;
            const RenderItemId fresh = render_tree::init(document, context, child);
            render_tree::replace_child(document, row_item, i, fresh);
            place_cell(row, fresh);
            if (is_group(d)) collect_row_cells(row, fresh);
        }
    }

    // What the col and colgroup children of the table declare, one entry
    // per column they cover: the width (a col's own, else its group's) with
    // the element declaring it, and the col and group elements whose borders
    // meet the column's under collapsed borders.
    struct DeclaredColumn {
        CssLength width;
        ElementId element = 0;
        std::optional<ElementId> column;
        std::optional<ElementId> group;
        bool group_start = false;
    };
    std::vector<DeclaredColumn> declared_columns;
    // Each column past the rows' cells costs at least one slot, so no more
    // than the slot budget is ever kept.
    static constexpr size_t kColumnLimit = kMaxGridSlots;

    void declare_columns(const Element& e, ElementId element, int32_t count,
                         std::optional<ElementId> column, std::optional<ElementId> group) {
        for (int32_t k = 0; k < count && declared_columns.size() < kColumnLimit; ++k) {
            // True on a group's first column: a colgroup of span 3 gives true, false, false.
            // Columns without a group never start one.
            const bool start =
                group && (declared_columns.empty() || declared_columns.back().group != group);
            declared_columns.push_back({e.style->width, element, column, group, start});
        }
    }

    void collect_columns(RenderItemId table) {
        const std::vector<RenderItemId> children =
            render_arena::get(document.render, table).children;
        for (const RenderItemId c : children) {
            const uint32_t d = display_of(document, c);
            const ElementId element = render_arena::get(document.render, c).element;
            const Element& e = document.at(element);
            if (d == kTableColumn) {
                declare_columns(e, element, span(e, "span"), element, std::nullopt);
            } else if (d == kTableColumnGroup) {
                bool has_cols = false;
                for (const RenderItemId col : render_arena::get(document.render, c).children) {
                    if (display_of(document, col) != kTableColumn) continue;
                    has_cols = true;
                    const ElementId col_element = render_arena::get(document.render, col).element;
                    const Element& ce = document.at(col_element);
                    // A col without a width of its own takes its group's, with the group as the
                    // declaring element, but is still recorded as the column for borders. A 50px
                    // group whose cols declare nothing and 20px gives 50px, then 20px.
                    if (ce.style->width.is_predefined) {
                        declare_columns(e, element, span(ce, "span"), col_element, element);
                    } else {
                        declare_columns(ce, col_element, span(ce, "span"), col_element, element);
                    }
                }
                // The group's own span counts only when it holds no col; otherwise its cols decide
                // how many columns it has.
                if (!has_cols) declare_columns(e, element, span(e, "span"), std::nullopt, element);
            }
        }
    }

    // A row span reaches no further than its row group's last row.
    void end_group(size_t first_row) {
        // Needs all rows of the group in place, as spans are measured against its end. In a group
        // of rows 2 to 4, end is 5, so a span of 4 in row 3 becomes 2. place_cell relies on this
        // to keep spans out of the next group.
        const size_t end = grid.cells.size();
        for (size_t r = first_row; r < end; ++r) {
            const auto most = static_cast<int64_t>(end - r);
            for (GridCell& cell : grid.cells[r]) {
                if (cell.rowspan > most) cell.rowspan = static_cast<int32_t>(most);
            }
        }
    }

    void collect_table_rows(RenderItemId table) {
        collect_rows(table_grid::children_in_row_order(document, table));
    }

    void collect_rows(const std::vector<RenderItemId>& children) {
        for (const RenderItemId c : children) {
            const uint32_t d = display_of(document, c);
            if (is_group(d)) {
                // The group's element gets its box from the group item, which the
                // table layout places over its rows.
                render_tree::add_to_element(document, render_arena::get(document.render, c).element,
                                            c);
                const size_t first_row = grid.cells.size();
                collect_rows(
                    std::vector<RenderItemId>(render_arena::get(document.render, c).children));
                end_group(first_row);
            } else if (d == kTableRow) {
                // The cell row is added first, since collect_row_cells fills the last one by
                // index.
                grid.cells.emplace_back();
                GridRow row;
                row.item = c;
                row.css_height = render_tree::element_of(document, c).style->height;
                render_arena::retain(document.render, c);
                grid.rows.push_back(row);
                // The row's element gets its box from the row item, which the
                // table layout places and sizes.
                render_tree::add_to_element(document, render_arena::get(document.render, c).element,
                                            c);
                collect_row_cells(grid.cells.size() - 1, c);
            }
        }
    }

    // The empty slots it takes to pad the rows to the given width; longer rows add none. Rows of 2
    // and 5 slots need 2 for a width of 4.
    int64_t need(int64_t columns) const {
        int64_t total = 0;
        for (const auto& row : grid.cells)
            total += std::max<int64_t>(0, columns - static_cast<int64_t>(row.size()));
        return total;
    }

    // Columns that col elements declare past the rows' cells are columns of
    // the grid too: in the fixed layout all of them; in the automatic one
    // those given a width, as an empty column without one takes neither
    // room nor spacing there.
    void add_declared_columns(RenderItemId table) {
        // Works through the declarations past the cells' columns and packs the kept ones together.
        // With 2 columns from cells, declared widths [a, b, none, 30px, none] and the automatic
        // layout, entry 3 moves to index 2 and the grid has 3 columns.
        const size_t count = static_cast<size_t>(grid.column_count);
        if (declared_columns.size() <= count) return;
        const ElementStyle& style = render_tree::element_of(document, table).style;
        const bool fixed = style.table_layout == kFixedTableLayout && !style.width.is_predefined;
        // A column costs one slot per row, and still one when there are no rows, so a table
        // without rows is bounded too.
        const int64_t cost = std::max<int64_t>(1, static_cast<int64_t>(grid.cells.size()));
        RenderTree& tree = document.render;
        size_t kept = count;
        for (size_t c = count; c < declared_columns.size(); ++c) {
            const CssLength& w = declared_columns[c].width;
            if (!fixed && (w.is_predefined || (w.unit != css_unit::kCalc && !(w.value > 0))))
                continue;
            if (tree.grid_slots_used + cost > kMaxGridSlots) {
                report();
                break;
            }
            tree.grid_slots_used += static_cast<int32_t>(cost);
            declared_columns[kept++] = declared_columns[c];
        }
        declared_columns.resize(kept);
        grid.column_count = static_cast<int32_t>(kept);
    }

    // Fixes the grid's size and then its widths, in that order: rows are cut to what the budget
    // can pad, declared columns are added, rows are made equally long, and then widths are read by
    // column index.
    void complete(RenderItemId table) {
        RenderTree& tree = document.render;
        grid.row_count = static_cast<int32_t>(grid.cells.size());
        size_t longest = 0;
        for (const auto& row : grid.cells) longest = std::max(longest, row.size());
        grid.column_count = static_cast<int32_t>(longest);
        const int64_t count = grid.column_count;
        if (count >= 2 && grid.row_count > 0) {
            // Finds the widest column count whose padding fits the budget, trying steps that halve
            // from a power of two. For rows of 5 and 1 slots the first step is 4, and width 5
            // needs 4 more slots. With 4 left it is taken; with 2 left it fails, step 2 reaches
            // width 3 for 2 slots, and width 4 no longer fits.
            int64_t lo = 1;
            int64_t step = 1;
            while (step * 2 <= count && step < (int64_t{1} << 25)) step *= 2;
            for (; step >= 1; step /= 2) {
                const int64_t candidate = lo + step;
                if (candidate > count) continue;
                const int64_t extra = need(candidate) - need(lo);
                if (extra > (int64_t{1} << 30) - 1) continue;
                if (extra == 0) {
                    lo = candidate;
                } else if (tree.grid_slots_used + extra <= kMaxGridSlots) {
                    lo = candidate;
                    // The charge is the difference from the last accepted width, so no padding is
                    // counted twice.
                    tree.grid_slots_used += static_cast<int32_t>(extra);
                } else {
                    report();
                }
            }
            if (lo < count) {
                grid.column_count = static_cast<int32_t>(lo);
                for (auto& row : grid.cells) {
                    // Cells beyond the cut give back the grid's reference before resize discards
                    // their slots.
                    for (size_t p = static_cast<size_t>(lo); p < row.size(); ++p) {
                        if (row[p].present) render_tree::release(document, row[p].item);
                    }
                    if (row.size() > static_cast<size_t>(lo)) row.resize(static_cast<size_t>(lo));
                    for (size_t p = 0; p < row.size(); ++p) {
                        // Spans must end inside the grid: with 3 columns kept, a colspan of 5 at
                        // column 1 becomes 2.
                        row[p].colspan = std::min<int32_t>(
                            row[p].colspan, grid.column_count - static_cast<int32_t>(p));
                    }
                }
            }
        }
        // Does not hold after a cut, when the budget could not pad the cells' own columns.
        if (static_cast<int64_t>(longest) == grid.column_count) add_declared_columns(table);
        // From here grid.cells[r][c] exists for each row and column, which the loops below rely
        // on.
        for (auto& row : grid.cells) row.resize(static_cast<size_t>(grid.column_count));
        grid.columns.assign(static_cast<size_t>(grid.column_count), GridColumn{});
        for (size_t c = 0; c < grid.columns.size(); ++c) {
            GridColumn& column = grid.columns[c];
            // Both widths start as keywords, meaning no length yet. col_width stays one when no
            // col or group gave a width, which tells the cell loop below that a cell's length may
            // count.
            column.css_width.set_keyword(0);
            column.col_width.set_keyword(0);
            if (c < declared_columns.size() && !declared_columns[c].width.is_predefined) {
                column.col_width = declared_columns[c].width;
                column.col_element = declared_columns[c].element;
                column.css_width = column.col_width;
            }
        }
        for (size_t c = 0; c < grid.columns.size(); ++c) {
            GridColumn& column = grid.columns[c];
            if (c < declared_columns.size()) {
                const DeclaredColumn& declared = declared_columns[c];
                column.column_element = declared.column;
                column.group_element = declared.group;
                column.group_start = declared.group_start;
                column.group_end =
                    declared.group && (c + 1 >= declared_columns.size() ||
                                       declared_columns[c + 1].group != declared.group);
            }
            for (size_t r = 0; r < grid.cells.size(); ++r) {
                const GridCell& cell = grid.cells[r][c];
                if (!cell.present) continue;
                const CssLength& declared =
                    render_tree::element_of(document, cell.item).style->width;
                if (cell.colspan != 1 || declared.is_predefined) continue;
                // A percentage makes the column a percentage one, at the
                // largest of its cells' percentages, whatever its col says;
                // else the col's or the first length stands for the column
                // (each cell still widens it by its own).
                const bool percent = declared.unit == css_unit::kPercent;
                if (!percent && !column.col_width.is_predefined) continue;
                const bool column_percent =
                    !column.css_width.is_predefined && column.css_width.unit == css_unit::kPercent;
                // Without a col width, cells of 100px, 20%, 30% and 50px in turn set the column to
                // 100px, 20% and 30%, and the last leaves it at 30%.
                if (column.css_width.is_predefined ||
                    (percent && (!column_percent || declared.value > column.css_width.value))) {
                    column.css_width = declared;
                }
            }
        }
        // Comes after the column loop because a lower row can still change a width. Single-column
        // cells get the column's final width for layout; a spanning cell is left as it is.
        for (size_t r = 0; r < grid.cells.size(); ++r) {
            for (size_t c = 0; c < grid.cells[r].size(); ++c) {
                const GridCell& cell = grid.cells[r][c];
                if (cell.present && cell.colspan == 1) {
                    render_tree::element_of(document, cell.item).style.edit().layout_width =
                        grid.columns[c].css_width;
                }
            }
        }
    }
};

// Gives back what place_cell, collect_rows and build retained. Slots without a present cell hold
// no reference.
void release_grid(Document& document, CellGrid& grid) {
    for (const GridRow& row : grid.rows) render_tree::release(document, row.item);
    for (const auto& cells : grid.cells) {
        for (const GridCell& cell : cells) {
            if (cell.present) render_tree::release(document, cell.item);
        }
    }
    for (const RenderItemId c : grid.captions) render_tree::release(document, c);
}

}  // namespace

// The table's first header group comes before its other rows and its
// first footer group after them, wherever they stand among its children;
// later header and footer groups are row groups like any other.
std::vector<RenderItemId> children_in_row_order(const Document& document, RenderItemId table) {
    // A copy is reordered, so the table's own child list keeps its order. [foot, body, head]
    // becomes [head, foot, body] and then [head, body, foot].
    std::vector<RenderItemId> children = render_arena::get(document.render, table).children;
    const auto first_of = [&](uint32_t display) {
        return std::find_if(children.begin(), children.end(),
                            [&](RenderItemId c) { return display_of(document, c) == display; });
    };
    if (const auto head = first_of(kTableHeaderGroup); head != children.end())
        std::rotate(children.begin(), head, head + 1);
    if (const auto foot = first_of(kTableFooterGroup); foot != children.end())
        std::rotate(foot, foot + 1, children.end());
    return children;
}

bool is_row_group(uint32_t display) {
    return is_group(display);
}

void build(Document& document, const LayoutContext& context, RenderItemId table) {
    {
        RenderItem& item = render_arena::get(document.render, table);
        if (!item.table_state) item.table_state.emplace();
        if (item.table_state->grid) {
            // Moved out and cleared first, so the item no longer holds a grid whose references are
            // being dropped.
            CellGrid old = std::move(*item.table_state->grid);
            item.table_state->grid.reset();
            release_grid(document, old);
        }
    }
    Builder builder{document, context, {}, {}};
    builder.collect_table_rows(table);
    builder.collect_columns(table);
    const size_t n = render_arena::get(document.render, table).children.size();
    for (size_t i = 0; i < n; ++i) {
        const RenderItemId child = render_arena::get(document.render, table).children[i];
        if (display_of(document, child) != kTableCaption) continue;
        // init may return another id, so the fresh one goes into the table's children and, with a
        // reference of its own, into the grid.
        const RenderItemId fresh = render_tree::init(document, context, child);
        render_tree::replace_child(document, table, i, fresh);
        render_arena::retain(document.render, fresh);
        builder.grid.captions.push_back(fresh);
    }
    builder.complete(table);
    float sx = 0, sy = 0;
    const ElementId element = render_arena::get(document.render, table).element;
    const ElementStyle& style = document.at(element).style;
    // Spacing is read only when border_collapse is 1; otherwise both gaps stay 0.
    if (style.border_collapse == 1) {
        const css_length::PxContext px = px_context(document, context, element);
        sx = css_length::to_px(px, style.border_spacing_x, 0);
        sy = css_length::to_px(px, style.border_spacing_y, 0);
    }
    // Fetched again, as init ran on cells and captions in between and may have changed the tree's
    // storage.
    RenderItem& item = render_arena::get(document.render, table);
    if (!item.table_state) item.table_state.emplace();
    item.table_state->grid = std::move(builder.grid);
    item.table_state->spacing_x = sx;
    item.table_state->spacing_y = sy;
}

}  // namespace table_grid
}  // namespace vireolay
