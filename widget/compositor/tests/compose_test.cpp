// The top routine of frame composition over a scripted renderer.
#include "widget/compositor/compose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace compositor {
namespace {

using document::DisplayRecordKind;

// `red` lets a test change a record's content, and so its hash, while its area stays the same.
DisplayRecord compose_fill(float x, float y, float w, float h, uint8_t red = 255) {
    DisplayRecord d(DisplayRecordKind::FillRect);
    d.rect = {x, y, w, h};
    d.color = {red, 0, 0, 255};
    return d;
}

DisplayRecord compose_clip(float x, float y, float w, float h) {
    DisplayRecord d(DisplayRecordKind::PushClip);
    d.rect = {x, y, w, h};
    return d;
}

// Logs the calls in order and returns the scripted list, so a test can tell which road ran.
// `current_key` leaves no entry, which is why the expected sequences do not show it.
class ScriptedHost final : public CompositionHost {
  public:
    std::vector<std::string> calls;
    std::vector<DisplayRecord> list;
    CompositionKey key{1, 2, 3, 300, 200};
    layers::PageState* page = nullptr;

    void open_step() override { calls.push_back("open"); }
    void close_step() override { calls.push_back("close"); }
    void settle_owed_step() override { calls.push_back("settle"); }
    CompositionKey current_key() override { return key; }
    void refresh_link_targets() override { calls.push_back("links"); }
    std::vector<DisplayRecord> build_layer_list() override {
        calls.push_back("list");
        // Keeps the interface's promise that building the list clears the redraw flag.
        if (page) page->needs_redraw = false;
        return list;
    }
    void apply_link_pass(std::vector<DisplayRecord>&) override { calls.push_back("link pass"); }
};

// Holds state, page and host across frames, as the damage tests need a previous frame. The host
// points at this object's own page, so a copy would still refer to the page of the original.
struct Composer {
    CompositionState state;
    layers::PageState page;
    ScriptedHost host;
    Composer() { host.page = &page; }
    std::vector<DisplayRecord> compose() {
        // Cleared per frame, so `calls` describes the last composition alone.
        host.calls.clear();
        return compose_frame(state, page, host);
    }
    // A canvas layer for node 5 that the layer list shows.
    void canvas_layer() {
        // One layer and one entry with the same node and content serial: the sizes match and the
        // serials agree, as the fast road demands. The canvas mark also makes the composition
        // cache its list.
        layers::Layer layer;
        layer.canvas = 1;
        layer.content_serial = 4;
        page.tree.layers[5] = layer;
        layers::LayerListEntry entry;
        entry.node = 5;
        entry.content_serial = 4;
        page.list.layer_list = {entry};
    }
};

TEST(ComposeFrame, FirstFrameIsPaintedWholeThenUnchangedFramesHaveNoDamage) {
    Composer c;
    c.host.list = {compose_fill(0, 0, 10, 10), compose_fill(20, 0, 10, 10)};
    std::vector<DisplayRecord> first = c.compose();
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(c.host.calls,
              (std::vector<std::string>{"open", "settle", "links", "list", "link pass", "close"}));
    // There were no earlier items to compare with, so the damage is not valid and the frame counts
    // as wholly changed.
    EXPECT_FALSE(c.state.damage.damage_valid);
    EXPECT_TRUE(c.state.damage.previous_items_valid);
    EXPECT_EQ(c.state.composition_key, c.host.key);
    // Without a hot or canvas layer nothing is cached.
    EXPECT_FALSE(c.state.cached_list_valid);
    // The same two records give the same hashes, the common prefix covers both, and no rectangle
    // is left to damage.
    c.compose();
    EXPECT_TRUE(c.state.damage.damage_valid);
    EXPECT_TRUE(c.state.damage.damage.empty());
}

TEST(ComposeFrame, AMovedRecordDamagesItsOldAndNewArea) {
    Composer c;
    c.host.list = {compose_fill(0, 0, 10, 10), compose_fill(20, 0, 10, 10)};
    c.compose();
    // The first fill matches as prefix. The second has a new hash, so its new area is added as an
    // unmatched new item and the old area follows as an unmatched old one, which fixes the order
    // checked below.
    c.host.list[1] = compose_fill(60, 0, 10, 10);
    c.compose();
    ASSERT_TRUE(c.state.damage.damage_valid);
    ASSERT_EQ(c.state.damage.damage.size(), 2u);
    // Ranges instead of exact values, since the rectangles come from ink bounds, which need not
    // equal the record's own rectangle.
    EXPECT_LT(c.state.damage.damage[0].x, 60);  // one around x 60, one around x 20
    EXPECT_GT(c.state.damage.damage[0].x, 50);
    EXPECT_LT(c.state.damage.damage[1].x, 20);
    EXPECT_GT(c.state.damage.damage[1].x, 10);
}

TEST(ComposeFrame, AnotherDeviceSizeRepaintsWhole) {
    // The plus turns each lambda into a function pointer, giving both the one type that the list
    // in braces needs. Width and height are changed separately, so each comparison is tested by
    // itself.
    for (auto change : {+[](CompositionKey& k) { k.device_width = 301; },
                        +[](CompositionKey& k) { k.device_height = 199; }}) {
        Composer c;
        c.host.list = {compose_fill(0, 0, 10, 10)};
        c.compose();
        change(c.host.key);
        c.compose();
        EXPECT_FALSE(c.state.damage.damage_valid);
        c.compose();  // the size is kept: the next frame compares again
        EXPECT_TRUE(c.state.damage.damage_valid);
    }
}

// Only the backdrop kind sets the item's `is_image`, so the image stays undamaged although it
// covers the same area.
TEST(ComposeFrame, ABackdropOverDamageIsDamagedWholeAnImageIsNot) {
    Composer c;
    DisplayRecord backdrop(DisplayRecordKind::BackdropFilter);
    backdrop.rect = {0, 0, 100, 100};
    DisplayRecord image(DisplayRecordKind::Image);
    image.rect = {0, 0, 200, 200};
    c.host.list = {compose_fill(0, 0, 10, 10), backdrop, image};
    c.compose();
    // Same place, another red: the hash differs, so the fill counts once as new and once as old,
    // with equal areas.
    c.host.list[0] = compose_fill(0, 0, 10, 10, 9);
    c.compose();
    ASSERT_TRUE(c.state.damage.damage_valid);
    // The box's old and new area, then the backdrop that blurs it.
    ASSERT_EQ(c.state.damage.damage.size(), 3u);
    EXPECT_LT(c.state.damage.damage[0].width, 20);
    EXPECT_LT(c.state.damage.damage[1].width, 20);
    // The width tells the two apart: at least 100 is the backdrop, while the image would reach
    // 200.
    EXPECT_GE(c.state.damage.damage[2].width, 100);
    EXPECT_LT(c.state.damage.damage[2].width, 200);
}

TEST(ComposeFrame, RedundantClipsAreDroppedBeforeTheFrameIsStored) {
    Composer c;
    // The fill spans 10 to 30 in both directions, well inside the clip from 0 to 100, so the
    // clip's start and end both go and one of three records remains.
    c.host.list = {compose_clip(0, 0, 100, 100), compose_fill(10, 10, 20, 20),
                   DisplayRecord(DisplayRecordKind::PopClip)};
    std::vector<DisplayRecord> list = c.compose();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, DisplayRecordKind::FillRect);
    EXPECT_EQ(c.state.damage.previous_items.size(), 1u);
}

TEST(ComposeFrame, ACanvasDrawAloneResendsTheCachedList) {
    Composer c;
    c.canvas_layer();
    c.host.list = {compose_fill(0, 0, 10, 10)};
    // The first composition takes the full road, as nothing is cached yet, and fills the cache
    // because the page has a canvas layer.
    c.compose();
    ASSERT_TRUE(c.state.cached_list_valid);
    // The canvas is drawn to; the layer list would now be different, but
    // the cached one is what goes out.
    c.page.layer_fast_path = true;
    c.page.needs_redraw = true;
    // 5 is also the node of the canvas layer, so the fast road finds a canvas layer for the dirty
    // canvas.
    c.page.list.dirty_canvases.insert(5);
    // The x position marks the source of the answer: 0 means the cached list, 50 a freshly built
    // one.
    c.host.list = {compose_fill(50, 50, 10, 10)};
    std::vector<DisplayRecord> again = c.compose();
    EXPECT_EQ(c.host.calls, (std::vector<std::string>{"open", "settle", "close"}));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].rect.x, 0);
    // The fast road reports valid but empty damage even with a dirty canvas, and resets the dirty
    // set and both page flags itself.
    EXPECT_TRUE(c.state.damage.damage_valid);
    EXPECT_TRUE(c.state.damage.damage.empty());
    EXPECT_TRUE(c.page.list.dirty_canvases.empty());
    EXPECT_FALSE(c.page.layer_fast_path);
    EXPECT_FALSE(c.page.needs_redraw);
}

// Each case starts from a page that would pass as it is, then spoils one condition. A fill at x 50
// shows that the list was built anew.
TEST(ComposeFrame, ChangesBeyondCanvasesTakeTheFullRoad) {
    struct Case {
        const char* name;
        void (*change)(Composer&);
    } cases[] = {
        {"a changed node", [](Composer& c) { c.page.list.changed_nodes.insert(3); }},
        {"a dirty canvas without a layer",
         [](Composer& c) { c.page.list.dirty_canvases.insert(9); }},
        {"a new layout generation", [](Composer& c) { c.host.key.layout_generation = 4; }},
        {"no fast-path flag", [](Composer& c) { c.page.layer_fast_path = false; }},
    };
    for (const Case& k : cases) {
        Composer c;
        c.canvas_layer();
        c.host.list = {compose_fill(0, 0, 10, 10)};
        c.compose();
        c.page.layer_fast_path = true;
        // Applied after the flag is set, so that the last case can clear it again.
        k.change(c);
        c.host.list = {compose_fill(50, 50, 10, 10)};
        std::vector<DisplayRecord> list = c.compose();
        ASSERT_EQ(list.size(), 1u) << k.name;
        EXPECT_EQ(list[0].rect.x, 50) << k.name;
        // The full road has to empty the dirty set as well, or the same canvases would be damaged
        // again in the next frame.
        EXPECT_TRUE(c.page.list.dirty_canvases.empty()) << k.name;
    }
}

TEST(ComposeFrame, TheCacheIsDroppedWhenTheLastCanvasLayerGoes) {
    Composer c;
    c.canvas_layer();
    c.host.list = {compose_fill(0, 0, 10, 10)};
    c.compose();
    ASSERT_TRUE(c.state.cached_list_valid);
    // Tree and layer list are emptied together, so they stay consistent. The first composition
    // left the fast-path flag off, so the next one takes the full road and finds no layer worth a
    // cache.
    c.page.tree.layers.clear();
    c.page.list.layer_list.clear();
    c.compose();
    EXPECT_FALSE(c.state.cached_list_valid);
    EXPECT_TRUE(c.state.cached_display_list.empty());
}

}  // namespace
}  // namespace compositor
