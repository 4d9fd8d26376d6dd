#pragma once

// Table layout: collapsed borders, column widths (automatic and fixed),
// column and row positions, cells at their widths, row spans and row
// heights, vertical alignment in cells, and captions.

#include <span>
#include <vector>

#include "vireolay/render_layout/render_layout.h"

namespace vireolay {

namespace render_layout {

// Lays the table out with its grid lent by the caller; writes the table's
// pos and size and returns its outer width as both values of the pair.
LayoutResult layout_grid(Document& document, Point origin, const LayoutContext& context,
                         RenderItemId table, CellGrid& grid, const LayoutConstraints& parent,
                         FormattingContext* fc);

void resolve_collapsed_borders(Document& document, RenderItemId table, CellGrid& grid);

// The cells' minimum and maximum widths, or under fixed layout the
// columns' widths from the first row.
void measure_cells(Document& document, const LayoutContext& context, CellGrid& grid, bool fixed,
                   const LayoutConstraints& own, FormattingContext* fc, float spacing);
// Column ranges from single-span cells (or a column's col without them),
// then spanning cells spread over the columns they cover, less the gaps of
// `gap` between those columns. A spanning cell's percentage, less those of
// its columns, goes to its columns without one in proportion to their
// maximum widths (evenly when those are all 0): the result holds each
// column's percentage from spanning cells (0 for none), empty when no
// spanning cell gives one. A cell's widths are shared as a table of its
// columns would share its width, a column with a percentage taking that
// percentage of the width shared.
void column_ranges(const Document& document, const LayoutContext& context, CellGrid& grid,
                   float table_width);
std::vector<float> spread_spanning_cells(const Document& document, CellGrid& grid, float gap);

struct ColumnWidths {
    float sum = 0;  // of the snapped widths
    float minimum = 0;
    float maximum = 0;
};
// The automatic algorithm: shares `available` among the columns; the
// width taken stays within `floor` and `ceiling` (from the table's min and
// max widths and its captions) and never below the columns' minimum. A
// column with a percentage in `spanned` (from spread_spanning_cells) is a
// percentage column of that much.
ColumnWidths auto_column_widths(CellGrid& grid, bool auto_width, float available, float floor = 0,
                                float ceiling = 33554432.0f, std::span<const float> spanned = {});
// The fixed algorithm over the widths taken from the first row.
float fixed_column_widths(CellGrid& grid, float available);

// The table's own constraints with another available width (the content
// width shifted with it) and no flags.
LayoutConstraints constraints_with_width(const LayoutConstraints& own, float width);

// Down to 1/64 px, a hundredth of a unit below one counting as one.
float floor_to_unit(float width);

}  // namespace render_layout
}  // namespace vireolay
