/*
 * Covers two sides of layered drawing. The first reads a layer's transform at a given time, by
 * interpolating its samples and composing it with its parents. The second is the pair of hooks run
 * when a canvas is drawn or removed, which keep draw counts, the set of hot canvases, dirty marks
 * and the fast-path flag in step with the layer list. Record hashing and the backlog limit are
 * checked alongside.
 */
#include "widget/compositor/layer_transform.h"

#include <gtest/gtest.h>

namespace compositor {
namespace {

// The matrix part is the identity with offset (e, f). The argument t is the sample's place on the
// track, from 0 to 1, and not a time in seconds.
layers::LayerSample translate(float e, float f, float t, float opacity = 1) {
    return layers::LayerSample{1, 0, 0, 1, e, f, t, opacity};
}

// Samples at t = 0 (e = 0) and t = 1 (e = 100) over 10 s to 12 s.
layers::Layer moving(bool periodic) {
    layers::Layer layer;
    layer.segment_start = 10;
    layer.segment_length = 2;
    layer.periodic = periodic ? 1 : 0;
    layer.samples = {translate(0, 0, 0), translate(100, 0, 1)};
    return layer;
}

TEST(LayerTransformAt, PlaysATrackToATime) {
    struct Case {
        bool periodic;
        double time;
        float e;
    };
    // Progress is (time - 10) / 2. Time 11 gives 0.5 and e = 50, and time 9 is held at the first
    // sample. Time 12.5 gives 1.25, which a plain track holds at 1 (e = 100) and a periodic one
    // wraps to 0.25 (e = 25).
    for (const Case c : {Case{false, 11, 50}, Case{false, 9, 0}, Case{false, 10, 0},
                         Case{false, 12.5, 100}, Case{true, 12.5, 25}, Case{true, 11.5, 75}}) {
        layers::PageState page;
        page.tree.layers[7] = moving(c.periodic);
        const layers::NodeTransform answer = layer_transform_at(page, c.time, 7);
        EXPECT_EQ(answer.tag, 1u);
        EXPECT_FLOAT_EQ(answer.e, c.e) << c.time << (c.periodic ? " periodic" : "");
        // The answer is a resolved transform, so its t stays 0 and does not carry the progress.
        EXPECT_EQ(answer.t, 0);
    }
}

TEST(LayerTransformAt, FindsTheIntervalOfAnUnevenTrack) {
    layers::PageState page;
    layers::Layer layer = moving(false);
    layer.samples = {translate(0, 0, 0, 1), translate(10, 0, 0.25f, 0.5f), translate(100, 0, 1, 0)};
    page.tree.layers[7] = layer;
    // Progress 0.625 lies half-way between t = 0.25 and t = 1.
    const auto answer = layer_transform_at(page, 11.25, 7);
    // Progress is 1.25 / 2 = 0.625, and (0.625 - 0.25) / 0.75 = 0.5 of the second interval. So e
    // is 10 + 0.5 * 90 = 55, and opacity goes half-way from 0.5 to 0.
    EXPECT_FLOAT_EQ(answer.e, 55);
    EXPECT_FLOAT_EQ(answer.opacity, 0.25f);
}

TEST(LayerTransformAt, ComposesLayeredAncestors) {
    layers::PageState page;
    layers::Layer parent;
    parent.samples = {translate(10, 0, 0, 0.5f)};
    layers::Layer child;
    child.samples = {translate(0, 5, 0, 0.5f)};
    child.parent = 1;
    page.tree.layers[1] = parent;
    page.tree.layers[2] = child;
    auto answer = layer_transform_at(page, 3, 2);
    EXPECT_EQ(answer.tag, 1u);
    // Offsets of parent and child add up, and opacities multiply: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(answer.e, 10);
    EXPECT_FLOAT_EQ(answer.f, 5);
    EXPECT_FLOAT_EQ(answer.opacity, 0.25f);

    // A scaling parent scales the child's own offset: the child moves first.
    page.tree.layers[1].samples = {layers::LayerSample{2, 0, 0, 2, 0, 0, 0, 1}};
    answer = layer_transform_at(page, 3, 2);
    EXPECT_FLOAT_EQ(answer.a, 2);
    // The child's offset of 5 is doubled by the parent. Composing the other way round would leave
    // it at 5.
    EXPECT_FLOAT_EQ(answer.f, 10);

    // A parent id without a layer counts for nothing.
    page.tree.layers[2].parent = 99;
    answer = layer_transform_at(page, 3, 2);
    EXPECT_FLOAT_EQ(answer.e, 0);
    EXPECT_FLOAT_EQ(answer.f, 5);
    EXPECT_FLOAT_EQ(answer.opacity, 0.5f);
}

TEST(LayerTransformAt, AbsentLayersAndSamples) {
    layers::PageState page;
    EXPECT_EQ(layer_transform_at(page, 1, 7).tag, 0u);
    // A layer without samples answers like a missing layer, with tag 0, so a caller can tell "no
    // transform" from an identity.
    page.tree.layers[7] = layers::Layer{};
    EXPECT_EQ(layer_transform_at(page, 1, 7).tag, 0u);
    layers::Layer still;
    still.samples = {translate(3, 4, 0)};
    still.segment_start = 100;
    page.tree.layers[7] = still;
    // A single sample holds at any time: before the segment starts at 100, at its start, and long
    // after.
    for (const double time : {0.0, 100.0, 1e9})
        EXPECT_FLOAT_EQ(layer_transform_at(page, time, 7).e, 3);
}

// The hash function is a fake that counts its calls and returns 1000 plus the number of records. A
// test can thus see whether a list was hashed and which one.
struct CanvasHookTest : ::testing::Test {
    layers::PageState page;
    int hashes = 0;
    RecordHash hash = [this](const std::vector<document::DisplayRecord>& records) {
        ++hashes;
        return 1000 + records.size();
    };
    // The layer always goes into the tree. With listed set, it also gets a list entry of two
    // records, whose fake hash is 1002.
    void canvas_layer(uint32_t id, bool listed) {
        layers::Layer layer;
        layer.canvas = 1;
        page.tree.layers[id] = layer;
        if (listed) {
            layers::LayerListEntry entry;
            entry.node = id;
            entry.display_list.resize(2);
            page.list.layer_list.push_back(std::move(entry));
        }
    }
};

TEST_F(CanvasHookTest, TheThirdDrawMakesACanvasHot) {
    for (int draw = 1; draw <= 3; ++draw) {
        // The plan hash is put back before each draw, so a zero afterwards shows that this very
        // draw cleared it. Turning hot clears it; later draws of a hot canvas do not.
        page.plan_hash = 5;
        canvas_drawn(page, 9, 9, hash);
        EXPECT_EQ(page.hot_canvases.contains(9), draw == 3) << draw;
        EXPECT_EQ(page.plan_hash, draw == 3 ? 0u : 5u) << draw;
    }
    page.plan_hash = 5;
    canvas_drawn(page, 9, 9, hash);  // already hot
    EXPECT_EQ(page.plan_hash, 5u);
    EXPECT_TRUE(page.list.dirty_canvases.contains(9));
    EXPECT_TRUE(page.needs_redraw);
    EXPECT_FALSE(page.layer_fast_path);  // no layer of its own
}

TEST_F(CanvasHookTest, HotCanvasSetHoldsAtMost256) {
    // Canvas 257 also gets its three draws but finds the set full. Since 256 remain and 257 is not
    // among them, no earlier canvas was pushed out.
    for (uint32_t id = 1; id <= 257; ++id)
        for (int draw = 0; draw < 3; ++draw) canvas_drawn(page, id, id, hash);
    EXPECT_EQ(page.hot_canvases.size(), 256u);
    EXPECT_FALSE(page.hot_canvases.contains(257));
}

TEST_F(CanvasHookTest, CountsGoByCanvasIdLayersByNode) {
    canvas_layer(40, true);
    // Canvas id 7 belongs to node 40. The draw count and the dirty mark go by 7, while the hot set
    // and the layer lookup go by 40; mixing the two would miss the layer.
    for (int draw = 0; draw < 3; ++draw) canvas_drawn(page, 7, 40, hash);
    EXPECT_TRUE(page.hot_canvases.contains(40));
    EXPECT_EQ(page.canvas_draw_counts.at(7), 3u);
    EXPECT_TRUE(page.list.dirty_canvases.contains(7));
    EXPECT_TRUE(page.layer_fast_path);
}

TEST(HashLayerRecords, ShownCanvasesMixTheirDrawCounts) {
    std::vector<document::DisplayRecord> records(2);
    records[1].canvas_id = 7;
    std::unordered_map<uint32_t, uint64_t> counts{{7, 1}};
    const uint64_t once = hash_layer_records(records, counts);
    EXPECT_EQ(once, hash_layer_records(records, counts));
    counts[7] = 2;
    EXPECT_NE(once, hash_layer_records(records, counts));
    records[1].canvas_id = 0;
    // A canvas id of 0 means the record shows no canvas, so the counts have no part in the hash.
    EXPECT_EQ(hash_layer_records(records, counts), hash_layer_records(records, {}));
}

TEST_F(CanvasHookTest, ALayeredCanvasStaysOnTheFastRoad) {
    canvas_layer(9, true);
    page.layer_serial = 30;
    canvas_drawn(page, 9, 9, hash);
    EXPECT_TRUE(page.layer_fast_path);
    EXPECT_EQ(page.list.layer_list[0].content_hash, 1002u);
    // The list takes the serial as it was, 30, and then the page's serial moves on to 31, ready
    // for the next change.
    EXPECT_EQ(page.list.layer_list_version, 30u);
    EXPECT_EQ(page.layer_serial, 31u);

    // A redraw already pending keeps the fast-path value it had.
    page.layer_fast_path = false;
    // The first draw left needs_redraw set, so this one must not turn the fast path back on. The
    // serial still goes up.
    canvas_drawn(page, 9, 9, hash);
    EXPECT_FALSE(page.layer_fast_path);
    EXPECT_EQ(page.layer_serial, 32u);
}

TEST_F(CanvasHookTest, CanvasWithoutAListedLayerLeavesTheFastRoad) {
    canvas_layer(9, false);
    page.layer_fast_path = true;
    canvas_drawn(page, 9, 9, hash);
    EXPECT_FALSE(page.layer_fast_path);
    // With no list entry there are no records to hash, so the hash function must not be called.
    EXPECT_EQ(hashes, 0);

    // Listed, but its layer is not a canvas layer.
    canvas_layer(4, true);
    page.tree.layers[4].canvas = 0;
    // Clearing the pending redraw makes the hook decide afresh, so the false below comes from the
    // layer's kind and not from the value kept earlier.
    page.needs_redraw = false;
    canvas_drawn(page, 4, 4, hash);
    EXPECT_FALSE(page.layer_fast_path);
    EXPECT_EQ(hashes, 0);
}

TEST_F(CanvasHookTest, RemovedCanvasIsForgottenAndReported) {
    // Three draws make the canvas hot, so the removal has both a set entry and a count to erase.
    for (int draw = 0; draw < 3; ++draw) canvas_drawn(page, 9, 9, hash);
    std::vector<uint32_t> sent;
    canvas_removed(page, 9, 9, [&](uint32_t id) { sent.push_back(id); });
    EXPECT_FALSE(page.hot_canvases.contains(9));
    EXPECT_FALSE(page.canvas_draw_counts.contains(9));
    EXPECT_EQ(sent, std::vector<uint32_t>{9});
    // Counting starts again.
    canvas_drawn(page, 9, 9, hash);
    EXPECT_FALSE(page.hot_canvases.contains(9));
}

TEST(FlushIfBacklogged, FlushesPast64) {
    int flushes = 0;
    // The limit is strict: 64 waiting entries are left alone and the 65th causes the flush.
    flush_if_backlogged(64, [&] { ++flushes; });
    EXPECT_EQ(flushes, 0);
    flush_if_backlogged(65, [&] { ++flushes; });
    EXPECT_EQ(flushes, 1);
}

}  // namespace
}  // namespace compositor
