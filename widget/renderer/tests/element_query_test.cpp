/*
 * Tests selector queries over a document, the lenient reading of integers and the map from node
 * ids to elements. A query parses one selector, collects matching element ids from the root down
 * and turns them into "id" attributes, so that results can be written as short lists. Budgeted
 * queries add their steps to a counter in the document, which carries over from one query to the
 * next. The map reads its keys from "data-mwid" by the same lenient rules, so odd attribute values
 * still yield a key.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vireolay/computed/tests/fixture.h"
#include "widget/renderer/element_query.h"
#include "widget/shadow/tests/fixture.h"

namespace renderer {
namespace {

using vireolay::Document;
using vireolay::ElementId;

struct ElementQuery : vireolay::testing_support::StyleTest {
    // The "id" attributes of the elements a query over the whole document
    // finds, in order; generated boxes show as "::before"/"::after".
    std::vector<std::string> query(Document& d, std::string_view selector, bool budgeted = false) {
        const vireolay::SelectorList list = vireolay::css_selector::parse(*names, selector, 0);
        EXPECT_EQ(list.size(), 1u) << selector;
        // The check above records a failure but does not leave the function, so this return keeps
        // front() from being called on an empty list.
        if (list.empty()) return {};
        std::vector<uint32_t> found;
        select_all(query_context(d, *names, budgeted), *d.root, *list.front(), found);
        return labels(d, found);
    }

    static std::vector<std::string> labels(const Document& d, const std::vector<uint32_t>& found) {
        std::vector<std::string> out;
        for (const uint32_t id : found) {
            const vireolay::Element& e = d.at(id);
            // Generated boxes are told by their tag, and this has to come before the lookup of
            // "id"; an ordinary element without that attribute shows as "?".
            if (e.tag == vireolay::names::kTagBefore) {
                out.push_back("::before");
                continue;
            }
            if (e.tag == vireolay::names::kTagAfter) {
                out.push_back("::after");
                continue;
            }
            const auto it = e.attributes.find("id");
            out.push_back(it == e.attributes.end() ? "?" : it->second);
        }
        return out;
    }
};

using Ids = std::vector<std::string>;

TEST_F(ElementQuery, SelectorsFindElementsInDocumentOrder) {
    Document d = create(
        "<style>#g::before{content:'x'} #g::after{content:'y'}</style>"
        "<div id=a class=box><p id=b class=t>one</p> text <p id=c class=t>two</p>"
        "<span id=d><em id=e></em></span></div>"
        "<div id=g><i id=h></i></div><p id=f title=x></p>");
    struct Case {
        const char* selector;
        Ids expected;
    };
    // Results come in document order, whatever the selector. "#b + span" is empty because #c
    // stands between the two, while "#b ~ span" reaches past it. "div p" leaves out #f, which is a
    // child of the body.
    const Case cases[] = {
        {"p", {"b", "c", "f"}},
        {".t", {"b", "c"}},
        {"#e", {"e"}},
        {"div > p", {"b", "c"}},
        {"div em", {"e"}},
        {"div p", {"b", "c"}},
        // Text between the two paragraphs is skipped.
        {"p + p", {"c"}},
        {"#b ~ span", {"d"}},
        {"#b + span", {}},
        // The generated ::before box before #h does not count as a sibling.
        {"#g > :first-child", {"h"}},
        {"div + p", {"f"}},
        {"[title]", {"f"}},
        {"[title=y]", {}},
        {"p:not(.t)", {"f"}},
        // Generated boxes answer only to the bare form of their own name; an
        // ordinary element with another part carries the pseudo-element on.
        {"::before", {"::before"}},
        {"*::after", {"::after"}},
        {"#g::before", {"g"}},
        {"::first-line", {}},
        {"body > *", {"a", "g", "f"}},
    };
    for (const Case& c : cases) EXPECT_EQ(query(d, c.selector), c.expected) << c.selector;
}

// The search begins at #a, which matches and is listed first. #c matches too but lies outside that
// subtree, so it is left out.
TEST_F(ElementQuery, StartElementIsPartOfItsSubtree) {
    Document d = create("<div id=a class=k><div id=b class=k></div></div><div id=c class=k></div>");
    const vireolay::SelectorList list = vireolay::css_selector::parse(*names, ".k", 0);
    std::vector<uint32_t> found;
    select_all(query_context(d, *names, false), by_id(d, "a"), *list.front(), found);
    EXPECT_EQ(labels(d, found), (Ids{"a", "b"}));
}

TEST_F(ElementQuery, BudgetLeavesAPrefixAndIsNeverReset) {
    std::string html;
    for (int i = 0; i < 20; ++i) html += "<p id=p" + std::to_string(i) + "></p>";
    Document d = create(html);
    const Ids all = query(d, "p");
    ASSERT_EQ(all.size(), 20u);

    // Without a budget the counter is left alone.
    d.selector_steps = 17;
    EXPECT_EQ(query(d, "p"), all);
    EXPECT_EQ(d.selector_steps, 17u);

    // Leaves 12 steps for 20 paragraphs, so the budget runs out partway through the search.
    d.selector_steps = vireolay::cascade::kMaxSelectorSteps - 12;
    const Ids prefix = query(d, "p", true);
    ASSERT_FALSE(prefix.empty());
    ASSERT_LT(prefix.size(), all.size());
    // Matches found before the budget ran out are kept in order; the rest are missing, not
    // replaced. The counter ends above the limit, which is why the next budgeted query finds
    // nothing.
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), all.begin()));
    EXPECT_GT(d.selector_steps, vireolay::cascade::kMaxSelectorSteps);

    // Spent: nothing matches any more.
    EXPECT_TRUE(query(d, "p", true).empty());
}

TEST(ParseHtmlInteger, LenientReading) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // Leading white space is skipped, one sign is taken, and digits are read up to the first other
    // character; no digits give 0. So "0x10" stops at the x with 0, and "+-3" fails on its second
    // sign. Values out of range are held at the nearest limit. The explicit length 3 keeps the
    // zero byte inside the text, and splitting the literal stops "\0" and "6" from being read as
    // one octal escape.
    const struct {
        std::string_view text;
        int64_t value;
    } cases[] = {
        {"  +42px", 42},
        {"\t\n\v\f\r7", 7},
        {"-", 0},
        {"", 0},
        {"px", 0},
        {"0x10", 0},
        {"-17", -17},
        {"+-3", 0},
        {" - 3", 0},
        {"99999999999999999999", kMax},
        {"-99999999999999999999", kMin},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"-9223372036854775808", kMin},
        {"-9223372036854775807", kMin + 1},
        {"12 34", 12},
        {std::string_view("5\0"
                          "6",
                          3),
         5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_html_integer(c.text), c.value) << '"' << c.text << '"';
}

// Node ids travel to the document as "data-mwid" attributes in the serialized HTML, and
// build_node_map reads them back from there.
TEST_F(ElementQuery, NodeMapFollowsTheShadowDocument) {
    shadow::ShadowTree tree;
    shadow::testing::FakeRenderer fake;
    shadow::testing::apply(tree, fake, R"([{"op":"el","id":1000,"adopt":"body"},
        {"op":"el","id":5,"tag":"div","attrs":[["data-mwid","77"],["class","card"]]},{"op":"ins","id":5,"parent":1000},
        {"op":"el","id":6,"tag":"span"},{"op":"ins","id":6,"parent":5},
        {"op":"text","id":7,"data":"hello"},{"op":"ins","id":7,"parent":6},
        {"op":"el","id":8,"tag":"img"},{"op":"ins","id":8,"parent":1000}])");
    Document d = create(tree.serialize_html({}));
    const NodeMap map = build_node_map(d, *names);
    // The widget's own "data-mwid" is replaced by the node's id; text nodes
    // carry no id.
    ASSERT_TRUE(map.contains(5));
    EXPECT_EQ(d.at(map.at(5)).attributes.at("class"), "card");
    ASSERT_TRUE(map.contains(6));
    EXPECT_EQ(d.at(map.at(6)).attributes.at("data-mwid"), "6");
    ASSERT_TRUE(map.contains(8));
    EXPECT_FALSE(map.contains(7));
    EXPECT_FALSE(map.contains(77));
    // Checks the map the other way round: each entry must lead to an element whose own attribute
    // reads as that key.
    for (const auto& [node, element] : map) {
        EXPECT_EQ(parse_html_integer(d.at(element).attributes.at("data-mwid")), node);
    }
}

// Four elements give three entries. " 3x" reads as 3, so #b takes the place of #a; "-4" is a valid
// negative key; "none" has no digits and puts #z under 0.
TEST_F(ElementQuery, NodeMapKeepsTheLaterOfTwoEqualIds) {
    Document d = create(
        "<div id=a data-mwid=3></div><div id=b data-mwid=' 3x'></div><div id=c data-mwid=-4></div>"
        "<div id=z data-mwid=none></div>");
    const NodeMap map = build_node_map(d, *names);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(3), by_id(d, "b"));
    EXPECT_EQ(map.at(-4), by_id(d, "c"));
    EXPECT_EQ(map.at(0), by_id(d, "z"));
}

}  // namespace
}  // namespace renderer
