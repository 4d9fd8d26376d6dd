// Replaced content: images and canvases fitted into their snapped content
// box by object-fit and placed by object-position.

#include "vireolay/paint/replaced.h"

#include <algorithm>
#include <string>
#include <variant>

#include "vireolay/cascade/cascade.h"
#include "vireolay/html/strings.h"
#include "vireolay/paint/snap.h"
#include "vireolay/render_layout/render_layout.h"
#include "platform/cstd/cstd.h"

namespace vireolay::paint {
namespace {

// A side below this counts as empty, which also keeps the divisions by the natural size in
// place_image away from zero.
constexpr float kEpsilon = 1e-4f;

// Without names the text is empty, which for object-fit means stretching unless the image has a
// preference of its own.
std::string declared_text(const BoxPaint& box, std::string_view property) {
    if (box.context.names == nullptr) return {};
    return cascade::property_text(box.document, *box.context.names, box.element, property);
}

std::string_view up_to_nul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

}  // namespace

// A percentage takes that share of the free space, which is negative when the image is larger than
// the box: 25% of -100 gives -25. A plain number is the offset itself, whatever the free space.
float position_offset(std::string_view piece, float free) {
    if (piece == "left" || piece == "top") return 0;
    if (piece == "right" || piece == "bottom") return free;
    if (piece == "center") return free * 0.5f;
    piece = up_to_nul(piece);
    const float number = cstd::strtof(piece).value;
    if (!piece.empty() && piece.back() == '%') return free * number / 100.0f;
    return number;
}

// One factor k scales both sides, so the aspect ratio holds. A 100 by 100 image in a 200 by 100
// box has sx 2 and sy 1: "contain" takes 1 and, centred, starts at x 50; "cover" takes 2, which
// makes it 200 by 200 and, centred, starts at y -50.
ImagePlacement place_image(const Rect& s, std::string_view fit, std::string_view position,
                           ImageSize natural) {
    const ImagePlacement stretched{0, 0, s.width, s.height};
    if (fit.empty() || fit == "fill") return stretched;
    if (natural.width < kEpsilon || natural.height < kEpsilon) return stretched;
    const float sx = s.width / natural.width;
    const float sy = s.height / natural.height;
    // Stays 1, the natural size, for "none" and for words not matched below.
    float k = 1.0f;
    if (fit == "contain") {
        k = std::min(sx, sy);
    } else if (fit == "cover") {
        k = std::max(sx, sy);
    } else if (fit == "scale-down") {
        k = std::min({sx, sy, 1.0f});
    }
    const float w = natural.width * k;
    const float h = natural.height * k;
    std::vector<std::string> pieces = html::split_string(position, " ", "\"");
    if (pieces.size() == 1)
        pieces.push_back(pieces[0] == "top" || pieces[0] == "bottom" ? pieces[0] : "center");
    if (pieces.empty()) pieces = {"center", "center"};
    // The first piece is read as the horizontal one, so "top right" becomes "right top".
    if (pieces[0] == "top" || pieces[0] == "bottom") std::swap(pieces[0], pieces[1]);
    return ImagePlacement{position_offset(pieces[0], s.width - w),
                          position_offset(pieces[1], s.height - h), w, h};
}

std::string_view fit_from_aspect_preference(std::string_view p) {
    return p.find("slice") != std::string_view::npos ? "cover" : "contain";
}

// The words are found in lower case only: "xminymax meet" gives "left bottom", horizontal first as
// place_image reads it.
std::string position_from_aspect_preference(std::string_view p) {
    const auto has = [&](std::string_view word) { return p.find(word) != std::string_view::npos; };
    std::string text = has("xmin") ? "left" : has("xmax") ? "right" : "center";
    text += ' ';
    text += has("ymin") ? "top" : has("ymax") ? "bottom" : "center";
    return text;
}

void draw_replaced_content(const BoxPaint& box) {
    const RenderItem& item = render_arena::get(box.document.render, box.item);
    const Rect content{box.x + item.pos.x, box.y + item.pos.y, item.size.width, item.size.height};
    const Rect s = snap_rect(content, box.context.device_pixel_ratio);
    if (s.width < kEpsilon || s.height < kEpsilon || !rects_intersect(s, box.clip, false)) return;
    const Element& element = box.document.at(box.element);
    std::string_view source;
    // An element without an ImageSource keeps an empty source, which still goes to the container.
    if (const auto* image = std::get_if<ImageSource>(&element.kind_state))
        source = up_to_nul(image->url);

    const DocumentContainer* c = box.context.container;
    std::string fit =
        html::ascii_lower(html::trim(declared_text(box, "object-fit"), html::kWhitespace));
    std::string preference;
    // The image's own preference is asked for only when the style leaves the fit unset or at fill;
    // if there is one, it replaces object-position too.
    if ((fit.empty() || fit == "fill") && c->ops->image_fit != nullptr)
        preference = c->ops->image_fit(c->self, source);
    if (!preference.empty()) fit = fit_from_aspect_preference(preference);
    ImageSize natural;
    // Stretching needs no natural size, so the container is not asked for it then.
    if (!fit.empty() && fit != "fill" && c->ops->image_size != nullptr)
        natural = c->ops->image_size(c->self, source, "");
    const std::string position = preference.empty()
                                     ? html::ascii_lower(declared_text(box, "object-position"))
                                     : position_from_aspect_preference(preference);
    const ImagePlacement placed = place_image(s, fit, position, natural);

    BackgroundPaint paint{};
    // Built outward from the snapped content box by the unsnapped padding and border widths; the
    // radii are resolved against this size.
    paint.border_box = Rect{
        s.x - item.padding.left - item.border.left, s.y - item.padding.top - item.border.top,
        s.width + item.padding.left + item.padding.right + item.border.left + item.border.right,
        s.height + item.padding.top + item.padding.bottom + item.border.top + item.border.bottom};
    paint.radii =
        resolve_border_radii(element.style, paint.border_box.width, paint.border_box.height);
    // Cuts off what "cover" or an offset pushes outside the content box.
    paint.clip_box = s;
    paint.image_rect = Rect{s.x + placed.x, s.y + placed.y, placed.width, placed.height};
    paint.attachment = 0;
    paint.repeat = background_repeat::kNoRepeat;
    paint.is_root = 0;
    c->ops->draw_background_image(c->self, box.surface, paint, source, "");
}

}  // namespace vireolay::paint
