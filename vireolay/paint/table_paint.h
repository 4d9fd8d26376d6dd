#pragma once

// What a table box paints inside it: captions, rows and cells in grid
// order, and under collapsed borders the table's and every cell's border
// after all their backgrounds and contents.

#include <cstdint>
#include <optional>

#include "vireolay/paint/stacking.h"

namespace vireolay::paint {

// Paints the parts of the table item whose containing content box sits at
// `origin`: in the block-level phase their boxes (and the collapsed
// borders), in every phase their content. A table without a grid paints
// nothing here.
void paint_table_children(Document& document, const paint::PaintContext& context, Point origin,
                          RenderItemId table, SurfaceHandle surface,
                          const std::optional<Rect>& clip, paint::PaintPhase phase, int32_t z);

}  // namespace vireolay::paint
