#pragma once

// Hit testing of a laid-out render tree: the topmost element at a point,
// found in reverse painting order inside each stacking context; the hover
// state that moves with the pointer; element boxes in document
// coordinates.

#include <cstdint>
#include <optional>

#include "vireolay/document/document.h"
#include "vireolay/paint/effects.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/restyle/restyle.h"

namespace vireolay {

struct HitContext {
    const Document* document = nullptr;
    const DocumentContainer* container = nullptr;
    // When present, only items it accepts can be the result.
    bool (*filter)(const Document& document, RenderItemId item, void* filter_context) = nullptr;
    void* filter_context = nullptr;

    // Whether the filter accepts any live item of the element.
    bool accepts_element(ElementId element) const;
};

// A point in the coordinates of the current item's parent content box (at
// the root: the document), and the same point in viewport coordinates for
// fixed boxes.
struct HitPoint {
    float x = 0;
    float y = 0;
    float vx = 0;
    float vy = 0;
};

namespace hit {

// The element of the topmost hit item under `item` (itself included).
std::optional<ElementId> hit_test_item(const HitContext& context, RenderItemId item,
                                       HitPoint point);

}  // namespace hit

namespace hit {

// The pointer state of hover on the element and its ancestors; whether
// any element changed.
bool add_state_to_ancestors(Document& document, ElementId element);
bool remove_state_from_ancestors(Document& document, ElementId element);

// Runs a hit test at the document point (x, y) and the viewport point
// (vx, vy), moves the hover state to the element found, tells the
// container and restyles the document when any state changed.
void element_at_point(Document& document, const LayoutContext& context, float x, float y, float vx,
                      float vy, void* damage_context, restyle::DamageCallback damage);

// The element's box in document coordinates: the first live item's
// rectangle, moved to the furthest x and y of the others.
Rect element_box(const Document& document, const DocumentContainer* container, ElementId element);

}  // namespace hit
}  // namespace vireolay
