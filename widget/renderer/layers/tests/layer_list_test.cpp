/*
 * Checks how build_layer_list() turns a page's layers into an ordered list, and when it paints a
 * layer's content again instead of reusing the entry from the build before. The fixture keeps
 * page, list and shadow tree across builds, so a typical test builds once, clears the host's
 * record of paints, changes one input and builds again. The recorded paints then show which layers
 * were refreshed, and the list's version shows whether the result counts as changed.
 */
#include "widget/renderer/layers/layer_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "widget/shadow/tests/fixture.h"

namespace layers {
namespace {

// Node n is carried by element n; a painted layer's content is one record
// tagged with its element and the paint's count.
class FakeListHost : public LayerListHost {
  public:
    bool loaded = true;
    std::set<int64_t> without_element;
    uint64_t generation = 1;
    // One pair per base paint: the elements left out as layers, then those left out as background
    // layers.
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> document_paints;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> layer_paints;
    std::map<uint32_t, uint32_t> canvas_of;  // element -> canvas its content shows
    std::map<uint8_t, int> link_passes;

    bool has_document() const override { return loaded; }
    std::optional<uint32_t> element_of(int64_t id) const override {
        if (without_element.contains(id)) return std::nullopt;
        return static_cast<uint32_t>(id);
    }
    uint64_t layout_generation() const override { return generation; }
    std::vector<document::DisplayRecord> paint_document(
        const std::vector<uint32_t>& children, const std::vector<uint32_t>& backgrounds) override {
        document_paints.emplace_back(children, backgrounds);
        return std::vector<document::DisplayRecord>(1);
    }
    FreshPaint paint_layer(uint32_t element, const std::vector<uint32_t>& children) override {
        layer_paints.emplace_back(element, children);
        FreshPaint paint;
        paint.painted = true;
        document::DisplayRecord record;
        // The paint is recorded before the tag is made, so the count starts at 1: element 3
        // painted second gets 3002. Clearing `layer_paints` restarts the count, so a repaint can
        // yield the same tag, and hash, as before.
        record.tag = element * 1000 + layer_paints.size();
        if (const auto it = canvas_of.find(element); it != canvas_of.end())
            record.canvas_id = it->second;
        paint.records.push_back(record);
        // Places element n at x = 100n with a 50 by 50 box, so an entry's rect tells which element
        // it came from.
        paint.element_rect = {static_cast<float>(element) * 100, 0, 50, 50};
        paint.boxes = paint.element_rect;
        return paint;
    }
    void link_pass(std::vector<document::DisplayRecord>&, int64_t, uint8_t mode) override {
        ++link_passes[mode];
    }
    uint64_t hash_records(const std::vector<document::DisplayRecord>& records) const override {
        uint64_t h = 0x14650FB0739D0383ull;
        // Only the tag enters the hash, so a different canvas or rect in a record goes unnoticed.
        // The multiplication after each tag makes the order of records count.
        for (const auto& r : records) h = (h ^ r.tag) * 0x100000001b3ull;
        return h;
    }
    std::vector<uint32_t> painted_elements() const {
        std::vector<uint32_t> out;
        for (const auto& p : layer_paints) out.push_back(p.first);
        return out;
    }
};

struct LayerListTest : ::testing::Test {
    shadow::ShadowTree shadow;
    shadow::testing::FakeRenderer renderer;
    FakeListHost host;
    PageState page;
    LayerListState list;

    void SetUp() override {
        // 100 is the root; 1 holds 2, which holds 6; 3 and 4 sit beside 1.
        shadow::testing::apply(shadow, renderer, R"([{"op":"el","id":100,"adopt":"html"},
            {"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"div"},{"op":"el","id":3,"tag":"div"},
            {"op":"el","id":4,"tag":"div"},{"op":"text","id":6,"data":"x"},
            {"op":"ins","id":1,"parent":100},{"op":"ins","id":2,"parent":1},{"op":"ins","id":6,"parent":2},
            {"op":"ins","id":3,"parent":100},{"op":"ins","id":4,"parent":100}])");
        // A starting serial other than 0 lets a test tell a version taken from the serial from one
        // that was not set.
        page.layer_serial = 10;
    }
    // The rect, the hash 555 and the two records are markers: a fresh paint by the host gives one
    // record and another rect, so a test can see whether an entry took its content from the layer
    // or from a paint.
    void layer(int64_t id, uint32_t paint_index, bool background = false) {
        Layer l;
        l.paint_index = paint_index;
        l.background = background ? 1 : 0;
        l.content_serial = 1;
        l.rect = {1, 2, 3, 4};
        l.content_hash = 555;
        l.display_list.resize(2);
        l.samples.push_back({});
        page.tree.layers[id] = l;
    }
    std::vector<int64_t> nodes() const {
        std::vector<int64_t> out;
        for (const auto& e : list.layer_list) out.push_back(e.node);
        return out;
    }
    void build() { build_layer_list(page, list, shadow, host); }
};

TEST_F(LayerListTest, EmptyPagePaintsTheDocumentAndMarksTheListStale) {
    list.changed_nodes = {3};
    page.needs_redraw = true;
    // With no layers the base is still painted, pending changes are consumed and the redraw
    // request is cleared, but the version stays at 0.
    const auto base = build_layer_list(page, list, shadow, host);
    EXPECT_EQ(base.size(), 1u);
    EXPECT_TRUE(list.layer_list_stale);
    EXPECT_TRUE(list.changed_nodes.empty());
    EXPECT_FALSE(page.needs_redraw);
    EXPECT_EQ(list.layer_list_version, 0u);
    // The next build reuses nothing.
    layer(1, 1);
    layer(3, 2);
    build();
    EXPECT_EQ(host.painted_elements(), (std::vector<uint32_t>{1, 3}));
    EXPECT_FALSE(list.layer_list_stale);
    // The changed list takes the page's current serial, 10, as its version and moves the serial on
    // to 11.
    EXPECT_EQ(list.layer_list_version, 10u);
    EXPECT_EQ(page.layer_serial, 11u);
}

TEST_F(LayerListTest, UnchangedBuildReusesEveryEntryAndKeepsTheVersion) {
    layer(1, 1);
    layer(3, 2);
    build();
    const uint64_t version = list.layer_list_version;
    const uint64_t hash = list.layer_list[0].content_hash;
    // Only the record of layer paints is cleared; `link_passes` keeps counting over both builds.
    host.layer_paints.clear();
    build();
    EXPECT_TRUE(host.layer_paints.empty());
    EXPECT_EQ(list.layer_list_version, version);
    EXPECT_EQ(list.layer_list[0].content_hash, hash);
    // One record, not the two set on the layer: the entry still holds what the first build
    // painted.
    EXPECT_EQ(list.layer_list[0].display_list.size(), 1u);
    EXPECT_EQ(host.link_passes[0], 2);
    EXPECT_EQ(host.link_passes[1], 2);
}

TEST_F(LayerListTest, ChangedNodeInvalidatesItsLayerAndEnclosingLayersOnly) {
    layer(1, 1);
    layer(2, 2);
    layer(3, 3);
    build();
    host.layer_paints.clear();
    // The change is reported on a text node that has no layer. Walking up from 6 meets 2 and then
    // 1, so both are painted again, while 3 is outside that chain.
    list.changed_nodes = {6};  // the text inside 2
    build();
    EXPECT_EQ(host.painted_elements(), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(list.changed_nodes.empty());
    // A node the shadow tree no longer knows invalidates only itself.
    host.layer_paints.clear();
    list.changed_nodes = {3, 777};
    build();
    EXPECT_EQ(host.painted_elements(), (std::vector<uint32_t>{3}));
}

TEST_F(LayerListTest, LayoutChangeRepaintsAllButBackgroundLayers) {
    layer(1, 1);
    // As a background layer, 3 brings its own content, so a new layout generation does not send it
    // to paint_layer().
    layer(3, 2, true);
    layer(4, 3);
    build();
    host.layer_paints.clear();
    host.generation = 2;
    build();
    EXPECT_EQ(host.painted_elements(), (std::vector<uint32_t>{1, 4}));
    const LayerListEntry& background = list.layer_list[1];
    EXPECT_EQ(background.node, 3);
    EXPECT_EQ(background.content_hash, 555u);
    EXPECT_EQ(background.rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(background.display_list.size(), 2u);
}

TEST_F(LayerListTest, DirtyCanvasInReusedContentForcesAFreshPaint) {
    // Must be set before the first build, since the canvas id travels inside the painted record
    // that later builds inspect.
    host.canvas_of[3] = 9;
    layer(1, 1);
    layer(3, 2);
    build();
    host.layer_paints.clear();
    // No record shows canvas 4, so everything is reused; canvas 9 below is shown by 3 alone.
    list.dirty_canvases = {4};
    build();
    EXPECT_TRUE(host.layer_paints.empty());
    list.dirty_canvases = {9};
    const uint64_t version = list.layer_list_version;
    build();
    EXPECT_EQ(host.painted_elements(), (std::vector<uint32_t>{3}));
    // The fresh content hashes differently, so the list changed.
    EXPECT_NE(list.layer_list_version, version);
}

TEST_F(LayerListTest, OrderByPaintIndexThenNodeAndNoElementNoEntry) {
    // 3 and 4 tie on index 2, so the node id decides. 2 has the lowest index and would lead the
    // list, but it has no element.
    layer(4, 2);
    layer(3, 2);
    layer(1, 7);
    layer(2, 0);
    host.without_element = {2};
    build();
    EXPECT_EQ(nodes(), (std::vector<int64_t>{3, 4, 1}));
}

TEST_F(LayerListTest, LayeredElementsStayOutOfTheBaseAndOfOtherLayers) {
    layer(1, 1);
    layer(2, 2);
    layer(3, 3, true);
    build();
    ASSERT_EQ(host.document_paints.size(), 1u);
    EXPECT_EQ(host.document_paints[0].first, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(host.document_paints[0].second, (std::vector<uint32_t>{3}));
    ASSERT_EQ(host.layer_paints.size(), 2u);
    // The exclusion list of a layer names the other ordinary layers but not the layer itself:
    // painting 1 leaves out 2, and painting 2 leaves out 1. Background layer 3 is in neither list
    // and gets no paint of its own.
    EXPECT_EQ(host.layer_paints[0].second, (std::vector<uint32_t>{2}));
    EXPECT_EQ(host.layer_paints[1].second, (std::vector<uint32_t>{1}));
    // Without a document the base paint leaves nothing out and layers stay
    // empty.
    host.loaded = false;
    // A new generation rules out reuse, so the empty content below cannot be left over from the
    // first build.
    host.generation = 5;
    host.layer_paints.clear();
    build();
    EXPECT_TRUE(host.document_paints.back().first.empty());
    EXPECT_TRUE(host.layer_paints.empty());
    EXPECT_TRUE(list.layer_list[0].display_list.empty());
    EXPECT_EQ(list.layer_list[0].rect, (Rect{}));
}

TEST_F(LayerListTest, EntryCopiesTheLayerFields) {
    // The fields are given values unlike one another where possible, so that a field copied from
    // the wrong place shows up.
    layer(1, 1);
    Layer& l = page.tree.layers[1];
    l.segment_start = 2.5;
    l.segment_length = 4;
    l.periodic = 1;
    l.parent = 100;
    l.has_clip = 1;
    l.clip_rect = {5, 6, 7, 8};
    l.clip_radii[3] = 2;
    l.raster_scale = 2;
    l.content_serial = 33;
    build();
    const LayerListEntry& e = list.layer_list.at(0);
    EXPECT_EQ(e.segment_start, 2.5);
    EXPECT_EQ(e.segment_length, 4);
    EXPECT_EQ(e.periodic, 1);
    EXPECT_EQ(e.parent, 100);
    EXPECT_EQ(e.has_clip, 1);
    EXPECT_EQ(e.clip_rect, (Rect{5, 6, 7, 8}));
    EXPECT_EQ(e.clip_radii[3], 2);
    EXPECT_EQ(e.raster_scale, 2);
    EXPECT_EQ(e.content_serial, 33u);
    EXPECT_EQ(e.samples.size(), 1u);
    // The rect is the one exception to copying: it comes from the fresh paint. Element 1 paints at
    // {100, 0, 50, 50}, and 48 more on each side gives x 52, y -48 and a size of 146.
    EXPECT_EQ(e.rect, (Rect{52, -48, 146, 146}));
}

// The union of the two rects spans x 0 to 40.5 and y 20 to 75.2. Widening gives -48 to 88.5 and
// -28 to 123.2, and rounding outward moves the far edges to 89 and 124, hence 137 by 152.
TEST(LayerContentRect, WidenedBy48AndRoundedOut) {
    EXPECT_EQ(fresh_content_rect({10.5f, 20, 30, 40}, {0, 25.2f, 10, 50}),
              (Rect{-48, -28, 137, 152}));
}

}  // namespace
}  // namespace layers
