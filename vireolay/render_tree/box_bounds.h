#pragma once

// Geometry over laid-out render items that painting, hit testing and the
// geometry queries share: the shift of a sticky box inside its scroll
// container's visible area, and the border boxes of a visible subtree.

#include "vireolay/document/document.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay::render_tree {

// The sticky shift (dx, dy) of the item; (0, 0) unless its element is
// sticky-positioned and some ancestor scrolls (overflow other than visible
// and clip). This is the item's offset in the document that stickiness
// adds to its box.
Point sticky_offset(const Document& document, RenderItemId id);

// The shift along one axis: `start` and `end` are the insets (auto when
// predefined), resolved against `view_size`; `pos` and `size` the border
// box in the scroll container's content coordinates; `scroll` its scroll
// offset; `view_offset` and `view_size` its visible range from its content
// origin; `pos_in_parent` the border box's start in the parent's content
// box, `parent_size` the parent's content extent.
float sticky_axis_shift(const CssLength& start, const CssLength& end, float pos, float size,
                        float scroll, float view_offset, float view_size, float pos_in_parent,
                        float parent_size);

// Widens `rect` by the border boxes of the visible subtree of the item
// placed at `origin` (its parent's content-box origin); the subtree of a
// box that clips its content, and fixed-position descendants, are left
// out.
void gather_boxes(const Document& document, RenderItemId id, Point origin, Rect& rect);

}  // namespace vireolay::render_tree
