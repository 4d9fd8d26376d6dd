/*
 * Drives canvases through the shadow tree the way JSON op batches do, and checks both the tree's
 * own figures and the record batches sent out. Renderer::apply parses a batch, hands the tree a
 * table of callbacks and runs it; the callbacks forward creation, resizing and command lists to
 * the canvas module and collect its output in sent. After each batch the tree's consistency check
 * runs. Tests then compare canvas_of, the tree's view, with the last entries of sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox/json/json.h"
#include "widget/canvas/shadow_canvas.h"

namespace canvas {
namespace {

// A renderer that runs the shadow tree's canvases through the canvas module
// and keeps every batch of records that it would send.
struct Renderer {
    std::vector<CanvasRecords> sent;

    shadow::RendererServices services(shadow::ShadowTree& tree) {
        // The creation callback is not given the tree, so the pointer is kept here and has to be
        // set before the batch runs.
        tree_ = &tree;
        shadow::RendererServices s;
        s.context = this;
        // The lambdas capture nothing and reach the renderer through self, which is the context
        // set above. The cast is to a reference, so a batch of another type throws instead of
        // being skipped.
        s.send_records = [](void* self, shadow::DrawingRecords records) {
            for (auto& r : records)
                static_cast<Renderer*>(self)->sent.push_back(
                    std::move(dynamic_cast<CanvasRecords&>(*r)));
        };
        s.canvas_create = [](void* self, int64_t node, int32_t w, int32_t h,
                             shadow::DrawingRecords& records) {
            return create_tree_canvas(*static_cast<Renderer*>(self)->tree_, node, w, h, records);
        };
        s.canvas_resize = [](void*, shadow::CanvasState& canvas, int32_t w, int32_t h, int64_t left,
                             shadow::DrawingRecords& records) {
            resize_tree_canvas(canvas, w, h, left, records);
        };
        s.canvas_run = [](void*, shadow::ShadowTree& tree, shadow::CanvasState& canvas,
                          const shadow::CanvasInUse& in_use, const json::JsonValue& commands,
                          shadow::DrawingRecords& records, std::vector<std::string>&) {
            // Stub fonts: any font resolves to id 1, and text is one unit wide per byte, so no
            // real font is needed.
            const FontServices fonts{
                nullptr,
                [](void*, std::string_view) {
                    return FontInfo{1, {}};
                },
                [](void*, uint32_t, std::string_view t) { return float(t.size()); }};
            run_tree_canvas(tree, canvas, in_use, commands, records, {}, fonts);
        };
        return s;
    }

    void apply(shadow::ShadowTree& tree, std::string_view batch) {
        std::optional<json::JsonValue> ops = json::parse(batch);
        // A failed parse ends apply but not the calling test, which goes on with the old tree.
        ASSERT_TRUE(ops) << batch;
        shadow::OutgoingMessages out;
        shadow::RendererServices s = services(tree);
        tree.apply_ops_message(*ops, s, out);
        if (auto broken = tree.check_consistency()) ADD_FAILURE() << *broken;
    }

  private:
    shadow::ShadowTree* tree_ = nullptr;
};

const shadow::CanvasState& canvas_of(const shadow::ShadowTree& tree, int64_t node) {
    return tree.canvases().at(node);
}

TEST(ShadowCanvas, CreatedCanvasesShareThePixelBudget) {
    shadow::ShadowTree tree;
    Renderer r;
    r.apply(tree, R"([{"op":"el","id":1,"tag":"canvas"},{"op":"canvas","id":1},
                      {"op":"el","id":2,"tag":"canvas","attrs":[["width","4096"],["height","4096"]]},
                      {"op":"canvas","id":2}])");
    EXPECT_EQ(canvas_of(tree, 1).width, 300);
    EXPECT_EQ(canvas_of(tree, 1).height, 150);
    // The first canvas already holds 300 × 150 = 45000 pixels, and 4096 × 4096 more do not fit.
    // The second canvas still exists, with width 0, and still sends a batch.
    EXPECT_EQ(canvas_of(tree, 2).width, 0);
    ASSERT_EQ(r.sent.size(), 2u);
    EXPECT_EQ(r.sent[0].canvas_id, 1u);
    EXPECT_EQ(r.sent[0].width, 300);
    ASSERT_EQ(r.sent[0].records.size(), 1u);
    EXPECT_EQ(r.sent[0].records[0].kind, RecordKind::Reset);
    EXPECT_EQ(r.sent[1].width, 0);

    // Shrinking the first canvas lets the second grow through its attribute.
    r.apply(tree, R"([{"op":"attr","id":1,"name":"width","value":"0"},
                      {"op":"attr","id":2,"name":"height","value":"4095"},
                      {"op":"attr","id":2,"name":"width","value":"4096"}])");
    EXPECT_EQ(canvas_of(tree, 1).width, 0);
    EXPECT_EQ(canvas_of(tree, 2).width, 4096);
    EXPECT_EQ(canvas_of(tree, 2).height, 4095);
    EXPECT_EQ(r.sent.back().canvas_id, 2u);
    EXPECT_EQ(r.sent.back().width, 4096);
    // The size is held twice, in the tree's CanvasState and in the module's own state, and the two
    // must agree after a resize.
    EXPECT_EQ(state_of(const_cast<shadow::CanvasState&>(canvas_of(tree, 2))).width, 4096);
}

TEST(ShadowCanvas, CommandListsDrawAndKeepTheTreeCountersCurrent) {
    shadow::ShadowTree tree;
    Renderer r;
    r.apply(tree, R"([{"op":"el","id":5,"tag":"canvas","attrs":[["width","20"],["height","10"]]},
                      {"op":"canvas","id":5,"cmds":[["c","moveTo",0,0],["c","lineTo",1,1],["pn",1,"M0 0 L1 1 L2 2"],
                                                    ["c","fillRect",0,0,5,5],["c","fillText","ab",1,1]]}])");
    const shadow::CanvasState& c = canvas_of(tree, 5);
    // Here retained_commands counts the coordinates of the current path, two points making 4, and
    // retained_bytes those of the stored paths, three points making 6. fillRect and fillText leave
    // both alone.
    EXPECT_EQ(c.retained_commands, 4u);
    EXPECT_EQ(c.retained_bytes, 6u);
    ASSERT_EQ(r.sent.size(), 2u);  // the reset of the new canvas, then the run
    ASSERT_EQ(r.sent[1].records.size(), 2u);
    EXPECT_EQ(r.sent[1].records[0].kind, RecordKind::Fill);
    EXPECT_EQ(r.sent[1].records[1].kind, RecordKind::Text);
    EXPECT_EQ(r.sent[1].records[1].font_id, 1u);
    // A resize inside a list is what the tree sees afterwards.
    r.apply(tree, R"([{"op":"canvas","id":5,"cmds":[["r",30,40]]}])");
    EXPECT_EQ(canvas_of(tree, 5).width, 30);
    // The resize also drops the current path, so its count falls from 4 to 0.
    EXPECT_EQ(canvas_of(tree, 5).retained_commands, 0u);
    EXPECT_EQ(r.sent.back().height, 40);
}

TEST(ShadowCanvas, OtherCanvasesCountAgainstThePathBudget) {
    shadow::ShadowTree tree;
    Renderer r;
    r.apply(
        tree,
        R"([{"op":"el","id":1,"tag":"canvas"},{"op":"canvas","id":1,"cmds":[["pn",1,"M0 0 L1 1 L2 2"]]},
                      {"op":"el","id":2,"tag":"canvas"},{"op":"canvas","id":2}])");
    EXPECT_EQ(canvas_of(tree, 1).retained_bytes, 6u);
    // The second canvas stands for one whose stored paths hold all but 8 of
    // the widget's coordinates, 6 of which the first canvas holds.
    shadow::CanvasState& second = const_cast<shadow::CanvasState&>(canvas_of(tree, 2));
    // The module's count and the tree's copy are set to the same value. Stored coordinates then
    // total the budget - 8 + 6, which leaves 2: just enough for one point.
    state_of(second).stored_path_coords = kPathCoordBudget - 8;
    second.retained_bytes = kPathCoordBudget - 8;
    r.apply(
        tree,
        R"([{"op":"canvas","id":1,"cmds":[["c","moveTo",0,0],["c","lineTo",1,1],["c","lineTo",2,2]]}])");
    // moveTo sees 2 left and lineTo none.
    EXPECT_EQ(canvas_of(tree, 1).retained_commands, 2u);
}

TEST(ShadowCanvas, DrawImageFindsOtherCanvasesAndItselfAtItsCurrentSize) {
    shadow::ShadowTree tree;
    Renderer r;
    r.apply(
        tree,
        R"([{"op":"el","id":1,"tag":"canvas","attrs":[["width","8"],["height","6"]]},{"op":"canvas","id":1},
                      {"op":"el","id":2,"tag":"canvas"},
                      {"op":"canvas","id":2,"cmds":[["c","drawImage",{"n":1},0,0],["r",12,14],["c","drawImage",{"n":2},0,0]]}])");
    // The reference points into sent, so it is valid until another batch is applied.
    const DrawRecords& run = r.sent.back().records;
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0].kind, RecordKind::Image);
    EXPECT_EQ(run[0].source_canvas, 1);
    EXPECT_EQ(run[0].dw, 8);
    // The size is read when the command runs: canvas 2 draws itself at 12 by 14, set one command
    // earlier in the same list, not at the size it had when the list began.
    EXPECT_EQ(run[2].source_canvas, 2);
    EXPECT_EQ(run[2].dw, 12);
    EXPECT_EQ(run[2].dh, 14);
}

}  // namespace
}  // namespace canvas
