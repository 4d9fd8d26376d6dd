#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/html_parser/tests/tree_dump.h"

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

// Lists grown, filled and emptied side by side must keep their own entries
// while runs they outgrow are handed to other lists; each is checked against
// a vector after every step.
TEST(NodeArena, ListsKeepTheirEntriesWhileRunsAreReused) {
    struct Step {
        uint32_t list;
        enum { Push, Insert, Erase } op;
        uint32_t at;  // for Insert and Erase, taken modulo the size (+1 for Insert)
    };
    // A small first chunk, so that chunks are added on the way too.
    NodeArena arena(8);
    std::vector<NodeList> lists(5);
    std::vector<std::vector<uint32_t>> expected(5);
    std::mt19937 rng(1203);
    uint32_t value = 0;
    for (uint32_t i = 0; i < 6000; ++i) {
        const uint32_t l = rng() % 5;
        const uint32_t roll = rng() % 10;
        const uint32_t at = rng();
        NodeList& list = lists[l];
        std::vector<uint32_t>& model = expected[l];
        if (roll < 5 || model.empty()) {
            arena.push_back(list, ++value);
            model.push_back(value);
        } else if (roll < 7) {
            const size_t where = at % (model.size() + 1);
            arena.insert(list, where, ++value);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(where), value);
        } else {
            const size_t where = at % model.size();
            arena.erase(list, where);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(where));
        }
        // Now and then a list is dropped for a fresh one, as the adoption
        // agency hands a list on.
        if (rng() % 200 == 0) {
            lists[l] = NodeList{};
            model.clear();
        }
        for (size_t k = 0; k < lists.size(); ++k) {
            ASSERT_EQ(std::vector<uint32_t>(lists[k].begin(), lists[k].end()), expected[k])
                << "list " << k << " after step " << i;
        }
    }
    const NodeList copy = arena.copy(lists[0]);
    EXPECT_TRUE(copy == lists[0]);
    EXPECT_NE(copy.data(), lists[0].data());
}

TEST(NodeArenaDeathTest, ReadsAndEditsStayWithinTheList) {
    NodeArena arena;
    NodeList list;
    arena.push_back(list, 7);
    EXPECT_EQ(list.at(0), 7u);
    EXPECT_DEATH(list.at(1), "child 1 of a node with 1 children");
    EXPECT_DEATH(arena.erase(list, 1), "an erase within the child list");
    EXPECT_DEATH(arena.insert(list, 2, 9), "an insert within the child list");
}

// Lists placed in a tree's heap, in the ordinary heap and grown from one to
// the other: each copy, move and growth must leave whole attributes, and a
// list taken into the heap leaves its source moved out.
TEST(AttributeHeap, ListsCopyMoveAndGrowOutOfTheHeap) {
    auto attribute = [](std::string name, std::string value) {
        ParseAttribute a;
        a.name = std::move(name);
        a.value = std::move(value);
        return a;
    };
    auto names = [](const AttributeList& list) {
        std::string out;
        for (const ParseAttribute& a : list) out += a.name + "=" + a.value + ";";
        return out;
    };
    const std::string long_value(40, 'v');  // held on the heap by the string
    AttributeList copy;
    AttributeList grown;
    {
        AttributeHeap heap(2);
        std::vector<ParseAttribute> gathered{attribute("a", long_value), attribute("b", "2")};
        AttributeList placed = heap.take(gathered);
        EXPECT_EQ(gathered.size(), 2u);
        EXPECT_TRUE(gathered[0].value.empty());
        // More lists than the first chunk holds.
        std::vector<AttributeList> more;
        for (uint32_t i = 0; i < 100; ++i) {
            std::vector<ParseAttribute> one{attribute("n" + std::to_string(i), long_value)};
            more.push_back(heap.take(one));
        }
        for (uint32_t i = 0; i < 100; ++i)
            EXPECT_EQ(names(more[i]), "n" + std::to_string(i) + "=" + long_value + ";");
        copy = placed;
        grown = std::move(placed);
        EXPECT_TRUE(placed.empty());
        for (uint32_t i = 0; i < 5; ++i) grown.push_back(attribute("c" + std::to_string(i), "x"));
        EXPECT_EQ(names(copy), "a=" + long_value + ";b=2;");
    }
    // The heap is gone: the copy and the grown list hold blocks of their own.
    EXPECT_EQ(names(copy), "a=" + long_value + ";b=2;");
    EXPECT_EQ(names(grown), "a=" + long_value + ";b=2;c0=x;c1=x;c2=x;c3=x;c4=x;");
    grown.clear();
    EXPECT_TRUE(grown.empty());
    grown.push_back(attribute("d", "y"));
    EXPECT_EQ(names(grown), "d=y;");
}

TEST(AttributeHeapDeathTest, ReadsStayWithinTheList) {
    AttributeList list;
    list.push_back(ParseAttribute{});
    EXPECT_DEATH(list.at(1), "attribute 1 of an element with 1 attributes");
}

// A copied or assigned tree reads child lists of its own: it must still read
// the same tree once the original is gone and its memory taken by others.
TEST(ParseTree, CopiedTreesKeepTheirOwnChildrenAndAttributes) {
    std::string source = "<html lang=en><table><tr><td>a<b id=c1>b<i>c</b>d</i></table>";
    for (uint32_t i = 0; i < 3000; ++i) {
        source += "<p class=\"paragraph-" + std::to_string(i) + "\" title=t>" + std::to_string(i) +
                  "<em>x</em>";
    }
    const std::string expected = testing_support::dump_tree(source, parse(source));
    std::optional<ParseOutput> original = parse(source);
    ParseOutput copy = *original;
    // Trees with attributes enough for chunks of their own are assigned
    // over, by copy and by move.
    ParseOutput assigned = parse(source + "<b id=other>");
    assigned = *original;
    ParseOutput moved = parse(source + "<i id=other>");
    moved = parse(source);
    original.reset();
    const ParseOutput reuse = parse(source);
    EXPECT_EQ(testing_support::dump_tree(source, copy), expected);
    EXPECT_EQ(testing_support::dump_tree(source, assigned), expected);
    EXPECT_EQ(testing_support::dump_tree(source, moved), expected);
    EXPECT_EQ(testing_support::dump_tree(source, reuse), expected);
}

}  // namespace
}  // namespace vireolay::html_parser
