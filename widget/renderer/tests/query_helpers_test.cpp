/*
 * Calls the helpers behind the queries directly: finding the element at a point, resolving canvas
 * fonts, reading styles and SVG geometry, and small parsing and JSON functions. Tests that need
 * elements lay out a page with load(), and the layer test then adds layers by hand on top of it.
 * The font tests put a scripted client behind the channel and tell cached from repeated requests
 * by counting what it was asked. Tables whose cases need a fresh renderer run SetUp() again for
 * each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vireolay/string_id/string_table.h"
#include "widget/glue/tests/fakes.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/queries.h"
#include "widget/renderer/query_helpers.h"
#include "widget/renderer/tests/query_fixture.h"

namespace renderer {
namespace {

using testing::QueryFixture;
using testing::to_text;

// Two boxes on top of each other at the top left (5 first in the document,
// so 3 paints over it), a box below them, and a free area beside.
constexpr std::string_view kStacked = R"(
    {"op":"el","id":9,"tag":"style"},{"op":"ins","id":9,"parent":1000},
    {"op":"css","id":9,"text":"body{margin:0} .a{position:absolute;left:0;top:0;width:50px;height:50px}"},
    {"op":"el","id":5,"tag":"div","attrs":[["class","a"]]},{"op":"ins","id":5,"parent":1000},
    {"op":"el","id":3,"tag":"div","attrs":[["class","a"]]},{"op":"ins","id":3,"parent":1000},
    {"op":"el","id":7,"tag":"div","attrs":[["style","position:absolute;left:0;top:60px;width:40px;height:20px"]]},
    {"op":"ins","id":7,"parent":1000})";

using HitTest = QueryFixture;

// Passing no layers leaves the laid-out document to decide. Before load() there is none and the
// answer is 0, which stands for no element.
TEST_F(HitTest, TheDocumentAnswersWithoutLayers) {
    EXPECT_EQ(element_at_point(*r, nullptr, 10, 10), 0) << "no document";
    load(kStacked);
    // Node 5 has the larger id but comes first in the document, so paint order decides and not the
    // id.
    EXPECT_EQ(element_at_point(*r, nullptr, 10, 10), 3);
    Rect rect;
    // The rectangle is optional: callers that want just the id pass null, others get the box of
    // the element that was hit.
    EXPECT_EQ(element_at_point(*r, &rect, 10, 70), 7);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 60);
    EXPECT_EQ(rect.width, 40);
    EXPECT_EQ(rect.height, 20);
}

// The point (20,20) is inside both boxes. An element with none is skipped and what lies behind it
// is tried, down to the body, 1000. The property is inherited, so "unset" acts like "inherit" and
// keeps the none of the outer box, while "initial" goes back to auto and makes the inner box a
// target again.
TEST_F(HitTest, PointerEventsNoneIsPassedThrough) {
    const struct {
        const char* name;
        const char* outer;  // style of the outer box (node 1)
        const char* inner;  // style of the inner box (node 2)
        int64_t hit;
    } cases[] = {
        {"plain", "", "", 2},
        {"inner none", "", "pointer-events:none", 1},
        {"both none", "pointer-events:none", "pointer-events:none", 1000},
        {"inherited", "pointer-events:none", "pointer-events:inherit", 1000},
        {"unset", "pointer-events:none", "pointer-events:unset", 1000},
        {"auto under none", "pointer-events:none", "pointer-events:auto", 2},
        {"initial under none", "pointer-events:none", "pointer-events:initial", 2},
    };
    for (const auto& c : cases) {
        // Starts over with a new renderer, so that the nodes of the previous case, which have the
        // same ids, are gone.
        SetUp();
        load(std::string(
                 R"({"op":"el","id":1,"tag":"div","attrs":[["style","width:100px;height:100px;)") +
             c.outer + R"("]]},{"op":"ins","id":1,"parent":1000},
             {"op":"el","id":2,"tag":"div","attrs":[["style","width:50px;height:50px;)" +
             c.inner + R"("]]},{"op":"ins","id":2,"parent":1})");
        EXPECT_EQ(element_at_point(*r, nullptr, 20, 20), c.hit) << c.name;
    }
}

// The answer of the document at (10,10) is 3, so a 5 can only come from a layer. Cases that expect
// 3 with no other layer present show that a skipped layer lets the document answer.
TEST_F(HitTest, LayersAreTestedTopmostFirst) {
    install_query_services(*services);  // the compositor's transforms from the layer tree
    // A short form of a layer for the table; the loop below turns it into a real layers::Layer.
    struct Layer {
        int64_t id;
        // Becomes the paint index. The higher one is on top, and with equal ones the larger id
        // wins.
        uint32_t key;
        std::optional<layers::LayerSample> placed;  // none: the layer has no sample
        std::optional<layers::Rect> clip{};
    };
    // A default sample is visible and leaves the layer where it is.
    const layers::LayerSample identity;
    // A fully transparent layer takes no hits, so the one under it is found.
    layers::LayerSample hidden;
    hidden.opacity = 0;
    layers::LayerSample flat;  // no height left: determinant 0
    flat.d = 0;
    // Moves the layer 200 to the right. Its 0 to 50 is then seen at 200 to 250: the point 210 maps
    // back to 10 and hits, while the point 10 maps to -190 and misses.
    layers::LayerSample moved;
    moved.e = 200;
    // Clips are x, y, width and height: {20, 0, 30, 50} covers x 20 to 50 and leaves out the point
    // at 10, while {0, 0, 30, 50} includes it.
    const struct {
        const char* name;
        std::vector<Layer> layers;
        double x;
        int64_t hit;
    } cases[] = {
        {"equal keys: larger id first", {{3, 1, identity}, {5, 1, identity}}, 10, 5},
        {"higher key first", {{5, 1, identity}, {3, 2, identity}}, 10, 3},
        {"key beats id", {{5, 2, identity}, {3, 1, identity}}, 10, 5},
        {"outside its clip",
         {{5, 2, identity, layers::Rect{20, 0, 30, 50}}, {3, 1, identity}},
         10,
         3},
        {"inside its clip",
         {{5, 2, identity, layers::Rect{0, 0, 30, 50}}, {3, 1, identity}},
         10,
         5},
        {"clip passes to the document", {{5, 2, identity, layers::Rect{20, 0, 30, 50}}}, 10, 3},
        {"opacity 0", {{5, 2, hidden}, {3, 1, identity}}, 10, 3},
        {"scale 0 on one axis", {{5, 2, flat}, {3, 1, identity}}, 10, 3},
        {"no sample", {{5, 2, std::nullopt}}, 10, 3},
        {"moved layer", {{5, 2, moved}}, 210, 5},
        {"moved away from the point", {{5, 2, moved}}, 10, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        // Repeated because the SetUp() above starts the fixture over, and the transforms are read
        // through these services.
        install_query_services(*services);
        load(kStacked);
        for (const Layer& l : c.layers) {
            layers::Layer layer;
            layer.paint_index = l.key;
            // The rectangle counts only with this flag set, so both are filled from the same
            // optional.
            layer.has_clip = l.clip.has_value() ? 1 : 0;
            if (l.clip) layer.clip_rect = *l.clip;
            // In the layer's own coordinates, before the sample's transform: the same area as the
            // stacked boxes.
            layer.rect = layers::Rect{0, 0, 50, 50};
            // Without a sample the layer has no known place on the screen and is passed over.
            if (l.placed) layer.samples.push_back(*l.placed);
            // The key is the node id, which is what a hit on the layer returns.
            r->layer_page.tree.layers[l.id] = layer;
        }
        EXPECT_EQ(element_at_point(*r, nullptr, c.x, 10), c.hit) << c.name;
    }
}

// Adds the client that QueryFixture leaves out, since resolving a font has to ask one.
struct CanvasFonts : QueryFixture {
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();
    void SetUp() override {
        QueryFixture::SetUp();
        r->channel = std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
    }
};

TEST_F(CanvasFonts, CachedByTheirExactText) {
    // The last two numbers are the em heights, and 0 means that the client gives none. Ascent 8
    // and descent 2 add up to the font size of 10, so the em heights worked out from them are 8
    // and 2 again.
    client->metrics = remote::FontFaceMetrics{8, 2, 12, 5, 6, 0, 0};
    const auto [handle, metrics] = resolve_canvas_font(*r, "bold 10px serif");
    EXPECT_NE(handle, 0u);
    ASSERT_EQ(client->font_requests.size(), 1u);
    EXPECT_EQ(client->font_requests[0].family, "serif");
    EXPECT_EQ(client->font_requests[0].size, 10);
    EXPECT_EQ(client->font_requests[0].weight, 700u);
    EXPECT_EQ(client->font_requests[0].features, "");
    EXPECT_EQ(metrics.ascent, 8);
    EXPECT_EQ(metrics.em_ascent, 8) << "em heights split from ascent and descent";
    EXPECT_EQ(metrics.em_descent, 2);
    const auto again = resolve_canvas_font(*r, "bold 10px serif");
    EXPECT_EQ(again.first, handle);
    EXPECT_EQ(again.second.em_ascent, 8);
    EXPECT_EQ(client->font_requests.size(), 1u) << "the second use is cached";
    // The text is not normalized: a second space makes a new entry and a new request, although the
    // font is the same.
    EXPECT_NE(resolve_canvas_font(*r, "bold  10px serif").first, handle)
        << "another text, another font";
    EXPECT_EQ(client->font_requests.size(), 2u);
    // Gives both handles back to the client and drops the entries. An entry left behind would hand
    // out a handle that is already released.
    release_canvas_fonts(*r);
    EXPECT_EQ(client->released.size(), 2u);
    resolve_canvas_font(*r, "bold 10px serif");
    EXPECT_EQ(client->font_requests.size(), 3u) << "released fonts are asked for again";
}

// With a resolver set, the fonts are cached in its link instead of in the renderer. The request
// still reaches the same client.
TEST_F(CanvasFonts, AnInstalledResolverTakesOver) {
    glue::testing::Log log;
    // Kept in a variable so that the test can look into its cache below.
    auto link =
        std::make_shared<glue::RendererLink>(std::make_shared<glue::testing::FakePort>(log));
    r->font_resolver = std::make_unique<glue::CanvasFontResolver>(link);
    const auto [handle, metrics] = resolve_canvas_font(*r, "10px serif");
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(metrics.ascent, 10);
    EXPECT_EQ(client->font_requests.size(), 1u);
    EXPECT_TRUE(r->queries.font_cache.empty()) << "the renderer's own cache is not used";
    EXPECT_EQ(link->font_cache.size(), 1u);
    EXPECT_EQ(resolve_canvas_font(*r, "10px serif").first, handle);
    EXPECT_EQ(client->font_requests.size(), 1u);
}

// A refusal gives handle 0 and zero metrics and is not stored. Otherwise a font refused once would
// stay refused even if the client could provide it later.
TEST_F(CanvasFonts, RefusedFontsAreAskedForEachTime) {
    client->answer_id = 0;
    for (int i = 0; i < 2; ++i) {
        const auto [handle, metrics] = resolve_canvas_font(*r, "12px sans-serif");
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(metrics.ascent, 0);
    }
    EXPECT_EQ(client->font_requests.size(), 2u);
    EXPECT_TRUE(r->queries.font_cache.empty());
}

using Styles = QueryFixture;

TEST_F(Styles, CustomPropertiesFromTheElementOrItsAncestors) {
    // The "json" delimiter is needed because the calc() value ends in a parenthesis followed by a
    // quote, which would close a plain raw string.
    load(
        R"json({"op":"el","id":1,"tag":"div","attrs":[["style","--gap: 4px ;--pair:1px   2px;--ratio:1/2;--fn:calc( 1px + 2px )"]]},
            {"op":"ins","id":1,"parent":1000},
            {"op":"el","id":2,"tag":"p","attrs":[["style","--own:red"]]},{"op":"ins","id":2,"parent":1})json");
    // Values are trimmed and runs of spaces become one, but none are added: "1/2" stays as it is.
    // Inheritance goes downward only, so node 2 sees --gap while node 1 does not see --own. A
    // missing name and an unknown node both give an empty string.
    const struct {
        int64_t id;
        const char* name;
        const char* value;
    } cases[] = {
        {1, "--gap", "4px"},      {2, "--gap", "4px"},   {2, "--own", "red"},  {1, "--own", ""},
        {1, "--pair", "1px 2px"}, {1, "--ratio", "1/2"}, {2, "--missing", ""}, {77, "--gap", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(custom_property_value(*r, c.id, c.name), c.value) << c.id << " " << c.name;
    // Only the start is compared, which leaves the spacing inside calc() open.
    EXPECT_EQ(custom_property_value(*r, 1, "--fn").substr(0, 5), "calc(");
    // Asking for a name must not add it to the table, or queries for made-up names would make it
    // grow.
    const uint32_t size = vireolay::string_id::size(*r->layout.names);
    EXPECT_EQ(custom_property_value(*r, 1, "--never-declared-anywhere"), "");
    EXPECT_EQ(vireolay::string_id::size(*r->layout.names), size) << "an asked name is not interned";
}

TEST_F(Styles, ComputedStyleObjectOfALaidOutElement) {
    EXPECT_EQ(to_text(computed_style_object(*r, 1, "", {})), "{}") << "no document";
    load(R"({"op":"el","id":9,"tag":"style"},{"op":"ins","id":9,"parent":1000},
            {"op":"css","id":9,"text":"#b::before{content:'x';display:block;width:7px;height:3px}"},
            {"op":"el","id":1,"tag":"div","attrs":[["id","b"],["style","width:30px;height:20px;padding:2px;color:red"]]},
            {"op":"ins","id":1,"parent":1000})");
    // The empty string selects the element itself, and the last argument carries animated values,
    // none here.
    const json::JsonValue style = computed_style_object(*r, 1, "", {});
    ASSERT_TRUE(style.is_object());
    ASSERT_NE(style.get("width"), nullptr);
    EXPECT_EQ(style.get("width")->as_string(), "30px");
    EXPECT_EQ(style.get("padding-top")->as_string(), "2px");
    EXPECT_EQ(style.get("color")->as_string(), "rgb(255, 0, 0)");
    // The pseudo-element has a box of its own, so its width is 7px and not the 30px of its
    // element.
    const json::JsonValue before = computed_style_object(*r, 1, "::before", {});
    ASSERT_NE(before.get("width"), nullptr);
    EXPECT_EQ(before.get("width")->as_string(), "7px");
    // The animated value takes the place of the style's own and is computed like it, so the answer
    // is a matrix and not the text that was passed in.
    const json::JsonValue animated = computed_style_object(*r, 1, "", {{"transform", "scale(2)"}});
    EXPECT_EQ(animated.get("transform")->as_string(), "matrix(2, 0, 0, 2, 0, 0)");
    EXPECT_EQ(to_text(computed_style_object(*r, 77, "", {})), "{}")
        << "a node without a layout element";
}

using Svg = QueryFixture;

TEST_F(Svg, ShapeGeometry) {
    load(
        R"({"op":"el","id":1,"tag":"svg","attrs":[["width","100"],["height","100"]]},{"op":"ins","id":1,"parent":1000},
            {"op":"el","id":2,"tag":"path","attrs":[["d","M0 0 L30 40"]]},{"op":"ins","id":2,"parent":1},
            {"op":"el","id":3,"tag":"rect","attrs":[["width","0"],["height","10"]]},{"op":"ins","id":3,"parent":1},
            {"op":"el","id":4,"tag":"circle","attrs":[["cx","50"],["cy","50"],["r","10"]]},{"op":"ins","id":4,"parent":1})");
    // Having a shape takes more than being an SVG element: the rect without width and the svg
    // container have none.
    EXPECT_TRUE(has_svg_shape(*r, 2));
    EXPECT_FALSE(has_svg_shape(*r, 3)) << "a rect of width 0";
    EXPECT_FALSE(has_svg_shape(*r, 1));
    EXPECT_FALSE(has_svg_shape(*r, 77));
    // A negative position asks for the total length: sqrt(30 x 30 + 40 x 40) = 50.
    EXPECT_NEAR(svg_path_measure(*r, 2, -1).length, 50, 1e-3);
    // A position from 0 up asks for a point instead and leaves the length at 0. 25 of 50 is half
    // way along the line.
    const PathMeasure half = svg_path_measure(*r, 2, 25);
    EXPECT_EQ(half.length, 0);
    EXPECT_NEAR(half.x, 15, 1e-3);
    EXPECT_NEAR(half.y, 20, 1e-3);
    const PathMeasure none = svg_path_measure(*r, 3, 5);
    EXPECT_EQ(none.length + none.x + none.y, 0);
    // A radius of 10 around (50,50) spans 40 to 60 on both axes.
    const std::optional<Bounds> box = svg_shape_bbox(*r, 4);
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(box->min_x, 40, 0.05);
    EXPECT_NEAR(box->max_x, 60, 0.05);
    EXPECT_NEAR(box->min_y, 40, 0.05);
    EXPECT_NEAR(box->max_y, 60, 0.05);
    EXPECT_FALSE(svg_shape_bbox(*r, 3).has_value());
}

// Reads the number after the first "min-width:" and ignores units and later ones. A keyword
// without a number gives 0, and no keyword gives NaN, which keeps the two apart.
TEST(MediaMinWidth, TheNumberAfterTheKeyword) {
    // The text with a zero byte needs its length of 16 given, or the view would end at that byte.
    // Reading stops there, so the value is 1. The literal is split because "\02" would be read as
    // a single character.
    const struct {
        std::string_view text;
        double value;
    } cases[] = {
        {"(min-width:   320px)", 320},
        {"screen and (min-width: 1.5e2px)", 150},
        {"(min-width: -4)", -4},
        {"(max-width: 10px) and (min-width:7px) and (min-width:9px)", 7},
        {std::string_view("(min-width: 1\0"
                          "2)",
                          16),
         1},
        {"(min-width:", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(media_min_width(c.text), c.value) << c.text;
    // NaN is not equal to itself, so these cannot be rows of the table above.
    EXPECT_TRUE(std::isnan(media_min_width("(max-width: 30px)")));
    EXPECT_TRUE(std::isnan(media_min_width("min-widt")));
}

TEST(QueryJson, RectanglesAndArrays) {
    // right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
    EXPECT_EQ(to_text(rect_to_json(Rect{1, 2, 3, 4})),
              R"({"x":1,"y":2,"width":3,"height":4,"top":2,"left":1,"right":4,"bottom":6})");
    // Starts as an object on purpose: the first push turns it into an array.
    json::JsonValue v = json::JsonValue::make_object();
    push_int(v, 7);
    push(v, json::JsonValue::make_bool(true));
    EXPECT_EQ(to_text(v), "[7,true]");
    const double a = monotonic_ms();
    // Equal is allowed, as two calls can fall on the same tick of the clock.
    EXPECT_GE(monotonic_ms(), a);
}

}  // namespace
}  // namespace renderer
