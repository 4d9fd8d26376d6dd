#pragma once
// What the renderer's event reports read of the layout: the size of an
// observed node's boxes and the image registry's answer for an image
// source.
//
// Renderer task only.
#include <cstdint>
#include <optional>
#include <string_view>

#include "widget/events/events.h"
#include "widget/shadow/shadow_tree.h"

namespace renderer {

class Renderer;
struct Services;

// The width and height of the union of the node's boxes in the layout
// document; none without a document or when the layout has no element for
// the node.
std::optional<events::Size> node_box_size(Renderer& r, int64_t node_id);

// Registers the source with the drawing container's image registry when it
// is new (up to its first NUL byte), then answers its entry: present for a
// decoded raster image (its id and natural size) and for an SVG source (id
// 0, the placeholder's size); none for a refused, undecodable or dropped
// source.
std::optional<shadow::DecodedImage> registered_image(Renderer& r, std::string_view source);

// Fills `box_size` and `image_size` where the caller left them empty.
void install_report_services(Services& services);

}  // namespace renderer
