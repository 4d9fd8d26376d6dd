/*
 * Drives focus, selection and resize reports through a renderer with the layout, input and report
 * services installed. Each test starts from the kFields page, sends JSON batches through
 * handle_message or clicks through dispatch_input, and then reads the focused field or searches
 * the reply text. Layout is part of this path: a batch is laid out before its reply returns, which
 * is why removed fields and new sizes show up straight after ops().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/renderer/focus.h"
#include "widget/renderer/input.h"
#include "widget/renderer/layout_driving.h"
#include "widget/renderer/report_services.h"
#include "widget/renderer/tests/fixture.h"
#include "widget/renderer/tests/scripted_renderer.h"

namespace renderer {
namespace {

using testing::texts;

// A page with a text input (#10, 0..200 x 0..30), a textarea (#11, below
// it) and a paragraph (#12) under the body (#1).
constexpr std::string_view kFields = R"([
    {"op":"el","id":1,"adopt":"body"},
    {"op":"el","id":2,"tag":"style"},{"op":"ins","id":2,"parent":1},
    {"op":"css","id":2,"text":"body{margin:0} input,textarea,p{display:block;margin:0;border:0;padding:0;width:200px;height:30px;font-size:14px}"},
    {"op":"el","id":10,"tag":"input","attrs":[["type","text"],["maxlength","12abc"],["placeholder","Name"]]},{"op":"ins","id":10,"parent":1},
    {"op":"el","id":11,"tag":"textarea"},{"op":"ins","id":11,"parent":1},
    {"op":"prop","id":11,"name":"value","value":"notes"},
    {"op":"el","id":12,"tag":"p"},{"op":"ins","id":12,"parent":1},
    {"op":"text","id":14,"data":"plain"},{"op":"ins","id":14,"parent":12}
])";

struct Focus : testing::ScriptedRenderer {
    void SetUp() override {
        // The services go in before start() and the first batch, so the page is already laid out
        // when a test begins.
        install_layout_services(*services);
        install_input_services(*services);
        install_report_services(*services);
        start();
        ops(kFields);
    }
    std::string send(std::string_view message) {
        std::optional<json::JsonValue> v = json::parse(message);
        EXPECT_TRUE(v.has_value()) << message;
        if (!v) return {};
        return texts(r->handle_message(*v));
    }
    std::string ops(std::string_view batch) {
        return send(R"({"type":"ops","ops":)" + std::string(batch) + "}");
    }
    // args is pasted in as raw JSON, so it has to be a valid array, and method must need no
    // escaping.
    std::string call(int64_t id, std::string_view method, std::string_view args = "[]") {
        return ops(R"([{"op":"call","id":)" + std::to_string(id) + R"(,"method":")" +
                   std::string(method) + R"(","args":)" + std::string(args) + "}]");
    }
    // A mouse click at the point.
    void click(double x, double y) {
        // Phase 0 and then phase 2 at the same point make up the click, with no move between them.
        // The replies to both are dropped.
        for (uint32_t phase : {0u, 2u}) {
            remote::PointerInput in;
            in.phase = phase;
            in.x = x;
            in.y = y;
            in.pointer_id = 1;
            in.primary = 1;
            in.mouse = 1;
            glue::Outgoing out;
            r->dispatch_input(in, out);
        }
    }
    // A reference to the live field: a test that compares versions has to copy the old one before
    // it acts again.
    const FocusedField& field() const { return r->focus.field; }
};

// The walk goes up from the given node and looks at six nodes at most, the start included. From 35
// it visits 35, 34, 33, 32, 31 and 30 and finds the textarea; from 36 it stops at 31. The answer 0
// means no editable target.
TEST_F(Focus, OnlyEnabledTextLikeFieldsConnectedToTheDocumentAreEditable) {
    ops(R"([{"op":"el","id":20,"tag":"input","attrs":[["type"," Email "]]},{"op":"ins","id":20,"parent":1},
            {"op":"el","id":21,"tag":"input","attrs":[["type","password"]]},{"op":"ins","id":21,"parent":1},
            {"op":"el","id":22,"tag":"input","attrs":[["disabled",""]]},{"op":"ins","id":22,"parent":1},
            {"op":"el","id":23,"tag":"input"},
            {"op":"el","id":30,"tag":"textarea"},{"op":"ins","id":30,"parent":1},
            {"op":"el","id":31,"tag":"span"},{"op":"ins","id":31,"parent":30},
            {"op":"el","id":32,"tag":"span"},{"op":"ins","id":32,"parent":31},
            {"op":"el","id":33,"tag":"span"},{"op":"ins","id":33,"parent":32},
            {"op":"el","id":34,"tag":"span"},{"op":"ins","id":34,"parent":33},
            {"op":"el","id":35,"tag":"span"},{"op":"ins","id":35,"parent":34},
            {"op":"el","id":36,"tag":"span"},{"op":"ins","id":36,"parent":35},
            {"op":"el","id":40,"tag":"label"},{"op":"ins","id":40,"parent":1},
            {"op":"el","id":41,"tag":"span"},{"op":"ins","id":41,"parent":40}])");
    const struct {
        uint64_t node;
        uint64_t expected;
        const char* why;
    } cases[] = {
        {10, 10, "a text input"},
        {20, 20, "the type is trimmed and lower-cased"},
        {21, 0, "a password field"},
        {22, 0, "a disabled field"},
        {23, 0, "a detached field"},
        {35, 30, "the textarea is the sixth node of the walk"},
        {36, 0, "the textarea is the seventh"},
        {41, 0, "a span in a label"},
        {999, 0, "no such node"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editable_target_at(r->shadow, c.node), c.expected) << c.why;
}

TEST_F(Focus, AClickMovesTheFocusAndTheLayoutHidesTheFieldsText) {
    // The three blocks are 30 high and stacked from the top, so y 15 hits the input, 45 the
    // textarea and 75 the paragraph.
    click(50, 15);
    EXPECT_EQ(field().node, 10u);
    EXPECT_EQ(field().input_type, "text");
    // The attribute is "12abc": the leading digits count and the rest is ignored.
    EXPECT_EQ(field().max_length, 12);
    EXPECT_EQ(field().placeholder, "Name");
    EXPECT_FLOAT_EQ(field().box[2], 200);
    EXPECT_FLOAT_EQ(field().font_size, 14);
    ASSERT_TRUE(r->layout.state.document);
    EXPECT_NE(r->layout.state.document->source.find("color:transparent"), std::string::npos)
        << r->layout.state.document->source;
    const uint64_t version = field().version;

    click(50, 45);
    EXPECT_EQ(field().node, 11u);
    EXPECT_TRUE(field().is_textarea);
    EXPECT_EQ(field().value, "notes");
    EXPECT_EQ(field().input_type, "");
    EXPECT_GT(field().version, version);

    click(50, 75);
    EXPECT_EQ(field().node, 0u) << "a click outside every field blurs";
    ASSERT_TRUE(r->layout.state.document);
    EXPECT_EQ(r->layout.state.document->source.find("color:transparent"), std::string::npos);
}

TEST_F(Focus, AFieldTakesTheAlignmentOfItsLines) {
    const struct {
        const char* align;
        int32_t expected;  // 1 center, 2 right, 0 otherwise
    } cases[] = {
        {"center", 1},        {"-webkit-center", 1}, {"right", 2},
        {"-webkit-right", 2}, {"-webkit-left", 0},   {"start", 0},
    };
    for (const auto& c : cases) {
        // Replaces the whole text of the style element, so the base rules have to be repeated with
        // each alignment.
        ops(std::string(
                R"([{"op":"css","id":2,"text":"body{margin:0} input,textarea,p{display:block;margin:0;border:0;padding:0;width:200px;height:30px;font-size:14px} input{text-align:)") +
            c.align + R"(}"}])");
        // The click on the paragraph blurs first, so the next one focuses the input afresh and
        // reads the new alignment.
        click(50, 75);
        click(50, 15);
        EXPECT_EQ(field().node, 10u) << c.align;
        EXPECT_EQ(field().text_align, c.expected) << c.align;
    }
}

TEST_F(Focus, FocusAndBlurCallsFollowTheInputWindow) {
    // A focus call from the page counts only shortly after user input, and there has been none
    // yet.
    call(10, "focus");
    EXPECT_EQ(field().node, 0u) << "no input yet";
    // This click lands on the paragraph: it focuses nothing but opens the window for the call 500
    // ms later.
    click(50, 75);
    clock_ms += 500;
    call(10, "focus");
    EXPECT_EQ(field().node, 10u);
    const uint64_t version = field().version;
    call(10, "focus");
    EXPECT_EQ(field().version, version + 1) << "focusing the focused field only bumps the version";
    call(11, "blur");
    EXPECT_EQ(field().node, 10u) << "blur of another node";
    call(10, "blur");
    EXPECT_EQ(field().node, 0u);
    // With the 500 ms above, the click is now 2500 ms old and the window has closed.
    clock_ms += 2000;
    call(11, "focus");
    EXPECT_EQ(field().node, 0u) << "two seconds after the input";
}

TEST_F(Focus, SelectionCallsClampToTheValueInUtf16Units) {
    click(50, 15);
    ASSERT_EQ(field().node, 10u);
    // Offsets are clamped to 0 and the length, and an end before the start is raised to it: on
    // "abc", [5,2] becomes 3 and then 3. A missing or non-numeric end also gives the start. The
    // emoji is four UTF-8 bytes but two UTF-16 units, so select covers 0 to 2.
    const struct {
        const char* value;
        const char* method;
        const char* args;
        int32_t start, end;
    } cases[] = {
        {"abc", "setSelectionRange", "[5,2]", 3, 3},
        {"abd", "setSelectionRange", "[1]", 1, 1},
        {"abe", "setSelectionRange", "[-4,\"x\"]", 0, 0},
        {"abf", "setSelectionRange", "[1e99,2]", 3, 3},
        {"\xF0\x9F\x98\x80", "select", "[]", 0, 2},
    };
    for (const auto& c : cases) {
        // The value differs in each case, because setting an equal one would leave the old
        // selection in place.
        ops(std::string(R"([{"op":"prop","id":10,"name":"value","value":")") + c.value + "\"}]");
        EXPECT_EQ(field().value, c.value);
        EXPECT_EQ(field().selection_start, -1) << "a new value drops the selection";
        call(10, c.method, c.args);
        EXPECT_EQ(field().selection_start, c.start) << c.method << c.args;
        EXPECT_EQ(field().selection_end, c.end) << c.method << c.args;
    }
    const uint64_t version = field().version;
    // The surrogate pair is the same emoji that the last case wrote as raw UTF-8, so the parsed
    // value is equal and both version and selection stay.
    ops(R"([{"op":"prop","id":10,"name":"value","value":"\uD83D\uDE00"}])");
    EXPECT_EQ(field().version, version) << "the same value changes nothing";
    EXPECT_EQ(field().selection_end, 2);
}

TEST_F(Focus, ARemovedFieldLosesTheFocusAtTheNextLayout) {
    click(50, 15);
    ASSERT_EQ(field().node, 10u);
    // Nothing blurs the field explicitly; the layout run by this batch finds it gone.
    ops(R"([{"op":"rm","id":10}])");
    EXPECT_EQ(field().node, 0u);
    EXPECT_EQ(r->marker_node_id, 0);
}

TEST_F(Focus, AReleaseOverNothingClicksNoNode) {
    // The html, head and body may hold id 0: a release outside every box
    // must not count as inside the down target.
    EXPECT_FALSE(r->shadow.is_descendant_of(0, 10));
    // A node is not its own descendant, so a release on the down target itself needs a separate
    // test for equality.
    EXPECT_FALSE(r->shadow.is_descendant_of(10, 10));
    EXPECT_TRUE(r->shadow.is_descendant_of(1, 10));
}

TEST_F(Focus, ObservedNodesGetResizeEntriesUntilUnobserved) {
    // Observing reports the current size in the reply to the same call, without waiting for a
    // change.
    std::string out = call(12, "observeResize");
    EXPECT_NE(out.find(R"({"type":"resize","entries":[{"id":12,"width":200,"height":30}]})"),
              std::string::npos)
        << out;
    out = ops(R"([{"op":"style","id":12,"name":"height","value":"40px"}])");
    EXPECT_NE(out.find(R"({"id":12,"width":200,"height":40})"), std::string::npos) << out;
    call(12, "unobserveResize");
    out = ops(R"([{"op":"style","id":12,"name":"height","value":"50px"}])");
    // Looks for the bare word, so even a resize message without entries would fail here.
    EXPECT_EQ(out.find("resize"), std::string::npos) << out;
}

}  // namespace
}  // namespace renderer
