#pragma once
// Whether a composition may re-send the display list cached from the last
// one: only canvas content or layer properties changed since.
#include <cstdint>
#include <set>

#include "widget/renderer/layers/layer_list.h"
#include "widget/renderer/layers/layer_tree.h"

namespace compositor {

struct CompositionKey {
    uint64_t layout_state = 0;
    uint32_t paint_epoch = 0;
    uint64_t layout_generation = 0;
    uint32_t device_width = 0;
    uint32_t device_height = 0;
    friend bool operator==(const CompositionKey&, const CompositionKey&) = default;
};

struct FastRoadInputs {
    bool cached_list_valid = false;
    bool previous_items_valid = false;
    const std::set<int32_t>& dirty_canvases;
    const CompositionKey& current;
    const CompositionKey& stored;
};

bool takes_fast_road(const layers::PageState& page, const layers::LayerListState& list,
                     const FastRoadInputs& in);

}  // namespace compositor
