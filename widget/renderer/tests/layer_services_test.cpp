/*
 * Tests the layer and budget services by calling them through the renderer's services table and
 * reading back the state they leave on the renderer. Budget tests load a small HTML page, set a
 * policy and compare the queued reports and the paint-limit flags. Transform and hot-set tests
 * skip that page: they build nodes in the shadow tree with JSON batches, and some write layer or
 * animation records straight into the renderer. Order matters throughout, since a service sees
 * only what was loaded, applied or flagged before its call.
 */
#include "widget/renderer/layer_services.h"

#include <gtest/gtest.h>

#include <string>

#include "widget/renderer/document_patch.h"
#include "widget/renderer/tests/fixture.h"

namespace renderer {
namespace {

// The renderer with its own layer and budget services, over a document
// loaded from HTML (styles computed, nothing laid out).
struct LayerServicesTest : testing::RendererFixture {
    void SetUp() override {
        RendererFixture::SetUp();
        // Cleared before the install, so that a test reaching one of these entries runs what
        // install_layer_services put there and not something the base fixture left behind.
        services->note_batch = nullptr;
        services->composited_transform = nullptr;
        services->set_policy = nullptr;
        services->check_budgets = nullptr;
        services->update_heavy_box = nullptr;
        install_layer_services(*services);
    }
    void load(const std::string& body) {
        LoadContext context;
        context.container = &r->layout.container;
        context.options = &r->layout.options;
        context.stages = &r->layout.stages;
        context.names = r->layout.names.get();
        // Stands in for the layout step and does no work, so whatever a layout would set has to be
        // set by the tests themselves.
        context.run_layout = [](vireolay::Document&, float) -> uint64_t { return 0; };
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_TRUE(load_html(r->layout.state, context, 300,
                              "<html><body>" + body + "</body></html>", 200));
        r->layout.state.load.loaded = 1;
    }
    // Ids run upwards from first: boxes(3, s) gives data-mwid 1, 2 and 3, all with the same style.
    static std::string boxes(int count, const std::string& style, int first = 1) {
        std::string html;
        for (int k = 0; k < count; ++k)
            html +=
                "<div data-mwid=" + std::to_string(first + k) + " style=\"" + style + "\">x</div>";
        return html;
    }
    // Copies the queue without draining it, so reports add up over a test and a repeated check can
    // be judged by the size staying the same.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const json::JsonValue& e : r->pending_reports) out.push_back(json::to_string(e));
        return out;
    }
};

TEST_F(LayerServicesTest, StrictPolicyCountsTheDocumentsHeavyBoxes) {
    load(boxes(3, "opacity:0.5") + "<div style=\"opacity:0.5\">no id</div>" +
         "<div data-mwid=9 style=\"display:none\"><div data-mwid=10 "
         "style=\"opacity:0.5\"></div></div>" +
         "<button data-mwid=11 disabled style=\"opacity:0.4\">b</button>" +
         "<div data-mwid=12 style=\"box-shadow:0 0 4px red\"></div>");
    // Seven boxes carry a heavy style, but the count is 4: the three from boxes() and just one of
    // the other four. The last argument asks for the count as a paint report; tests that pass
    // false under the strict policy see only the limit report.
    services->set_policy(*r, true, true);
    EXPECT_EQ(events(), std::vector<std::string>{R"({"type":"paint","heavy":4,"backdrop":0})"});
    EXPECT_FALSE(r->paint_limited);
}

TEST_F(LayerServicesTest, SeventeenHeavyBoxesStopThePaint) {
    load(boxes(17, "opacity:0.5"));
    // Set beforehand so that finding it false afterwards proves the stop cleared it.
    r->layer_page.layer_fast_path = true;
    services->set_policy(*r, true, false);
    EXPECT_EQ(events(),
              std::vector<std::string>{R"({"type":"limit","code":"paint-limit","count":17})"});
    EXPECT_TRUE(r->paint_limited);
    EXPECT_TRUE(r->layer_page.needs_redraw);
    EXPECT_TRUE(r->layer_page.list.layer_list_stale);
    EXPECT_FALSE(r->layer_page.layer_fast_path);
    // Stopped for good: later checks send nothing.
    services->check_budgets(*r);
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(LayerServicesTest, BoxesALaterLayoutAddsAreCountedAtTheNextCheck) {
    load(boxes(3, "opacity:0.5"));
    services->set_policy(*r, true, false);
    EXPECT_FALSE(r->paint_limited);
    // The widget grows: a layout brings 14 more heavy boxes and asks for a
    // recount, which the check after it takes.
    load(boxes(17, "opacity:0.5"));
    // The layout in load() is a stub, so the recount request is raised by hand. The second load
    // replaces the page, which is why the count is 17 and not 3 + 17.
    r->paint_recount_needed = true;
    services->check_budgets(*r);
    EXPECT_FALSE(r->paint_recount_needed);
    EXPECT_EQ(events(),
              std::vector<std::string>{R"({"type":"limit","code":"paint-limit","count":17})"});
    EXPECT_TRUE(r->paint_limited);
    // The one clean-up after the violation moves the paint epoch on.
    EXPECT_EQ(r->layout.document()->paint_state.paint_epoch, 1u);
}

TEST_F(LayerServicesTest, CompatPolicyLeavesEverythingUncounted) {
    // Twenty boxes would stop the paint under the strict policy, where 17 already do.
    load(boxes(20, "opacity:0.5"));
    services->set_policy(*r, false, true);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(r->paint_limited);
}

TEST_F(LayerServicesTest, HeavyBoxUpdateTakesTheWrittenOpacity) {
    load(boxes(1, ""));
    services->set_policy(*r, true, true);
    EXPECT_EQ(r->budget.budget.heavy_count, 0);
    // The document's own style stays without opacity; the value passed here is what makes the box
    // heavy at the next check.
    services->update_heavy_box(*r, 1, 0.5f);
    services->check_budgets(*r);
    EXPECT_EQ(r->budget.budget.heavy_count, 1);
    // Looks at the newest report alone, so the test does not depend on what set_policy queued
    // earlier.
    EXPECT_EQ(events().back(), R"({"type":"paint","heavy":1,"backdrop":0})");
}

TEST_F(LayerServicesTest, CompositedTransformOfALayeredNode) {
    shadow::ShadowTree& tree = r->shadow;
    json::JsonValue ops =
        *json::parse(R"([{"op":"el","id":5,"tag":"div","attrs":[["style","translate:10px 4px"]]},
        {"op":"ins","id":5,"parent":2}])");
    shadow::OutgoingMessages out;
    tree.apply_batch(ops.as_array(), r->tree_services(), out);
    // The node is in the tree with its style, yet there is no answer until a layer record exists
    // for it.
    EXPECT_FALSE(services->composited_transform(*r, 5));  // no layer
    r->layers.records[5].content = Rect{0, 0, 20, 20};
    const auto answer = services->composited_transform(*r, 5);
    ASSERT_TRUE(answer);
    // The translation sits in entries 4 and 5 of the matrix: 10px across, 4px down.
    EXPECT_FLOAT_EQ(answer->transform.m[4], 10);
    EXPECT_FLOAT_EQ(answer->transform.m[5], 4);
    EXPECT_FLOAT_EQ(answer->opacity, 1);
}

TEST_F(LayerServicesTest, CompositedTransformFallsBackToTheDeclaredAndAnimatedValues) {
    json::JsonValue ops =
        *json::parse(R"([{"op":"el","id":5,"tag":"div"},{"op":"ins","id":5,"parent":2}])");
    shadow::OutgoingMessages out;
    r->shadow.apply_batch(ops.as_array(), r->tree_services(), out);
    r->layers.records[5].content = Rect{0, 0, 20, 20};
    // The node has no style attribute. Each source supplies one property, and the answer has to
    // combine them: opacity from the declarations, transform from the script's animated values.
    r->anim_step.declarations[5]["opacity"] = "0.25";
    r->animations.script_animated_values[5]["transform"] = "translateX(7px)";
    const auto answer = services->composited_transform(*r, 5);
    ASSERT_TRUE(answer);
    EXPECT_FLOAT_EQ(answer->opacity, 0.25f);
    EXPECT_FLOAT_EQ(answer->transform.m[4], 7);
}

TEST_F(LayerServicesTest, BatchesFeedTheHotSets) {
    json::JsonValue ops =
        *json::parse(R"([{"op":"el","id":20,"tag":"svg","ns":"svg"},{"op":"ins","id":20,"parent":2},
        {"op":"el","id":7,"tag":"div"},{"op":"ins","id":7,"parent":2}])");
    shadow::OutgoingMessages out;
    r->shadow.apply_batch(ops.as_array(), r->tree_services(), out);
    json::JsonValue edit = *json::parse(R"([{"op":"attr","id":20,"name":"width","value":"5"}])");
    r->layers.promoted = {7};
    // The edit is only noted, never applied to the tree. It names node 20 alone; node 7 turns hot
    // because it is in the promoted set.
    for (int k = 0; k < 3; ++k) services->note_batch(*r, edit.as_array());
    EXPECT_EQ(r->layer_page.hot_svg_roots, std::set<int64_t>{20});
    EXPECT_EQ(r->layer_page.hot_nodes, std::set<int64_t>{7});
    // A removed node leaves the promoted set and does not come back to
    // reset the layer plan at every batch.
    json::JsonValue removal = *json::parse(R"([{"op":"rm","id":7}])");
    // Applied before it is noted, so note_batch looks at a tree that no longer holds node 7.
    r->shadow.apply_batch(removal.as_array(), r->tree_services(), out);
    services->note_batch(*r, removal.as_array());
    EXPECT_TRUE(r->layers.promoted.empty());
    EXPECT_TRUE(r->layer_page.hot_nodes.empty());
    // A marker value: a batch that reset the layer plan would not leave it at 5.
    r->layer_page.plan_hash = 5;
    services->note_batch(*r, edit.as_array());
    EXPECT_EQ(r->layer_page.plan_hash, 5u);
}

TEST_F(LayerServicesTest, CanvasDrawsMakeTheCanvasHot) {
    // No layer service is called directly in this test; draws are counted while apply_batch runs
    // with the renderer's tree services.
    const auto apply = [&](std::string_view text) {
        json::JsonValue ops = *json::parse(text);
        shadow::OutgoingMessages out;
        r->shadow.apply_batch(ops.as_array(), r->tree_services(), out);
    };
    apply(R"([{"op":"el","id":30,"tag":"canvas"},{"op":"ins","id":30,"parent":2}])");
    for (int draw = 0; draw < 3; ++draw) {
        // Checked before each draw, so the canvas is still not hot after two draws and becomes hot
        // with the third.
        EXPECT_FALSE(r->layer_page.hot_canvases.contains(30)) << draw;
        apply(R"([{"op":"canvas","id":30,"cmds":[["c","fillRect",0,0,5,5]]}])");
    }
    EXPECT_TRUE(r->layer_page.hot_canvases.contains(30));
    EXPECT_FALSE(r->layer_page.list.dirty_canvases.empty());
    EXPECT_TRUE(r->layer_page.needs_redraw);
    // Removing the canvas forgets it.
    apply(R"([{"op":"rm","id":30}])");
    EXPECT_FALSE(r->layer_page.hot_canvases.contains(30));
    // The draw count goes along with the hot mark, so no tally is left under the removed id.
    EXPECT_TRUE(r->layer_page.canvas_draw_counts.empty());
}

}  // namespace
}  // namespace renderer
