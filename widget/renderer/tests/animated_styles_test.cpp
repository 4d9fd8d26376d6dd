/*
 * Checks that apply_document_patch puts animated values into the page already laid out and falls
 * back to a full build where it cannot. The fixture builds a small page through the shadow tree
 * and then overwrites the serialised HTML with a marker, so a later full build shows as a changed
 * text. The tests pass the whole set of animated styles each time, which is why an empty set ends
 * an animation. Results are read from the render tree's boxes and from the layout counters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/layout_driving.h"
#include "widget/renderer/renderer.h"

namespace renderer {
namespace {

// A laid-out page with one animatable box (node 1, 100 px wide and 40 px
// high, with a style of its own) and a renderer whose channel ends at a
// scripted client.
struct Animated : ::testing::Test {
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();
    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::unique_ptr<Renderer> r;
    // Stands in for the HTML text once SetUp has built the page; fully_built compares against it.
    static constexpr std::string_view kUnloaded = "(not serialised since)";

    void SetUp() override {
        install_layout_services(*services);
        glue::RendererSetup setup;
        setup.width = 320;
        setup.channel = std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->rebuild_ua_sheet();
        std::optional<json::JsonValue> ops = json::parse(R"([{"op":"el","id":1000,"adopt":"body"},
            {"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
            {"op":"style","id":1,"name":"width","value":"100px"},
            {"op":"style","id":1,"name":"height","value":"40px"},
            {"op":"el","id":2,"tag":"div"},{"op":"ins","id":2,"parent":1000}])");
        shadow::OutgoingMessages out;
        ASSERT_TRUE(r->shadow.apply_ops_message(*ops, r->tree_services(), out));
        full_build(*r, true);
        ASSERT_TRUE(r->layout.loaded());
        // Must follow the first build, which would otherwise count as a fallback.
        r->layout.html_text = kUnloaded;
    }

    // The border box size of the node's principal box.
    std::pair<float, float> size_of(int64_t id) {
        const vireolay::Document& d = *r->layout.document();
        for (const vireolay::RenderItemId item :
             d.at(r->layout.state.node_map.at(id)).render_items) {
            // The first live item gives the size; dead ids are passed over.
            if (!vireolay::render_arena::is_live(d.render, item)) continue;
            const vireolay::RenderItem& box = vireolay::render_arena::get(d.render, item);
            return {box.size.width, box.size.height};
        }
        ADD_FAILURE() << "no box for node " << id;
        return {0, 0};
    }
    bool fully_built() const { return r->layout.html_text != kUnloaded; }
};

TEST_F(Animated, AnAnimatedValueReachesTheLaidOutBoxInPlace) {
    ASSERT_EQ(size_of(1).first, 100.0f);
    // Emptied so that node 1 can only get in through the patch below.
    r->layer_page.list.changed_nodes.clear();
    apply_document_patch(*r, {{1, {{"width", "50px"}}}});
    EXPECT_EQ(size_of(1).first, 50.0f);
    EXPECT_FALSE(fully_built());
    EXPECT_EQ(r->layout.state.load.patched, 1);
    EXPECT_TRUE(r->layer_page.list.changed_nodes.contains(1));
    EXPECT_TRUE(r->needs_paint);
    // The animation ends: the node's own style comes back.
    apply_document_patch(*r, {});
    EXPECT_EQ(size_of(1).first, 100.0f);
    EXPECT_TRUE(r->layout.animated_styles.empty());
}

TEST_F(Animated, EqualValuesChangeNothing) {
    apply_document_patch(*r, {{1, {{"width", "50px"}, {"opacity", "0.5"}}}});
    const uint64_t runs = r->layout.layout_count;
    const uint64_t loads = r->layout.state.load.load_count;
    apply_document_patch(*r, {{1, {{"width", "50px"}, {"opacity", "0.5"}}}});
    EXPECT_EQ(r->layout.layout_count, runs);
    EXPECT_EQ(r->layout.state.load.load_count, loads);
    // The same pairs in another order are a change.
    apply_document_patch(*r, {{1, {{"opacity", "0.5"}, {"width", "50px"}}}});
    // Exactly one more load: pairs are compared in sequence, not as a set.
    EXPECT_EQ(r->layout.state.load.load_count, loads + 1);
}

TEST_F(Animated, WhatCannotBeSplicedFallsBackToTheFullBuild) {
    const struct {
        const char* name;
        AnimatedStyles styles;
        std::pair<float, float> size;  // of node 1 afterwards
    } cases[] = {
        {"markup in a value", {{1, {{"width", "calc(60px)<"}}}}, {100, 40}},
        {"a node without a style hole", {{2, {{"height", "10px"}}}}, {100, 40}},
        {"a node that is gone", {{77, {{"width", "10px"}}}}, {100, 40}},
        {"a height that moves the widget's height", {{1, {{"height", "300px"}}}}, {100, 300}},
    };
    for (const auto& c : cases) {
        // Runs again for each case to get a new renderer and page with the marker restored;
        // otherwise one case's fallback would satisfy the next.
        SetUp();
        apply_document_patch(*r, c.styles);
        EXPECT_TRUE(fully_built()) << c.name;
        // The styles are remembered even when they were not spliced in.
        EXPECT_EQ(r->layout.animated_styles, c.styles) << c.name;
        EXPECT_EQ(size_of(1), c.size) << c.name;
        // The fallback also has to update the viewport height, which the 300px case moves.
        EXPECT_EQ(r->layout_viewport_height,
                  clamp_viewport_height(laid_out_height(*r), r->min_height, r->max_height))
            << c.name;
    }
}

}  // namespace
}  // namespace renderer
