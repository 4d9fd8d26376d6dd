/*
 * Checks fill_static_layer, which gives a layer without running motion a single sample, its bounds
 * and a content serial, together with its helpers motion_snapshot and node_transform. The fixture
 * builds one div in the shadow tree and in the fake layout, and FakeValues supplies property text
 * from the document or per node. A test sets values, fills a layer and reads the result; the
 * serial counter in page shows whether a new sample was made or the stored one kept.
 */
#include "widget/renderer/layers/static_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "widget/renderer/layers/tests/fake_layout.h"
#include "widget/shadow/tests/fixture.h"

namespace layers {
namespace {

using testing::FakeLayout;

// Document values per element, and the declared-or-animated values per node.
class FakeValues : public ValueHost {
  public:
    std::map<std::pair<uint32_t, std::string>, std::string> document;
    std::map<std::pair<int64_t, std::string>, std::string> node_values;

    std::optional<std::string> property_text(uint32_t element,
                                             std::string_view property) const override {
        // nullopt tells an absent value from an empty one, so the lookup can move on to the next
        // source.
        const auto it = document.find({element, std::string(property)});
        if (it == document.end()) return std::nullopt;
        return it->second;
    }
    std::string node_property_value(int64_t node, std::string_view property) const override {
        const auto it = node_values.find({node, std::string(property)});
        if (it != node_values.end()) return it->second;
        // These defaults describe an element at rest. The origin of 50% 50% is what makes a
        // rotation turn about the centre of the box.
        if (property == "opacity") return "1";
        if (property == "transform-origin") return "50% 50%";
        return "none";
    }
};

// Node 5 (a div, element 2 of the layout) sits in the body; node 6 is a
// text node.
struct StaticLayerTest : ::testing::Test {
    shadow::ShadowTree shadow;
    shadow::testing::FakeRenderer renderer;
    FakeLayout view;
    FakeValues values;
    PageState page;
    // Declared after shadow, view and values because members are initialised in that order. It
    // refers to them, so changes a test makes later are seen by the next fill.
    StaticContext context{shadow, view, values};
    uint32_t element = 0;

    void SetUp() override { page.layer_serial = 40; }
    // Node 5 with the inline style; the layout's element for it.
    void build(std::string_view style = "") {
        // The style is pasted into the JSON as it is, so a quote or backslash in it would break
        // the batch.
        shadow::testing::apply(shadow, renderer,
                               R"([{"op":"el","id":5,"tag":"div","attrs":[["style",")" +
                                   std::string(style) + R"("]]},{"op":"ins","id":5,"parent":2}])");
        element = view.add({}, {10, 20, 100, 50}, 1, 5);
    }
    // Uses the same rect as the box made in build. Two calls give equal layers, which the test of
    // unchanged values relies on.
    Layer layer() const {
        Layer l;
        l.rect = {10, 20, 100, 50};
        l.layer_id = 77;
        return l;
    }
};

void expect_rect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3);
    EXPECT_NEAR(r.y, y, 1e-3);
    EXPECT_NEAR(r.width, w, 1e-3);
    EXPECT_NEAR(r.height, h, 1e-3);
}

TEST_F(StaticLayerTest, NoMotionValuesGiveTheIdentityWithTheNodesOpacity) {
    build();
    values.node_values[{5, "opacity"}] = "0.75";
    Layer l = layer();
    ASSERT_TRUE(fill_static_layer(page, context, 3.5, 5, l));
    ASSERT_EQ(l.samples.size(), 1u);
    const LayerSample& s = l.samples[0];
    EXPECT_EQ(s.a, 1);
    EXPECT_EQ(s.b, 0);
    EXPECT_EQ(s.c, 0);
    EXPECT_EQ(s.d, 1);
    EXPECT_EQ(s.e, 0);
    EXPECT_EQ(s.f, 0);
    EXPECT_FLOAT_EQ(s.opacity, 0.75f);
    expect_rect(l.bounds, 10, 20, 100, 50);
    // A static layer starts at the time passed in and has length 0, since its one sample holds for
    // good. It takes the current serial, 40, and the page counter moves on to 41.
    EXPECT_EQ(l.segment_start, 3.5);
    EXPECT_EQ(l.segment_length, 0);
    EXPECT_EQ(l.content_serial, 40u);
    EXPECT_EQ(page.layer_serial, 41u);
}

TEST_F(StaticLayerTest, RotationAboutTheCentreTurnsTheBounds) {
    build();
    values.node_values[{5, "rotate"}] = "90deg";
    Layer l = layer();
    ASSERT_TRUE(fill_static_layer(page, context, 0, 5, l));
    // The centre is (60, 45). A quarter turn swaps the sides to 50 by 100, so the top left corner
    // becomes (60 - 25, 45 - 50) = (35, -5).
    expect_rect(l.bounds, 35, -5, 50, 100);
}

TEST_F(StaticLayerTest, ValuesAreLookedUpOwnDeclarationsFirst) {
    // The node's own declaration wins over the document's value, which wins
    // over the declared-or-animated value.
    build("opacity:0.5");
    values.document[{element, "opacity"}] = "1";
    values.document[{element, "translate"}] = "10px 0px";
    values.node_values[{5, "translate"}] = "99px 0px";
    Layer l = layer();
    ASSERT_TRUE(fill_static_layer(page, context, 0, 5, l));
    EXPECT_FLOAT_EQ(l.samples[0].opacity, 0.5f);
    EXPECT_FLOAT_EQ(l.samples[0].e, 10.0f);
    // One entry for opacity and one for translate. Properties that only have a default in
    // FakeValues add none.
    EXPECT_EQ(l.motion_snapshot.size(), 2u);
    EXPECT_EQ(l.motion_snapshot.at("translate"), "10px 0px");
}

TEST_F(StaticLayerTest, SnapshotIsEmptyForTextNodesAndWithoutADocument) {
    build();
    values.document[{element, "opacity"}] = "0.5";
    EXPECT_EQ(motion_snapshot(context, 5).size(), 1u);
    EXPECT_TRUE(motion_snapshot(context, 999).empty());
    view.elements[element].facts.kind = kWhiteSpaceTextKind;
    EXPECT_TRUE(motion_snapshot(context, 5).empty());
    // The kind is put back first, so that the last check fails for the unloaded document alone.
    view.elements[element].facts.kind = 0;
    view.loaded = false;
    EXPECT_TRUE(motion_snapshot(context, 5).empty());
}

TEST_F(StaticLayerTest, UnreadableValuesAndUnknownNodesFail) {
    build();
    for (const char* bad : {"perspective(100px)", "rotate3d(1, 0, 0, 10deg)"}) {
        values.node_values[{5, "transform"}] = bad;
        Layer l = layer();
        const uint64_t serial = page.layer_serial;
        EXPECT_FALSE(fill_static_layer(page, context, 0, 5, l)) << bad;
        // A failed fill must not use up a serial, or the page counter would move without new
        // content.
        EXPECT_EQ(page.layer_serial, serial);
    }
    // The transform has to go, otherwise it would cause the next failure and the opacity text
    // would not be tested.
    values.node_values.erase({5, "transform"});
    values.node_values[{5, "opacity"}] = "half";
    Layer l = layer();
    EXPECT_FALSE(fill_static_layer(page, context, 0, 5, l));
    EXPECT_EQ(node_transform(shadow, values, 12345, layer()).tag, 0u);
}

TEST_F(StaticLayerTest, UnchangedValuesKeepTheStoredSample) {
    build();
    Layer first = layer();
    ASSERT_TRUE(fill_static_layer(page, context, 1.0, 5, first));
    // fill_static_layer compares with the layer stored in the page tree under the same node, so
    // the first result has to be put there before a second fill can reuse it.
    page.tree.layers[5] = first;

    Layer again = layer();
    ASSERT_TRUE(fill_static_layer(page, context, 2.0, 5, again));
    EXPECT_EQ(again.content_serial, first.content_serial);
    // The second fill ran at 2.0 but keeps the start of 1.0 and the old serial, so the content
    // counts as unchanged.
    EXPECT_EQ(again.segment_start, 1.0);

    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer, so the fixture is
        // passed in. Each change may alter the values, the stored layer or the new one.
        void (*change)(StaticLayerTest&, Layer&);
    };
    const Case cases[] = {
        {"opacity changed",
         [](StaticLayerTest& t, Layer&) {
             t.values.node_values[{5, "opacity"}] = "0.4";
         }},
        {"other layer id", [](StaticLayerTest&, Layer& l) { l.layer_id = 78; }},
        {"rect moved", [](StaticLayerTest&, Layer& l) { l.rect.x = 11; }},
        {"zero of the other sign",
         [](StaticLayerTest& t, Layer& l) {
             // The two zeros are equal as floats, yet the pair has to count as a moved rect.
             t.page.tree.layers[5].rect.x = -0.0f;
             l.rect.x = 0.0f;
         }},
        {"stored layer animated",
         [](StaticLayerTest& t, Layer&) {
             // Two samples mean the stored layer was moving, so its first sample may not stand for
             // a layer at rest.
             t.page.tree.layers[5].samples.push_back(t.page.tree.layers[5].samples[0]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases alter the stored layer or the opacity, so both are reset to make each case
        // differ in one point only.
        page.tree.layers[5] = first;
        values.node_values.erase({5, "opacity"});
        Layer next = layer();
        c.change(*this, next);
        const uint64_t serial = page.layer_serial;
        ASSERT_TRUE(fill_static_layer(page, context, 4.0, 5, next));
        EXPECT_EQ(next.content_serial, serial);
        EXPECT_EQ(next.segment_start, 4.0);
        EXPECT_EQ(page.layer_serial, serial + 1);
    }
}

TEST_F(StaticLayerTest, ClipCutsTheBounds) {
    build();
    values.node_values[{5, "translate"}] = "5px 5px";
    Layer l = layer();
    l.has_clip = 1;
    l.clip_rect = {0, 0, 60, 60};
    ASSERT_TRUE(fill_static_layer(page, context, 0, 5, l));
    // The moved box spans 15 to 115 by 25 to 75. The clip ends at 60 both ways, which leaves 60 -
    // 15 = 45 by 60 - 25 = 35.
    expect_rect(l.bounds, 15, 25, 45, 35);

    Layer outside = layer();
    outside.has_clip = 1;
    outside.clip_rect = {500, 500, 10, 10};
    ASSERT_TRUE(fill_static_layer(page, context, 0, 5, outside));
    // Box and clip do not meet, and plain subtraction would give a negative width, 115 - 500 =
    // -385. The size has to stop at 0, and the fill still succeeds.
    EXPECT_EQ(outside.bounds.width, 0);
    EXPECT_EQ(outside.bounds.height, 0);
}

}  // namespace
}  // namespace layers
