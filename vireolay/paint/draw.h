#pragma once

// Drawing one element of a laid-out document through its container: the
// paint context every drawing step receives and the element draw routine
// that the stacking-order walk, table painting and the layer builder call
// for each (element, render item) pair.

#include <cstdint>
#include <optional>
#include <set>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::paint {

// What a paint pass hands to every drawing step. Only the container's
// drawing slots are called; nothing here is kept between calls.
struct PaintContext {
    const DocumentContainer* container = nullptr;
    // The name table through which declared property texts are looked up
    // (object-fit, object-position); without one they read as undeclared.
    StringTable* names = nullptr;
    // Rectangles handed to the container are snapped to device pixels at
    // this ratio.
    float device_pixel_ratio = 1;
    // Elements whose background image layers the layer builder paints
    // itself: only their colour layer is painted here.
    const std::set<ElementId>* layered_backgrounds = nullptr;
    // An element whose outer box shadows are painted elsewhere; it applies
    // while `shadow_exempt` is 1.
    std::optional<ElementId> shadow_exempt_element;
    uint8_t shadow_exempt = 0;
    // The picture reuse threshold of inline SVG roots: a picture whose key
    // stayed the same for twice this many paints is offered to the
    // container's cache.
    uint8_t picture_threshold = 0;
    // What SVG content is drawn with (names, matching switches, the
    // container that measures text), and whether large SVG groups may be
    // offered to the container's group cache; without options an svg root
    // draws only its element box.
    const PatchOptions* options = nullptr;
    bool svg_group_cache = false;
    // Culling may go on inside a transformed effect group, with the clip
    // rectangle mapped back through its matrix.
    uint8_t cull_through_transforms = 0;
    // An inline box broken over lines that is painted as a stacking context
    // of its own: its fragments are painted with its inline content, line by
    // line, and not before its descendants.
    std::optional<RenderItemId> line_root;
};

}  // namespace vireolay::paint

namespace vireolay::paint {

// Paints `element` with its render item `item`, whose parent content box
// sits at (x, y) in page coordinates: the element box step (decorations
// and list marker), then the face of the element's kind. `clip`, when
// given, is the area being repainted. An element index past the end or a
// stale item stops the process.
void draw_element(Document& document, const paint::PaintContext& context, float x, float y,
                  ElementId element, SurfaceHandle surface, const std::optional<Rect>& clip,
                  RenderItemId item);

// Draws fragment `fragment` (its index among the box's line fragments) of
// the inline box `item` alone, as draw_element draws every fragment; an
// element whose kind draws a face of its own is drawn whole with its first
// fragment and not again.
void draw_inline_fragment(Document& document, const paint::PaintContext& context, float x, float y,
                          RenderItemId item, int32_t fragment, SurfaceHandle surface,
                          const std::optional<Rect>& clip);

}  // namespace vireolay::paint
