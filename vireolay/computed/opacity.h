#pragma once

// An element's computed opacity from its declared value: a number as it
// is (not clamped), inherit as the parent's computed opacity, a revert as
// the value the document's sheets give it, anything else 1.

#include "vireolay/computed/computed.h"

namespace vireolay::computed {

void compute_opacity(ElementStyle& style, const StyleContext& context);

}  // namespace vireolay::computed
