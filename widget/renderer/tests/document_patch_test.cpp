#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/patch/holes.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"
#include "widget/renderer/document_patch.h"
#include "widget/shadow/tests/fixture.h"

namespace renderer {
namespace {

TEST(ViewportUnits, FoundAfterANumberOnly) {
    const struct {
        std::string_view text;
        bool uses;
    } cases[] = {
        {"height:12vh", true},     {"x:3.5dvmax;", true}, {"a{width:.5VW}", true}, {"1svmin", true},
        {"2lvh}", true},           {"vh", false},         {"12vhx", false},        {"12v", false},
        {"a-vh 1 vh", false},      {"12xvh", false},      {"12dvm", false},        {"", false},
        {"5vmaxx 6vw", true},      {"7dvhz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(uses_viewport_units(c.text), c.uses) << c.text;
}

TEST(LayoutLimit, TextCountsOneBoxLess) {
    EXPECT_EQ(layout_limit_text(50001), "layout limit: more than 50000 boxes in one layout");
    EXPECT_EQ(layout_limit_text(0), "layout limit: more than 0 boxes in one layout");
}

TEST(LayoutLimit, StopsTheWidgetOnce) {
    shadow::ShadowTree tree;
    shadow::testing::FakeRenderer fake;
    shadow::RendererServices services = fake.services();
    report_layout_limit(tree, services, 11);
    report_layout_limit(tree, services, 99);
    EXPECT_TRUE(tree.fatal());
    EXPECT_EQ(tree.reason(), "Layout limit exceeded");
    EXPECT_EQ(tree.take_violation_details(),
              std::vector<std::string>{"layout limit: more than 10 boxes in one layout"});
}

struct HolePatch : vireolay::testing_support::LayoutTest {
    DocumentState state;
    int layouts = 0;
    std::function<void(vireolay::Document&, float)> run_layout = [this](vireolay::Document& d, float) {
        ++layouts;
        vireolay::render_tree::layout_pass(d, context);
    };

    void SetUp() override {
        options.split_text_edits = 1;
        options.class_edits = 1;
        shadow::ShadowTree tree;
        shadow::testing::FakeRenderer fake;
        shadow::testing::apply(tree, fake, R"([{"op":"el","id":1000,"adopt":"body"},
            {"op":"el","id":1,"tag":"div","attrs":[["class","a"]]},{"op":"ins","id":1,"parent":1000},
            {"op":"text","id":2,"data":"hello"},{"op":"ins","id":2,"parent":1},
            {"op":"el","id":3,"tag":"p","attrs":[["class","x"]]},{"op":"ins","id":3,"parent":1000},
            {"op":"text","id":4,"data":"world"},{"op":"ins","id":4,"parent":3}])");
        vireolay::CreationStages stages;
        vireolay::testing_support::use_every_stage(stages);
        vireolay::patch::use_hole_discovery(stages);
        state.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
            tree.serialize_html({}), vireolay::testing_support::kTestMasterSheet, options, stages));
        state.load.loaded = 1;
        vireolay::render_tree::layout_pass(*state.document, context);
        rebuild_node_map(state, *names);
        ASSERT_EQ(state.document->holes_usable, 1);
        ASSERT_TRUE(state.node_map.contains(1) && state.node_map.contains(3));
    }

    const vireolay::Element& node(int64_t id) const { return state.document->at(state.node_map.at(id)); }
    std::string text_of(int64_t id) const {
        std::string out;
        for (const vireolay::ElementId child : node(id).children) out += state.document->at(child).text;
        return out;
    }
};

TEST_F(HolePatch, EditsLandInPlace) {
    const vireolay::Document* before = state.document.get();
    const std::vector<AttributeEdit> edits = {{3, "class", "y", 0}, {1, "", "bye", 1}};
    ASSERT_TRUE(patch_holes(state, options, edits, run_layout));
    EXPECT_EQ(state.document.get(), before);
    EXPECT_EQ(state.load.patched, 1);
    EXPECT_EQ(node(3).attributes.at("class"), "y");
    EXPECT_EQ(text_of(1), "bye");
    EXPECT_EQ(text_of(3), "world");
}

TEST_F(HolePatch, EqualValueChangesNothingButTakesTheHole) {
    const std::vector<AttributeEdit> same = {{1, "class", "a", 0}};
    ASSERT_TRUE(patch_holes(state, options, same, run_layout));
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(node(1).attributes.at("class"), "a");
    const std::vector<AttributeEdit> twice = {{1, "class", "a", 0}, {1, "class", "b", 0}};
    EXPECT_FALSE(patch_holes(state, options, twice, run_layout));
    EXPECT_EQ(node(1).attributes.at("class"), "a");
}

TEST_F(HolePatch, RefusalsLeaveTheDocumentAsItWas) {
    const struct {
        const char* name;
        std::vector<AttributeEdit> edits;
    } cases[] = {
        {"markup among valid edits", {{3, "class", "y", 0}, {1, "", "<b>x</b>", 1}}},
        {"the attribute's quote", {{1, "class", "a\"b", 0}}},
        {"one hole twice", {{1, "class", "b", 0}, {1, "class", "c", 0}}},
        {"unknown node", {{3, "class", "y", 0}, {77, "class", "y", 0}}},
        {"attribute without a hole", {{1, "title", "t", 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(patch_holes(state, options, c.edits, run_layout)) << c.name;
        EXPECT_EQ(node(1).attributes.at("class"), "a") << c.name;
        EXPECT_EQ(node(3).attributes.at("class"), "x") << c.name;
        EXPECT_EQ(text_of(1), "hello") << c.name;
    }
}

TEST_F(HolePatch, WithoutADocumentNothingApplies) {
    state.document.reset();
    const std::vector<AttributeEdit> edits = {{1, "class", "b", 0}};
    EXPECT_FALSE(patch_holes(state, options, edits, run_layout));
    rebuild_node_map(state, *names);
    EXPECT_TRUE(state.node_map.empty());
}

}  // namespace
}  // namespace renderer
