// Table column widths: cell measuring, column ranges, spanning cells and
// the automatic and fixed sharing of the table's width.

#include <algorithm>
#include <cmath>
#include <vector>

#include "vireolay/render_layout/table.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;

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
  return i.margin.left + i.margin.right + i.padding.left + i.padding.right + i.border.left + i.border.right;
}

bool is_percent(const CssLength& l) {
  return !l.is_predefined && l.unit == css_unit::kPercent;
}

// A declared width in px: calc() against `base`, other units converted.
float width_px(const Document& document, const LayoutContext& context, ElementId element, const CssLength& l,
               float base) {
  float v = css_length::to_px(px_context(document, context, element), l, base);
  if (!std::isfinite(v)) v = 0;
  return v;
}

LayoutResult measure_cell(Document& document, const LayoutContext& context, RenderItemId cell,
                          const LayoutConstraints& c, FormattingContext* fc) {
  if (render_arena::get(document.render, cell).box_kind == BoxKind::InlineContent) {
    return render_item::measure_with_text_shortcut(document, context, cell, c, fc);
  }
  return render_item::measure(document, context, cell, c, fc, nullptr);
}

// Hands `amount` out over the columns of `indices` in proportion to
// `weight`, evenly when the weights sum to about 0; the rest goes to the
// first column.
void spread(std::vector<GridColumn>& columns, int32_t first, int32_t span, float amount, float GridColumn::*field) {
  float total = 0;
  for (int32_t k = 0; k < span; ++k) total += columns[first + k].max_width;
  float given = 0;
  for (int32_t k = 0; k < span; ++k) {
    GridColumn& col = columns[first + k];
    const float share = near(total, 0) ? amount / static_cast<float>(span) : amount * (col.max_width / total);
    col.*field += share;
    given += share;
  }
  if (exceeds(amount, given)) columns[first].*field += amount - given;
}

}  // namespace

namespace render_table {

LayoutConstraints constraints_with_width(const LayoutConstraints& own, float width) {
  LayoutConstraints c = own;
  c.flags = 0;
  const float shift = width - own.width.value;
  c.width.value = width;
  c.content_width.value = own.content_width.value + shift;
  return c;
}

float snap_width(float width) {
  const float scaled = width * 64.0f - 0.01f;
  return std::ceil(scaled) / 64.0f;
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
        col.max_width = width_px(document, context, col.col_element, col.col_width, table_width);
      }
    }
    if (grid.cells.empty()) return;
    const std::vector<GridCell>& first = grid.cells.front();
    for (size_t c = 0; c < grid.columns.size() && c < first.size(); ++c) {
      const GridCell& cell = first[c];
      if (!cell.present || cell.colspan != 1 || !grid.columns[c].col_width.is_predefined) continue;
      const Element& e = render_item::element_of(document, cell.item);
      if (e.style.width.is_predefined) continue;
      GridColumn& col = grid.columns[c];
      col.css_width = e.style.width;
      if (is_percent(e.style.width)) continue;
      render_item::resolve_edges(document, cell.item, table_width);
      float w = width_px(document, context, render_arena::get(document.render, cell.item).element, e.style.width,
                         table_width);
      if (e.style.box_sizing != 1) w += horizontal_extras(render_arena::get(document.render, cell.item));
      col.max_width = w;
    }
    return;
  }
  const float available = own.content_width.value - spacing;
  if (grid.column_count == 1 && !own.width.is_auto()) {
    for (std::vector<GridCell>& row : grid.cells) {
      if (row.empty() || !row.front().present) continue;
      GridCell& cell = row.front();
      const LayoutResult r = measure_cell(document, context, cell.item, constraints_with_width(own, available), fc);
      cell.min_width = r.minimum;
      cell.max_width = r.preferred;
    }
    return;
  }
  for (std::vector<GridCell>& row : grid.cells) {
    for (size_t c = 0; c < row.size(); ++c) {
      GridCell& cell = row[c];
      if (!cell.present) continue;
      render_item::resolve_edges(document, cell.item, table_width);
      const float extras = horizontal_extras(render_arena::get(document.render, cell.item));
      cell.min_width = measure_cell(document, context, cell.item, constraints_with_width(own, extras), fc).minimum;
      const CssLength& cw = grid.columns[c].css_width;
      if (cw.is_predefined || is_percent(cw)) {
        cell.max_width =
            measure_cell(document, context, cell.item, constraints_with_width(own, available), fc).preferred;
      } else {
        const Element& e = render_item::element_of(document, cell.item);
        float w = width_px(document, context, render_arena::get(document.render, cell.item).element, cw, table_width);
        if (e.style.box_sizing != 1) w += extras;
        cell.max_width = cell.min_width;
        tolerant_max(cell.max_width, w);
      }
    }
  }
}

void column_ranges(CellGrid& grid) {
  for (size_t c = 0; c < grid.columns.size(); ++c) {
    GridColumn& col = grid.columns[c];
    col.min_width = 0;
    col.max_width = 0;
    for (const std::vector<GridCell>& row : grid.cells) {
      if (c >= row.size()) continue;
      const GridCell& cell = row[c];
      if (!cell.present || cell.colspan >= 2) continue;
      tolerant_max(col.min_width, cell.min_width);
      tolerant_max(col.max_width, cell.max_width);
    }
  }
}

void spread_spanning_cells(CellGrid& grid, float gap) {
  const int32_t columns = static_cast<int32_t>(grid.columns.size());
  for (int32_t c = 0; c < columns; ++c) {
    for (const std::vector<GridCell>& row : grid.cells) {
      if (c >= static_cast<int32_t>(row.size())) continue;
      const GridCell& cell = row[c];
      const int32_t s = cell.colspan;
      if (!cell.present || s <= 1 || c + s - 1 >= columns) continue;
      // The gaps between the spanned columns are the cell's too.
      float min_sum = gap * static_cast<float>(s - 1);
      for (int32_t k = 0; k < s; ++k) min_sum += grid.columns[c + k].min_width;
      if (exceeds(cell.min_width, min_sum))
        spread(grid.columns, c, s, cell.min_width - min_sum, &GridColumn::min_width);
      float max_sum = gap * static_cast<float>(s - 1);
      for (int32_t k = 0; k < s; ++k) max_sum += grid.columns[c + k].max_width;
      if (exceeds(cell.max_width, max_sum))
        spread(grid.columns, c, s, cell.max_width - max_sum, &GridColumn::max_width);
    }
  }
}

ColumnWidths auto_column_widths(CellGrid& grid, bool auto_width, float available) {
  enum Class : uint8_t { kAutoColumn, kFixedColumn, kPercentColumn };
  const size_t n = grid.columns.size();
  std::vector<float> mins(n), maxs(n), pcts(n, 0), widths(n);
  std::vector<uint8_t> classes(n);
  float sum_min = 0, sum_max = 0, q = 0, remaining = 100, largest = 0;
  for (size_t c = 0; c < n; ++c) {
    const GridColumn& col = grid.columns[c];
    mins[c] = col.min_width;
    maxs[c] = std::max(col.min_width, col.max_width);
    if (col.css_width.is_predefined) {
      classes[c] = kAutoColumn;
    } else if (is_percent(col.css_width)) {
      classes[c] = kPercentColumn;
      pcts[c] = std::max(col.css_width.value, 0.0f);
    } else {
      classes[c] = kFixedColumn;
    }
    sum_min += mins[c];
    sum_max += maxs[c];
    if (classes[c] == kPercentColumn) {
      const float p = std::min(pcts[c], remaining);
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
  const float target = auto_width ? std::min(available, out.maximum) : available;
  const float width = std::max(sum_min, target);

  float free = width - sum_min;
  int32_t auto_count = 0, fixed_count = 0;
  float auto_max = 0, fixed_max = 0, sum_pct = 0;
  for (size_t c = 0; c < n; ++c) {
    widths[c] = mins[c];
    if (classes[c] == kAutoColumn) {
      ++auto_count;
      auto_max += maxs[c];
    } else if (classes[c] == kFixedColumn) {
      ++fixed_count;
      fixed_max += maxs[c];
    } else {
      sum_pct += pcts[c];
    }
  }
  if (free > 0 && sum_pct > 0) {
    for (size_t c = 0; c < n; ++c) {
      if (classes[c] != kPercentColumn) continue;
      const float w = std::max(pcts[c] * width / 100.0f, mins[c]);
      free -= w - widths[c];
      widths[c] = w;
    }
    if (sum_pct > 100) {
      float excess = width * (sum_pct - 100) / 100.0f;
      for (size_t c = n; c-- > 0 && excess > 0;) {
        if (classes[c] != kPercentColumn) continue;
        const float cut = std::min(excess, widths[c]);
        const float w = std::max(widths[c] - cut, mins[c]);
        free += widths[c] - w;
        widths[c] = w;
        excess -= cut;
      }
    }
  }
  if (free > 0) {
    for (size_t c = 0; c < n; ++c) {
      if (classes[c] == kFixedColumn && widths[c] < maxs[c]) {
        free -= maxs[c] - widths[c];
        widths[c] = maxs[c];
      }
    }
  }
  if (free > 0 && auto_count > 0) {
    for (size_t c = 0; c < n; ++c) {
      if (classes[c] == kAutoColumn) free += mins[c];
    }
    int32_t left = auto_count;
    float max_left = auto_max;
    for (size_t c = 0; c < n; ++c) {
      if (classes[c] != kAutoColumn) continue;
      const float share = max_left > 0 ? maxs[c] * free / max_left : free / static_cast<float>(left);
      widths[c] = std::max(share, mins[c]);
      free -= widths[c];
      max_left -= maxs[c];
      --left;
    }
  }
  // Hands free space out in proportion to `weight` over one class.
  const auto proportional = [&](uint8_t cls, const std::vector<float>& weight, float total) {
    for (size_t c = 0; c < n && free > 0 && total > 0; ++c) {
      if (classes[c] != cls) continue;
      const float share = free * weight[c] / total;
      widths[c] += share;
      free -= share;
      total -= weight[c];
    }
  };
  if (free > 0 && fixed_count > 0 && fixed_max > 0) proportional(kFixedColumn, maxs, fixed_max);
  if (free > 0 && sum_pct > 0 && sum_pct < 100) proportional(kPercentColumn, pcts, sum_pct);
  if (free > 0) {
    for (size_t c = n; c-- > 0;) {
      const float share = free / static_cast<float>(c + 1);
      widths[c] += share;
      free -= share;
    }
  }
  if (free < 0) {
    for (const uint8_t cls : {kAutoColumn, kFixedColumn, kPercentColumn}) {
      if (free >= 0) break;
      float r = 0;
      for (size_t c = 0; c < n; ++c) {
        if (classes[c] == cls) r += widths[c] - mins[c];
      }
      for (size_t c = n; c-- > 0 && r > 0 && free < 0;) {
        if (classes[c] != cls) continue;
        const float room = widths[c] - mins[c];
        const float change = free * room / r;
        widths[c] += change;
        r -= room;
        free -= change;
      }
    }
  }
  for (size_t c = 0; c < n; ++c) {
    grid.columns[c].width = snap_width(widths[c]);
    out.sum += grid.columns[c].width;
  }
  return out;
}

float fixed_column_widths(CellGrid& grid, float available) {
  const size_t n = grid.columns.size();
  std::vector<float> widths(n, -1.0f), pcts(n, 0);
  std::vector<uint8_t> percent(n, 0);
  float p = 0, f = 0, sum_pct = 0;
  int32_t autos = 0;
  for (size_t c = 0; c < n; ++c) {
    const GridColumn& col = grid.columns[c];
    if (col.css_width.is_predefined) {
      ++autos;
    } else if (is_percent(col.css_width)) {
      percent[c] = 1;
      pcts[c] = std::max(col.css_width.value, 0.0f);
      widths[c] = pcts[c] * available / 100.0f;
      p += widths[c];
      sum_pct += pcts[c];
    } else {
      widths[c] = col.max_width;
      f += widths[c];
    }
  }
  const float t = std::max(f, available);
  const float total = p + f;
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
  } else if (total != t) {
    if (f > 0 && t > total) {
      const float scale = t / total;
      float scaled = 0;
      for (size_t c = 0; c < n; ++c) {
        if (percent[c] == 0 && widths[c] >= 0) {
          widths[c] *= scale;
          scaled += widths[c];
        }
      }
      f = scaled;
    }
    if (sum_pct > 0) {
      for (size_t c = 0; c < n; ++c) {
        if (percent[c] != 0) widths[c] = pcts[c] * (t - f) / sum_pct;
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
    }
  }
  float sum = 0;
  for (size_t c = 0; c < n; ++c) {
    grid.columns[c].width = snap_width(std::max(widths[c], 0.0f));
    sum += grid.columns[c].width;
  }
  return sum;
}

}  // namespace render_table
}  // namespace vireolay
