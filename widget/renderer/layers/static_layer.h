#pragma once
// Static layers carry one sample: where the node's content is drawn now and
// with which opacity. The transform query composes the node's current
// transform-origin, translate, rotate, scale, transform and opacity; the
// one-sample fill keeps the previous layer's sample (and so the client's
// content) while those values do not change.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "widget/renderer/layers/eligibility.h"
#include "widget/renderer/layers/layer_tree.h"
#include "widget/shadow/shadow_tree.h"

namespace layers {

// The answer of the transform query; its last eight values have the layout
// of a `LayerSample`.
struct NodeTransform {
    uint32_t tag = 0;  // 1 present, 0 absent
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;
    float t = 0;
    float opacity = 1;
};

LayerSample sample_of(const NodeTransform& transform);

// What the value lookups reach beyond the shadow document and the layout.
class ValueHost {
  public:
    virtual ~ValueHost() = default;
    // The element's value text of a property in the document; none when it
    // has none.
    virtual std::optional<std::string> property_text(uint32_t element,
                                                     std::string_view property) const = 0;
    // The node's declared value, else its animated value, else the
    // property's initial text; empty when there is none.
    virtual std::string node_property_value(int64_t node_id, std::string_view property) const = 0;
};

// What one-sample layers are filled from.
struct StaticContext {
    const shadow::ShadowTree& shadow;
    const LayoutView& view;
    const ValueHost& values;
};

using MotionSnapshot = std::map<std::string, std::string>;

// The element's document values of the six motion properties, those that
// are present; empty without a document, an element or for a text node.
MotionSnapshot motion_snapshot(const StaticContext& context, int64_t node_id);

// The node's own declaration, else the layer's snapshot, else the node's
// declared, animated or initial value.
std::string node_value(const ValueHost& values, const shadow::ShadowNode& node, const Layer& layer,
                       int64_t node_id, std::string_view property);

// The node's current transform about its origin inside `layer.rect`, and
// its opacity; absent for a node the shadow document does not know or a
// value that does not parse.
NodeTransform node_transform(const shadow::ShadowTree& shadow, const ValueHost& values,
                             int64_t node_id, const Layer& layer);

// Fills the layer's snapshot, its one sample (reused from the stored tree
// when unchanged) and its bounds; false when the transform query fails and
// the node must get no layer.
bool fill_static_layer(PageState& page, const StaticContext& context, double now, int64_t node_id,
                       Layer& layer);

}  // namespace layers
