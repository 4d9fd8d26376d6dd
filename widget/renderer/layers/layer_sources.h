#pragma once
// The layer builder's host over the real layer sources: the animation plan
// and the animated and background layers, the static layers of the hot
// sets, the overlap layers, and the overlap query over the page's recorded
// paint order. What it needs of the renderer beyond the layout, the
// animation state and the shadow document comes through `PageSide`.
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "widget/renderer/layers/animated_layers.h"
#include "widget/renderer/layers/layer_tree.h"
#include "widget/renderer/layers/static_promotion.h"

namespace layers {

class PageSide {
  public:
    virtual ~PageSide() = default;
    // The shadow document is stopped, has a stop recorded or is paint-limited.
    virtual bool halted() const = 0;
    virtual bool listens(std::string_view event_type) const = 0;
    // Two values of the layout state and the document's paint epoch.
    virtual std::array<uint64_t, 3> paint_order_key() const = 0;
    // Paints the whole document with recording on; the boxes in paint order.
    virtual std::vector<BoxRef> record_paint_order() = 0;
    virtual double device_pixel_ratio() const = 0;
    virtual double viewport_width() const = 0;
    virtual uint64_t layout_generation() const = 0;
};

struct LayerBuildInputs {
    const shadow::ShadowTree& shadow;
    const LayoutView& view;
    const animations::Animations& animations;
    const MotionHost& motion;
    const ValueHost& values;
    BackgroundHost& backgrounds;
    const std::map<int64_t, animations::ValueMap>& declared;
    PageSide& page_side;
};

class LayerSources final : public LayerHost {
  public:
    LayerSources(PageState& page, const LayerBuildInputs& inputs);

    bool halted() const override { return inputs_.page_side.halted(); }
    bool listens(std::string_view event_type) const override {
        return inputs_.page_side.listens(event_type);
    }
    LayerPlan plan(PageState& page, double now, bool listens_iteration) override;
    LayerCandidates collect(PageState& page, double now) override;
    std::vector<std::pair<int64_t, Layer>> layers_of(LayerSource source, PageState& page,
                                                     const std::map<int64_t, Layer>& so_far,
                                                     double now) override;
    bool compositable_animating(int64_t node_id) const override;
    bool document_loaded() const override { return inputs_.view.has_document(); }
    std::array<uint64_t, 3> paint_order_key() const override {
        return inputs_.page_side.paint_order_key();
    }
    std::vector<BoxRef> record_paint_order() override {
        return inputs_.page_side.record_paint_order();
    }
    std::optional<uint32_t> element_of(int64_t node_id) const override;
    std::optional<BoxRef> first_live_box(uint32_t element) const override;
    bool overlapped(uint32_t element, const Rect& bounds, const document::BitSet& marked,
                    const std::vector<BoxRef>& paint_order) const override;
    double device_pixel_ratio() const override { return inputs_.page_side.device_pixel_ratio(); }

    const AnimatedLayers& animated() const { return animated_; }

  private:
    PageState& page_;
    LayerBuildInputs inputs_;
    AnimatedContext animated_context_;
    AnimatedLayers animated_;
    PromotionContext promotion_;
};

}  // namespace layers
