#pragma once

// Restyling a laid-out document after a pseudo-state change (hover moving
// along the ancestors) or a media change. Both replay the rules recorded on
// the elements instead of matching the sheets again; a state change
// replays only the subtrees whose recorded rules now match differently and
// reports the areas their boxes covered before the change.

#include <optional>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::restyle {

// Receives one damaged rectangle in document coordinates per call.
using DamageCallback = void (*)(void* context, float x, float y, float width, float height);

// Restyles the subtrees under `element` whose recorded rules changed their
// outcome; answers whether any element changed. Text runs answer false.
bool restyle_element(Document& document, const PatchOptions& options, ElementId element,
                     void* damage_context, DamageCallback damage);

// Whether a recorded rule (of a media that holds) now matches where it was
// not applied, or no longer matches where it was. Rules through ::before
// and ::after are not compared.
bool match_state_changed(Document& document, const PatchOptions& options, ElementId element);

// Reports the border boxes (or an inline box's line fragments, a table
// row's cells) of the live items of the element and of its children.
void report_element_boxes(const Document& document, const DocumentContainer* container,
                          ElementId element, void* damage_context, DamageCallback damage);

// An inline box's line fragments, or a table row's cell boxes; none for
// other kinds.
std::optional<std::vector<Rect>> fragment_rects(const Document& document, RenderItemId item);

// Takes the container's media features; when a query's result changed,
// replays every element's rules, computes all styles and builds the render
// tree again.
void media_changed(Document& document, const LayoutContext& context);

}  // namespace vireolay::restyle
