// Sticky shifts and the border boxes of visible subtrees.

#include "vireolay/render_tree/box_bounds.h"

#include <algorithm>
#include <cmath>

#include "vireolay/css_length/css_length.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::render_tree {
namespace {

// Works out how far a sticky box is shifted and which rectangle covers a visible subtree, both
// from positions that layout has already set. sticky_offset climbs the parent links twice, once to
// the scroll container and once to the containing block, adding up content-box positions, then
// hands each axis to sticky_axis_shift. gather_boxes goes down the children instead and widens a
// rectangle that the caller owns and has set up. Comparisons ignore differences below 1e-4, so
// rounding noise in sums of floats moves nothing.
constexpr float kEps = 1e-4f;

// a exceeds b: larger by at least the tolerance.
bool exceeds(float a, float b) {
    return a > b && std::fabs(a - b) >= kEps;
}

bool scrolls_for_sticky(uint32_t overflow) {
    return overflow != overflow_value::kVisible && overflow != overflow_value::kClip;
}

// The box's border box in its parent's content box. An inline box's runs
// over its fragments, its margin box on each line: the start margin on the
// first, the end one on the last.
Rect border_box_in_parent(const RenderItem& item) {
    if (item.box_kind != BoxKind::Inline || item.line_fragments.empty()) return item.border_box();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const Rect& f : item.line_fragments) {
        if (first) {
            // The first fragment seeds the union. Starting from the zeros above would stretch the
            // box to the parent's origin.
            x0 = f.x, y0 = f.y, x1 = f.x + f.width, y1 = f.y + f.height;
            first = false;
            continue;
        }
        x0 = std::min(x0, f.x), y0 = std::min(y0, f.y);
        x1 = std::max(x1, f.x + f.width), y1 = std::max(y1, f.y + f.height);
    }
    // The margins come off the union, not off the single fragments: a union from 10 to 110 with a
    // left margin of 5 and a right one of 3 gives 15 to 107.
    x0 += item.margin.left, x1 -= item.margin.right;
    y0 += item.margin.top, y1 -= item.margin.bottom;
    // Margins wider than the fragments would make the size negative, so it stops at 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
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
        // Negative when the box's end passes the end inset: a view of 0 to 100, an inset of 10 and
        // a box at 80 of size 30 give -20, which moves the box back to 60.
        const float x = range_end - css_length::value_against(end, view_size) - pos - size;
        if (x < 0 && std::fabs(x) >= kEps) end_shift = x;
    }
    float shift = end_shift;
    if (!start.is_predefined) {
        // Positive when the box's start lies before the start inset: scrolled by 50 with an inset
        // of 10, a box at 20 gets 40 and lands on 60. Being compared with end_shift, the start
        // inset wins when the box cannot satisfy both.
        const float s = range_start + css_length::value_against(start, view_size) - pos;
        if (exceeds(s, end_shift)) shift = s;
    }
    // The box may move back as far as the parent's start and forward as far as its end. low is
    // never above 0 and high never below it, so a box that already overflows its parent is not
    // pulled back inside. In a parent of 200, a box at 150 of size 30 has room for 20, and a shift
    // of 40 becomes 20.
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
    const Rect border = border_box_in_parent(s);
    // The box's position in its scroll container's content box.
    Point at{border.x, border.y};
    RenderItemId c = parent;
    // Adds the position of each box passed on the way up but not that of the container, so `at`
    // ends in the container's content coordinates.
    while (!scrolls_for_sticky(element_of(document, c).style->overflow)) {
        const RenderItem& a = render_arena::get(tree, c);
        at.x += a.pos.x;
        at.y += a.pos.y;
        if (!a.parent || !render_arena::is_live(tree, *a.parent)) return {};
        c = *a.parent;
    }
    // It keeps inside its containing block: the nearest block around it
    // that the render tree did not make (an anonymous block holding a line
    // of it is passed over, as are inline boxes around it).
    RenderItemId block = parent;
    Point in_block{border.x, border.y};
    for (;;) {
        const RenderItem& a = render_arena::get(tree, block);
        const Element& e = element_of(document, block);
        // Only generated boxes with display block are passed over. The flow-root box made for a
        // fieldset's content stops the climb and so confines a sticky box inside it.
        const bool passed = a.box_kind == BoxKind::Inline ||
                            (e.generated != 0 && e.style->display == display_value::kBlock);
        if (!passed || !a.parent || !render_arena::is_live(tree, *a.parent)) break;
        in_block.x += a.pos.x;
        in_block.y += a.pos.y;
        block = *a.parent;
    }
    const RenderItem& p = render_arena::get(tree, block);
    Size extent = p.size;
    // In a block with scroll state the box may travel over the whole scrolled content: a content
    // height of 500 with paddings of 10 and 10 gives 480, used if it exceeds the block's own
    // height.
    if (p.scroll) {
        const float w = p.scroll->content_width - p.padding.left - p.padding.right;
        const float h = p.scroll->content_height - p.padding.top - p.padding.bottom;
        if (exceeds(w, extent.width)) extent.width = w;
        if (exceeds(h, extent.height)) extent.height = h;
    }
    const RenderItem& container = render_arena::get(tree, c);
    const float scroll_x = container.scroll ? container.scroll->scroll_x : 0.0f;
    const float scroll_y = container.scroll ? container.scroll->scroll_y : 0.0f;
    Point shift;
    // Content coordinates start inside the padding while the visible area includes it: a width of
    // 100 with paddings of 10 is visible from -10 to 110.
    shift.x = sticky_axis_shift(
        style.left, style.right, at.x, border.width, scroll_x, -container.padding.left,
        container.size.width + container.padding.left + container.padding.right, in_block.x,
        extent.width);
    shift.y = sticky_axis_shift(
        style.top, style.bottom, at.y, border.height, scroll_y, -container.padding.top,
        container.size.height + container.padding.top + container.padding.bottom, in_block.y,
        extent.height);
    return shift;
}

void gather_boxes(const Document& document, RenderItemId id, Point origin, Rect& rect) {
    const RenderItem& item = render_arena::get(document.render, id);
    const ElementStyle& style = element_of(document, id).style;
    if (item.collapsed || style.display == display_value::kNone) return;
    // A hidden box covers nothing itself; a visible box inside it does.
    if (style.visibility == 0) {
        // item.pos is the corner of the content box, so padding and border are taken off to reach
        // the border edge: 20 with a padding of 5 and a border of 1 gives 14.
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
        // Tested on children only, so the item the caller starts from is counted even when it is
        // fixed itself.
        if (element_of(document, child).style->position == position_value::kFixed) continue;
        gather_boxes(document, child, inner, rect);
    }
}

}  // namespace vireolay::render_tree
