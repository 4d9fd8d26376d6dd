#pragma once

// Geometric answers about one element of a laid-out document, in widget
// coordinates (the layout engine's document coordinates, CSS pixels):
// its rectangle, SVG content included, its line or cell fragments, its
// rectangle through the CSS transforms of its boxes, its box-model edges,
// and the inherited pointer-events value.
// Nothing here changes the document.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/svg_geometry/path.h"

namespace geometry {

using vireolay::Document;
using vireolay::ElementId;
using vireolay::LayoutContext;

// x, y, width, height in widget coordinates.
using ElementRect = vireolay::Rect;

// Edges in the order top, right, bottom, left; width and height are those
// of the element's box in document coordinates.
struct BoxModel {
    uint32_t present = 0;
    float margin[4] = {0, 0, 0, 0};
    float padding[4] = {0, 0, 0, 0};
    float border[4] = {0, 0, 0, 0};
    float width = 0;
    float height = 0;
};

// offsetLeft and offsetTop of a box and its offset parent, the element
// whose "data-mwid" attribute names it to the scripts (none without one).
struct OffsetMetrics {
    double left = 0;
    double top = 0;
    std::optional<ElementId> parent;
};

// The element's rectangle. An element with a live box gets the union of
// its fragments or its border box; an element inside an svg root without a
// box of its own gets its shape or text bounds mapped through its own and
// its ancestors' transforms and the root's viewBox.
ElementRect element_rect(const Document& document, const LayoutContext& context, ElementId element);

// The non-empty line fragments of an inline box or the cell boxes of a
// table row; empty without a live principal box.
std::vector<ElementRect> fragment_rects(const Document& document, const LayoutContext& context,
                                        ElementId element);

// `rect` through the CSS transforms of the element's principal box and of
// every containing box, innermost first.
ElementRect apply_box_transforms(const Document& document, const LayoutContext& context,
                                 ElementId element, const ElementRect& rect);

// element_rect, then apply_box_transforms.
ElementRect transformed_rect(const Document& document, const LayoutContext& context,
                             ElementId element);

BoxModel box_model(const Document& document, const LayoutContext& context, ElementId element);

// The effective pointer-events value: the nearest declaration that is not
// empty, "unset" or "inherit"; "initial" and no declaration give "auto".
std::string pointer_events(const Document& document, vireolay::StringTable& names,
                           ElementId element);

// offsetLeft and offsetTop of a live box: its border-box corner, measured
// from the padding edge of its offset parent (the nearest positioned,
// transformed or contained box; for a static box also a table or cell)
// and rounded, halves away from zero; a fixed box, the body and the root
// are not rounded and have no offset parent.
OffsetMetrics offset_metrics(const Document& document, const LayoutContext& context,
                             vireolay::RenderItemId item);

// Raises `right` and `bottom` to the far edges of the box's descendants
// that are displayed, entering those with visible overflow; with
// `margins` (an element that clips its overflow) static and relative
// children add their right and bottom margins.
void scroll_extent(const Document& document, const LayoutContext& context,
                   vireolay::RenderItemId item, float& right, float& bottom, bool margins);

// The bounds of a path sampled at 513 evenly spaced distances along it (a
// distance without a point counts as (0, 0)); none when they are not
// finite.
std::optional<ElementRect> sampled_path_bounds(const vireolay::PathBuilder& path);

// The nearest element, from `element` upward, that carries "data-mwid";
// when `rect` is given, that element's rectangle is written to it.
std::optional<ElementId> nearest_node_element(const Document& document,
                                              const LayoutContext& context,
                                              std::optional<ElementId> element,
                                              ElementRect* rect = nullptr);

}  // namespace geometry
