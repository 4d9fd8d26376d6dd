/*
 * Checks the boxes that ::before and ::after rules generate: the nodes made from content values,
 * the choice of quotation marks, replacement and removal by later rules, and the budget on nodes
 * and bytes. Most tests build a document from a style element, find the generated box through its
 * host element and compare its children as short strings. Others apply a separately parsed sheet
 * to a finished document, which lets them set the document's counters to just below a limit first.
 * Reports of a reached limit travel through the container's callback into a list held by the
 * fixture.
 */
#include <string>
#include <vector>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/tests/fixture.h"

namespace vireolay {
namespace {

// The container's self pointer leads here, which is how a callback without captures can record
// what it hears.
struct Limits {
    std::vector<std::string> heard;
};

class GeneratedTest : public testing_support::CascadeTest {
  protected:
    // Copies the constant operation table to add one callback and keeps the rest, including the
    // fixed screen. The container is assigned in place, so the pointer the base class put into the
    // options stays valid.
    GeneratedTest() {
        ops = kOps;
        ops.report_limit = [](void* self, std::string_view what) {
            static_cast<Limits*>(self)->heard.emplace_back(what);
        };
        container = DocumentContainer{&limits, &ops};
    }

    // The generated ::before (or ::after) box of #id.
    static ElementId box_of(const Document& d, std::string_view id, bool after = false) {
        // A ::before box is looked for as the first child, an ::after box as the last. A host
        // without children gives 0, and a box of the wrong kind is still returned after the failed
        // expectation, so the caller's comparison runs either way.
        const Element& host = d.at(by_id(d, id));
        if (host.children.empty()) return 0;
        const ElementId box = after ? host.children.back() : host.children.front();
        const ElementKind kind = d.at(box).kind;
        EXPECT_EQ(kind, after ? ElementKind::After : ElementKind::Before) << id;
        return box;
    }
    // Each child as "text" for words, "_" for white space, "<img src>" for images.
    static std::vector<std::string> nodes(const Document& d, ElementId box) {
        std::vector<std::string> out;
        for (const ElementId c : d.at(box).children) {
            const Element& e = d.at(c);
            if (e.kind == ElementKind::Text)
                out.push_back(e.text);
            else if (e.kind == ElementKind::Space)
                out.push_back("_");
            else if (e.kind == ElementKind::Image)
                out.push_back("<img " + e.attributes.at("src") + ">");
            else
                out.push_back("?");
        }
        return out;
    }

    Limits limits;
    DocumentContainerOps ops{};
};

struct ContentCase {
    std::string_view css;
    std::string_view html;
    std::vector<std::string> expected;  // the children of #t's ::before box
};

TEST_F(GeneratedTest, ContentValuesGenerateNodes) {
    // A missing attribute adds no node, and neither does an empty url. A counter that was never
    // reset reads 0, and one reset to 4 is expected as plain "4" even with upper-roman. In the
    // counters row the outer 2 and the inner 7 are joined into a single text, "2.7".
    const ContentCase cases[] = {
        {"p::before { content: 'a b' }", "<p id=t>", {"a", "_", "b"}},
        {"p::before { content: 'x' attr(title) }", "<p id=t>", {"x"}},
        {"p::before { content: 'x' attr(TITLE) }", "<p id=t title=T>", {"x", "T"}},
        {"p::before { content: \"\\\\201C\" }", "<p id=t>", {"\\201C"}},  // strings keep escapes
        {"p { counter-reset: c 4 } p::before { content: counter(c, upper-roman) }",
         "<p id=t>",
         {"4"}},
        {"p::before { content: counter(none) }", "<p id=t>", {"0"}},
        {"div { counter-reset: c 2 } p { counter-reset: c 7 } p::before { content: counters(c, "
         "'.') }",
         "<div><p id=t></p></div>",
         {"2.7"}},
        {"p::before { content: url(a.png) 'b' }", "<p id=t>", {"<img a.png>", "b"}},
        {"p::before { content: url('') 'b' }", "<p id=t>", {"b"}},
        {"p::before { content: open-quote }", "<p id=t>", {"\u201C"}},
        {"p::before { content: 'a' close-quote }", "<p id=t>", {"a", "\u201D"}},
        {"p::before { content: no-open-quote }", "<p id=t>", {}},
        {"p::before { content: normal }", "<p id=t>", {}},
        {"p::before { content: 'a' foo(b) 3 }", "<p id=t>", {"a"}},
    };
    for (const ContentCase& c : cases) {
        const Document d =
            create("<style>" + std::string(c.css) + "</style>" + std::string(c.html));
        const ElementId box = box_of(d, "t");
        EXPECT_EQ(nodes(d, box), c.expected) << c.css;
    }
}

TEST_F(GeneratedTest, QuotationMarksFollowTheNestingOfQ) {
    {
        // Without a quotes property the mark depends on depth: the outer q gets the double mark,
        // the q inside it the single one.
        const Document d =
            create("<style>q::before { content: open-quote }</style><q id=o><q id=i></q></q>");
        EXPECT_EQ(nodes(d, box_of(d, "o")), std::vector<std::string>{"\u201C"});
        EXPECT_EQ(nodes(d, box_of(d, "i")), std::vector<std::string>{"\u2018"});
    }
    {
        // The quotes value set on the div reaches both q elements. It has one pair, so the second
        // level uses that pair again.
        const Document d = create(
            "<style>div { quotes: '<' '>' } q::before { content: open-quote }</style>"
            "<div><q id=o><q id=i></q></q></div>");
        EXPECT_EQ(nodes(d, box_of(d, "o")), std::vector<std::string>{"<"});
        EXPECT_EQ(nodes(d, box_of(d, "i")), std::vector<std::string>{"<"});
    }
    {
        // The escapes in the quotes strings come out decoded, and close-quote gives its mark
        // although no quote was opened before it.
        const Document d = create(
            "<style>div { quotes: '\\201C' '\\201D' } p::before { content: close-quote }</style>"
            "<div><p id=t></p></div>");
        EXPECT_EQ(nodes(d, box_of(d, "t")), std::vector<std::string>{"\u201D"});
    }
    {
        // With quotes set to none, open-quote contributes nothing, but the string beside it stays.
        const Document d = create(
            "<style>div { quotes: none } p::before { content: 'a' open-quote }</style>"
            "<div><p id=t></p></div>");
        EXPECT_EQ(nodes(d, box_of(d, "t")), std::vector<std::string>{"a"});
    }
}

TEST_F(GeneratedTest, LaterRulesReplaceContentUpToTheEighth) {
    {
        const Document d = create(
            "<style>p::before { content: 'a' } #t::before { content: none }</style><p id=t>");
        EXPECT_EQ(d.at(by_id(d, "t")).children.size(), 0u);  // none removes the box
    }
    {
        // Unlike none, a later normal leaves the box and its earlier content as they were.
        const Document d = create(
            "<style>p::before { content: 'a' } #t::before { content: normal }</style><p id=t>");
        EXPECT_EQ(nodes(d, box_of(d, "t")), std::vector<std::string>{"a"});
    }
    std::string css;
    // Nine rules compete for one box. The first eight replace its content in turn and bring the
    // generation to 8; the ninth has no effect, so "8" remains.
    for (int i = 1; i <= 9; ++i) css += "p::before { content: '" + std::to_string(i) + "' }\n";
    const Document d = create("<style>" + css + "</style><p id=t>");
    const ElementId box = box_of(d, "t");
    EXPECT_EQ(nodes(d, box), std::vector<std::string>{"8"});
    EXPECT_EQ(d.at(box).content.generation, 8);
    // Only the nodes that stay are charged.
    EXPECT_EQ(d.generated_nodes, 1);
    EXPECT_EQ(d.generated_bytes, 1u);
    EXPECT_EQ(d.at(box).content.nodes, 1);
}

TEST_F(GeneratedTest, RemovingABoxGivesItsChargeBack) {
    // The string splits into "abc", a space and "def": three nodes, and 3 + 1 + 3 = 7 bytes.
    Document d = create("<style>p::after { content: 'abc def' }</style><p id=t>");
    EXPECT_EQ(d.generated_nodes, 3);
    EXPECT_EQ(d.generated_bytes, 7u);
    // Parsed outside the document and applied to the existing paragraph, so the same box is first
    // charged and then removed.
    const StyleRuleList none = sheet("p::after { content: none }");
    cascade::apply_stylesheet(d, options, by_id(d, "t"), none);
    EXPECT_TRUE(d.at(by_id(d, "t")).children.empty());
    EXPECT_EQ(d.generated_nodes, 0);
    EXPECT_EQ(d.generated_bytes, 0u);
}

TEST_F(GeneratedTest, BudgetRefusalsSetTheLimitAndTellTheContainer) {
    {
        // The oversized string is refused whole, not cut to fit. Both boxes are expected to
        // remain, empty, and the container hears of the limit once even though the second box is
        // refused content as well.
        const std::string big(40000, 'x');
        const Document d = create("<style>p::before { content: '" + big +
                                  "' } p::after { content: 'y' }</style><p id=t>");
        EXPECT_TRUE(nodes(d, box_of(d, "t")).empty());
        EXPECT_TRUE(
            nodes(d, box_of(d, "t", true)).empty());  // nothing more after the first refusal
        EXPECT_EQ(d.limit_reached, 1);
        EXPECT_EQ(limits.heard, std::vector<std::string>{"content"});
    }
    // The list belongs to the fixture, so the first block's report would otherwise still be in it.
    limits.heard.clear();
    {
        Document d = create("<p id=t>");
        const ElementId p = by_id(d, "t");
        const StyleRuleList rules = sheet("p::before { content: 'a' }");
        // Leaves room for exactly one node. The "a" takes it without setting the limit; the next
        // node is the one refused.
        d.generated_nodes = cascade::kMaxGeneratedNodes - 1;
        cascade::apply_stylesheet(d, options, p, rules);
        EXPECT_EQ(nodes(d, box_of(d, "t")), std::vector<std::string>{"a"});
        EXPECT_EQ(d.limit_reached, 0);
        // Created outside the tree. The refused adoption must leave it without a parent.
        const ElementId extra = Document::create_text_element(d, "b", false);
        EXPECT_FALSE(cascade::adopt_generated(d, options, box_of(d, "t"), extra, 1));
        EXPECT_EQ(d.limit_reached, 1);
        EXPECT_FALSE(d.at(extra).parent.has_value());
    }
    {
        Document d = create("<p id=t>");
        // Two bytes short of the maximum, which "ab" fills exactly.
        d.generated_bytes = cascade::kMaxGeneratedBytes - 2;
        cascade::apply_stylesheet(d, options, by_id(d, "t"), sheet("p::before { content: 'ab' }"));
        EXPECT_EQ(d.generated_bytes,
                  cascade::kMaxGeneratedBytes);  // reaching the total exactly is allowed
        EXPECT_EQ(d.limit_reached, 0);
    }
}

TEST_F(GeneratedTest, EscapedCodePoints) {
    // Surrogates, zero and values above 10FFFF give an empty text, a 0x prefix is accepted, and
    // reading stops at the first character that is not a hex digit. The two long rows fit a value
    // cut to its low 32 bits: ab00000041 leaves 41, which is "A", while abcdef0041 leaves
    // cdef0041, which is out of range.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"201C", "\u201C"},  {"D800", ""},       {"0x41", "A"}, {"0xg", ""},
        {"110000", ""},      {"0", ""},          {"41zz", "A"}, {"1F600", "\U0001F600"},
        {"ab00000041", "A"}, {"abcdef0041", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(cascade::css_escape_code_point_text(text), expected) << text;

    Document d = create("<p id=t>");
    const StyleRuleList rules = sheet("p::before { content: 'x' }");
    cascade::apply_stylesheet(d, options, by_id(d, "t"), rules);
    const ElementId box = box_of(d, "t");
    // The rule served just to create the box. Its "x" is dropped so that the comparison below sees
    // nothing but the added text.
    d.at(box).children.clear();
    // An escape takes at most four letters and digits; the byte after it is
    // handled normally, a backslash starting the next one.
    EXPECT_TRUE(cascade::add_generated_text(d, options, box, "\\201Cq \\41\\42", true));
    // The first escape is full after 201C, so q is ordinary text in the same word. The escape 41
    // ends early at the next backslash, and 42 follows, which gives "AB".
    EXPECT_EQ(nodes(d, box), (std::vector<std::string>{"\u201Cq", "_", "AB"}));
}

}  // namespace
}  // namespace vireolay
