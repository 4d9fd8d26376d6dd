#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/canvas/tests/fixture.h"

namespace canvas {
namespace {

using testing::Fixture;

TEST(CanvasDrawing, FillAndStrokeUseTheCurrentOrAStoredPath) {
    Fixture f;
    EXPECT_TRUE(f.run(R"([["c","fill"],["c","stroke"]])").empty());  // an empty path draws nothing
    DrawRecords& one = f.run(R"([["c","moveTo",1,1],["c","fill"]])");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].verbs, (std::vector<uint8_t>{kMove}));
    EXPECT_EQ(f.state.work_counter, 2u);

    struct Case {
        std::string list;
        uint8_t rule;
        std::vector<float> coords;
    };
    const std::vector<Case> cases = {
        {R"([["c","rect",0,0,1,1],["c","fill",{"p":5}]])", 0, {0, 0, 1, 0, 1, 1, 0, 1}},
        {R"([["c","rect",0,0,1,1],["c","fill","evenodd"]])", 1, {0, 0, 1, 0, 1, 1, 0, 1}},
        {R"([["c","rect",0,0,1,1],["c","fill","EvenOdd"]])", 0, {0, 0, 1, 0, 1, 1, 0, 1}},
        {R"([["pn",5,"M1 1 L2 2"],["c","scale",2],["c","fill",{"p":5},"evenodd"]])",
         1,
         {2, 1, 4, 2}},
        {R"([["pn",5,"M1 1 L2 2"],["c","fill",{"p":5}],["c","fill",{"p":5},"nonzero"]])",
         0,
         {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        Fixture g;
        DrawRecords& out = g.run(c.list);
        ASSERT_FALSE(out.empty()) << c.list;
        EXPECT_EQ(out.back().kind, RecordKind::Fill) << c.list;
        EXPECT_EQ(out.back().fill_rule, c.rule) << c.list;
        EXPECT_EQ(out.back().coords, c.coords) << c.list;
    }
    Fixture g;
    g.run(R"([["pn",5,"M1 1 L2 2"],["c","scale",3],["c","stroke",{"p":5}]])");
    EXPECT_EQ(g.state.paths.at(5).coords,
              (std::vector<float>{1, 1, 2, 2}));  // the stored object is unchanged
}

TEST(CanvasDrawing, StrokeRecordsCarryTheLineSettings) {
    Fixture f;
    DrawRecords& out =
        f.run(R"([["s","lineWidth",3],["s","lineCap","round"],["s","lineJoin","bevel"],
                                 ["s","miterLimit",4],["c","setLineDash",[1,2]],["s","lineDashOffset",5],
                                 ["s","strokeStyle","red"],["c","strokeRect",0,0,10,10]])");
    ASSERT_EQ(out.size(), 1u);
    const CanvasDrawRecord& r = out[0];
    EXPECT_EQ(r.kind, RecordKind::Stroke);
    EXPECT_EQ(r.line_width, 3);
    EXPECT_EQ(r.line_cap, 1u);
    EXPECT_EQ(r.line_join, 2u);
    EXPECT_EQ(r.miter_limit, 4);
    EXPECT_EQ(r.line_dash, (std::vector<float>{1, 2}));
    EXPECT_EQ(r.line_dash_offset, 5);
    EXPECT_EQ(r.color, 0xff0000ffu);
    EXPECT_EQ(r.verbs.size(), 5u);
    EXPECT_TRUE(f.state.path.verbs.empty());  // rectangles leave the current path alone
}

TEST(CanvasDrawing, GradientPaint) {
    Fixture f;
    EXPECT_TRUE(f.run(R"([["s","fillStyle",{"g":9}],["c","fillRect",0,0,5,5]])").empty());
    EXPECT_EQ(f.state.work_counter, 8u);  // the charge stays when the paint fails
    DrawRecords& out = f.run(R"([["g",9,"linear",0,0,10,0],["gs",9,0,"red"],["gs",9,1,"blue"],
                                 ["c","fillRect",0,0,5,5]])");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].paint_kind, 1);
    EXPECT_EQ(out[0].stops.size(), 2u);
    EXPECT_EQ(out[0].paint_geometry, (std::array<float, 6>{0, 0, 10, 0, 0, 0}));
}

TEST(CanvasDrawing, ClearRectIsNeverRefusedByTheOutputBudget) {
    Fixture f;
    f.state.work_counter = kOutputBudget;
    f.run("[]");  // a run resets the counter
    EXPECT_EQ(f.state.work_counter, 0u);
    // Fill the budget within one run through clips, then draw.
    std::string list = "[[\"c\",\"rect\",0,0,1,1]";
    for (int i = 0; i < 2100; ++i) list += ",[\"c\",\"save\"],[\"c\",\"clip\"],[\"c\",\"restore\"]";
    list += ",[\"c\",\"fillRect\",0,0,1,1],[\"c\",\"clearRect\",0,0,2,2]]";
    DrawRecords& out = f.run(list);
    // 2100 clips of 24 each stay below the budget: the fill is drawn as well.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].kind, RecordKind::Clear);
    EXPECT_EQ(out[1].color, kOpaqueBlack);
    EXPECT_EQ(f.state.work_counter, 2100u * 24u + 8u);
}

TEST(CanvasDrawing, AnExhaustedOutputBudgetRefusesFillsButNotClears) {
    Fixture f;
    std::optional<CanvasDrawRecord> ok = fill_record(f.state, false, kOutputBudget - 4, 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fill_record(f.state, false, 5, 0));
    EXPECT_TRUE(fill_record(f.state, false, 4, 0));
    EXPECT_FALSE(stroke_record(f.state, false, 1));
    EXPECT_TRUE(stroke_record(f.state, false, 0));
    DrawRecords out;
    call_method(f.state, f.context(), kClearRect, {}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, RecordKind::Clear);
}

TEST(CanvasDrawing, ClipsGrowWithinTheirBudgets) {
    Fixture f;
    DrawRecords& out = f.run(R"([["c","rect",0,0,10,10],["c","clip","evenodd"],["c","beginPath"],
                                 ["c","rect",2,2,3,3],["c","clip"],["c","fillRect",0,0,1,1]])");
    ASSERT_EQ(out.size(), 1u);
    ASSERT_NE(out[0].clip, nullptr);
    ASSERT_EQ(out[0].clip->size(), 2u);
    EXPECT_EQ((*out[0].clip)[0].fill_rule, 1);
    EXPECT_EQ((*out[0].clip)[1].coords.size(), 8u);
    EXPECT_EQ(f.state.drawing.clip_size, 48u);
    EXPECT_EQ(f.state.path.verbs.size(), 5u);  // clip leaves the path

    // A clip whose size would pass 16384 hides everything until restore.
    Fixture g;
    g.run(R"([["c","save"]])");
    CanvasPath big;
    big.verbs.assign(1, kMove);
    big.coords.assign(16384 - 16 + 1, 0);
    clip_path(g.state, big, 0);
    ASSERT_EQ(g.state.drawing.clip->size(), 1u);
    EXPECT_TRUE((*g.state.drawing.clip)[0].verbs.empty());
    EXPECT_EQ(g.state.drawing.clip_size, 16u);
    g.run(R"([["c","restore"]])");
    EXPECT_EQ(g.state.drawing.clip, nullptr);
    big.coords.pop_back();
    clip_path(g.state, big, 0);
    EXPECT_EQ(g.state.drawing.clip_size, 16384u);
    EXPECT_EQ((*g.state.drawing.clip)[0].coords.size(), 16384u - 16u);
}

TEST(CanvasDrawing, SavedStatesShareTheirClipsBudget) {
    Fixture f;
    CanvasPath p;
    p.verbs.assign(1, kMove);
    p.coords.assign(16000 - 16, 0);
    // Each save after a new clip holds a clip of 16000; one shared by
    // neighbouring saved states counts once.
    for (int i = 0; i < 16; ++i) {
        f.state.drawing.clip.reset();
        f.state.drawing.clip_size = 0;
        clip_path(f.state, p, 0);
        f.run(R"([["c","save"],["c","save"]])");
    }
    EXPECT_EQ(f.state.saved.size(), 32u);
    f.state.drawing.clip.reset();
    f.state.drawing.clip_size = 0;
    clip_path(f.state, p, 0);  // 16 × 16000 + 16000 = 272000 passes 262144
    EXPECT_EQ(f.state.drawing.clip_size, 16u);
}

TEST(CanvasDrawing, Text) {
    struct Case {
        std::string list;
        bool drawn;
        float x, y, scale, align;
    };
    const std::vector<Case> cases = {
        {R"([["c","fillText","0123456789",5,6]])", true, 5, 6, 1, 0},
        {R"([["s","textAlign","center"],["c","fillText","0123456789",0,0]])", true, 0, 0, 1, -50},
        {R"([["s","textAlign","end"],["c","fillText","0123456789",0,0]])", true, 0, 0, 1, -100},
        {R"([["s","textAlign","left"],["c","fillText","0123456789",0,0]])", true, 0, 0, 1, 0},
        {R"([["c","fillText","0123456789",0,0,50]])", true, 0, 0, 0.5f, 0},
        {R"([["c","fillText","0123456789",0,0,500]])", true, 0, 0, 1, 0},
        {R"([["c","fillText","0123456789",0,0,"50"]])", true, 0, 0, 1, 0},
        {R"([["c","fillText","0123456789",0,0,0]])", false, 0, 0, 0, 0},
        {R"([["c","fillText","",0,0]])", false, 0, 0, 0, 0},
        {R"([["c","fillText",5,0,0]])", false, 0, 0, 0, 0},
        {R"([["s","font","12px nothing"],["c","fillText","a",0,0]])", false, 0, 0, 0, 0},
        {R"([["s","fillStyle",{"g":1}],["c","fillText","a",0,0]])", false, 0, 0, 0, 0},
        // Baselines, from the metrics ascent 8, descent 2, em ascent 7, em descent 3.
        {R"([["s","textBaseline","top"],["c","fillText","a",0,10]])", true, 0, 17, 1, 0},
        {R"([["s","textBaseline","hanging"],["c","fillText","a",0,10]])", true, 0, 16.4f, 1, 0},
        {R"([["s","textBaseline","middle"],["c","fillText","a",0,10]])", true, 0, 12, 1, 0},
        {R"([["s","textBaseline","ideographic"],["c","fillText","a",0,10]])", true, 0, 8, 1, 0},
        {R"([["s","textBaseline","bottom"],["c","fillText","a",0,10]])", true, 0, 7, 1, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        DrawRecords& out = f.run(c.list);
        ASSERT_EQ(out.size(), c.drawn ? 1u : 0u) << c.list;
        if (!c.drawn) continue;
        const CanvasDrawRecord& r = out[0];
        EXPECT_EQ(r.kind, RecordKind::Text) << c.list;
        EXPECT_EQ(r.font_id, 3u) << c.list;
        EXPECT_FLOAT_EQ(r.text_x, c.x) << c.list;
        EXPECT_FLOAT_EQ(r.text_y, c.y) << c.list;
        EXPECT_FLOAT_EQ(r.text_scale, c.scale) << c.list;
        EXPECT_FLOAT_EQ(r.text_align_offset, c.align) << c.list;
        EXPECT_EQ(r.stroke_text, 0) << c.list;
        EXPECT_EQ(f.state.work_counter, 0u) << c.list;
    }
    Fixture f;
    DrawRecords& out =
        f.run(R"([["s","strokeStyle","red"],["s","lineWidth",2],["c","strokeText","ab",1,2]])");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].stroke_text, 1);
    EXPECT_EQ(out[0].line_width, 2);
    EXPECT_EQ(out[0].color, 0xff0000ffu);
    EXPECT_EQ(out[0].text, "ab");
}

TEST(CanvasDrawing, LongTextIsCutOnACharacterBoundary) {
    Fixture f;
    std::string text(4095, 'a');
    text += "\xc3\xa9";  // bytes 4095 and 4096
    text.append(5000 - text.size(), 'b');
    DrawRecords out;
    draw_text(f.state, f.context(), text, 0, 0, nullptr, false, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text.size(), 4095u);
    std::string exact(4096, 'c');
    exact += "dd";
    out.clear();
    draw_text(f.state, f.context(), exact, 0, 0, nullptr, false, out);
    EXPECT_EQ(out[0].text.size(), 4096u);
}

TEST(CanvasDrawing, Images) {
    struct Case {
        std::string list;
        size_t records;
    };
    const std::vector<Case> cases = {
        {R"([["c","drawImage",{"n":1},5,6]])", 1},
        {R"([["c","drawImage",{"n":1},5,6,7]])", 0},
        {R"([["c","drawImage",{"n":1},1,2,3,4,5,6]])", 0},
        {R"([["c","drawImage",{"n":1},5,6,0,10]])", 0},
        {R"([["c","drawImage",{"n":1},0,0,0,10,5,6,7,8]])", 0},
        {R"([["c","drawImage",{"n":1},0,0,4,4,5,6,7,8]])", 1},
        {R"([["c","drawImage",{"n":2},5,6]])", 0},   // no such node
        {R"([["c","drawImage",{"n":3},5,6]])", 0},   // a source of width 0
        {R"([["c","drawImage",{"n":-4},5,6]])", 1},  // a canvas source
        {R"([["c","drawImage",5,5,6]])", 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.images[1] = {true, 17, 0, 20, 10};
        f.images[3] = {true, 18, 0, 0, 10};
        f.images[-4] = {true, 0, 9, 30, 30};
        EXPECT_EQ(f.run(c.list).size(), c.records) << c.list;
    }
    Fixture f;
    f.images[1] = {true, 17, 0, 20, 10};
    DrawRecords& three = f.run(R"([["c","drawImage",{"n":1},5,6]])");
    EXPECT_EQ(three[0].kind, RecordKind::Image);
    EXPECT_EQ(three[0].image_resource, 17u);
    EXPECT_EQ(three[0].dw, 20);
    EXPECT_EQ(three[0].dh, 10);
    EXPECT_EQ(three[0].sw, -1);  // the whole source
    DrawRecords& nine = f.run(R"([["c","drawImage",{"n":1},1,2,3,4,5,6,7,8]])");
    EXPECT_EQ(nine[0].sx, 1);
    EXPECT_EQ(nine[0].sh, 4);
    EXPECT_EQ(nine[0].dx, 5);
    EXPECT_EQ(nine[0].dh, 8);
    EXPECT_EQ(f.state.work_counter, 0u);
}

TEST(CanvasDrawing, ASourceWithoutPixelsDrawsAPlaceholder) {
    Fixture f;
    f.images[1] = {true, 0, 0, 48, 48};
    DrawRecords& out = f.run(R"([["c","drawImage",{"n":1},100,0,96,48]])");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].color, 0x22888888u);
    EXPECT_EQ(out[0].coords, (std::vector<float>{100, 0, 196, 0, 196, 48, 100, 48}));
    EXPECT_EQ(out[1].color, 0x66888888u);
    EXPECT_EQ(out[1].verbs, (std::vector<uint8_t>{kMove, kLine, kLine, kLine, kLine, kClose}));
    EXPECT_EQ(out[1].coords[0], 116);  // design x 8 at twice the width
    EXPECT_EQ(out[1].coords[1], 36);
    EXPECT_EQ(out[2].verbs.size(), 5u);                 // an ellipse of four cubics
    EXPECT_NEAR(out[2].coords[0], 100 + 66 + 8, 1e-4);  // radius 4 × 2 right of design x 33
    EXPECT_EQ(out[0].clip, out[2].clip);
    ASSERT_EQ(out[0].clip->size(), 1u);
    EXPECT_EQ(f.state.work_counter, 8u + 10u + 26u);
    EXPECT_EQ(f.state.drawing.clip, nullptr);  // the state keeps its own clip
    // Without room for its 44 coordinates nothing is drawn.
    const std::optional<json::JsonValue> list = json::parse(R"([{"n":1},100,0,96,48])");
    const CanvasArgs args = parse_args({list->as_array().data(), list->as_array().size()});
    DrawRecords none;
    f.state.work_counter = kOutputBudget - 43;
    draw_image(f.state, f.context(), args, none);
    EXPECT_TRUE(none.empty());
    f.state.work_counter = kOutputBudget - 44;
    draw_image(f.state, f.context(), args, none);
    EXPECT_EQ(none.size(), 3u);
}

TEST(CanvasDrawing, PutImageData) {
    struct Case {
        std::string pixels;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {R"({"b64":"AAAAAAAAAAA=","w":2,"h":1})", true},
        {R"({"b64":"AAAAAAAAAAAAAAAA","w":2,"h":1})", true},  // extra bytes
        {R"({"b64":"AAAAAAAAAA==","w":2,"h":1})", false},     // 7 bytes for 8
        {R"({"b64":"AAAA","w":8193,"h":1})", false},
        {R"({"b64":"AAAA","w":0,"h":1})", false},
        {R"({"b64":"AAAA"})", false},
        {R"("AAAA")", false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.run(R"([["c","scale",3],["s","globalAlpha",0.5]])");
        DrawRecords& out = f.run("[[\"c\",\"putImageData\"," + c.pixels + ",4,5,0,0,1,1]]");
        ASSERT_EQ(out.size(), c.drawn ? 1u : 0u) << c.pixels;
        if (!c.drawn) continue;
        EXPECT_EQ(out[0].kind, RecordKind::Pixels);
        EXPECT_EQ(out[0].pixels_width, 2u);
        EXPECT_EQ(out[0].dx, 4);
        EXPECT_EQ(out[0].dy, 5);
        EXPECT_EQ(out[0].global_alpha, 1);  // not from the drawing state
        EXPECT_EQ(out[0].transform, (std::array<float, 6>{1, 0, 0, 1, 0, 0}));
    }
}

}  // namespace
}  // namespace canvas
