/*
 * Checks the HTML text that a tree serialises to. Most tests build a tree from a JSON batch,
 * serialise it and compare the body or search the page; the others call the escaping functions
 * directly or freeze and stop a tree without content. Together they pin down escaping for each
 * context, which nodes and attributes are left out, the depth limit, the frozen page and the
 * repeatability of the output.
 */
#include "widget/shadow/tests/fixture.h"

namespace shadow {
namespace {

using testing::apply;
using testing::FakeRenderer;

// Returns what lies between the opening body tag and the last closing one, so
// "<body><p></p></body>" gives "<p></p>". The opening tag is taken to end at the first '>', so
// attributes on the body must not contain one. The fallback text fails the comparisons made by the
// callers.
std::string body_of(const std::string& html) {
    const size_t tag = html.find("<body");
    const size_t end = html.rfind("</body>");
    if (tag == std::string::npos || end == std::string::npos) return "<no body>";
    const size_t start = html.find('>', tag) + 1;
    return html.substr(start, end - start);
}

// A tree with no nodes still yields the html, head and body elements, with the theme variables on
// the html element.
TEST(ShadowSerialize, EmptyTree) {
    ShadowTree tree;
    const std::string html = tree.serialize_html({});
    EXPECT_TRUE(
        html.starts_with("<!DOCTYPE html><html style=\"--mv-theme-bg-color:#ffffff !important;"));
    EXPECT_TRUE(html.ends_with("\"><head></head><body></body></html>"));
}

// No attribute or text value may open an element, close the one it is in,
// or leave its attribute.
TEST(ShadowSerialize, HostileValuesStayInside) {
    const char* hostile[] = {
        "\"><script>alert(1)</script>",
        "' onmouseover='x",
        "</body><img src=x onerror=alert(1)>",
        "&lt;script&gt;",
        "<!--",
        "]]><svg onload=x>",
        "\" style=\"x",
        "<<>>\"\"&&",
        "</textarea><b>",
        "</style><script>x</script>",
    };
    for (const char* value : hostile) {
        // Each value gets a new tree, so a failure points to that value alone.
        ShadowTree tree;
        FakeRenderer r;
        json::JsonValue ops = json::JsonValue::make_array();
        auto op = [&](std::string_view text) {
            ops.as_array().push_back(testing::parse_json(text));
        };
        op(R"({"op":"el","id":1000,"adopt":"body"})");
        op(R"({"op":"el","id":1,"tag":"div"})");
        op(R"({"op":"ins","id":1,"parent":1000})");
        json::JsonValue attr = testing::parse_json(R"({"op":"attr","id":1,"name":"title"})");
        // Hostile values are inserted into the parsed object and not pasted into the JSON text,
        // where their quotes would break the parsing.
        attr.insert_str("value", value);
        ops.as_array().push_back(std::move(attr));
        json::JsonValue text = testing::parse_json(R"({"op":"text","id":2})");
        text.insert_str("data", value);
        ops.as_array().push_back(std::move(text));
        op(R"({"op":"ins","id":2,"parent":1})");
        op(R"({"op":"el","id":3,"tag":"textarea"})");
        op(R"({"op":"ins","id":3,"parent":1})");
        json::JsonValue prop = testing::parse_json(R"({"op":"prop","id":3,"name":"value"})");
        prop.insert_str("value", value);
        ops.as_array().push_back(std::move(prop));
        // A custom property accepts nearly free text, which makes it a direct way for a value to
        // reach the style attribute.
        json::JsonValue style = testing::parse_json(R"({"op":"style","id":1,"name":"--x"})");
        style.insert_str("value", value);
        ops.as_array().push_back(std::move(style));
        json::JsonValue tag_attrs =
            testing::parse_json(R"({"op":"el","id":4,"tag":"span","attrs":[]})");
        json::JsonValue pair = json::JsonValue::make_array();
        // The value serves as the attribute name as well, so a bad name must not reach the markup
        // either.
        pair.as_array().push_back(json::JsonValue::make_string(value));
        pair.as_array().push_back(json::JsonValue::make_string(value));
        tag_attrs.get("attrs")->as_array().push_back(std::move(pair));
        ops.as_array().push_back(std::move(tag_attrs));
        op(R"({"op":"ins","id":4,"parent":1})");
        OutgoingMessages out;
        RendererServices services = r.services();
        tree.apply_ops_message(ops, services, out);

        const std::string body = body_of(tree.serialize_html({}));
        // Only the markup the serialiser wrote: each value leaves no '<' and
        // no '"' of its own inside an attribute.
        size_t tags = 0;
        // Counting each '<' also catches a stray one that forms no known tag, which the three
        // searches below would miss.
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '<') ++tags;
        }
        EXPECT_EQ(tags, 6u) << value << "\n" << body;  // div, textarea, span and their end tags
        EXPECT_EQ(body.find("<script"), std::string::npos) << value;
        EXPECT_EQ(body.find("<img"), std::string::npos) << value;
        EXPECT_EQ(body.find("<svg"), std::string::npos) << value;
    }
}

TEST(ShadowSerialize, EscapersByContext) {
    std::string a;
    // Attributes are written in double quotes, so '>' and the single quote may stay as they are.
    escape_attribute("\"&<>'", a);
    EXPECT_EQ(a, "&quot;&amp;&lt;>'");
    std::string t;
    // In text the quotes are harmless and stay, while '>' is escaped here, unlike in an attribute.
    escape_text("\"&<>'", t);
    EXPECT_EQ(t, "\"&amp;&lt;&gt;'");
}

TEST(ShadowSerialize, StyleSheetText) {
    struct Case {
        std::string_view css;
        std::string_view out;
    };
    // Inside strings and comments '<' becomes the CSS escape "\3c ", whose trailing space ends the
    // escape so that a following hex digit is not read as part of it. An already escaped '<' gets
    // no second backslash. Outside them a space is put after '<' where a tag could begin, "<!--"
    // is dropped, and "a<=b" stays. In the last case the dark query turns into a width of 999999px
    // and light-dark keeps its first colour.
    const Case cases[] = {
        {"a{content:\"</style><script>\"}", "a{content:\"\\3c /style>\\3c script>\"}"},
        {"</style><script>", "< /style>< script>"},
        {"<!--a-->", "a-->"},
        {"a<=b", "a<=b"},
        {"x{content:'\\<'}", "x{content:'\\3c '}"},
        {"/*</style>*/", "/*\\3c /style>*/"},
        {"@media (prefers-color-scheme: dark){a{color:light-dark(red,blue)}}",
         "@media (min-width:999999px){a{color:red}}"},
    };
    for (const Case& c : cases) {
        ShadowTree tree;
        FakeRenderer r;
        json::JsonValue ops = testing::parse_json(
            R"([{"op":"el","id":1000,"adopt":"body"},{"op":"el","id":1,"tag":"style"},{"op":"ins","id":1,"parent":1000},{"op":"css","id":1}])");
        // Index 3 is the css operation, so the order of the batch above matters.
        ops.as_array()[3].insert_str("text", c.css);
        OutgoingMessages out;
        RendererServices s = r.services();
        tree.apply_ops_message(ops, s, out);
        EXPECT_EQ(body_of(tree.serialize_html({})),
                  "<style data-mwid=\"1\">" + std::string(c.out) + "</style>")
            << c.css;
    }
}

TEST(ShadowSerialize, ElementsAndAttributes) {
    ShadowTree tree;
    FakeRenderer r;
    // The div keeps its first style and its title. The second style, both id attributes and the
    // name with a space are dropped, and data-mwid comes from the node id. The script, the
    // template and the comment produce no output at all.
    apply(
        tree, r,
        R"([{"op":"el","id":1000,"adopt":"body"},{"op":"el","id":1,"tag":"div","attrs":[["style","color:red"],["STYLE","x"],["Data-MWID","9"],
            ["data-vl-id","9"],["a b","x"],["title","t"],["placeholder","p"]]},
        {"op":"ins","id":1,"parent":1000},
        {"op":"el","id":2,"tag":"textarea"},{"op":"ins","id":2,"parent":1},{"op":"prop","id":2,"name":"value","value":"\nline"},
        {"op":"el","id":3,"tag":"script"},{"op":"ins","id":3,"parent":1},
        {"op":"el","id":4,"tag":"template"},{"op":"ins","id":4,"parent":1},
        {"op":"comment","id":5,"data":"c"},{"op":"ins","id":5,"parent":1},
        {"op":"el","id":6,"tag":"br"},{"op":"ins","id":6,"parent":1},
        {"op":"el","id":7,"tag":"br","ns":"svg"},{"op":"ins","id":7,"parent":1},
        {"op":"el","id":8,"tag":"canvas","attrs":[["width","7"],["src","s"],["id","c"]]},{"op":"ins","id":8,"parent":1},
        {"op":"canvas","id":8},
        {"op":"el","id":9,"tag":"canvas","ns":"svg","attrs":[["width","7"]]},{"op":"ins","id":9,"parent":1},
        {"op":"canvas","id":9}])");
    SerializeContext context;
    // With node 1 as the focused field, the expected div has no placeholder and its style ends in
    // color:transparent.
    context.focused_field_id = 1;
    // The textarea gets an extra newline because HTML parsers drop the first one after the tag.
    // The br in the svg namespace gets an end tag, the plain one does not. Canvas 8 swaps its src
    // for number 1 and the size 7x150, where 150 is the default height, and loses its width
    // attribute; canvas 9 is svg, so it gets no such source and keeps its width.
    EXPECT_EQ(body_of(tree.serialize_html(context)),
              "<div data-mwid=\"1\" title=\"t\" style=\"color:red;-vl-anim:1;color:transparent\">"
              "<textarea data-mwid=\"2\">\n\nline</textarea>"
              "<br data-mwid=\"6\"><br data-mwid=\"7\"></br>"
              "<canvas data-mwid=\"8\" src=\"mw-canvas:1/7x150\" id=\"c\"></canvas>"
              "<canvas data-mwid=\"9\" width=\"7\"></canvas></div>");
}

TEST(ShadowSerialize, DepthCut) {
    ShadowTree tree;
    FakeRenderer r;
    // A chain of b elements under the body: the body is at depth 2, so
    // element k is at depth k + 2 and 127 is the first one left out.
    const std::string batch = testing::chain_batch("body", 1000, 130);
    apply(tree, r, batch);
    const std::string html = tree.serialize_html({});
    // Element 126 sits at depth 128, the last one written. It is empty and followed at once by its
    // parent's end tag, which shows that the whole rest of the chain is cut.
    EXPECT_NE(html.find("<b data-mwid=\"126\"></b></b>"), std::string::npos);
    EXPECT_EQ(html.find("data-mwid=\"127\""), std::string::npos);
}

TEST(ShadowSerialize, FrozenPageAndMarking) {
    ShadowTree tree;
    FakeRenderer r;
    RendererServices s = r.services();
    tree.freeze("paused <now>", false, s);
    // The first freeze wins: the second changes neither the message nor the marker.
    tree.freeze("second", true, s);
    std::string html = tree.serialize_html({});
    EXPECT_NE(html.find("<html data-mw-frozen=\"paused\""), std::string::npos);
    EXPECT_NE(html.find(std::string("<style>") + std::string(kBadgeStyle) + "</style></head>"),
              std::string::npos);
    EXPECT_TRUE(html.ends_with(
        "<body><div data-mw-badge=\"paused\">paused &lt;now&gt;</div></body></html>"));
    // A later fatal stop shows the frozen page with the first reason.
    tree.stop_fatal("detail", "Document limit exceeded", s);
    // The stop replaces the marker "paused" with "fatal" but keeps the message of the freeze. The
    // comparison covers the whole page, so the theme variables must be gone from the html element.
    html = tree.serialize_html({});
    EXPECT_EQ(html, std::string("<!DOCTYPE html><html data-mw-frozen=\"fatal\"><head><style>") +
                        std::string(kBadgeStyle) +
                        "</style></head><body><div data-mw-badge=\"fatal\">paused "
                        "&lt;now&gt;</div></body></html>");
    // Pins the length of the style text, so an edit to it has to update this number as well.
    EXPECT_EQ(kBadgeStyle.size(), 235u);
    // Two freezes and a stop clear the pending events just once.
    EXPECT_EQ(r.log, (std::vector<std::string>{"clear"}));
}

TEST(ShadowSerialize, IsAPureFunctionOfTheTree) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":1000,"adopt":"body"},{"op":"el","id":1,"tag":"p","attrs":[["class","a"]]},{"op":"ins","id":1,"parent":1000},
                       {"op":"text","id":2,"data":"x"},{"op":"ins","id":2,"parent":1}])");
    // Serialising must leave nothing behind in the tree that would alter the next result, such as
    // a counter or a cached piece of output.
    EXPECT_EQ(tree.serialize_html({}), tree.serialize_html({}));
}

}  // namespace
}  // namespace shadow
