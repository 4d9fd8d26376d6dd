/*
 * Computes the single sample of a layer that does not move and decides whether the previous
 * layer's sample can stay. The fill first stores the node's document values in the layer, then
 * composes the transform, which reads those stored values back through the value lookup. The
 * composed sample and the rect are compared with the stored tree, and the bounds come last because
 * they are derived from the sample that was finally put into the layer.
 */
#include "widget/renderer/layers/static_layer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "widget/css/css.h"

namespace layers {
namespace {

constexpr std::string_view kMotionProperties[] = {"transform", "translate", "rotate",
                                                  "scale",     "opacity",   "transform-origin"};

// Equal matrix and opacity; any NaN makes them unequal.
bool same_sample(const LayerSample& a, const LayerSample& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f &&
           a.opacity == b.opacity;
}

// Compares bit patterns, not values: 0 and -0 differ here, while two NaNs with the same bits are
// equal.
bool same_bits(const Rect& a, const Rect& b) {
    const float x[4] = {a.x, a.y, a.width, a.height};
    const float y[4] = {b.x, b.y, b.width, b.height};
    return std::equal(std::begin(x), std::end(x), std::begin(y), [](float p, float q) {
        return std::bit_cast<uint32_t>(p) == std::bit_cast<uint32_t>(q);
    });
}

}  // namespace

LayerSample sample_of(const NodeTransform& n) {
    return LayerSample{n.a, n.b, n.c, n.d, n.e, n.f, 0, n.opacity};
}

MotionSnapshot motion_snapshot(const StaticContext& context, int64_t node_id) {
    MotionSnapshot snapshot;
    if (!context.view.has_document()) return snapshot;
    const auto element = context.view.element_of_node(node_id);
    if (!element || context.view.facts(*element).kind >= kFirstNonElementKind) return snapshot;
    for (const std::string_view property : kMotionProperties) {
        // A property without document text gets no key, so `node_value` falls through to the
        // host's answer instead of finding an empty text.
        if (auto text = context.values.property_text(*element, property))
            snapshot.emplace(std::string(property), std::move(*text));
    }
    return snapshot;
}

std::string node_value(const ValueHost& values, const shadow::ShadowNode& node, const Layer& layer,
                       int64_t node_id, std::string_view property) {
    for (const auto& [name, value] : node.styles)
        if (name == property) return value;
    if (const auto it = layer.motion_snapshot.find(std::string(property));
        it != layer.motion_snapshot.end())
        return it->second;
    return values.node_property_value(node_id, property);
}

NodeTransform node_transform(const shadow::ShadowTree& shadow, const ValueHost& values,
                             int64_t node_id, const Layer& layer) {
    const auto found = shadow.find(node_id);
    if (!found.found) return {};
    const shadow::ShadowNode& node = shadow.live_node(found.index);
    const float w = layer.rect.width;
    const float h = layer.rect.height;
    const auto value = [&](std::string_view property) {
        return node_value(values, node, layer, node_id, property);
    };
    const auto origin = css::parse_transform_origin(value("transform-origin"), w, h);
    const auto translate = css::parse_translate_property(value("translate"), w, h);
    const auto rotate = css::parse_rotate_property(value("rotate"));
    const auto scale = css::parse_scale_property(value("scale"));
    const auto transform = css::parse_transform(value("transform"), w, h);
    const auto opacity = css::parse_opacity(value("opacity"));
    // One unreadable value makes the whole transform absent (tag 0); there is no partial result.
    if (!origin || !translate || !rotate || !scale || !transform || !opacity) return {};
    const float px = layer.rect.x + origin->x;
    const float py = layer.rect.y + origin->y;
    const css::Affine2D to{1, 0, 0, 1, px, py};
    const css::Affine2D from{1, 0, 0, 1, -px, -py};
    // The point is first moved by `from`, then transformed, scaled, rotated, translated and moved
    // back by `to`, so the order of these products matters. With x 100, width 50 and an origin at
    // 25, px is 125; under scale 2 the left edge goes 100, -25, -50, 75.
    css::Affine2D m = css::multiply(to, *translate);
    m = css::multiply(m, *rotate);
    m = css::multiply(m, *scale);
    m = css::multiply(m, *transform);
    m = css::multiply(m, from);
    return NodeTransform{1, m.a, m.b, m.c, m.d, m.e, m.f, 0, *opacity};
}

bool fill_static_layer(PageState& page, const StaticContext& context, double now, int64_t node_id,
                       Layer& layer) {
    // Must come before `node_transform`, which looks the values up in this snapshot.
    layer.motion_snapshot = motion_snapshot(context, node_id);
    const NodeTransform transform = node_transform(context.shadow, context.values, node_id, layer);
    if (transform.tag == 0) return false;
    const LayerSample sample = sample_of(transform);

    const auto old = page.tree.layers.find(node_id);
    // The old sample stays only for the same layer id, a bit-identical rect and an equal
    // one-sample track; a NaN in the sample prevents reuse.
    const bool keep = old != page.tree.layers.end() && old->second.layer_id == layer.layer_id &&
                      same_bits(old->second.rect, layer.rect) && old->second.samples.size() == 1 &&
                      same_sample(old->second.samples.front(), sample);
    keep_or_start_one_sample(page, layer, keep ? &old->second : nullptr, sample, now);
    // Reads the layer's own first sample, so it has to follow the call that fills `samples`.
    layer.bounds = transform_bounds(layer.rect, layer.samples.front());
    if (layer.has_clip) layer.bounds = intersect(layer.bounds, layer.clip_rect);
    return true;
}

}  // namespace layers
