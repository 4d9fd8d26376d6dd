#pragma once

// SVG text: a text element laid out as a row of runs, one per positioning
// element (the text element, each tspan, the parent again after a tspan),
// placed at the pen that x, y, dx and dy move, measured through the
// container and shifted as a whole by text-anchor; the bounds that element
// geometry asks of it; and the paint-property lookup that the SVG code
// shares (declared raw value, then presentation attribute, then the
// parent or the use element that shows the element).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/document/document.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay {

// One use expansion in progress: `target` is shown in place of `use`, so
// its paint properties inherit from `use`.
struct SvgUseEntry {
    ElementId target = 0;
    ElementId use = 0;
};
// The expansions in progress, innermost last.
using SvgUseStack = std::span<const SvgUseEntry>;

namespace svg_paint {

// The values of `property` for `element`: its declared value when that is
// kept as raw tokens; else its presentation attribute of the property's
// name, tokenised, with var() replaced; else, when `inherit` is set, the
// same search at the use element that shows the element (innermost
// expansion first) or else at its parent. Empty when nothing is found.
std::vector<ComponentValue> property_values(const Document& document, const PatchOptions& options,
                                            SvgUseStack use_stack, ElementId element,
                                            StringId property, bool inherit);

// The ASCII-lower-cased identifier that the inherited values of `property`
// start with; empty when there is none or the first value is no
// identifier.
std::string property_text(const Document& document, const PatchOptions& options,
                          SvgUseStack use_stack, ElementId element, StringId property);

}  // namespace svg_paint

namespace el_svg {

// What one positioning element contributes: its collapsed text and the raw
// position attributes (none for a parent opened again after a tspan).
struct TextPositionContext {
    std::string text;
    ElementId element = 0;
    std::optional<std::string> x;
    std::optional<std::string> y;
    std::optional<std::string> dx;
    std::optional<std::string> dy;
};

struct SvgTextRun {
    std::string text;
    ElementId element = 0;
    float x = 0;       // left edge
    float y = 0;       // top edge: the baseline less the font's ascent
    float width = 0;   // measured advance
    float height = 0;  // the font's height
};

struct SvgTextLayout {
    std::vector<SvgTextRun> runs;
    Rect bounds;  // the union of the runs' rectangles
};

// An empty-text context of `element` with its x, y, dx and dy attributes;
// nodes that are no element have none.
TextPositionContext read_position_attributes(const Document& document, ElementId element);

// Lays out the text element `text`; nothing when no run was made (no
// text, or no font). `use_stack` is passed on to the text-anchor lookup.
std::optional<SvgTextLayout> layout_text(const Document& document, const LayoutContext& context,
                                         SvgUseStack use_stack, ElementId text);

// The bounding rectangle of the text element's layout, in the coordinates
// its x and y attributes are given in; nothing when it has no layout.
std::optional<Rect> text_bounds(const Document& document, ElementId element,
                                const LayoutContext& context);

}  // namespace el_svg
}  // namespace vireolay
