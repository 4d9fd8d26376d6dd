// Box decorations of one render item: outer shadows, background layers,
// inset shadows, the border and the outline, and the per-fragment form of
// the same for inline boxes and table rows.

#include "vireolay/paint/decorations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "vireolay/css_length/css_length.h"
#include "vireolay/paint/background.h"
#include "vireolay/paint/snap.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::paint {
namespace {

constexpr float kEpsilon = 1e-4f;

float radius_length(const CssLength& l, float base) {
    if (l.is_predefined) return 0;
    if (l.unit == css_unit::kPercent || l.unit == css_unit::kCalc)
        return css_length::value_against(l, base);
    return l.value;
}

BoxShadowPaint shadow_paint(const Shadow& s) {
    BoxShadowPaint p;
    p.offset_x = decoration_length(s.offset_x);
    p.offset_y = decoration_length(s.offset_y);
    p.blur = std::max(decoration_length(s.blur), 0.0f);
    p.spread = decoration_length(s.spread);
    p.color = s.color;
    p.inset = s.inset ? 1 : 0;
    return p;
}

// How far the outer shadows reach beyond the box: the largest reach and
// the sum of them all.
struct ShadowReach {
    float largest = 0;
    float total = 0;
};

ShadowReach shadow_reach(const ElementStyle& style) {
    ShadowReach r;
    for (const Shadow& s : style.box_shadows) {
        if (s.inset) continue;
        const float reach = std::max(decoration_length(s.spread), 0.0f) +
                            2 * std::fabs(decoration_length(s.blur)) +
                            std::max(std::fabs(decoration_length(s.offset_x)),
                                     std::fabs(decoration_length(s.offset_y)));
        if (reach - r.largest >= kEpsilon) r.largest = reach;
        r.total += reach;
    }
    return r;
}

Rect grown(const Rect& r, float e) {
    return Rect{r.x - e, r.y - e, r.width + 2 * e, r.height + 2 * e};
}

bool layered(const PaintContext& context, ElementId element) {
    return context.layered_backgrounds != nullptr && context.layered_backgrounds->contains(element);
}

void draw_shadows(const PaintContext& context, SurfaceHandle surface, const ElementStyle& style,
                  bool inset, const Rect& box, const BorderRadii& radii) {
    const DocumentContainer* c = context.container;
    for (size_t i = style.box_shadows.size(); i-- > 0;) {
        const Shadow& s = style.box_shadows[i];
        if (s.inset != inset) continue;
        c->ops->draw_box_shadow(c->self, surface, box, radii, shadow_paint(s));
    }
}

// The part of `a` inside `b` (nothing left when they do not meet).
Rect overlap(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Paints the background layers bottom-up: the colour, then the image
// layers from the last to the first. `radii`, when given, replaces the
// element's radii in every layer; `root_clip` replaces the border and clip
// boxes of the root's layers. `opaque_border` goes into every image layer.
// `piece`, when given, is the border box of the one fragment painted: the
// layers are laid out on `content_box`, the box unbroken, and each shows
// only what falls inside the fragment. With `down_the_piece` they show all
// down it: a row's in a cell that spans rows below it.
void draw_backgrounds(const BoxPaint& box, const ElementStyle* source, const Rect& content_box,
                      const BorderRadii* radii, const std::optional<Rect>& root_clip,
                      const std::array<float, 4>& opaque_border = {}, const Rect* piece = nullptr,
                      bool down_the_piece = false) {
    if (source == nullptr) return;
    const int32_t n = static_cast<int32_t>(source->background_image.size());
    const bool images = !layered(box.context, box.element);
    const float ratio = box.context.device_pixel_ratio;
    const WebColor& color = source->background_color;
    const bool skip_color =
        color.red == 0 && color.green == 0 && color.blue == 0 && color.alpha == 0;
    for (int32_t index = skip_color ? n - 1 : n; index >= 0; --index) {
        if (index < n && !images) break;
        BackgroundPaint paint{};
        if (!prepare_background_layer(*source, box.document, box.context, index, content_box,
                                      box.element, box.item, paint)) {
            continue;
        }
        if (radii != nullptr) paint.radii = *radii;
        if (root_clip) {
            paint.clip_box = *root_clip;
            paint.border_box = *root_clip;
        }
        if (piece != nullptr) {
            paint.clip_box = overlap(paint.clip_box, *piece);
            if (down_the_piece) {
                paint.clip_box.y = piece->y;
                paint.clip_box.height = piece->height;
            }
            paint.border_box = *piece;
        }
        paint.border_box = snap_rect(paint.border_box, ratio);
        paint.clip_box = snap_rect(paint.clip_box, ratio);
        paint.image_rect = snap_rect(paint.image_rect, ratio);
        if (index < n) paint.opaque_border = opaque_border;
        draw_background_layer(*source, box.context, box.surface, index, paint);
    }
}

BorderSide side_of(const CssLength& width, uint32_t style, WebColor color) {
    return BorderSide{decoration_length(width), style, color};
}

// The outline around a snapped border box of the given radii: offset plus
// width outside it.
// `width` is the outline's width and `e` its offset plus width.
[[gnu::always_inline]] inline void draw_outline(const BoxPaint& box, const ElementStyle& style,
                                                float width, float e, const Rect& snapped,
                                                const BorderRadii& radii) {
    BorderSet set;
    const BorderSide side{width, style.outline_style, style.outline_color};
    set.sides = {side, side, side, side};
    set.radii = radii;
    // A rounded corner's curve grows by as much; a square one (either radius
    // 0) stays square, as do the ends a fragment does not carry.
    if (radii.top_left_x >= kEpsilon || radii.top_right_x >= kEpsilon ||
        radii.bottom_right_x >= kEpsilon || radii.bottom_left_x >= kEpsilon) {
        float* values[8] = {&set.radii.top_left_x,     &set.radii.top_left_y,
                            &set.radii.top_right_x,    &set.radii.top_right_y,
                            &set.radii.bottom_right_x, &set.radii.bottom_right_y,
                            &set.radii.bottom_left_x,  &set.radii.bottom_left_y};
        for (int corner = 0; corner < 4; ++corner) {
            float& x = *values[corner * 2];
            float& y = *values[corner * 2 + 1];
            if (x >= kEpsilon && y >= kEpsilon) {
                x = clamp_negative(x + e);
                y = clamp_negative(y + e);
            }
        }
    }
    const DocumentContainer* c = box.context.container;
    c->ops->draw_borders(c->self, box.surface, set, grown(snapped, e), 0);
}

// What a fragment visitor carries: the painting arguments, the shadow
// reach of the whole box and where the fragments' coordinates start
// relative to the paint origin (a row's cell rectangles are in the row's
// own content box).
struct FragmentPaint {
    const BoxPaint* box;
    const ElementStyle* background;  // the background record painted, or null
    float reach = 0;
    Point offset;
    // An inline box's backgrounds are laid out on the box unbroken, its
    // fragments' border boxes side by side in visual order: `unbroken` is
    // that row's width (0: each fragment is a box of its own) and `before`
    // how much of it lies left of the fragment painted.
    float unbroken = 0, before = 0;
    // Only the backgrounds: a row group's under the cells of one of its
    // rows.
    bool backgrounds_only = false;
    // The border box (page coordinates) a row's or row group's backgrounds
    // are laid out on, of which each cell shows its piece.
    std::optional<Rect> whole{};
    // How far an inline box's outline reaches beyond each fragment (0: none
    // is drawn; rows and cells draw none), its width and its offset plus
    // width.
    float outline_reach = 0, outline_width = 0, outline_e = 0;
};

// `left` and `right`: whether the fragment carries the box's left and
// right edges (an inline box's first fragment carries its start side).
bool draw_fragment_decorations(void* closure, const Rect& fragment, bool left, bool right) {
    const FragmentPaint& f = *static_cast<const FragmentPaint*>(closure);
    const BoxPaint& box = *f.box;
    const ElementStyle& style = box.document.at(box.element).style;
    const Rect rect{fragment.x + box.x + f.offset.x, fragment.y + box.y + f.offset.y,
                    fragment.width, fragment.height};
    if (!rects_intersect(grown(rect, f.outline_reach > f.reach ? f.outline_reach : f.reach),
                         box.clip, false))
        return true;
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    if (f.backgrounds_only) {
        // The layers grow from the content box by the row's edges.
        const Rect area = f.whole ? *f.whole : rect;
        const Rect content{area.x + item.padding.left + item.border.left,
                           area.y + item.padding.top + item.border.top,
                           area.width - item.padding.left - item.padding.right - item.border.left -
                               item.border.right,
                           area.height - item.padding.top - item.padding.bottom - item.border.top -
                               item.border.bottom};
        if (f.whole) {
            const Rect piece = snap_rect(rect, box.context.device_pixel_ratio);
            draw_backgrounds(box, f.background, content, nullptr, std::nullopt, {}, &piece);
        } else {
            draw_backgrounds(box, f.background, content, nullptr, std::nullopt);
        }
        return true;
    }

    const BorderRadii full = resolve_border_radii(style, rect.width, rect.height);
    BorderSet set;
    set.sides.fill(BorderSide{0, border_style::kNone, kTransparent});  // sides not taken are zero
    set.sides[border_side::kTop] =
        side_of(style.border_top_width, style.border_top_style, style.border_top_color);
    set.sides[border_side::kBottom] =
        side_of(style.border_bottom_width, style.border_bottom_style, style.border_bottom_color);
    if (left) {
        set.sides[border_side::kLeft] =
            side_of(style.border_left_width, style.border_left_style, style.border_left_color);
        set.radii.top_left_x = full.top_left_x;
        set.radii.top_left_y = full.top_left_y;
        set.radii.bottom_left_x = full.bottom_left_x;
        set.radii.bottom_left_y = full.bottom_left_y;
    }
    if (right) {
        set.sides[border_side::kRight] =
            side_of(style.border_right_width, style.border_right_style, style.border_right_color);
        set.radii.top_right_x = full.top_right_x;
        set.radii.top_right_y = full.top_right_y;
        set.radii.bottom_right_x = full.bottom_right_x;
        set.radii.bottom_right_y = full.bottom_right_y;
    }
    const Rect snapped = snap_rect(rect, box.context.device_pixel_ratio);
    const DocumentContainer* c = box.context.container;
    // A fragment of a broken inline box shows the shadows of the box
    // unbroken, cut at the sides it does not carry, as its border is.
    const auto shadows = [&](bool inset) {
        if (std::none_of(style.box_shadows.begin(), style.box_shadows.end(),
                         [&](const Shadow& s) { return s.inset == inset; }))
            return;
        if (f.unbroken <= 0 || (left && right)) {
            draw_shadows(box.context, box.surface, style, inset, snapped, set.radii);
            return;
        }
        const Rect whole = snap_rect(Rect{rect.x - f.before, rect.y, f.unbroken, rect.height},
                                     box.context.device_pixel_ratio);
        const float reach = f.reach + 1;
        const float x0 = left ? snapped.x - reach : snapped.x;
        const float x1 = right ? snapped.x + snapped.width + reach : snapped.x + snapped.width;
        c->ops->push_clip(c->self, Rect{x0, snapped.y - reach, x1 - x0, snapped.height + 2 * reach},
                          CornerRadii{});
        draw_shadows(box.context, box.surface, style, inset, whole,
                     resolve_border_radii(style, whole.width, whole.height));
        c->ops->pop_clip(c->self);
    };
    shadows(false);
    // The layers take the fragment as their content box, so that the paint's
    // boxes grow from it by the item's edges: a row's are laid out on the
    // whole row and painted in the cell (one spanning rows repeats them
    // down it as far as they repeat).
    const Rect area = f.whole          ? *f.whole
                      : f.unbroken > 0 ? Rect{rect.x - f.before, rect.y, f.unbroken, rect.height}
                                       : rect;
    const Rect content{
        area.x + item.padding.left + item.border.left, area.y + item.padding.top + item.border.top,
        area.width - item.padding.left - item.padding.right - item.border.left - item.border.right,
        area.height - item.padding.top - item.padding.bottom - item.border.top -
            item.border.bottom};
    if (f.unbroken > 0 || f.whole)
        draw_backgrounds(box, f.background, content, &set.radii, std::nullopt, {}, &snapped,
                         f.whole.has_value());
    else
        draw_backgrounds(box, f.background, content, &set.radii, std::nullopt);
    shadows(true);
    // A row of a table with collapsed borders leaves its border to the cells.
    if (item.cell_borders_by_table != 0) return true;
    c->ops->draw_borders(c->self, box.surface, set, snapped, 0);
    // Each fragment of an inline box is outlined all round, at the curves of
    // the sides it carries.
    if (f.outline_reach > 0)
        draw_outline(box, style, f.outline_width, f.outline_e, snapped, set.radii);
    return true;
}

// The decorations of an inline box, fragment by fragment, or of the one
// fragment `only` when that is not below 0.
void draw_inline_fragments(const BoxPaint& box, const ElementStyle* background, float reach,
                           int32_t only) {
    const ElementStyle& style = box.document.at(box.element).style;
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    FragmentPaint f{&box, background, reach, {}, 0, 0};
    if (style.outline_style != 0) {
        const float outline_width = decoration_length(style.outline_width);
        if (outline_width > 0) {
            f.outline_width = outline_width;
            f.outline_e = outline_width + decoration_length(style.outline_offset);
            f.outline_reach = std::max(f.outline_e, outline_width);
        }
    }
    const std::vector<Rect>& fragments = item.line_fragments;  // painting moves no slot
    // Each fragment is the box's margin box on its line: its border box
    // leaves out the margins of the sides that it carries.
    const bool rtl = style.direction == 1;
    const auto border_box_of = [&](size_t i, bool& left, bool& right) {
        const bool first = i == 0, last = i + 1 == fragments.size();
        left = rtl ? last : first;
        right = rtl ? first : last;
        Rect border_box = fragments[i];
        border_box.y += item.margin.top;
        border_box.height -= item.margin.top + item.margin.bottom;
        if (left) {
            border_box.x += item.margin.left;
            border_box.width -= item.margin.left;
        }
        if (right) border_box.width -= item.margin.right;
        return border_box;
    };
    // The box unbroken and then cut at its breaks (box-decoration-break:
    // slice): its backgrounds run on from one fragment to the next, the
    // first fragment at the start side.
    bool left = false, right = false;
    for (size_t i = 0; i < fragments.size(); ++i) f.unbroken += border_box_of(i, left, right).width;
    float done = 0;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const Rect border_box = border_box_of(i, left, right);
        f.before = rtl ? f.unbroken - done - border_box.width : done;
        done += border_box.width;
        if (only < 0 || static_cast<size_t>(only) == i)
            draw_fragment_decorations(&f, border_box, left, right);
    }
}

}  // namespace

float decoration_length(const CssLength& length) {
    return css_length::fixed_value(length);
}

std::array<BorderSide, 4> element_border_sides(const ElementStyle& s) {
    std::array<BorderSide, 4> sides;
    sides[border_side::kLeft] =
        side_of(s.border_left_width, s.border_left_style, s.border_left_color);
    sides[border_side::kTop] = side_of(s.border_top_width, s.border_top_style, s.border_top_color);
    sides[border_side::kRight] =
        side_of(s.border_right_width, s.border_right_style, s.border_right_color);
    sides[border_side::kBottom] =
        side_of(s.border_bottom_width, s.border_bottom_style, s.border_bottom_color);
    return sides;
}

void fit_border_radii(BorderRadii& r, float width, float height) {
    float* values[8] = {&r.top_left_x,     &r.top_left_y,     &r.top_right_x,   &r.top_right_y,
                        &r.bottom_right_x, &r.bottom_right_y, &r.bottom_left_x, &r.bottom_left_y};
    for (float* v : values) *v = clamp_negative(*v);
    // Where the two corners of a side need more than the side's length, every
    // corner shrinks by the one factor of the tightest side, so that curves
    // keep their shape and neighbours still meet.
    float f = 1;
    auto side = [&f](float length, float a, float b) {
        const float sum = a + b;
        if (sum - length >= kEpsilon) f = std::min(f, std::max(length, 0.0f) / sum);
    };
    side(width, r.top_left_x, r.top_right_x);
    side(width, r.bottom_left_x, r.bottom_right_x);
    side(height, r.top_left_y, r.bottom_left_y);
    side(height, r.top_right_y, r.bottom_right_y);
    if (f < 1) {
        for (float* v : values) {
            *v *= f;
            if (!std::isfinite(*v)) *v = 0;
        }
    }
}

BorderRadii resolve_border_radii(const ElementStyle& s, float width, float height) {
    BorderRadii r;
    r.top_left_x = radius_length(s.border_top_left_radius_x, width);
    r.top_left_y = radius_length(s.border_top_left_radius_y, height);
    r.top_right_x = radius_length(s.border_top_right_radius_x, width);
    r.top_right_y = radius_length(s.border_top_right_radius_y, height);
    r.bottom_right_x = radius_length(s.border_bottom_right_radius_x, width);
    r.bottom_right_y = radius_length(s.border_bottom_right_radius_y, height);
    r.bottom_left_x = radius_length(s.border_bottom_left_radius_x, width);
    r.bottom_left_y = radius_length(s.border_bottom_left_radius_y, height);
    fit_border_radii(r, width, height);
    return r;
}

bool has_visible_border(const ElementStyle& s) {
    for (const CssLength* w : {&s.border_left_width, &s.border_right_width, &s.border_top_width,
                               &s.border_bottom_width}) {
        if (std::fabs(decoration_length(*w)) >= kEpsilon) return true;
    }
    return false;
}

void draw_inline_fragment_decorations(const BoxPaint& box, int32_t fragment) {
    const ElementStyle& style = box.document.at(box.element).style;
    const ElementStyle* background = background_source(box.document, box.element);
    if (background == nullptr && !has_visible_border(style) && style.box_shadows.empty() &&
        !(style.outline_style != 0 && decoration_length(style.outline_width) > 0))
        return;
    draw_inline_fragments(box, background, shadow_reach(style).largest, fragment);
}

void draw_row_group_background(const BoxPaint& row, ElementId group) {
    const ElementStyle* background = background_source(row.document, group);
    if (background == nullptr) return;
    const RenderItem& item = render_arena::get(row.document.render, row.item);
    FragmentPaint f{&row, background, 0, item.pos, 0, 0};
    f.backgrounds_only = true;
    // The row's place is the group's content box: its images and gradients
    // are laid out over the whole group, as the browser lays them out.
    if (item.parent) {
        const RenderItem& g = render_arena::get(row.document.render, *item.parent);
        f.whole =
            Rect{row.x - g.padding.left - g.border.left, row.y - g.padding.top - g.border.top,
                 g.size.width + g.padding.left + g.padding.right + g.border.left + g.border.right,
                 g.size.height + g.padding.top + g.padding.bottom + g.border.top + g.border.bottom};
    }
    for_each_cell_box(row.document, row.item, &f, draw_fragment_decorations,
                      item.cell_borders_by_table == 2);
}

void draw_column_background(const BoxPaint& cell, ElementId column, const Rect& whole) {
    const ElementStyle* background = background_source(cell.document, column);
    if (background == nullptr) return;
    const RenderItem& item = render_arena::get(cell.document.render, cell.item);
    // The layers grow from the content box by the cell's edges.
    const Rect content{
        whole.x + item.padding.left + item.border.left,
        whole.y + item.padding.top + item.border.top,
        whole.width - item.padding.left - item.padding.right - item.border.left - item.border.right,
        whole.height - item.padding.top - item.padding.bottom - item.border.top -
            item.border.bottom};
    const Rect piece = snap_rect(Rect{cell.x + item.pos.x - item.padding.left - item.border.left,
                                      cell.y + item.pos.y - item.padding.top - item.border.top,
                                      item.size.width + item.padding.left + item.padding.right +
                                          item.border.left + item.border.right,
                                      item.size.height + item.padding.top + item.padding.bottom +
                                          item.border.top + item.border.bottom},
                                 cell.context.device_pixel_ratio);
    const BoxPaint box{cell.document, cell.context, cell.surface, cell.x,
                       cell.y,        column,       cell.clip,    cell.item};
    draw_backgrounds(box, background, content, nullptr, std::nullopt, {}, &piece);
}

void draw_box_decorations(const BoxPaint& box) {
    const Element& element = box.document.at(box.element);
    const ElementStyle& style = element.style;
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    const float outline_width = decoration_length(style.outline_width);
    const bool outline = outline_width > 0 && style.outline_style != 0;
    const ElementStyle* background = background_source(box.document, box.element);
    if (background == nullptr && !has_visible_border(style) && style.box_shadows.empty() &&
        !outline)
        return;
    const ShadowReach reach = shadow_reach(style);
    if (item.box_kind == BoxKind::TableRow) {
        FragmentPaint f{&box, background, reach.largest, item.pos, 0, 0};
        // Its images and gradients are laid out over the whole row, as the
        // browser lays them out; each cell shows its piece.
        f.whole = Rect{box.x + item.pos.x - item.padding.left - item.border.left,
                       box.y + item.pos.y - item.padding.top - item.border.top,
                       item.size.width + item.padding.left + item.padding.right + item.border.left +
                           item.border.right,
                       item.size.height + item.padding.top + item.padding.bottom + item.border.top +
                           item.border.bottom};
        for_each_cell_box(box.document, box.item, &f, draw_fragment_decorations,
                          item.cell_borders_by_table == 2);
        return;
    }
    if (item.box_kind == BoxKind::Inline) {
        draw_inline_fragments(box, background, reach.largest, -1);
        return;
    }
    Rect content{box.x + item.pos.x, box.y + item.pos.y, item.size.width, item.size.height};
    const Rect whole{content.x - item.padding.left - item.border.left,
                     content.y - item.padding.top - item.border.top,
                     item.size.width + item.padding.left + item.padding.right + item.border.left +
                         item.border.right,
                     item.size.height + item.padding.top + item.padding.bottom + item.border.top +
                         item.border.bottom};
    // A table's shadows, background and borders are the table box's own,
    // between its captions; its outline goes round them too.
    Rect border_box = whole;
    if (item.box_kind == BoxKind::Table) [[unlikely]] {
        border_box = table_box_between_captions(box.document, item, whole);
        content.y += border_box.y - whole.y;
        content.height -= whole.height - border_box.height;
    }
    const bool is_root = !element.parent;
    Rect cull = grown(whole, reach.total);
    const float outline_offset = decoration_length(style.outline_offset);
    const float outline_reach =
        outline_offset >= kEpsilon ? outline_offset + outline_width : outline_width;
    if (outline_reach >= kEpsilon) cull = grown(cull, outline_reach);
    if (!is_root && box.clip && !rects_intersect(cull, box.clip, false)) return;

    const Rect background_content = content;
    const float ratio = box.context.device_pixel_ratio;
    const Rect snapped = snap_rect(border_box, ratio);
    const BorderRadii radii = resolve_border_radii(style, snapped.width, snapped.height);

    const bool exempt = box.context.shadow_exempt == 1 && box.context.shadow_exempt_element &&
                        *box.context.shadow_exempt_element == box.element;
    if (!exempt) draw_shadows(box.context, box.surface, style, false, snapped, radii);

    const bool table =
        style.display == display_value::kTable || style.display == display_value::kInlineTable;
    const bool borders = table ? style.border_collapse == 1 && item.cell_borders_by_table == 0
                               : item.cell_borders_by_table == 0;
    // The solid opaque sides this box draws over its background (a table's
    // borders and the root's background reach further: neither is told).
    std::array<float, 4> opaque_border{};
    if (borders && !table && !is_root) {
        const std::array<BorderSide, 4> sides = element_border_sides(style);
        const float used[4] = {item.border.left, item.border.top, item.border.right,
                               item.border.bottom};
        for (size_t i = 0; i < 4; ++i) {
            const BorderSide& side = sides[i];
            if ((item.collapsed_border_mask & (1u << i)) == 0 &&
                side.style == border_style::kSolid && side.color.alpha == 255)
                opaque_border[i] = std::min(side.width, used[i]);
        }
    }
    draw_backgrounds(box, background, background_content, nullptr,
                     is_root && box.clip ? box.clip : std::nullopt, opaque_border);

    bool any_inset = false;
    for (const Shadow& s : style.box_shadows) any_inset = any_inset || s.inset;
    if (any_inset) {
        const Rect padding{snapped.x + item.border.left, snapped.y + item.border.top,
                           snapped.width - item.border.left - item.border.right,
                           snapped.height - item.border.top - item.border.bottom};
        BorderRadii inner = radii;
        inner.top_left_x = clamp_negative(inner.top_left_x - item.border.left);
        inner.bottom_left_x = clamp_negative(inner.bottom_left_x - item.border.left);
        inner.top_right_x = clamp_negative(inner.top_right_x - item.border.right);
        inner.bottom_right_x = clamp_negative(inner.bottom_right_x - item.border.right);
        inner.top_left_y = clamp_negative(inner.top_left_y - item.border.top);
        inner.top_right_y = clamp_negative(inner.top_right_y - item.border.top);
        inner.bottom_left_y = clamp_negative(inner.bottom_left_y - item.border.bottom);
        inner.bottom_right_y = clamp_negative(inner.bottom_right_y - item.border.bottom);
        draw_shadows(box.context, box.surface, style, true, padding, inner);
    }

    if (borders) draw_item_borders(box.document, box.context, box.item, box.surface, border_box);

    if (outline) {
        if (whole.height != border_box.height) [[unlikely]] {
            const Rect around = snap_rect(whole, ratio);
            draw_outline(box, style, outline_width, outline_offset + outline_width, around,
                         resolve_border_radii(style, around.width, around.height));
        } else {
            draw_outline(box, style, outline_width, outline_offset + outline_width, snapped, radii);
        }
    }
}

Rect table_box_between_captions(const Document& document, const RenderItem& table, Rect box) {
    if (!table.table_state || !table.table_state->grid) return box;
    const CellGrid& grid = *table.table_state->grid;
    constexpr uint32_t kCaptionBottom = 1;
    float below = 0;
    for (const RenderItemId caption : grid.captions) {
        const RenderItem& c = render_arena::get(document.render, caption);
        if (document.at(c.element).style->caption_side == kCaptionBottom)
            below += c.margin_box_height();
    }
    box.y += grid.top_captions_height;
    box.height -= grid.top_captions_height + below;
    return box;
}

void draw_item_borders(const Document& document, const PaintContext& context, RenderItemId id,
                       SurfaceHandle surface, Rect border_box) {
    const RenderItem& item = render_arena::get(document.render, id);
    const Element& element = document.at(item.element);
    const ElementStyle& s = element.style;
    BorderSet set;
    set.sides = element_border_sides(s);
    // Mask bits: 1 left, 2 top, 4 right, 8 bottom, the order of the sides.
    bool any = false;
    for (size_t i = 0; i < 4; ++i) {
        if ((item.collapsed_border_mask & (1u << i)) != 0) set.sides[i].style = border_style::kNone;
        any = any || std::fabs(set.sides[i].width) >= kEpsilon;
    }
    if (!any) return;
    border_box = snap_rect(border_box, context.device_pixel_ratio);
    set.radii = resolve_border_radii(s, border_box.width, border_box.height);
    const DocumentContainer* c = context.container;
    c->ops->draw_borders(c->self, surface, set, border_box, element.parent ? 0 : 1);
}

void for_each_cell_box(const Document& document, RenderItemId row_id, void* visitor_context,
                       CellBoxVisitor visitor, bool inside_cell_borders) {
    const RenderItem& row = render_arena::get(document.render, row_id);
    std::optional<Rect> pending;
    bool first = true;
    for (const RenderItemId child : row.children) {
        const RenderItem& cell = render_arena::get(document.render, child);
        const ElementStyle& cell_style = document.at(cell.element).style;
        if (cell_style.display != display_value::kTableCell) continue;
        // A hidden cell shows nothing of the row or row group behind it.
        if (cell_style.visibility != 0) continue;
        Rect rect{cell.pos.x - cell.padding.left - cell.border.left,
                  cell.pos.y - cell.margin.top - cell.padding.top - cell.border.top -
                      row.padding.top - row.border.top,
                  cell.size.width + cell.padding.left + cell.padding.right + cell.border.left +
                      cell.border.right - cell.margin.left,
                  cell.margin_box_height() + row.padding.top + row.padding.bottom + row.border.top +
                      row.border.bottom};
        if (inside_cell_borders) {
            rect.x += cell.border.left;
            rect.y += cell.border.top;
            rect.width -= cell.border.left + cell.border.right;
            rect.height -= cell.border.top + cell.border.bottom;
        }
        if (pending) {
            if (!visitor(visitor_context, *pending, first, false)) return;
            first = false;
        }
        pending = rect;
    }
    if (pending) visitor(visitor_context, *pending, first, true);
}

}  // namespace vireolay::paint
