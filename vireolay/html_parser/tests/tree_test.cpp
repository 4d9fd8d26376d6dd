#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/tag.h"

namespace vireolay::html_parser {
namespace {

TEST(Tag, NamesAndLookupAgree) {
    for (uint32_t t = 0; t < tag::kUnknown; ++t)
        EXPECT_EQ(tag::lookup(tag::name(t)), t) << tag::name(t);
    EXPECT_EQ(tag::name(tag::kUnknown), "");
    EXPECT_EQ(tag::name(tag::kLast), "");
    EXPECT_EQ(tag::lookup("annotation-xml"), 92u);
    EXPECT_EQ(tag::lookup("foreignobject"), 94u);
    EXPECT_EQ(tag::lookup("DIV"), tag::kUnknown);  // the lookup is exact
    EXPECT_EQ(tag::lookup("divx"), tag::kUnknown);
    EXPECT_EQ(tag::lookup(""), tag::kUnknown);
}

TEST(TagDeathTest, NumberPastTheBoundStops) {
    EXPECT_DEATH(tag::name(155), "out of bounds");
}

struct NameSpanCase {
    std::string source;
    uint32_t offset;  // of the tag within the source
    std::string expected;
};

class NameSpanTest : public testing::TestWithParam<NameSpanCase> {};

TEST_P(NameSpanTest, NarrowsToTheName) {
    const NameSpanCase& c = GetParam();
    const SourceSpan span = tag::name_span_in_source(
        c.source, SourceSpan::of(c.offset, static_cast<uint32_t>(c.source.size() - c.offset)));
    EXPECT_EQ(c.source.substr(span.offset, span.length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tag, NameSpanTest,
                         testing::Values(NameSpanCase{"0123456789</div>", 10, "div"},
                                         NameSpanCase{"<my-widget data-x=1>", 0, "my-widget"},
                                         NameSpanCase{"<svg/>", 0, "svg"},
                                         NameSpanCase{"<DiV>", 0, "DiV"},
                                         // CR ends a name as the tokenizer ends it
                                         NameSpanCase{"<my-card\r\n class=x>", 0, "my-card"},
                                         // end tags are cut like start tags
                                         NameSpanCase{"</foo >", 0, "foo"},
                                         NameSpanCase{"</p foo=bar/>", 0, "p"}));

TEST(Tag, AbsentSpanIsReturnedUnchanged) {
    EXPECT_EQ(tag::name_span_in_source("<a>", SourceSpan{}), SourceSpan{});
}

std::vector<ParseNode> sample_tree() {
    std::vector<ParseNode> nodes(3);
    nodes[0].data = DocumentData{};
    nodes[0].node_type = NodeType::Document;
    ElementData element;
    element.tag = tag::kDiv;
    ParseAttribute a;
    a.name = "class";
    a.value = "x";
    element.attributes.push_back(a);
    a.name = std::string("data-vl-id\0junk", 15);
    a.value = std::string("k7\0rest", 7);
    element.attributes.push_back(a);
    nodes[1].data = element;
    nodes[1].node_type = NodeType::Element;
    nodes[2].data = TextData{};
    nodes[2].node_type = NodeType::Text;
    return nodes;
}

TEST(ParseTree, DataVlId) {
    std::vector<ParseNode> nodes = sample_tree();
    EXPECT_EQ(data_vl_id(nodes, 1), "k7");
    EXPECT_EQ(data_vl_id(nodes, 2), "");
    EXPECT_EQ(data_vl_id(nodes, 0), "");
    for (const char* name : {"DATA-VL-ID", "Data-Vl-Id"}) {
        as_element_mut(nodes, 1).attributes[1].name = name;
        EXPECT_EQ(data_vl_id(nodes, 1), "k7") << name;
    }
    as_element_mut(nodes, 1).attributes[1].name = "data-vl-idx";
    EXPECT_EQ(data_vl_id(nodes, 1), "");
}

TEST(ParseTreeDeathTest, AccessorsCheckTheVariant) {
    const std::vector<ParseNode> nodes = sample_tree();
    EXPECT_EQ(as_element(nodes, 1).tag, tag::kDiv);
    EXPECT_DEATH(as_element(nodes, 2), "a node of type 2 read as an element");
    EXPECT_DEATH(as_text(nodes, 1), "a node of type 1 read as text");
    EXPECT_DEATH(as_document(nodes, 1), "a node of type 1 read as the document");
    EXPECT_DEATH(as_document(nodes, 3), "out of bounds");
    std::vector<ParseNode> copy = nodes;
    EXPECT_DEATH(as_element_mut(copy, 0), "a node read as an element");
}

}  // namespace
}  // namespace vireolay::html_parser
