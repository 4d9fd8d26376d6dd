#pragma once

// The order in which the boxes of a laid-out document are painted: a box's
// children in four phases (block-level boxes, floats, inline-level boxes,
// positioned boxes by z-index), positioned descendants gathered into the
// z-index passes of the box that paints them, and elements with visual
// effects painted as closed groups. The walk also records the paint order
// for the layer builder, clips descendants to overflow boxes, lets fixed
// boxes escape ancestor clips, culls children outside the clip rectangle
// and draws the ellipses of text-overflow.
//
// Every operation takes the document (only its paint order is written),
// the paint context, the paint origin (the content-box origin of the
// item's parent), the item, the surface handle passed to every drawing
// slot and the optional clip rectangle (used only for culling). A stale
// item stops the process.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/paint/draw.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::paint {

enum class PaintPhase : uint8_t {
    BlockLevel = 1,  // in-flow block-level boxes
    Floats = 2,
    InlineLevel = 3,  // in-flow inline-level boxes
    Positioned = 4,   // positioned boxes of one z-index
};

// Whether the element is painted as an effect group: a clip path, sticky
// position, opacity below 1, a transform, a hidden back face, filters or
// backdrop filters.
bool creates_effect_group(const ElementStyle& style);

// The line of inline content, whose lines start at `tops`, that holds `y`,
// or the one above the gap it falls in: the line a step of the walk line by
// line is painted on, which hit testing follows.
uint32_t line_at(const std::vector<float>& tops, float y);

// The middle of an inline box's fragment's content area (the fragment in
// coordinates `origin_y` above the result's), which its line box holds
// whatever its vertical alignment.
float fragment_middle(const RenderItem& box, const Rect& fragment, float origin_y);

// The z-index of a positioned element, as layout orders positioned boxes
// by it.
using render_layout::z_order;

// Whether the box paints nothing: skipped by layout, not displayed or not
// visible.
bool paints_nothing(const Document& document, const RenderItem& item);

// Whether a box clips its descendants: overflow other than visible, or
// paint containment.
bool clips_overflow(const ElementStyle& style);

// Paints the children of `item` in stacking order, with the positioned
// descendants it paints when `include_positioned` is set.
void paint_stacking_context(Document& document, const PaintContext& context, Point origin,
                            RenderItemId item, SurfaceHandle surface,
                            const std::optional<Rect>& clip, bool include_positioned);

// The passes of a stacking context: positioned boxes of each negative z
// in `z`, the block-level, float and inline-level phases, then positioned
// boxes of each other z.
void paint_in_stacking_order(Document& document, const PaintContext& context, Point origin,
                             RenderItemId item, SurfaceHandle surface,
                             const std::optional<Rect>& clip, const std::set<int32_t>& z);

// One phase over the children of `item` (z matters in the positioned
// phase only), dispatched by box kind.
void paint_phase(Document& document, const PaintContext& context, Point origin, RenderItemId item,
                 SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                 int32_t z);

// The child loop of one phase: overflow clip, layered and culled children
// passed over.
void paint_children(Document& document, const PaintContext& context, Point origin,
                    RenderItemId item, SurfaceHandle surface, const std::optional<Rect>& clip,
                    PaintPhase phase, int32_t z);

// The inline phase of inline content in which some inline box is broken
// over lines: line box by line box, each inline box's fragment on the line
// before what it holds there. `inner` is the content-box origin of the
// inline-content container `item`.
void paint_line_by_line(Document& document, const PaintContext& context, Point inner,
                        RenderItemId item, SurfaceHandle surface, const std::optional<Rect>& clip);

// The inline phase of the line root `item` (an inline box whose parent's
// content box sits at `origin`): its fragments and its inline content, line
// by line.
void paint_box_line_by_line(Document& document, const PaintContext& context, Point origin,
                            RenderItemId item, SurfaceHandle surface,
                            const std::optional<Rect>& clip);

// Whether the box is painted as a stacking context of its own with its
// fragments line by line (see PaintContext::line_root): an inline box
// broken over lines whose content its own layer does not paint. Its caller
// then draws nothing of the box itself and hands a context with the box as
// its line root to the stacking-order walk.
bool paints_fragments_by_line(const Document& document, RenderItemId item);

// paint_children, then in the inline phase the item's ellipsis marks.
void paint_children_with_ellipsis(Document& document, const PaintContext& context, Point origin,
                                  RenderItemId item, SurfaceHandle surface,
                                  const std::optional<Rect>& clip, PaintPhase phase, int32_t z);

// Paints one child box as the phase demands (an item of a flex or grid
// container while the document's paint state says the loop paints such).
void paint_child_in_phase(Document& document, const PaintContext& context, Point origin,
                          RenderItemId child, SurfaceHandle surface,
                          const std::optional<Rect>& clip, PaintPhase phase, int32_t z);

// Pushes the box's padding box at `origin`, with its border radii less the
// border widths, as a clip.
void push_overflow_clip(const Document& document, const PaintContext& context, Point origin,
                        RenderItemId item);

// Whether the box is an item of a flex or grid container: unless it is
// positioned, it is painted (and hit) whole in the inline phase, as an
// inline block is.
bool flex_or_grid_item(const Document& document, RenderItemId item);

// Where a block-level box that the render tree lifted out of inline boxes
// is painted: with the outermost of those boxes that is relatively
// positioned or a group of opacity or filters (`box`), in the pass of its
// z-index when it is positioned, else in the pass of 0; as a group when
// one of them is a group. None for any other box.
struct LiftedPaint {
    ElementId box = 0;
    bool group = false;
};
std::optional<LiftedPaint> lifted_block_paint(const Document& document, RenderItemId item);

// An inline box of opacity or filters alone that the render tree split
// around the blocks it holds, painted as the browser paints it: one group
// over its pieces and those blocks, the blocks first, then the pieces line
// by line. Its pieces and blocks in tree order; none for any other box, and
// while painting culls to the clip (its pieces then paint as groups of
// their own).
struct SplitGroup {
    std::vector<RenderItemId> pieces;
    std::vector<RenderItemId> blocks;
};
std::optional<SplitGroup> split_group(const Document& document, ElementId box);
// Whether the block-level box `item`, lifted out of inline boxes, is
// painted with the split group of one of them.
bool painted_with_split_group(const Document& document, RenderItemId item);

// Whether some ancestor box's element is an effect group.
bool has_effect_ancestor(const Document& document, RenderItemId item);

// Appends the box to the document's paint order when it keeps one.
void record_painted(Document& document, RenderItemId item);

}  // namespace vireolay::paint
