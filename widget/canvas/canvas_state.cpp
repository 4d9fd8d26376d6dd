/*
 * Holds the operations on a canvas's state that other canvas code builds on: sizing and resetting
 * it, copying drawing state into a record, resolving a fill or stroke style to paint, and looking
 * up colours through a bounded cache. A new canvas goes through the same resize as a later size
 * change, so both follow the same limits.
 */
#include "widget/canvas/canvas_state.h"

#include <cmath>

#include "platform/system/random.h"
#include "widget/css/css.h"

namespace canvas {

SeededTextHash::SeededTextHash() : seed(0x6a09e667f3bcc909u) {
    uint64_t fresh = 0;
    // If no random bytes can be had, the constant seed stays in use.
    if (platform::random_bytes(reinterpret_cast<uint8_t*>(&fresh), sizeof fresh)) seed ^= fresh;
}

size_t SeededTextHash::operator()(std::string_view text) const {
    uint64_t h = seed ^ 0xcbf29ce484222325u;
    for (const char c : text) {
        // The cast keeps a byte above 0x7f from being sign-extended on platforms where char is
        // signed.
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3u;
    }
    // The shifts fold high bits into the low ones, so that both halves affect the bucket choice.
    h ^= h >> 32;
    h *= 0xbf58476d1ce4e5b9u;
    h ^= h >> 29;
    return static_cast<size_t>(h);
}

// Paint, line style, font and geometry keep the record's defaults here; the caller fills in what
// its kind needs.
CanvasDrawRecord CanvasDrawRecord::make(const DrawingState& state, RecordKind kind) {
    CanvasDrawRecord r;
    for (size_t i = 0; i < 6; ++i) r.transform[i] = static_cast<float>(state.transform[i]);
    r.global_alpha = state.global_alpha;
    r.shadow_color = state.shadow_color;
    r.shadow_blur = state.shadow_blur;
    r.shadow_offset_x = state.shadow_offset_x;
    r.shadow_offset_y = state.shadow_offset_y;
    r.clip = state.clip;
    r.image_smoothing = state.image_smoothing;
    r.composite = state.composite;
    r.kind = kind;
    return r;
}

CanvasState new_canvas(uint32_t id, int32_t width, int32_t height, const PixelBudget& budget) {
    CanvasState state;
    state.id = id;
    // The reset record of a new canvas goes into this list and is discarded.
    DrawRecords scratch;
    resize(state, budget, width, height, scratch);
    return state;
}

void resize(CanvasState& state, const PixelBudget& budget, int32_t width, int32_t height,
            DrawRecords& out) {
    const auto clamp = [](int32_t side) {
        return side <= 0 ? 0 : side >= kMaxSide ? kMaxSide : side;
    };
    const int64_t w = clamp(width);
    const int64_t h = clamp(height);
    int64_t limit = budget.left != nullptr ? budget.left(budget.self, state.id) : kPixelBudget;
    if (limit > kPixelBudget) limit = kPixelBudget;
    // 8192 by 2048 is exactly 16777216 and fits the full budget; 8192 by 2049 does not.
    if (w * h <= limit) {
        state.width = static_cast<int32_t>(w);
        state.height = static_cast<int32_t>(h);
    }
    // Gradients, stored paths and the colour cache are left alone, so their ids stay usable after
    // a resize.
    state.drawing = DrawingState{};
    state.path = CanvasPath{};
    state.saved.clear();
    out.push_back(CanvasDrawRecord::make(state.drawing, RecordKind::Reset));
}

std::optional<ResolvedPaint> resolve_paint(const PaintStyle& style,
                                           const std::map<int32_t, GradientDef>& gradients) {
    ResolvedPaint paint;
    if (style.kind == 0) {
        paint.color = style.color;
        return paint;
    }
    const auto it = gradients.find(style.gradient);
    if (it == gradients.end()) return std::nullopt;
    const GradientDef& g = it->second;
    // Works on a copy, so the stored gradient keeps its parameters as they arrived.
    std::vector<float> p = g.params;
    for (float& v : p) {
        if (!std::isfinite(v)) v = 0;
    }
    bool degenerate = false;
    if (g.kind == "conic" && p.size() >= 3) {
        paint.kind = 3;
        paint.geometry = {p[0], p[1], p[2], 0, 0, 0};
    } else if (g.kind == "linear" && p.size() >= 4) {
        degenerate = p[0] == p[2] && p[1] == p[3];
        paint.kind = 1;
        paint.geometry = {p[0], p[1], p[2], p[3], 0, 0};
    } else if (g.kind == "radial" && p.size() >= 6) {
        paint.kind = 2;
        paint.geometry = {p[0], p[1], p[2], p[3], p[4], p[5]};
        // Circles with a common centre still make a gradient if their radii differ; equal radii
        // leave nothing to spread the stops over.
        if (p[0] == p[3] && p[1] == p[4]) degenerate = g.stops.empty() || p[2] == p[5];
    } else {
        return std::nullopt;
    }
    // Paints with colour 0, which is fully transparent. This differs from nullopt, which says that
    // there is no usable gradient.
    if (degenerate || g.stops.empty()) return ResolvedPaint{};
    paint.stops = g.stops;
    paint.color = kOpaqueBlack;
    return paint;
}

CachedColor cached_color(CanvasState& state, std::string_view text) {
    if (const auto it = state.color_cache.find(text); it != state.color_cache.end())
        return it->second;
    // The whole cache is dropped before entry 257 would go in.
    if (state.color_cache.size() > kMaxCachedColors - 1) state.color_cache.clear();
    CachedColor result;
    if (const std::optional<css::RgbaColor> c = css::parse_color(text)) {
        result.ok = 1;
        // Red 255, green 128, blue 0 and alpha 255 pack to 0xff0080ff.
        result.color =
            uint32_t{c->r} | uint32_t{c->g} << 8 | uint32_t{c->b} << 16 | uint32_t{c->a} << 24;
    }
    state.color_cache.emplace(std::string(text), result);
    return result;
}

}  // namespace canvas
