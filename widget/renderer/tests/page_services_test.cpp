// The renderer's layer list over a laid-out page, its main-thread account
// and its canvas fonts, through the builder's filled table.
#include "widget/renderer/page_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/layout_driving.h"
#include "widget/renderer/renderer.h"
#include "widget/renderer/tests/scripted_renderer.h"

namespace renderer {
namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;

// A renderer with the builder's own services over a page of a red box
// with a line of text and a blue box, laid out against a scripted client.
struct PageServices : testing::ScriptedRenderer {
    // The service table is filled before start(). The body's margin is set to 0 so that the boxes
    // begin at the page's corner: red from y = 0 to 30, blue from 30 to 40. The tests rely on
    // these numbers.
    void SetUp() override {
        install_layout_services(*services);
        install_page_services(*services);
        start();
        ops(R"J([{"op":"el","id":1000,"adopt":"body"},{"op":"style","id":1000,"name":"margin","value":"0"},
            {"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
            {"op":"style","id":1,"name":"background-color","value":"rgb(200, 10, 20)"},
            {"op":"style","id":1,"name":"height","value":"30px"},
            {"op":"text","id":2,"data":"Hello"},{"op":"ins","id":2,"parent":1},
            {"op":"el","id":3,"tag":"div"},{"op":"ins","id":3,"parent":1000},
            {"op":"style","id":3,"name":"background-color","value":"rgb(0, 0, 250)"},
            {"op":"style","id":3,"name":"height","value":"10px"}])J");
        // ops() only changes the tree, so this step is what lays the page out. Without a loaded
        // document, the paint tests would see an empty list.
        r->end_step(false);
        ASSERT_TRUE(r->layout.loaded());
    }

    // Applies a batch straight to the tree, past the message handling, and drops the messages it
    // produces. A failed ASSERT leaves only this helper and not the caller, so the setup would go
    // on to its own check.
    void ops(std::string_view batch) {
        std::optional<json::JsonValue> v = json::parse(batch);
        ASSERT_TRUE(v.has_value()) << batch;
        shadow::OutgoingMessages out;
        ASSERT_TRUE(r->shadow.apply_ops_message(*v, r->tree_services(), out)) << batch;
    }

    // Finds the first filled rectangle by its red and blue channels alone; green is not compared.
    // The result points into the list, so the list has to outlive it, and null means no such fill.
    static const DisplayRecord* fill_of(const std::vector<DisplayRecord>& list, uint8_t red,
                                        uint8_t blue) {
        for (const DisplayRecord& d : list)
            if (d.kind == DisplayRecordKind::FillRect && d.color.r == red && d.color.b == blue)
                return &d;
        return nullptr;
    }
    static const DisplayRecord* text_of(const std::vector<DisplayRecord>& list,
                                        std::string_view text) {
        for (const DisplayRecord& d : list)
            if (d.kind == DisplayRecordKind::Text && d.text == text) return &d;
        return nullptr;
    }
    uint32_t element(int64_t node) const { return r->layout.state.node_map.at(node); }
    // A layer over the node, as the layer tree would hold it.
    void layer_over(int64_t node, uint32_t paint_index) {
        // Puts the layer straight into the tree, with everything but the paint index at its
        // defaults, so no layer build has to run and the test chooses which node is layered.
        layers::Layer l;
        l.paint_index = paint_index;
        r->layer_page.tree.layers[node] = l;
    }
};

TEST_F(PageServices, TheLayerListPaintsTheBoxesAndTheTextOfThePage) {
    const std::vector<DisplayRecord> list = services->build_layer_list(*r);
    const DisplayRecord* red = fill_of(list, 200, 20);
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->rect.x, 0);
    EXPECT_FLOAT_EQ(red->rect.y, 0);
    // The box has no width of its own and fills the page, which is 320 wide here.
    EXPECT_FLOAT_EQ(red->rect.width, 320);
    EXPECT_FLOAT_EQ(red->rect.height, 30);
    const DisplayRecord* blue = fill_of(list, 0, 250);
    ASSERT_NE(blue, nullptr);
    EXPECT_FLOAT_EQ(blue->rect.y, 30);
    EXPECT_FLOAT_EQ(blue->rect.height, 10);
    const DisplayRecord* text = text_of(list, "Hello");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->font, 0u);
    EXPECT_LT(text->value1, 30.0f);
    // No node has a layer, so the whole page is in the base list and no separate entries are made.
    EXPECT_TRUE(r->layer_page.list.layer_list.empty());
    // The container keeps nothing of the paint.
    EXPECT_TRUE(r->layout.container.take_list().empty());
}

TEST_F(PageServices, ALayeredBoxIsPaintedInItsOwnEntryAndLeftOutOfTheBase) {
    // The layer must be in place before the list is built, because the build decides from the tree
    // what to leave out of the base.
    layer_over(1, 1);
    const std::vector<DisplayRecord> base = services->build_layer_list(*r);
    EXPECT_EQ(fill_of(base, 200, 20), nullptr);
    // The text is a child of the layered box and moves with it. If it stayed in the base it would
    // be painted twice.
    EXPECT_EQ(text_of(base, "Hello"), nullptr);
    EXPECT_NE(fill_of(base, 0, 250), nullptr);
    ASSERT_EQ(r->layer_page.list.layer_list.size(), 1u);
    const layers::LayerListEntry& entry = r->layer_page.list.layer_list[0];
    EXPECT_EQ(entry.node, 1u);
    const DisplayRecord* red = fill_of(entry.display_list, 200, 20);
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->rect.height, 30);
    EXPECT_NE(text_of(entry.display_list, "Hello"), nullptr);
    EXPECT_EQ(fill_of(entry.display_list, 0, 250), nullptr);
    // The element's rectangle widened by 48 px on each side.
    EXPECT_FLOAT_EQ(entry.rect.x, -48);
    EXPECT_FLOAT_EQ(entry.rect.y, -48);
    EXPECT_FLOAT_EQ(entry.rect.width, 320 + 96);
    EXPECT_FLOAT_EQ(entry.rect.height, 30 + 96);
    EXPECT_NE(entry.content_hash, 0u);
    // The sets that kept the layer out are empty again.
    EXPECT_TRUE(r->layout.document()->paint_state.layered_children.empty());
    // A plain paint of the same document shows the red box again. Sets left filled would hide it
    // from every later paint.
    EXPECT_NE(fill_of(paint_page(*r, {}, {}), 200, 20), nullptr);
}

TEST_F(PageServices, ALayeredBackgroundIsLeftOutOfTheBasePaintOnly) {
    const std::vector<DisplayRecord> whole = paint_page(*r, {}, {});
    // The third argument names the elements whose background belongs to a layer. The second stays
    // empty in both paints, so any difference could come only from the third.
    const std::vector<DisplayRecord> without = paint_page(*r, {}, {element(1)});
    EXPECT_NE(fill_of(whole, 200, 20), nullptr);
    // Only the image layers are the layer's: the colour and the box stay.
    EXPECT_NE(fill_of(without, 200, 20), nullptr);
    EXPECT_NE(text_of(without, "Hello"), nullptr);
    EXPECT_NE(fill_of(without, 0, 250), nullptr);
}

TEST_F(PageServices, WithoutADocumentThePageIsEmpty) {
    // Only the flag is cleared and the laid-out page stays as it was, so the flag alone must be
    // enough to give an empty list.
    r->layout.state.load.loaded = 0;
    EXPECT_TRUE(services->build_layer_list(*r).empty());
}

TEST(MainThreadAccount, LongStepsMoveTheThrottleDeadline) {
    struct Step {
        // A step as the account sees it, with times in seconds: when it is charged, how long it
        // took and where the deadline must stand afterwards.
        double now;
        double elapsed;
        double deadline;  // expected after the step
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // How many steps are still in the window after the last one, and how many steps were
        // charged in all.
        size_t recent;
        int32_t penalties;
    } cases[] = {
        {"the first second is free", {{10.0, 0.5, 0}, {10.9, 0.5, 0}}, 0, 0},
        {"a 40 ms step is charged three times", {{10.0, 0.001, 0}, {12.0, 0.04, 12.12}}, 1, 1},
        {"a 10 ms step is only recorded", {{10.0, 0.001, 0}, {12.0, 0.01, 0}}, 1, 0},
        {"a step of no time is not recorded", {{10.0, 0.001, 0}, {12.0, 0, 0}}, 0, 0},
        {"four 60 ms steps: the fourth is charged nineteen times",
         {{10.0, 0.001, 0},
          {12.0, 0.06, 12.18},
          {12.1, 0.06, 12.36},
          {12.2, 0.06, 12.54},
          {12.3, 0.06, 12.54 + 19 * 0.06}},
         4,
         4},
        {"steps older than 2 s leave the window",
         {{10.0, 0.001, 0}, {12.0, 0.01, 0}, {14.5, 0.01, 0}},
         1,
         0},
    };
    for (const auto& c : cases) {
        // Account and deadline are new for each row but carried from step to step within it, since
        // every charge depends on the ones before.
        MainThreadAccount account;
        double deadline = 0;
        for (const Step& s : c.steps) {
            charge_main_thread(account, deadline, s.elapsed, s.now);
            EXPECT_NEAR(deadline, s.deadline, 1e-9) << c.name << " at " << s.now;
        }
        EXPECT_EQ(account.recent_steps.size(), c.recent) << c.name;
        EXPECT_EQ(account.penalties, c.penalties) << c.name;
    }
}

TEST_F(PageServices, AnOutermostStepChargesTheRenderersAccount) {
    // The first step started the account; a step of 40 ms two seconds later
    // is charged.
    clock_ms = 3000;
    // A depth of 1 marks the outermost step. The argument is the step's start in seconds, so with
    // the clock at 3.0 the step took 3.0 - 2.96 = 0.04 s and is charged three times, up to 3.12.
    r->timed_depth = 1;
    r->charge_main_thread_time(2.96);
    EXPECT_NEAR(r->throttle_deadline, 3.0 + 3 * 0.04, 1e-9);
    EXPECT_EQ(r->main_thread.penalties, 1);
}

TEST_F(PageServices, CanvasFontsAndWidthsComeFromTheClient) {
    const canvas::FontInfo font = services->canvas_font(*r, "bold 12px sans-serif");
    ASSERT_NE(font.id, 0u);
    // The metrics must be the client's own, which shows that the font was really requested from it
    // and not made up by the renderer.
    EXPECT_FLOAT_EQ(font.metrics.ascent, client->metrics.ascent);
    EXPECT_FLOAT_EQ(font.metrics.descent, client->metrics.descent);
    ASSERT_FALSE(client->font_requests.empty());
    // The keyword "bold" has to reach the client as the numeric weight 700.
    EXPECT_EQ(client->font_requests.back().weight, 700u);
    EXPECT_FLOAT_EQ(services->canvas_text_width(*r, font.id, "Wax"),
                    document::ScriptedClient::width_of("Wax"));
    // The same text is served from the cache; no font measures nothing.
    const size_t requests = client->font_requests.size();
    // The same font text must give the same id, and the unchanged request count shows that the
    // client was not asked again.
    EXPECT_EQ(services->canvas_font(*r, "bold 12px sans-serif").id, font.id);
    EXPECT_EQ(client->font_requests.size(), requests);
    EXPECT_FLOAT_EQ(services->canvas_text_width(*r, 0, "Wax"), 0.0f);
}

}  // namespace
}  // namespace renderer
