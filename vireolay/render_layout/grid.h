#pragma once

// Grid layout: explicit and auto-repeated tracks, line placement by number
// and by line or area name, auto-placement by rows or columns, sparse or
// dense, column sizing with fr and fit-content() tracks, items at their
// column areas, row sizing, and alignment in the areas (first baselines
// shared along a row).

#include <cstdint>
#include <limits>
#include <vector>

#include "vireolay/render_layout/flex.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::render_layout::grid {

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
    float min_content = 0;  // its min-content width, whatever its min-width says
    // The contributions take percentages of its margins and paddings as 0:
    // the part of its outer width they made when measured.
    float percent_edges = 0;
    float outer_width = 0;
    float outer_height = 0;
    // How it shares a baseline with its row: not at all, by its first or by
    // its last baseline.
    enum class Shares : uint8_t { kNone, kFirst, kLast };
    Shares shares = Shares::kNone;
    // Its first (or last) baseline from its margin-box top, when it shares
    // it: above that top or below its bottom too, when its content lies
    // past its edges.
    float baseline = 0;
    float last_baseline = 0;
    bool min_width_auto = true;
    bool width_given = false;  // its width is a length (no percentage)
    bool scrolls = false;      // a scroll container: its automatic minimum is 0
};

struct GridLayout {
    std::vector<GridTrack> columns;
    std::vector<GridTrack> rows;
    std::vector<vireolay::GridTrack>
        row_sizes;  // the explicit rows' sizes, auto-repeated group laid out
    std::vector<GridItem> items;
    std::vector<RenderItemId> positioned;  // the absolutely positioned children
    std::vector<float> column_positions;   // one per column, then the end of the last
    std::vector<float> row_positions;
    RenderItemId container;
    float width = 0;  // W
    float column_gap = 0;
    float height = 0;  // H
    bool height_definite = false;
    bool width_definite = true;  // false while an intrinsic width is measured
    float min_height = 0;        // the content box's min-height; 0 for none
    float max_height = std::numeric_limits<float>::infinity();  // the content box's max-height
    float row_gap = 0;
    int32_t explicit_columns = 0;
    int32_t explicit_rows = 0;
    // Implicit tracks before the explicit ones, made by lines before it.
    int32_t leading_columns = 0;
    int32_t leading_rows = 0;
    // The names of the explicit grid's lines (0 its first line), ordered by
    // line: those of the track lists, the auto-repeated group's at each copy,
    // and "name-start" and "name-end" for each named area.
    std::vector<GridLineName> column_names;
    std::vector<GridLineName> row_names;
    // Per row, the largest first baseline of the items aligned by it (those
    // spanning from it too).
    std::vector<float> row_ascent;
    // Per row, the largest distance from the last baseline to the margin-box
    // bottom of the items aligned by it (those spanning to it too).
    std::vector<float> row_descent;
};

// A line placement on one axis as (start index, span); the index is -1
// while auto. Negative lines count back from `explicit_count`.
struct ResolvedLines {
    int32_t index = -1;  // below 0 when definite: a line before the explicit grid
    int32_t span = 1;
    bool definite = false;
};
// Named lines are looked up in `names` (the axis's names, ordered by
// line); where too few lines have a name, every line past the explicit
// grid on that side counts as one of them.
ResolvedLines resolve_lines(const GridLinePlacement& placement, int32_t explicit_count,
                            const std::vector<GridLineName>& names = {});

// The line names of one axis of the explicit grid: those of `list` with
// its auto-repeated group laid out `repeats` times, and the lines of the
// areas of `areas` on this axis; ordered by line, at most
// kMaxGridLineNames.
void axis_line_names(const GridTrackList& list, int32_t repeats, const GridTemplateAreas& areas,
                     bool columns, std::vector<GridLineName>& out);

void build_tracks(Document& document, RenderItemId container, GridLayout& grid,
                  const LayoutConstraints& c);
void collect_items(Document& document, const LayoutContext& context, RenderItemId container,
                   GridLayout& grid, const LayoutConstraints& c, FormattingContext& fc);
void place_items(Document& document, RenderItemId container, GridLayout& grid);
void measure_items(Document& document, const LayoutContext& context, GridLayout& grid,
                   const LayoutConstraints& c, FormattingContext& fc);
// Returns the grid's (max-content, min-content) widths.
LayoutResult size_columns(Document& document, RenderItemId container, GridLayout& grid);
void layout_items(Document& document, const LayoutContext& context, RenderItemId container,
                  GridLayout& grid, const LayoutConstraints& c, FormattingContext& fc);
void size_rows(Document& document, RenderItemId container, GridLayout& grid);
void align_items(Document& document, const LayoutContext& context, RenderItemId container,
                 GridLayout& grid, const LayoutConstraints& c, FormattingContext& fc);

// Gives each absolutely positioned child its grid area (CSS Grid 9.1), once
// the tracks are placed.
void place_positioned_areas(Document& document, RenderItemId container, const GridLayout& grid);

// Where an absolutely positioned child with both offsets of an axis auto
// stands in the area it is aligned in (its grid area when the grid is its
// containing block, else the grid's content box), as that area's sole grid
// item: justify-self and align-self, auto taking the grid's justify-items
// and align-items; the shares of the room as flex::StaticShares counts them.
flex::StaticShares static_position_shares(const ElementStyle& container, const ElementStyle& child);

// The eight steps over one container; sets its content height to the end
// of the last row and returns the grid's max- and min-content widths.
LayoutResult layout_content(Document& document, const LayoutContext& context,
                            RenderItemId container, const LayoutConstraints& constraints,
                            FormattingContext& fc);

inline constexpr int32_t kPlacementBudget = 200000;

}  // namespace vireolay::render_layout::grid
