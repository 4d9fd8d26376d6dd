#pragma once
// The page's layer tree over the renderer's real state: the laid-out
// document as the layer routines read it (`DocumentLayoutView`), the
// node values of the one-sample layers (`RendererValues`), the renderer's
// side of the builder (`RendererPageSide`: stops, listeners, the paint-order
// pass over the drawing container), the build itself with the layer records
// the fast update reads, the motion update of a layer the fast update moved,
// and the layer message that carries the ordered layer list to the client.
#include <cstdint>
#include <vector>

#include "widget/glue/glue.h"
#include "widget/renderer/layers/layer_sources.h"
#include "widget/renderer/renderer.h"

namespace renderer {

class DocumentLayoutView final : public layers::LayoutView {
  public:
    explicit DocumentLayoutView(Renderer& r) : r_(r) {}

    bool has_document() const override;
    uint32_t element_count() const override;
    std::optional<uint32_t> element_of_node(int64_t node_id) const override;
    std::optional<layers::BoxRef> first_box(uint32_t element) const override;
    bool box_live(layers::BoxRef box) const override;
    std::optional<layers::BoxRef> parent_link(layers::BoxRef box) const override;
    uint32_t box_element(layers::BoxRef box) const override;
    bool skip_paint(layers::BoxRef box) const override;
    layers::ElementFacts facts(uint32_t element) const override;
    layers::Rect element_rect(uint32_t element) const override;
    bool no_child_declares(uint32_t element) const override;
    std::vector<uint32_t> child_elements(uint32_t element) const override;
    int64_t nearest_node_id(uint32_t element) const override;

  private:
    const vireolay::Document& document() const;
    const vireolay::Element& element(uint32_t index) const;
    Renderer& r_;
};

// A node's values: the layout document's declared text of an element, and
// a node's declared, else script-animated, else initial value.
class RendererValues final : public layers::ValueHost {
  public:
    explicit RendererValues(Renderer& r) : r_(r) {}
    std::optional<std::string> property_text(uint32_t element,
                                             std::string_view property) const override;
    std::string node_property_value(int64_t node_id, std::string_view property) const override;

  private:
    Renderer& r_;
};

class RendererPageSide final : public layers::PageSide {
  public:
    explicit RendererPageSide(Renderer& r) : r_(r) {}
    bool halted() const override;
    bool listens(std::string_view event_type) const override;
    std::array<uint64_t, 3> paint_order_key() const override;
    std::vector<layers::BoxRef> record_paint_order() override;
    double device_pixel_ratio() const override { return r_.device_pixel_ratio; }
    double viewport_width() const override { return r_.widget_width; }
    uint64_t layout_generation() const override { return r_.generation; }

  private:
    Renderer& r_;
};

// Builds the page's layer tree at `now` (seconds) and brings the layer
// records, the compositor's items, the signature and the next update time
// up to date with it.
void build_page_layers(Renderer& r, double now);

// After a fast update moved the given layered nodes: their layers and list
// entries take the new single sample, the list a new version, and the next
// composition may take the fast road.
void update_layer_motion(Renderer& r, const std::vector<int64_t>& ids);

// Sends message 74 when the layer list changed since the last one sent:
// every entry, with content only where the client lacks it.
void send_layer_list(Renderer& r);

}  // namespace renderer
