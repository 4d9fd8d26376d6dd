/*
 * Checks the canvas state directly, without command lists: resizing under a shared pixel budget,
 * filling a draw record from the drawing state, caching parsed colours and resolving paints. A
 * small widget model keeps its canvases in a map and computes the budget from their current sizes,
 * so a resize of one canvas changes what the next may take. The remaining tests compare results
 * field by field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "widget/canvas/canvas_state.h"

namespace canvas {
namespace {

// A widget's canvases by id, answering the pixels left to one of them.
struct Widget {
    // A map keeps its elements in place, so a reference returned by add() stays valid while
    // further canvases are added.
    std::map<uint32_t, CanvasState> canvases;
    // The budget holds a pointer to this widget and sums the sizes anew at each question, so it
    // sees resizes made after it was created.
    PixelBudget budget() {
        return {this, [](void* self, uint32_t id) {
                    int64_t used = 0;
                    for (const auto& [other, c] : static_cast<Widget*>(self)->canvases) {
                        // The canvas being asked about is left out, so its old size does not count
                        // against its new one. The product is widened before it is taken.
                        if (other != id) used += int64_t{c.width} * c.height;
                    }
                    return kPixelBudget - used;
                }};
    }
    // An id already present is replaced. Its old pixels do not matter to the new canvas, as the
    // budget skips that id.
    CanvasState& add(uint32_t id, int32_t w, int32_t h) {
        return canvases.insert_or_assign(id, new_canvas(id, w, h, budget())).first->second;
    }
};

// Sides are limited one by one to 0 through 8192: -5 x 100 becomes 0 x 100, not 0 x 0. The areas
// here stay small, so the budget plays no part.
TEST(CanvasResize, ClampsEachSide) {
    struct Case {
        int32_t w, h, want_w, want_h;
    };
    for (const Case c : {Case{-5, 100, 0, 100}, Case{10000, 10, 8192, 10}, Case{8192, 1, 8192, 1},
                         Case{0, 0, 0, 0}, Case{std::numeric_limits<int32_t>::min(), 3, 0, 3}}) {
        Widget w;
        CanvasState& s = w.add(1, 1, 1);
        DrawRecords out;
        resize(s, w.budget(), c.w, c.h, out);
        EXPECT_EQ(s.width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.want_h) << c.w << "x" << c.h;
        // Each resize makes exactly one reset record, even when the result has no pixels.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].kind, RecordKind::Reset);
    }
}

TEST(CanvasResize, SharesOnePixelBudgetAcrossCanvases) {
    Widget w;
    EXPECT_EQ(w.add(1, 300, 150).width, 300);
    // 300 x 150 + 4096 x 4096 passes the budget: the second canvas stays 0 x 0.
    CanvasState& second = w.add(2, 4096, 4096);
    EXPECT_EQ(second.width, 0);
    EXPECT_EQ(second.height, 0);

    Widget full;
    // 4096 x 4096 is 16777216 pixels and takes the whole budget, so not even 1 x 1 fits beside it.
    full.add(1, 4096, 4096);
    CanvasState& other = full.add(2, 0, 0);
    DrawRecords out;
    resize(other, full.budget(), 1, 1, out);
    EXPECT_EQ(other.width, 0);
    // One row less frees 4096 pixels, and the same 1 x 1 request now succeeds.
    resize(full.canvases.at(1), full.budget(), 4096, 4095, out);
    resize(other, full.budget(), 1, 1, out);
    EXPECT_EQ(other.width, 1);
    // A canvas does not compete with its own old size.
    resize(full.canvases.at(1), full.budget(), 4096, 4095, out);
    EXPECT_EQ(full.canvases.at(1).height, 4095);
}

TEST(CanvasResize, ASizeThatDoesNotFitKeepsTheOldOneButStillResets) {
    Widget w;
    // 16000000 pixels are taken here, which leaves 777216: enough for 10 x 10 but not for a second
    // 4000 x 4000.
    w.add(1, 4000, 4000);
    CanvasState& s = w.add(2, 10, 10);
    // The font, path and saved stack are filled first, so that the checks below can tell a reset
    // from a request that was simply dropped.
    s.drawing.font = "20px serif";
    s.path.verbs = {0};
    s.path.coords = {1, 2};
    s.saved.emplace_back();
    DrawRecords out;
    resize(s, w.budget(), 4000, 4000, out);
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.drawing.font, "10px sans-serif");
    EXPECT_TRUE(s.path.verbs.empty());
    EXPECT_TRUE(s.saved.empty());
    EXPECT_EQ(out.size(), 1u);
}

// What belongs to the drawing state or the current path goes back to its start; gradients, stored
// paths, their coordinate count and the colour cache stay.
TEST(CanvasResize, TheSameSizeResetsTheDrawingButKeepsStoredObjects) {
    Widget w;
    CanvasState& s = w.add(1, 50, 40);
    s.drawing.transform = {2, 0, 0, 2, 5, 5};
    s.drawing.clip = std::make_shared<const ClipList>(ClipList(1));
    s.drawing.clip_size = 16;
    s.path.verbs = {0, 1};
    s.path.has_current = 1;
    s.gradients[3] = GradientDef{"linear", {0, 0, 1, 1}, {}};
    s.paths[4] = CanvasPath{};
    // Set by hand although the stored path is empty: a resize that recounted would give 0, so the
    // 6 below shows that the number is left alone.
    s.stored_path_coords = 6;
    cached_color(s, "red");
    DrawRecords out;
    resize(s, w.budget(), 50, 40, out);
    EXPECT_EQ(s.drawing.transform, kIdentity);
    EXPECT_EQ(s.drawing.clip, nullptr);
    EXPECT_EQ(s.drawing.clip_size, 0u);
    EXPECT_EQ(s.path.has_current, 0);
    EXPECT_EQ(s.gradients.size(), 1u);
    EXPECT_EQ(s.paths.size(), 1u);
    EXPECT_EQ(s.stored_path_coords, 6u);
    EXPECT_EQ(s.color_cache.size(), 1u);
    EXPECT_EQ(out.back().transform, (std::array<float, 6>{1, 0, 0, 1, 0, 0}));
}

TEST(CanvasDrawRecord, TakesTheStatePartsAndDefaultsTheRest) {
    DrawingState d;
    // The state holds doubles and the record floats. These values are exact in both, so the
    // comparison can be exact.
    d.transform = {1.5, 0, 0, 2, 3, 4};
    d.global_alpha = 0.5f;
    d.shadow_color = 0x11223344;
    d.shadow_blur = 3;
    d.shadow_offset_x = 1;
    d.shadow_offset_y = -1;
    d.clip = std::make_shared<const ClipList>(ClipList(2));
    d.image_smoothing = 0;
    d.composite = 11;
    d.line_width = 7;  // not taken by make()
    const CanvasDrawRecord r = CanvasDrawRecord::make(d, RecordKind::Fill);
    EXPECT_EQ(r.kind, RecordKind::Fill);
    EXPECT_EQ(r.transform, (std::array<float, 6>{1.5f, 0, 0, 2, 3, 4}));
    EXPECT_EQ(r.global_alpha, 0.5f);
    EXPECT_EQ(r.shadow_color, 0x11223344u);
    EXPECT_EQ(r.shadow_blur, 3);
    EXPECT_EQ(r.shadow_offset_y, -1);
    // The record shares the state's clip list: the pointers are equal, not just the contents.
    EXPECT_EQ(r.clip, d.clip);
    EXPECT_EQ(r.image_smoothing, 0);
    EXPECT_EQ(r.composite, 11);
    // The state's 7 does not arrive; a caller that strokes has to set the width itself.
    EXPECT_EQ(r.line_width, 1);
    EXPECT_EQ(r.color, kOpaqueBlack);
    EXPECT_EQ(r.sw, -1);
    EXPECT_EQ(r.text_scale, 1);
}

TEST(CanvasColorCache, ParsesOnceAndIsEmptiedWholeWhenFull) {
    Widget w;
    CanvasState& s = w.add(1, 1, 1);
    // Packed colours have red in the lowest byte and alpha in the highest, so #00ff0080 reads
    // 0x8000ff00.
    EXPECT_EQ(cached_color(s, "red").color, 0xff0000ffu);
    EXPECT_EQ(cached_color(s, "#00ff0080").color, 0x8000ff00u);
    const CachedColor bad = cached_color(s, "not a colour");
    EXPECT_EQ(bad.ok, 0);
    EXPECT_EQ(s.color_cache.size(), 3u);  // failures are cached too
    // Three texts are cached already, and 3 through 255 add 253 distinct ones, which makes 256.
    for (int i = 3; i < 256; ++i) cached_color(s, "rgb(" + std::to_string(i) + ",0,0)");
    EXPECT_EQ(s.color_cache.size(), 256u);
    EXPECT_EQ(cached_color(s, "red").ok, 1);  // a hit does not grow it
    EXPECT_EQ(s.color_cache.size(), 256u);
    // The 257th distinct text empties the cache before it is stored.
    EXPECT_EQ(cached_color(s, "blue").color, 0xffff0000u);
    EXPECT_EQ(s.color_cache.size(), 1u);
}

// Separates a paint that cannot be resolved, which gives no value, from one that resolves to
// transparent, which gives kind 0 and colour 0.
TEST(CanvasResolvePaint, ColoursAndGradients) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ColorStop> stops = {{0, 0xff0000ff}, {1, 0xffff0000}};
    std::map<int32_t, GradientDef> g;
    g[1] = {"linear", {0, 0, 10, 0}, stops};
    // A gradient whose start and end coincide has no direction to run in, so it paints nothing.
    g[2] = {"linear", {5, 5, 5, 5}, stops};
    g[3] = {"radial", {0, 0, 1, 0, 0, 5}, stops};
    g[4] = {"radial", {0, 0, 5, 0, 0, 5}, stops};
    // Unlike 4, the centres and radii differ, so this one is a real gradient.
    g[5] = {"radial", {0, 0, 1, 3, 0, 5}, stops};
    g[6] = {"conic", {1.5f, 2, 3}, stops};
    g[7] = {"linear", {0, 0, 1}, stops};
    // The stops and four parameters would do for a linear gradient, so only the kind can make it
    // fail.
    g[8] = {"pattern", {0, 0, 1, 1}, stops};
    g[9] = {"linear", {0, 0, 10, 0}, {}};
    g[10] = {"linear", {nan, 0, 10, 0}, stops};
    g[11] = {"radial", {0, 0, 1, 0, 0, 5}, {}};

    struct Case {
        int32_t id;
        bool resolves;
        uint8_t kind;
        uint32_t color;
        std::array<float, 6> geometry;
    };
    const std::vector<Case> cases = {
        {1, true, 1, kOpaqueBlack, {0, 0, 10, 0, 0, 0}},
        {2, true, 0, 0, {}},  // both points coincide
        {3, true, 2, kOpaqueBlack, {0, 0, 1, 0, 0, 5}},
        {4, true, 0, 0, {}},  // equal centres and radii
        {5, true, 2, kOpaqueBlack, {0, 0, 1, 3, 0, 5}},
        {6, true, 3, kOpaqueBlack, {1.5f, 2, 3, 0, 0, 0}},
        {7, false, 0, 0, {}},                              // too few parameters
        {8, false, 0, 0, {}},                              // a kind that never resolves
        {9, true, 0, 0, {}},                               // no stops: transparent
        {10, true, 1, kOpaqueBlack, {0, 0, 10, 0, 0, 0}},  // NaN taken as 0
        {11, true, 0, 0, {}},
        {12, false, 0, 0, {}},  // not stored
    };
    for (const Case& c : cases) {
        const std::optional<ResolvedPaint> p = resolve_paint({kOpaqueBlack, c.id, 1}, g);
        ASSERT_EQ(p.has_value(), c.resolves) << c.id;
        // There is no value to look into when the paint did not resolve.
        if (!p) continue;
        EXPECT_EQ(p->kind, c.kind) << c.id;
        EXPECT_EQ(p->color, c.color) << c.id;
        EXPECT_EQ(p->geometry, c.geometry) << c.id;
        // A solid result drops the stops; a gradient keeps both.
        EXPECT_EQ(p->stops.size(), c.kind == 0 ? 0u : 2u) << c.id;
    }
    // The last 0 marks a plain colour, so the gradient id is ignored although gradient 1 exists.
    const std::optional<ResolvedPaint> solid = resolve_paint({0x12345678, 1, 0}, g);
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->kind, 0);
    EXPECT_EQ(solid->color, 0x12345678u);
}

}  // namespace
}  // namespace canvas
