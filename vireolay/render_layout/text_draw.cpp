// Drawing the text of a text item through the container.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/document/text.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::render_layout {
namespace {

// A shadow length as stored: 0 when flagged, a calc() against 0, 0 when not
// finite.
float stored_length(const CssLength& length) {
    if (length.is_predefined) return 0;
    const float v = vireolay::css_length::value_against(length, 0);
    return std::isfinite(v) ? v : 0.0f;
}

// How far the parent's text shadows reach beyond the text.
float shadow_reach(const ElementStyle& style) {
    float reach = 0;
    for (const Shadow& s : style.text_shadows) {
        const float r =
            2 * std::fabs(stored_length(s.blur)) + std::fabs(stored_length(s.spread)) +
            std::max(std::fabs(stored_length(s.offset_x)), std::fabs(stored_length(s.offset_y)));
        reach = std::max(reach, r);
    }
    return reach;
}

float round_half_away(float v) {
    return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
}

// The decorations a text draws come from boxes around it, and an underline
// keeps to its box's baseline: for each of `decorations`, how far the text
// item `id` stands below that box on its line. A box that is not an inline
// box around the text on that line has its baseline on the line's.
void underline_drops(const Document& document, RenderItemId id,
                     const std::vector<DecorationLook>& decorations, std::vector<float>& out) {
    const RenderTree& tree = document.render;
    const float drop = render_arena::get(tree, id).vertical_align_shift;
    out.assign(decorations.size(), drop);
    std::optional<RenderItemId> at = render_arena::get(tree, id).parent;
    // A piece of a broken text hangs below the text's own item.
    if (at && render_arena::is_live(tree, *at) &&
        render_arena::get(tree, *at).box_kind == BoxKind::Text)
        at = render_arena::get(tree, *at).parent;
    for (; at && render_arena::is_live(tree, *at); at = render_arena::get(tree, *at).parent) {
        const RenderItem& box = render_arena::get(tree, *at);
        if (box.box_kind != BoxKind::Inline) break;
        for (size_t i = 0; i < decorations.size(); ++i) {
            if (decorations[i].box == box.element) out[i] = drop - box.vertical_align_shift;
        }
    }
}

}  // namespace

void draw_text(const Document& document, const TextPaint& paint, float x, float y,
               ElementId element, SurfaceHandle surface, const std::optional<Rect>& clip,
               RenderItemId id) {
    const Element& e = document.at(element);
    if (text_element::is_collapsible_space(e) && e.text_measure.draw_spaces == 0) return;
    const RenderItem& item = render_arena::get(document.render, id);
    if (item.fragments && !item.fragments->fragments.empty()) {
        for (const RenderItemId piece : item.fragments->fragments)
            draw_text(document, paint, x, y, element, surface, clip, piece);
        return;
    }
    const float scale = paint.device_pixel_ratio > 0 ? paint.device_pixel_ratio : 1.0f;
    const Rect box{x + item.pos.x, round_half_away((y + item.pos.y) * scale) / scale,
                   item.size.width, item.size.height};
    float margin = std::max(4.0f, box.height / 2);
    if (std::fabs(margin - 4) < 1e-4f) margin = 4;
    const Element* parent = e.parent ? &document.at(*e.parent) : nullptr;
    if (parent != nullptr) margin += shadow_reach(parent->style);
    const Rect grown{box.x - margin, box.y - margin, box.width + 2 * margin,
                     box.height + 2 * margin};
    if (!rects_intersect(grown, clip, false)) return;
    if (parent == nullptr || parent->style->font == 0) return;
    const DocumentContainer* c = paint.container;
    if (c == nullptr || c->ops == nullptr || c->ops->paint_text == nullptr) return;
    std::string_view text = item.fragments && item.fragments->use_override_text
                                ? std::string_view(item.fragments->override_text)
                                : text_element::measured_text(e);
    text = text.substr(0, text.find('\0'));
    std::string hyphenated;
    if (item.fragments) {
        const int32_t visible = item.fragments->visible_length;
        if (visible == 0) return;
        if (visible > 0) {
            text = text.substr(0, static_cast<size_t>(visible));
        } else if (item.fragments->hyphen) {
            hyphenated.assign(text).push_back('-');
            text = hyphenated;
        }
    }
    std::vector<float> drops;
    const std::vector<DecorationLook>& decorations = parent->style->decorations;
    if (!decorations.empty()) underline_drops(document, id, decorations, drops);
    c->ops->paint_text(c->self, surface, text, parent->style->font, parent->style->color, box.x,
                       box.y, box.width, box.height, drops);
}

}  // namespace vireolay::render_layout
