// The element box step and list markers: bullets and images through the
// container's marker slot, numbers as text that ends at the marker box's
// right edge.

#include "vireolay/paint/box_step.h"

#include <cmath>
#include <string>

#include "vireolay/render_layout/num_cvt.h"
#include "vireolay/paint/snap.h"
#include "vireolay/render_tree/render_tree.h"
#include "platform/cstd/cstd.h"

namespace vireolay::paint {
namespace {

// Paints an element's decorations and, for a list item with a marker type or image, goes on to
// place its marker. draw_element_box works out the content box and any clip; draw_list_marker then
// settles the marker box in stages: a starting box by type, an adjustment for an image of known
// size, and a shift to the left for the outside position. Later stages read what earlier ones left
// in the box, so their order matters. Types below 6 end in the container's marker call, while the
// others are turned into text first.
constexpr float kEpsilon = 1e-4f;

// The radii of the content box: the border radii less the borders and
// paddings beside each corner.
BorderRadii content_radii(const ElementStyle& style, const RenderItem& item) {
    const float bw = item.size.width + item.padding.left + item.padding.right + item.border.left +
                     item.border.right;
    const float bh = item.size.height + item.padding.top + item.padding.bottom + item.border.top +
                     item.border.bottom;
    // item.size is the content size, so the paddings and borders are added back first: the style's
    // radii belong to the border box and must be resolved against its full size.
    BorderRadii r = resolve_border_radii(style, bw, bh);
    // A 10 px radius beside a 2 px border and 5 px padding leaves 3 px. Horizontal radii lose the
    // left or right edges, vertical ones the top or bottom.
    const auto inner = [](float v, float border, float padding) {
        return clamp_negative(clamp_negative(v - border) - padding);
    };
    r.top_left_x = inner(r.top_left_x, item.border.left, item.padding.left);
    r.bottom_left_x = inner(r.bottom_left_x, item.border.left, item.padding.left);
    r.top_right_x = inner(r.top_right_x, item.border.right, item.padding.right);
    r.bottom_right_x = inner(r.bottom_right_x, item.border.right, item.padding.right);
    r.top_left_y = inner(r.top_left_y, item.border.top, item.padding.top);
    r.top_right_y = inner(r.top_right_y, item.border.top, item.padding.top);
    r.bottom_left_y = inner(r.bottom_left_y, item.border.bottom, item.padding.bottom);
    r.bottom_right_y = inner(r.bottom_right_y, item.border.bottom, item.padding.bottom);
    return r;
}

// The result is a view into the argument's storage. Without a NUL, find returns npos and the whole
// string is kept.
std::string_view up_to_nul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

}  // namespace

void draw_element_box(const BoxPaint& box) {
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    const Rect content{box.x + item.pos.x, box.y + item.pos.y, item.size.width, item.size.height};
    // Decorations come before the clip is pushed, because they extend beyond the content box that
    // the clip would cut them to.
    draw_box_decorations(box);
    const ElementStyle& style = box.document.at(box.element).style;
    if (style.display != display_value::kListItem) return;
    if (style.list_style_type == 0 && style.list_style_image.empty()) return;
    const DocumentContainer* c = box.context.container;
    const bool clip =
        style.overflow != overflow_value::kVisible || (style.contain & contain_bits::kPaint) != 0;
    if (clip) c->ops->push_clip(c->self, content, content_radii(style, item));
    draw_list_marker(box, content);
    // The pop stands here and not in draw_list_marker, which has several early returns; each push
    // needs its pop on all of those paths.
    if (clip) c->ops->pop_clip(c->self);
}

void draw_list_marker(const BoxPaint& box, const Rect& content) {
    const Element& element = box.document.at(box.element);
    const ElementStyle& style = element.style;
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    const DocumentContainer* c = box.context.container;
    const float x0 = content.x;
    const float y0 = content.y;
    const uint32_t type = style.list_style_type;

    ListMarker marker;
    marker.font = style.font;
    marker.list_style = type;
    marker.color = style.color;
    ImageSize image;
    if (!style.list_style_image.empty()) {
        marker.image_url = style.list_style_image;
        marker.base_url = style.list_style_image_baseurl;
        if (c->ops->image_size != nullptr) {
            image = c->ops->image_size(c->self, up_to_nul(style.list_style_image),
                                       style.list_style_image_baseurl);
        }
    }
    const float font_size = decoration_length(style.font_size);
    const float sz = font_size / 3;
    Rect& b = marker.box;
    // Types 1 to 3 give way to the image once both its dimensions are non-zero. Until then, for
    // instance while the size is still 0 × 0, the symbol is used.
    const bool symbol =
        type >= 1 && type <= 3 &&
        !(std::fabs(image.width) >= kEpsilon && std::fabs(image.height) >= kEpsilon);
    if (symbol) {
        const num_cvt::SymbolMarker m = num_cvt::symbol_marker(style.font_metrics.ascent);
        // Half the spare line height lies above the text: with a 20 px line and 16 px font height
        // the text starts 2 px below y0, and the symbol drops from there.
        const float text_top = y0 + (style.line_height_px - style.font_metrics.height) * 0.5f;
        b = Rect{x0, text_top + m.drop, m.side, m.side};
    } else if (type < 6) {
        // A square of a third of the font size, centred on the first line. A 15 px font on a 20 px
        // line gives a 5 px square at y0 + 7.5.
        b = Rect{x0, y0 + style.line_height_px * 0.5f - sz * 0.5f, sz, sz};
    } else {
        // y0 is the content top, while the baseline offset counts from the top of the margin box,
        // so the margin, padding and border above are taken off before it is added.
        const float above = item.margin.top + item.padding.top + item.border.top;
        b = Rect{x0,
                 y0 - above + render_tree::first_baseline(box.document, box.item) -
                     style.font_metrics.ascent,
                 sz, style.font_metrics.height};
        const auto found = element.attributes.find("list_index");
        // An item without the attribute is numbered 0.
        const std::string_view index_text =
            found != element.attributes.end() ? std::string_view(found->second) : "0";
        marker.ordinal = static_cast<int32_t>(cstd::strtoll(index_text).value);
    }
    if (std::fabs(image.width) >= kEpsilon && std::fabs(image.height) >= kEpsilon) {
        b.width = image.width;
        b.height = image.height;
        if (style.list_style_position == 0) {
            // Inside, the image starts the first line (layout gave it its
            // width and a space), its bottom on the line's baseline.
            const float above = item.margin.top + item.padding.top + item.border.top;
            b.x = x0;
            b.y = y0 - above + render_tree::first_baseline(box.document, box.item) - image.height;
        } else {
            // An image that would hang below the content box is moved up until the bottoms meet.
            if (b.y + image.height - (y0 + content.height) >= kEpsilon)
                b.y = y0 + content.height - image.height;
            // The extra width over sz is moved to the left, so the right edge stays put. With a 15
            // px font and a 12 px image, x becomes x0 - 7 here and x0 - 22 after the outside
            // shift, leaving the right edge at x0 - 10.
            if (image.width - sz >= kEpsilon) b.x = x0 - (image.width - sz);
        }
    }
    if (style.list_style_position == 1) {
        if (symbol) {
            // It ends 7 px and its own width left of the content.
            b.x = x0 - 7 - 2 * b.width;
        } else if (type < 6) {
            b.x -= font_size;
        } else if (style.font != 0) {
            const float space =
                c->ops->text_width != nullptr ? c->ops->text_width(c->self, " ", style.font) : 0.0f;
            // The box is one space wide and ends one space before the content. With a 4 px space
            // it spans x0 - 8 to x0 - 4, and an 18 px number starts at x0 - 22.
            b.x = x0 - 2 * space;
            b.width = space;
        } else {
            b.width = 0;
        }
    }
    if (type < 6) {
        c->ops->paint_list_marker(c->self, box.surface, marker);
        return;
    }
    std::string text = num_cvt::marker_text(type, marker.ordinal);
    // A type that yields no text falls back to the container's own marker painting; this check
    // must precede the added full stop, after which the text is never empty.
    if (text.empty()) {
        c->ops->paint_list_marker(c->self, box.surface, marker);
        return;
    }
    if (style.font == 0) return;
    text.push_back('.');
    const float t =
        c->ops->text_width != nullptr ? c->ops->text_width(c->self, text, style.font) : 0.0f;
    // Outside, the number ends at the marker box's right edge; inside, it
    // starts the first line, in the room layout gave it.
    const float left = style.list_style_position == 1 ? b.x + b.width - t : x0;
    const Rect r = snap_rect(Rect{left, b.y, t, b.height}, box.context.device_pixel_ratio);
    c->ops->paint_text(c->self, box.surface, up_to_nul(text), style.font, style.color, r.x, r.y,
                       r.width, r.height, {});
}

}  // namespace vireolay::paint
