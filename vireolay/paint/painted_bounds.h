#pragma once

// The per-box pieces of the painted-bounds query: how far one box's own
// painting reaches (border box, shadows, outline, glyph overhang, inline
// fragments, table cells), and the last step over a box's accumulated
// area (filters, fixed and sticky boxes, list markers, the box's
// transform). The query walks a render item and its descendants with
// these; culling and effect groups read its answer.

#include <cstdint>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay::paint {

// Adds the rectangle (l, t, r, b) to the area: nothing when l or t, or r
// or b, is not a number; an empty area takes the rectangle.
void add_rect(PaintBounds& bounds, float l, float t, float r, float b);

// How far the outer shadows of the list reach beyond the box: the largest
// max(|x|, |y|) + |spread| + 2 |blur|; 0 without outer shadows.
float shadow_extent(const std::vector<Shadow>& shadows);

// Adds the area of the item's own painting, placed at (x, y) (its
// parent's content-box origin), to `bounds`. A stale item stops the
// process.
void own_painted_bounds(const Document& document, RenderItemId item, float x, float y,
                        PaintBounds& bounds);

// What one visitor call of own_painted_bounds adds: a table cell's
// rectangle widened by `margin`.
struct ChildRectContext {
    PaintBounds* bounds = nullptr;
    float x = 0;  // moves the rectangle
    float y = 0;
    float margin = 0;
};
// The visitor handed to paint::for_each_child; always goes on.
bool add_child_rect(void* context, const Rect& rect);

// The item's area before its own transform (the accumulator once filters,
// fixed and sticky positioning and list markers are applied) and as placed
// in its parent (after the transform).
struct FinishedBounds {
    PaintBounds before;
    PaintBounds after;
};
// Finishes the area the item and its descendants paint; `bounds` is
// updated in place up to the transform.
FinishedBounds finish_painted_bounds(const Document& document, RenderItemId item,
                                     PaintBounds& bounds);

// Which of an item's two painted areas a query asks for: before the
// item's own transform (in the coordinates of its own box, as effect
// groups open it) or as placed in its parent.
enum class BoundsVariant : uint8_t { BeforeTransform = 0, AsPlaced = 1 };

// The area that the item and its descendants can paint, in the coordinates
// of its parent's content box. Both variants are computed together and
// cached in the item for `epoch` (the render tree's pass number), so one
// paint walks each subtree once; epoch 0 is never cached. An unbounded
// child makes the whole area unbounded.
PaintBounds painted_bounds(Document& document, RenderItemId item, uint32_t epoch,
                           BoundsVariant variant);

}  // namespace vireolay::paint

namespace vireolay::paint {

// Calls `visit` with the border box of each child of the item whose
// display is table-cell, in child order, moved by `offset`, until it
// returns false.
void for_each_child(const Document& document, RenderItemId item, Point offset, void* context,
                    bool (*visit)(void* context, const Rect& rect));

}  // namespace vireolay::paint
