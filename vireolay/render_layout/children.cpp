// The content of a block container: block-level children stacked with
// margin collapsing, positioned children at their static position, boxes
// that start their own formatting context kept beside the floats, auto
// margins and right-to-left alignment; the dispatch of other content.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/render_layout/flex.h"
#include "vireolay/render_layout/grid.h"
#include "vireolay/render_layout/item_edges.h"
#include "vireolay/render_layout/markers.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay {
namespace {

using namespace display_value;

constexpr float kEps = 1e-4f;
constexpr float kMinBand = 1.0f / 64;
// How often a box that keeps its own context is placed again beside the
// floats when its narrowed layout makes it taller.
constexpr int kPlacementRounds = 4;

bool exceeds(float a, float b) {
    return a > b + kEps;
}
bool is_zero(float v) {
    return std::fabs(v) < kEps;
}

// A box moved down to `top` beside the floats may be wider there, and so
// shorter than it was in the band it left: it takes the widest band at that
// top again, and is laid out there to see whether it fits.
[[gnu::noinline]] FloatPlacement place_from_the_top(RenderTree& tree, const FormattingContext& fc,
                                                    PlacementRequest& request, float top) {
    request.height = kMinBand;
    request.y = top;
    FloatPlacement placed = place_beside_floats(fc, request);
    charge_float_scans(tree, placed);
    placed.affected = true;
    placed.moved_down = true;
    return placed;
}

// Margins that adjoin collapse to the largest positive one plus the most
// negative one; the two are kept apart so that later margins join them.
struct Joined {
    float positive = 0;
    float negative = 0;
    float sum() const { return positive + negative; }
    Joined with(const Joined& o) const {
        return {std::max(positive, o.positive), std::min(negative, o.negative)};
    }
};

// A margin of `v` on its own.
Joined margin_of(float v) {
    const float n = std::min(0.0f, v);
    return {std::max(0.0f, v - n), n};
}

Joined top_margin(const RenderItem& r) {
    const float n = std::min(0.0f, r.negative_top);
    return {std::max(0.0f, r.margin.top - n), n};
}

Joined bottom_margin(const RenderItem& r) {
    const float n = std::min(0.0f, r.negative_bottom);
    return {std::max(0.0f, r.margin.bottom - n), n};
}

void set_top_margin(RenderItem& r, const Joined& j) {
    r.margin.top = j.sum();
    r.negative_top = j.negative;
}

void set_bottom_margin(RenderItem& r, const Joined& j) {
    r.margin.bottom = j.sum();
    r.negative_bottom = j.negative;
}

// `pending_margin` is the collapsed margin below the last in-flow box,
// already in `y`: the largest positive margin that adjoins there plus the
// most negative one, kept apart so that later margins join them.
struct BlockCursor {
    float y = 0;
    float pending_margin = 0;
    float pending_positive = 0;
    float pending_negative = 0;
    float width0 = 0;
    float width1 = 0;
    bool first = true;
    // The pending margin belongs to an empty block past clearance: later
    // siblings' margins join it, the container's bottom margin does not.
    bool held = false;
};

}  // namespace

// A block laid out inside a container that may still move: its content is
// placed where the margins known so far put it, and clearance inside it has
// to allow for what collapses through the tops above it later.
struct CollapseFrame {
    const CollapseFrame* up = nullptr;
    // The container's top margin before this block's joined it (a first
    // child) or as it stands (any other).
    Joined container_top;
    // The margin pending above the block, and the block's top margin its
    // layout assumed (a block that is neither first nor cleared).
    Joined pending;
    Joined assumed;
    bool first = false;
    bool cleared = false;
    // The floats placed before the block was laid out (by `order`): those
    // after them are inside it and move with it.
    uint32_t floats_before = 0;
};

namespace {

// How far the block of `frame` moves within its container when its collapsed
// top margin ends as `top`; `top` becomes the container's top margin. A first
// child's margin joins its container's, and a cleared block's border edge
// stays put.
float container_step(const CollapseFrame& frame, Joined& top) {
    if (frame.first && !frame.cleared) {
        top = frame.container_top.with(top);
        return 0;
    }
    const float moved =
        frame.cleared ? 0 : frame.pending.with(top).sum() - frame.pending.with(frame.assumed).sum();
    top = frame.container_top;
    return moved;
}

constexpr float kNoFloat = std::numeric_limits<float>::lowest();

// The lowest bottom of the floats on the `clear` sides placed from the
// `from`th float to before the `end`th, in context coordinates; kNoFloat
// without any.
float lowest_bottom(const FormattingContext& fc, uint32_t clear, uint32_t from, uint32_t end) {
    float bottom = kNoFloat;
    const auto side = [&](const std::vector<FloatBox>& list) {
        for (const FloatBox& f : list) {
            if (f.order >= from && f.order < end) bottom = std::max(bottom, f.box.y + f.box.height);
        }
    };
    if ((clear & 1) != 0) side(fc.left_floats);
    if ((clear & 2) != 0) side(fc.right_floats);
    return bottom;
}

float room_taken_beside(const FormattingContext& fc, float w, float top, float h, float available);

// The lowest bottom, against the container's content top, of the floats on
// the `clear` sides, when the container's top margin ends as `top`: a float
// outside a block that moves stays where it is, one inside moves with it.
// Only the floats placed before the `end`th count, those placed before the
// child: kNoFloat without any. A bottom above the content top still holds a
// child that a negative margin lifts above it.
float cleared_bottom(const FormattingContext& fc, uint32_t clear, const CollapseFrame* frame,
                     Joined top, uint32_t end) {
    float lowest = kNoFloat;
    float shift = 0;
    for (;;) {
        const uint32_t from = frame != nullptr ? frame->floats_before : 0;
        const float bottom = lowest_bottom(fc, clear, from, end);
        if (bottom != kNoFloat) lowest = std::max(lowest, bottom - fc.origin_y - shift);
        if (frame == nullptr) break;
        end = from;
        shift += container_step(*frame, top);
        frame = frame->up;
    }
    return lowest;
}

// The lowest bottom, against the container's content top, of the floats on
// the `clear` sides that move with the container's first child whatever
// margins join its top: those inside the container, and inside each block
// above it for as long as the one below is that block's first child, placed
// before the child (before the `end`th). kNoFloat without any.
float adjoining_bottom(const FormattingContext& fc, uint32_t clear, const CollapseFrame* frame,
                       uint32_t end) {
    float lowest = kNoFloat;
    for (;;) {
        const uint32_t from = frame != nullptr ? frame->floats_before : 0;
        const float bottom = lowest_bottom(fc, clear, from, end);
        if (bottom != kNoFloat) lowest = std::max(lowest, bottom - fc.origin_y);
        if (frame == nullptr || !frame->first || frame->cleared) break;
        end = from;
        frame = frame->up;
    }
    return lowest;
}

// Where a child of top margin `margin` whose margin-box top would be `plain`
// goes when it clears floats whose lowest bottom, as they are now, is
// `floats_bottom`: `cleared` says whether clearance puts its border box at
// their bottom, which parts its margin from the container's (`container_top`
// back to `top_before`). The floats stay where they are but the container,
// inside `up`, may still move down by margins that collapse through its top:
// the border box is tested, and cleared, where that leaves it. A first child
// whose margin would join the container's (`first`) and floats that move with
// it meet even when the floats have no height: it is not past them.
[[gnu::noinline]] float clear_floats(const Document& document, const FormattingContext& fc,
                                     RenderItemId child, const CollapseFrame* up,
                                     float floats_bottom, uint32_t end, float plain,
                                     const Joined& margin, bool first, const Joined& top_before,
                                     Joined& container_top, bool& cleared) {
    const uint32_t clear = render_tree::element_of(document, child).style->clear;
    if (clear == 0) return plain;
    const auto bottom = [&](const Joined& top) {
        return up == nullptr ? floats_bottom : cleared_bottom(fc, clear, up, top, end);
    };
    const float edge = plain + margin.sum();
    cleared = edge < bottom(container_top) - kEps;
    float adjoining = kNoFloat;
    if (!cleared && first) {
        adjoining = adjoining_bottom(fc, clear, up, end);
        cleared = adjoining != kNoFloat && !exceeds(edge, adjoining);
    }
    if (!cleared) return plain;
    container_top = top_before;
    return std::max(bottom(top_before), adjoining) - margin.sum();
}

// Whether a container may move its block-level boxes of no auto margins
// along their lines: under right-to-left text to the right end, and when its
// alignment moves block-level boxes (a center element, an align attribute;
// -webkit-left keeps them at the left even under right-to-left text).
bool aligns_blocks(const ElementStyle& container) {
    using namespace text_align_value;
    return container.text_align >= kWebkitLeft || container.direction == 1;
}

// How far such a box moves, with `room` left beside its margin box placed
// from the container's left: the alignment's share of it when there is
// room, all of it under right-to-left text.
float aligned_block_shift(const ElementStyle& container, float room) {
    using namespace text_align_value;
    const uint32_t a = container.text_align;
    if (a == kWebkitCenter) return exceeds(room, 0) ? room * 0.5f : 0.0f;
    if (a == kWebkitRight) return exceeds(room, 0) ? room : 0.0f;
    return a != kWebkitLeft && container.direction == 1 ? room : 0.0f;
}

// Moves a block-level child of no auto margins where its container's
// alignment puts it, and the floats inside it with it.
[[gnu::noinline]] void align_block(Document& document, FormattingContext& fc, RenderItemId child,
                                   const ElementStyle& container, float w) {
    RenderItem& moved = render_arena::get(document.render, child);
    const float shift =
        aligned_block_shift(container, w - (moved.pos.x + moved.size.width + moved.padding.right +
                                            moved.border.right + moved.margin.right));
    moved.pos.x += shift;
    if (!is_zero(shift)) render_layout::move_floats_within(document, fc, child, {shift, 0});
}

// Where an in-flow block with an auto left margin will stand in a container
// `w` wide, found before its layout from the width it will take (of its
// content for min-content, max-content and fit-content, which floats do not
// narrow: it is measured without them). 0 when its left margin is not auto
// or its width fills the line.
float predicted_margin_shift(Document& document, const LayoutContext& context, RenderItemId child,
                             const LayoutConstraints& cc, float w) {
    // Laying out neither frees nor moves render items: this stays good.
    const RenderItem& item = render_arena::get(document.render, child);
    const Element& ce = document.at(item.element);
    const ElementStyle& cs = ce.style;
    // A box of no auto margins stands where its container's alignment puts
    // it (at the right end of its line under right-to-left text).
    const Element* container = render_layout::item_edges::parent_item_element(document, child);
    const bool aligned = !cs.margin_left.is_predefined && !cs.margin_right.is_predefined &&
                         container != nullptr && aligns_blocks(*container->style);
    if ((!cs.margin_left.is_predefined && !aligned) || !is_block_level(cs.display) ||
        cs.float_side != 0 || cs.position == position_value::kAbsolute ||
        cs.position == position_value::kFixed || cs.display == kTable || is_replaced(ce) ||
        establishes_formatting_context(document, item.element))
        return 0;
    const CssLength& width = cs.layout_width;
    const uint32_t keyword = width.is_predefined ? width.keyword_index() : 0;
    if (width.is_predefined && keyword == 0 && cs.max_width.is_predefined) return 0;
    LayoutResult content;
    if (keyword != 0)
        content = render_layout::measure(document, context, child, cc, nullptr, nullptr);
    const LayoutConstraints s = render_layout::resolve_sizes(document, context, child, cc);
    float cw = s.content_width.value;
    if (keyword != 0) {
        // The measured widths hold the box's edges, its auto margins as 0.
        const float edges = item.margin.left + item.margin.right + item.padding.left +
                            item.padding.right + item.border.left + item.border.right;
        const float preferred = content.preferred - edges;
        if (keyword == 1) {
            cw = content.minimum - edges;
        } else if (keyword == 2 || exceeds(cw, preferred)) {
            cw = preferred;
        }
    }
    if (!s.max_width.is_none() && exceeds(cw, s.max_width.value)) cw = s.max_width.value;
    if (!s.min_width.is_none() && exceeds(s.min_width.value, cw)) cw = s.min_width.value;
    const float bbw =
        cw + item.padding.left + item.padding.right + item.border.left + item.border.right;
    if (aligned)
        return aligned_block_shift(*container->style,
                                   w - (item.margin.left + bbw + item.margin.right));
    // Centred between two auto margins, else what the right one leaves.
    if (cs.margin_right.is_predefined) return bbw < w ? (w - bbw) * 0.5f : 0.0f;
    const float left = w - (bbw + item.margin.right);
    return left < -kEps ? 0.0f : left;
}

// Lays out a child of a container inside a shared context that has floats
// or a frame of its own, with the child's frame while floats are about; with
// none yet, any that come are inside the child and move with it.
[[gnu::noinline]] LayoutResult layout_in_frame(Document& document, Point at,
                                               const LayoutContext& context, RenderItemId child,
                                               const LayoutConstraints& cc, FormattingContext& fc,
                                               const Joined& container_top, const Joined& pending,
                                               const Joined& assumed, bool first, bool cleared) {
    const CollapseFrame* const up = fc.collapse_frame;
    const CollapseFrame frame{up,    container_top, pending,         assumed,
                              first, cleared,       fc.floats_placed};
    const bool floats = fc.has_floats();
    fc.collapse_frame = floats ? &frame : nullptr;
    // A block that its auto margins move along its line meets the floats
    // where it will stand: it is laid out there and set back, to be moved
    // by its margins with the other children.
    const float x0 =
        floats ? predicted_margin_shift(document, context, child, cc, cc.width.value) : 0.0f;
    at.x += x0;
    const LayoutResult r = render_layout::layout(document, at, context, child, cc, &fc, 0);
    if (x0 != 0) [[unlikely]] {
        render_arena::get(document.render, child).pos.x -= x0;
        render_layout::move_floats_within(document, fc, child, {-x0, 0});
    }
    fc.collapse_frame = up;
    return r;
}

bool is_out_of_flow(const ElementStyle& s) {
    return s.position == position_value::kAbsolute || s.position == position_value::kFixed;
}

// The constraints a child of the container is laid out with.
LayoutConstraints child_constraints(const LayoutConstraints& c, float width) {
    LayoutConstraints out = c;
    out.flags = 0;
    out.width = {width, c.content_width.kind};
    out.content_width = {width - (c.width.value - c.content_width.value), c.content_width.kind};
    out.width.kind = c.width.kind;
    return out;
}

// Lays a box that keeps its own context out again in the room beside the
// floats. Past the container's edge that room may be less than the box's
// own edges: its content box is then empty, never negative.
[[gnu::noinline]] LayoutConstraints lay_out_in_room(Document& document,
                                                    const LayoutContext& context,
                                                    RenderItemId child,
                                                    const LayoutConstraints& constraints,
                                                    float room, Point at, FormattingContext& fc) {
    const RenderItem& item = render_arena::get(document.render, child);
    const float edges = item.margin.left + item.border.left + item.padding.left +
                        item.padding.right + item.border.right + item.margin.right;
    const LayoutConstraints cc = child_constraints(constraints, std::max(room, edges));
    render_layout::layout(document, at, context, child, cc, &fc, 0);
    return cc;
}

// Whether a block's top or bottom margin adjoins its first or last child's:
// no border or padding between them, and no formatting context of its own
// (a flex or grid item, an inline-block, a cell, a float keep their
// children's margins).
bool collapses(const Document& document, RenderItemId id, bool top,
               const FormattingContext* fc = nullptr) {
    const RenderItem& item = render_arena::get(document.render, id);
    const Element& e = render_tree::element_of(document, id);
    const ElementStyle& s = e.style;
    const float border = top ? item.border.top : item.border.bottom;
    const float padding = top ? item.padding.top : item.padding.bottom;
    if (!is_zero(border) || !is_zero(padding)) return false;
    if (is_out_of_flow(s) || s.display == kNone || s.display == kFlowRoot || s.float_side != 0)
        return false;
    if (render_tree::is_root(document, id)) return false;
    if (fc != nullptr) return !fc->established_by(document, id);
    return !establishes_formatting_context(document, item.element);
}

// An in-flow block whose top and bottom margins adjoin: no border or
// padding on either side, margins that collapse, no line boxes, a zero
// content height, no formatting context of its own, and only such blocks
// among its in-flow children.
bool collapses_through(const Document& document, RenderItemId id) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (!is_zero(item.size.height)) return false;
    if (item.box_kind == BoxKind::InlineContent) {
        if (item.line_layout && !item.line_layout->lines.empty()) return false;
    } else if (item.box_kind != BoxKind::BlockChildren) {
        return false;
    }
    if (!collapses(document, id, true) || !collapses(document, id, false)) return false;
    if (item.box_kind == BoxKind::InlineContent) return true;
    for (const RenderItemId child : item.children) {
        const ElementStyle& s = render_tree::element_of(document, child).style;
        if (is_out_of_flow(s) || s.float_side != 0 || s.display == kNone) continue;
        if (!collapses_through(document, child)) return false;
    }
    return true;
}

// The margin-box top of a child whose top margin is `m`. A first child's
// margin joins the container's, which moves instead of the child.
float placement_y(float y_clear, const Joined& m, bool collapse_first, const BlockCursor& cursor,
                  Joined& container_top) {
    if (collapse_first) {
        container_top = container_top.with(m);
        return y_clear - m.sum();
    }
    // The pending margin is already in `y_clear`.
    const Joined joined = Joined{cursor.pending_positive, cursor.pending_negative}.with(m);
    return y_clear - cursor.pending_margin + joined.sum() - m.sum();
}

// Places a box that starts its own formatting context (or a replaced box
// or a table) beside the floats of its context, narrowed to the room there
// when its width is auto, and adds the room they take to its preferred
// width; the margin-box top it ends at is returned.
[[gnu::noinline]] float place_context_box(Document& document, const LayoutContext& context,
                                          RenderItemId child, const LayoutConstraints& constraints,
                                          FormattingContext& fc, float y, bool collapse_first,
                                          const Joined& top_before, LayoutConstraints& cc,
                                          LayoutResult& r, Joined& container_top) {
    const float w = constraints.content_width.value;
    const ElementStyle& cs = render_tree::element_of(document, child).style;
    float top = y;
    const RenderItem& item = render_arena::get(document.render, child);
    PlacementRequest request;
    request.margin_left = item.margin.left;
    request.margin_right = item.margin.right;
    request.margin_top = item.margin.top;
    request.margin_bottom = item.margin.bottom;
    request.x = item.pos.x - item.margin.left - item.padding.left - item.border.left;
    request.y = item.pos.y - item.margin.top - item.padding.top - item.border.top;
    // A box whose width is given cannot narrow beside the floats: its
    // whole margin box must fit there, whatever its content (a table's
    // minimum is its content's, whatever its width says). A scroll
    // container of an auto width narrows to its edges there, its
    // content scrolling in what room is left.
    const auto edges = [&item] {
        return item.margin.left + item.border.left + item.padding.left + item.padding.right +
               item.border.right + item.margin.right;
    };
    const bool scrolls =
        cs.overflow != overflow_value::kVisible && cs.overflow != overflow_value::kClip;
    request.width = scrolls && cs.layout_width.is_predefined ? edges() : r.minimum;
    if (!cs.layout_width.is_predefined) {
        request.width = edges() + item.size.width;
        if (cs.display == kTable) request.width = std::max(request.width, r.minimum);
    } else if (!cs.min_width.is_predefined) {
        // Nor can an auto-width one narrow below its min-width.
        const LayoutConstraints own = render_layout::resolve_sizes(document, context, child, cc);
        if (!own.min_width.is_none())
            request.width = std::max(request.width, edges() + own.min_width.value);
    }
    // Its border box keeps clear of the floats, its margins may reach
    // over them; a box of no height still needs room at its top.
    request.height = std::max(item.size.height + render_layout::item_edges::vpb(item), kMinBand);
    request.available_width = w;
    request.scan_allowance = float_scan_allowance(document.render);
    FloatPlacement placed = place_beside_floats(fc, request);
    charge_float_scans(document.render, placed);
    // An auto-width box narrowed beside the floats may grow taller than
    // the band it was placed in: it is placed again, at or below where
    // it was, with the height it has at that width, until it fits.
    float laid_width = w;
    for (int round = 0;; ++round) {
        if (placed.affected) {
            RenderItem& moved = render_arena::get(document.render, child);
            moved.pos = {placed.left + moved.margin.left + moved.padding.left + moved.border.left,
                         placed.top + moved.margin.top + moved.padding.top + moved.border.top};
            top = placed.top;
            if (placed.moved_down && collapse_first) container_top = top_before;
        }
        if (!cs.layout_width.is_predefined) break;
        if (std::fabs(placed.available_width - laid_width) >= kEps) {
            laid_width = placed.available_width;
            cc = lay_out_in_room(document, context, child, constraints, laid_width,
                                 {placed.left, placed.top}, fc);
        }
        // Narrowed by a right float alone, the box was not moved, yet
        // it may have grown into floats below that band all the same.
        const bool narrowed = exceeds(w, placed.available_width);
        if ((!placed.affected && !narrowed) || round == kPlacementRounds) break;
        const RenderItem& grown = render_arena::get(document.render, child);
        const float height =
            std::max(grown.size.height + render_layout::item_edges::vpb(grown), kMinBand);
        if (height <= request.height + kEps) break;
        request.height = height;
        request.y = placed.top;
        FloatPlacement again = place_beside_floats(fc, request);
        charge_float_scans(document.render, again);
        if (again.affected && exceeds(again.top, placed.top))
            again = place_from_the_top(document.render, fc, request, again.top);
        // Left where it was, it is laid out again only when narrower.
        if ((!again.affected && !exceeds(laid_width, again.available_width)) ||
            (std::fabs(again.top - placed.top) < kEps &&
             std::fabs(again.available_width - laid_width) < kEps))
            break;
        placed = again;
    }
    r.preferred += room_taken_beside(fc, w, placed.top + fc.origin_y + request.margin_top,
                                     request.height, placed.available_width);
    // Its auto margins, or its container's alignment, share out the room
    // the floats leave it there, not the container's whole width.
    if (is_block_level(cs.display) && cs.position != position_value::kAbsolute) {
        RenderItem& box = render_arena::get(document.render, child);
        const float room = placed.available_width;
        const float left = box.pos.x - box.padding.left - box.border.left - box.margin.left;
        const float shift = render_layout::resolve_auto_margins(box, cs, room);
        const Element* container = render_layout::item_edges::parent_item_element(document, child);
        if (shift != 0) {
            box.pos.x += shift;
            render_layout::move_floats_within(document, fc, child, {shift, 0});
        } else if (!cs.margin_left.is_predefined && !cs.margin_right.is_predefined &&
                   container != nullptr && aligns_blocks(*container->style)) {
            align_block(document, fc, child, *container->style, std::min(w, left + room));
        }
    }
    return top;
}

BlockCursor layout_in_flow_child(Document& document, const LayoutContext& context,
                                 RenderItemId container, RenderItemId child,
                                 const LayoutConstraints& constraints, FormattingContext& fc,
                                 const BlockCursor& cursor) {
    // The lowest bottom of the floats the child clears, even one above the
    // cursor: a negative top margin may lift the child's border edge above it.
    const float floats_bottom = fc.clear_position(document, child, kNoFloat);
    const float w = constraints.content_width.value;
    // The child's layout resolves its edges at the width it is laid out at.
    // Beside floats its place is found from all of them before that, else
    // from its top margin alone.
    const bool floats_before = fc.has_floats();
    if (floats_before) render_layout::resolve_edges(document, child, w);
    // Laying out neither frees nor moves render items: the two stay good.
    RenderItem& ci = render_arena::get(document.render, child);
    RenderItem& co = render_arena::get(document.render, container);
    const Joined m = floats_before
                         ? top_margin(ci)
                         : margin_of(render_layout::resolved_top_margin(document, child, w));
    const bool may_collapse_first =
        cursor.first && render_layout::collapses_top_margin(document, container, fc);
    const Joined top_before = top_margin(co);
    // The margin-box top for top margin `margin`, and the container's top
    // margin with it, or the place clearance gives it.
    bool cleared = false;
    // A first child meets the floats placed with it at its container's top
    // even where they have no height.
    const bool floats_about = floats_bottom != kNoFloat || (may_collapse_first && fc.has_floats());
    // The floats placed before the child; placed again after its layout, it
    // does not clear those inside it.
    uint32_t end = 0;
    if (floats_about) end = fc.floats_placed;
    const CollapseFrame* const up = fc.collapse_frame;
    const auto place = [&](const Joined& margin, Joined& container_top) {
        container_top = top_before;
        const float plain =
            placement_y(cursor.y, margin, may_collapse_first, cursor, container_top);
        if (!floats_about) return plain;
        return clear_floats(document, fc, child, up, floats_bottom, end, plain, margin,
                            may_collapse_first, top_before, container_top, cleared);
    };
    Joined container_top = top_before;
    float y = place(m, container_top);
    const bool collapse_first = may_collapse_first && !cleared;

    LayoutConstraints cc = child_constraints(constraints, w);
    const Joined pending{cursor.pending_positive, cursor.pending_negative};
    const bool framed = up != nullptr || fc.has_floats();
    LayoutResult r = framed ? layout_in_frame(document, {0, y}, context, child, cc, fc, top_before,
                                              pending, m, collapse_first, cleared)
                            : render_layout::layout(document, {0, y}, context, child, cc, &fc, 0);
    {
        const Joined m2 = top_margin(ci);
        if (m2.positive != m.positive || m2.negative != m.negative) {
            const float y2 = place(m2, container_top);
            const bool floats = fc.has_floats();
            if (!floats || is_zero(y2 + m2.sum() - (y + m.sum()))) {
                // Where the child's border box starts is as it was laid out
                // (a first child, whose container moves instead, or one whose
                // margin the one pending above takes in), or no float is about
                // to make it matter: it moves. Laying it out again would do so
                // at every level of nested first children, twice as often at
                // each.
                if (y2 != y) {
                    ci.pos.y += y2 - y;
                    if (floats) render_layout::move_floats_within(document, fc, child, {0, y2 - y});
                    y = y2;
                }
            } else {
                // Laid out again, its content goes where the collapsed margin
                // puts it, not where its own margin alone would: the lines and
                // floats beside the floats about are where they will stay.
                y = y2;
                // Its floats would otherwise meet their own earlier places.
                fc.remove_floats_within(document, child);
                const float early = m2.sum() - m.sum();
                r = layout_in_frame(document, {0, y + early}, context, child, cc, fc, top_before,
                                    pending, m2, may_collapse_first && !cleared, cleared);
                ci.pos.y -= early;
                if (!is_zero(early))
                    render_layout::move_floats_within(document, fc, child, {0, -early});
            }
        }
    }
    const Element& ce = document.at(ci.element);
    const ElementStyle& cs = ce.style;
    if (cs.display == kTable && cs.layout_width.is_predefined && r.preferred < w) {
        // Its edges stay of the container's width.
        cc = child_constraints(constraints, r.preferred);
        cc.edge_base = w;
        r = render_layout::layout(document, {0, y}, context, child, cc, &fc, 0);
    }
    float top = y;
    // Without floats in the context such a box stays where it is, at the
    // container's width; beside them it is placed in the room they leave.
    bool beside = false;
    if (fc.has_floats() && (establishes_formatting_context(document, ci.element) ||
                            is_replaced(ce) || cs.display == kTable)) {
        top = place_context_box(document, context, child, constraints, fc, y, collapse_first,
                                top_before, cc, r, container_top);
        beside = true;
    }

    RenderItem& item = ci;
    bool shifted = beside;
    const uint32_t d = cs.display;
    if (!beside && is_block_level(d) && cs.position != position_value::kAbsolute &&
        cs.float_side == 0) {
        const float shift = render_layout::resolve_auto_margins(item, cs, w);
        if (shift != 0) {
            item.pos.x += shift;
            shifted = true;
            // The floats inside it go with it.
            render_layout::move_floats_within(document, fc, child, {shift, 0});
        }
    }
    if (!shifted && !cs.margin_left.is_predefined && !cs.margin_right.is_predefined &&
        aligns_blocks(*document.at(co.element).style)) [[unlikely]]
        align_block(document, fc, child, *document.at(co.element).style, w);
    set_top_margin(co, container_top);
    // A block inside inline boxes moves with their relative offsets too.
    if (render_layout::moves_in_flow(document, ce)) [[unlikely]] {
        const Point by = render_layout::offsets_in_flow(
            document, ce, constraints.content_width.value,
            render_layout::item_edges::percent_height_base(constraints));
        ci.pos.x += by.x;
        ci.pos.y += by.y;
        ci.relative_dy = by.y;
    } else {
        ci.relative_dy = 0;
    }

    const RenderItem& done = ci;
    // What it adds to the container's widths, percentages of its edges as
    // 0: they are of the container's width, still to be found there.
    if (done.percent_side_edges) [[unlikely]]
        r = render_layout::without_percent_edges(document, child, r);
    BlockCursor next;
    const bool through = collapses_through(document, child);
    if (through && !cleared) {
        // Its two margins collapse with each other and with what adjoins them:
        // the parent's top margin while nothing came before, else the margin
        // pending above, and in turn whatever follows.
        next = cursor;
        next.width0 = std::max(cursor.width0, r.preferred);
        next.width1 = std::max(cursor.width1, r.minimum);
        const Joined mb = bottom_margin(done);
        if (collapse_first) {
            set_top_margin(co, container_top.with(mb));
            return next;
        }
        const Joined pending = Joined{cursor.pending_positive, cursor.pending_negative}
                                   .with(top_margin(done))
                                   .with(mb);
        next.pending_positive = pending.positive;
        next.pending_negative = pending.negative;
        next.pending_margin = pending.sum();
        next.y = cursor.y - cursor.pending_margin + next.pending_margin;
        next.first = false;
        return next;
    }
    next.y = top + done.margin_box_height();
    Joined below = bottom_margin(done);
    if (through) {
        // Clearance parts its margins from what lies above; they still join
        // each other and whatever follows, measured from its top margin edge.
        below = top_margin(done).with(below);
        next.y = top + below.sum();
        next.held = true;
    }
    next.pending_margin = below.sum();
    next.pending_positive = below.positive;
    next.pending_negative = below.negative;
    next.width0 = std::max(cursor.width0, r.preferred);
    next.width1 = std::max(cursor.width1, r.minimum);
    next.first = false;
    return next;
}

// A list item whose marker stands inside its box and whose content starts
// with a block of its own: the marker has a line to itself above that block.
bool has_inside_marker(const ElementStyle& s) {
    return s.display == kListItem && (s.list_style_type != 0 || !s.list_style_image.empty()) &&
           s.list_style_position == 0;
}

// An outside marker image taller than the item's first line stands on that
// line's baseline: a block that starts the item moves down by what the
// image rises above the line (the browser keeps the block's own height).
float outside_marker_drop(const LayoutContext& context, const ElementStyle& s) {
    if (s.display != kListItem || s.list_style_position == 0 || s.list_style_image.empty())
        return 0;
    const DocumentContainer* c = context.container();
    if (c == nullptr || c->ops == nullptr || c->ops->image_size == nullptr) return 0;
    const ImageSize image =
        c->ops->image_size(c->self, s.list_style_image, s.list_style_image_baseurl);
    if (image.width < kEps || image.height < kEps) return 0;
    const FontMetrics& m = s.font_metrics;
    const float half = std::floor((s.line_height_px - m.height) * 0.5f);
    return std::max(0.0f, image.height - (half + m.height - m.descent));
}

LayoutResult layout_block_children(Document& document, const LayoutContext& context,
                                   RenderItemId id, bool skip_positioned,
                                   const LayoutConstraints& constraints, FormattingContext& fc) {
    render_arena::get(document.render, id).vertical_align_shift = 0;
    BlockCursor cursor;
    const ElementId own = render_arena::get(document.render, id).element;
    const ElementStyle& own_style = render_tree::element_of(document, id).style;
    const bool marker_line = has_inside_marker(own_style);
    const float marker_drop =
        own_style.display == kListItem ? outside_marker_drop(context, own_style) : 0;
    bool before_first = marker_line || marker_drop > 0;  // the first in-flow child is to come
    std::optional<RenderItemId> last;
    // Laying the children out leaves the list of them as it is.
    const std::vector<RenderItemId>& children = render_arena::get(document.render, id).children;
    for (const RenderItemId child : children) {
        const ElementStyle& s = render_tree::element_of(document, child).style;
        if (skip_positioned && is_out_of_flow(s)) continue;
        if (s.float_side != 0) {
            LayoutResult r;
            if (content_hooks().layout_float != nullptr) {
                r = content_hooks().layout_float(document, context, id, child, constraints, fc,
                                                 cursor.y);
            } else {
                r = fc.layout_float(document, context, id, child, constraints, cursor.y);
            }
            cursor.width0 = std::max(cursor.width0, r.preferred);
            cursor.width1 = std::max(cursor.width1, r.minimum);
        } else if (s.display == kNone) {
        } else if (is_out_of_flow(s)) {
            render_layout::layout_positioned_child(document, context, {0, cursor.y}, child,
                                                   constraints, fc);
        } else {
            // An anonymous block holding the item's own inline content carries
            // the marker on its first line instead.
            if (before_first) {
                before_first = false;
                const Element& ce = render_tree::element_of(document, child);
                if (!(ce.generated != 0 && ce.parent == own)) {
                    cursor.first = false;
                    if (marker_line) {
                        cursor.y += render_layout::marker_line_height(context, own_style);
                        cursor.width0 = std::max(cursor.width0, font_size_px(own_style));
                        cursor.width1 = std::max(cursor.width1, font_size_px(own_style));
                    } else {
                        cursor.y += marker_drop;
                    }
                }
            }
            cursor = layout_in_flow_child(document, context, id, child, constraints, fc, cursor);
            last = child;
        }
    }
    // A min-height that makes the box taller than its content, or a
    // max-height that makes it shorter, keeps the last child's margin, as a
    // height would: the margin neither leaves the box nor changes its height,
    // which is the limit's. The content is measured to the last child's
    // border edge there, so a negative margin does not pull the box up
    // below a max-height that its content passes.
    const float content_bottom = cursor.y - cursor.pending_margin;
    const bool may_collapse =
        render_layout::collapses_bottom_margin(document, id, fc) && !cursor.held;
    const bool min_decides = may_collapse && !constraints.min_height.is_none() &&
                             exceeds(constraints.min_height.value, content_bottom);
    const bool max_decides = may_collapse && !min_decides && !constraints.max_height.is_none() &&
                             exceeds(content_bottom, constraints.max_height.value);
    const bool c = may_collapse && !min_decides && !max_decides;
    RenderItem& item = render_arena::get(document.render, id);
    if (!constraints.height.is_auto() && constraints.height.value > kEps) {
        item.size.height = constraints.height.value;
    } else {
        item.size.height = min_decides || max_decides ? content_bottom : cursor.y;
        if (c) {
            item.size.height = cursor.y - cursor.pending_margin;
            set_bottom_margin(
                item, bottom_margin(item).with({cursor.pending_positive, cursor.pending_negative}));
            if (last) set_bottom_margin(render_arena::get(document.render, *last), {});
        }
    }
    return {cursor.width0, cursor.width1};
}

}  // namespace

float FormattingContext::clear_position(const Document& document, RenderItemId id, float y) const {
    // With no float about there is nothing to clear.
    if (!has_floats()) return y;
    const ElementStyle& s = render_tree::element_of(document, id).style;
    float v;
    // Whether a float is cleared: one of no height at the origin counts too,
    // as a negative margin may lift the box above it.
    bool met = false;
    const auto bottoms = [&met](const std::vector<FloatBox>& list, float& into) {
        for (const FloatBox& f : list) into = std::max(into, f.box.y + f.box.height);
        met = met || !list.empty();
    };
    switch (s.clear) {
        case 1:
            v = origin_y;
            bottoms(left_floats, v);
            break;
        case 2:
            v = origin_y;
            bottoms(right_floats, v);
            break;
        case 3:
            v = origin_y;
            bottoms(left_floats, v);
            bottoms(right_floats, v);
            break;
        default: {
            if (s.float_side == 0) return y;
            v = origin_y;
            for (const std::vector<FloatBox>* list : {&left_floats, &right_floats}) {
                for (const FloatBox& f : *list) {
                    if (f.clear == s.float_side || f.clear == 3) v = std::max(v, f.box.y);
                }
            }
            met = v != origin_y;
            break;
        }
    }
    const float d = v - origin_y;
    return met && d > y ? d : y;
}

void FormattingContext::remove_floats_within(const Document& document, RenderItemId id) {
    const auto inside = [&](const FloatBox& f) {
        return render_layout::item_within(document, f.item, id);
    };
    if (std::erase_if(left_floats, inside) != 0) forget_edges(1);
    if (std::erase_if(right_floats, inside) != 0) forget_edges(2);
}

namespace {

// A float that takes room whose band holds `at` (its top edge included).
bool covers(const FloatBox& f, float at) {
    return f.box.y <= at + kEps && exceeds(f.box.y + f.room, at);
}

// Edges left of the container's content box count as its left edge.
float not_negative(float v) {
    return v < -kEps ? 0.0f : v;
}

// A float that takes room in the band of height `h` from `top`.
bool overlaps(const FloatBox& f, float top, float h) {
    return exceeds(f.box.y + f.room, top) && exceeds(top + h, f.box.y);
}

// The room the floats take beside a box placed with `available` of a
// container's width `w`, in the band of height `h` from `top` (context
// coordinates): not what lies empty right of the right floats or left of
// the left floats, as a float standing in a narrower block leaves it (one
// pushed to the right by an auto margin or by right-to-left text too).
[[gnu::noinline]] float room_taken_beside(const FormattingContext& fc, float w, float top, float h,
                                          float available) {
    std::optional<float> end;
    for (const FloatBox& f : fc.right_floats) {
        if (overlaps(f, top, h)) end = std::max(end.value_or(f.box.x), f.box.x + f.box.width);
    }
    std::optional<float> start;
    for (const FloatBox& f : fc.left_floats) {
        if (overlaps(f, top, h)) start = std::min(start.value_or(f.box.x), f.box.x);
    }
    const float past = end ? std::max(0.0f, w - (*end - fc.origin_x)) : 0.0f;
    const float before = start ? std::max(0.0f, *start - fc.origin_x) : 0.0f;
    return std::max(0.0f, w - available - past - before);
}

// Whether a right float in the band starts left of `x`.
[[gnu::noinline]] bool right_float_before(const FormattingContext& fc, float top, float h,
                                          float x) {
    return std::ranges::any_of(fc.right_floats, [&](const FloatBox& f) {
        return overlaps(f, top, h) && exceeds(x, f.box.x);
    });
}

}  // namespace

void FormattingContext::forget_edges(uint32_t side) {
    if (side != 2) {
        left_edge_cache = {};
        left_in_order = false;
    }
    if (side != 1) {
        right_edge_cache = {};
        right_in_order = false;
    }
    highest_float_top.reset();
    if (reaching) reaching->known = false;
}

float FormattingContext::left_edge_at(float y, float) const {
    const float at = y + origin_y;
    if (!left_edge_cache.valid || std::fabs(left_edge_cache.y - at) >= kEps) {
        // Without a float there the edge is the container's own, wherever
        // the container stands in the context (a negative margin may put it
        // left of the context's edge).
        EdgeCache fresh{at, 0, true, true};
        for (const FloatBox& f : left_floats) {
            if (!covers(f, at)) continue;
            const float edge = f.box.x + f.box.width;
            fresh.edge = fresh.no_float ? edge : std::max(fresh.edge, edge);
            fresh.no_float = false;
        }
        left_edge_cache = fresh;
    }
    return left_edge_cache.no_float ? 0.0f : not_negative(left_edge_cache.edge - origin_x);
}

float FormattingContext::right_edge_at(float y, float width) const {
    const float at = y + origin_y;
    if (!right_edge_cache.valid || std::fabs(right_edge_cache.y - at) >= kEps) {
        EdgeCache fresh{at, 0, true, true};
        for (const FloatBox& f : right_floats) {
            if (!covers(f, at)) continue;
            fresh.edge = fresh.no_float ? f.box.x : std::min(fresh.edge, f.box.x);
            fresh.no_float = false;
        }
        right_edge_cache = fresh;
    }
    const float limit = width + origin_x;
    const float r = right_edge_cache.no_float ? limit : std::min(limit, right_edge_cache.edge);
    return not_negative(r - origin_x);
}

namespace {

// The placement over the floats of each side that it is to look at: all
// of a context's, or those of them a float placed lower cannot miss.
template <typename Floats>
FloatPlacement place_beside(const FormattingContext& fc, const PlacementRequest& request,
                            const Floats& left_floats, const Floats& right_floats) {
    FloatPlacement out;
    float top = request.y + fc.origin_y + request.margin_top;
    const float bw = request.width - request.margin_left - request.margin_right;
    const float right_limit_0 = fc.origin_x + request.available_width;
    const size_t floats = fc.left_floats.size() + fc.right_floats.size();
    const size_t attempts = floats + 2;
    for (size_t attempt = 0; attempt < attempts; ++attempt) {
        out.scanned += floats;
        if (out.scanned > request.scan_allowance) break;
        float x = (attempt == 0 ? request.x + fc.origin_x : fc.origin_x) + request.margin_left;
        float left_edge = fc.origin_x;
        bool left_overlap = false;
        std::optional<float> pusher;
        for (const FloatBox& f : left_floats) {
            if (!overlaps(f, top, request.height)) continue;
            left_overlap = true;
            left_edge = std::max(left_edge, f.box.x + f.box.width);
            if (exceeds(f.box.x + f.box.width, x)) {
                x = f.box.x + f.box.width;
                pusher = f.box.y + f.box.height;
                out.affected = true;
            }
        }
        // What needs no width fits beside the floats even past the
        // container's edges, unless they close the band between them (a
        // right float there starts left of the left floats' edge).
        const bool needs_no_width = bw < kEps && !request.floated;
        if (exceeds(x + bw, right_limit_0) && pusher &&
            (!needs_no_width || right_float_before(fc, top, request.height, x))) {
            top = *pusher;
            out.moved_down = true;
            continue;
        }
        float right_limit = right_limit_0;
        bool right_overlap = false;
        bool blocked = false;
        for (const FloatBox& f : right_floats) {
            if (!overlaps(f, top, request.height)) continue;
            right_overlap = true;
            right_limit = std::min(right_limit, f.box.x);
            // A right float that starts left of the box (past the left
            // floats' edge) leaves it no room either, unless it lies wholly
            // left of the container; a left float may not stand right of it
            // even then.
            // Nor is it stopped by a right float, unless its margins need
            // room in a container that has some, or that float starts left
            // of the left floats' edge.
            if (needs_no_width && (request.width < kEps || request.available_width < kEps) &&
                !(left_overlap && exceeds(left_edge, f.box.x)))
                continue;
            const bool passed = exceeds(x, f.box.x) &&
                                (request.floated || exceeds(f.box.x + f.box.width, fc.origin_x));
            if (passed || rects_intersect(f.box, Rect{x, top, bw, request.height}, true)) {
                out.affected = true;
                const float below = f.box.y + f.box.height;
                top = pusher ? std::min(below, *pusher) : below;
                out.moved_down = true;
                blocked = true;
                break;
            }
        }
        if (blocked) continue;
        out.top = top - fc.origin_y - request.margin_top;
        out.left = x - fc.origin_x - request.margin_left;
        // The margins may reach over the floats; the border box keeps clear
        // of them and within the container's content box less the margins.
        const float border_left =
            left_overlap ? std::max(left_edge, fc.origin_x + request.margin_left) : left_edge;
        const float border_right = right_overlap
                                       ? std::min(right_limit, right_limit_0 - request.margin_right)
                                       : right_limit;
        out.available_width = border_right - border_left +
                              (left_overlap ? request.margin_left : 0.0f) +
                              (right_overlap ? request.margin_right : 0.0f);
        return out;
    }
    FloatPlacement fallback{request.y, request.x, request.available_width, false, false};
    fallback.scanned = out.scanned;
    fallback.exhausted = out.scanned > request.scan_allowance;
    return fallback;
}

}  // namespace

FloatPlacement place_beside_floats(const FormattingContext& fc, const PlacementRequest& request) {
    return place_beside(fc, request, fc.left_floats, fc.right_floats);
}

FloatPlacement place_beside_floats(const FormattingContext& fc, const PlacementRequest& request,
                                   const FloatsAt& left, const FloatsAt& right) {
    return place_beside(fc, request, left, right);
}

uint64_t float_scan_allowance(const RenderTree& tree) {
    if (work_cancelled()) return 0;
    if (tree.step_limit == 0) return UINT64_MAX;
    if (tree.layout_stopped || tree.step_count >= tree.step_limit) return 0;
    const uint64_t steps = tree.step_limit - tree.step_count;
    return steps > UINT64_MAX / kFloatScansPerStep ? UINT64_MAX : steps * kFloatScansPerStep;
}

void charge_float_scans(RenderTree& tree, const FloatPlacement& placed) {
    // A cancelled pass gave the placement nothing to look at.
    if (placed.exhausted && work_cancelled()) {
        tree.layout_stopped = true;
        return;
    }
    if (tree.step_limit == 0) return;
    tree.step_count += placed.scanned / kFloatScansPerStep;
    if (!placed.exhausted && tree.step_count <= tree.step_limit) return;
    // Reported as the box budget is: one step past the limit.
    tree.layout_stopped = true;
    tree.step_count = tree.step_limit + 1;
}

namespace render_layout {

float marker_line_height(const LayoutContext& context, const ElementStyle& s) {
    const float h = s.line_height_px;
    const DocumentContainer* c = context.container();
    ImageSize image;
    if (!s.list_style_image.empty() && c != nullptr && c->ops != nullptr &&
        c->ops->image_size != nullptr) {
        image = c->ops->image_size(c->self, s.list_style_image, s.list_style_image_baseurl);
    }
    if (image.width < kEps || image.height < kEps) return s.list_style_type != 0 ? h : 0.0f;
    const FontMetrics& m = s.font_metrics;
    const float half = std::floor((h - m.height) * 0.5f);
    const float strut_top = -(half + m.height - m.descent);
    const float strut_bottom = h - m.height - half + m.descent;
    return strut_bottom - std::min(strut_top, -image.height);
}

bool collapses_top_margin(const Document& document, RenderItemId id, const FormattingContext& fc) {
    return collapses(document, id, true, &fc);
}
bool collapses_bottom_margin(const Document& document, RenderItemId id,
                             const FormattingContext& fc) {
    return collapses(document, id, false, &fc);
}

void layout_positioned_child(Document& document, const LayoutContext& context, Point origin,
                             RenderItemId child, const LayoutConstraints& constraints,
                             FormattingContext& fc) {
    const LayoutResult r =
        render_layout::layout(document, origin, context, child, constraints, &fc, 0);
    if (!render_tree::element_of(document, child).style->layout_width.is_predefined) return;
    const float width = render_arena::get(document.render, child).margin_box_width();
    float target;
    if (exceeds(width, r.preferred)) {
        target = r.preferred;
    } else if (exceeds(r.minimum, width)) {
        target = r.minimum;
    } else {
        return;
    }
    LayoutConstraints again = constraints;
    again.flags = 0;
    again.width = {target, constraints.width.kind};
    again.content_width = {target - (constraints.width.value - constraints.content_width.value),
                           constraints.content_width.kind};
    render_layout::layout(document, origin, context, child, again, &fc, 0);
}

LayoutResult layout_children(Document& document, const LayoutContext& context, RenderItemId id,
                             Point origin, bool skip_positioned,
                             const LayoutConstraints& constraints, FormattingContext& fc) {
    const BoxKind kind = render_arena::get(document.render, id).box_kind;
    const ContentHooks& hooks = content_hooks();
    switch (kind) {
        case BoxKind::BlockChildren:
            return layout_block_children(document, context, id, skip_positioned, constraints, fc);
        case BoxKind::InlineContent:
            if (hooks.inline_content != nullptr)
                return hooks.inline_content(document, context, id, constraints, fc);
            return layout_inline_content(document, context, id, constraints, fc);
        case BoxKind::Flex:
            if (hooks.flex_content != nullptr)
                return hooks.flex_content(document, context, id, origin, constraints, fc);
            return render_layout::flex::layout_content(document, context, id, constraints, fc);
        case BoxKind::Grid:
            if (hooks.grid_content != nullptr)
                return hooks.grid_content(document, context, id, origin, constraints, fc);
            return render_layout::grid::layout_content(document, context, id, constraints, fc);
        default:
            return {};
    }
}

}  // namespace render_layout
}  // namespace vireolay
