// Fieldsets with a legend: the shifted background and the border drawn in
// three clipped pieces around the legend's gap.

#include "vireolay/paint/fieldset.h"

#include "vireolay/paint/background.h"
#include "vireolay/paint/box_step.h"
#include "vireolay/paint/snap.h"

namespace vireolay::paint {
namespace {

// Draws the background and border of a fieldset around its legend, or hands over to
// draw_element_box when no legend is found among the box's direct children. The legend's outer
// height gives a downward shift, and the content and border rectangles are both built from it.
// Background layers go first, then the whole border is drawn up to three times, each time under a
// clip that leaves out the strip of top border behind the legend.
constexpr float kEpsilon = 1e-4f;

}  // namespace

void draw_fieldset(const BoxPaint& box) {
    const std::optional<ElementId> legend =
        Document::legend_child(box.document.elements, box.element);
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    std::optional<RenderItemId> legend_item;
    if (legend) {
        // A legend element alone is not enough: it needs a render item that is a direct child of
        // this box, otherwise the plain box step runs.
        for (const RenderItemId child : item.children) {
            if (render_arena::get(box.document.render, child).element == *legend) {
                legend_item = child;
                break;
            }
        }
    }
    if (!legend_item) {
        draw_element_box(box);
        return;
    }
    const RenderItem& l = render_arena::get(box.document.render, *legend_item);
    const float outer =
        l.border.top + l.border.bottom + l.padding.top + l.padding.bottom + l.size.height;
    const float gx = box.x + item.pos.x + l.pos.x - l.padding.left - l.border.left;
    const float gw =
        l.size.width + l.padding.left + l.padding.right + l.border.left + l.border.right;
    // Half the excess of the legend over the top border. A 20 high legend on a border of 2 gives
    // 9, so the border's middle lies at 9 + 1 = 10, the legend's middle. The negated test also
    // turns NaN into 0, as it does a legend thinner than the border.
    float d = (outer - item.border.top) * 0.5f;
    if (!(d > 0) || d < kEpsilon) d = 0;
    // The height loses what the top gains, so the bottom edge stays where layout put it.
    const Rect content{box.x + item.pos.x, box.y + item.pos.y + d, item.size.width,
                       item.size.height - d};
    const Rect border{content.x - item.padding.left - item.border.left,
                      content.y - item.padding.top - item.border.top,
                      item.size.width + item.padding.left + item.padding.right + item.border.left +
                          item.border.right,
                      item.size.height - d + item.padding.top + item.padding.bottom +
                          item.border.top + item.border.bottom};
    const float ratio = box.context.device_pixel_ratio;
    const ElementStyle& style = box.document.at(box.element).style;

    if (const ElementStyle* source = background_source(box.document, box.element)) {
        const int32_t n = static_cast<int32_t>(source->background_image.size());
        // Counts down from one past the last image index, so the body runs once even without
        // images.
        for (int32_t index = n; index >= 0; --index) {
            BackgroundPaint paint{};
            if (!prepare_background_layer(*source, box.document, box.context, index, content,
                                          box.element, box.item, paint)) {
                continue;
            }
            paint.clip_box = snap_rect(paint.clip_box, ratio);
            paint.image_rect = snap_rect(paint.image_rect, ratio);
            paint.border_box = snap_rect(paint.border_box, ratio);
            draw_background_layer(*source, box.context, box.surface, index, paint);
        }
    }

    if (!has_visible_border(style)) return;
    BorderSet set;
    set.sides = element_border_sides(style);
    set.radii = resolve_border_radii(style, border.width, border.height);
    const Rect s = snap_rect(border, ratio);
    const float top = item.border.top;
    // Left of the gap, right of it, and the gap's own columns from below the top border. The outer
    // edges reach one unit past the snapped border so that the clip does not trim it.
    const Rect pieces[3] = {
        {s.x - 1, s.y - 1, gx - (s.x - 1), s.height + 2},
        {gx + gw, s.y - 1, s.x + s.width + 1 - (gx + gw), s.height + 2},
        {gx, s.y + top, gw, s.y + s.height + 1 - (s.y + top)},
    };
    const DocumentContainer& c = *box.context.container;
    for (const Rect& piece : pieces) {
        // A legend flush with a side leaves no width there, possibly a negative one.
        if (piece.width < kEpsilon || piece.height < kEpsilon) continue;
        c.ops->push_clip(c.self, piece, BorderRadii{});
        c.ops->draw_borders(c.self, box.surface, set, s, 0);
        c.ops->pop_clip(c.self);
    }
}

}  // namespace vireolay::paint
