#pragma once

// Effect groups: an element with a clip path, sticky position, opacity
// below 1, a transform, a hidden back face, filters or backdrop filters is
// painted with its whole subtree as one closed group at the container. The
// element's transform matrix and the reach of its filters are computed
// here too.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "vireolay/base/affine.h"
#include "vireolay/document/document.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/paint/draw.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay {

namespace paint {

// The style's transform for the reference box, about its transform
// origin; the identity without transform functions.
Affine2D transform_matrix(const ElementStyle& style, const Rect& box);

// How far a filter list can paint outside its input: ceil(3 |sigma|) per
// blur, ceil(3 |blur|) plus the larger offset per drop shadow.
float filter_outset(const std::vector<FilterFunction>& filters);

// A filter list as the container's filter slots take it.
std::vector<FilterArg> filter_args(const std::vector<FilterFunction>& filters);

// Paints the box `item` (whose element is an effect group) with its whole
// subtree as one group: the group opened with the element's opacity,
// matrix and the area it may cover, then its clip path, its backdrop
// filter, the element and its stacking context (inside a filter group when
// it has filters), and the group closed. `origin` is its parent's
// content-box origin, `clip` the culling rectangle. The document's
// `effects_owner` keeps its filters to the compositor.
void paint_effect_group(Document& document, const PaintContext& context, Point origin,
                        RenderItemId item, SurfaceHandle surface, const std::optional<Rect>& clip);

// Paints the block-level box `item`, which the render tree lifted out of
// the inline box of element `box` (a group of opacity or filters), with
// its subtree as one group of that box's filters over the block's own area,
// at `opacity`, that of every group of the boxes it was lifted out of: the
// part of the box's group that the block is.
void paint_lifted_block_group(Document& document, const PaintContext& context, Point origin,
                              RenderItemId item, ElementId box, float opacity,
                              SurfaceHandle surface, const std::optional<Rect>& clip);

// Paints the block-level box `item`, lifted out of an inline box that is a
// stacking context (a group, or a box with a z-index), as a descendant in
// that context and not a context of its own: the negative z-index passes
// of what it holds come before its own box, then its flow phases and the
// other passes.
void paint_lifted_block_content(Document& document, const PaintContext& context, Point origin,
                                RenderItemId item, SurfaceHandle surface,
                                const std::optional<Rect>& clip);

// The stacking context of a group's box: like paint_stacking_context with
// positioned descendants, the z-index values taken from collect_z_orders.
void paint_group_content(Document& document, const PaintContext& context, Point origin,
                         RenderItemId item, SurfaceHandle surface, const std::optional<Rect>& clip);

// Adds the z-index of every positioned box that the group of `item` paints
// to `z`: positioned children, and those of children that are neither
// positioned nor groups, at any depth.
void collect_z_orders(const Document& document, RenderItemId item, std::set<int32_t>& z);

}  // namespace paint
}  // namespace vireolay
