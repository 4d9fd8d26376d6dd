// The layout answers behind resize entries and image load events.
#include "widget/renderer/report_services.h"

#include "widget/geometry/element_geometry.h"
#include "widget/renderer/query_helpers.h"
#include "widget/renderer/renderer.h"

namespace renderer {

// Both lookups read the renderer's layout state anew at each call and keep no result; the
// installer puts them behind the `Services` table.
std::optional<events::Size> node_box_size(Renderer& r, int64_t node_id) {
    const LayoutAccess layout = layout_access(r);
    const std::optional<vireolay::ElementId> element = layout_element(layout, node_id);
    if (!element) return std::nullopt;
    const geometry::BoxModel box = geometry::box_model(*layout.document, layout.context, *element);
    return events::Size{box.width, box.height};
}

std::optional<shadow::DecodedImage> registered_image(Renderer& r, std::string_view source) {
    // Without a NUL, `find` gives npos and the whole text stays; the load and the lookup below
    // must use this same cut key.
    source = source.substr(0, source.find('\0'));
    document::DrawingContainer& container = r.layout.container;
    // Must precede the lookup, which would otherwise miss a new source.
    container.load_image(source);
    auto registry = container.images.borrow();
    const auto it = registry->find(source);
    if (it == registry->end()) return std::nullopt;
    const document::ImageEntry& entry = it->second;
    // Id 0 alone is no failure, since SVG entries have it too; only both at zero means no image.
    if (entry.image_id == 0 && entry.svg == 0) return std::nullopt;
    return shadow::DecodedImage{entry.image_id, entry.width, entry.height};
}

void install_report_services(Services& s) {
    // An entry set earlier stays, so a repeated call changes nothing.
    if (!s.box_size)
        s.box_size = [](Renderer& r, int64_t node_id) { return node_box_size(r, node_id); };
    if (!s.image_size)
        s.image_size = [](Renderer& r, std::string_view source) {
            return registered_image(r, source);
        };
}

}  // namespace renderer
