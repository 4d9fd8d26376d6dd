/*
 * Plays layer tracks to a given time and keeps the page's state in step with canvas draws. For a
 * node, its sample is taken first and each ancestor's is composed on top while walking up the
 * parents. On the drawing side, a reported draw marks the canvas dirty, counts it, refreshes the
 * content hash of its layer entry and decides whether the next composition may try the fast road.
 * The flags set there stay until a composition resets them.
 */
#include "widget/compositor/layer_transform.h"

#include <algorithm>
#include <cmath>

#include "widget/canvas/record_bounds.h"
#include "widget/record_hash/record_hash.h"

namespace compositor {
namespace {

layers::LayerSample lerp(const layers::LayerSample& p, const layers::LayerSample& q, double u) {
    const auto mix = [u](float a, float b) { return static_cast<float>(a + (b - a) * u); };
    return layers::LayerSample{mix(p.a, q.a),
                               mix(p.b, q.b),
                               mix(p.c, q.c),
                               mix(p.d, q.d),
                               mix(p.e, q.e),
                               mix(p.f, q.f),
                               0,
                               mix(p.opacity, q.opacity)};
}

// s applied after m.
layers::LayerSample compose(const layers::LayerSample& s, const layers::LayerSample& m) {
    layers::LayerSample out;
    out.a = s.a * m.a + s.c * m.b;
    out.b = s.b * m.a + s.d * m.b;
    out.c = s.a * m.c + s.c * m.d;
    out.d = s.b * m.c + s.d * m.d;
    out.e = s.a * m.e + s.c * m.f + s.e;
    out.f = s.b * m.e + s.d * m.f + s.f;
    out.opacity = m.opacity * s.opacity;
    return out;
}

}  // namespace

std::optional<layers::LayerSample> sample_at(const layers::Layer& layer, double time) {
    const auto& samples = layer.samples;
    if (samples.empty()) return std::nullopt;
    const double since = time - layer.segment_start;
    // Before the segment starts, without a length or with a single sample there is nothing to
    // blend, so the first sample holds.
    if (layer.segment_length <= 0 || since <= 0 || samples.size() < 2) return samples.front();
    double d = since;
    // With length 2 and 5 seconds passed, a periodic track wraps to 1 and gives p = 0.5. Without
    // the wrap p is 2.5 and the last sample holds. At exactly 4 seconds the periodic track is back
    // at its start.
    if (layer.periodic) d = std::fmod(d, layer.segment_length);
    const double p = d / layer.segment_length;
    if (p >= 1) return samples.back();
    // The last pair is the default for a p beyond the last sample's t; the clamp below then gives
    // u = 1, which is that last sample.
    size_t j = samples.size() - 2;
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        if (p <= samples[k + 1].t) {
            j = k;
            break;
        }
    }
    const double t0 = samples[j].t;
    const double t1 = samples[j + 1].t;
    // Two samples with the same t would divide by zero, so the earlier one is taken.
    const double u = t1 > t0 ? std::clamp((p - t0) / (t1 - t0), 0.0, 1.0) : 0.0;
    return lerp(samples[j], samples[j + 1], u);
}

layers::NodeTransform layer_transform_at(const layers::PageState& page, double time,
                                         int64_t node_id) {
    const auto& tree = page.tree.layers;
    auto it = tree.find(node_id);
    if (it == tree.end()) return {};
    layers::LayerSample acc;
    // A chain longer than the tree means a parent loop; every layer counts
    // once at most.
    for (size_t steps = 0; steps <= tree.size(); ++steps) {
        const auto sample = sample_at(it->second, time);
        // One layer without a sample voids the whole result, whereas a parent that is not in the
        // tree just ends the chain.
        if (!sample) return {};
        acc = compose(*sample, acc);
        const int64_t parent = it->second.parent;
        if (parent == 0) break;
        it = tree.find(parent);
        if (it == tree.end()) break;
    }
    return layers::NodeTransform{1, acc.a, acc.b, acc.c, acc.d, acc.e, acc.f, 0, acc.opacity};
}

uint64_t hash_layer_records(const std::vector<document::DisplayRecord>& records,
                            const std::unordered_map<uint32_t, uint64_t>& canvas_draw_counts) {
    // The hashing gets a plain pointer to `records` and reads them by index through captureless
    // functions, so no record is copied here.
    record_hash::DisplayRecordHashing hashing;
    hashing.context = &records;
    hashing.count = records.size();
    hashing.content_hash = [](const void* context, size_t index, uint64_t state) {
        return canvas::hash_into(
            state, (*static_cast<const std::vector<document::DisplayRecord>*>(context))[index]);
    };
    hashing.handle_of = [](const void* context, size_t index) {
        return (*static_cast<const std::vector<document::DisplayRecord>*>(context))[index]
            .canvas_id;
    };
    return record_hash::hash_display_records(hashing, canvas_draw_counts);
}

void canvas_drawn(layers::PageState& page, uint32_t id, int64_t node,
                  const RecordHash& hash_records) {
    page.list.dirty_canvases.insert(static_cast<int32_t>(id));
    const uint64_t count = ++page.canvas_draw_counts[id];
    // The insert comes last because it changes the set: a canvas is added from its third draw on,
    // if there is room, and the plan hash is reset just when the node is new. A canvas turned away
    // by a full set is tried again at its next draw.
    if (count >= kHotCanvasDraws && page.hot_canvases.size() < layers::kMaxHotIds &&
        page.hot_canvases.insert(node).second)
        page.plan_hash = 0;
    // Read before the redraw flag is set. With a redraw already pending its verdict stands, so a
    // draw cannot restore the fast road after another change ruled it out.
    const bool fast = page.needs_redraw ? page.layer_fast_path : true;
    page.needs_redraw = true;
    const auto layer = page.tree.layers.find(node);
    const bool canvas_layer = layer != page.tree.layers.end() && layer->second.canvas;
    auto& entries = page.list.layer_list;
    const auto entry =
        std::find_if(entries.begin(), entries.end(),
                     [node](const layers::LayerListEntry& e) { return e.node == node; });
    // Content outside a canvas layer of its own must be painted into the list again, which takes
    // the full road.
    if (entry == entries.end() || !canvas_layer) {
        page.layer_fast_path = false;
        return;
    }
    entry->content_hash = hash_records(entry->display_list);
    page.list.layer_list_version = page.layer_serial++;
    page.layer_fast_path = fast;
}

void canvas_removed(layers::PageState& page, uint32_t id, int64_t node,
                    const std::function<void(uint32_t)>& send_removed) {
    page.canvas_draw_counts.erase(id);
    page.hot_canvases.erase(node);
    if (send_removed) send_removed(id);
}

void flush_if_backlogged(size_t pending_entries, const std::function<void()>& flush) {
    // 64 pending entries still wait; the 65th causes the flush.
    if (pending_entries > kPendingFlushThreshold && flush) flush();
}

}  // namespace compositor
