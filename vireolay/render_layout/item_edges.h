#pragma once

// Small shared pieces of the flex and grid layouts: the edges of an item,
// lengths against a base, and the constraints handed to an item.

#include <cmath>
#include <cstdint>

#include "vireolay/render_layout/render_layout.h"

namespace vireolay::render_layout::item_edges {

inline float hpb(const RenderItem& i) {
    return i.padding.left + i.padding.right + i.border.left + i.border.right;
}
inline float vpb(const RenderItem& i) {
    return i.padding.top + i.padding.bottom + i.border.top + i.border.bottom;
}
inline float hsum(const RenderItem& i) {
    return i.margin.left + i.margin.right + hpb(i);
}
inline float vsum(const RenderItem& i) {
    return i.margin.top + i.margin.bottom + vpb(i);
}

// A length known without a base: neither a percentage nor a calc().
inline bool is_fixed_length(const CssLength& l) {
    return !l.is_predefined && l.unit != css_unit::kPercent && l.unit != css_unit::kCalc;
}

// A length against `base`; a result that is not finite counts as 0.
inline float length(const CssLength& l, float base) {
    const float v = css_length::value_against(l, base);
    return std::isfinite(v) ? v : 0.0f;
}

// The element of the item's live parent item, when there is one.
inline const Element* parent_item_element(const Document& document, RenderItemId id) {
    const std::optional<RenderItemId> parent = render_arena::get(document.render, id).parent;
    if (!parent || !render_arena::is_live(document.render, *parent)) return nullptr;
    return &render_tree::element_of(document, *parent);
}

inline bool out_of_flow(const ElementStyle& s) {
    return s.position == position_value::kAbsolute || s.position == position_value::kFixed;
}

// A bit of LayoutConstraints::flags beside those of layout_flags: a block
// measured with it reports its content's min-content width as its minimum
// even where it declares a width (the content size of an automatic
// minimum size).
inline constexpr uint32_t kContentMinimum = 16;
// Another: an automatic height whose value percentages of heights and
// offsets inside resolve against: an anonymous block's, the definite
// height of the block around it, or a cell's, its own length height.
inline constexpr uint32_t kPercentHeightBase = 32;
// Another: a column flex container that may wrap, measured for its
// content; it keeps its own height only to break its lines at, and its
// items keep their hypothetical sizes in them.
inline constexpr uint32_t kContentOfWrappingColumn = 64;
// The height base of relative offsets inside a box laid out under `c`, an
// anonymous block's being that of the block around it and a cell's its own
// length height; below 0 when it depends on the content.
inline float percent_height_base(const LayoutConstraints& c) {
    return (c.flags & kPercentHeightBase) != 0 ? c.height.value : height_base(c);
}

// A copy of the container's constraints for one item: another width (the
// content width following it), optionally another height, and exactly
// the given flags.
inline LayoutConstraints for_item(const LayoutConstraints& c, float width, const float* height,
                                  uint32_t flags) {
    LayoutConstraints out = c;
    out.width.value = width;
    out.content_width.value = width - (c.width.value - c.content_width.value);
    if (height != nullptr) out.height.value = *height;
    out.flags = flags;
    return out;
}

}  // namespace vireolay::render_layout::item_edges
