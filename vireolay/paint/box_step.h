#pragma once

// The element box step every drawn element starts with: its decorations,
// then, for list items, the list marker (clipped to the content box when
// the item clips its content).

#include "vireolay/paint/decorations.h"

namespace vireolay::paint {

void draw_element_box(const BoxPaint& box);

// The list marker of a list item whose content box starts at (x0, y0).
void draw_list_marker(const BoxPaint& box, const Rect& content_box);

}  // namespace vireolay::paint
