#pragma once
// Reading the layer builder's inputs: a position text placed in free space,
// and a node's property value as the builder sees it (an override, else the
// animated or declared value).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "widget/animations/animations.h"
#include "widget/renderer/layers/layer_tree.h"

namespace layers {

// A position word ("left", "center", "50%", "10px", "0", ...) against the
// available size; none for anything else.
std::optional<float> resolve_position_word(std::string_view word, float available);

// A position of one or two words: the x at which `reference` sits in
// `free`; with two words the y must also match the reference's within 0.5.
std::optional<float> resolve_position(const Rect& free, const Rect& reference,
                                      std::string_view words);

// The last entry of `overrides` named `property`, else the node's animated
// or declared value (the property's initial text when it has neither).
std::string override_or_property_value(
    const std::vector<std::pair<std::string, std::string>>& overrides,
    const animations::Animations& state, const std::map<int64_t, animations::ValueMap>& declared,
    int64_t node_id, std::string_view property);

}  // namespace layers
