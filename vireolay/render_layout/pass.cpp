// The layout pass: the budget, the cache generation, positioned lists and
// placement, the relayout queue and the overflow pass.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sort/stable_sort.h"
#include "vireolay/document/text.h"
#include "vireolay/render_layout/flex.h"
#include "vireolay/render_layout/grid.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/box_bounds.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;

using namespace display_value;

bool is_out_of_flow(const ElementStyle& s) {
    return s.position == position_value::kAbsolute || s.position == position_value::kFixed;
}

bool has_transform(const ElementStyle& s) {
    return !s.transforms.empty();
}

void extend(Size& extent, float x, float y) {
    if (x > extent.width + kEps) extent.width = x;
    if (y > extent.height + kEps) extent.height = y;
}

float resolve(const CssLength& l, float base) {
    return css_length::value_against(l, base);
}

// Whether a margin or padding of the box is taken of a width.
[[gnu::always_inline]] inline bool edges_of_width(const ElementStyle& s) {
    const auto of_width = [](const CssLength& l) {
        return (l.unit == css_unit::kPercent || l.unit == css_unit::kCalc) && !l.is_predefined;
    };
    return of_width(s.margin_left) || of_width(s.margin_right) || of_width(s.margin_top) ||
           of_width(s.margin_bottom) || of_width(s.padding_left) || of_width(s.padding_right) ||
           of_width(s.padding_top) || of_width(s.padding_bottom);
}

// One axis of an absolutely positioned box: its two offsets, its margins and
// its size against the containing block, solved alike down and across but
// where noted.
struct AxisSpec {
    const CssLength* start;  // top or left
    const CssLength* end;    // bottom or right
    const CssLength* size;
    const CssLength* min_size;
    const CssLength* max_size;
    bool margin_start_auto;
    bool margin_end_auto;
    float margin_start;  // the used margins, 0 where auto
    float margin_end;
    float border_padding;  // both borders and paddings
    float lead;            // the start border and padding
    float laid_out;        // the content size the layout gave
    float containing;      // the containing block's size
    float static_position;
    bool replaced;
    bool border_box;
    bool across;
};

struct PlacedAxis {
    float margin_start;
    float margin_end;
    float position;  // of the content box
    float content;
};

[[gnu::always_inline]] inline PlacedAxis solve_axis(const AxisSpec& a) {
    const float cb = a.containing;
    float ms = a.margin_start;
    float me = a.margin_end;
    const auto edges = [&] { return ms + a.border_padding + me; };
    // The outer size of a given size, held within the min and max sizes.
    const auto outer_within_limits = [&](float size) {
        if (!a.max_size->is_predefined) {
            const float max = resolve(*a.max_size, cb);
            if (size > max + kEps) size = max;
        }
        if (!a.min_size->is_predefined) {
            const float min = resolve(*a.min_size, cb);
            if (min > size + kEps) size = min;
        }
        return (a.border_box ? std::max(size, a.border_padding) : size + a.border_padding) + ms +
               me;
    };
    const bool start_auto = a.start->is_predefined;
    const bool end_auto = a.end->is_predefined;
    const bool size_auto = a.size->is_predefined;
    const float start = resolve(*a.start, cb);
    const float end = resolve(*a.end, cb);
    const auto outer_size = [&] {
        return size_auto ? edges() + a.laid_out : outer_within_limits(resolve(*a.size, cb));
    };
    const int autos = (a.margin_start_auto ? 1 : 0) + (a.margin_end_auto ? 1 : 0);
    const auto share = [&](float room) {
        if (a.margin_start_auto) ms = room / static_cast<float>(autos);
        if (a.margin_end_auto) me = room / static_cast<float>(autos);
    };
    // A size the offsets do not leave room for: the auto margins take what
    // is left or short. Down, offsets that leave less than nothing leave no
    // room, starting at the start offset: auto margins centre the box on
    // that line. Across, two auto margins never share a shortfall: the end
    // one takes it.
    const auto margins_take_room = [&](float& outer) {
        const float room = a.across ? cb - start - end : std::max(0.0f, cb - start - end);
        const float r = room - outer;
        if (a.margin_start_auto && a.margin_end_auto) {
            if (a.across && r / 2 < -kEps) {
                ms = 0;
                me = r;
            } else {
                ms = r / 2;
                me = r / 2;
            }
            outer += r;
        } else if (a.margin_start_auto) {
            ms = r;
            outer += r;
        } else if (a.margin_end_auto) {
            me = r;
            outer += r;
        }
    };
    float at;
    float outer;
    if (start_auto && end_auto) {
        at = a.static_position - (ms + a.lead);
        outer = outer_size();
    } else if (start_auto) {
        outer = outer_size();
        at = cb - outer - end;
    } else if (end_auto) {
        at = start;
        outer = outer_size();
    } else if (size_auto) {
        if (a.replaced) {
            const float free = cb - start - end - (edges() + a.laid_out);
            // Across, the auto margins take room that is short as well.
            if ((a.across ? std::fabs(free) >= kEps : free >= kEps) && autos > 0) share(free);
            outer = edges() + a.laid_out;
        } else {
            outer = cb - start - end;
        }
        // The max size caps what the offsets leave; the auto margins take the
        // rest. Across, a replaced box is already within it.
        if (!a.max_size->is_predefined && !(a.across && a.replaced)) {
            const float given = resolve(*a.max_size, cb);
            const float max = a.border_box ? std::max(0.0f, given - a.border_padding) : given;
            const float content = outer - edges();
            if (max < content) {
                const float diff = content - max;
                if ((a.across || diff >= kEps) && autos > 0) share(diff);
                outer = edges() + max;
            }
        }
        // Nor is it below the min size or below 0, whatever the offsets
        // leave; the box is then placed as one of that size would be.
        if (!a.replaced) {
            float least = 0;
            if (!a.min_size->is_predefined) {
                const float min = resolve(*a.min_size, cb);
                least = std::max(0.0f, a.border_box ? min - a.border_padding : min);
            }
            if (outer - edges() < least) {
                outer = edges() + least;
                margins_take_room(outer);
            }
        }
        at = start;
    } else {
        outer = outer_within_limits(resolve(*a.size, cb));
        margins_take_room(outer);
        at = start;
    }
    return {ms, me, at + ms + a.lead, outer - edges()};
}

// A table's auto width and height are its content's, as a replaced box's
// are its own: offsets on both sides do not stretch it.
bool is_table(const ElementStyle& s) {
    return s.display == kTable || s.display == kInlineTable;
}

[[gnu::noinline]] PlacedAxis solve_content_sized(AxisSpec spec) {
    spec.replaced = true;
    return solve_axis(spec);
}

// Across, between a left and a right offset: over-constrained, a
// right-to-left containing block (the root's for the viewport) keeps the
// right one, and the box stands against it.
[[gnu::noinline]] PlacedAxis solve_between(const Document& document, RenderItemId t,
                                           bool against_viewport, const AxisSpec& spec,
                                           const ElementStyle& s) {
    PlacedAxis placed = is_table(s) ? solve_content_sized(spec) : solve_axis(spec);
    uint32_t direction = 0;
    if (!against_viewport) {
        direction = render_tree::element_of(document, t).style->direction;
    } else if (const std::optional<RenderItemId> root = document.render.root_item;
               root && render_arena::is_live(document.render, *root)) {
        direction = render_tree::element_of(document, *root).style->direction;
    }
    if (direction == 1) {
        const float cb = spec.containing;
        const float outer =
            placed.margin_start + spec.border_padding + placed.content + placed.margin_end;
        placed.position += cb - resolve(*spec.end, cb) - outer - resolve(*spec.start, cb);
    }
    return placed;
}

// A flex or grid container lays an absolutely positioned child out at its
// content box's start (a grid that holds it, at its grid area's start). The
// child's static position is where its margin box stands aligned there as
// the sole flex item, or as the sole grid item of that area (`area` when
// `in_area`, else the content box): the distance it moves on one axis, 0
// outside a flex or grid container.
float static_shift(const Document& document, RenderItemId p, const PlacedAxis& placed,
                   float border_padding, bool across, bool in_area, Size area) {
    const std::optional<RenderItemId> parent = render_arena::get(document.render, p).parent;
    if (!parent || !render_arena::is_live(document.render, *parent)) return 0;
    const RenderItem& container = render_arena::get(document.render, *parent);
    if (container.box_kind != BoxKind::Flex && container.box_kind != BoxKind::Grid) return 0;
    const ElementStyle& cs = render_tree::element_of(document, *parent).style;
    const ElementStyle& s = render_tree::element_of(document, p).style;
    const render_layout::flex::StaticShares shares =
        container.box_kind == BoxKind::Flex ? render_layout::flex::static_position_shares(cs, s)
                                            : render_layout::grid::static_position_shares(cs, s);
    const Size room = in_area ? area : container.size;
    const float outer = placed.margin_start + border_padding + placed.content + placed.margin_end;
    return across ? shares.across * (room.width - outer) : shares.down * (room.height - outer);
}

// How far a block-level box placed at its static position moves when the
// block container it would have stood in runs right to left: its right
// margin edge goes to that container's right content edge, as a block box
// would stand there. `parent_x` is the left end of the content box of the
// box's parent (that container or an inline box in it) in the containing
// block.
float right_to_left_static_shift(const Document& document, RenderItemId p, float parent_x,
                                 const PlacedAxis& placed, float end_edges) {
    if (render_tree::element_of(document, p).style->static_inline != 0) return 0;
    std::optional<RenderItemId> at = render_arena::get(document.render, p).parent;
    while (at && render_arena::is_live(document.render, *at) &&
           render_arena::get(document.render, *at).box_kind == BoxKind::Inline) {
        const RenderItem& inline_box = render_arena::get(document.render, *at);
        parent_x -= inline_box.pos.x;
        at = inline_box.parent;
    }
    if (!at || !render_arena::is_live(document.render, *at)) return 0;
    const RenderItem& container = render_arena::get(document.render, *at);
    if (container.box_kind != BoxKind::Block && container.box_kind != BoxKind::BlockChildren &&
        container.box_kind != BoxKind::InlineContent)
        return 0;
    if (render_tree::element_of(document, *at).style->direction != 1) return 0;
    const float right = placed.position + placed.content + end_edges + placed.margin_end;
    return parent_x + container.size.width - right;
}

// The grid area that is an absolutely positioned child's containing block
// when its grid parent `t` holds it, in the grid's padding box; the padding
// edges stand for its infinite edges.
[[gnu::noinline]] std::optional<Rect> grid_containing_area(const Document& document, RenderItemId p,
                                                           RenderItemId t, const RenderItem& grid,
                                                           float width, float height) {
    if (grid.box_kind != BoxKind::Grid) return {};
    const auto found = document.render.grid_areas.find(p.index);
    if (found == document.render.grid_areas.end() || found->second.item != p ||
        render_arena::get(document.render, p).parent != t) {
        return {};
    }
    const GridArea& g = found->second;
    const auto edge = [](float at, float lead, float none) {
        return std::isinf(at) ? none : at + lead;
    };
    const float left = edge(g.left, grid.padding.left, 0);
    const float right = edge(g.right, grid.padding.left, width);
    const float top = edge(g.top, grid.padding.top, 0);
    const float bottom = edge(g.bottom, grid.padding.top, height);
    return Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// Where an absolutely positioned box's containing block is a relatively
// positioned inline box that the render tree split around a block holding
// it: the padding boxes of that inline's first and last fragments, in the
// content coordinates of `t`, the box's holder (no render ancestor of the
// box is a piece of that inline, so the holder is the next positioned box
// up). None when no such inline stands between the box and its holder, or
// when the inline has no fragment on one side of the blocks.
std::optional<Rect> split_inline_containing_block(const Document& d, RenderItemId p,
                                                  RenderItemId t) {
    const ElementId held_by = render_arena::get(d.render, t).element;
    std::optional<ElementId> inline_box;
    for (std::optional<ElementId> at = d.at(render_arena::get(d.render, p).element).parent;
         at && *at != held_by; at = d.at(*at).parent) {
        const ElementStyle& s = d.at(*at).style;
        if (s.position == position_value::kStatic && !has_transform(s)) continue;
        if (s.display == kInline) inline_box = *at;
        break;
    }
    if (!inline_box) return std::nullopt;
    // The pieces in tree order, as the split made them.
    std::optional<RenderItemId> first, last;
    for (const RenderItemId piece : d.at(*inline_box).render_items) {
        if (!render_arena::is_live(d.render, piece)) continue;
        const RenderItem& r = render_arena::get(d.render, piece);
        if (r.box_kind != BoxKind::Inline || r.line_fragments.empty()) continue;
        if (!first) first = piece;
        last = piece;
    }
    // With nothing of the inline before or after the blocks its first or
    // last box is the one around them, which no piece gives: left to the
    // holder.
    if (!first || *first == *last) return std::nullopt;
    // A piece's fragments lie in its inline-content container's content box.
    const auto container_origin = [&](RenderItemId piece) -> std::optional<Point> {
        std::optional<RenderItemId> at = render_arena::get(d.render, piece).parent;
        while (at && render_arena::is_live(d.render, *at) &&
               render_arena::get(d.render, *at).box_kind != BoxKind::InlineContent)
            at = render_arena::get(d.render, *at).parent;
        Point o;
        while (at && render_arena::is_live(d.render, *at) && !(*at == t)) {
            const RenderItem& anc = render_arena::get(d.render, *at);
            o.x += anc.pos.x;
            o.y += anc.pos.y;
            at = anc.parent;
        }
        if (!at || !(*at == t)) return std::nullopt;
        return o;
    };
    const std::optional<Point> o1 = container_origin(*first);
    const std::optional<Point> o2 = container_origin(*last);
    if (!o1 || !o2) return std::nullopt;
    const RenderItem& a = render_arena::get(d.render, *first);
    const RenderItem& b = render_arena::get(d.render, *last);
    const Rect& f = a.line_fragments.front();
    const Rect& l = b.line_fragments.back();
    const float x = o1->x + f.x + a.margin.left + a.border.left;
    const float y = o1->y + f.y + a.margin.top + a.border.top;
    const float right = o2->x + l.x + l.width - b.margin.right - b.border.right;
    const float bottom = o2->y + l.y + l.height - b.margin.bottom - b.border.bottom;
    return Rect{x, y, std::max(0.0f, right - x), std::max(0.0f, bottom - y)};
}

}  // namespace

namespace render_layout {

ViewportRect viewport(const Document& document, const LayoutContext& context) {
    const DocumentContainer* c = context.container();
    if (c != nullptr && c->ops != nullptr && c->ops->viewport != nullptr)
        return c->ops->viewport(c->self);
    if (c != nullptr && c->ops != nullptr && c->ops->media_features != nullptr) {
        const MediaFeatures f = c->ops->media_features(c->self);
        return {0, 0, f.width, f.height};
    }
    return {0, 0, document.media.width, document.media.height};
}

Prepared prepare_positioned(Document& document, RenderItemId t) {
    std::vector<RenderItemId> old = std::move(render_arena::get(document.render, t).positioned);
    render_arena::get(document.render, t).positioned.clear();
    for (const RenderItemId p : old) render_tree::release(document, p);
    Prepared out;
    bool b = false;
    // Preparing frees only the old lists' holds, never an item of the tree,
    // and items do not move: the list of children stays good.
    const std::vector<RenderItemId>& children = render_arena::get(document.render, t).children;
    for (const RenderItemId c : children) {
        const Element& ce = render_tree::element_of(document, c);
        const ElementStyle& cs = ce.style;
        if (cs.position != position_value::kStatic) {
            RenderItemId cb = t;
            for (;;) {
                const Element& e = render_tree::element_of(document, cb);
                if (e.style->position != position_value::kStatic || has_transform(e.style) ||
                    (e.style->contain & (contain_bits::kLayout | contain_bits::kPaint)) != 0) {
                    break;
                }
                const std::optional<RenderItemId> parent =
                    render_arena::get(document.render, cb).parent;
                if (!parent || !render_arena::is_live(document.render, *parent)) break;
                cb = *parent;
            }
            const ElementStyle& held_by = render_tree::element_of(document, cb).style;
            if (held_by.position == position_value::kStatic &&
                render_arena::get(document.render, cb).parent) {
                document.render.static_holders = true;
                if (!has_transform(held_by)) document.render.contained_positioned = true;
            }
            render_arena::retain(document.render, c);
            render_arena::get(document.render, cb).positioned.push_back(c);
        }
        const Prepared inner = prepare_positioned(document, c);
        if (is_out_of_flow(cs) || inner.has_positioned) out.has_positioned = true;
        if (ce.kind == ElementKind::Image || inner.no_cache) b = true;
    }
    const Element& te = render_tree::element_of(document, t);
    const bool marker_image = te.style->display == kListItem && !te.style->list_style_image.empty();
    out.no_cache = b || out.has_positioned || te.kind == ElementKind::Image || marker_image;
    render_arena::get(document.render, t).no_cache = out.no_cache;
    return out;
}

namespace {

// place_positioned, with `stack` the room of the walk for boxes that hold
// positioned boxes (what is pushed above its size is taken off again).
void place_positioned_in(Document& document, const LayoutContext& context, float vw, float vh,
                         RenderItemId t, std::vector<RenderItemId>& stack) {
    // Placing lays out the boxes again, which neither frees nor moves an
    // item of the tree; the list is read afresh at each step all the same.
    for (size_t i = 0; i < render_arena::get(document.render, t).positioned.size(); ++i) {
        const RenderItemId p = render_arena::get(document.render, t).positioned[i];
        place_positioned_box(document, context, vw, vh, t, p);
        place_positioned_in(document, context, vw, vh, p, stack);
    }
    // Only a box that is not positioned itself (a transformed box, a layout
    // or paint container) below `t` may hold positioned boxes of its own.
    if (document.render.static_holders) {
        const size_t base = stack.size();
        const std::vector<RenderItemId>& children = render_arena::get(document.render, t).children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
        while (stack.size() > base) {
            const RenderItemId c = stack.back();
            stack.pop_back();
            if (render_tree::element_of(document, c).style->position != position_value::kStatic)
                continue;
            const RenderItem& item = render_arena::get(document.render, c);
            if (!item.positioned.empty()) {
                place_positioned_in(document, context, vw, vh, c, stack);
            } else {
                stack.insert(stack.end(), item.children.rbegin(), item.children.rend());
            }
        }
    }
    // Most lists are in z-order already (every z-index auto).
    std::vector<RenderItemId>& sorted = render_arena::get(document.render, t).positioned;
    int32_t last = std::numeric_limits<int32_t>::min();
    for (const RenderItemId p : sorted) {
        const int32_t z = render_layout::z_order(render_tree::element_of(document, p).style);
        if (z < last) {
            platform::stable_sort(sorted.begin(), sorted.end(),
                                  [&](RenderItemId a, RenderItemId b) {
                                      return render_layout::z_index_less(document, a, b);
                                  });
            break;
        }
        last = z;
    }
}

}  // namespace

void place_positioned(Document& document, const LayoutContext& context, float vw, float vh,
                      RenderItemId t) {
    std::vector<RenderItemId> stack;
    place_positioned_in(document, context, vw, vh, t, stack);
}

namespace {

// place_positioned_box, with `kSplit` against the containing block
// `split` that a split inline gives (in the holder's content coordinates).
template <bool kSplit>
[[gnu::always_inline]] inline void place_box(Document& document, const LayoutContext& context,
                                             float vw, float vh, RenderItemId t, RenderItemId p,
                                             const Element& pe, const Rect& split) {
    const ElementStyle& s = pe.style;
    const bool fixed = s.position == position_value::kFixed;
    const RenderItem& cb = render_arena::get(document.render, t);
    const bool against_viewport =
        fixed || (!kSplit && render_tree::is_root(document, t) &&
                  render_tree::element_of(document, t).style->position == position_value::kStatic);
    float cbw, cbh;
    // An inline containing block reaches from the top left of its first
    // fragment's padding box to the bottom right of its last one's (no less
    // than empty); its origin is given in the inline's own coordinates (its
    // fragments lie in its container's). A grid that holds the box makes its
    // grid area the containing block, whose origin is given in the grid's
    // content box.
    const bool inline_cb =
        !against_viewport && cb.box_kind == BoxKind::Inline && !cb.line_fragments.empty();
    bool in_area = false;
    bool origin_given = inline_cb || kSplit;  // the containing block's origin is `cb_origin`
    Point cb_origin;
    if constexpr (kSplit) {
        cb_origin = {split.x, split.y};
        cbw = split.width;
        cbh = split.height;
    } else if (against_viewport) {
        cbw = vw;
        cbh = vh;
    } else if (inline_cb) {
        const Rect& first = cb.line_fragments.front();
        const Rect& last = cb.line_fragments.back();
        cb_origin = {first.x + cb.margin.left + cb.border.left - cb.pos.x,
                     first.y + cb.margin.top + cb.border.top - cb.pos.y};
        cbw = std::max(
            0.0f, last.x + last.width - cb.margin.right - cb.border.right - cb.pos.x - cb_origin.x);
        cbh = std::max(0.0f, last.y + last.height - cb.margin.bottom - cb.border.bottom - cb.pos.y -
                                 cb_origin.y);
    } else {
        cbw = cb.size.width + cb.padding.left + cb.padding.right;
        cbh = cb.size.height + cb.padding.top + cb.padding.bottom;
        if (cb.box_kind == BoxKind::Grid) [[unlikely]] {
            if (const std::optional<Rect> r = grid_containing_area(document, p, t, cb, cbw, cbh)) {
                in_area = true;
                origin_given = true;
                cbw = r->width;
                cbh = r->height;
                cb_origin = {r->x - cb.padding.left, r->y - cb.padding.top};
                // The grid laid the box out at its content box's start, which
                // stands for the area's start: its static position.
                RenderItem& moved = render_arena::get(document.render, p);
                moved.pos.x += cb_origin.x;
                moved.pos.y += cb_origin.y;
            }
        }
    }
    // Percentages of its margins and paddings are of its containing block's
    // width, where the flow took them of its parent's: its margin box stays
    // where the flow put it, and every layout below keeps them.
    const bool percent_edges = edges_of_width(s);
    if (percent_edges) [[unlikely]] {
        RenderItem& laid = render_arena::get(document.render, p);
        const float lead_x = laid.margin.left + laid.padding.left;
        const float lead_y = laid.margin.top + laid.padding.top;
        render_layout::resolve_edges(document, p, cbw);
        laid.pos.x += laid.margin.left + laid.padding.left - lead_x;
        laid.pos.y += laid.margin.top + laid.padding.top - lead_y;
    }
    const float edge_base = percent_edges ? cbw : -1.0f;
    const bool replaced = is_replaced(pe);
    // The static position, relative to the containing block's padding box.
    Point a;
    {
        std::optional<RenderItemId> at = render_arena::get(document.render, p).parent;
        const std::optional<RenderItemId> stop =
            fixed ? document.render.root_item : std::optional<RenderItemId>(t);
        while (at && render_arena::is_live(document.render, *at) && !(stop && *at == *stop)) {
            const RenderItem& anc = render_arena::get(document.render, *at);
            a.x += anc.pos.x;
            a.y += anc.pos.y;
            at = anc.parent;
        }
        if (origin_given) {
            a.x -= cb_origin.x;
            a.y -= cb_origin.y;
        } else if (!against_viewport) {
            const Edges& padding = render_arena::get(document.render, t).padding;
            a.x += padding.left;
            a.y += padding.top;
        } else if (document.render.root_item &&
                   render_arena::is_live(document.render, *document.render.root_item)) {
            const RenderItem& root = render_arena::get(document.render, *document.render.root_item);
            a.x += root.pos.x;
            a.y += root.pos.y;
        }
    }
    const bool static_across = s.left.is_predefined && s.right.is_predefined;
    const bool at_static_x = static_across && (s.direction == 0 || in_area);
    if ((s.display == kFlex || s.display == kInlineFlex) &&
        (s.layout_width.is_predefined || s.height.is_predefined)) {
        // Laid out where the flow put it, which stays its static position.
        const RenderItem& before = render_arena::get(document.render, p);
        const Point origin{
            before.pos.x - before.margin.left - before.border.left - before.padding.left,
            before.pos.y - before.margin.top - before.border.top - before.padding.top};
        // Without offsets (left to right) the room is right of its static
        // position.
        float available = at_static_x ? cbw - (origin.x + a.x) : cbw;
        if (!s.left.is_predefined) available -= resolve(s.left, cbw);
        if (!s.right.is_predefined) available -= resolve(s.right, cbw);
        if (!(available > kEps)) available = 0;
        const auto lay = [&](float width) {
            LayoutConstraints c;
            c.width = {width, SizeValue::kAuto};
            c.content_width = {width - cbw, SizeValue::kAuto};
            c.height = {cbh, SizeValue::kAuto};
            c.edge_base = edge_base;
            return render_layout::layout(document, origin, context, p, c, nullptr, 0);
        };
        const LayoutResult r = lay(available);
        if (s.layout_width.is_predefined && (s.left.is_predefined || s.right.is_predefined)) {
            float fit = r.minimum > available + kEps ? r.minimum : available;
            if (fit > r.preferred + kEps) fit = r.preferred;
            if (std::fabs(fit - render_arena::get(document.render, p).margin_box_width()) >= kEps)
                lay(fit);
        }
    }

    // A shrink-to-fit width beside one offset takes the room that offset
    // leaves in the containing block, not its parent's room in the flow;
    // without either (left to right) the room right of its static position.
    // A table's between both offsets takes the room they leave.
    if (!replaced && s.layout_width.is_predefined &&
        (s.left.is_predefined != s.right.is_predefined || at_static_x ||
         (!s.left.is_predefined && is_table(s))) &&
        s.display != kFlex && s.display != kInlineFlex) {
        const RenderItem& before = render_arena::get(document.render, p);
        float available;
        if (!s.left.is_predefined && !s.right.is_predefined) {
            available = cbw - resolve(s.left, cbw) - resolve(s.right, cbw);
        } else if (at_static_x) {
            available = cbw - (before.pos.x - before.margin.left - before.border.left -
                               before.padding.left + a.x);
        } else {
            available = cbw - (s.left.is_predefined ? resolve(s.right, cbw) : resolve(s.left, cbw));
        }
        if (!(available > kEps)) available = 0;
        // Laid out where the flow put it, which stays its static position.
        const Point origin{
            before.pos.x - before.margin.left - before.border.left - before.padding.left,
            before.pos.y - before.margin.top - before.border.top - before.padding.top};
        const auto lay = [&](float width) {
            LayoutConstraints c;
            c.width = {width, SizeValue::kAuto};
            c.content_width = {width, SizeValue::kAuto};
            c.height = {cbh, SizeValue::kAuto};
            c.edge_base = edge_base;
            return render_layout::layout(document, origin, context, p, c, nullptr, 0);
        };
        const auto fit_in = [&](const LayoutResult& r) {
            const float fit = r.minimum > available + kEps ? r.minimum : available;
            return fit > r.preferred + kEps ? r.preferred : fit;
        };
        // At its static position the flow's layout often fits the room too.
        const bool settled =
            at_static_x && !percent_edges && before.layout_cache.valid &&
            std::fabs(fit_in(before.layout_cache.result) - before.margin_box_width()) < kEps;
        if (!settled) {
            const float fit = fit_in(lay(available));
            if (std::fabs(fit - render_arena::get(document.render, p).margin_box_width()) >= kEps)
                lay(fit);
        }
    }

    RenderItem& box = render_arena::get(document.render, p);
    const float static_x = box.pos.x + a.x;
    const float static_y = box.pos.y + a.y;
    bool changed = false;

    const bool border_box = s.box_sizing == 1;
    // Across.
    {
        const Edges& m = box.margin;
        const AxisSpec spec{
            &s.left,
            &s.right,
            &s.layout_width,
            &s.min_width,
            &s.max_width,
            s.margin_left.is_predefined,
            s.margin_right.is_predefined,
            s.margin_left.is_predefined ? 0.0f : m.left,
            s.margin_right.is_predefined ? 0.0f : m.right,
            box.border.left + box.padding.left + box.padding.right + box.border.right,
            box.border.left + box.padding.left,
            box.size.width,
            cbw,
            static_x,
            replaced,
            border_box,
            true};
        const PlacedAxis placed = !s.left.is_predefined && !s.right.is_predefined
                                      ? solve_between(document, t, against_viewport, spec, s)
                                      : solve_axis(spec);
        box.margin.left = placed.margin_start;
        box.margin.right = placed.margin_end;
        box.pos.x = placed.position;
        if (static_across) {
            box.pos.x +=
                static_shift(document, p, placed, spec.border_padding, true, in_area, {cbw, cbh});
            if (!in_area)
                box.pos.x += right_to_left_static_shift(document, p, a.x, placed,
                                                        box.padding.right + box.border.right);
        }
        if (std::fabs(placed.content - box.size.width) >= kEps) changed = true;
        box.size.width = placed.content;
    }
    // A width other than the one laid out changes an auto height: the
    // content is laid out again at the width found before it is placed
    // down the page.
    if (changed && s.height.is_predefined && !replaced && s.display != kTable &&
        s.display != kInlineTable) {
        const float pos_x = box.pos.x;
        const float width = box.size.width;
        const Edges margin = box.margin;
        LayoutConstraints c;
        c.flags = layout_flags::kWidthImposed;
        c.width = {width + (border_box ? box.padding.left + box.padding.right + box.border.left +
                                             box.border.right
                                       : 0.0f),
                   SizeValue::kLength};
        c.height = {cbh, SizeValue::kAuto};
        c.edge_base = edge_base;
        render_layout::layout(document, {0, 0}, context, p, c, nullptr, 0);
        RenderItem& again = render_arena::get(document.render, p);
        again.pos.x = pos_x;
        again.size.width = width;
        again.margin.left = margin.left;
        again.margin.right = margin.right;
    }
    // Down the page.
    {
        RenderItem& box = render_arena::get(document.render, p);
        const Edges& m = box.margin;
        const AxisSpec spec{
            &s.top,
            &s.bottom,
            &s.height,
            &s.min_height,
            &s.max_height,
            s.margin_top.is_predefined,
            s.margin_bottom.is_predefined,
            s.margin_top.is_predefined ? 0.0f : m.top,
            s.margin_bottom.is_predefined ? 0.0f : m.bottom,
            box.border.top + box.padding.top + box.padding.bottom + box.border.bottom,
            box.border.top + box.padding.top,
            box.size.height,
            cbh,
            static_y,
            replaced,
            border_box,
            false};
        const PlacedAxis placed = !s.top.is_predefined && !s.bottom.is_predefined && is_table(s)
                                      ? solve_content_sized(spec)
                                      : solve_axis(spec);
        box.margin.top = placed.margin_start;
        box.margin.bottom = placed.margin_end;
        box.pos.y = placed.position;
        if (s.top.is_predefined && s.bottom.is_predefined)
            box.pos.y +=
                static_shift(document, p, placed, spec.border_padding, false, in_area, {cbw, cbh});
        if (std::fabs(placed.content - box.size.height) >= kEps) changed = true;
        box.size.height = placed.content;
    }
    RenderItem& box_now = render_arena::get(document.render, p);
    if (!fixed) {
        box_now.pos.x -= a.x;
        box_now.pos.y -= a.y;
    }
    if (changed) {
        const RenderItem& box = box_now;
        const Point pos = box.pos;
        const Size size = box.size;
        LayoutConstraints c;
        c.edge_base = edge_base;
        if (!replaced && s.display != kTable && s.display != kInlineTable) {
            c.flags = layout_flags::kWidthImposed | layout_flags::kHeightImposed;
            c.width = {size.width + (border_box ? box.padding.left + box.padding.right +
                                                      box.border.left + box.border.right
                                                : 0.0f),
                       SizeValue::kLength};
            c.height = {size.height + (border_box ? box.padding.top + box.padding.bottom +
                                                        box.border.top + box.border.bottom
                                                  : 0.0f),
                        SizeValue::kLength};
        } else {
            c.width = {box.margin_box_width(), SizeValue::kLength};
            c.height = {cbh, SizeValue::kLength};
        }
        // The layout resolves the edges again; the placed margins are kept.
        const Edges margin = box.margin;
        render_layout::layout(document, {0, 0}, context, p, c, nullptr, 0);
        RenderItem& again = render_arena::get(document.render, p);
        again.pos = pos;
        again.size = size;
        again.margin = margin;
    }
    if (fixed) {
        const RenderItem& placed = render_arena::get(document.render, p);
        Rect r{placed.pos.x, placed.pos.y, placed.size.width, placed.size.height};
        render_tree::gather_boxes(document, p, {0, 0}, r);
        document.render.fixed_boxes.push_back(r);
    }
}

// The box against the containing block of a split inline, when it has
// one, and whether it has.
[[gnu::noinline, gnu::cold]] bool place_in_split_inline(Document& document,
                                                        const LayoutContext& context, float vw,
                                                        float vh, RenderItemId t, RenderItemId p) {
    const std::optional<Rect> split = split_inline_containing_block(document, p, t);
    if (!split) return false;
    place_box<true>(document, context, vw, vh, t, p, render_tree::element_of(document, p), *split);
    return true;
}

}  // namespace

void place_positioned_box(Document& document, const LayoutContext& context, float vw, float vh,
                          RenderItemId t, RenderItemId p) {
    const Element& pe = render_tree::element_of(document, p);
    const ElementStyle& s = pe.style;
    if (s.display == kNone || !is_out_of_flow(s)) return;
    if (document.render.lifted_blocks && s.position != position_value::kFixed &&
        place_in_split_inline(document, context, vw, vh, t, p)) [[unlikely]]
        return;
    place_box<false>(document, context, vw, vh, t, p, pe, Rect{});
}

void compute_overflow(Document& document, RenderItemId t, float ox, float oy, Size& extent) {
    RenderTree& tree = document.render;
    const RenderItem& item = render_arena::get(tree, t);
    const Element& e = render_tree::element_of(document, t);
    if (item.box_kind == BoxKind::Inline && !item.line_fragments.empty()) {
        for (const Rect& f : item.line_fragments)
            extend(extent, f.x + ox + f.width, f.y + oy + f.height);
        return;
    }
    if (item.collapsed || e.style->display == kNone) return;
    const ElementStyle& s = e.style;
    if (s.position != position_value::kFixed) {
        extend(extent,
               ox + item.pos.x + item.size.width + item.padding.right + item.border.right +
                   item.margin.right,
               oy + item.pos.y + item.size.height + item.padding.bottom + item.border.bottom +
                   item.margin.bottom);
    }
    const bool scrolls = s.overflow == overflow_value::kHidden ||
                         s.overflow == overflow_value::kScroll ||
                         s.overflow == overflow_value::kAuto;
    // The walk creates no items, so the child lists stay where they are.
    const std::vector<RenderItemId>& children = item.children;
    const size_t n = children.size();
    const auto child = [&](size_t i) { return children[i]; };
    if (!scrolls) {
        const bool isolated =
            item.box_kind == BoxKind::Table || s.overflow == overflow_value::kClip ||
            s.overflow == overflow_value::kNoDisplay || s.overflow == overflow_value::kNoContent ||
            (s.contain & contain_bits::kPaint) != 0;
        const Point pos = item.pos;
        for (size_t i = 0; i < n; ++i) {
            if (isolated) {
                Size discarded;
                compute_overflow(document, child(i), 0, 0, discarded);
            } else {
                compute_overflow(document, child(i), ox + pos.x, oy + pos.y, extent);
            }
        }
        return;
    }
    Size inner;
    if (e.kind == ElementKind::TextArea && item.box_kind == BoxKind::InlineContent) {
        inner = render_tree::content_extent(document, t);
    } else {
        for (size_t i = 0; i < n; ++i) compute_overflow(document, child(i), 0, 0, inner);
    }
    RenderItem& it = render_arena::get(tree, t);
    const Rect client{it.pos.x - it.padding.left, it.pos.y - it.padding.top,
                      it.size.width + it.padding.left + it.padding.right,
                      it.size.height + it.padding.top + it.padding.bottom};
    const float cw = inner.width + it.padding.left + it.padding.right;
    const float ch = inner.height + it.padding.top + it.padding.bottom;
    const bool fresh = !it.scroll;
    if (fresh) it.scroll.emplace();
    ScrollState& scroll = *it.scroll;
    scroll.client = client;
    scroll.content_width = cw;
    scroll.content_height = ch;
    if (fresh) return;
    const auto clamp = [](float& offset, float content, float visible) {
        float max = std::max(0.0f, content - visible);
        if (max < kEps) max = 0;
        if (offset < -kEps) offset = 0;
        if (offset > max + kEps) offset = max;
    };
    clamp(scroll.scroll_x, cw, client.width);
    clamp(scroll.scroll_y, ch, client.height);
}

namespace {

// The root stands in the viewport as a block in its container does: its auto
// margins centre it or push it along, under right-to-left text a root of no
// auto margins stands at the viewport's right edge, and a relatively
// positioned one moves by its offsets.
void place_root_in_viewport(Document& document, RenderItemId root, float w, float h) {
    RenderItem& item = render_arena::get(document.render, root);
    const ElementStyle& s = render_tree::element_of(document, root).style;
    if (s.position == position_value::kAbsolute || s.position == position_value::kFixed ||
        s.float_side != 0)
        return;
    float shift = render_layout::resolve_auto_margins(item, s, w);
    if (!s.margin_left.is_predefined && !s.margin_right.is_predefined && s.direction == 1)
        shift = w - (item.pos.x + item.size.width + item.padding.right + item.border.right +
                     item.margin.right);
    item.pos.x += shift;
    if (s.position == position_value::kRelative)
        render_layout::apply_relative_offset(document, root, w, h);
}

}  // namespace

PassResult layout_pass(Document& document, const LayoutContext& context, bool force_prepare) {
    RenderTree& tree = document.render;
    PassResult out;
    if (tree.root_item && render_arena::is_live(tree, *tree.root_item) && !tree.layout_stopped) {
        const ViewportRect v = viewport(document, context);
        const Rect& saved = tree.saved_viewport;
        if (std::fabs(v.x - saved.x) >= kEps || std::fabs(v.y - saved.y) >= kEps ||
            std::fabs(v.width - saved.width) >= kEps ||
            std::fabs(v.height - saved.height) >= kEps) {
            tree.saved_viewport = {v.x, v.y, v.width, v.height};
            ++tree.layout_generation;
        }
        const RenderItemId root = *tree.root_item;
        if (force_prepare || tree.tree_changes != tree.prepared_tree_changes ||
            tree.edit_changes != tree.prepared_edit_changes) {
            tree.contained_positioned = false;
            tree.static_holders = false;
            tree.has_positioned = prepare_positioned(document, root).has_positioned;
            tree.prepared_tree_changes = tree.tree_changes;
            tree.prepared_edit_changes = tree.edit_changes;
        }
        LayoutConstraints c;
        c.width = {v.width, SizeValue::kLength};
        c.height = {v.height, SizeValue::kLength};
        render_layout::layout(document, {0, 0}, context, root, c, nullptr, 0);
        place_root_in_viewport(document, root, v.width, v.height);

        std::vector<RenderItemId> queue = std::move(tree.relayout_queue);
        tree.relayout_queue.clear();
        for (const RenderItemId id : queue) {
            if (!render_arena::is_live(tree, id)) continue;
            RenderItem& item = render_arena::get(tree, id);
            item.queued = false;
            if (!item.needs_layout || !item.layout_cache.valid) continue;
            const BoxGeometry saved_box{item.pos, item.size, item.margin, item.padding,
                                        item.border};
            const LayoutConstraints cached = item.layout_cache.constraints;
            const Point origin = item.cached_origin;
            const uint8_t mode = item.layout_cache.mode;
            render_layout::layout(document, origin, context, id, cached, nullptr, mode);
            RenderItem& again = render_arena::get(tree, id);
            again.pos = saved_box.pos;
            again.size = saved_box.size;
            again.margin = saved_box.margin;
            again.padding = saved_box.padding;
            again.border = saved_box.border;
        }
        tree.laid_out = true;
        if (tree.has_positioned) {
            tree.fixed_boxes.clear();
            place_positioned(document, context, v.width, v.height, root);
        }
        Size extent;
        compute_overflow(document, root, 0, 0, extent);
        tree.content_extent = extent;
    }
    out.stopped = tree.layout_stopped;
    out.steps = tree.step_count;
    return out;
}

PassResult layout_document(Document& document, const LayoutContext& context) {
    RenderTree& tree = document.render;
    tree.step_limit =
        kLayoutStepBase + kLayoutStepsPerNode * static_cast<uint64_t>(document.elements.size());
    advance_pass_number(tree);
    tree.step_count = 0;
    // Widths whose measuring the container put off.
    for (ElementId e = 0; e < document.elements.size(); ++e) {
        const ElementKind kind = document.elements[e].kind;
        if ((kind == ElementKind::Text || kind == ElementKind::Space) &&
            document.elements[e].text_measure.dirty != 0) {
            text_element::measure(document, context.container(), e);
        }
    }
    return layout_pass(document, context);
}

}  // namespace render_layout

namespace render_layout {

int32_t z_order(const ElementStyle& s) {
    const CssLength& z = s.z_index;
    if (z.is_predefined) return 0;
    float v = z.value;
    if (z.unit == css_unit::kCalc) {
        v = z.calc ? css_length::evaluate(*z.calc, nullptr, 0) : 0.0f;
        if (!std::isfinite(v)) v = 0;
    }
    double d = static_cast<double>(v);
    if (std::isnan(d)) d = 0;
    d = std::clamp(d, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(d);
}

bool z_index_less(const Document& document, RenderItemId a, RenderItemId b) {
    return z_order(render_tree::element_of(document, a).style) <
           z_order(render_tree::element_of(document, b).style);
}

}  // namespace render_layout
}  // namespace vireolay
