/*
 * Builds a new layer tree beside the old one, trims it to budget and swaps it in. build_layer_tree
 * asks for a plan and leaves early when the plan is unchanged or nothing is a candidate. Otherwise
 * it gathers layers source by source, gives them a paint index and a parent, nests their bounds
 * and repeats budget passes until the set is stable. PageState carries the tree, plan hash, paint
 * order and serial counter from one build to the next.
 */
#include "widget/renderer/layers/layer_tree.h"

#include <algorithm>
#include <cmath>

#include "platform/system/fatal.h"

namespace layers {
namespace {

using LayerMap = std::map<int64_t, Layer>;

Layer& listed(LayerMap& tree, int64_t id) {
    const auto it = tree.find(id);
    if (it == tree.end()) platform::fatal_stop("layer tree: no entry found for key");
    return it->second;
}

void drop_tree(PageState& page) {
    page.tree.layers.clear();
    page.tree.nodes.clear();
}

void prune_hot_set(std::set<int64_t>& set, const shadow::ShadowTree& shadow) {
    std::erase_if(set, [&](int64_t id) { return !shadow.contains(id); });
}

// Recording paints the whole document, so it is repeated only when the key moves. The key stored
// is the one read before painting: if painting itself moves it, the next build records again.
void record_paint_order(PageState& page, LayerHost& host) {
    if (!host.document_loaded()) {
        page.paint_order.clear();
        return;
    }
    const auto key = host.paint_order_key();
    if (page.paint_order_key && *page.paint_order_key == key) return;
    page.paint_order = host.record_paint_order();
    page.paint_order_key = key;
}

// Without an element, a live box or a match the answer is the order's size, past every real index:
// with five boxes recorded, a found box gets 0 to 4 and a missing one 5.
uint32_t paint_index_of(const PageState& page, const LayerHost& host, int64_t id) {
    const auto& order = page.paint_order;
    if (order.empty()) return 0;
    const auto size = static_cast<uint32_t>(order.size());
    const auto element = host.element_of(id);
    if (!element) return size;
    const auto box = host.first_live_box(*element);
    if (!box) return size;
    const auto it = std::find(order.begin(), order.end(), *box);
    return static_cast<uint32_t>(it - order.begin());
}

// The nearest strict shadow ancestor that is a compositable animating node.
int64_t parent_of(const shadow::ShadowTree& shadow, const LayerHost& host, int64_t id) {
    const auto found = shadow.find(id);
    if (!found.found) return 0;
    // Starting at the parent keeps a node from becoming its own parent. The ancestor found need
    // not have a layer in the tree, so nest_bounds must look it up with find.
    auto slot = shadow.live_node(found.index).parent;
    while (slot) {
        const shadow::ShadowNode& node = shadow.live_node(*slot);
        if (node.id != 0 && host.compositable_animating(node.id)) return node.id;
        slot = node.parent;
    }
    return 0;
}

Rect unite(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width);
    const float y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// A child layer sweeps with its parent's track and is cut by its clip.
void nest_bounds(LayerMap& tree) {
    std::vector<std::pair<uint32_t, int64_t>> order;
    order.reserve(tree.size());
    for (const auto& [id, layer] : tree) {
        uint32_t depth = 0;
        int64_t parent = layer.parent;
        while (parent != 0 && depth < kMaxNestingDepth) {
            const auto it = tree.find(parent);
            if (it == tree.end()) break;
            ++depth;
            parent = it->second.parent;
        }
        order.emplace_back(depth, id);
    }
    // Shallow layers go first because the loop below may clear a parent's has_clip, and its
    // children must read the final value.
    std::sort(order.begin(), order.end());
    for (const auto& [depth, id] : order) {
        Layer& child = listed(tree, id);
        if (child.parent == 0) continue;
        const auto it = tree.find(child.parent);
        if (it == tree.end()) continue;
        const Layer& parent = it->second;
        Rect swept = child.bounds;
        // The sweep joins the child's box at each of the parent's samples: a child at x 0 to 10
        // whose parent shifts it by 0 and by 30 gets bounds from 0 to 40.
        if (!parent.samples.empty()) {
            swept = transform_bounds(child.bounds, parent.samples.front());
            for (const LayerSample& s : parent.samples)
                swept = unite(swept, transform_bounds(child.bounds, s));
        }
        if (parent.has_clip) swept = intersect(swept, parent.clip_rect);
        // Both layers found the same clip, so the child need not apply it again. The test reads
        // had_clip because this same step may already have cleared has_clip on the parent.
        if (child.has_clip && parent.had_clip && child.found_clip == parent.found_clip)
            child.has_clip = 0;
        child.bounds = swept;
    }
}

void check_nesting(LayerMap& tree, const shadow::ShadowTree& shadow) {
    std::map<int64_t, shadow::LayerEntry> entries;
    for (const auto& [id, layer] : tree)
        entries.emplace(id, shadow::LayerEntry{layer.parent, layer.paint_index});
    shadow.prune_layers(entries);
    if (entries.size() == tree.size()) return;
    std::erase_if(tree, [&](const auto& entry) { return !entries.contains(entry.first); });
}

// One budget pass: the layers that count and fit, moved into a fresh tree.
LayerMap apply_budget(LayerMap& tree, const PageState& page, const LayerHost& host) {
    // All elements are marked before the first overlap test, so boxes inside another layer do not
    // count against this one. A layer dropped here is unmarked in the next pass and its boxes can
    // then disqualify others, which is why the caller repeats passes.
    document::BitSet marked;
    std::vector<std::pair<int64_t, uint32_t>> elements;
    elements.reserve(tree.size());
    for (const auto& [id, layer] : tree) {
        if (const auto element = host.element_of(id)) {
            marked.insert(*element);
            elements.emplace_back(id, *element);
        }
    }
    struct Counted {
        uint32_t paint_index;
        int64_t id;
        double area;
    };
    std::vector<Counted> counted;
    double total = 0;
    const double ratio = host.device_pixel_ratio();
    for (const auto& [id, element] : elements) {
        const Layer& layer = listed(tree, id);
        if (!(layer.bounds.width > 0 && layer.bounds.height > 0)) continue;
        if (host.overlapped(element, layer.bounds, marked, page.paint_order)) continue;
        const double area = backing_area(layer, ratio);
        counted.push_back({layer.paint_index, id, area});
        total += area;
    }
    if (counted.size() > kMaxLayers || total > kMaxBackingArea) {
        // Over budget, the layers painted last are taken first, and taking stops at the first that
        // does not fit, even if a smaller one follows. With areas of 10, 8 and 1 million pixels
        // only the first stays, as 18 million exceeds 16777216.
        std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) {
            if (a.paint_index != b.paint_index) return a.paint_index > b.paint_index;
            return a.id > b.id;
        });
        size_t taken = 0;
        double running = 0;
        while (taken < counted.size() && taken < kMaxLayers &&
               running + counted[taken].area <= kMaxBackingArea) {
            running += counted[taken].area;
            ++taken;
        }
        counted.resize(taken);
    }
    LayerMap fresh;
    for (const Counted& c : counted) fresh.emplace(c.id, std::move(listed(tree, c.id)));
    return fresh;
}

bool same_entry(const Layer& a, const Layer& b) {
    return a.content_serial == b.content_serial && a.paint_index == b.paint_index &&
           a.parent == b.parent && a.rect == b.rect;
}

}  // namespace

// Rectangles that do not meet give size 0, not a negative one: spans 0 to 10 and 20 to 30 answer x
// 20, width 0.
Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void take_track(Layer& layer, const Layer& stored) {
    layer.samples = stored.samples;
    layer.segment_start = stored.segment_start;
    layer.segment_length = stored.segment_length;
    layer.periodic = stored.periodic;
    layer.content_serial = stored.content_serial;
}

// A kept track brings its old content serial, so same_entry sees no change in it; a new track
// takes the next serial and so counts as changed.
void keep_or_start_one_sample(PageState& page, Layer& layer, const Layer* kept,
                              const LayerSample& sample, double now) {
    if (kept) {
        take_track(layer, *kept);
        return;
    }
    layer.samples.assign(1, sample);
    layer.segment_start = now;
    layer.segment_length = 0;
    layer.periodic = 0;
    layer.content_serial = page.layer_serial++;
}

// The margin is added once per axis and the scale counts twice: a 104 by 54 rect at raster scale 1
// and ratio 2 takes 200 * 150 * 4 = 120000 pixels.
double backing_area(const Layer& layer, double device_pixel_ratio) {
    const double scale = static_cast<double>(layer.raster_scale) * device_pixel_ratio;
    return (static_cast<double>(layer.rect.width) + kBackingMargin) *
           (static_cast<double>(layer.rect.height) + kBackingMargin) * scale * scale;
}

// Under rotation or skew any corner can be the extreme one, so all four are mapped. A 10 by 20
// rect at the origin with a 0, b 1, c -1, d 0 becomes x -20, y 0, 20 wide and 10 high.
Rect transform_bounds(const Rect& r, const LayerSample& s) {
    const float xs[2] = {r.x, r.x + r.width};
    const float ys[2] = {r.y, r.y + r.height};
    float x0 = std::numeric_limits<float>::infinity();
    float y0 = x0;
    float x1 = -x0;
    float y1 = -x0;
    for (const float x : xs) {
        for (const float y : ys) {
            const float tx = s.a * x + s.c * y + s.e;
            const float ty = s.b * x + s.d * y + s.f;
            x0 = std::min(x0, tx);
            y0 = std::min(y0, ty);
            x1 = std::max(x1, tx);
            y1 = std::max(y1, ty);
        }
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void build_layer_tree(PageState& page, const shadow::ShadowTree& shadow, LayerHost& host,
                      double now) {
    page.layer_deadline = std::numeric_limits<double>::infinity();
    if (!page.layers_enabled || host.halted()) {
        if (!page.tree.layers.empty()) {
            drop_tree(page);
            // With the stored hash at 0, the next build that is allowed to run cannot be skipped
            // as unchanged.
            page.plan_hash = 0;
            page.needs_redraw = true;
        }
        return;
    }
    const bool listens_iteration = host.listens("animationiteration");
    const LayerPlan plan = host.plan(page, now, listens_iteration);
    page.layer_deadline = plan.deadline;
    if (plan.hash != 0 && plan.hash == page.plan_hash) return;
    page.plan_hash = plan.hash;

    const LayerCandidates candidates = host.collect(page, now);
    prune_hot_set(page.hot_nodes, shadow);
    prune_hot_set(page.hot_svg_roots, shadow);
    if (!candidates.animated && !candidates.background && page.hot_nodes.empty() &&
        page.hot_svg_roots.empty() && page.hot_canvases.empty()) {
        if (!page.tree.layers.empty()) {
            drop_tree(page);
            page.layer_fast_path = false;
            page.needs_redraw = true;
        }
        return;
    }

    LayerMap tree;
    // try_emplace keeps the first layer a node gets, so the order of the calls below is a priority
    // order, and each source is shown the layers gathered before it.
    const auto take = [&](LayerSource source) {
        for (auto& [id, layer] : host.layers_of(source, page, tree, now))
            tree.try_emplace(id, std::move(layer));
    };
    take(LayerSource::Animated);
    take(LayerSource::Background);
    record_paint_order(page, host);
    take(LayerSource::HotNode);
    take(LayerSource::HotSvg);
    take(LayerSource::Canvas);
    take(LayerSource::Overlap);

    for (auto& [id, layer] : tree) {
        layer.paint_index = paint_index_of(page, host, id);
        layer.parent = parent_of(shadow, host, id);
    }
    nest_bounds(tree);

    check_nesting(tree, shadow);
    // A pass that does not end the loop has removed at least one layer, so this bound is enough:
    // three layers need at most four passes.
    const size_t passes = tree.size() + 1;
    for (size_t pass = 0; pass < passes && !tree.empty(); ++pass) {
        const size_t before = tree.size();
        LayerMap fresh = apply_budget(tree, page, host);
        check_nesting(fresh, shadow);
        tree = std::move(fresh);
        if (tree.size() == before) break;
    }

    bool changed = tree.size() != page.tree.layers.size();
    if (!changed) {
        // With equal sizes, finding each new id in the old tree proves the id sets match, so
        // removed layers need no search of their own.
        for (const auto& [id, layer] : tree) {
            const auto old = page.tree.layers.find(id);
            if (old == page.tree.layers.end() || !same_entry(old->second, layer)) {
                changed = true;
                break;
            }
        }
    }
    page.tree.layers = std::move(tree);
    page.tree.nodes.clear();
    for (const auto& entry : page.tree.layers) page.tree.nodes.insert(entry.first);
    if (changed) {
        page.layer_fast_path = false;
        page.needs_redraw = true;
    }
}

}  // namespace layers
