/*
 * Turns the page's current state into the display list of one frame and records what changed since
 * the last. The host settles layout first, so that the key read next describes the layout being
 * drawn. If the cached list still fits that key and the page, it goes out again with empty damage.
 * Otherwise the list is rebuilt, its items are compared with the stored ones, and list, items,
 * size and key are kept for the next frame.
 */
#include "widget/compositor/compose.h"

namespace compositor {
namespace {

bool has_cacheable_layer(const layers::PageState& page) {
    for (const auto& [node, layer] : page.tree.layers)
        if (layer.hot_node || layer.canvas) return true;
    return false;
}

std::vector<DisplayRecord> compose_roads(CompositionState& state, layers::PageState& page,
                                         CompositionHost& host) {
    host.settle_owed_step();
    const CompositionKey current = host.current_key();
    DamageState& damage = state.damage;
    const FastRoadInputs inputs{state.cached_list_valid, damage.previous_items_valid,
                                page.list.dirty_canvases, current, state.composition_key};
    if (takes_fast_road(page, page.list, inputs)) {
        page.needs_redraw = false;
        page.layer_fast_path = false;
        damage.damage.clear();
        damage.damage_valid = true;
        page.list.dirty_canvases.clear();
        return state.cached_display_list;
    }
    page.layer_fast_path = false;
    host.refresh_link_targets();
    std::vector<DisplayRecord> list = host.build_layer_list();
    // Clips go before the items are collected, so a dropped clip leaves no trace in the item
    // hashes.
    drop_redundant_clips(list);
    host.apply_link_pass(list);
    std::vector<FrameItem> items = collect_frame_items(list);
    // The comparison reads the old items and device size from `damage`, so both are overwritten
    // after it.
    compute_damage(damage, items, current.device_width, current.device_height,
                   page.list.dirty_canvases);
    damage.previous_items = std::move(items);
    damage.previous_items_valid = true;
    damage.device_width = current.device_width;
    damage.device_height = current.device_height;
    page.list.dirty_canvases.clear();
    if (has_cacheable_layer(page)) {
        state.cached_list_valid = true;
        state.cached_display_list = list;
    } else {
        state.cached_list_valid = false;
        state.cached_display_list.clear();
    }
    state.composition_key = current;
    return list;
}

}  // namespace

std::vector<DisplayRecord> compose_frame(CompositionState& state, layers::PageState& page,
                                         CompositionHost& host) {
    host.open_step();
    std::vector<DisplayRecord> list = compose_roads(state, page, host);
    host.close_step();
    return list;
}

}  // namespace compositor
