#pragma once

// Background layers: which element's background record an element paints
// (the root and body hand theirs to each other), the geometry of one
// layer, and gradient layers turned into gradient fills with normalised
// colour stops.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"
#include "vireolay/paint/draw.h"

namespace vireolay::paint {

// The computed style whose background the element paints, or null: its
// own, the body's for a root without one of its own, none for a body whose
// background went to the root and for nodes that are no element box.
const ElementStyle* background_source(const Document& document, ElementId element);

// Image layers are 0 … n−1 in declaration order; n is the colour layer.
// Fills `out` (zeroed by the caller) for the layer of `background` painted
// on the item whose content box is `content_box` (document coordinates);
// false when there is no such layer or the colour layer's four bytes are 0.
bool prepare_background_layer(const ElementStyle& background, const Document& document,
                              const PaintContext& context, int32_t index, const Rect& content_box,
                              ElementId element, RenderItemId item, BackgroundPaint& out);

// One background layer of the element's box as a whole: `paint` holds the
// border box, the painting area (by background-clip) as its clip box, the
// corner radii, the tile and the attachment and repeat values;
// `positioning_area` is the box that background-origin selects. None when
// the element has no such layer.
struct BackgroundLayerGeometry {
    BackgroundPaint paint;
    Rect positioning_area;
};
std::optional<BackgroundLayerGeometry> background_layer_geometry(
    const ElementStyle& background, const Document& document, const PaintContext& context,
    int32_t index, const Rect& content_box, ElementId element, RenderItemId item);

// Draws one prepared layer through the container.
void draw_background_layer(const ElementStyle& background, const PaintContext& context,
                           SurfaceHandle surface, int32_t index, const BackgroundPaint& paint);

// Copies of a URL layer's URL and the base URL; none for other layers.
std::optional<std::pair<std::string, std::string>> background_image_urls(
    const ElementStyle& background, int32_t index);

// A gradient fill ready for the container: its four geometry numbers and
// its normalised stops.
struct GradientFill {
    std::vector<GradientStopArg> stops;
    std::array<float, 4> geometry{};
};

// The fills of gradient layers over the paint's image box; none when the
// stops cannot be normalised.
std::optional<GradientFill> linear_gradient_paint(const Gradient& gradient,
                                                  const BackgroundPaint& paint);
std::optional<GradientFill> radial_gradient_paint(const Gradient& gradient,
                                                  const BackgroundPaint& paint);
std::optional<GradientFill> conic_gradient_paint(const Gradient& gradient,
                                                 const BackgroundPaint& paint);

// The centre of a radial or conic gradient in the tile box.
Point gradient_center(const Gradient& gradient, const Rect& tile);

// The stops as fractions of a line `length` long: positions that never
// decrease, the ends filled, hints resolved, repeating patterns spread over
// 0 … 1 (or replaced by their average colour); none when a repeating
// gradient's positions are not finite.
std::optional<std::vector<GradientStopArg>> normalize_gradient_stops(
    StringId function, float length, const std::vector<GradientStop>& stops);

// The alpha-weighted average colour of normalised stops.
WebColor gradient_average_color(const std::vector<GradientStopArg>& stops);

}  // namespace vireolay::paint
