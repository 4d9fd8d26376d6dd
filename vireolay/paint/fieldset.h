#pragma once

// A fieldset whose first child is a rendered legend: its background and
// border move down so that the top border runs through the legend's
// middle, and the border is cut behind the legend.

#include "vireolay/paint/decorations.h"

namespace vireolay::paint {

// The fieldset arm of the element draw routine; a fieldset without a
// legend gets the element box step like any block.
void draw_fieldset(const BoxPaint& box);

}  // namespace vireolay::paint
