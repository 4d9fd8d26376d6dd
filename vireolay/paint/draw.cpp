// The element draw routine: the element box step, then the face of the
// element's kind.

#include "vireolay/paint/draw.h"

#include "vireolay/paint/box_step.h"
#include "vireolay/paint/controls.h"
#include "vireolay/paint/decorations.h"
#include "vireolay/paint/fieldset.h"
#include "vireolay/paint/replaced.h"
#include "vireolay/paint/svg_root.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::paint {
namespace {

// Whether the element kind draws only its element box.
bool draws_box_only(ElementKind kind) {
    // These are the kinds with an explicit case in draw_element. A kind given its own case there
    // must be listed here too, or draw_inline_fragment would paint its fragment decorations and
    // never reach its face.
    switch (kind) {
        case ElementKind::Script:
        case ElementKind::Style:
        case ElementKind::Comment:
        case ElementKind::CData:
        case ElementKind::Text:
        case ElementKind::Space:
        case ElementKind::Image:
        case ElementKind::Svg:
        case ElementKind::Input:
        case ElementKind::Select:
        case ElementKind::Button:
        case ElementKind::TextArea:
        case ElementKind::FieldSet:
        case ElementKind::Meter:
            return false;
        default:
            return true;
    }
}

}  // namespace

void draw_element(Document& document, const paint::PaintContext& context, float x, float y,
                  ElementId element, SurfaceHandle surface, const std::optional<Rect>& clip,
                  RenderItemId item) {
    const ElementKind kind = document.at(element).kind;
    // BoxPaint keeps references to the document, the context and the clip, so `box` may not be
    // kept beyond this call.
    const paint::BoxPaint box{document, context, surface, x, y, element, clip, item};
    // A hidden box draws nothing of its own; what it holds is painted by the
    // walk, since a descendant may be visible again. An SVG root's shapes
    // carry their own visibility.
    if (document.at(element).style->visibility != 0) {
        if (kind == ElementKind::Svg) paint::draw_svg_root(box);
        return;
    }
    switch (kind) {
        case ElementKind::Script:
        case ElementKind::Style:
        case ElementKind::Comment:
        case ElementKind::CData:
            return;
        case ElementKind::Text:
        case ElementKind::Space:
            // Text gets a TextPaint with the container and the pixel ratio alone; no other field
            // of the paint context reaches it.
            render_layout::draw_text(document,
                                     TextPaint{context.container, context.device_pixel_ratio}, x, y,
                                     element, surface, clip, item);
            return;
        case ElementKind::Image:
            // The element box goes first so that the replaced content lies over its background.
            paint::draw_element_box(box);
            paint::draw_replaced_content(box);
            return;
        case ElementKind::Svg:
            paint::draw_svg_root(box);
            return;
        case ElementKind::Input:
            paint::draw_input(box);
            return;
        case ElementKind::Select:
            paint::draw_select(box);
            return;
        case ElementKind::Button:
            paint::draw_button(box);
            return;
        case ElementKind::TextArea:
            paint::draw_text_area(box);
            return;
        case ElementKind::FieldSet:
            paint::draw_fieldset(box);
            return;
        case ElementKind::Meter:
            paint::draw_meter(box);
            return;
        default:
            // Kinds that land here are the ones for which draws_box_only answers true.
            paint::draw_element_box(box);
            return;
    }
}

void draw_inline_fragment(Document& document, const paint::PaintContext& context, float x, float y,
                          RenderItemId item, int32_t fragment, SurfaceHandle surface,
                          const std::optional<Rect>& clip) {
    const ElementId element = render_arena::get(document.render, item).element;
    if (!draws_box_only(document.at(element).kind)) {
        // The walk may ask once per line: for a button with fragments 0, 1 and 2, the call for 0
        // draws it whole and the other two draw nothing. Without the index test it would be
        // painted three times. Visibility is left to draw_element on this path.
        if (fragment == 0) draw_element(document, context, x, y, element, surface, clip, item);
        return;
    }
    // This path bypasses draw_element, so it has to repeat the visibility test, or a hidden inline
    // box would show its decorations on each line.
    if (document.at(element).style->visibility != 0) return;
    paint::draw_inline_fragment_decorations(
        paint::BoxPaint{document, context, surface, x, y, element, clip, item}, fragment);
}

}  // namespace vireolay::paint
