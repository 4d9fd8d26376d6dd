// Table layout: collapsed borders, column and row positions, cells at their
// widths, row spans, row heights, vertical alignment and captions.

#include "vireolay/render_layout/table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vireolay/base/invariant.h"

namespace vireolay {
namespace {

using namespace display_value;
using render_table::constraints_with_width;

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

// The room the spacing of one axis takes: a gap around every track, or
// under collapsed borders the overlap of the borders that meet.
template <class Track>
float axis_spacing(const std::vector<Track>& tracks, bool collapse, float gap, float start_border, float end_border,
                   float Track::*near_border, float Track::*far_border) {
  if (!collapse) return static_cast<float>(tracks.size() + 1) * gap;
  if (tracks.empty()) return 0;
  float spacing =
      -tolerant_min(start_border, tracks.front().*near_border) - tolerant_min(end_border, tracks.back().*far_border);
  for (size_t i = 0; i + 1 < tracks.size(); ++i) {
    spacing -= tolerant_min(tracks[i].*far_border, tracks[i + 1].*near_border);
  }
  return spacing;
}

// Places the tracks of one axis one after another.
template <class Track>
void position_tracks(std::vector<Track>& tracks, bool collapse, float gap, float start_border,
                     float Track::*near_border, float Track::*far_border, float Track::*start, float Track::*end,
                     float Track::*size) {
  for (size_t i = 0; i < tracks.size(); ++i) {
    Track& t = tracks[i];
    if (i == 0) {
      t.*start = collapse ? -tolerant_min(start_border, t.*near_border) : gap;
    } else {
      const Track& prev = tracks[i - 1];
      t.*start = collapse ? prev.*end - tolerant_min(prev.*far_border, t.*near_border) : prev.*end + gap;
    }
    t.*end = t.*start + t.*size;
  }
}

float vertical_extras(const RenderItem& i) {
  return i.margin.top + i.margin.bottom + i.padding.top + i.padding.bottom + i.border.top + i.border.bottom;
}
float horizontal_extras(const RenderItem& i) {
  return i.margin.left + i.margin.right + i.padding.left + i.padding.right + i.border.left + i.border.right;
}

bool out_of_flow(const ElementStyle& s) {
  return s.position == position_value::kAbsolute || s.position == position_value::kFixed;
}

uint32_t priority(uint32_t style) {
  switch (style) {
    case 5: return 8;  // double
    case 4: return 7;  // solid
    case 3: return 6;  // dashed
    case 2: return 5;  // dotted
    case 7: return 4;  // ridge
    case 9: return 3;  // outset
    case 6: return 2;  // groove
    case 8: return 1;  // inset
    default: return 0;
  }
}

struct Side {
  float width = 0;
  uint32_t style = kStyleNone;
};

// Whether side `b` wins over side `a`: wider, or as wide and of a higher
// priority style. A side of style none counts as width 0.
float difference(const Side& a, const Side& b) {
  const float wa = a.style == kStyleNone ? 0 : a.width;
  const float wb = b.style == kStyleNone ? 0 : b.width;
  float d = wb - wa;
  if (near(d, 0)) d = static_cast<float>(priority(b.style)) - static_cast<float>(priority(a.style));
  return d;
}

enum SideIndex { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
constexpr uint8_t kMaskBit[4] = {1, 2, 4, 8};

Side cell_side(const Document& document, const GridCell& cell, int side) {
  const ElementStyle& s = render_item::element_of(document, cell.item).style;
  switch (side) {
    case kLeft: return {cell.borders.left, s.border_left_style};
    case kTop: return {cell.borders.top, s.border_top_style};
    case kRight: return {cell.borders.right, s.border_right_style};
    default: return {cell.borders.bottom, s.border_bottom_style};
  }
}

Side table_side(const Document& document, RenderItemId table, int side) {
  const RenderItem& t = render_arena::get(document.render, table);
  const ElementStyle& s = render_item::element_of(document, table).style;
  switch (side) {
    case kLeft: return {t.border.left, s.border_left_style};
    case kTop: return {t.border.top, s.border_top_style};
    case kRight: return {t.border.right, s.border_right_style};
    default: return {t.border.bottom, s.border_bottom_style};
  }
}

// A declared height in px with calc() against 0, or 0.
float height_px(const Document& document, const LayoutContext& context, ElementId element, const CssLength& l) {
  if (l.is_predefined || l.unit == css_unit::kPercent) return 0;
  float v = css_length::to_px(px_context(document, context, element), l, 0);
  if (!std::isfinite(v)) v = 0;
  return v;
}

// Moves the lines of an inline-content cell down by `amount`.
void move_lines(Document& document, RenderItemId id, float amount, float shift) {
  RenderItem& item = render_arena::get(document.render, id);
  LineLayout layout = std::move(*item.line_layout);
  std::vector<RenderItemId> moved;
  for (LineRecord& line : layout.lines) {
    line.top += amount;
    for (const RenderItemId p : line.items) {
      if (render_arena::get(document.render, p).box_kind != BoxKind::InlineContent) moved.push_back(p);
    }
  }
  layout.vertical_shift = shift;
  for (const RenderItemId p : moved) render_item::shift_y(document, p, amount);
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
  for (const RenderItemId r : layout.items) render_item::fit_to_fragments(document, r);
  render_arena::get(document.render, id).line_layout = std::move(layout);
}

// Every vertical-align of a cell other than top, middle and bottom puts it
// on the row's baseline.
bool on_baseline(uint32_t align) { return align != kAlignTop && align != kAlignMiddle && align != kAlignBottom; }

// How far a cell's content moves down: by the free room for middle and
// bottom, by `to_baseline` onto the row's baseline.
float cell_shift(uint32_t align, float free, float to_baseline) {
  if (on_baseline(align)) return std::max(0.0f, to_baseline);
  if (free <= 0) return 0;
  return align == kAlignMiddle ? free / 2 : (align == kAlignBottom ? free : 0);
}

void align_inline_cell(Document& document, const LayoutContext& context, RenderItemId id, float room_height,
                       uint32_t align, float to_baseline, FormattingContext* fc) {
  RenderItem& item = render_arena::get(document.render, id);
  if (!item.line_layout || item.line_layout->lines.empty()) return;
  const LineRecord& last = item.line_layout->lines.back();
  const float before = item.line_layout->vertical_shift;
  const float free = room_height - (last.top + last.height - before);
  const float shift = cell_shift(align, free, to_baseline);
  if (near(shift, before)) return;
  float amount = shift - before;
  if (!near(before, 0) && item.layout_cache.valid) {
    const Point pos = item.pos;
    const Size size = item.size;
    const LayoutConstraints c = item.layout_cache.constraints;
    const uint8_t mode = item.layout_cache.mode;
    const Point origin = item.cached_origin;
    item.needs_layout = true;
    render_item::layout(document, origin, context, id, c, fc, mode);
    RenderItem& again = render_arena::get(document.render, id);
    again.pos = pos;
    again.size = size;
    if (!again.line_layout) return;
    amount = shift;
  }
  move_lines(document, id, amount, shift);
}

void align_block_cell(Document& document, RenderItemId id, float room_height, uint32_t align, float to_baseline) {
  const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
  bool any = false;
  float bottom = 0;
  for (const RenderItemId c : children) {
    const ElementStyle& s = render_item::element_of(document, c).style;
    if (s.display == kNone || out_of_flow(s)) continue;
    const RenderItem& ci = render_arena::get(document.render, c);
    const float b = ci.pos.y + ci.size.height + ci.padding.bottom + ci.border.bottom + ci.margin.bottom;
    if (!any) {
      bottom = b;
      any = true;
    } else {
      tolerant_max(bottom, b);
    }
  }
  if (!any) return;
  RenderItem& item = render_arena::get(document.render, id);
  const float free = room_height - (bottom - item.vertical_align_shift);
  const float shift = cell_shift(align, free, to_baseline);
  if (near(shift, item.vertical_align_shift)) return;
  const float dy = shift - item.vertical_align_shift;
  item.vertical_align_shift = shift;
  for (const RenderItemId c : children) {
    if (out_of_flow(render_item::element_of(document, c).style)) continue;
    render_arena::get(document.render, c).pos.y += dy;
  }
}

// The outer height of a laid-out cell, raised to its own declared height.
float cell_outer_height(const Document& document, const LayoutContext& context, RenderItemId id) {
  const RenderItem& item = render_arena::get(document.render, id);
  float outer = item.size.height + vertical_extras(item);
  const ElementStyle& s = render_item::element_of(document, id).style;
  float h = height_px(document, context, item.element, s.height);
  if (h > 0 && std::isfinite(h)) {
    h = std::min(h, kMaxCellHeight);
    h += item.margin.top + item.margin.bottom;
    if (s.box_sizing != 1) h += item.padding.top + item.padding.bottom + item.border.top + item.border.bottom;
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
  const float b = render_item::first_baseline(document, id) - item.margin.top;
  if (near(b, content_bottom + item.padding.bottom + item.border.bottom)) return content_bottom;
  float shift = 0;
  if (item.box_kind == BoxKind::InlineContent && item.line_layout) shift = item.line_layout->vertical_shift;
  if (item.box_kind == BoxKind::BlockChildren) shift = item.vertical_align_shift;
  return b - shift;
}

int32_t last_index(int32_t start, int32_t span, int32_t count) {
  return std::min(start + span - 1, count - 1);
}

// A row's box spans the columns; its cells are placed in its coordinates.
float row_left(const CellGrid& grid) {
  return grid.columns.empty() ? 0 : grid.columns.front().left;
}

bool layout_cells_at_widths(Document& document, const LayoutContext& context, CellGrid& grid,
                            const LayoutConstraints& own, FormattingContext* fc) {
  bool spans = false;
  const float left = row_left(grid);
  for (size_t r = 0; r < grid.cells.size(); ++r) {
    GridRow& row = grid.rows[r];
    row.height = 0;
    // Cells on the baseline: the most room above it and below it.
    float above = 0, below = 0;
    for (size_t c = 0; c < grid.cells[r].size(); ++c) {
      GridCell& cell = grid.cells[r][c];
      if (!cell.present) continue;
      const int32_t last = last_index(static_cast<int32_t>(c), std::max(cell.colspan, 1), grid.column_count);
      const float width = grid.columns[last].right - grid.columns[c].left;
      render_item::layout(document, {grid.columns[c].left - left, 0}, context, cell.item, constraints_with_width(own, width),
                          fc, 1);
      RenderItem& item = render_arena::get(document.render, cell.item);
      item.size.width = width - horizontal_extras(item);
      cell.baseline = cell_baseline(document, cell.item);
      // A span cut short by the last row counts as the rows it covers.
      if (last_index(static_cast<int32_t>(r), std::max(cell.rowspan, 1), grid.row_count) > static_cast<int32_t>(r)) {
        spans = true;
        continue;
      }
      const float outer = cell_outer_height(document, context, cell.item);
      tolerant_max(row.height, outer);
      if (on_baseline(render_item::element_of(document, cell.item).style.vertical_align)) {
        tolerant_max(above, cell.baseline);
        tolerant_max(below, outer - cell.baseline);
      }
    }
    tolerant_max(row.height, above + below);
  }
  return spans;
}

void spread_row_spans(const Document& document, const LayoutContext& context, CellGrid& grid) {
  for (int32_t c = 0; c < grid.column_count; ++c) {
    for (int32_t r = 0; r < grid.row_count; ++r) {
      const GridCell& cell = grid.cells[r][c];
      if (!cell.present) continue;
      const int32_t last = last_index(r, std::max(cell.rowspan, 1), grid.row_count);
      if (last == r) continue;
      float sum = 0;
      for (int32_t k = r; k <= last; ++k) sum += grid.rows[k].height;
      const float outer = cell_outer_height(document, context, cell.item);
      if (exceeds(outer, sum)) grid.rows[last].height += outer - sum;
    }
  }
}

void row_heights(const Document& document, const LayoutContext& context, CellGrid& grid, float available) {
  float sum = 0;
  for (GridRow& row : grid.rows) {
    const CssLength& h = row.css_height;
    if (!h.is_predefined && h.unit != css_unit::kPercent) {
      const ElementId e = render_arena::get(document.render, row.item).element;
      tolerant_max(row.height, height_px(document, context, e, h));
    }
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
    if (!h.is_predefined && h.unit == css_unit::kPercent) {
      float v = h.value * available / 100.0f;
      if (std::isnan(v)) v = 0;
      v = std::clamp(v, -kLimit, kLimit);
      if (exceeds(row.min_height, v)) v = row.min_height;
      row.height = v;
      extra -= v - row.min_height;
    } else if (h.is_predefined) {
      ++autos;
      auto_rows.push_back(r);
    }
  }
  if (extra >= kEps) {
    if (autos > 0) {
      for (const size_t r : auto_rows) grid.rows[r].height += extra / static_cast<float>(autos);
    } else if (!grid.rows.empty()) {
      for (GridRow& row : grid.rows) row.height += extra / static_cast<float>(grid.rows.size());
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

float place_cells_vertically(Document& document, const LayoutContext& context, CellGrid& grid, FormattingContext* fc) {
  float height = 0;
  const float left = row_left(grid);
  const float width = grid.columns.empty() ? 0 : grid.columns.back().right - left;
  for (const GridRow& row : grid.rows) {
    RenderItem& item = render_arena::get(document.render, row.item);
    item.pos = {left, row.top};
    item.size = {width, row.bottom - row.top};
  }
  // Each row's baseline: the lowest first baseline of its cells on it.
  std::vector<float> row_baselines(static_cast<size_t>(grid.row_count), 0.0f);
  for (int32_t r = 0; r < grid.row_count; ++r) {
    for (const GridCell& cell : grid.cells[r]) {
      if (cell.present && on_baseline(render_item::element_of(document, cell.item).style.vertical_align)) {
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
      const uint32_t align = render_item::element_of(document, cell.item).style.vertical_align;
      if (item.box_kind == BoxKind::InlineContent) {
        align_inline_cell(document, context, cell.item, room, align, to_baseline, fc);
      } else if (item.box_kind == BoxKind::BlockChildren) {
        align_block_cell(document, cell.item, room, align, to_baseline);
      }
    }
  }
  return height;
}

}  // namespace

namespace render_table {

void resolve_collapsed_borders(Document& document, RenderItemId table, CellGrid& grid) {
  for (const std::vector<GridCell>& row : grid.cells) {
    for (const GridCell& cell : row) {
      if (cell.present) render_arena::get(document.render, cell.item).collapsed_border_mask = 0;
    }
  }
  const auto lose = [&](RenderItemId id, int side) {
    render_arena::get(document.render, id).collapsed_border_mask |= kMaskBit[side];
  };
  const auto against_table = [&](const GridCell& cell, int side) {
    const Side t = table_side(document, table, side);
    const Side s = cell_side(document, cell, side);
    if (t.style == kStyleHidden) {
      lose(cell.item, side);
    } else if (s.style != kStyleHidden && difference(s, t) > 0) {
      lose(cell.item, side);
    }
  };
  const auto against_cell = [&](const GridCell& cell, int side, const GridCell& other, int other_side) {
    const Side mine = cell_side(document, cell, side);
    const Side theirs = cell_side(document, other, other_side);
    if (theirs.style == kStyleHidden) {
      lose(cell.item, side);
    } else if (mine.style == kStyleHidden) {
      lose(other.item, other_side);
    } else if (difference(mine, theirs) > 0) {
      lose(cell.item, side);
    } else {
      lose(other.item, other_side);
    }
  };
  for (int32_t r = 0; r < grid.row_count; ++r) {
    for (int32_t c = 0; c < grid.column_count; ++c) {
      const GridCell& cell = grid.cells[r][c];
      if (!cell.present) continue;
      const int32_t n = c + std::max(cell.colspan, 1);
      const int32_t m = r + std::max(cell.rowspan, 1);
      if (c == 0) against_table(cell, kLeft);
      if (r == 0) against_table(cell, kTop);
      if (n >= grid.column_count) {
        against_table(cell, kRight);
      } else {
        const GridCell& other = grid.cells[r][n];
        if (other.present && !(other.item == cell.item)) against_cell(cell, kRight, other, kLeft);
      }
      if (m >= grid.row_count) {
        against_table(cell, kBottom);
      } else {
        const GridCell& other = grid.cells[m][c];
        if (other.present && !(other.item == cell.item)) against_cell(cell, kBottom, other, kTop);
      }
    }
  }
}

LayoutResult layout_grid(Document& document, Point origin, const LayoutContext& context, RenderItemId table,
                         CellGrid& grid, const LayoutConstraints& parent, FormattingContext* fc) {
  const LayoutConstraints own = render_item::resolve_sizes(document, context, table, parent);
  const RenderItem& t = render_arena::get(document.render, table);
  if (!t.table_state) invariant_failed("a table's own");
  const float sx = t.table_state->spacing_x;
  const float sy = t.table_state->spacing_y;
  const ElementStyle& style = render_item::element_of(document, table).style;
  const bool collapse = style.border_collapse == kCollapse;
  const Edges border = t.border;
  const Edges padding = t.padding;
  const Edges margin = t.margin;
  if (collapse) resolve_collapsed_borders(document, table, grid);
  const int32_t columns = static_cast<int32_t>(grid.columns.size());
  const int32_t rows = static_cast<int32_t>(grid.rows.size());
  grid.column_count = columns;
  grid.row_count = rows;

  const float spacing = axis_spacing(grid.columns, collapse, sx, border.left, border.right, &GridColumn::border_left,
                                     &GridColumn::border_right);
  const bool fixed = style.table_layout == kFixedLayout && !own.width.is_auto();
  measure_cells(document, context, grid, fixed, own, fc, spacing);
  const float available = own.content_width.value - spacing;
  float table_width;
  float maximum;
  if (fixed) {
    table_width = fixed_column_widths(grid, available) + spacing;
    maximum = spacing;
  } else {
    column_ranges(grid);
    spread_spanning_cells(grid, collapse ? 0.0f : sx);
    const ColumnWidths w = auto_column_widths(grid, own.width.is_auto(), available);
    table_width = w.sum + spacing;
    maximum = w.maximum + spacing;
  }

  position_tracks(grid.columns, collapse, sx, border.left, &GridColumn::border_left, &GridColumn::border_right,
                  &GridColumn::left, &GridColumn::right, &GridColumn::width);

  if (layout_cells_at_widths(document, context, grid, own, fc)) spread_row_spans(document, context, grid);

  const float vspacing =
      axis_spacing(grid.rows, collapse, sy, border.top, border.bottom, &GridRow::border_top, &GridRow::border_bottom);

  // The own height of a table already has its paddings and borders taken
  // off; an inline table's has not.
  float block_height = 0;
  if (!own.height.is_auto() && exceeds(own.height.value, 0)) {
    block_height = own.height.value;
    if (style.display != kTable) block_height -= padding.top + padding.bottom + border.top + border.bottom;
    block_height = std::max(block_height, 0.0f);
  }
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
  }
  float target = block_height;
  tolerant_max(target, min_height);
  row_heights(document, context, grid, target - vspacing);

  position_tracks(grid.rows, collapse, sy, border.top, &GridRow::border_top, &GridRow::border_bottom, &GridRow::top,
                  &GridRow::bottom, &GridRow::height);

  float table_height = place_cells_vertically(document, context, grid, fc);
  if (!collapse) {
    table_height += sy;
  } else if (rows > 0) {
    table_height -= tolerant_min(border.bottom, grid.rows.back().border_bottom);
  }

  // Captions above and below.
  LayoutConstraints caption = constraints_with_width(own, table_width + border.left + border.right);
  float offset = -border.top;
  for (const RenderItemId cap : grid.captions) {
    if (render_item::element_of(document, cap).style.caption_side == kCaptionBottom) continue;
    render_item::layout(document, {-border.left, offset}, context, cap, caption, fc, 0);
    const RenderItem& ci = render_arena::get(document.render, cap);
    offset += ci.size.height + vertical_extras(ci);
  }
  grid.top_captions_height = 0;
  if (!near(offset, 0)) {
    offset += border.top;
    grid.top_captions_height = offset;
    // Row groups stay at the table's origin; the cells move with their rows.
    for (const GridRow& row : grid.rows) render_arena::get(document.render, row.item).pos.y += offset;
  }
  float bottom = 0;
  for (const RenderItemId cap : grid.captions) {
    if (render_item::element_of(document, cap).style.caption_side != kCaptionBottom) continue;
    render_item::layout(document, {-border.left, table_height + grid.top_captions_height + bottom}, context, cap,
                        caption, fc, 0);
    const RenderItem& ci = render_arena::get(document.render, cap);
    bottom += ci.size.height + vertical_extras(ci);
  }

  RenderItem& done = render_arena::get(document.render, table);
  done.pos = {origin.x + margin.left + padding.left + border.left, origin.y + margin.top + padding.top + border.top};
  done.size = {table_width, table_height + grid.top_captions_height + bottom};

  float result = table_width;
  if (own.width.kind != SizeValue::kLength) result = tolerant_min(table_width, maximum);
  result += horizontal_extras(done);
  return {result, result};
}

}  // namespace render_table
}  // namespace vireolay
