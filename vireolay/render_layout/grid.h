#pragma once

// Grid layout: explicit and auto-repeated column tracks, line placement
// by number and by area name, auto-placement by rows or columns, sparse or
// dense, column sizing with fr tracks,
// items at their column areas, row sizing, and alignment in the areas.

#include <cstdint>
#include <vector>

#include "vireolay/render_layout/render_layout.h"

namespace vireolay::render_grid {

struct GridTrack {
  vireolay::GridTrack sizing;  // min and max sizing functions; auto/auto for implicit tracks
  float flex = 0;
  float base = 0;
  float limit = 0;
  float max_content = 0;
  float min_content = 0;
  bool limit_infinite = true;
  bool repeated = false;
  bool occupied = false;
  bool collapsed = false;
};

struct GridItem {
  RenderItemId item;
  int32_t column = -1;  // -1 while auto
  int32_t row = -1;
  int32_t column_span = 1;
  int32_t row_span = 1;
  float min_contribution = 0;
  float max_contribution = 0;
  float outer_width = 0;
  float outer_height = 0;
  bool min_width_auto = true;
};

struct GridLayout {
  std::vector<GridTrack> columns;
  std::vector<GridTrack> rows;
  std::vector<GridItem> items;
  std::vector<float> column_positions;  // one per column, then the end of the last
  std::vector<float> row_positions;
  RenderItemId container;
  float width = 0;  // W
  float column_gap = 0;
  float height = 0;  // H
  bool height_definite = false;
  float row_gap = 0;
  int32_t explicit_columns = 0;
  int32_t explicit_rows = 0;
  // Implicit tracks before the explicit ones, made by lines before it.
  int32_t leading_columns = 0;
  int32_t leading_rows = 0;
};

// A line placement on one axis as (start index, span); the index is -1
// while auto. Negative lines count back from `explicit_count`.
struct ResolvedLines {
  int32_t index = -1;  // below 0 when definite: a line before the explicit grid
  int32_t span = 1;
  bool definite = false;
};
// Line names are looked up in `areas`, on the columns or the rows.
ResolvedLines resolve_lines(const GridLinePlacement& placement, int32_t explicit_count,
                            const GridTemplateAreas* areas = nullptr, bool columns = true);

void build_tracks(Document& document, RenderItemId container, GridLayout& grid, const LayoutConstraints& c);
void collect_items(Document& document, const LayoutContext& context, RenderItemId container, GridLayout& grid,
                   const LayoutConstraints& c, FormattingContext& fc);
void place_items(Document& document, RenderItemId container, GridLayout& grid);
void measure_items(Document& document, const LayoutContext& context, GridLayout& grid, const LayoutConstraints& c,
                   FormattingContext& fc);
// Returns the grid's (max-content, min-content) widths.
LayoutResult size_columns(Document& document, RenderItemId container, GridLayout& grid);
void layout_items(Document& document, const LayoutContext& context, RenderItemId container, GridLayout& grid,
                  const LayoutConstraints& c, FormattingContext& fc);
void size_rows(Document& document, RenderItemId container, GridLayout& grid);
void align_items(Document& document, const LayoutContext& context, RenderItemId container, GridLayout& grid,
                 const LayoutConstraints& c, FormattingContext& fc);

// The eight steps over one container; sets its content height to the end
// of the last row and returns the grid's max- and min-content widths.
LayoutResult layout_content(Document& document, const LayoutContext& context, RenderItemId container,
                            const LayoutConstraints& constraints, FormattingContext& fc);

inline constexpr int32_t kPlacementBudget = 200000;

}  // namespace vireolay::render_grid
