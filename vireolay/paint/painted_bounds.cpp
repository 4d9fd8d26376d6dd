// The per-box pieces of the painted-bounds query.

#include "vireolay/paint/painted_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vireolay/css_length/css_length.h"
#include "vireolay/paint/effects.h"

namespace vireolay::paint {
namespace {

// Computes the rectangle that a render item and its subtree may paint, in the coordinates of its
// parent's content box. painted_bounds gathers the item's own area, then adds its children's
// results moved by the item's position and scroll offset, or a table's captions, rows and cells.
// finish_painted_bounds widens the sum for filters and list markers and derives a second rectangle
// with the transform applied. Both are cached on the item under the caller's epoch. An unbounded
// flag travels upwards alongside the rectangle, which then no longer limits the painting.
constexpr uint32_t kListItem = 5;
constexpr uint32_t kTableCell = 8;
constexpr uint32_t kFixed = 3;
constexpr uint32_t kSticky = 4;

Rect border_box_at(const RenderItem& item, float x, float y) {
    Rect b = item.border_box();
    b.x += x;
    b.y += y;
    return b;
}

}  // namespace

// Grows the bounds to include one rectangle. While `empty` is set the stored edges mean nothing,
// so the first rectangle replaces them instead of being merged. A NaN edge drops the whole
// rectangle, since it would otherwise stick or vanish depending on the argument order of min and
// max; infinite edges are accepted.
void add_rect(PaintBounds& bounds, float l, float t, float r, float b) {
    if (std::isnan(l) || std::isnan(t) || std::isnan(r) || std::isnan(b)) return;
    if (bounds.empty) {
        bounds.x0 = l;
        bounds.y0 = t;
        bounds.x1 = r;
        bounds.y1 = b;
        bounds.empty = false;
        return;
    }
    bounds.x0 = std::min(bounds.x0, l);
    bounds.y0 = std::min(t, bounds.y0);
    bounds.x1 = std::max(bounds.x1, r);
    bounds.y1 = std::max(bounds.y1, b);
}

// One margin for all four sides: the farthest reach of the outer shadows, not their sum. Offsets 3
// and -5 with spread 2 and blur 4 reach 5 + 2 + 8 = 15. Inset shadows stay inside the box and
// count for nothing.
float shadow_extent(const std::vector<Shadow>& shadows) {
    float extent = 0;
    for (const Shadow& s : shadows) {
        if (s.inset) continue;
        const float reach = std::max(std::fabs(css_length::fixed_value(s.offset_x)),
                                     std::fabs(css_length::fixed_value(s.offset_y))) +
                            std::fabs(css_length::fixed_value(s.spread)) +
                            2 * std::fabs(css_length::fixed_value(s.blur));
        extent = std::max(extent, reach);
    }
    return extent;
}

// Visitor for for_each_child; `context` must point to a ChildRectContext. It returns true so that
// the walk goes on to the next cell.
bool add_child_rect(void* context, const Rect& rect) {
    const auto& c = *static_cast<const ChildRectContext*>(context);
    add_rect(*c.bounds, rect.x + c.x - c.margin, rect.y + c.y - c.margin,
             rect.x + c.x + rect.width + c.margin, rect.y + c.y + rect.height + c.margin);
    return true;
}

void own_painted_bounds(const Document& document, RenderItemId id, float x, float y,
                        PaintBounds& bounds) {
    const RenderItem& item = render_arena::get(document.render, id);
    const Element& element = document.at(item.element);
    const float px = item.pos.x + x;
    const float py = item.pos.y + y;
    const float w = item.size.width;
    const float h = item.size.height;

    // Glyphs overhang their line box; a text's shadows come from its parent.
    if (element.kind == ElementKind::Text || element.kind == ElementKind::Space) {
        // Half the height, at least 4, plus 2: a text 20 high gets 12 on each side, one 4 high
        // gets 6.
        float m = std::max(0.5f * h, 4.0f) + 2.0f;
        if (element.parent) m += shadow_extent(document.at(*element.parent).style->text_shadows);
        add_rect(bounds, px - m, py - m, px + w + m, py + h + m);
    }

    const ElementStyle& s = element.style;
    float e = shadow_extent(s.box_shadows);
    // A negative offset counts as 0, so an outline drawn inwards does not shrink the margin.
    const float outline = css_length::fixed_value(s.outline_width) +
                          std::max(css_length::fixed_value(s.outline_offset), 0.0f);
    if (outline > 0) e += outline;
    const float m = e + 2.0f;
    const Rect b = border_box_at(item, x, y);
    add_rect(bounds, b.x - m, b.y - m, b.x + b.width + m, b.y + b.height + m);

    if (item.box_kind == BoxKind::Inline) {
        // Fragments are shifted by x and y only, without item.pos, unlike the cells of a row
        // below.
        for (const Rect& f : item.line_fragments) {
            add_rect(bounds, f.x + x - m, f.y + y - m, f.x + x + f.width + m,
                     f.y + y + f.height + m);
        }
    } else if (item.box_kind == BoxKind::TableRow) {
        // Cells are placed relative to the row, hence item.pos as the offset, and get the same
        // margin as the row's own box.
        ChildRectContext c{&bounds, x, y, e + 2.0f};
        paint::for_each_child(document, id, item.pos, &c, add_child_rect);
    }
}

// Changes `a` in place and returns it as `before`; `after` is the same area with the element's
// transform applied. Filters come first, so the transform also moves what they spill. An area that
// arrives empty or unbounded is neither widened nor transformed.
FinishedBounds finish_painted_bounds(const Document& document, RenderItemId id, PaintBounds& a) {
    const RenderItem& item = render_arena::get(document.render, id);
    const ElementStyle& s = document.at(item.element).style;
    const bool was_empty = a.empty;
    const bool was_unbounded = a.unbounded;
    const bool open = !was_empty && !was_unbounded;

    if (open && !s.filters.empty()) {
        const float v = filter_outset(s.filters);
        const float l = a.x0 - v, t = a.y0 - v, r = a.x1 + v, b = a.y1 + v;
        // One NaN edge keeps the unfiltered rectangle whole instead of mixing old and new edges.
        if (!std::isnan(l) && !std::isnan(t) && !std::isnan(r) && !std::isnan(b)) {
            a.x0 = l;
            a.y0 = t;
            a.x1 = r;
            a.y1 = b;
        }
    }

    // What may paint anywhere: the rectangle stays, flagged.
    const auto unbounded = [&]() {
        a.unbounded = true;
        PaintBounds after = a;
        after.empty = was_empty;
        return FinishedBounds{a, after};
    };
    // Such boxes are placed against the viewport or a scroller, so a rectangle relative to the
    // parent does not confine them. Returning here also skips the transform.
    if (s.position == kFixed || s.position == kSticky) return unbounded();

    if (open && s.display == kListItem) {
        if (!s.list_style_image.empty()) return unbounded();
        if (s.list_style_type != 0) {
            // With a font height of 18 and both font sizes 16, t and size are 18: the area grows
            // by 40 above and below, and the right edge reaches at least item.pos.x + 22. The left
            // edge becomes infinite, as no limit is computed for it.
            const float t = std::max(s.font_metrics.height, css_length::fixed_value(s.font_size));
            const float size = std::max(s.font_metrics.font_size, t);
            const float top = a.y0 - (4 + 2 * size);
            const float right = item.pos.x + t + 4;
            const float bottom = a.y1 + 4 + 2 * size;
            if (!std::isnan(top) && !std::isnan(right) && !std::isnan(bottom)) {
                a.x0 = -std::numeric_limits<float>::infinity();
                a.y0 = std::min(a.y0, top);
                a.x1 = std::max(a.x1, right);
                a.y1 = std::max(a.y1, bottom);
            }
        }
    }

    FinishedBounds out{a, a};
    if (!open) {
        out.after.empty = was_empty;
        out.after.unbounded = was_unbounded;
        return out;
    }
    out.after.empty = false;
    out.after.unbounded = false;
    if (s.transforms.empty()) return out;

    // All four corners are mapped, since a rotation can make any of them the extreme one. A
    // quarter turn (a 0, b 1, c -1, d 0) takes 0..10 by 0..4 to -4..0 by 0..10.
    const Affine2D m = transform_matrix(s, item.border_box());
    const float xs[2] = {a.x0, a.x1};
    const float ys[2] = {a.y0, a.y1};
    float l = std::numeric_limits<float>::infinity(), t = l, r = -l, b = -l;
    bool finite = true;
    for (const float cx : xs) {
        for (const float cy : ys) {
            const float mx = m.a * cx + m.c * cy + m.e;
            const float my = m.b * cx + m.d * cy + m.f;
            // The infinite left edge of a list marker always ends up here, so a transformed list
            // item with a marker becomes unbounded in `after`.
            if (!std::isfinite(mx) || !std::isfinite(my)) finite = false;
            l = std::min(l, mx);
            t = std::min(t, my);
            r = std::max(r, mx);
            b = std::max(b, my);
        }
    }
    out.after.x0 = l;
    out.after.y0 = t;
    out.after.x1 = r;
    out.after.y1 = b;
    out.after.unbounded = !finite;
    return out;
}

namespace {

// A table's captions, its rows' own areas and its cells, as the table's
// parent sees them (each placed through the boxes that hold it): cells and captions before their
// own transforms (the table paints them in its own coordinates), each unbounded part making the
// whole unbounded without ending the walk. The walk writes only other items' caches, so no slot
// moves under the grid. Where the content box that holds `part` (a caption, row or cell) sits in
// the coordinates of the table's parent: the table's position and those of
// the boxes between them (a cell's row, a row's group).
Point origin_in_table(const Document& document, RenderItemId table, RenderItemId part) {
    const RenderItem& t = render_arena::get(document.render, table);
    Point origin = t.pos;
    // The part's own position is left out because its bounds already contain it. With the table at
    // (10, 10), a group at (0, 5) and a row at (0, 20), a cell gets (10, 35) and the row itself
    // (10, 15).
    for (std::optional<RenderItemId> at = render_arena::parent(document.render, part);
         at && !(*at == table); at = render_arena::parent(document.render, *at)) {
        const RenderItem& box = render_arena::get(document.render, *at);
        if (box.box_kind == BoxKind::Table) break;
        origin.x += box.pos.x;
        origin.y += box.pos.y;
    }
    return origin;
}

// The caller must have checked that table_state and its grid exist.
void add_table_parts(Document& document, RenderItemId table_id, const RenderItem& table,
                     uint32_t epoch, PaintBounds& a) {
    const CellGrid& grid = *table.table_state->grid;
    const auto add_part = [&](RenderItemId part) {
        const PaintBounds c = painted_bounds(document, part, epoch, BoundsVariant::BeforeTransform);
        if (c.unbounded) {
            a.unbounded = true;
        } else if (!c.empty) {
            const Point o = origin_in_table(document, table_id, part);
            add_rect(a, c.x0 + o.x, c.y0 + o.y, c.x1 + o.x, c.y1 + o.y);
        }
    };
    for (const RenderItemId caption : grid.captions) add_part(caption);
    for (size_t r = 0; r < grid.rows.size(); ++r) {
        const Point row_origin = origin_in_table(document, table_id, grid.rows[r].item);
        // A row adds only its own area here; its cells are added one by one below.
        own_painted_bounds(document, grid.rows[r].item, row_origin.x, row_origin.y, a);
        // The grid may hold fewer cell lists than rows, so the index is checked before use.
        if (grid.columns.empty() || r >= grid.cells.size()) continue;
        for (const GridCell& cell : grid.cells[r]) {
            if (cell.present) add_part(cell.item);
        }
    }
}

}  // namespace

// Epoch 0 bypasses the cache lookup. For any other value a stored result is returned as it is,
// even if style or layout has changed since, so a change needs a new epoch.
PaintBounds painted_bounds(Document& document, RenderItemId id, uint32_t epoch,
                           BoundsVariant variant) {
    const size_t which = variant == BoundsVariant::AsPlaced ? 1 : 0;
    {
        const RenderItem& item = render_arena::get(document.render, id);
        if (epoch != 0 && item.bounds_generation == epoch) return item.bounds[which];
    }
    PaintBounds a;
    own_painted_bounds(document, id, 0, 0, a);
    const RenderItem& item = render_arena::get(document.render, id);
    if (item.box_kind == BoxKind::Table && item.table_state && item.table_state->grid) {
        add_table_parts(document, id, item, epoch, a);
    } else {
        // Children move against the scroll offset: at position 100 scrolled by 30, a child
        // spanning 0..50 lands on 70..120.
        float ox = item.pos.x, oy = item.pos.y;
        if (item.scroll) {
            ox -= item.scroll->scroll_x;
            oy -= item.scroll->scroll_y;
        }
        for (const RenderItemId child : item.children) {
            const PaintBounds c = painted_bounds(document, child, epoch, BoundsVariant::AsPlaced);
            if (c.unbounded) {
                a.unbounded = true;
                // Later children are not visited, so the rectangle covers just those before this
                // one and the caches of the rest are left as they were.
                break;
            }
            if (!c.empty) add_rect(a, c.x0 + ox, c.y0 + oy, c.x1 + ox, c.y1 + oy);
        }
    }
    const FinishedBounds f = finish_painted_bounds(document, id, a);
    // Both variants are stored together, so a request for the other one in the same epoch needs no
    // second walk.
    RenderItem& cached = render_arena::get(document.render, id);
    cached.bounds[0] = f.before;
    cached.bounds[1] = f.after;
    cached.bounds_generation = epoch;
    return which == 1 ? f.after : f.before;
}

}  // namespace vireolay::paint

namespace vireolay::paint {

// Despite its name this visits only children displayed as table cells. Each border box is moved by
// `offset` before the call, and the walk ends as soon as `visit` returns false.
void for_each_child(const Document& document, RenderItemId id, Point offset, void* context,
                    bool (*visit)(void* context, const Rect& rect)) {
    const RenderItem& item = render_arena::get(document.render, id);
    for (const RenderItemId child : item.children) {
        const RenderItem& cell = render_arena::get(document.render, child);
        if (document.at(cell.element).style->display != paint::kTableCell) continue;
        Rect r = cell.border_box();
        r.x += offset.x;
        r.y += offset.y;
        if (!visit(context, r)) return;
    }
}

}  // namespace vireolay::paint
