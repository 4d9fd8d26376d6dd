// Input, focus, cursor and element methods through the renderer that the
// serve loop makes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "widget/glue/tests/fakes.h"
#include "vireolay/string_id/string_table.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/renderer.h"
#include "widget/renderer/tests/client.h"

namespace renderer::testing {
namespace {

// The renderer as the serve loop makes it (the real builder behind the
// glue's factory), a fake runtime port with a scripted client that answers
// the layout's font and width requests, and readers of what reached the
// client and the widget engine.

struct LiveRenderer : ::testing::Test {
    glue::testing::Log log;
    std::shared_ptr<glue::testing::FakePort> port = std::make_shared<glue::testing::FakePort>(log);
    std::unique_ptr<glue::HostMessageSink> sink;
    std::shared_ptr<document::ScriptedClient> fonts = std::make_shared<document::ScriptedClient>();
    ScriptedClient client;
    // The texts handed to the widget engine, in order.
    std::shared_ptr<std::vector<std::string>> engine = std::make_shared<std::vector<std::string>>();
    uint64_t next_frame = 1;

    void SetUp() override {
        port->answer = [f = fonts](const std::string& bytes) { return f->request(bytes); };
        glue::RendererFactory factory([] { return 2000.0; },
                                      make_builder(std::make_shared<Services>()));
        sink = factory.create(nullptr, "light", 300, port);
        sink->set_handles([e = engine](std::string_view text) { e->emplace_back(text); },
                          [](std::string_view, std::string_view) {});
        sink->request_ready();
        port->deliver(glue::testing::open_control(1.0));
    }

    // One operation batch of the widget.
    void ops(std::string_view list) {
        sink->host_message(std::string(R"({"type":"ops","ops":)") + std::string(list) + "}");
    }
    void message(std::string_view text) { sink->host_message(text); }

    // A frame tick that runs the frame and sends it whole; its records.
    std::vector<document::DisplayRecord> frame() {
        port->binaries.clear();
        port->deliver(glue::testing::tick(1, 2, next_frame++));
        std::vector<document::DisplayRecord> records;
        for (const std::string& b : port->binaries) {
            const auto kind = static_cast<uint8_t>(b[0]);
            if (kind == remote::kFrameKind || kind == remote::kDeltaFrameKind) {
                drawn = client.draw(b);
                records = drawn.records;
            }
        }
        return records;
    }
    // The last frame the client drew, header included.
    Drawn drawn;

    // The controls of a kind (0xFF and the kind byte) sent to the client.
    std::vector<std::string> controls(uint8_t kind) {
        std::vector<std::string> out;
        for (const std::string& b : port->binaries)
            if (b.size() >= 2 && static_cast<uint8_t>(b[0]) == 0xFF &&
                static_cast<uint8_t>(b[1]) == kind)
                out.push_back(b);
        return out;
    }

    // The engine texts since the last call that contain `needle`.
    std::vector<std::string> engine_texts_with(std::string_view needle) {
        std::vector<std::string> out;
        for (const std::string& t : *engine)
            if (t.find(needle) != std::string::npos) out.push_back(t);
        return out;
    }

    // The first fill of the colour (r, g, b) in the records, or nothing.
    static std::optional<document::DisplayRecord> fill_of(
        const std::vector<document::DisplayRecord>& records, uint8_t red, uint8_t green,
        uint8_t blue) {
        for (const document::DisplayRecord& d : records)
            if (d.kind == document::DisplayRecordKind::FillRect && d.color.r == red &&
                d.color.g == green && d.color.b == blue)
                return d;
        return std::nullopt;
    }
};

using glue::testing::hover;
using glue::testing::pointer;

// Two stacked blocks: #a (red) 50 px high, #b (blue) below it.
constexpr std::string_view kStacked = R"([
    {"op":"el","id":1,"adopt":"body"},
    {"op":"el","id":2,"tag":"style"},{"op":"ins","id":2,"parent":1},
    {"op":"css","id":2,"text":"body{margin:0} div{width:100px;height:50px} #a{background:rgb(255,0,0)} #a:hover{height:100px} #a:active{height:150px} #b{background:rgb(0,0,255)}"},
    {"op":"el","id":3,"tag":"div","attrs":[["id","a"]]},{"op":"ins","id":3,"parent":1},
    {"op":"el","id":4,"tag":"div","attrs":[["id","b"]]},{"op":"ins","id":4,"parent":1}
])";

TEST_F(LiveRenderer, AStateRuleThatChangesAHeightMovesTheNextBoxes) {
    ops(kStacked);
    std::vector<document::DisplayRecord> before = frame();
    ASSERT_TRUE(fill_of(before, 0, 0, 255)) << "the page was not drawn";
    EXPECT_FLOAT_EQ(fill_of(before, 0, 0, 255)->rect.y, 50);

    port->deliver(hover(0, 20, 20));
    std::vector<document::DisplayRecord> hovered = frame();
    ASSERT_TRUE(fill_of(hovered, 255, 0, 0) && fill_of(hovered, 0, 0, 255));
    EXPECT_FLOAT_EQ(fill_of(hovered, 255, 0, 0)->rect.height, 100);
    EXPECT_FLOAT_EQ(fill_of(hovered, 0, 0, 255)->rect.y, 100);

    port->deliver(pointer(0, 20, 20, 1));
    EXPECT_FLOAT_EQ(fill_of(frame(), 0, 0, 255)->rect.y, 150) << "a press applies :active";
    port->deliver(pointer(2, 20, 20, 1));
    EXPECT_FLOAT_EQ(fill_of(frame(), 0, 0, 255)->rect.y, 100) << "the release takes it off";

    port->deliver(hover(1, 0, 0));
    EXPECT_FLOAT_EQ(fill_of(frame(), 0, 0, 255)->rect.y, 50)
        << "leaving the widget takes :hover off";
    EXPECT_TRUE(port->errors().empty());
}

TEST_F(LiveRenderer, APressHandedToTheBubbleLosesItsActiveState) {
    // Under touch emulation a left mouse press is a touch: a vertical drag
    // goes to the bubble, and :active must not outlive the press.
    message(R"({"type":"arbitrate","bubble":true,"touch":true})");
    ops(kStacked);
    frame();
    port->deliver(pointer(0, 20, 20, 1));
    EXPECT_FLOAT_EQ(fill_of(frame(), 0, 0, 255)->rect.y, 150);
    port->deliver(pointer(1, 20, 90, 1));
    EXPECT_LT(fill_of(frame(), 0, 0, 255)->rect.y, 150);
}

TEST_F(LiveRenderer, ADragOverSelectableTextDrawsTheHighlightAndSendsTheText) {
    ops(R"([{"op":"el","id":1,"adopt":"body"},
            {"op":"el","id":2,"tag":"style"},{"op":"ins","id":2,"parent":1},
            {"op":"css","id":2,"text":"body{margin:0} p{margin:0;user-select:text}"},
            {"op":"el","id":3,"tag":"p"},{"op":"ins","id":3,"parent":1},
            {"op":"text","id":4,"data":"Hello world"},{"op":"ins","id":4,"parent":3}])");
    std::vector<document::DisplayRecord> plain = frame();
    EXPECT_FALSE(fill_of(plain, 51, 144, 236)) << "nothing is selected yet";
    port->deliver(pointer(0, 0, 5, 1));
    port->deliver(pointer(1, 5, 5, 1));
    port->deliver(pointer(1, 250, 5, 1));
    port->deliver(pointer(2, 250, 5, 1));
    bool text_sent = false;
    for (const std::string& b : port->binaries)
        if (static_cast<uint8_t>(b[0]) == 68 && b.find("Hello world") != std::string::npos)
            text_sent = true;
    EXPECT_TRUE(text_sent) << "the selected text did not reach the client";
    std::vector<document::DisplayRecord> selected = frame();
    const std::optional<document::DisplayRecord> highlight = fill_of(selected, 51, 144, 236);
    ASSERT_TRUE(highlight) << "no highlight";
    EXPECT_EQ(highlight->color.a, 77);
    EXPECT_FLOAT_EQ(highlight->rect.x, 0);
    EXPECT_GT(highlight->rect.width, 0);
    // The highlight comes right before the text it covers.
    for (size_t i = 0; i + 1 < selected.size(); ++i) {
        if (selected[i].kind == document::DisplayRecordKind::FillRect &&
            selected[i].color.b == 236) {
            EXPECT_EQ(selected[i + 1].kind, document::DisplayRecordKind::Text);
        }
    }
    port->deliver(pointer(0, 0, 5, 1));
    EXPECT_FALSE(fill_of(frame(), 51, 144, 236)) << "a new press clears the selection";
}

// A block styled for the pointing hand only while hovered, a plain text
// below it and an input below that.
constexpr std::string_view kLinkPage = R"([
    {"op":"el","id":1,"adopt":"body"},
    {"op":"el","id":2,"tag":"style"},{"op":"ins","id":2,"parent":1},
    {"op":"css","id":2,"text":"body{margin:0} div,p,input{display:block;margin:0;border:0;padding:0;width:100px;height:30px} div:hover{cursor:pointer}"},
    {"op":"el","id":3,"tag":"div"},{"op":"ins","id":3,"parent":1},
    {"op":"text","id":4,"data":"link"},{"op":"ins","id":4,"parent":3},
    {"op":"el","id":5,"tag":"p"},{"op":"ins","id":5,"parent":1},
    {"op":"text","id":6,"data":"text"},{"op":"ins","id":6,"parent":5},
    {"op":"el","id":7,"tag":"input"},{"op":"ins","id":7,"parent":1}
])";

// The cursor texts of the 0xFF 0x44 controls sent since the last frame.
std::vector<std::string> cursor_texts(const std::vector<std::string>& controls) {
    std::vector<std::string> texts;
    for (const std::string& c : controls) texts.push_back(c.size() >= 14 ? c.substr(14) : "?");
    return texts;
}

TEST_F(LiveRenderer, AHoverRuleForThePointingHandSendsTheCursorControl) {
    ops(kLinkPage);
    frame();
    port->binaries.clear();
    port->deliver(hover(0, 20, 15));
    EXPECT_EQ(cursor_texts(controls(0x44)), std::vector<std::string>{"pointer"});
    port->binaries.clear();
    port->deliver(hover(0, 30, 15));
    EXPECT_TRUE(controls(0x44).empty()) << "moving within the block sends nothing more";
    port->deliver(pointer(0, 30, 15, 1));
    const std::vector<std::string> pressed = controls(0x44);
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(port->errors().empty());
}

TEST_F(LiveRenderer, AClickOnAFieldReportsItToTheClient) {
    ops(kLinkPage);
    frame();
    port->binaries.clear();
    port->deliver(pointer(0, 20, 75, 1));
    port->deliver(pointer(2, 20, 75, 1));
    bool reported = false;
    for (const std::string& b : port->binaries)
        if (b.find(R"({"type":"field","node":7,)") != std::string::npos) reported = true;
    EXPECT_TRUE(reported) << "the focused field did not reach the client";
    port->binaries.clear();
    port->deliver(pointer(0, 20, 45, 1));
    port->deliver(pointer(2, 20, 45, 1));
    reported = false;
    for (const std::string& b : port->binaries)
        if (b.find(R"({"type":"field","node":0,)") != std::string::npos) reported = true;
    EXPECT_TRUE(reported) << "the blur did not reach the client";
}

// A page taller than the widget may grow (600 px): the header tells the
// client the whole laid-out height, and the frame carries what lies below
// the layout viewport too, decorations and text alike.
TEST_F(LiveRenderer, APageTallerThanTheViewportIsPaintedToItsLaidOutHeight) {
    ops(R"([{"op":"el","id":1,"adopt":"body"},
            {"op":"el","id":2,"tag":"style"},{"op":"ins","id":2,"parent":1},
            {"op":"css","id":2,"text":"body{margin:0} #top{height:700px} #low{width:100px;height:50px;background:rgb(0,128,0);border:4px solid rgb(200,0,0)}"},
            {"op":"el","id":3,"tag":"div","attrs":[["id","top"]]},{"op":"ins","id":3,"parent":1},
            {"op":"el","id":4,"tag":"div","attrs":[["id","low"]]},{"op":"ins","id":4,"parent":1},
            {"op":"text","id":5,"data":"below"},{"op":"ins","id":5,"parent":4}])");
    const std::vector<document::DisplayRecord> records = frame();
    ASSERT_EQ(engine_texts_with("\"innerHeight\":600").size(), 1u)
        << "the layout viewport stops at 600 px";
    EXPECT_EQ(drawn.header.content_height, 758u);
    const std::optional<document::DisplayRecord> background = fill_of(records, 0, 128, 0);
    ASSERT_TRUE(background) << "the background below the viewport is lost";
    EXPECT_FLOAT_EQ(background->rect.y, 700);
    bool border = false, text = false;
    for (const document::DisplayRecord& d : records) {
        border = border || (d.kind == document::DisplayRecordKind::StrokeRoundRect &&
                            d.color.r == 200 && d.rect.y > 700);
        text = text || (d.kind == document::DisplayRecordKind::Text && d.rect.y > 700);
    }
    EXPECT_TRUE(border) << "the border below the viewport is lost";
    EXPECT_TRUE(text) << "the text below the viewport is lost";
}

// A script that adds an element elsewhere on the page changes the layout
// document in place: the hovered block keeps its :hover rule.
TEST_F(LiveRenderer, AnElementAddedElsewhereLeavesTheHoverStateInPlace) {
    ops(R"([{"op":"el","id":1,"adopt":"body"},
            {"op":"el","id":2,"tag":"style"},{"op":"ins","id":2,"parent":1},
            {"op":"css","id":2,"text":"body{margin:0} div{width:100px;height:50px} #a{background:rgb(255,0,0)} #a:hover{background:rgb(0,255,0)} #b{background:rgb(0,0,255)}"},
            {"op":"el","id":3,"tag":"div","attrs":[["id","a"]]},{"op":"ins","id":3,"parent":1},
            {"op":"el","id":4,"tag":"div","attrs":[["id","b"]]},{"op":"ins","id":4,"parent":1}])");
    frame();
    port->deliver(hover(0, 20, 20));
    ASSERT_TRUE(fill_of(frame(), 0, 255, 0)) << "the hover rule does not apply";
    ops(R"([{"op":"el","id":5,"tag":"span"},{"op":"ins","id":5,"parent":4},
            {"op":"text","id":6,"data":"new"},{"op":"ins","id":6,"parent":5}])");
    const std::vector<document::DisplayRecord> after = frame();
    EXPECT_TRUE(fill_of(after, 0, 255, 0)) << "the hovered block lost its :hover rule";
    EXPECT_FALSE(fill_of(after, 255, 0, 0));
    bool text = false;
    for (const document::DisplayRecord& d : after)
        text = text || d.kind == document::DisplayRecordKind::Text;
    EXPECT_TRUE(text) << "the new element is not drawn";
    EXPECT_TRUE(port->errors().empty());
}

// A new layout document drops what the animation step read off the old
// one's elements.
TEST_F(LiveRenderer, ANewDocumentDropsTheAnimationAnswersOfTheOldOne) {
    ops(R"([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"div","attrs":[["style","height:10vh;transition:opacity 1s"]]},
            {"op":"ins","id":2,"parent":1}])");
    frame();
    Renderer& r = dynamic_cast<Renderer&>(*sink->shared()->glue.renderer);
    std::set<uint64_t> old_stamps;
    for (const AnimatedElementCacheEntry& e : r.anim_step.cache.entries)
        old_stamps.insert(e.document_stamp);
    ASSERT_FALSE(old_stamps.empty());
    const uint64_t built = r.layout.state.documents_built;
    port->deliver(glue::testing::width_input(320));  // viewport units: a new document
    frame();
    ASSERT_GT(r.layout.state.documents_built, built);
    for (const AnimatedElementCacheEntry& e : r.anim_step.cache.entries)
        EXPECT_FALSE(old_stamps.contains(e.document_stamp))
            << "an answer of the old document is kept";
}

// The texts of the text records, each followed by a space.
std::string drawn_text(const std::vector<document::DisplayRecord>& records) {
    std::string out;
    for (const document::DisplayRecord& d : records)
        if (d.kind == document::DisplayRecordKind::Text) out += d.text + " ";
    return out;
}

bool drawn_dimmed(const std::vector<document::DisplayRecord>& records) {
    for (const document::DisplayRecord& d : records)
        if (d.kind == document::DisplayRecordKind::PushTransform &&
            std::fabs(d.opacity - 0.85f) < 0.001f)
            return true;
    return false;
}

// A widget that the host stops is drawn stopped: the badge with the reason
// over the page, the page dimmed when the stop was fatal; it keeps being
// drawn so, whatever the widget sends afterwards.
struct StoppedWidget : LiveRenderer {
    void stop_with(std::string_view frozen, std::string_view badge, bool dimmed) {
        ops(R"([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"p"},{"op":"ins","id":2,"parent":1},
                {"op":"text","id":3,"data":"Alive"},{"op":"ins","id":3,"parent":2}])");
        const std::vector<document::DisplayRecord> before = frame();
        ASSERT_EQ(drawn_text(before), "Alive ");
        EXPECT_FALSE(drawn_dimmed(before));
        message(frozen);
        const std::vector<document::DisplayRecord> stopped = frame();
        EXPECT_NE(drawn_text(stopped).find("Alive"), std::string::npos)
            << "the page is still drawn";
        EXPECT_NE(drawn_text(stopped).find(badge), std::string::npos) << drawn_text(stopped);
        EXPECT_EQ(drawn_dimmed(stopped), dimmed);
        ops(R"([{"op":"el","id":4,"tag":"p"},{"op":"ins","id":4,"parent":1},
                {"op":"text","id":5,"data":"Changed"},{"op":"ins","id":5,"parent":4}])");
        EXPECT_EQ(drawn_text(frame()).find("Changed"), std::string::npos)
            << "a stopped widget changed its page";
        EXPECT_TRUE(port->errors().empty());
    }
};

TEST_F(StoppedWidget, AFatalStopDimsThePageUnderTheBadge) {
    stop_with(R"({"type":"frozen","reason":"Halted","fatal":true})", "Halted", true);
}

TEST_F(StoppedWidget, APauseShowsTheBadgeOverThePageAsItWas) {
    stop_with(R"({"type":"frozen","reason":"Paused <now>","fatal":false})", "Paused <now>", false);
}

}  // namespace
}  // namespace renderer::testing
