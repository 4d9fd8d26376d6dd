#pragma once

// The root of an inline SVG picture: its user space mapped onto the
// element's content box by viewBox and preserveAspectRatio, the content
// drawn by the SVG walk under a clip, a picture key that lets the
// container replay an unchanged picture, and the drawing budget that all
// pictures of one layout pass share.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vireolay/paint/decorations.h"

namespace vireolay::paint {

// User space to page: x' = sx·x + tx, y' = sy·y + ty.
struct SvgViewport {
    float sx = 1;
    float sy = 1;
    float tx = 0;
    float ty = 0;
};

// The transform for content box `c`, the element's viewBox (when it has a
// usable one) and its lower-cased preserveAspectRatio text.
SvgViewport svg_viewport(const Rect& c, const std::optional<Rect>& view_box,
                         std::string_view aspect);

// The key of what the walk draws from in the svg element's subtree (and
// its ancestors' paint values), and whether a picture of it may be cached.
struct SvgSubtreeKey {
    uint64_t key = 0;
    bool cacheable = false;
};
SvgSubtreeKey svg_subtree_key(const Document& document, const PaintContext& context, ElementId svg);

// The ids named by url(#…) references in an attribute value.
void attribute_url_references(std::string_view value, std::vector<std::string>& out);

// The svg root arm of the element draw routine.
void draw_svg_root(const BoxPaint& box);

}  // namespace vireolay::paint
