/*
 * Puts JSON queries to a renderer that holds a small page laid out for real, and compares the
 * answers as text, so the order of members in an answer counts too. ask() hands a parsed query
 * straight to answer_query(), while result_message() sends it as a whole message and picks the
 * result out of what comes back. A scripted client sits behind the renderer's channel: fonts and
 * canvas pixels come from values a test sets on it, and it records the requests that reach it.
 * Tests that need elements call load() first, and change records or sizes on the renderer after
 * that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/queries.h"
#include "widget/renderer/tests/query_fixture.h"

namespace renderer {
namespace {

using json::JsonValue;
using testing::QueryFixture;
using testing::to_text;

// A clipping box (node 1) with a wider child (2) and a custom property, a
// text node (3), a canvas (4), an svg with a path (6) and an empty rect
// (7), and an element that is not in the document (11).
constexpr std::string_view kPage = R"(
    {"op":"el","id":9,"tag":"style"},{"op":"ins","id":9,"parent":1000},
    {"op":"css","id":9,"text":"body{margin:0} #p{position:relative;padding:4px;border:2px solid;width:100px;height:50px;overflow:hidden;--x: 5px}"},
    {"op":"el","id":1,"tag":"div","attrs":[["id","p"]]},{"op":"ins","id":1,"parent":1000},
    {"op":"el","id":2,"tag":"div","attrs":[["style","width:150px;height:10px"]]},{"op":"ins","id":2,"parent":1},
    {"op":"text","id":3,"data":"t"},{"op":"ins","id":3,"parent":1000},
    {"op":"el","id":4,"tag":"canvas","attrs":[["width","20"],["height","10"]]},{"op":"ins","id":4,"parent":1000},
    {"op":"canvas","id":4,"cmds":[]},
    {"op":"el","id":5,"tag":"svg","attrs":[["width","100"],["height","100"]]},{"op":"ins","id":5,"parent":1000},
    {"op":"el","id":6,"tag":"path","attrs":[["d","M0 0 L30 40"]]},{"op":"ins","id":6,"parent":5},
    {"op":"el","id":7,"tag":"rect","attrs":[["width","0"],["height","10"]]},{"op":"ins","id":7,"parent":5},
    {"op":"el","id":11,"tag":"div"})";

// The test and the channel share one client, so setting its pixels, metrics or answer_id in the
// middle of a test changes what the renderer gets from its next request.
struct Queries : QueryFixture {
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();

    void SetUp() override {
        // The base goes first, because the lines below use r and services, which belong to the
        // base fixtures.
        QueryFixture::SetUp();
        install_query_services(*services);
        r->channel = std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
        // Equal to the viewport width that load() lays out for. The viewport query reports it as
        // innerWidth, and the min-width and max-width media queries compare against it.
        r->widget_width = 300;
    }
    // Answers without the message layer: there is no qid, no "result" wrapper and no base64 data
    // in the text. A query that does not parse fails the test but returns an empty string, so the
    // remaining cases of a table still run.
    std::string ask(std::string_view query) {
        const std::optional<JsonValue> q = json::parse(query);
        // Not an ASSERT, which returns without a value and so cannot be used in a function that
        // returns a string.
        EXPECT_TRUE(q.has_value()) << query;
        if (!q) return {};
        return to_text(answer_query(*r, *q));
    }
    // The "result" message of a query message.
    std::string result_message(std::string_view message) {
        const glue::Outgoing out = send(message);
        // Other reports, such as a "size" message, can go out together with the result, so it is
        // searched for by type and not taken by position.
        for (const JsonValue& m : out.messages)
            if (m.get("type") && m.get("type")->as_string() == "result") return to_text(m);
        ADD_FAILURE() << "no result for " << message;
        return {};
    }
};

// Holds bare pointers and owns nothing: the texts must outlive the expect_answers() call that
// reads them.
struct Case {
    const char* query;
    const char* answer;
};

// Asks the cases in order on one renderer. A mismatch prints its query and the rest still run.
void expect_answers(Queries& f, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(f.ask(c.query), c.answer) << c.query;
}

// The target is settled before the name of the query: "nope" with the text node 3 reports the
// element, not the query. Ids are cut toward zero, so 1.9 finds node 1. The id 4294967297 is 2^32
// + 1 and would turn into 1 if it were narrowed to 32 bits, so the error shows that it is not.
// Names match by case, and a q that is no string, or a query that is no object, counts as unknown.
TEST_F(Queries, TargetsAndNames) {
    load(kPage);
    expect_answers(
        *this,
        {
            {R"({"q":"viewport"})", R"({"innerWidth":300,"innerHeight":50,"dpr":1})"},
            {R"({"q":"viewport","id":3})", R"({"error":"no such element"})"},
            {R"({"q":"viewport","id":77})", R"({"error":"no such element"})"},
            {R"({"q":"viewport","id":-5.9})", R"({"error":"no such element"})"},
            {R"({"q":"viewport","id":1.9})", R"({"innerWidth":300,"innerHeight":50,"dpr":1})"},
            {R"({"q":"viewport","id":4294967297})", R"({"error":"no such element"})"},
            {R"({"q":"validity"})", R"({"valid":true,"message":""})"},
            {R"({"q":"nope"})", R"({"error":"unknown query"})"},
            {R"({"q":"Viewport"})", R"({"error":"unknown query"})"},
            {R"({"q":5})", R"({"error":"unknown query"})"},
            {R"({})", R"({"error":"unknown query"})"},
            {R"(7)", R"({"error":"unknown query"})"},
            {R"({"q":"nope","id":3})", R"({"error":"no such element"})"},
        });
}

// Node 11 was created but not inserted. It gets empty answers instead of an error: no style
// members, an empty list of rects, and zeros for its rect and box, with offsetParent 0.
TEST_F(Queries, StylesBoxesAndRectangles) {
    load(kPage);
    // Node 1 is 100 + 2 x 4 padding + 2 x 2 border = 112 wide and 50 + 8 + 4 = 62 high. The client
    // size leaves the border out: 108 x 58. Node 2 starts at 6, but its offset is 4, because it is
    // measured from the inside of the parent's 2 px border. Its --x comes from node 1 by
    // inheritance.
    expect_answers(
        *this,
        {
            {R"({"q":"cs","id":1,"prop":"--x"})", R"("5px")"},
            {R"({"q":"cs","id":2,"prop":"--x"})", R"("5px")"},
            {R"({"q":"cs","id":1,"prop":7})", R"("")"},
            {R"({"q":"cs","id":11,"prop":"--x"})", R"("")"},
            {R"({"q":"cs","id":11})", R"({})"},
            {R"({"q":"cs","prop":"--x"})", R"("")"},
            {R"({"q":"rect","id":1})",
             R"({"x":0,"y":0,"width":112,"height":62,"top":0,"left":0,"right":112,"bottom":62})"},
            {R"({"q":"rect","id":11})",
             R"({"x":0,"y":0,"width":0,"height":0,"top":0,"left":0,"right":0,"bottom":0})"},
            {R"({"q":"rects","id":1})",
             R"([{"x":0,"y":0,"width":112,"height":62,"top":0,"left":0,"right":112,"bottom":62}])"},
            {R"({"q":"rects","id":11})", R"([])"},
            // The child sticks out of the clipping box: 150 wide at x 6, plus
            // the right padding, from the inner border edge at x 2.
            {R"({"q":"box","id":1})",
             R"({"offsetWidth":112,"offsetHeight":62,"offsetTop":0,"offsetLeft":0,"offsetParent":1000,)"
             R"("clientWidth":108,"clientHeight":58,"clientTop":2,"clientLeft":2,"scrollWidth":158,)"
             R"("scrollHeight":58,"scrollTop":0,"scrollLeft":0})"},
            {R"({"q":"box","id":2})",
             R"({"offsetWidth":150,"offsetHeight":10,"offsetTop":4,"offsetLeft":4,"offsetParent":1,)"
             R"("clientWidth":150,"clientHeight":10,"clientTop":0,"clientLeft":0,"scrollWidth":150,)"
             R"("scrollHeight":10,"scrollTop":0,"scrollLeft":0})"},
            {R"({"q":"box","id":11})",
             R"({"offsetWidth":0,"offsetHeight":0,"offsetTop":0,"offsetLeft":0,"offsetParent":0,)"
             R"("clientWidth":0,"clientHeight":0,"clientTop":0,"clientLeft":0,"scrollWidth":0,)"
             R"("scrollHeight":0,"scrollTop":0,"scrollLeft":0})"},
        });
    // Without a prop the answer is an object with the computed properties. Its width is the
    // content width of 100, not the 112 of the rect, and the overflow shorthand shows up under its
    // longhand names.
    const std::optional<JsonValue> q = json::parse(R"({"q":"cs","id":1})");
    const JsonValue style = answer_query(*r, *q);
    // An ASSERT, since the next line follows the pointer.
    ASSERT_NE(style.get("width"), nullptr);
    EXPECT_EQ(style.get("width")->as_string(), "100px");
    EXPECT_EQ(style.get("overflow-x")->as_string(), "hidden");
}

// A transition running on node 1 must show in its computed style, although the style sheet sets no
// transform.
TEST_F(Queries, AnimatedValuesReachTheStyleUnlessStopped) {
    load(kPage);
    animations::TransitionRecord t;
    t.start_time = 0;
    t.duration = 1000;
    // Both ends are the same, so the value does not depend on how far the clock has run. scale(1)
    // still differs from no transform at all: it reads as an identity matrix, not as "none".
    t.from = "scale(1)";
    t.to = "scale(1)";
    r->animations.transitions[1]["transform"] = t;
    const std::optional<JsonValue> q = json::parse(R"({"q":"cs","id":1})");
    EXPECT_EQ(answer_query(*r, *q).get("transform")->as_string(), "matrix(1, 0, 0, 1, 0, 0)");
    // The transition record stays in place; the flag alone makes the same query fall back to the
    // value of the style sheet.
    r->paint_limited = true;
    EXPECT_EQ(answer_query(*r, *q).get("transform")->as_string(), "none")
        << "no animated values when limited";
}

// The path runs from (0,0) to (30,40), so its length is sqrt(900 + 1600) = 50 and the point at 25
// is half way, (15,20). A length below 0 gives the start. The string "5" is not converted and
// gives the start as well, like missing args. The rect of width 0 has no shape to measure, so it
// is refused in the same way as a div.
TEST_F(Queries, SvgGeometry) {
    load(kPage);
    expect_answers(
        *this,
        {
            {R"({"q":"svg","id":6,"method":"getTotalLength"})", "50"},
            {R"({"q":"svg","id":6,"method":"getPointAtLength","args":[25]})", R"({"x":15,"y":20})"},
            {R"({"q":"svg","id":6,"method":"getPointAtLength","args":[-10]})", R"({"x":0,"y":0})"},
            {R"({"q":"svg","id":6,"method":"getPointAtLength","args":["5"]})", R"({"x":0,"y":0})"},
            {R"({"q":"svg","id":6,"method":"getPointAtLength"})", R"({"x":0,"y":0})"},
            {R"({"q":"svg","id":6,"method":"getBBox"})", R"({"x":0,"y":0,"width":30,"height":40})"},
            {R"({"q":"svg","id":6,"method":"getScreenCTM"})", R"({"error":"unsupported"})"},
            {R"({"q":"svg","id":6})", R"({"error":"unsupported"})"},
            {R"({"q":"svg","id":7,"method":"getBBox"})", R"({"error":"unsupported"})"},
            {R"({"q":"svg","id":1,"method":"getBBox"})", R"({"error":"unsupported"})"},
            {R"({"q":"svg","id":11,"method":"getBBox"})", R"({"error":"unsupported"})"},
        });
}

// Records hold seconds and answers hold milliseconds. The tests below fill the records by hand and
// check the conversion, the current time and the order of the list.
TEST_F(Queries, AnimationsOfAnElementAndItsSubtree) {
    load(kPage);
    // The present moment for each currentTime below, already in milliseconds.
    clock_ms = 5000;
    // Asked before there are any records: the answer is an empty list, not an error.
    expect_answers(*this, {
                              {R"({"q":"anims"})", R"({"list":[]})"},
                              {R"({"q":"anims","id":1,"subtree":true})", R"({"list":[]})"},
                          });
    animations::TransitionRecord t;
    t.start_time = 4;
    t.duration = 2;
    t.delay = 0.5;
    t.timing_function.text = "ease";
    r->animations.transitions[1]["opacity"] = t;
    animations::CssAnimationRecord a;
    a.name = "spin";
    a.start_time = 1;
    a.total_paused_time = 0.5;
    a.duration = 3;
    // JSON has no infinity, so this is answered as null.
    a.iteration_count = std::numeric_limits<double>::infinity();
    a.timing_function = "linear";
    a.direction = "alternate";
    a.fill_mode = "both";
    // Copied after the fields are set, so fade shares start, pause and duration with spin and
    // differs in name and count alone.
    animations::CssAnimationRecord b = a;
    b.name = "fade";
    b.iteration_count = 2;
    // The place in this vector becomes the "index" of the answer: spin 0, fade 1.
    r->animations.css_animations[2] = {a, b};
    // A held time replaces the clock: fade reports 250 and paused. The rate of 2 is reported but
    // does not scale the held time.
    animations::AnimationControl held;
    held.hold_time = 0.25;
    held.playback_rate = 2;
    // Controls are found by kind and name, here "animation:fade", so spin on the same element
    // keeps running.
    r->animations.controls[2]["animation:fade"] = held;
    // It started at 4 s, so at 5000 ms the current time is 5000 - 4000 = 1000. The delay of 500 is
    // reported beside it and not taken off.
    const std::string transition =
        R"({"kind":"transition","id":1,"name":"opacity","index":0,"origin":4000,"currentTime":1000,)"
        R"("playbackRate":1,"paused":false,"duration":2000,"delay":500,"iterations":1,"direction":"normal",)"
        R"("fill":"backwards","easing":"ease"})";
    // 5000 - 1000 since the start, less 500 spent paused, is 3500.
    const std::string spin =
        R"({"kind":"animation","id":2,"name":"spin","index":0,"origin":1000,"currentTime":3500,)"
        R"("playbackRate":1,"paused":false,"duration":3000,"delay":0,"direction":"alternate","fill":"both",)"
        R"("easing":"linear","iterations":null})";
    const std::string fade =
        R"({"kind":"animation","id":2,"name":"fade","index":1,"origin":1000,"currentTime":250,)"
        R"("playbackRate":2,"paused":true,"duration":3000,"delay":0,"direction":"alternate","fill":"both",)"
        R"("easing":"linear","iterations":2})";
    // A subtree lists the element's own entries before those of its child. The c_str() pointers
    // belong to temporary strings that live until the end of this whole statement; moving the
    // cases into a named variable would leave them dangling.
    expect_answers(*this,
                   {
                       {R"({"q":"anims","id":1})", (R"({"list":[)" + transition + "]}").c_str()},
                       {R"({"q":"anims","id":1,"subtree":true})",
                        (R"({"list":[)" + transition + "," + spin + "," + fade + "]}").c_str()},
                       {R"({"q":"anims","id":2,"subtree":1})",
                        (R"({"list":[)" + spin + "," + fade + "]}").c_str()},
                   });
}

// Widths are compared with widget_width and not with the 300 that load() laid out for. Both bounds
// include the width itself: 600 matches max-width 600 and min-width 600, but neither 599 nor 601.
// Keywords match in any case.
TEST_F(Queries, MediaQueries) {
    load(kPage);
    r->widget_width = 600;
    const struct {
        const char* text;
        bool dark;
        bool matches;
    } cases[] = {
        {"(PREFERS-COLOR-SCHEME: DARK)", true, true},
        {"(prefers-color-scheme: dark)", false, false},
        {"(prefers-color-scheme: light)", false, true},
        {"(max-width: 600px)", false, true},
        {"(max-width: 599px)", false, false},
        {"(min-width: 600px)", false, true},
        {"(min-width: 601px)", false, false},
        {"(hover: none)", false, true},
        {"(hover: hover)", false, false},
        {"(pointer: fine)", false, false},
        {"(pointer: coarse)", false, true},
        {"print", false, false},
    };
    for (const auto& c : cases) {
        // Set for each case, as the scheme would otherwise carry over from the case before.
        r->shadow.set_color_scheme(c.dark);
        // The text goes into the JSON unescaped, so a case must not contain quotes or backslashes.
        const std::string query = std::string(R"({"q":"matchMedia","query":")") + c.text + "\"}";
        EXPECT_EQ(ask(query), c.matches ? R"({"matches":true})" : R"({"matches":false})") << c.text;
    }
    // A missing query text is no match rather than an error.
    EXPECT_EQ(ask(R"({"q":"matchMedia"})"), R"({"matches":false})");
}

// Without a canvas, the methods that read drawing state still answer with that of a fresh one:
// identity transform, no dashes, no point inside. Others report "no canvas". On the canvas itself
// an unknown or missing method is "unsupported" instead. Its command list is empty, so there is no
// path that (1,1) could be in.
TEST_F(Queries, Canvases) {
    load(kPage);
    expect_answers(
        *this,
        {
            {R"({"q":"canvasCall","id":1,"method":"getTransform"})", "[1,0,0,1,0,0]"},
            {R"({"q":"canvasCall","method":"getLineDash"})", "[]"},
            {R"({"q":"canvasCall","id":1,"method":"isPointInPath","args":[1,1]})", "false"},
            {R"({"q":"canvasCall","id":1,"method":"isPointInStroke"})", "false"},
            {R"({"q":"canvasCall","id":1,"method":"toDataURL"})", R"({"error":"no canvas"})"},
            {R"({"q":"canvasCall","id":1,"method":5})", R"({"error":"no canvas"})"},
            {R"({"q":"canvasCall","id":4,"method":"toDataURL"})",
             R"({"error":"toDataURL unsupported by the vireolay renderer"})"},
            {R"({"q":"canvasCall","id":4,"method":"getTransform"})", "[1,0,0,1,0,0]"},
            {R"({"q":"canvasCall","id":4,"method":"getLineDash"})", "[]"},
            {R"({"q":"canvasCall","id":4,"method":"isPointInPath","args":[1,1]})", "false"},
            {R"({"q":"canvasCall","id":4,"method":"fill"})", R"({"error":"unsupported"})"},
            {R"({"q":"canvasCall","id":4})", R"({"error":"unsupported"})"},
        });
}

TEST_F(Queries, CanvasPixels) {
    load(kPage);
    // Two pixels of four bytes each, enough for the 2 x 1 area asked for below.
    client->pixels = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    EXPECT_EQ(
        result_message(
            R"({"type":"query","qid":"a","query":{"q":"imageData","id":4,"x":1.7,"y":-2,"w":2,"h":1}})"),
        R"({"type":"result","qid":"a","result":{"width":2,"height":1},"binaryBase64":"AQIDBAUGBwg="})");
    ASSERT_EQ(client->pixel_requests.size(), 1u);
    // The request names the canvas by its handle, not by node id, followed by x, y, width and
    // height. The x of 1.7 is cut to 1, and the negative y is passed on unchanged.
    EXPECT_EQ(client->pixel_requests[0],
              (std::array<int32_t, 5>{static_cast<int32_t>(r->shadow.canvases().at(4).handle), 1,
                                      -2, 2, 1}));
    client->pixels.reset();  // the client has none ready: zeros of the right size
    EXPECT_EQ(
        result_message(R"({"type":"query","qid":1,"query":{"q":"imageData","id":4,"w":2,"h":1}})"),
        R"({"type":"result","qid":1,"result":{"width":2,"height":1},"binaryBase64":"AAAAAAAAAAA="})");
    // One pixel makes four zero bytes. The message carries no qid, which is answered as null.
    EXPECT_EQ(
        result_message(R"({"type":"query","query":{"q":"imageData","id":1,"w":1,"h":1}})"),
        R"({"type":"result","qid":null,"result":{"width":1,"height":1},"binaryBase64":"AAAAAA=="})")
        << "no canvas: zeros, no request";
    // The first two queries asked the client; the one for node 1 did not.
    EXPECT_EQ(client->pixel_requests.size(), 2u);
    // A negative width becomes 0. That leaves no bytes, so the answer has no binaryBase64 member.
    EXPECT_EQ(result_message(R"({"type":"query","qid":2,"query":{"q":"imageData","w":-3,"h":2}})"),
              R"({"type":"result","qid":2,"result":{"width":0,"height":2}})");
    // The size is judged by area as well as by side: 4097 is below the 8192 that a single side is
    // cut to in the next query, yet this one is refused.
    EXPECT_EQ(ask(R"({"q":"imageData","w":4097,"h":4096})"), R"({"error":"too large"})");
    // The width is cut to 8192 and the height, not being a number, reads as 0, so the area is 0
    // and passes.
    EXPECT_EQ(ask(R"({"q":"imageData","w":1e300,"h":"x"})"), R"({"width":8192,"height":0})");
    // Even a message without a query gets a result with its qid, so the asker is not left waiting.
    EXPECT_EQ(result_message(R"({"type":"query","qid":3})"),
              R"({"type":"result","qid":3,"result":{"error":"no query"}})");
}

// Measuring text needs no document, so nothing is loaded.
TEST_F(Queries, TextMetrics) {
    client->metrics = remote::FontFaceMetrics{10, 5, 12, 0, 6, 9, 3};
    const std::optional<JsonValue> q = json::parse(R"({"q":"measureText","text":"mWa"})");
    const JsonValue m = answer_query(*r, *q);
    ASSERT_EQ(client->font_requests.size(), 1u);
    // The query names no font, so the default of 10px sans-serif is asked for.
    EXPECT_EQ(client->font_requests[0].family, "sans-serif");
    EXPECT_EQ(client->font_requests[0].size, 10);
    // The client makes m and W 3 px wide and other characters 1 px, so "mWa" is 3 + 3 + 1 = 7.
    const struct {
        const char* key;
        double value;
    } expected[] = {
        {"width", 7},
        {"actualBoundingBoxLeft", 0},
        {"actualBoundingBoxRight", 7},
        {"actualBoundingBoxAscent", 8},  // f32 products: 10 x 0.8f and 5 x 0.6f round to these
        {"actualBoundingBoxDescent", 3},
        {"fontBoundingBoxAscent", 10},
        {"fontBoundingBoxDescent", 5},
        {"emHeightAscent", 9},
        {"emHeightDescent", 3},
        {"hangingBaseline", 8},
        {"alphabeticBaseline", 0},
        {"ideographicBaseline", -5},
    };
    // Must hold before the loop, which indexes both lists together and so checks the order of the
    // members too.
    ASSERT_EQ(m.as_object().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m.as_object()[i].key.view(), expected[i].key);
        EXPECT_EQ(m.as_object()[i].value.as_number(), expected[i].value) << expected[i].key;
    }
    // From here the client refuses fonts. The next query names another font, as the default one is
    // cached by now and would be answered without asking.
    client->answer_id = 0;
    const JsonValue refused =
        answer_query(*r, *json::parse(R"({"q":"measureText","font":"9px x","text":"abc"})"));
    EXPECT_EQ(refused.get("width")->as_number(), 0);
    EXPECT_EQ(refused.get("fontBoundingBoxAscent")->as_number(), 0);
}

// Sizes 1px to 65px give 65 different texts, and all of them fit. The query after that empties the
// whole cache and then adds its own font.
TEST_F(Queries, TheFontCacheIsEmptiedAtSixtyFiveFonts) {
    for (int i = 0; i < 65; ++i)
        answer_query(*r, *json::parse(R"({"q":"measureText","font":")" + std::to_string(i + 1) +
                                      R"(px a"})"));
    EXPECT_EQ(r->queries.font_cache.size(), 65u);
    EXPECT_TRUE(client->released.empty());
    // This text is in the cache from the first round. That it still causes request 66 shows that
    // the cache is emptied before it is searched.
    answer_query(*r, *json::parse(R"({"q":"measureText","font":"1px a"})"));
    EXPECT_EQ(client->released.size(), 65u);
    EXPECT_EQ(r->queries.font_cache.size(), 1u);
    EXPECT_EQ(client->font_requests.size(), 66u) << "the emptied font is asked for again";
}

TEST_F(Queries, TheElementAtAPointAndTheInternalQueries) {
    load(kPage);
    // The child lies at (6, 6) inside the box's border and padding.
    EXPECT_EQ(ask(R"({"q":"elementFromPoint","x":50,"y":10})"), "2");
    // The child covers y 6 to 16, so y 30 is below it but still inside the box.
    EXPECT_EQ(ask(R"({"q":"elementFromPoint","x":50,"y":30})"), "1");
    EXPECT_EQ(ask(R"({"q":"elementFromPoint","x":"a","y":1})"), "1") << "x reads as 0";
    glue::Outgoing out;
    // The internal forms return their answer directly and put only side reports into out. A
    // "result" there would reach a client that did not ask for one.
    EXPECT_EQ(query_element_at(*r, 50, 10, out), std::optional<int64_t>(2));
    run_viewport_query(*r, out);
    for (const JsonValue& m : out.messages) EXPECT_NE(m.get("type")->as_string(), "result");
    // An owed step is settled by the internal query.
    r->set_step_owed(true);
    const int builds = calls.full_builds;
    glue::Outgoing after;
    run_viewport_query(*r, after);
    EXPECT_EQ(calls.full_builds, builds + 1);
    EXPECT_FALSE(r->step_owed());
}

// The member function has no outgoing list to fill, so the reports its query causes are kept in
// pending_reports until the next message is handled.
TEST_F(Queries, ThePressPathKeepsWhatItsQueryReported) {
    load(kPage);
    // The changed width is what makes the query produce a size report.
    r->widget_width = 320;  // not what was last reported
    r->set_step_owed(true);
    const int sends = calls.sends;
    EXPECT_EQ(r->query_element_at(50, 10), 2u);
    EXPECT_FALSE(r->step_owed());
    EXPECT_EQ(calls.sends, sends)
        << "the probe told the client itself: the size would reach it twice";
    size_t sizes = 0;
    for (const JsonValue& m : r->pending_reports)
        sizes += m.get("type")->as_string() == "size" ? 1 : 0;
    EXPECT_EQ(sizes, 1u) << "the size report waits for the next message";
    // Any message would do here; it serves to carry the kept report out.
    const glue::Outgoing next = send(R"({"type":"query","qid":1,"query":{"q":"validity"}})");
    sizes = 0;
    for (const JsonValue& m : next.messages) sizes += m.get("type")->as_string() == "size" ? 1 : 0;
    // Exactly one: the report is neither lost nor sent a second time.
    EXPECT_EQ(sizes, 1u);
}

TEST_F(Queries, SvgTextIsMeasuredThroughTheClient) {
    // Has to be set before load(), which measures the text while laying it out. Without a client
    // the text would have no width.
    r->layout.container.remote =
        r->channel;  // fonts with ascent 10 and descent 4; m and W 3 px, others 1 px
    load(
        R"({"op":"el","id":1,"tag":"svg","attrs":[["width","100"],["height","100"]]},{"op":"ins","id":1,"parent":1000},
            {"op":"el","id":2,"tag":"text","attrs":[["x","10"],["y","20"]]},{"op":"ins","id":2,"parent":1},
            {"op":"text","id":3,"data":"mWab"},{"op":"ins","id":3,"parent":2})");
    // "mWab" is 3 + 3 + 1 + 1 = 8 wide. The y of 20 is the baseline, so the box starts at 20 - 10
    // = 10 and is 10 + 4 = 14 high. Text has an advance but no path, so getTotalLength is refused.
    expect_answers(*this, {
                              {R"({"q":"svg","id":2,"method":"getBBox"})",
                               R"({"x":10,"y":10,"width":8,"height":14})"},
                              {R"({"q":"svg","id":2,"method":"getComputedTextLength"})", "8"},
                              {R"({"q":"svg","id":2,"method":"getTotalLength"})",
                               R"({"error":"unsupported"})"},
                          });
}

}  // namespace
}  // namespace renderer
