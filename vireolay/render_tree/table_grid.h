#pragma once

// Table structure: anonymous table boxes that give every table row groups,
// rows and cells, and the cell grid of a table item.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vireolay/render_tree/render_tree.h"

namespace vireolay {

namespace table_structure {

// Wraps each run of the item's children whose display is not `required`
// into an anonymous box of display `text`.
void wrap_children(Document& document, const LayoutContext& context, RenderItemId item,
                   uint32_t required, std::string_view text);
// Wraps the item and its like or skippable neighbours into an anonymous
// parent of display `text`, unless the parent already has `required`.
void wrap_in_parent(Document& document, const LayoutContext& context, RenderItemId item,
                    uint32_t required, std::string_view text);
RenderItemId new_anonymous_box(Document& document, const LayoutContext& context, ElementId parent,
                               std::string_view text, bool for_parent);

}  // namespace table_structure

namespace table_grid {

// Builds the cell grid of a table item (initialising its cells and
// captions) and stores it with the border spacing in its table state.
void build(Document& document, const LayoutContext& context, RenderItemId table);
// The table's children in the order the grid takes its rows from them.
std::vector<RenderItemId> children_in_row_order(const Document& document, RenderItemId table);
// Whether the display is that of a row group: header, footer or body.
bool is_row_group(uint32_t display);

}  // namespace table_grid
}  // namespace vireolay
