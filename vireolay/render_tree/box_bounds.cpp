// Sticky shifts and the border boxes of visible subtrees.

#include "vireolay/render_tree/box_bounds.h"

#include <cmath>

#include "vireolay/css_length/css_length.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::render_tree {
namespace {

constexpr float kEps = 1e-4f;

// a exceeds b: larger by at least the tolerance.
bool exceeds(float a, float b) {
    return a > b && std::fabs(a - b) >= kEps;
}

bool scrolls_for_sticky(uint32_t overflow) {
    return overflow != overflow_value::kVisible && overflow != overflow_value::kClip;
}

}  // namespace

float sticky_axis_shift(const CssLength& start, const CssLength& end, float pos, float size,
                        float scroll, float view_offset, float view_size, float pos_in_parent,
                        float parent_size) {
    if (start.is_predefined && end.is_predefined) return 0;
    const float range_start = scroll + view_offset;
    const float range_end = range_start + view_size;
    float end_shift = 0;
    if (!end.is_predefined) {
        const float x = range_end - css_length::value_against(end, view_size) - pos - size;
        if (x < 0 && std::fabs(x) >= kEps) end_shift = x;
    }
    float shift = end_shift;
    if (!start.is_predefined) {
        const float s = range_start + css_length::value_against(start, view_size) - pos;
        if (exceeds(s, end_shift)) shift = s;
    }
    const float low = pos_in_parent >= kEps ? -pos_in_parent : 0.0f;
    const float room = parent_size - pos_in_parent - size;
    const float high = room > 0 && room >= kEps ? room : 0.0f;
    if (exceeds(shift, high)) shift = high;
    if (!exceeds(shift, low)) shift = low;
    return shift;
}

Point sticky_offset(const Document& document, RenderItemId id) {
    const RenderTree& tree = document.render;
    const RenderItem& s = render_arena::get(tree, id);
    const ElementStyle& style = element_of(document, id).style;
    if (style.position != position_value::kSticky || !s.parent ||
        !render_arena::is_live(tree, *s.parent))
        return {};
    const RenderItemId parent = *s.parent;
    // The box's position in its scroll container's content box.
    Point at = s.pos;
    RenderItemId c = parent;
    while (!scrolls_for_sticky(element_of(document, c).style->overflow)) {
        const RenderItem& a = render_arena::get(tree, c);
        at.x += a.pos.x;
        at.y += a.pos.y;
        if (!a.parent || !render_arena::is_live(tree, *a.parent)) return {};
        c = *a.parent;
    }
    const RenderItem& p = render_arena::get(tree, parent);
    Size extent = p.size;
    if (p.scroll) {
        const float w = p.scroll->content_width - p.padding.left - p.padding.right;
        const float h = p.scroll->content_height - p.padding.top - p.padding.bottom;
        if (exceeds(w, extent.width)) extent.width = w;
        if (exceeds(h, extent.height)) extent.height = h;
    }
    const RenderItem& container = render_arena::get(tree, c);
    const float scroll_x = container.scroll ? container.scroll->scroll_x : 0.0f;
    const float scroll_y = container.scroll ? container.scroll->scroll_y : 0.0f;
    const float lead_x = s.padding.left + s.border.left;
    const float lead_y = s.padding.top + s.border.top;
    const Rect border = s.border_box();
    Point shift;
    shift.x = sticky_axis_shift(
        style.left, style.right, at.x - lead_x, border.width, scroll_x, -container.padding.left,
        container.size.width + container.padding.left + container.padding.right, s.pos.x - lead_x,
        extent.width);
    shift.y = sticky_axis_shift(
        style.top, style.bottom, at.y - lead_y, border.height, scroll_y, -container.padding.top,
        container.size.height + container.padding.top + container.padding.bottom, s.pos.y - lead_y,
        extent.height);
    return shift;
}

void gather_boxes(const Document& document, RenderItemId id, Point origin, Rect& rect) {
    const RenderItem& item = render_arena::get(document.render, id);
    const ElementStyle& style = element_of(document, id).style;
    if (item.collapsed || style.display == display_value::kNone) return;
    // A hidden box covers nothing itself; a visible box inside it does.
    if (style.visibility == 0) {
        const float left = origin.x + item.pos.x - item.padding.left - item.border.left;
        const float top = origin.y + item.pos.y - item.padding.top - item.border.top;
        const float right =
            origin.x + item.pos.x + item.size.width + item.padding.right + item.border.right;
        const float bottom =
            origin.y + item.pos.y + item.size.height + item.padding.bottom + item.border.bottom;
        const float x0 = exceeds(rect.x, left) ? left : rect.x;
        const float y0 = exceeds(rect.y, top) ? top : rect.y;
        const float x1 = exceeds(right, rect.x + rect.width) ? right : rect.x + rect.width;
        const float y1 = exceeds(bottom, rect.y + rect.height) ? bottom : rect.y + rect.height;
        rect = {x0, y0, x1 - x0, y1 - y0};
    }
    if (style.overflow != overflow_value::kVisible || (style.contain & contain_bits::kPaint) != 0)
        return;
    const Point inner{origin.x + item.pos.x, origin.y + item.pos.y};
    for (const RenderItemId child : item.children) {
        if (element_of(document, child).style->position == position_value::kFixed) continue;
        gather_boxes(document, child, inner, rect);
    }
}

}  // namespace vireolay::render_tree
