// Stacking order and paint phases.

#include "vireolay/paint/stacking.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "vireolay/paint/decorations.h"
#include "vireolay/paint/effects.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/table_paint.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::paint {
namespace {

namespace display_kw {
constexpr uint32_t kNone = 0, kInline = 2, kInlineBlock = 3, kInlineTable = 4, kInlineText = 15,
                   kInlineFlex = 17, kInlineGrid = 19;
}
constexpr uint32_t kFixed = 3;
constexpr uint32_t kSticky = 4;
constexpr uint32_t kPaintContainment = 0x10;
constexpr uint32_t kBackfaceHidden = 1;

bool inline_level(uint32_t display) {
    return display == display_kw::kInline || display == display_kw::kInlineBlock ||
           display == display_kw::kInlineTable || display == display_kw::kInlineText ||
           display == display_kw::kInlineFlex || display == display_kw::kInlineGrid;
}
bool atomic_inline(uint32_t display) {
    return display == display_kw::kInlineBlock || display == display_kw::kInlineFlex ||
           display == display_kw::kInlineGrid;
}
bool floating(const ElementStyle& s) {
    return s.float_side != 0;
}
bool positioned(const ElementStyle& s) {
    return s.position > 0;
}

const ElementStyle& style_of(const Document& d, RenderItemId id) {
    return d.at(render_arena::get(d.render, id).element).style;
}

void draw(Document& d, const PaintContext& context, Point origin, RenderItemId id,
          SurfaceHandle surface, const std::optional<Rect>& clip) {
    paint::draw_element(d, context, origin.x, origin.y, render_arena::get(d.render, id).element,
                        surface, clip, id);
}

// A fixed box escapes the clips of its ancestors unless an effect group
// holds it.
template <class Paint>
void paint_fixed(const Document& d, const PaintContext& context, RenderItemId id, Paint paint) {
    const DocumentContainer& c = *context.container;
    const bool escape = !has_effect_ancestor(d, id);
    if (escape) c.ops->suspend_clips(c.self);
    paint();
    if (escape) c.ops->resume_clips(c.self);
}

}  // namespace

bool creates_effect_group(const ElementStyle& s) {
    return s.clip_shape != 0 || s.position == kSticky || s.opacity < 1.0f ||
           !s.transforms.empty() || s.backface_visibility == kBackfaceHidden ||
           !s.filters.empty() || !s.backdrop_filters.empty();
}

bool paints_nothing(const Document& d, const RenderItem& item) {
    const ElementStyle& s = d.at(item.element).style;
    return item.collapsed || s.display == display_kw::kNone;
}

bool clips_overflow(const ElementStyle& s) {
    return s.overflow > 0 || (s.contain & kPaintContainment) != 0;
}

void paint_stacking_context(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                            SurfaceHandle surface, const std::optional<Rect>& clip,
                            bool include_positioned) {
    const RenderItem& item = render_arena::get(d.render, id);
    if (paints_nothing(d, item)) return;
    std::set<int32_t> zs;
    if (include_positioned) {
        for (const RenderItemId p : item.positioned) zs.insert(z_order(style_of(d, p)));
        // Positioned boxes held by a box that paints no positioned pass of its
        // own (a container that is neither positioned nor a group) are found
        // through the tree.
        if (d.render.contained_positioned) collect_z_orders(d, id, zs);
    }
    paint_in_stacking_order(d, context, origin, id, surface, clip, zs);
}

void paint_in_stacking_order(Document& d, const PaintContext& context, Point origin,
                             RenderItemId id, SurfaceHandle surface,
                             const std::optional<Rect>& clip, const std::set<int32_t>& zs) {
    const auto first_non_negative = zs.lower_bound(0);
    for (auto z = zs.begin(); z != first_non_negative; ++z) {
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, *z);
    }
    paint_phase(d, context, origin, id, surface, clip, PaintPhase::BlockLevel, 0);
    paint_phase(d, context, origin, id, surface, clip, PaintPhase::Floats, 0);
    paint_phase(d, context, origin, id, surface, clip, PaintPhase::InlineLevel, 0);
    for (auto z = first_non_negative; z != zs.end(); ++z) {
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, *z);
    }
}

void paint_phase(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                 SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                 int32_t z) {
    const RenderItem& item = render_arena::get(d.render, id);
    // A table with a grid paints its captions, rows and cells in grid order.
    if (item.box_kind == BoxKind::Table && item.table_state && item.table_state->grid) {
        paint::paint_table_children(d, context, origin, id, surface, clip, phase, z);
        return;
    }
    if (item.box_kind == BoxKind::InlineContent && item.line_layout && item.line_layout->ellipsis) {
        paint_children_with_ellipsis(d, context, origin, id, surface, clip, phase, z);
    } else {
        paint_children(d, context, origin, id, surface, clip, phase, z);
    }
}

void paint_children(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                    SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                    int32_t z) {
    const RenderItem& item = render_arena::get(d.render, id);
    const PaintState& state = d.paint_state;
    if (state.layer_owned_elements.contains(item.element)) return;
    Point inner{origin.x + item.pos.x, origin.y + item.pos.y};
    if (item.scroll) {
        inner.x -= item.scroll->scroll_x;
        inner.y -= item.scroll->scroll_y;
    }
    const ElementStyle& s = d.at(item.element).style;
    const bool clipped =
        clips_overflow(s) && state.clip_owner != item.element && s.display != display_kw::kInline;
    if (clipped) push_overflow_clip(d, context, origin, id);
    const bool cull = clip.has_value() && state.cull_to_clip;
    for (const RenderItemId child : item.children) {
        const RenderItem& c = render_arena::get(d.render, child);
        if (state.layered_children.contains(c.element)) continue;
        if (cull) {
            const PaintBounds b =
                painted_bounds(d, child, d.render.pass_number, BoundsVariant::AsPlaced);
            if (!b.unbounded) {
                if (b.empty) continue;
                const float left = b.x0 + inner.x, top = b.y0 + inner.y, right = b.x1 + inner.x,
                            bottom = b.y1 + inner.y;
                if (clip->x > right || left > clip->x + clip->width || clip->y > bottom ||
                    top > clip->y + clip->height) {
                    continue;
                }
            }
        }
        if (paints_nothing(d, c)) continue;
        paint_child_in_phase(d, context, inner, child, surface, clip, phase, z);
    }
    if (clipped) context.container->ops->pop_clip(context.container->self);
}

void paint_children_with_ellipsis(Document& d, const PaintContext& context, Point origin,
                                  RenderItemId id, SurfaceHandle surface,
                                  const std::optional<Rect>& clip, PaintPhase phase, int32_t z) {
    paint_children(d, context, origin, id, surface, clip, phase, z);
    if (phase != PaintPhase::InlineLevel) return;
    const RenderItem& item = render_arena::get(d.render, id);
    const ElementStyle& s = d.at(item.element).style;
    if (!item.line_layout || s.font == 0) return;
    static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    const DocumentContainer& c = *context.container;
    for (const Rect& mark : item.line_layout->ellipses) {
        c.ops->paint_text(c.self, surface, kEllipsis, s.font, s.color,
                          origin.x + item.pos.x + mark.x, origin.y + item.pos.y + mark.y,
                          mark.width, mark.height, {});
    }
}

void paint_child_in_phase(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                          SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                          int32_t z) {
    const ElementStyle& s = style_of(d, id);
    const bool is_float = floating(s);
    const bool is_positioned = positioned(s);
    const bool is_inline = inline_level(s.display);
    const auto recurse = [&] { paint_phase(d, context, origin, id, surface, clip, phase, z); };
    const auto own_context = [&](bool with_positioned) {
        record_painted(d, id);
        draw(d, context, origin, id, surface, clip);
        paint_stacking_context(d, context, origin, id, surface, clip, with_positioned);
    };

    if (creates_effect_group(s)) {
        switch (phase) {
            case PaintPhase::BlockLevel:
                if (!is_float && !is_positioned && !is_inline)
                    paint_effect_group(d, context, origin, id, surface, clip);
                return;
            case PaintPhase::Floats:
                if (is_float && !is_positioned)
                    paint_effect_group(d, context, origin, id, surface, clip);
                return;
            case PaintPhase::InlineLevel:
                if (is_inline && !is_float && !is_positioned)
                    paint_effect_group(d, context, origin, id, surface, clip);
                return;
            case PaintPhase::Positioned:
                if (!is_positioned || z_order(s) != z) return;
                if (s.position == kFixed) {
                    paint_fixed(d, context, id, [&] {
                        paint_effect_group(d, context, {0, 0}, id, surface, clip);
                    });
                } else {
                    paint_effect_group(d, context, origin, id, surface, clip);
                }
                return;
        }
        return;
    }

    switch (phase) {
        case PaintPhase::BlockLevel:
            if (is_float || is_positioned) return;
            if (!is_inline) {
                record_painted(d, id);
                draw(d, context, origin, id, surface, clip);
                recurse();
            } else if (s.display != display_kw::kInlineBlock) {
                recurse();
            }
            return;
        case PaintPhase::Floats:
            if (is_positioned) return;
            if (is_float) {
                own_context(false);
            } else if (s.display != display_kw::kInlineBlock) {
                recurse();
            }
            return;
        case PaintPhase::InlineLevel:
            if (is_float || is_positioned) return;
            if (!is_inline) {
                recurse();
            } else if (atomic_inline(s.display)) {
                own_context(false);
            } else {
                record_painted(d, id);
                draw(d, context, origin, id, surface, clip);
                recurse();
            }
            return;
        case PaintPhase::Positioned:
            if (!is_positioned) {
                recurse();
                return;
            }
            if (z_order(s) != z) return;
            if (s.position != kFixed) {
                own_context(true);
                return;
            }
            record_painted(d, id);
            paint_fixed(d, context, id, [&] {
                draw(d, context, {0, 0}, id, surface, clip);
                paint_stacking_context(d, context, {0, 0}, id, surface, clip, true);
            });
            return;
    }
}

void push_overflow_clip(const Document& d, const PaintContext& context, Point origin,
                        RenderItemId id) {
    const RenderItem& item = render_arena::get(d.render, id);
    const Rect rect{origin.x + item.pos.x - item.padding.left,
                    origin.y + item.pos.y - item.padding.top,
                    item.size.width + item.padding.left + item.padding.right,
                    item.size.height + item.padding.top + item.padding.bottom};
    const Rect border = item.border_box();
    CornerRadii r = resolve_border_radii(d.at(item.element).style, border.width, border.height);
    // The padding box's corners lie inside the border.
    const auto less = [](float& radius, float border_width) {
        radius -= border_width;
        if (radius <= -1e-4f) radius = 0;
    };
    less(r.top_left_x, item.border.left);
    less(r.top_left_y, item.border.top);
    less(r.top_right_x, item.border.right);
    less(r.top_right_y, item.border.top);
    less(r.bottom_right_x, item.border.right);
    less(r.bottom_right_y, item.border.bottom);
    less(r.bottom_left_x, item.border.left);
    less(r.bottom_left_y, item.border.bottom);
    context.container->ops->push_clip(context.container->self, rect, r);
}

bool has_effect_ancestor(const Document& d, RenderItemId id) {
    std::optional<RenderItemId> at = render_arena::get(d.render, id).parent;
    while (at && render_arena::is_live(d.render, *at)) {
        if (creates_effect_group(style_of(d, *at))) return true;
        at = render_arena::get(d.render, *at).parent;
    }
    return false;
}

void record_painted(Document& d, RenderItemId id) {
    if (d.paint_state.paint_order && style_of(d, id).visibility == 0)
        d.paint_state.paint_order->push_back(id);
}

}  // namespace vireolay::paint
