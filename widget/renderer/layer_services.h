#pragma once
// The renderer's layer and paint-budget services: the hot-set hooks after
// an operation batch, a layered node's current transform, the paint budget
// switch and check over the laid-out document, and the heavy-box update of
// a node whose opacity was just written.
#include "widget/paint/budget.h"
#include "widget/renderer/renderer.h"

namespace renderer {

// The paint budget over a renderer: its layout document, its layer tree,
// its animation state and its queue of events for the sandbox.
class RendererBudgetHost final : public paint::BudgetHost {
  public:
    explicit RendererBudgetHost(Renderer& renderer) : r_(renderer) {}

    bool halted() const override;
    double now_seconds() const override { return r_.now_seconds(); }
    uint64_t heavy_animations(double now, std::vector<paint::HeavyAnimation>* list) override;
    std::optional<uint32_t> root_element() const override;
    uint8_t kind(uint32_t element) const override;
    paint::PseudoBox pseudo(uint32_t element) const override;
    bool display_none(uint32_t element) const override;
    int64_t node_id(uint32_t element) const override;
    std::vector<uint32_t> children(uint32_t element) const override;
    paint::ElementPaintInputs paint_inputs(uint32_t element) const override;
    std::optional<float> hot_layer_opacity(int64_t node) const override;
    // The budget's "paint" and "limit" messages wait with the step's other
    // reports for the widget host; they are no DOM events, and the queued
    // events are dropped when the page becomes paint-limited.
    void queue_event(json::JsonValue event) override {
        r_.pending_reports.push_back(std::move(event));
    }
    void set_paint_limited() override { r_.paint_limited = true; }
    void clean_up_after_violation() override;
    void rebuild_after_violation(double now) override;

  private:
    const vireolay::Element& element(uint32_t index) const;
    Renderer& r_;
};

// Fills the layer and paint-budget entries of the table.
void install_layer_services(Services& services);

// The shadow document's canvas hooks: a drawn canvas is counted (three
// draws make it hot) and refreshes its layer's content hash; a removed one
// is forgotten and the client told.
void install_canvas_hooks(shadow::RendererServices& services);

}  // namespace renderer
