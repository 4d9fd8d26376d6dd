/*
 * Decides whether the cached display list may be sent again, by refusing at the first sign that
 * layout, size, layer content or paint order differs from what the list was built from.
 */
#include "widget/compositor/fast_road.h"

namespace compositor {

bool takes_fast_road(const layers::PageState& page, const layers::LayerListState& list,
                     const FastRoadInputs& in) {
    if (!page.layer_fast_path || !in.cached_list_valid || !in.previous_items_valid) return false;
    if (!list.changed_nodes.empty() || list.layer_list_stale) return false;
    const auto& tree = page.tree.layers;
    for (const int32_t canvas : in.dirty_canvases) {
        const auto it = tree.find(static_cast<int64_t>(canvas));
        if (it == tree.end() || !it->second.canvas) return false;
    }
    if (!(in.current == in.stored)) return false;
    if (tree.size() != list.layer_list.size()) return false;
    const layers::Layer* previous = nullptr;
    for (const layers::LayerListEntry& entry : list.layer_list) {
        const auto it = tree.find(entry.node);
        if (it == tree.end() || it->second.content_serial != entry.content_serial) return false;
        // Paint indexes must strictly rise: 3, 7, 7 is refused. No node can therefore appear
        // twice, and with equal sizes the list and the tree hold the same nodes.
        if (previous != nullptr && !(it->second.paint_index > previous->paint_index)) return false;
        previous = &it->second;
    }
    return true;
}

}  // namespace compositor
