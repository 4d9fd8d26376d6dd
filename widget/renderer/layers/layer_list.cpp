/*
 * Builds the page's ordered list of layers and returns the records of the document paint that goes
 * with it. Each build sorts the layers by paint index and takes their content from the old list
 * where it may be reused, from the layer itself for backgrounds, or from a fresh paint. The list
 * version moves on only when a compared field, the order or the count differs. The layout
 * generation saved at the end decides whether the next build may reuse anything.
 */
#include "widget/renderer/layers/layer_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/sort/stable_sort.h"

namespace layers {
namespace {

// A layer whose element the host could find. `layer` points into page.tree.layers, so the tree
// must not change while the list is built.
struct Present {
    uint32_t paint_index = 0;
    int64_t node = 0;
    uint32_t element = 0;
    const Layer* layer = nullptr;
};

bool shows_dirty_canvas(const std::vector<document::DisplayRecord>& records,
                        const std::set<int32_t>& dirty) {
    if (dirty.empty()) return false;
    return std::any_of(records.begin(), records.end(), [&](const document::DisplayRecord& r) {
        return r.canvas_id != 0 && dirty.contains(static_cast<int32_t>(r.canvas_id));
    });
}

// The old entries whose content may be reused, by node id: none after a
// layout change; without the changed nodes and their shadow ancestors.
std::unordered_map<int64_t, size_t> reuse_map(const LayerListState& list,
                                              const std::vector<LayerListEntry>& old,
                                              const shadow::ShadowTree& shadow,
                                              uint64_t generation) {
    std::unordered_map<int64_t, size_t> map;
    if (list.layer_list_stale || generation != list.list_layout_generation) return map;
    for (size_t i = 0; i < old.size(); ++i) map[old[i].node] = i;
    // A changed node's records may sit in the layer of an ancestor, so those entries go as well.
    // An id the shadow tree does not find loses only its own entry.
    for (const int64_t id : list.changed_nodes) {
        map.erase(id);
        const auto found = shadow.find(id);
        if (!found.found) continue;
        for (auto slot = shadow.live_node(found.index).parent; slot;
             slot = shadow.live_node(*slot).parent)
            map.erase(shadow.live_node(*slot).id);
    }
    return map;
}

// Motion samples, segment times and raster scale are left out: a change in them alone reaches the
// new list but does not move its version.
bool same_entry(const LayerListEntry& a, const LayerListEntry& b) {
    return a.node == b.node && a.content_hash == b.content_hash &&
           a.content_serial == b.content_serial && a.parent == b.parent && a.rect == b.rect &&
           a.has_clip == b.has_clip && a.clip_rect == b.clip_rect && a.clip_radii == b.clip_radii;
}

}  // namespace

// Rounds outwards after adding the margin, so the edges are whole numbers and cover both inputs.
// If the margin were 1, edges at 10.4 and 20.2 would become 9 and 22.
Rect fresh_content_rect(const Rect& element, const Rect& boxes) {
    const float x0 = std::min(element.x, boxes.x);
    const float y0 = std::min(element.y, boxes.y);
    const float x1 = std::max(element.x + element.width, boxes.x + boxes.width);
    const float y1 = std::max(element.y + element.height, boxes.y + boxes.height);
    const float left = std::floor(x0 - kLayerContentMargin);
    const float top = std::floor(y0 - kLayerContentMargin);
    const float right = std::ceil(x1 + kLayerContentMargin);
    const float bottom = std::ceil(y1 + kLayerContentMargin);
    return Rect{left, top, right - left, bottom - top};
}

std::vector<document::DisplayRecord> build_layer_list(PageState& page, LayerListState& list,
                                                      const shadow::ShadowTree& shadow,
                                                      LayerListHost& host) {
    page.needs_redraw = false;
    // The old list must be empty too: when the last layer has just gone, the full build below
    // still has to run to empty the list and move the version.
    if (page.tree.layers.empty() && list.layer_list.empty()) {
        list.changed_nodes.clear();
        list.layer_list_stale = true;
        return host.paint_document({}, {});
    }

    std::vector<Present> present;
    std::vector<uint32_t> backgrounds;
    std::vector<uint32_t> others;
    for (const auto& [id, layer] : page.tree.layers) {
        const auto element = host.element_of(id);
        if (!element) continue;
        present.push_back({layer.paint_index, id, *element, &layer});
        (layer.background ? backgrounds : others).push_back(*element);
    }
    const bool loaded = host.has_document();
    std::vector<document::DisplayRecord> base =
        loaded ? host.paint_document(others, backgrounds) : host.paint_document({}, {});

    platform::stable_sort(present.begin(), present.end(), [](const Present& a, const Present& b) {
        // Node ids break ties, so layers with equal paint indexes keep one order from build to
        // build; a swap would count as a change.
        if (a.paint_index != b.paint_index) return a.paint_index < b.paint_index;
        return a.node < b.node;
    });

    std::vector<LayerListEntry> old = std::move(list.layer_list);
    list.layer_list.clear();
    // The loop below visits only the present layers, so one dropped from the end shows up in the
    // count alone, as when three old entries meet two equal ones.
    bool changed = present.size() != old.size();
    const uint64_t generation = host.layout_generation();
    std::unordered_map<int64_t, size_t> reusable = reuse_map(list, old, shadow, generation);

    std::vector<LayerListEntry> fresh;
    fresh.reserve(present.size());
    for (const Present& p : present) {
        const Layer& layer = *p.layer;
        LayerListEntry e;
        e.segment_start = layer.segment_start;
        e.segment_length = layer.segment_length;
        e.samples = layer.samples;
        e.periodic = layer.periodic;
        e.node = p.node;
        e.clip_rect = layer.clip_rect;
        e.clip_radii = layer.clip_radii;
        e.content_serial = layer.content_serial;
        e.parent = layer.parent;
        e.raster_scale = layer.raster_scale;
        e.has_clip = layer.has_clip;
        const auto reuse = reusable.find(p.node);
        if (reuse != reusable.end() &&
            !shows_dirty_canvas(old[reuse->second].display_list, list.dirty_canvases)) {
            LayerListEntry& from = old[reuse->second];
            // The move takes the old entry's records, but same_entry can still compare that entry
            // because it reads the hash instead.
            e.display_list = std::move(from.display_list);
            e.rect = from.rect;
            e.content_hash = from.content_hash;
            host.link_pass(e.display_list, p.node, 0);
        } else if (layer.background) {
            e.display_list = layer.display_list;
            e.rect = layer.rect;
            e.content_hash = layer.content_hash;
        } else {
            std::vector<uint32_t> nested;
            nested.reserve(others.size());
            for (const uint32_t other : others)
                if (other != p.element) nested.push_back(other);
            FreshPaint paint = loaded ? host.paint_layer(p.element, nested) : FreshPaint{};
            if (paint.painted) {
                e.display_list = std::move(paint.records);
                e.rect = fresh_content_rect(paint.element_rect, paint.boxes);
            }
            host.link_pass(e.display_list, p.node, 1);
            // The hash is taken after link_pass has had the records. A layer that was not painted
            // gets the hash of an empty list and keeps its default rectangle.
            e.content_hash = host.hash_records(e.display_list);
        }
        const size_t position = fresh.size();
        if (position >= old.size() || !same_entry(old[position], e)) changed = true;
        fresh.push_back(std::move(e));
    }

    // The version takes the serial before it advances: at serial 7 the list becomes version 7 and
    // the page moves on to 8.
    if (changed) list.layer_list_version = page.layer_serial++;
    list.layer_list = std::move(fresh);
    list.changed_nodes.clear();
    list.layer_list_stale = false;
    list.list_layout_generation = generation;
    return base;
}

}  // namespace layers
