// Table column widths: cell measuring, column ranges, spanning cells and
// the automatic and fixed sharing of the table's width.

#include <algorithm>
#include <cmath>
#include <vector>

#include "vireolay/render_layout/table.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kLimit = 33554432.0f;

bool exceeds(float a, float b) {
    return a >= b + kEps;
}
bool near(float a, float b) {
    return std::fabs(a - b) < kEps;
}
void tolerant_max(float& value, float candidate) {
    if (exceeds(candidate, value)) value = candidate;
}

float horizontal_extras(const RenderItem& i) {
    return i.margin.left + i.margin.right + i.padding.left + i.padding.right + i.border.left +
           i.border.right;
}

bool is_percent(const CssLength& l) {
    return !l.is_predefined && l.unit == css_unit::kPercent;
}

// A declared width in px: calc() against `base`, other units converted.
float width_px(const Document& document, const LayoutContext& context, ElementId element,
               const CssLength& l, float base) {
    float v = css_length::to_px(px_context(document, context, element), l, base);
    if (!std::isfinite(v)) v = 0;
    return v;
}

LayoutResult measure_cell(Document& document, const LayoutContext& context, RenderItemId cell,
                          const LayoutConstraints& c, FormattingContext* fc) {
    if (render_arena::get(document.render, cell).box_kind == BoxKind::InlineContent) {
        return render_layout::measure_with_text_shortcut(document, context, cell, c, fc);
    }
    return render_layout::measure(document, context, cell, c, fc, nullptr);
}

enum ColumnClass : uint8_t { kAutoColumn, kFixedColumn, kPercentColumn };

// Width past every column's maximum: to the auto columns in proportion
// to their maximum widths (evenly when those are all 0), else to the fixed
// columns by their maximum widths, else to the percentage columns by their
// percentages, else evenly to every column.
// Returns the class of the columns that took it, kAnyColumn for all.
constexpr uint8_t kAnyColumn = 3;
uint8_t distribute_excess(std::vector<float>& widths, const std::vector<float>& maxs,
                          const std::vector<float>& pcts, const std::vector<uint8_t>& classes,
                          float excess) {
    const size_t n = widths.size();
    const auto share = [&](auto&& weight) {
        float total = 0;
        for (size_t c = 0; c < n; ++c) total += weight(c);
        if (!(total > 0)) return false;
        for (size_t c = 0; c < n; ++c) widths[c] += excess * weight(c) / total;
        return true;
    };
    const auto is = [&](size_t c, uint8_t cls) { return classes[c] == cls ? 1.0f : 0.0f; };
    if (share([&](size_t c) { return is(c, kAutoColumn) * maxs[c]; })) return kAutoColumn;
    if (share([&](size_t c) { return is(c, kAutoColumn); })) return kAutoColumn;
    if (share([&](size_t c) { return is(c, kFixedColumn) * maxs[c]; })) return kFixedColumn;
    if (share([&](size_t c) { return is(c, kPercentColumn) * pcts[c]; })) return kPercentColumn;
    share([](size_t) { return 1.0f; });
    return kAnyColumn;
}

// The columns' widths for `width`. Four guesses, each at least the one
// before: every column at its minimum; percentage columns at their share of
// the width; fixed columns at their wanted width too; every column at its
// maximum. A width between two guesses takes each column between its two
// widths in the same proportion; past the last one the excess is shared out.
// `grown` is set to the class of the columns that grew last (kAnyColumn
// when none did).
std::vector<float> share_by_guesses(const std::vector<float>& mins, const std::vector<float>& maxs,
                                    const std::vector<float>& pcts,
                                    const std::vector<uint8_t>& classes, float width,
                                    uint8_t* grown = nullptr) {
    if (grown) *grown = kAnyColumn;
    const size_t n = mins.size();
    std::vector<float> guesses[4];
    float sums[4] = {0, 0, 0, 0};
    for (size_t g = 0; g < 4; ++g) {
        guesses[g].resize(n);
        for (size_t c = 0; c < n; ++c) {
            float w = mins[c];
            if (classes[c] == kPercentColumn && g >= 1) {
                const float share = std::clamp(pcts[c] * width / 100.0f, -kLimit, kLimit);
                w = std::max(mins[c], render_layout::floor_to_unit(share));
            } else if ((classes[c] == kFixedColumn && g >= 2) ||
                       (classes[c] == kAutoColumn && g == 3)) {
                w = maxs[c];
            }
            guesses[g][c] = w;
            sums[g] += w;
        }
    }
    if (!exceeds(width, sums[0])) return guesses[0];
    if (!exceeds(width, sums[3])) {
        size_t g = 0;
        while (g + 1 < 3 && exceeds(width, sums[g + 1])) ++g;
        // From the minimum the percentage columns grow, then the fixed
        // ones, then the auto ones.
        constexpr uint8_t kStep[3] = {kPercentColumn, kFixedColumn, kAutoColumn};
        if (grown) *grown = kStep[g];
        const float span = sums[g + 1] - sums[g];
        const float t = near(span, 0) ? 1.0f : std::clamp((width - sums[g]) / span, 0.0f, 1.0f);
        std::vector<float> widths(n);
        for (size_t c = 0; c < n; ++c)
            widths[c] = guesses[g][c] + (guesses[g + 1][c] - guesses[g][c]) * t;
        return widths;
    }
    const uint8_t took = distribute_excess(guesses[3], maxs, pcts, classes, width - sums[3]);
    if (grown) *grown = took;
    return guesses[3];
}

uint8_t class_of(const CssLength& width) {
    if (width.is_predefined) return kAutoColumn;
    return is_percent(width) ? kPercentColumn : kFixedColumn;
}

// A spanning cell's percentage `width` over the `span` columns from
// `first`: what the columns' own percentages leave of it goes to the
// columns among them that have none yet, auto or of a length, in
// proportion to their maximum widths (evenly when those are all 0).
void spread_percentage(const CssLength& width, const CellGrid& grid, size_t first, size_t span,
                       std::vector<float>& spanned) {
    if (width.is_predefined || !is_percent(width)) return;
    const auto given = [&](size_t k) { return k < spanned.size() ? spanned[k] : 0.0f; };
    float rest = std::max(width.value, 0.0f), sum_max = 0;
    size_t open = 0;
    for (size_t k = first; k < first + span; ++k) {
        const GridColumn& col = grid.columns[k];
        if (is_percent(col.css_width)) {
            rest -= std::max(col.css_width.value, 0.0f);
        } else if (given(k) > 0) {
            rest -= given(k);
        } else {
            sum_max += std::max(col.min_width, col.max_width);
            ++open;
        }
    }
    if (rest <= 0 || open == 0) return;
    if (spanned.empty()) spanned.assign(grid.columns.size(), 0);
    for (size_t k = first; k < first + span; ++k) {
        const GridColumn& col = grid.columns[k];
        if (is_percent(col.css_width) || spanned[k] > 0) continue;
        const float wide = std::max(col.min_width, col.max_width);
        spanned[k] = sum_max > 0 ? rest * wide / sum_max : rest / static_cast<float>(open);
    }
}

}  // namespace

namespace render_layout {

LayoutConstraints constraints_with_width(const LayoutConstraints& own, float width) {
    LayoutConstraints c = own;
    c.flags = 0;
    const float shift = width - own.width.value;
    c.width.value = width;
    c.content_width.value = own.content_width.value + shift;
    return c;
}

float floor_to_unit(float width) {
    return std::floor(width * 64.0f + 0.01f) / 64.0f;
}

void measure_cells(Document& document, const LayoutContext& context, CellGrid& grid, bool fixed,
                   const LayoutConstraints& own, FormattingContext* fc, float spacing) {
    const float table_width = own.width.value;
    if (fixed) {
        // A col's width sets its column's; otherwise the first row's cell does.
        for (GridColumn& col : grid.columns) {
            col.css_width = col.col_width;
            col.min_width = 0;
            col.max_width = 0;
            if (!col.col_width.is_predefined && !is_percent(col.col_width)) {
                col.max_width =
                    width_px(document, context, col.col_element, col.col_width, table_width);
            }
        }
        if (grid.cells.empty()) return;
        // The first row's widths; a spanning cell's is divided over its
        // columns, less the spacing between them. A percentage is of the
        // content: a column keeps the cell's padding and border beside it (in
        // max_width, which fixed layout does not read otherwise), but for a
        // spanning cell, whose percentage is divided alone.
        const std::vector<GridCell>& first = grid.cells.front();
        const float spacing_x = spacing / static_cast<float>(grid.columns.size() + 1);
        const size_t n = std::min(grid.columns.size(), first.size());
        for (size_t c = 0; c < n;) {
            const GridCell& cell = first[c];
            if (!cell.present) {
                ++c;
                continue;
            }
            const size_t span =
                std::clamp<size_t>(static_cast<size_t>(std::max(cell.colspan, 1)), 1, n - c);
            const Element& e = render_tree::element_of(document, cell.item);
            if (e.style->width.is_predefined) {
                c += span;
                continue;
            }
            render_layout::resolve_edges(document, cell.item, table_width);
            const float extras =
                e.style->box_sizing == 1
                    ? 0.0f
                    : horizontal_extras(render_arena::get(document.render, cell.item));
            const float parts = static_cast<float>(span);
            CssLength share = e.style->width;
            float width = 0;
            if (is_percent(share)) {
                share.value /= parts;
                if (span == 1) width = extras;
            } else {
                width = (width_px(document, context,
                                  render_arena::get(document.render, cell.item).element,
                                  e.style->width, table_width) +
                         extras - spacing_x * (parts - 1)) /
                        parts;
            }
            for (size_t k = c; k < c + span; ++k) {
                GridColumn& col = grid.columns[k];
                // A col's width stands, but for a larger percentage.
                const bool larger_percent = is_percent(col.col_width) && is_percent(share) &&
                                            share.value > col.col_width.value;
                if (!col.col_width.is_predefined && !larger_percent) continue;
                col.css_width = share;
                col.max_width = width;
            }
            c += span;
        }
        return;
    }
    const float available = own.content_width.value - spacing;
    if (grid.column_count == 1 && !own.width.is_auto()) {
        for (std::vector<GridCell>& row : grid.cells) {
            if (row.empty() || !row.front().present) continue;
            GridCell& cell = row.front();
            const LayoutResult r = measure_cell(document, context, cell.item,
                                                constraints_with_width(own, available), fc);
            cell.min_width = r.minimum;
            cell.max_width = r.preferred;
            // Content sized as a percentage of the cell took its part of this
            // width as its narrowest. Where the max-width holds the table
            // narrower, the content's own narrowest counts, measured at no
            // width as in other tables.
            if (!own.max_width.is_none() && r.minimum + spacing > own.max_width.value) {
                const float extras =
                    horizontal_extras(render_arena::get(document.render, cell.item));
                cell.min_width = measure_cell(document, context, cell.item,
                                              constraints_with_width(own, extras), fc)
                                     .minimum;
            }
        }
        return;
    }
    // The columns where a single-span cell declares a length.
    std::vector<uint8_t> constrained(grid.columns.size(), 0);
    for (const std::vector<GridCell>& row : grid.cells) {
        for (size_t c = 0; c < row.size() && c < constrained.size(); ++c) {
            if (!row[c].present || row[c].colspan >= 2) continue;
            const CssLength& w = render_tree::element_of(document, row[c].item).style->width;
            if (!w.is_predefined && !is_percent(w)) constrained[c] = 1;
        }
    }
    for (std::vector<GridCell>& row : grid.cells) {
        for (size_t c = 0; c < row.size(); ++c) {
            GridCell& cell = row[c];
            if (!cell.present) continue;
            render_layout::resolve_edges(document, cell.item, table_width);
            const float extras = horizontal_extras(render_arena::get(document.render, cell.item));
            cell.min_width =
                measure_cell(document, context, cell.item, constraints_with_width(own, extras), fc)
                    .minimum;
            // A single-span cell takes its column's declared width, a spanning
            // cell its own. A col's length is the column's, padding included; a
            // cell's is its content's. A col's percentage leaves a cell's own
            // length standing as in a column without a col.
            const Element& e = render_tree::element_of(document, cell.item);
            const ElementId element = render_arena::get(document.render, cell.item).element;
            const bool single = cell.colspan < 2;
            const CssLength& col_width = grid.columns[c].col_width;
            const bool from_col = single && !col_width.is_predefined && !is_percent(col_width);
            // In a column where a cell declares a length, that length is the
            // cell's widest; the other cells' content counts for their
            // narrowest only. A col's length stands for its column's cells.
            const bool own_length = !e.style->width.is_predefined && !is_percent(e.style->width);
            const CssLength& cw = !single      ? e.style->width
                                  : from_col   ? grid.columns[c].col_width
                                  : own_length ? e.style->width
                                               : grid.columns[c].css_width;
            const auto outer = [&](const CssLength& l, bool whole) {
                float w = width_px(document, context, element, l, table_width);
                if (!whole && e.style->box_sizing != 1) w += extras;
                return w;
            };
            if (single && !from_col && !own_length && constrained[c] != 0) {
                cell.max_width = cell.min_width;
            } else if (cw.is_predefined || is_percent(cw)) {
                cell.max_width = measure_cell(document, context, cell.item,
                                              constraints_with_width(own, available), fc)
                                     .preferred;
            } else {
                cell.max_width = cell.min_width;
                tolerant_max(cell.max_width, outer(cw, from_col));
            }
            // A cell's own length width still widens a column that a col sized.
            if (from_col && !e.style->width.is_predefined && !is_percent(e.style->width)) {
                tolerant_max(cell.max_width, outer(e.style->width, false));
            }
            // Its length max-width bounds both, below its content if need be.
            if (!e.style->max_width.is_predefined && !is_percent(e.style->max_width)) {
                const float cap = std::max(outer(e.style->max_width, false), 0.0f);
                cell.min_width = std::min(cell.min_width, cap);
                cell.max_width = std::min(cell.max_width, cap);
            }
        }
    }
}

void column_ranges(const Document& document, const LayoutContext& context, CellGrid& grid,
                   float table_width) {
    for (size_t c = 0; c < grid.columns.size(); ++c) {
        GridColumn& col = grid.columns[c];
        col.min_width = 0;
        col.max_width = 0;
        bool single = false;
        for (const std::vector<GridCell>& row : grid.cells) {
            if (c >= row.size()) continue;
            const GridCell& cell = row[c];
            if (!cell.present || cell.colspan >= 2) continue;
            single = true;
            tolerant_max(col.min_width, cell.min_width);
            tolerant_max(col.max_width, cell.max_width);
        }
        // Without a cell of its own, a column is as wide as its col's length
        // (the cells' widths carry it otherwise).
        if (!single && !col.col_width.is_predefined && !is_percent(col.col_width)) {
            const float w = std::max(
                0.0f, width_px(document, context, col.col_element, col.col_width, table_width));
            col.min_width = w;
            col.max_width = w;
        }
    }
}

std::vector<float> spread_spanning_cells(const Document& document, CellGrid& grid, float gap) {
    const int32_t columns = static_cast<int32_t>(grid.columns.size());
    std::vector<float> mins, maxs, pcts, spanned;
    std::vector<uint8_t> classes;
    for (int32_t c = 0; c < columns; ++c) {
        for (const std::vector<GridCell>& row : grid.cells) {
            if (c >= static_cast<int32_t>(row.size())) continue;
            const GridCell& cell = row[c];
            const int32_t s = cell.colspan;
            if (!cell.present || s <= 1 || c + s - 1 >= columns) continue;
            spread_percentage(render_tree::element_of(document, cell.item).style->width, grid,
                              static_cast<size_t>(c), static_cast<size_t>(s), spanned);
            // The cell's widths less the gaps between its columns are shared
            // over them as a table of those columns would share its width. A
            // column with a percentage, its own or one a spanning cell gave
            // it, takes that percentage of the width being shared.
            const size_t n = static_cast<size_t>(s);
            mins.assign(n, 0);
            maxs.assign(n, 0);
            pcts.assign(n, 0);
            classes.assign(n, kAutoColumn);
            for (size_t k = 0; k < n; ++k) {
                const size_t at = static_cast<size_t>(c) + k;
                const GridColumn& col = grid.columns[at];
                mins[k] = col.min_width;
                maxs[k] = std::max(col.min_width, col.max_width);
                classes[k] = class_of(col.css_width);
                if (classes[k] == kPercentColumn) {
                    pcts[k] = std::max(col.css_width.value, 0.0f);
                } else if (at < spanned.size() && spanned[at] > 0) {
                    classes[k] = kPercentColumn;
                    pcts[k] = spanned[at];
                }
            }
            const float gaps = gap * static_cast<float>(s - 1);
            const std::vector<float> for_min =
                share_by_guesses(mins, maxs, pcts, classes, cell.min_width - gaps);
            const std::vector<float> for_max =
                share_by_guesses(maxs, maxs, pcts, classes, cell.max_width - gaps);
            for (size_t k = 0; k < n; ++k) {
                GridColumn& col = grid.columns[static_cast<size_t>(c) + k];
                tolerant_max(col.min_width, for_min[k]);
                tolerant_max(col.max_width, for_max[k]);
            }
        }
    }
    return spanned;
}

ColumnWidths auto_column_widths(CellGrid& grid, bool auto_width, float available, float floor,
                                float ceiling, std::span<const float> spanned) {
    const size_t n = grid.columns.size();
    std::vector<float> mins(n), maxs(n), pcts(n, 0), widths(n);
    std::vector<uint8_t> classes(n);
    float sum_min = 0, sum_max = 0, q = 0, remaining = 100, largest = 0;
    for (size_t c = 0; c < n; ++c) {
        const GridColumn& col = grid.columns[c];
        mins[c] = col.min_width;
        maxs[c] = std::max(col.min_width, col.max_width);
        const float given = c < spanned.size() ? spanned[c] : 0.0f;
        classes[c] = given > 0 ? uint8_t{kPercentColumn} : class_of(col.css_width);
        sum_min += mins[c];
        sum_max += maxs[c];
        if (classes[c] == kPercentColumn) {
            // Percentages past 100 in all are cut from the right.
            const float own = given > 0 ? given : std::max(col.css_width.value, 0.0f);
            const float p = std::min(own, remaining);
            pcts[c] = p;
            const float candidate = maxs[c] * 100.0f / std::max(p, 0.0078125f);
            remaining -= p;
            if (!std::isnan(candidate) && candidate > largest) largest = candidate;
        } else {
            q += maxs[c];
        }
    }
    ColumnWidths out;
    out.minimum = sum_min;
    out.maximum = sum_max;
    if (remaining < 100) {
        const float by_rest = q * 100.0f / std::max(remaining, 0.0078125f);
        if (!std::isnan(by_rest)) out.maximum = std::max(out.maximum, by_rest);
        out.maximum = std::max(out.maximum, largest);
    }
    float target = auto_width ? std::min(available, out.maximum) : available;
    target = std::max(std::min(target, ceiling), floor);
    const float width = std::max(sum_min, target);

    // The width and each share are cut down to 1/64 px; the last of the
    // columns that grew last takes what the cuts leave (the last column
    // when none did), so the columns fill the width exactly.
    const float whole = floor_to_unit(width);
    uint8_t grown = kAnyColumn;
    widths = share_by_guesses(mins, maxs, pcts, classes, width, &grown);
    size_t cut = n - 1;
    for (size_t c = 0; c < n; ++c) {
        grid.columns[c].width = floor_to_unit(widths[c]);
        if (classes[c] == grown) cut = c;
        out.sum += grid.columns[c].width;
    }
    if (n > 0 && out.sum < whole) {
        grid.columns[cut].width += whole - out.sum;
        out.sum = whole;
    }
    return out;
}

float fixed_column_widths(CellGrid& grid, float available) {
    const size_t n = grid.columns.size();
    std::vector<float> widths(n, -1.0f), pcts(n, 0);
    std::vector<uint8_t> percent(n, 0);
    float p = 0, f = 0, sum_pct = 0;
    for (size_t c = 0; c < n; ++c) {
        const GridColumn& col = grid.columns[c];
        if (col.css_width.is_predefined || !is_percent(col.css_width)) continue;
        percent[c] = 1;
        pcts[c] = std::max(col.css_width.value, 0.0f);
        sum_pct += pcts[c];
    }
    // Percentages that add up past 100% share the width in their proportions
    // before the columns' padding and borders go beside them. The given
    // widths are cut to 1/64 px before what they leave is shared.
    const float pct_base = std::max(sum_pct, 100.0f);
    int32_t autos = 0;
    for (size_t c = 0; c < n; ++c) {
        const GridColumn& col = grid.columns[c];
        if (col.css_width.is_predefined) {
            ++autos;
        } else if (percent[c] != 0) {
            widths[c] = floor_to_unit(pcts[c] * available / pct_base + col.max_width);
            p += widths[c];
        } else {
            widths[c] = floor_to_unit(col.max_width);
            f += widths[c];
        }
    }
    const float t = std::max(f, available);
    const float total = p + f;
    // The column that takes what cutting the widths to 1/64 px leaves: the
    // last of those that grew last.
    size_t cut = n > 0 ? n - 1 : 0;
    if (autos > 0 && t >= total) {
        float rest = t - f - p;
        int32_t left = autos;
        size_t last = 0;
        for (size_t c = 0; c < n; ++c) {
            if (!grid.columns[c].css_width.is_predefined) continue;
            const float share = rest / static_cast<float>(left--);
            widths[c] = share;
            rest -= share;
            last = c;
        }
        if (rest != 0) widths[last] += rest;
        cut = last;
    } else if (total != t) {
        if (f > 0 && t > total) {
            // Room to spare goes to the columns of fixed widths; the
            // percentage ones keep their share.
            const float scale = (t - p) / f;
            for (size_t c = 0; c < n; ++c) {
                if (percent[c] == 0 && widths[c] >= 0) widths[c] *= scale, cut = c;
            }
        } else if (sum_pct > 0 && p > 0) {
            // The percentage columns, padding and borders included, are
            // scaled to the room the others leave; what cutting them to
            // 1/64 px leaves goes to the last auto column, if any.
            const float scale = std::max(t - f, 0.0f) / p;
            for (size_t c = 0; c < n; ++c) {
                if (percent[c] != 0) widths[c] *= scale;
                if (autos > 0 ? grid.columns[c].css_width.is_predefined : percent[c] != 0) cut = c;
            }
        }
        float now = 0;
        for (size_t c = 0; c < n; ++c) now += std::max(widths[c], 0.0f);
        if (now < t && n > 0) {
            float rest = t - now;
            for (size_t c = n; c-- > 0;) {
                const float share = rest / static_cast<float>(c + 1);
                widths[c] = std::max(widths[c], 0.0f) + share;
                rest -= share;
            }
            if (rest != 0) widths[n - 1] += rest;
            cut = n - 1;
        }
    }
    float sum = 0, exact = 0;
    for (size_t c = 0; c < n; ++c) {
        exact += std::max(widths[c], 0.0f);
        grid.columns[c].width = floor_to_unit(std::max(widths[c], 0.0f));
        sum += grid.columns[c].width;
    }
    const float whole = floor_to_unit(exact);
    if (n > 0 && sum < whole) {
        grid.columns[cut].width += whole - sum;
        sum = whole;
    }
    return sum;
}

}  // namespace render_layout
}  // namespace vireolay
