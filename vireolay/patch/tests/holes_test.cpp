/*
 * Checks how a document's source is cut into holes, the values that can vary, and the literal text
 * around them. The fixture creates documents with the HTML parser and hole discovery stages; a
 * table of markup then lists the holes each source should give. When holes are usable, literals
 * and hole values joined in order must give back the source exactly. Further tests cover cloned
 * elements, a document that lost its parse tree and the lookup from a node to its elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/document/build.h"
#include "vireolay/patch/holes.h"

namespace vireolay::patch {
namespace {

class HolesTest : public testing::Test {
  protected:
    // Both stages must be registered before the document is created, since holes are found during
    // creation from the parsed tree.
    Document create(std::string_view html) {
        PatchOptions options;
        options.names = names_.get();
        CreationStages stages;
        use_html_parser(stages);
        use_hole_discovery(stages);
        return Document::create_from_html(html, "", options, stages);
    }

    // Literal pieces and hole values joined in order.
    static std::string joined(const Document& d) {
        std::string out;
        // There is one literal more than there are holes, so the last one has no value after it:
        // <p>, then Hello, then </p>.
        for (size_t i = 0; i < d.literals.size(); ++i) {
            out += d.literals[i];
            if (i < d.holes.size()) out += d.holes[i].value;
        }
        return out;
    }

    // Options receive a raw pointer to this table. As a fixture member it outlives the documents
    // that are local to a test body.
    std::unique_ptr<StringTable> names_ = std::make_unique<StringTable>();
};

TEST_F(HolesTest, TextHoleCutsTheSourceIntoLiterals) {
    const Document d = create("<p>Hello</p>");
    ASSERT_EQ(d.holes_usable, 1);
    ASSERT_EQ(d.holes.size(), 1u);
    EXPECT_EQ(d.holes[0].value, "Hello");
    EXPECT_EQ(d.holes[0].is_text, 1);
    EXPECT_EQ(d.holes[0].quote, 0);
    // A text hole has no single attribute owner: element stays empty and the elements showing the
    // text are listed in text_elements.
    EXPECT_FALSE(d.holes[0].element.has_value());
    EXPECT_FALSE(d.holes[0].text_elements.empty());
    EXPECT_EQ(d.literals, (std::vector<std::string>{"<p>", "</p>"}));
    EXPECT_EQ(joined(d), d.source);
    ASSERT_EQ(d.holes_by_node.size(), 1u);
    EXPECT_EQ(d.holes_by_node.begin()->first, d.holes[0].node);
}

// Which holes a document gets: kind, attribute and value of each, or none
// usable at all.
struct HoleCase {
    // Also used as the test name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* html;
    bool usable;
    std::vector<std::string> holes;  // "kind:attribute=value"
};

// The flags are tested in order and style is what remains. The x of a rect has a presentation
// attribute and reads attr:x=1; a text hole has no attribute name and reads text:=x.
std::string describe(const Hole& h) {
    const char* kind = h.is_text                           ? "text"
                       : h.is_src                          ? "src"
                       : h.is_class                        ? "class"
                       : !h.presentation_attribute.empty() ? "attr"
                                                           : "style";
    return std::string(kind) + ":" + h.attribute + "=" + h.value;
}

class HoleCases : public HolesTest, public testing::WithParamInterface<HoleCase> {};

TEST_P(HoleCases, FindsTheHoles) {
    const HoleCase& c = GetParam();
    const Document d = create(c.html);
    ASSERT_EQ(d.holes_usable != 0, c.usable);
    // An unusable document has no hole list worth comparing, so the case ends here.
    if (!c.usable) return;
    std::vector<std::string> got;
    for (const Hole& h : d.holes) got.push_back(describe(h));
    EXPECT_EQ(got, c.holes);
    EXPECT_EQ(joined(d), d.source);
    EXPECT_EQ(d.literals.size(), d.holes.size() + 1);
}

// An unquoted class is merely skipped, but an unquoted style or src makes the whole document
// unusable, as does text that runs to the end of the source. In svg_placeholder_name the text [x]
// collides with the name of the rect's x attribute, and just the text hole survives. Values are
// raw source, so a&amp;b is not decoded.
INSTANTIATE_TEST_SUITE_P(
    Discovery, HoleCases,
    testing::Values(
        HoleCase{"no_hole_one_literal", "<br>", true, {}},
        HoleCase{"text_at_end_of_source", "<p>Hello", false, {}},
        HoleCase{"unquoted_class_is_skipped", "<div class=big>x</div>", true, {"text:=x"}},
        HoleCase{"unquoted_style_fails", "<div style=color:red>x</div>", false, {}},
        HoleCase{"empty_class_value", "<div class=\"\">x</div>", true, {"class:class=", "text:=x"}},
        HoleCase{"svg_presentation", "<svg><rect x=\"1\"/></svg>", true, {"attr:x=1"}},
        HoleCase{
            "svg_placeholder_name", "<svg><rect x=\"1\"/></svg><p>[x]</p>", true, {"text:=[x]"}},
        HoleCase{"svg_element_attributes_only_style",
                 "<svg width=\"5\" style=\"a\"></svg>",
                 true,
                 {"style:style=a"}},
        HoleCase{"svg_class_is_no_hole", "<svg><g class=\"k\"></g></svg>", true, {}},
        HoleCase{"img_src_single_quote", "<img src='a.png'>", true, {"src:src=a.png"}},
        HoleCase{"src_of_div_is_no_hole", "<div src=\"a\"></div>", true, {}},
        HoleCase{"unquoted_src_fails", "<img src=a.png>", false, {}},
        HoleCase{"style_and_text_in_order",
                 "<p style='color:red' class=\"a b\">t</p>",
                 true,
                 {"style:style=color:red", "class:class=a b", "text:=t"}},
        HoleCase{"raw_text_elements_skipped",
                 "<p>k</p><title>t</title><style>s{}</style><script>x</script><noscript>n</"
                 "noscript><br>",
                 true,
                 {"text:=k"}},
        HoleCase{"textarea_after_newline_skipped", "<textarea>\nabc</textarea>", true, {}},
        HoleCase{"textarea_text_is_hole", "<textarea>abc</textarea>", true, {"text:=abc"}},
        HoleCase{
            "whitespace_comment_cdata", "<p> </p><!-- c --><svg><![CDATA[z]]></svg>", true, {}},
        HoleCase{"references_stay_raw", "<p>a&amp;b</p>", true, {"text:=a&amp;b"}}),
    [](const testing::TestParamInfo<HoleCase>& info) { return std::string(info.param.name); });

TEST_F(HolesTest, ClonedAttributesShareTheirStart) {
    // The b element is reopened inside the second paragraph: its clone has
    // the same class span.
    const Document with_value = create("<p><b class=\"k\">x<p>y</p>");
    // Two holes would cover the same character k, and joining would write it twice, so the
    // document is given up.
    EXPECT_EQ(with_value.duplicate_hole_starts, 1u);
    EXPECT_EQ(with_value.holes_usable, 0);

    // An empty value is a value: both holes are kept, start equal to end.
    const Document empty = create("<p><b class=\"\">x<p>y</p>");
    EXPECT_EQ(empty.duplicate_hole_starts, 1u);
    // With nothing between start and end, the second hole repeats no source text, so joining still
    // gives back the source and the holes stay usable.
    ASSERT_EQ(empty.holes_usable, 1);
    size_t class_holes = 0;
    for (const Hole& h : empty.holes) class_holes += h.is_class;
    EXPECT_EQ(class_holes, 2u);
    EXPECT_EQ(joined(empty), empty.source);
}

TEST_F(HolesTest, DocumentWithoutTreeIsEmptied) {
    Document d = create("<p>a</p>");
    ASSERT_EQ(d.holes_usable, 1);
    // Running finish_build again without a tree must clear the results of the first run, not leave
    // old holes behind.
    d.parse_tree.reset();
    finish_build(d);
    EXPECT_EQ(d.holes_usable, 0);
    EXPECT_TRUE(d.literals.empty());
    EXPECT_TRUE(d.holes.empty());
    EXPECT_TRUE(d.holes_by_node.empty());
}

TEST_F(HolesTest, ElementsOfNodePrefersTheTextHole) {
    Document d = create("<p>a</p>");
    ASSERT_EQ(d.holes.size(), 1u);
    const uint32_t node = d.holes[0].node;
    // The planted id 42 shows which list answered: text_elements while holes are usable,
    // node_elements once they are not.
    d.holes[0].text_elements = {42};
    EXPECT_EQ(elements_of_node(d, node), std::vector<ElementId>{42});
    d.holes_usable = 0;  // old holes are never consulted
    EXPECT_EQ(elements_of_node(d, node), d.node_elements.at(node));
    // An unknown node gives an empty list and not an error.
    EXPECT_TRUE(elements_of_node(d, 100000).empty());
}

}  // namespace
}  // namespace vireolay::patch
