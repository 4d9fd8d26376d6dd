#pragma once

// Box decorations: outer box shadows, the background layers, inset
// shadows, the border and the outline of one render item, with corner
// radii fitted to the box and rectangles snapped to device pixels.

#include <array>
#include <cstdint>
#include <optional>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"
#include "vireolay/paint/draw.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay::paint {

// The arguments of every box-drawing step: the item of `element` whose
// parent content box sits at (x, y).
struct BoxPaint {
    Document& document;
    const PaintContext& context;
    SurfaceHandle surface;
    float x = 0;
    float y = 0;
    ElementId element = 0;
    const std::optional<Rect>& clip;
    RenderItemId item;
};

// A length of a decoration: 0 when predefined, a calc() against 0 (0 when
// not finite), any other unit its stored value in px.
float decoration_length(const CssLength& length);

// Clamps every radius negative by 1e-4 or more to 0; then, where the two
// radii along a side add up to more than the side, scales all eight by the
// smallest ratio of a side's length to its radii's sum.
void fit_border_radii(BorderRadii& radii, float width, float height);
// The element's eight corner lengths resolved against the box (x radii
// against the width, y radii against the height), then fitted.
BorderRadii resolve_border_radii(const ElementStyle& style, float width, float height);

// A value negative by 1e-4 or more becomes 0; smaller ones stay.
inline float clamp_negative(float v) {
    return v <= -1e-4f ? 0.0f : v;
}

// The element's four border sides (left, top, right, bottom) with their
// widths read as decoration lengths.
std::array<BorderSide, 4> element_border_sides(const ElementStyle& style);

// Whether any border width is at least 1e-4 in magnitude.
bool has_visible_border(const ElementStyle& style);

// The whole decoration of one render item.
void draw_box_decorations(const BoxPaint& box);

// The background of row group `group` under the cells of one of its rows
// (`row`: the row's item at its place).
void draw_row_group_background(const BoxPaint& row, ElementId group);

// The background of column or column group `column` under one cell of it
// (`cell`: the cell's item at its place), laid out on the column's or
// group's border box `whole` (page coordinates), of which the cell shows
// its piece.
void draw_column_background(const BoxPaint& cell, ElementId column, const Rect& whole);

// The decoration of an inline box on one line alone: of its fragment
// `fragment` (by index), as the whole decoration draws it there.
void draw_inline_fragment_decorations(const BoxPaint& box, int32_t fragment);

// A table item's box holds its captions: the table's own border box within
// `box` (that item's border box), between the captions above and below.
Rect table_box_between_captions(const Document& document, const RenderItem& table, Rect box);

// The border of one item over `border_box` (snapped here), leaving out the
// sides that collapsed borders gave to a neighbour.
void draw_item_borders(const Document& document, const PaintContext& context, RenderItemId item,
                       SurfaceHandle surface, Rect border_box);

// Visits the visible table-cell children of a row with the rectangle each
// covers of the row (with `inside_cell_borders`, less the cell's borders),
// one step behind so that the last is known; the walk stops when the
// visitor answers false. A hidden cell shows nothing of the row behind it.
using CellBoxVisitor = bool (*)(void* visitor_context, const Rect& rect, bool is_first,
                                bool is_last);
void for_each_cell_box(const Document& document, RenderItemId row, void* visitor_context,
                       CellBoxVisitor visitor, bool inside_cell_borders = false);

}  // namespace vireolay::paint
