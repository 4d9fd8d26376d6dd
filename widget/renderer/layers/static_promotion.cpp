/*
 * Chooses further nodes to draw as one-sample layers, next to those already planned in `so_far`.
 * Op batches are counted per outermost svg root, and roots touched often enough enter a page set
 * that the hot svg source later reads; hot nodes and canvases come from similar page sets, and the
 * overlap source asks which content collides with planned bounds. Candidates pass one shared set
 * of checks, configured per source, before their sample is filled. The sources leave `so_far`
 * unchanged and return their additions, keeping a bit set of layered elements in step with what
 * they accept.
 */
#include "widget/renderer/layers/static_promotion.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace layers {
namespace {

// A JSON number as a 64-bit id: saturated, NaN and missing values 0.
int64_t id_of(const json::JsonValue* value) {
    // The range tests come before the cast because converting an out-of-range double to an integer
    // is undefined. The upper literal rounds to 2^63 as a double, so `>=` catches that value as
    // well.
    if (value == nullptr || !value->is_number()) return 0;
    const double x = value->as_number();
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

// True when either node lies inside the other, whichever is passed first.
bool related(const shadow::ShadowTree& shadow, int64_t a, int64_t b) {
    return shadow.is_descendant_of(a, b) || shadow.is_descendant_of(b, a);
}

bool related_to_any(const shadow::ShadowTree& shadow, int64_t node,
                    const std::map<int64_t, Layer>& tree) {
    for (const auto& entry : tree)
        if (entry.first != node && related(shadow, node, entry.first)) return true;
    return false;
}

// `NeitherSvg` refuses an svg element and nodes flagged `svg`; `SvgRootOnly` refuses flagged nodes
// unless their own tag is "svg"; `Any` tests nothing.
enum class SvgRule : uint8_t { NeitherSvg, SvgRootOnly, Any };

// Callers fill this by position, so reordering the fields would silently change which checks a
// source runs.
struct Checks {
    SvgRule svg = SvgRule::SvgRootOnly;
    bool blocked_test = true;
    bool node_clip = false;
    bool ancestor_test = true;
};

// The element is kept beside the layer so that its bit can be marked once the node is accepted.
struct Accepted {
    int64_t node = 0;
    uint32_t element = 0;
    Layer layer;
};

// The checks every static layer passes; the layer gets its rect and clip.
std::optional<Accepted> common_checks(const PromotionContext& context,
                                      const std::map<int64_t, Layer>& so_far, int64_t node,
                                      const Checks& checks, const document::BitSet& marked) {
    const shadow::ShadowTree& shadow = context.values.shadow;
    const LayoutView& view = context.values.view;
    if (so_far.contains(node)) return std::nullopt;
    const auto found = shadow.find(node);
    if (!found.found) return std::nullopt;
    const shadow::ShadowNode& n = shadow.live_node(found.index);
    if (context.animated.animating(node)) return std::nullopt;
    if (checks.blocked_test && context.animated.blocked(node)) return std::nullopt;
    const bool svg_root = n.tag == "svg";
    if (checks.svg == SvgRule::NeitherSvg && (n.svg || svg_root)) return std::nullopt;
    if (checks.svg == SvgRule::SvgRootOnly && n.svg && !svg_root) return std::nullopt;
    if (checks.ancestor_test && context.animated.ancestor_blocks_node(node)) return std::nullopt;
    const auto element = view.has_document() ? view.element_of_node(node) : std::nullopt;
    if (!element) return std::nullopt;
    const auto rect = eligible_rect(view, node, &marked);
    if (!rect) return std::nullopt;
    Accepted accepted{node, *element, Layer{}};
    Layer& layer = accepted.layer;
    layer.rect = *rect;
    ClipAnswer clip;
    // Both ways of finding the clip end in the same tag: 2 rejects the node, 1 supplies a clip
    // rect and radii, and another value leaves the layer unclipped. A failed `element_clip` is
    // mapped to 2.
    if (checks.node_clip) {
        clip = node_clip(view, node);
    } else if (!element_clip(view, *element, clip.tag, clip.rect, clip.radii)) {
        clip.tag = 2;
    }
    if (clip.tag == 2) return std::nullopt;
    if (clip.tag == 1) {
        layer.has_clip = layer.had_clip = 1;
        layer.clip_rect = layer.found_clip = clip.rect;
        layer.clip_radii = clip.radii;
    }
    return accepted;
}

document::BitSet marked_of(const PromotionContext& context,
                           const std::map<int64_t, Layer>& so_far) {
    std::vector<int64_t> ids;
    ids.reserve(so_far.size());
    for (const auto& entry : so_far) ids.push_back(entry.first);
    return element_bits(context.values.view, ids);
}

// XOR with a fixed mask gives a node the same id on each call and distinct nodes distinct ids,
// which lets a layer be matched with its predecessor.
uint64_t masked(int64_t node, uint64_t mask) {
    return static_cast<uint64_t>(node) ^ mask;
}

float largest(const std::array<float, 8>& radii) {
    return *std::max_element(radii.begin(), radii.end());
}

Rect widen(const Rect& r, float margin) {
    return Rect{r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin};
}

// With a clip from 0 to 100 and an inset of 8, the rect must lie within 8 to 92 on that axis, give
// or take 0.01 for float rounding.
bool inside_shrunk(const Rect& r, const Rect& clip, float inset) {
    constexpr float kTolerance = 0.01f;
    return r.x >= clip.x + inset - kTolerance && r.y >= clip.y + inset - kTolerance &&
           r.x + r.width <= clip.x + clip.width - inset + kTolerance &&
           r.y + r.height <= clip.y + clip.height - inset + kTolerance;
}

bool same_sample(const LayerSample& a, const LayerSample& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f &&
           a.opacity == b.opacity;
}

// An empty text or exactly "none" does not count as declared motion.
bool declares_motion(const std::map<int64_t, animations::ValueMap>& declared, int64_t node) {
    const auto it = declared.find(node);
    if (it == declared.end()) return false;
    for (const std::string_view property :
         {"animation", "animation-name", "transition", "transition-property"}) {
        const auto value = it->second.find(property);
        if (value != it->second.end() && !value->second.empty() && value->second != "none")
            return true;
    }
    return false;
}

// An exact identity stays at 1. Otherwise the square root of the determinant's size is the mean
// scale, raised by a quarter: scale 2 gives 1.25 * 2 = 2.5, while scale 0.5 gives 0.625 and is
// lifted to 1. Rotation or skew lifts the floor to 2, and the cap applies last.
float raster_scale_of(const LayerSample& s) {
    if (s.a == 1 && s.b == 0 && s.c == 0 && s.d == 1) return 1;
    const float base = (std::fabs(s.b) > 0.0001f || std::fabs(s.c) > 0.0001f) ? 2.0f : 1.0f;
    return std::min(std::max(base, 1.25f * std::sqrt(std::fabs(s.a * s.d - s.b * s.c))),
                    kMaxRasterScale);
}

// The sources that fill one static layer per accepted node.
LayerList one_sample_layers(PageState& page, const PromotionContext& context,
                            const std::map<int64_t, Layer>& so_far, double now,
                            const std::set<int64_t>& ids, uint64_t mask, const Checks& checks,
                            uint8_t Layer::*flag, bool canvas_only) {
    LayerList out;
    // A working copy that grows with each accepted node, so later candidates are also tested
    // against layers made in this loop. The ids come in ascending order, so of two related
    // candidates that would both pass, the lower id wins.
    std::map<int64_t, Layer> taken = so_far;
    document::BitSet marked = marked_of(context, so_far);
    for (const int64_t node : ids) {
        if (canvas_only) {
            const auto found = context.values.shadow.find(node);
            if (!found.found || context.values.shadow.live_node(found.index).tag != "canvas")
                continue;
        }
        if (related_to_any(context.values.shadow, node, taken)) continue;
        auto accepted = common_checks(context, taken, node, checks, marked);
        if (!accepted) continue;
        Layer& layer = accepted->layer;
        layer.layer_id = masked(node, mask);
        layer.*flag = 1;
        if (!fill_static_layer(page, context.values, now, node, layer)) continue;
        // Marked and recorded only after the fill succeeded; a node whose transform fails leaves
        // no trace in either set. The copy into `taken` must precede the move into `out`.
        marked.insert(accepted->element);
        taken.emplace(node, layer);
        out.emplace_back(node, std::move(layer));
    }
    return out;
}

}  // namespace

void track_hot_svg_roots(PageState& page, const shadow::ShadowTree& shadow,
                         const json::JsonValue::Array& ops) {
    std::set<int64_t> touched;
    for (const json::JsonValue& op : ops) {
        const json::JsonValue* kind = op.get("op");
        // An insertion is charged to the parent that receives the node, other ops to the node they
        // name. An op without a usable id becomes 0 and is skipped if the tree has no such node.
        const bool insert = kind != nullptr && kind->is_string() && kind->as_string() == "ins";
        const int64_t target = id_of(op.get(insert ? "parent" : "id"));
        const auto found = shadow.find(target);
        if (!found.found) continue;
        std::optional<int64_t> root;
        // The walk goes on to the top and overwrites `root` at each svg element, so nested svgs
        // count towards the outermost one.
        for (std::optional<uint32_t> slot = found.index; slot;) {
            const shadow::ShadowNode& n = shadow.live_node(*slot);
            if (n.kind == shadow::NodeKind::Element && n.tag == "svg") root = n.id;
            slot = n.parent;
        }
        if (root) touched.insert(*root);
    }
    // Built anew from the roots touched in this batch, so a root missed once loses its count.
    // Touched in two batches in a row it stands at 2; after a batch without it, it starts again at
    // 1. Membership in `hot_svg_roots` is not withdrawn here. Using a set for `touched` makes many
    // ops in one batch count once.
    std::unordered_map<int64_t, uint32_t> counts;
    bool added = false;
    for (const int64_t root : touched) {
        const auto old = page.hot_svg_counts.find(root);
        const uint32_t count = (old == page.hot_svg_counts.end() ? 0 : old->second) + 1;
        counts.emplace(root, count);
        if (count >= kHotSvgBatches && page.hot_svg_roots.size() < kMaxHotIds &&
            page.hot_svg_roots.insert(root).second)
            added = true;
    }
    page.hot_svg_counts = std::move(counts);
    // The stored plan hash is cleared only when a root is new to the set, not on each batch that
    // touches a hot root.
    if (added) page.plan_hash = 0;
}

// Works in two passes: all candidates are checked and marked first, so that the overlap queries of
// the second pass see the complete set of accepted elements, not just the earlier ones.
LayerList hot_node_layers(PageState& page, const PromotionContext& context,
                          const std::map<int64_t, Layer>& so_far, double now) {
    const shadow::ShadowTree& shadow = context.values.shadow;
    document::BitSet marked = marked_of(context, so_far);
    std::vector<Accepted> accepted;
    for (const int64_t node : page.hot_nodes) {
        if (declares_motion(context.declared, node)) continue;
        if (related_to_any(shadow, node, so_far)) continue;
        // Related hot nodes exclude each other: if one contains another, neither is promoted.
        if (std::any_of(page.hot_nodes.begin(), page.hot_nodes.end(), [&](int64_t other) {
                return other != node && related(shadow, node, other);
            }))
            continue;
        auto checked =
            common_checks(context, so_far, node, Checks{SvgRule::NeitherSvg, true, false}, marked);
        if (!checked) continue;
        marked.insert(checked->element);
        accepted.push_back(std::move(*checked));
    }

    LayerList out;
    for (Accepted& a : accepted) {
        Layer& layer = a.layer;
        // The product is taken in double, and the negated comparison refuses a NaN area along with
        // one at or above the limit.
        if (!(static_cast<double>(layer.rect.width) * layer.rect.height < kMaxEligibleArea))
            continue;
        layer.motion_snapshot = motion_snapshot(context.values, a.node);
        const NodeTransform transform =
            node_transform(context.values.shadow, context.values.values, a.node, layer);
        if (transform.tag == 0) continue;
        const LayerSample sample = sample_of(transform);
        layer.raster_scale = raster_scale_of(sample);
        layer.layer_id = masked(a.node, kHotNodeLayerMask);
        layer.hot_node = 1;
        const auto old = page.tree.layers.find(a.node);
        // Requires the old layer to have been a hot-node layer too; a node that was layered by
        // another source starts a new sample.
        const bool keep = old != page.tree.layers.end() && old->second.hot_node &&
                          old->second.samples.size() == 1 &&
                          same_sample(old->second.samples.front(), sample) &&
                          old->second.rect == layer.rect;
        keep_or_start_one_sample(page, layer, keep ? &old->second : nullptr, sample, now);
        const Rect base = transform_bounds(layer.rect, layer.samples.front());
        // Tries the widest margin first and stops at the first whose bounds overlap nothing. A 200
        // by 60 rect starts at 100, a 40 by 20 one at 48. If even the margin of 2 overlaps, those
        // last bounds are kept and the layer is still made.
        const float first = std::max(48.0f, std::max(layer.rect.width, layer.rect.height) / 2);
        for (const float margin : {first, 16.0f, 2.0f}) {
            Rect bounds = widen(base, margin);
            if (layer.has_clip) bounds = intersect(bounds, layer.clip_rect);
            layer.bounds = bounds;
            if (overlap_query(context.values.view, page, page.overlap, a.element, bounds, marked,
                              nullptr, 0) == 0)
                break;
        }
        // A clip that cannot cut into the bounds is dropped. Insetting by the largest radius keeps
        // the bounds clear of the rounded corners; `had_clip` and `found_clip` still record the
        // clip that was found.
        if (layer.has_clip &&
            inside_shrunk(layer.bounds, layer.clip_rect, largest(layer.clip_radii)))
            layer.has_clip = 0;
        out.emplace_back(a.node, std::move(layer));
    }
    return out;
}

LayerList hot_svg_layers(PageState& page, const PromotionContext& context,
                         const std::map<int64_t, Layer>& so_far, double now) {
    // Accepts nodes in or outside svg content, keeps the blocked test and uses the element's clip.
    return one_sample_layers(page, context, so_far, now, page.hot_svg_roots, kHotSvgLayerMask,
                             Checks{SvgRule::Any, true, false}, &Layer::hot_svg, false);
}

LayerList canvas_layers(PageState& page, const PromotionContext& context,
                        const std::map<int64_t, Layer>& so_far, double now) {
    // Skips the blocked test, takes the clip from `node_clip`, and ignores ids whose node is no
    // longer tagged "canvas".
    return one_sample_layers(page, context, so_far, now, page.hot_canvases, kCanvasLayerMask,
                             Checks{SvgRule::Any, false, true}, &Layer::canvas, true);
}

LayerList overlap_layers(PageState& page, const PromotionContext& context,
                         const std::map<int64_t, Layer>& so_far, double now) {
    const shadow::ShadowTree& shadow = context.values.shadow;
    const LayoutView& view = context.values.view;
    LayerList out;
    std::map<int64_t, Layer> taken = so_far;
    document::BitSet marked = marked_of(context, so_far);
    // The comparison guards the unsigned subtraction, which would wrap to a huge number if
    // `so_far` were already over the limit.
    size_t free = so_far.size() >= kMaxLayers ? 0 : kMaxLayers - so_far.size();
    // Walks the given layers only; layers promoted here join `taken` and `marked` but do not get
    // an overlap test of their own.
    for (const auto& [id, tested] : so_far) {
        if (free == 0) break;
        if (!(tested.bounds.width > 0 && tested.bounds.height > 0)) continue;
        const auto element = view.has_document() ? view.element_of_node(id) : std::nullopt;
        if (overlap_query(view, page, page.overlap, element, tested.bounds, marked, nullptr, 0) ==
            0)
            continue;
        std::vector<int64_t> nodes;
        // The second query collects the overlapping nodes. Unless it answers 1 with a non-empty
        // list that fits into the remaining slots, this layer's overlaps are left alone.
        if (overlap_query(view, page, page.overlap, element, tested.bounds, marked, &nodes,
                          kOverlapListLimit) != 1 ||
            nodes.empty() || nodes.size() > free)
            continue;
        std::vector<Accepted> promoted;
        // Promotion is all or nothing for one tested layer. Any refusal breaks out and leaves
        // `promoted` shorter than `nodes`, so the size test below discards the batch before
        // `taken`, `marked` or `free` has changed. With three nodes and a failure on the second,
        // one entry is compared with three and none is added.
        for (const int64_t node : nodes) {
            if (related(shadow, node, id)) break;
            auto checked = common_checks(context, taken, node,
                                         Checks{SvgRule::SvgRootOnly, false, false, false}, marked);
            if (!checked) break;
            checked->layer.layer_id = masked(node, kOverlapLayerMask);
            if (!fill_static_layer(page, context.values, now, node, checked->layer)) break;
            promoted.push_back(std::move(*checked));
        }
        if (promoted.size() != nodes.size()) continue;
        for (Accepted& a : promoted) {
            --free;
            marked.insert(a.element);
            taken.emplace(a.node, a.layer);
            out.emplace_back(a.node, std::move(a.layer));
        }
    }
    return out;
}

}  // namespace layers
