/*
 * Builds small documents from HTML through the StyleTest fixture and checks what the attributes,
 * images, titles, bases and links in them lead to. Results are read at three points: the pending
 * declarations on an element, its computed style, and the calls the container receives. The
 * callbacks for captions and base URLs write to a variable at file level, which the fixture's
 * constructor empties, so a test sees just its own calls.
 */
#include "vireolay/html_tag/html_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "vireolay/computed/tests/fixture.h"
#include "vireolay/css_parser/values.h"

namespace vireolay::testing_support {
namespace {

// Captions and base URLs that set-up tells the container.
struct Told {
    std::vector<std::string> captions;
    std::vector<std::string> base_urls;  // "(none)" for a base without href
};
// Shared state rather than a fixture member, because the callbacks below are lambdas without
// captures and ignore their void* argument.
Told told;

class HtmlTagTest : public StyleTest {
  protected:
    // GoogleTest builds a new fixture object for each test, so clearing here keeps one test's
    // captions out of the next. The table can be passed by address because it is static and
    // outlives the container.
    HtmlTagTest() {
        told = Told{};
        container.ops = &kTellingOps;
    }
    // Starts from a copy of the StyleTest table and replaces two entries, so the other callbacks
    // still behave as in the base fixture.
    static constexpr DocumentContainerOps kTellingOps = [] {
        DocumentContainerOps ops = StyleTest::kOps;
        ops.set_caption = [](void*, std::string_view caption) {
            told.captions.emplace_back(caption);
        };
        ops.set_base_url = [](void*, const std::string* url) {
            told.base_urls.push_back(url ? *url : "(none)");
        };
        return ops;
    }();

    // The element's presentational declarations as "property:value", joined
    // by "|"; a value given as tokens is written back to text.
    std::string presentational(const Document& d, ElementId id) {
        std::string out;
        // Declarations are written in stored order, so an expected text fixes their order as well
        // as their values. For the first font case that is color, font-family, font-size, though
        // the markup has size first.
        for (const PendingDeclaration& p : d.at(id).pending_declarations) {
            if (!out.empty()) out += '|';
            out += *string_id::resolve(*names, p.property);
            out += ':';
            if (const auto* text = std::get_if<std::string>(&p.value)) {
                out += *text;
            } else {
                out += css_parser::serialize_component_values(
                    std::get<std::vector<ComponentValue>>(p.value), -1, false);
            }
            if (p.uses_container) out += '*';
        }
        return out;
    }
};

TEST_F(HtmlTagTest, PresentationalAttributesBecomeDeclarations) {
    struct Case {
        const char* html;
        const char* expected;  // "*" marks a value parsed with the container
    };
    // Zero is not treated alike everywhere: a table drops width=0 but keeps height=0, a td drops
    // height=0 while a tr keeps it, and an img keeps width=0. An SVG font-size made of digits and
    // points gets px appended, so 14 gives 14px, while 12pt and 1e2 stay as written.
    const Case cases[] = {
        {"<font id=t size=5 color=red face=serif>x</font>",
         "color:red*|font-family:serif|font-size:x-large"},
        {"<font id=t size=+1>x</font>", "font-size:large"},
        {"<font id=t size=-2>x</font>", "font-size:x-small"},
        {"<font id=t size=3>x</font>", "font-size:medium"},
        {"<font id=t size=7>x</font>", "font-size:xx-large"},
        {"<font id=t size=+9>x</font>", "font-size:xx-large"},
        {"<font id=t size=0>x</font>", "font-size:x-small"},
        {"<font id=t size=abc>x</font>", "font-size:x-small"},
        {"<font id=t size=+abc>x</font>", "font-size:medium"},
        {"<table id=t border=1 cellpadding=4></table>", "border-width:1px"},
        {"<table id=t border></table>", "border-width:1px"},
        {"<table id=t border=-3></table>", "border-width:1px"},
        {"<table id=t border=0></table>", "border-width:0px"},
        {"<table id=t cellspacing=2></table>", "border-spacing:2px"},
        {"<table id=t cellspacing=-1></table>", ""},
        {"<table id=t cellspacing=x></table>", ""},
        {"<table id=t width=0 height=0></table>", "height:0px"},
        {"<table id=t width=50% bgcolor=red></table>", "width:50%|background-color:red*"},
        {"<img id=t width=10 height=20>", "width:10px|height:20px"},
        {"<img id=t width=50% height=abc>", "width:50%"},
        {"<img id=t width=0>", "width:0px"},
        {"<table><tr><td id=t height=0 width=7.5 align=right valign=top "
         "bgcolor=blue>x</td></tr></table>",
         "width:7.5px|background-color:blue*|text-align:-webkit-right|vertical-align:top"},
        {"<table><tr id=t height=0 align=left valign=middle bgcolor=red><td>x</td></tr></table>",
         "height:0px|text-align:-webkit-left|vertical-align:middle|background-color:red*"},
        // left, right and center (or middle) align block-level boxes too.
        {"<div id=t align=center>x</div>", "text-align:-webkit-center"},
        {"<div id=t align=MIDDLE>x</div>", "text-align:-webkit-center"},
        {"<p id=t align=Right>x</p>", "text-align:-webkit-right"},
        {"<table><tr><th id=t align=center>x</th></tr></table>", "text-align:-webkit-center"},
        {"<div id=t align=start>x</div>", "text-align:start"},
        // A heading's aligns its lines only.
        {"<h1 id=t align=center>x</h1>", "text-align:center"},
        {"<h2 id=t align=Middle>x</h2>", "text-align:center"},
        {"<h6 id=t align=right>x</h6>", "text-align:right"},
        {"<section id=t align=center>x</section>", ""},
        {"<p id=t align=justify>x</p>", "text-align:justify"},
        {"<span id=t align=center>x</span>", ""},
        {"<body id=t bgcolor=red text=#123 link=blue>x</body>",
         "background-color:red*|color:#123*"},
        {"<svg id=t font-size=14 width=100 height=''></svg>", "font-size:14px*|width:100px"},
        {"<svg id=t font-size=12.5 font-family=serif></svg>",
         "font-family:serif*|font-size:12.5px*"},
        {"<svg id=t font-size=12pt font-weight=bold></svg>", "font-weight:bold*|font-size:12pt*"},
        {"<svg id=t font-size=1e2></svg>", "font-size:1e2*"},
        {"<svg id=t font-size=.></svg>", "font-size:.px*"},
        {"<svg id=t font-size=''></svg>", ""},
        {"<svg><g><text id=t font-family=serif>x</text></g></svg>", "font-family:serif*"},
        {"<svg><textPath id=t font-style=italic>x</textPath></svg>", "font-style:italic*"},
        {"<svg><rect id=t font-style=italic /></svg>", ""},
        {"<text id=t font-size=14>x</text>", ""},
    };
    for (const Case& c : cases) {
        const Document d = create(c.html);
        EXPECT_EQ(presentational(d, by_id(d, "t")), c.expected) << c.html;
    }
}

// An unsigned size is used as it is and a signed one is added to 3, then the result is held within
// the keyword range: +1 gives 4, large; -2 gives 1, x-small; +9 gives 12, cut to xx-large. Text
// without digits counts as 0, so abc ends at x-small while +abc stays at 3, medium.
TEST_F(HtmlTagTest, FontSizeKeywords) {
    const std::pair<const char*, const char*> cases[] = {
        {"3", "medium"},    {"+1", "large"},    {"-2", "x-small"},  {"7", "xx-large"},
        {"+9", "xx-large"}, {"abc", "x-small"}, {"+abc", "medium"}, {"", "x-small"},
        {"2", "small"},     {"-9", "x-small"},  {"4", "large"},     {"99999999999", "xx-large"},
        {" 5", "x-large"}};
    for (const auto& [size, keyword] : cases)
        EXPECT_EQ(html_tag::font_size_keyword(size), keyword) << size;
}

// The quoted value holds a bracket and a semicolon. Pasted into url(...) text it would end the URL
// and add a second declaration, so the test wants the whole string back as the URL.
TEST_F(HtmlTagTest, CellBackgroundIsOneUrlAndNeverCssText) {
    const Document d = create(
        "<table><tr><td id=c background=\"x) ; color: red\">x</td><td id=n "
        "background=a.png>y</td></tr></table>");
    const ElementStyle& cell = style(d, "c");
    ASSERT_EQ(cell.background_image.size(), 1u);
    EXPECT_EQ(cell.background_image[0].kind, 1);
    EXPECT_EQ(cell.background_image[0].url, "x) ; color: red");
    // The neighbouring cell has a plain background and serves as the reference: a red taken from
    // the attribute would make the two differ.
    EXPECT_EQ(cell.color, style(d, "n").color);
    ASSERT_EQ(style(d, "n").background_image.size(), 1u);
    EXPECT_EQ(style(d, "n").background_image[0].url, "a.png");
}

TEST_F(HtmlTagTest, PresentationalDeclarationsRankBetweenMasterAndAuthorSheets) {
    struct Case {
        const char* master;
        const char* author;
        uint32_t expected_align;
    };
    const Document plain = create("<div id=d>x</div>");
    const Document centred = create("<div id=d align=center>x</div>");
    // The expected text_align numbers are read from small reference documents, so the test does
    // not depend on how the keywords are encoded.
    const uint32_t center = style(centred, "d").text_align;
    const uint32_t right_align =
        style(create("<div id=d style=text-align:right>x</div>"), "d").text_align;
    ASSERT_NE(center, style(plain, "d").text_align);
    // The attribute beats a normal master rule but loses to an important one and to a normal
    // author rule.
    const Case cases[] = {
        {"div{text-align:right}", "", center},
        {"div{text-align:right !important}", "", right_align},
        {"", "div{text-align:right}", right_align},
    };
    for (const Case& c : cases) {
        const std::string html =
            std::string("<style>") + c.author + "</style><div id=d align=center>x</div>";
        const Document d = create(html, c.master);
        EXPECT_EQ(style(d, "d").text_align, c.expected_align) << c.master << " / " << c.author;
    }
    // An author rule for font-family overrides an SVG font attribute.
    const Document svg = create(
        "<style>text{font-family:monospace}</style><svg><text id=t "
        "font-family=serif>x</text></svg>");
    EXPECT_EQ(style(svg, "t").font_family, "monospace");
}

TEST_F(HtmlTagTest, ComputedValuesOfPresentationalAttributes) {
    // The master sheet gives the table a border style, since CSS computes the width of a border
    // without a style to 0, which would hide the 3px from border=3.
    const Document d = create(
        "<font id=f size=5 color=red>x</font><table id=t border=3 "
        "cellspacing=4><tr><td>x</td></tr></table>"
        "<img id=i width=10 height=20>",
        "table{border-style:solid}");
    EXPECT_EQ(style(d, "f").color, rgb(255, 0, 0));
    EXPECT_FLOAT_EQ(style(d, "f").font_size.value, 24.0f);
    EXPECT_FLOAT_EQ(style(d, "t").border_top_width.value, 3.0f);
    EXPECT_FLOAT_EQ(style(d, "t").border_spacing_x.value, 4.0f);
    EXPECT_FLOAT_EQ(style(d, "i").width.value, 10.0f);
    EXPECT_FLOAT_EQ(style(d, "i").height.value, 20.0f);
}

// An img without src still carries an ImageSource, with an empty URL, and a canvas records its src
// in the same way.
TEST_F(HtmlTagTest, ImagesRecordTheirSource) {
    const Document d = create("<img id=a src=pic.png><img id=b><canvas id=c src=x></canvas>");
    for (const auto& [id, url] :
         {std::pair{"a", "pic.png"}, std::pair{"b", ""}, std::pair{"c", "x"}}) {
        const auto* source = std::get_if<ImageSource>(&d.at(by_id(d, id)).kind_state);
        ASSERT_NE(source, nullptr) << id;
        EXPECT_EQ(source->url, url) << id;
    }
}

TEST_F(HtmlTagTest, ContainerHearsOfBaseTitleAndLinks) {
    // The sheet has to be registered before create, since the first link is loaded while the
    // document is built.
    served.sheets["a.css"] = "p{color:red}";
    const Document d = create(
        "<head><title>Hi\n there</title><base href=/b/><base><link rel=stylesheet href=a.css>"
        "<link id=l1 rel=stylesheet href=missing.css><link id=l2 rel=StyleSheet href=a.css>"
        "<link id=l3 rel=stylesheet></head><p id=p>x</p>");
    EXPECT_EQ(told.captions, std::vector<std::string>{"Hi\n there"});
    EXPECT_EQ(told.base_urls, (std::vector<std::string>{"/b/", "(none)"}));
    // The first link, whose sheet was served, is absent here. The container is handed the other
    // three: one whose sheet is missing, one whose rel differs in case, and one without href.
    EXPECT_EQ(served.links,
              (std::vector<uint32_t>{by_id(d, "l1"), by_id(d, "l2"), by_id(d, "l3")}));
    EXPECT_EQ(style(d, "p").color, rgb(255, 0, 0));
}

TEST_F(HtmlTagTest, GeneratedImagesAreSetUpWithTheirSource) {
    const Document d = create("<style>#h::before{content:url(a.png) 'x'}</style><div id=h>y</div>");
    bool found = false;
    // Generated elements have no id to look up, so the whole list is searched for an image whose
    // parent is a Before element. The parent is tested before it is dereferenced, as an element
    // may lack one.
    for (const Element& e : d.elements) {
        const auto* source = std::get_if<ImageSource>(&e.kind_state);
        if (source == nullptr || !e.parent || d.at(*e.parent).kind != ElementKind::Before) continue;
        EXPECT_EQ(source->url, "a.png");
        found = true;
    }
    // Without the flag the test would pass when no image was generated, because the loop would
    // check nothing.
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vireolay::testing_support
