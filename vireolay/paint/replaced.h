#pragma once

// Replaced content: an image or canvas placed in its content box by
// object-fit and object-position and drawn through the container.

#include "vireolay/paint/decorations.h"

namespace vireolay::paint {

// Where the image goes inside the snapped content box `s`: its offset
// from the box's corner and its size.
struct ImagePlacement {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// `fit` is the trimmed, lower-cased object-fit text; `position` the
// lower-cased object-position text; `natural` the image's natural size.
ImagePlacement place_image(const Rect& s, std::string_view fit, std::string_view position,
                           ImageSize natural);

// The offset along one axis of one position piece, with free space `free`.
float position_offset(std::string_view piece, float free);

// The image's own aspect-ratio preference (preserveAspectRatio syntax)
// turned into an object-fit word and an object-position text.
std::string_view fit_from_aspect_preference(std::string_view preference);
std::string position_from_aspect_preference(std::string_view preference);

// The replaced-content arm of the element draw routine, after the element
// box step.
void draw_replaced_content(const BoxPaint& box);

}  // namespace vireolay::paint
