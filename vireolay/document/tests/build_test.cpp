#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vireolay/document/build.h"
#include "vireolay/document/document.h"

namespace vireolay {
namespace {

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A container that records what the builder asks of it.
struct BuildRecorder {
    std::vector<std::string> admitted;  // "name" or "svg:name"
    std::vector<std::string> limits;
    std::vector<std::string> split;  // texts handed to the splitter
    std::set<std::string> refused;   // names to refuse
    bool use_own_splitter = false;
};

const DocumentContainerOps kOps = {
    [](void* self, std::string& name, bool is_svg, AttributeMap& attributes) {
        auto& r = *static_cast<BuildRecorder*>(self);
        r.admitted.push_back((is_svg ? "svg:" : "") + name);
        if (attributes.count("data-strip")) attributes.erase("data-strip");
        return r.refused.count(name) == 0;
    },
    [](void* self, std::string_view what) {
        static_cast<BuildRecorder*>(self)->limits.emplace_back(what);
    },
    [](void* self, std::string_view text, void* sink_context, TextPieceSink sink) {
        auto& r = *static_cast<BuildRecorder*>(self);
        r.split.emplace_back(text);
        // Splits at every space, giving each its own chunk.
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ' ') {
                if (i > start) sink(sink_context, text.substr(start, i - start), false);
                if (i < text.size()) sink(sink_context, text.substr(i, 1), true);
                start = i + 1;
            }
        }
    },
    nullptr,
    nullptr,
    nullptr,
};

class BuildTest : public testing::Test {
  protected:
    Document create(std::string_view html, const DocumentContainerOps* ops = &kOps) {
        container_ = DocumentContainer{&recorder_, ops};
        PatchOptions options;
        options.names = names_.get();
        options.container = &container_;
        CreationStages stages;
        use_html_parser(stages);
        return Document::create_from_html(html, "", options, stages);
    }

    std::string tag(const Document& d, ElementId id) { return Document::tag_name(d, *names_, id); }

    // The element boxes with the tag, in id order.
    std::vector<ElementId> with_tag(const Document& d, std::string_view name) {
        std::vector<ElementId> out;
        for (ElementId i = 0; i < d.elements.size(); ++i)
            if (d.elements[i].kind <= ElementKind::Style && tag(d, i) == name) out.push_back(i);
        return out;
    }

    // Kind and text of each child, "Text:a" or "Space: ".
    std::vector<std::string> children(const Document& d, ElementId id) {
        std::vector<std::string> out;
        for (ElementId c : d.at(id).children) {
            const Element& e = d.at(c);
            if (e.kind == ElementKind::Text)
                out.push_back("Text:" + e.text);
            else if (e.kind == ElementKind::Space)
                out.push_back("Space:" + e.text);
            else if (e.kind == ElementKind::Comment)
                out.push_back("Comment:" + e.text);
            else
                out.push_back("<" + tag(d, c) + ">");
        }
        return out;
    }

    std::shared_ptr<StringTable> names_ = string_id::new_table();
    BuildRecorder recorder_;
    DocumentContainer container_;
};

using Chunks = std::vector<std::string>;

TEST_F(BuildTest, BuildsTheRootAndItsSubtree) {
    const Document d = create("<!DOCTYPE html><p class=\"a b\" id=x>a b</p><!--c-->");
    ASSERT_TRUE(d.root);
    EXPECT_EQ(tag(d, *d.root), "html");
    EXPECT_EQ(d.mode, 0);
    EXPECT_EQ(d.limit_reached, 0);
    const ElementId p = with_tag(d, "p").at(0);
    EXPECT_EQ(d.at(p).kind, ElementKind::Paragraph);
    EXPECT_EQ(children(d, p), (Chunks{"Text:a", "Space: ", "Text:b"}));
    EXPECT_EQ(d.at(p).attributes.at("id"), "x");
    EXPECT_EQ(d.at(p).classes.size(), 2u);
    const ElementId body = with_tag(d, "body").at(0);
    EXPECT_EQ(children(d, body), (Chunks{"<p>", "Comment:c"}));
    EXPECT_EQ(recorder_.split, (Chunks{"a b"}));
    EXPECT_EQ(recorder_.admitted, (Chunks{"html", "head", "body", "p"}));
}

// Runs of spaces stay whole; every line feed and tab is a piece of its own,
// so that kept white space can break the line after a space and go to the
// tab stops.
TEST_F(BuildTest, WithoutASplitterTextIsCutIntoRuns) {
    DocumentContainerOps ops = kOps;
    ops.split_text = nullptr;
    struct Case {
        const char* html;
        Chunks pieces;
    };
    const Case cases[] = {
        {"<p>ab  cd</p>", {"Text:ab", "Space:  ", "Text:cd"}},
        {"<p>ab \t cd</p>", {"Text:ab", "Space: ", "Space:\t", "Space: ", "Text:cd"}},
        {"<p>ab \ncd</p>", {"Text:ab", "Space: ", "Space:\n", "Text:cd"}},
        {"<p>ab\n\n  cd\t\t</p>",
         {"Text:ab", "Space:\n", "Space:\n", "Space:  ", "Text:cd", "Space:\t", "Space:\t"}},
    };
    for (const Case& c : cases) {
        const Document d = create(c.html, &ops);
        EXPECT_EQ(children(d, with_tag(d, "p").at(0)), c.pieces) << c.html;
    }
}

TEST_F(BuildTest, ScriptTextIsNotSplit) {
    const Document d = create("<script>a b</script>");
    const Element& script = d.at(with_tag(d, "script").at(0));
    EXPECT_EQ(script.kind, ElementKind::Script);
    EXPECT_EQ(script.text, "a b");
    EXPECT_TRUE(recorder_.split.empty());
}

// A sheet is never laid out as words: its text, however many words and
// spaces it holds, is one text element of the style element (a sheet of
// many selectors once cost an element per word).
TEST_F(BuildTest, StyleTextStaysOnePiece) {
    struct Case {
        std::string css;
        ElementKind kind;
    };
    const std::string selectors = repeat(".a, ", 2000) + ".b { color: red }";
    const Case cases[] = {
        {selectors, ElementKind::Text},
        {"/* " + repeat("word ", 3000) + "*/", ElementKind::Text},
        {"\n   \t ", ElementKind::Space},
    };
    for (const Case& c : cases) {
        recorder_ = BuildRecorder{};
        const Document d = create("<head><style>" + c.css + "</style></head><p>x</p>");
        const Element& style = d.at(with_tag(d, "style").at(0));
        ASSERT_EQ(style.style_texts.size(), 1u) << c.css.substr(0, 20);
        EXPECT_EQ(d.at(style.style_texts[0]).kind, c.kind);
        EXPECT_EQ(d.at(style.style_texts[0]).text, c.css);
        EXPECT_EQ(recorder_.split, (Chunks{"x"}));
        EXPECT_LT(d.elements.size(), 12u);
    }
}

TEST_F(BuildTest, WhitespaceNodesGiveOneSpacePerByte) {
    const Document d = create("<div><p>x</p>\n  <p>y</p></div>");
    EXPECT_EQ(children(d, with_tag(d, "div").at(0)),
              (Chunks{"<p>", "Space:\n", "Space: ", "Space: ", "<p>"}));
}

// Up to 1,024 bytes a white-space node gives a space element per byte; a
// longer run is split as text is, here by the builder's own splitter into
// one space piece (two megabytes of spaces between two boxes once took an
// element per byte, some ten gigabytes).
TEST_F(BuildTest, ALongWhitespaceRunIsOneSpacePiece) {
    DocumentContainerOps ops = kOps;
    ops.split_text = nullptr;
    struct Case {
        size_t bytes;
        size_t spaces;
    };
    for (const Case c : {Case{1024, 1024}, Case{1025, 1}, Case{2u << 20, 1}}) {
        // Line feeds among the spaces do not cut the long run either.
        std::string run(c.bytes, ' ');
        for (size_t i = 0; i < run.size(); i += 7) run[i] = '\n';
        const Document d = create("<div><p>x</p>" + run + "<p>y</p></div>", &ops);
        const std::vector<std::string> kids = children(d, with_tag(d, "div").at(0));
        ASSERT_EQ(kids.size(), c.spaces + 2) << c.bytes;
        EXPECT_EQ(kids.front(), "<p>");
        EXPECT_EQ(kids.back(), "<p>");
        std::string spaces;
        for (size_t i = 1; i + 1 < kids.size(); ++i)
            spaces += kids[i].substr(std::string("Space:").size());
        EXPECT_EQ(spaces, run) << c.bytes;
    }
}

TEST_F(BuildTest, KindsFollowTheExactName) {
    const Document d =
        create("<canvas></canvas><progress></progress><th></th><x-y></x-y><svg></svg>");
    EXPECT_EQ(d.at(with_tag(d, "canvas").at(0)).kind, ElementKind::Image);
    EXPECT_EQ(d.at(with_tag(d, "progress").at(0)).kind, ElementKind::Meter);
    EXPECT_EQ(d.at(with_tag(d, "x-y").at(0)).kind, ElementKind::Generic);
    EXPECT_EQ(d.at(with_tag(d, "svg").at(0)).kind, ElementKind::Svg);
    EXPECT_EQ(d.has_svg, 1);
}

TEST_F(BuildTest, UnknownTagsReachTheContainerAsWritten) {
    const Document d =
        create("<x-widget></x-widget><X-Widget></X-Widget><svg><linearGradient/></svg>");
    EXPECT_EQ(recorder_.admitted, (Chunks{"html", "head", "body", "x-widget", "X-Widget", "svg:svg",
                                          "svg:linearGradient"}));
    // The element itself stores the name in lower case.
    EXPECT_EQ(with_tag(d, "x-widget").size(), 2u);
    EXPECT_EQ(with_tag(d, "lineargradient").size(), 1u);
}

TEST_F(BuildTest, ForeignNamesReachTheContainerAsSvgAndMathMlSpellThem) {
    create("<svg><foreignObject/><LINEARGRADIENT/><ClipPath/><Rect/></svg><math><MI/></math>");
    EXPECT_EQ(recorder_.admitted,
              (Chunks{"html", "head", "body", "svg:svg", "svg:foreignObject", "svg:linearGradient",
                      "svg:clipPath", "svg:rect", "math", "mi"}));
}

TEST_F(BuildTest, RefusedElementsBuildNothingBelowThem) {
    recorder_.refused = {"span"};
    const Document d = create("<div><span><b>x</b></span><i data-strip=1 data-keep=2>y</i></div>");
    EXPECT_TRUE(with_tag(d, "span").empty());
    EXPECT_TRUE(with_tag(d, "b").empty());
    const ElementId i = with_tag(d, "i").at(0);
    EXPECT_EQ(d.at(i).attributes.count("data-strip"), 0u);
    EXPECT_EQ(d.at(i).attributes.at("data-keep"), "2");
    EXPECT_EQ(children(d, with_tag(d, "div").at(0)), (Chunks{"<i>"}));
    EXPECT_EQ(d.limit_reached, 0);
}

TEST_F(BuildTest, RefusedRootLeavesNoRoot) {
    recorder_.refused = {"html"};
    const Document d = create("<p>x");
    EXPECT_FALSE(d.root);
    EXPECT_TRUE(d.elements.empty());
}

TEST_F(BuildTest, TemplatesBuildNothing) {
    const Document d = create("<template><p>x</p></template><div></div>");
    EXPECT_TRUE(with_tag(d, "template").empty());
    EXPECT_TRUE(with_tag(d, "p").empty());
    EXPECT_EQ(with_tag(d, "div").size(), 1u);
}

TEST_F(BuildTest, DepthCapStopsEachElementBelowLevel127) {
    // html is at depth 0 and body at 1, so the 126th div stands at depth 127;
    // its text is built, its two p children are not, each reported.
    const Document d = create(repeat("<div>", 126) + "t<p></p><p></p>");
    const std::vector<ElementId> divs = with_tag(d, "div");
    ASSERT_EQ(divs.size(), 126u);
    EXPECT_EQ(children(d, divs.back()), (Chunks{"Text:t"}));
    EXPECT_TRUE(with_tag(d, "p").empty());
    EXPECT_EQ(recorder_.limits, (Chunks{"depth", "depth"}));
    EXPECT_EQ(d.limit_reached, 1);
    int32_t depth = 0;
    for (ElementId at = divs.back(); d.at(at).parent; at = *d.at(at).parent) ++depth;
    EXPECT_EQ(depth, 127);
    EXPECT_EQ(d.build_depth, 0);
}

TEST_F(BuildTest, ElementCapStopsAfter20000Boxes) {
    // html, head and body, then 19,999 br elements: the last two are refused.
    const Document d = create(repeat("<br>", 19999) + "x");
    EXPECT_EQ(with_tag(d, "br").size(), 19997u);
    EXPECT_EQ(d.elements_built, 20000);
    EXPECT_EQ(recorder_.limits, (Chunks{"elements", "elements"}));
    EXPECT_EQ(d.limit_reached, 1);
    // Text is not counted: the x after the capped elements is still built.
    EXPECT_EQ(children(d, with_tag(d, "body").at(0)).back(), "Text:x");
}

TEST_F(BuildTest, StoppedParseIsReportedBeforeTheBuild) {
    const Document d = create(repeat("<div>", 500));
    EXPECT_EQ(d.limit_reached, 1);
    ASSERT_FALSE(recorder_.limits.empty());
    EXPECT_EQ(recorder_.limits.front(), "elements");
    // 127 levels are built; the deeper div reports its depth.
    EXPECT_EQ(recorder_.limits, (Chunks{"elements", "depth"}));
    ASSERT_NE(parse_output(d), nullptr);
    EXPECT_EQ(parse_output(d)->stopped, 1);
}

TEST_F(BuildTest, QuirksModeComesFromTheParse) {
    EXPECT_EQ(create("<p>").mode, 1);
    EXPECT_EQ(
        create("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x\">").mode, 2);
    EXPECT_EQ(create("<!DOCTYPE html>").mode, 0);
}

TEST_F(BuildTest, CollectingMapsParseNodesToElements) {
    const Document d = create("<p>a b</p>");
    const html_parser::ParseOutput& tree = *parse_output(d);
    const ElementId p = with_tag(d, "p").at(0);
    bool found_p = false, found_text = false;
    for (const auto& [node, ids] : d.node_elements) {
        if (tree.nodes[node].node_type == html_parser::NodeType::Element &&
            ids == std::vector<ElementId>{p})
            found_p = true;
        if (tree.nodes[node].node_type == html_parser::NodeType::Text) {
            EXPECT_EQ(ids, d.at(p).children);
            found_text = true;
        }
    }
    EXPECT_TRUE(found_p);
    EXPECT_TRUE(found_text);
    EXPECT_EQ(d.collecting, 0);
}

TEST_F(BuildTest, NulCutsNamesValuesAndTexts) {
    // The tokenizer never leaves a NUL in these; a tree edited by hand can.
    html_parser::ParseOutput tree = html_parser::parse("<p title=a>x</p><!--c-->");
    uint32_t p_node = 0, text_node = 0, comment_node = 0;
    for (uint32_t i = 0; i < tree.nodes.size(); ++i) {
        const html_parser::ParseNode& n = tree.nodes[i];
        if (n.node_type == html_parser::NodeType::Element &&
            html_parser::as_element(tree.nodes, i).tag == 25)
            p_node = i;
        if (n.node_type == html_parser::NodeType::Text) text_node = i;
        if (n.node_type == html_parser::NodeType::Comment) comment_node = i;
    }
    html_parser::ParseAttribute& title =
        html_parser::as_element_mut(tree.nodes, p_node).attributes.at(0);
    title.name = std::string("title\0x", 7);
    title.value = std::string("a\0b", 3);
    std::get<html_parser::TextData>(tree.nodes[text_node].data).text = std::string("x\0y", 3);
    std::get<html_parser::TextData>(tree.nodes[comment_node].data).text = std::string("c\0d", 3);

    Document d;
    container_ = DocumentContainer{&recorder_, &kOps};
    PatchOptions options;
    options.names = names_.get();
    options.container = &container_;
    std::vector<ElementId> out;
    build_node(d, options, tree, p_node, out, false);
    build_node(d, options, tree, comment_node, out, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(d.at(out[0]).attributes.at("title"), "a");
    EXPECT_EQ(children(d, out[0]), (Chunks{"Text:x"}));
    EXPECT_EQ(d.at(out[1]).kind, ElementKind::Comment);
    EXPECT_EQ(d.at(out[1]).text, "c");
    // Comments are neither admitted nor counted.
    EXPECT_EQ(recorder_.admitted, (Chunks{"p"}));
    EXPECT_EQ(d.elements_built, 1);
}

TEST(BuildDeathTest, NodeOutsideTheTreeStops) {
    const html_parser::ParseOutput tree = html_parser::parse("");
    Document d;
    PatchOptions options;
    std::vector<ElementId> out;
    EXPECT_DEATH(build_node(d, options, tree, 7, out, true), "out of bounds");
}

// A page of many elements takes its room as it grows, never more than one
// chunk above what it holds (the store once doubled, standing twice over
// while it moved: 16,384 records of room for 10,003 elements).
TEST_F(BuildTest, ManyElementsTakeNoMoreRoomThanAChunk) {
    std::string html = "<body>";
    for (int i = 0; i < 3000; ++i) html += "<div></div>";
    const Document d = create(html);
    EXPECT_GE(d.elements.size(), 3000u);
    EXPECT_LT(d.elements.capacity(), d.elements.size() + ElementStore::kChunk);
}

// Elements stay where they were made while the store grows; a copy holds
// the same elements and a move keeps them in place; a store cut down gives
// back the chunks it no longer uses.
TEST(ElementStoreTest, ElementsStayPutCopiesAreWholeAndCutsGiveRoomBack) {
    Document d;
    const ElementId first = Document::create_element_of_kind(d, ElementKind::Generic);
    const Element* made = &d.at(first);
    for (int i = 1; i < 1000; ++i) {
        const ElementId id = Document::create_element_of_kind(d, ElementKind::Text);
        d.at(id).text = std::to_string(i);
    }
    EXPECT_EQ(&d.at(first), made);
    ASSERT_EQ(d.elements.size(), 1000u);

    ElementStore copy = d.elements;
    d.elements[999].text = "changed";
    ElementStore moved = std::move(d.elements);
    EXPECT_EQ(&moved[first], made);
    EXPECT_EQ(copy[999].text, "999");
    EXPECT_EQ(moved[999].text, "changed");
    size_t texts = 0;
    for (const Element& e : copy) texts += e.kind == ElementKind::Text ? 1 : 0;
    EXPECT_EQ(texts, 999u);

    moved.resize(40);
    EXPECT_EQ(moved.size(), 40u);
    EXPECT_EQ(moved.capacity(), 2 * ElementStore::kChunk);
    EXPECT_EQ(moved.back().text, "39");
    moved.resize(45);
    EXPECT_EQ(moved[44].text, "");
    moved.resize(0);
    EXPECT_EQ(moved.capacity(), 0u);
}

}  // namespace
}  // namespace vireolay
