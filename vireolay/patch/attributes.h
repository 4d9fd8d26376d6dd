#pragma once

// Giving an element new attributes in place: its declared style is made
// again from the sheets and its presentational attributes, and on request
// the call says whether the change can be shown by repainting alone.

#include <cstdint>
#include <utility>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::patch {

// A matched rule and whether its declarations went into the element.
using RuleKey = std::pair<const Selector*, uint8_t>;

// The element's matched rules, sorted.
std::vector<RuleKey> sorted_rules(const Element& e);

// Repaint levels of a paint-only change.
inline constexpr uint32_t kRepaintEffects =
    0;  // opacity, transforms, shadows, filters, outlines, ...
inline constexpr uint32_t kRepaintBackground = 1;  // backgrounds, border colours, caret, cursor
inline constexpr uint32_t kRepaintText = 3;        // color, text-decoration-color

// Restyles `element` with `attributes`. With `probe` it answers whether
// only the class changed and every rule that started or stopped matching
// sets paint-only properties, writing the repaint level; otherwise (and
// for text nodes, which are left alone) it answers false.
bool replace_attributes(Document& document, const LayoutContext& context, ElementId element,
                        const AttributeMap& attributes, bool probe, uint32_t* level);

}  // namespace vireolay::patch
