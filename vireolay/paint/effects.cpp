// Effect groups, transform matrices and filter reach.

#include "vireolay/paint/effects.h"

#include <algorithm>
#include <cmath>

#include "vireolay/css_effects/shape_path.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/paint/decorations.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_tree/box_bounds.h"

namespace vireolay::paint {
namespace {

// The backface_visibility value that paint_effect_group turns into the group's backface_hidden
// flag.
constexpr uint32_t kBackfaceHidden = 1;

// The calc pointer is borrowed from `l`, not owned, so the result may be used only while that
// CssLength is alive and unchanged.
LengthArg length_arg(const CssLength& l) {
    return LengthArg{static_cast<uint32_t>(l.unit), l.value, l.calc.get(),
                     static_cast<uint8_t>(l.is_predefined)};
}

// The culling rectangle inside a transformed group: the outer one mapped
// back through the matrix, widened by 1; none when it cannot be.
std::optional<Rect> clip_through(const Affine2D& m, const Rect& c) {
    const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    // A matrix that flattens the plane, such as a scale of 0 along one axis with its determinant
    // of 0, has no inverse. Returning no rectangle makes the caller paint without culling, which
    // costs time but drops nothing.
    if (!std::isfinite(det) || std::fabs(det) <= 1e-8) return std::nullopt;
    // The margin of 1 is added in outer coordinates, before the mapping, so under a scale of 0.5
    // it becomes 2 units inside the group.
    const double x0 = c.x - 1.0, y0 = c.y - 1.0, x1 = c.x + c.width + 1.0,
                 y1 = c.y + c.height + 1.0;
    // Under rotation or skew any corner can become an extreme, so all four are mapped and the
    // result is the box around them.
    double lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    for (const double cx : {x0, x1}) {
        for (const double cy : {y0, y1}) {
            // The inverse of x' = a*x + c*y + e, y' = b*x + d*y + f. With a = d = 2, e = 10 and
            // the rest 0, a clip from x 10 to 30 is widened to 9..31, shifted to -1..21 and mapped
            // to -0.5..10.5.
            const double x = cx - m.e, y = cy - m.f;
            const double mx = (m.d * x - m.c * y) / det;
            const double my = (m.a * y - m.b * x) / det;
            lx = std::min(lx, mx);
            ly = std::min(ly, my);
            hx = std::max(hx, mx);
            hy = std::max(hy, my);
        }
    }
    for (const double v : {lx, ly, hx, hy}) {
        // Coordinates of a million or more in magnitude also give up culling instead of yielding a
        // huge rectangle.
        if (!std::isfinite(v) || !(std::fabs(v) < 1e6)) return std::nullopt;
    }
    // Rounding goes outward so that the rectangle can only grow: -0.5..10.5 becomes left -1 and
    // width 12.
    const float left = static_cast<float>(std::floor(lx)), top = static_cast<float>(std::floor(ly));
    return Rect{left, top, static_cast<float>(std::ceil(hx)) - left,
                static_cast<float>(std::ceil(hy)) - top};
}

// The filter slots' arguments for the element's list over its border box;
// drop shadows take the element's colour.
FilterArgs filter_group(ElementId element, const std::vector<FilterArg>& filters,
                        const Rect& border_box) {
    // Both boxes start as the border box. Callers that filter painted content replace `box` with a
    // wider reach, and the backdrop caller adds the corner radii.
    FilterArgs f;
    f.uses_element_color = 1;
    f.element_id = element;
    f.filters = filters;
    f.box = border_box;
    f.backdrop_box = border_box;
    return f;
}

// What the filter group's content callback paints.
struct GroupContent {
    // The pointers refer to the caller's objects, and the struct itself lives on the stack of
    // paint_in_filter_group, so the container must run the callback before draw_with_filters
    // returns.
    Document* document;
    const PaintContext* context;
    Point origin;
    RenderItemId item;
    SurfaceHandle surface;
    // A block lifted out of an inline box, painted as that box's descendant.
    bool lifted = false;
};

// The group's element box, then its content; an inline box broken over
// lines paints its fragments with its content, line by line.
void paint_group_box(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                     SurfaceHandle surface, const std::optional<Rect>& clip) {
    if (paints_fragments_by_line(d, id)) {
        // The mark is set on a copy of the context, so it holds for this box's content only and
        // siblings painted later with the caller's context don't see it.
        PaintContext by_line = context;
        by_line.line_root = id;
        paint_group_content(d, by_line, origin, id, surface, clip);
        return;
    }
    // What shows of a row group is its background under its rows' cells.
    const RenderItem& item = render_arena::get(d.render, id);
    if (item.box_kind != BoxKind::TablePart) {
        paint::draw_element(d, context, origin.x, origin.y, item.element, surface, clip, id);
    } else if (d.at(item.element).style->visibility == 0) {
        // The rows are placed relative to the row group, so the group's own position is added to
        // the origin before they are handed on as the rows' parent origin.
        const Point rows{origin.x + item.pos.x, origin.y + item.pos.y};
        for (const RenderItemId row : item.children) {
            const RenderItem& r = render_arena::get(d.render, row);
            // Only live rows carry the background: other children of the group and collapsed rows
            // have no cells to show it under.
            if (r.box_kind != BoxKind::TableRow || r.collapsed) continue;
            paint::draw_row_group_background(
                paint::BoxPaint{d, context, surface, rows.x, rows.y, r.element, clip, row},
                item.element);
        }
    }
    paint_group_content(d, context, origin, id, surface, clip);
}

// The container calls this back with the GroupContent as its first argument. No clip is passed on,
// because a blur or a shadow can carry content from outside the repainted area into it.
void paint_filtered(void* context, void*) {
    const GroupContent& g = *static_cast<const GroupContent*>(context);
    if (g.lifted) {
        paint_lifted_block_content(*g.document, *g.context, g.origin, g.item, g.surface,
                                   std::nullopt);
        return;
    }
    paint_group_box(*g.document, *g.context, g.origin, g.item, g.surface, std::nullopt);
}

// Widens `r` over what the box (its parent's content box at `g`) and its
// subtree paint, when that is bounded.
void cover_painted_bounds(Document& d, RenderItemId id, Point g, Rect& r) {
    // The bounds are relative to the parent's content box, hence the added `g`, and are taken
    // before the box's own transform, since the group's matrix applies that later.
    const PaintBounds p =
        painted_bounds(d, id, d.render.pass_number, BoundsVariant::BeforeTransform);
    // Empty or unbounded bounds leave `r` as it was, so callers keep at least the area they
    // started with.
    if (p.empty || p.unbounded) return;
    // The union of the two areas: with r from 10 to 30, g.x = 100 and painted bounds from -95 to
    // -60, the right edge is max(30, 40) and the left min(10, 5), giving x 5 and width 35.
    const float l = std::min(r.x, p.x0 + g.x), t = std::min(r.y, p.y0 + g.y);
    const float rr = std::max(r.x + r.width, p.x1 + g.x), bb = std::max(r.y + r.height, p.y1 + g.y);
    r = Rect{l, t, rr - l, bb - t};
}

// Paints the box (its parent's content box at `g`) and its content inside a
// filter group of `element`'s filters over the border box `b`, reaching as
// far as the box paints; a lifted block as the descendant it is (`lifted`).
void paint_in_filter_group(Document& d, const PaintContext& context, Point g, RenderItemId id,
                           ElementId element, const std::vector<FilterFunction>& filters,
                           const Rect& b, SurfaceHandle surface, bool lifted) {
    const std::vector<FilterArg> args = filter_args(filters);
    // The args borrow calc pointers from `filters`, so that list must stay alive until the drawing
    // call below has returned.
    FilterArgs f = filter_group(element, args, b);
    const PaintBounds p =
        painted_bounds(d, id, d.render.pass_number, BoundsVariant::BeforeTransform);
    // When the painted reach is empty or unbounded, the filter box stays the border box set by
    // filter_group.
    if (!p.empty && !p.unbounded) f.box = Rect{g.x + p.x0, g.y + p.y0, p.x1 - p.x0, p.y1 - p.y0};
    GroupContent content{&d, &context, g, id, surface, lifted};
    const DocumentContainer& c = *context.container;
    c.ops->draw_with_filters(c.self, f, DrawCallback{paint_filtered, &content, nullptr});
}

// Widens the group's area by how far the filters may paint outside it.
void add_filter_outset(const std::vector<FilterFunction>& filters, Rect& r) {
    // The same outset goes on all four sides, so an outset of 6 moves the corner by 6 and adds 12
    // to each dimension.
    const float v = filter_outset(filters);
    r = Rect{r.x - v, r.y - v, r.width + 2 * v, r.height + 2 * v};
}

}  // namespace

// The result maps page coordinates to page coordinates, so `box` must be the border box already
// placed on the page. An element without transforms gets the identity.
Affine2D transform_matrix(const ElementStyle& s, const Rect& box) {
    Affine2D m;
    if (s.transforms.empty()) return m;
    // m = m × f: each function applies before those written to its left.
    const auto multiply = [&m](float a, float b, float c, float d, float e, float f) {
        // The product is computed from a copy, because each new entry needs old entries that an
        // earlier assignment has already overwritten.
        const Affine2D o = m;
        m.a = o.a * a + o.c * b;
        m.b = o.b * a + o.d * b;
        m.c = o.a * c + o.c * d;
        m.d = o.b * c + o.d * d;
        m.e = o.a * e + o.c * f + o.e;
        m.f = o.b * e + o.d * f + o.f;
    };
    const float ox = box.x + css_length::value_against(s.transform_origin_x, box.width);
    const float oy = box.y + css_length::value_against(s.transform_origin_y, box.height);
    // Moving the origin to zero and back around the functions keeps that point fixed. With box.x =
    // 100 and an origin length of 25, ox is 125; a scale of 2 then gives e = 125 - 250 = -125, so
    // x 125 stays at 125 and x 100 goes to 75.
    multiply(1, 0, 0, 1, ox, oy);
    for (const TransformFunction& t : s.transforms) {
        switch (t.kind) {
            case TransformFunction::kTranslate:
                // Translations resolve against the box's own size, the x length against its width
                // and the y length against its height.
                multiply(1, 0, 0, 1, css_length::value_against(t.x, box.width),
                         css_length::value_against(t.y, box.height));
                break;
            case TransformFunction::kScale:
                multiply(t.a, 0, 0, t.b, 0, 0);
                break;
            case TransformFunction::kRotate: {
                // The angle goes to the math functions as it stands and so is in radians. A
                // quarter turn gives cs 0 and sn 1, taking (1, 0) to (0, 1), clockwise on a page
                // whose y grows downward.
                const float cs = std::cos(t.a), sn = std::sin(t.a);
                multiply(cs, sn, -sn, cs, 0, 0);
                break;
            }
            case TransformFunction::kSkew:
                // The two angles cross over: t.a shifts x in proportion to y, and t.b shifts y in
                // proportion to x.
                multiply(1, std::tan(t.b), std::tan(t.a), 1, 0, 0);
                break;
            case TransformFunction::kMatrix:
                multiply(t.a, t.b, t.c, t.d, t.e, t.f);
                break;
            case TransformFunction::kRotateX:
                // A turn about the x axis is flattened into the plane without perspective, leaving
                // a vertical scale by the cosine: 60 degrees halves the height, and beyond 90
                // degrees the scale turns negative and mirrors the box.
                multiply(1, 0, 0, std::cos(t.a), 0, 0);
                break;
            case TransformFunction::kRotateY:
                multiply(std::cos(t.a), 0, 0, 1, 0, 0);
                break;
            default:
                break;
        }
    }
    multiply(1, 0, 0, 1, -ox, -oy);
    return m;
}

// Outsets add up because each filter works on the output of the one before it. A blur of 2 gives
// ceil(6) = 6, and a drop shadow with blur 1 and offsets 3 and -5 gives 3 + 5 = 8, so the list
// reaches 14.
float filter_outset(const std::vector<FilterFunction>& filters) {
    float outset = 0;
    for (const FilterFunction& f : filters) {
        if (f.kind == FilterKind::kBlur) {
            outset += std::ceil(3 * std::fabs(css_length::fixed_value(f.blur)));
        } else if (f.kind == FilterKind::kDropShadow) {
            // Only one figure is kept for all sides, so the larger offset counts in magnitude,
            // whichever way the shadow falls.
            outset += std::ceil(3 * std::fabs(css_length::fixed_value(f.blur))) +
                      std::max(std::fabs(css_length::fixed_value(f.offset_x)),
                               std::fabs(css_length::fixed_value(f.offset_y)));
        }
    }
    return outset;
}

// The order of the list is kept, since it is the order in which the filters apply. The lengths
// still point into `filters`, so it must outlive every use of the result.
std::vector<FilterArg> filter_args(const std::vector<FilterFunction>& filters) {
    std::vector<FilterArg> out;
    out.reserve(filters.size());
    for (const FilterFunction& f : filters) {
        FilterArg a;
        a.dx = length_arg(f.offset_x);
        a.dy = length_arg(f.offset_y);
        a.blur = length_arg(f.blur);
        a.amount = f.amount;
        // The flag tells the container to use the element's own colour, which filter_group allows
        // for by naming the element.
        a.current_color = f.color.is_current() ? 1 : 0;
        a.color = f.color;
        a.function = static_cast<uint8_t>(f.kind);
        out.push_back(a);
    }
    return out;
}

namespace {

// A split group's items, each with its parent's content-box origin.
struct SplitItems {
    std::vector<std::pair<RenderItemId, Point>> blocks, pieces;
};

// The content of a split group: its lifted blocks, then its pieces, then
// the blocks that are groups of their own (with the z-index 0 boxes of
// the group's stacking context).
void paint_split_content(Document& d, const PaintContext& context, const SplitItems& items,
                         SurfaceHandle surface, const std::optional<Rect>& clip) {
    // Tells which blocks bring an effect group of their own; the two block loops below split the
    // list by this answer, so each block is painted exactly once.
    const auto is_group = [&](RenderItemId block) {
        return creates_effect_group(d.at(render_arena::get(d.render, block).element).style);
    };
    for (const auto& [block, at] : items.blocks) {
        if (is_group(block)) continue;
        // Blocks without a group are recorded here; those painted through paint_effect_group are
        // recorded there.
        record_painted(d, block);
        paint_lifted_block_content(d, context, at, block, surface, clip);
    }
    for (const auto& [piece, at] : items.pieces) {
        record_painted(d, piece);
        // Each piece paints like the box of any group, its own decorations first and its inline
        // content over them.
        paint_group_box(d, context, at, piece, surface, clip);
    }
    for (const auto& [block, at] : items.blocks) {
        if (is_group(block)) paint_effect_group(d, context, at, block, surface, clip);
    }
}

// Plays the part of GroupContent for a split group; `items` is borrowed from paint_split_group and
// is valid only while its filter call runs.
struct SplitContent {
    Document* document;
    const PaintContext* context;
    const SplitItems* items;
    SurfaceHandle surface;
};

// As in paint_filtered, the clip is dropped because filters can move content into the repainted
// area.
void paint_split_filtered(void* context, void*) {
    const SplitContent& g = *static_cast<const SplitContent*>(context);
    paint_split_content(*g.document, *g.context, *g.items, g.surface, std::nullopt);
}

// Paints the split group of the inline box whose first piece is `first`
// (its parent's content box at `origin`): one group of the box's opacity
// and filters over all its pieces and blocks.
void paint_split_group(Document& d, const PaintContext& context, Point origin, RenderItemId first,
                       const SplitGroup& split, SurfaceHandle surface,
                       const std::optional<Rect>& clip) {
    const DocumentContainer& c = *context.container;
    const ElementId element = render_arena::get(d.render, first).element;
    const ElementStyle& s = d.at(element).style;
    // Every item's parent's origin, from the first piece's and where their
    // parents stand in the document.
    const auto parent_at = [&](RenderItemId id) {
        // A box without a live parent is taken to sit at the document's origin, which keeps a
        // stale parent id from reaching document_rect.
        const std::optional<RenderItemId> parent = render_arena::get(d.render, id).parent;
        if (!parent || !render_arena::is_live(d.render, *parent)) return Point{};
        const Rect r = render_tree::document_rect(d, *parent);
        return Point{r.x, r.y};
    };
    const Point base = parent_at(first);
    const auto origin_of = [&](RenderItemId id) {
        const Point p = parent_at(id);
        // Only the distance between the parents is taken from the document; the caller's origin
        // supplies the rest. With the first parent at (20, 30), another at (20, 90) and an origin
        // of (5, 0), the item's origin is (5, 60).
        return Point{origin.x + p.x - base.x, origin.y + p.y - base.y};
    };
    SplitItems items;
    for (const RenderItemId b : split.blocks) items.blocks.emplace_back(b, origin_of(b));
    for (const RenderItemId p : split.pieces) items.pieces.emplace_back(p, origin_of(p));

    // The border box of the first piece alone; the loop below widens the group's bounds over every
    // block and piece, while `b` stays as it is.
    Rect b = render_arena::get(d.render, first).border_box();
    b.x += origin.x;
    b.y += origin.y;
    TransformGroup group;
    group.has_id = 1;
    group.id = element;
    group.opacity = s.opacity;
    group.bounds = b;
    for (const auto* list : {&items.blocks, &items.pieces}) {
        for (const auto& [id, at] : *list) {
            render_tree::gather_boxes(d, id, at, group.bounds);
            cover_painted_bounds(d, id, at, group.bounds);
        }
    }
    const std::vector<FilterFunction> filters = s.filters;
    // When effects_owner names this element its filters are skipped here, but the group is still
    // pushed with its opacity.
    const bool filtered = !filters.empty() && d.paint_state.effects_owner != element;
    // The bounds must be complete before push_transform, which receives the group next.
    if (filtered) add_filter_outset(filters, group.bounds);
    c.ops->push_transform(c.self, group);
    if (!filtered) {
        paint_split_content(d, context, items, surface, clip);
    } else {
        const std::vector<FilterArg> args = filter_args(filters);
        FilterArgs f = filter_group(element, args, b);
        // One filter box for the whole split group: the first piece's border box would leave out
        // the other pieces and blocks.
        f.box = group.bounds;
        SplitContent content{&d, &context, &items, surface};
        c.ops->draw_with_filters(c.self, f, DrawCallback{paint_split_filtered, &content, nullptr});
    }
    c.ops->pop_transform(c.self);
}

}  // namespace

void paint_effect_group(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                        SurfaceHandle surface, const std::optional<Rect>& clip) {
    const DocumentContainer& c = *context.container;
    const RenderItem& item = render_arena::get(d.render, id);
    const ElementId element = item.element;
    const ElementStyle& s = d.at(element).style;
    // The pieces of a split inline box paint as one group, with the first.
    if (item.box_kind == BoxKind::Inline && d.render.lifted_blocks) [[unlikely]] {
        // Only an inline box in a document with lifted blocks can be split, so other boxes skip
        // this lookup.
        if (const std::optional<SplitGroup> split = split_group(d, element)) {
            // This function may be reached for each piece, but the front one paints them all; a
            // later piece returns without drawing, or the group would appear once per piece.
            if (split->pieces.front() == id)
                paint_split_group(d, context, origin, id, *split, surface, clip);
            return;
        }
    }

    // The sticky shift is folded into `g`, which replaces `origin` from here on, so the box, its
    // effects and its content move together.
    const Point shift = render_tree::sticky_offset(d, id);
    const Point g{origin.x + shift.x, origin.y + shift.y};
    Rect b = item.border_box();
    b.x += g.x;
    b.y += g.y;

    TransformGroup group;
    group.has_id = 1;
    group.id = element;
    group.opacity = s.opacity;
    group.bounds = b;
    group.backface_hidden = s.backface_visibility == kBackfaceHidden ? 1 : 0;
    render_tree::gather_boxes(d, id, g, group.bounds);
    // Opacity below 1 blends the group as a whole, so its area has to cover what is painted
    // outside the boxes as well; at full opacity the gathered boxes are enough.
    if (s.opacity < 1.0f) cover_painted_bounds(d, id, g, group.bounds);
    Affine2D m;
    // The matrix is built on the border box `b`, not on the widened bounds, so overflowing content
    // does not move the transform origin.
    if (!s.transforms.empty()) m = transform_matrix(s, b);
    group.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};

    // Copies: painting the content may restyle nothing, but the lists must
    // outlive every drawing call that holds them.
    const std::vector<FilterFunction> filters = s.filters;
    const std::vector<FilterFunction> backdrop = s.backdrop_filters;
    // Ownership switches off both the filters and the backdrop filters; opacity, matrix and clip
    // path still apply.
    const bool owned = d.paint_state.effects_owner == element;
    const bool filtered = !filters.empty() && !owned;
    if (filtered) add_filter_outset(filters, group.bounds);

    c.ops->push_transform(c.self, group);
    // The clip path is pushed inside the transform, so its shape is given in untransformed
    // coordinates over `b`.
    const bool clip_path = s.clip_shape != 0;
    if (clip_path)
        c.ops->push_clip_path(c.self, css_effects::basic_shape_path(basic_shape_of(s), b));

    // The caller's clip is in outer coordinates and remains usable as it is only while the matrix
    // is the identity.
    std::optional<Rect> inner = clip;
    if (m != Affine2D{}) {
        inner.reset();
        // Without these conditions a transformed group is painted unculled, which is slower but
        // complete. Any filter or backdrop filter rules culling out, even one that is skipped
        // because the element owns the effects.
        if (clip && context.cull_through_transforms != 0 && filters.empty() &&
            d.paint_state.cull_to_clip && backdrop.empty()) {
            inner = clip_through(m, *clip);
        }
    }

    record_painted(d, id);
    // The backdrop is filtered before the box is painted, since it works on what already lies
    // behind it; afterwards it would take in the box's own content. The radii shape it to the
    // rounded border box.
    if (!backdrop.empty() && !owned) {
        const std::vector<FilterArg> args = filter_args(backdrop);
        FilterArgs f = filter_group(element, args, b);
        f.backdrop_radii = resolve_border_radii(s, b.width, b.height);
        c.ops->draw_backdrop_filter(c.self, f);
    }

    // Only the unfiltered path receives the culling rectangle; the filter callback paints without
    // one.
    if (!filtered) {
        paint_group_box(d, context, g, id, surface, inner);
    } else {
        paint_in_filter_group(d, context, g, id, element, filters, b, surface, false);
    }

    // Pops run in the reverse order of the pushes, the clip path only if one was pushed.
    if (clip_path) c.ops->pop_clip(c.self);
    c.ops->pop_transform(c.self);
}

void paint_lifted_block_group(Document& d, const PaintContext& context, Point origin,
                              RenderItemId id, ElementId box, float opacity, SurfaceHandle surface,
                              const std::optional<Rect>& clip) {
    const DocumentContainer& c = *context.container;
    const RenderItem& item = render_arena::get(d.render, id);
    // The effects come from `box`, the inline box the block was lifted out of, while the geometry
    // comes from the block `id`. The block's own style is not consulted here.
    const ElementStyle& s = d.at(box).style;
    Rect b = item.border_box();
    b.x += origin.x;
    b.y += origin.y;

    TransformGroup group;
    group.has_id = 1;
    group.id = box;
    // The opacity is the caller's value, not the one in the style of `box`.
    group.opacity = opacity;
    group.bounds = b;
    render_tree::gather_boxes(d, id, origin, group.bounds);
    // Unlike in paint_effect_group, the painted bounds are covered whatever the opacity.
    cover_painted_bounds(d, id, origin, group.bounds);
    const std::vector<FilterFunction> filters = s.filters;
    const bool filtered = !filters.empty() && d.paint_state.effects_owner != box;
    if (filtered) add_filter_outset(filters, group.bounds);

    c.ops->push_transform(c.self, group);
    record_painted(d, id);
    if (!filtered) {
        paint_lifted_block_content(d, context, origin, id, surface, clip);
    } else {
        // The last argument sends the callback to paint_lifted_block_content, so both branches
        // paint the block in the same order.
        paint_in_filter_group(d, context, origin, id, box, filters, b, surface, true);
    }
    c.ops->pop_transform(c.self);
}

void paint_lifted_block_content(Document& d, const PaintContext& context, Point origin,
                                RenderItemId id, SurfaceHandle surface,
                                const std::optional<Rect>& clip) {
    std::set<int32_t> zs;
    collect_z_orders(d, id, zs);
    // Splits the sorted z-orders at zero: for {-2, -1, 0, 3} the loop paints -2 and then -1
    // beneath the block's own box, and {0, 3} is left for the stacking walk after it.
    const auto first_non_negative = zs.lower_bound(0);
    for (auto z = zs.begin(); z != first_non_negative; ++z)
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, *z);
    // Drawn between the two halves so that negative descendants lie behind the block's background.
    // In paint_group_content the group's box is already painted, and all z-orders go to the walk
    // together.
    paint::draw_element(d, context, origin.x, origin.y, render_arena::get(d.render, id).element,
                        surface, clip, id);
    paint_in_stacking_order(d, context, origin, id, surface, clip,
                            std::set<int32_t>(first_non_negative, zs.end()));
}

void paint_group_content(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                         SurfaceHandle surface, const std::optional<Rect>& clip) {
    // Saves the walk over the subtree for an item that would show nothing.
    if (paints_nothing(d, render_arena::get(d.render, id))) return;
    std::set<int32_t> zs;
    collect_z_orders(d, id, zs);
    paint_in_stacking_order(d, context, origin, id, surface, clip, zs);
}

// Gathers the distinct z-orders of the descendants, not that of `id` itself. The set removes
// duplicates and sorts them, an order paint_lifted_block_content relies on.
void collect_z_orders(const Document& d, RenderItemId id, std::set<int32_t>& z) {
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const ElementStyle& s = d.at(render_arena::get(d.render, child).element).style;
        if (s.position > 0) {
            // A positioned child adds its own order and is not entered. If a plain child holds a
            // box at 5 and a positioned sibling at 2 holds one at 9, the set becomes {2, 5}.
            z.insert(z_order(s));
        } else if (!creates_effect_group(s)) {
            // Plain children are searched through, while an unpositioned effect group is neither
            // added nor entered: paint_group_content collects anew for what it holds.
            collect_z_orders(d, child, z);
        }
    }
}

}  // namespace vireolay::paint
