/*
 * Compares an old document, built with hole discovery, with a newly parsed page: match_tree either
 * refuses or gives lists of style, attribute and text changes and of child lists to rebuild. The
 * fixture's build makes the old side, and match fills the context, selector flags included, before
 * running the comparison. A table covers small single edits; separate tests cover keyed lists,
 * selectors that look at siblings or position, and hole values. The last tests call helpers
 * directly on parse output or style texts, without a document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/document/build.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/patch/dependencies.h"
#include "vireolay/patch/holes.h"
#include "vireolay/patch/matching.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::patch {
namespace {

using testing_support::page_of;

struct Matched {
    bool ok = false;
    MatchResult result;
};

class MatchingTest : public testing_support::LayoutTest {
  protected:
    MatchingTest() { options.split_text_edits = 1; }

    // The fixture's document with its holes found.
    Document build(std::string_view body, std::string_view css = "") {
        CreationStages stages;
        testing_support::use_every_stage(stages);
        use_hole_discovery(stages);
        return Document::create_from_html(page_of(body, css), testing_support::kTestMasterSheet,
                                          options, stages);
    }

    // Matches the document against the page of `body` with the same sheet.
    Matched match(Document& d, std::string_view body, std::string_view css = "") {
        // Text and tree are members because the context refers to them while match_tree runs. The
        // next call overwrites both, so the fixture holds one new version at a time.
        new_source = page_of(body, css);
        new_tree = html_parser::parse(new_source);
        // These flags say what the sheet's selectors look at; the two bits taken from them below
        // tell match_tree whether a change in a list can also affect the other children.
        const int32_t flags = selector_dependencies(d, *names);
        MatchContext context;
        context.document = &d;
        context.options = &options;
        context.old_side = {parse_output(d), d.source};
        context.new_side = {&new_tree, new_source};
        context.sibling_dependent = (flags & kDependsOnSiblings) != 0;
        context.structural = (flags & kDependsOnStructure) != 0;
        Matched out;
        out.ok = match_tree(context, 0, 0, false, 0, false);
        out.result = std::move(context.result);
        return out;
    }

    std::string new_source;
    html_parser::ParseOutput new_tree;
};

struct MatchCase {
    const char* name;
    const char* css;
    const char* before;
    const char* after;
    bool ok;
    size_t style_changes = 0;
    size_t attribute_changes = 0;
    size_t rebuilds = 0;
    size_t text_changes = 0;
};

class MatchCases : public MatchingTest, public testing::WithParamInterface<MatchCase> {};

TEST_P(MatchCases, GivesTheEdits) {
    const MatchCase& c = GetParam();
    Document d = build(c.before, c.css);
    const Matched m = match(d, c.after, c.css);
    ASSERT_EQ(m.ok, c.ok);
    if (!c.ok) return;
    EXPECT_EQ(m.result.style_changes.size(), c.style_changes);
    EXPECT_EQ(m.result.attribute_changes.size(), c.attribute_changes);
    EXPECT_EQ(m.result.rebuilds.size(), c.rebuilds);
    EXPECT_EQ(m.result.text_changes.size(), c.text_changes);
}

// Two changed words in "hello big world" make one text change, because the number of pieces stays
// the same; "hello" to "hello world" adds a piece and becomes a rebuild. A style that changes
// alone is a style change, but together with a class it is one attribute change, and a var() in
// the old value makes it a rebuild. A changed title or option text and an added meta are refused
// outright, as is a style edit while a selector tests [style].
INSTANTIATE_TEST_SUITE_P(
    Versions, MatchCases,
    testing::Values(
        MatchCase{"same", "", "<p class=a>x y</p>", "<p class=a>x y</p>", true, 0, 0, 0, 0},
        MatchCase{"text_same_pieces", "", "<p>hello big world</p>", "<p>howdy big earth</p>", true,
                  0, 0, 0, 1},
        MatchCase{"text_other_pieces", "", "<p>hello</p>", "<p>hello world</p>", true, 0, 0, 1, 0},
        MatchCase{"style_text", "", "<div style='color: red'>x</div>",
                  "<div style='color: blue'>x</div>", true, 1, 0, 0, 0},
        MatchCase{"style_with_var", "", "<div style='color: var(--a)'>x</div>",
                  "<div style='color: red'>x</div>", true, 0, 0, 1, 0},
        MatchCase{"class_and_style", "", "<div class=a style='color: red'>x</div>",
                  "<div class=b style='color: blue'>x</div>", true, 0, 1, 0, 0},
        MatchCase{"class_tested_above", ".a p { color: red }", "<div class=b><p>x</p></div>",
                  "<div class=a><p>x</p></div>", true, 0, 0, 1, 0},
        MatchCase{"attributes_reordered", "", "<div id=x title=t>x</div>",
                  "<div title=t id=x>x</div>", true, 0, 1, 0, 0},
        MatchCase{"input_value", "", "<input value=a>", "<input value=b>", true, 0, 0, 1, 0},
        MatchCase{"title_text", "", "<div><title>a</title></div>", "<div><title>b</title></div>",
                  false},
        MatchCase{"textarea_text", "", "<div><textarea>a</textarea></div>",
                  "<div><textarea>b</textarea></div>", true, 0, 0, 1, 0},
        MatchCase{"option_text", "", "<select><option>a</option></select>",
                  "<select><option>b</option></select>", false},
        MatchCase{"style_below_select", "",
                  "<select><option style='color: red'>a</option></select>",
                  "<select><option style='color: blue'>a</option></select>", true, 1, 0, 0, 0},
        MatchCase{"style_selector", "[style] { color: red }", "<div style='color: red'>x</div>",
                  "<div style='color: blue'>x</div>", false},
        MatchCase{"comment_text", "", "<div><!--a--></div>", "<div><!--b--></div>", true, 0, 0, 1,
                  0},
        MatchCase{"removed_script", "", "<div><script>x</script></div>", "<div></div>", false},
        MatchCase{"meta_added", "", "<p>x</p>", "<p>x</p><meta charset=utf-8>", false}),
    testing_support::case_name<MatchCase>);

// The new head has a title that the old page lacks. Accepting it would need a new child list for
// the head, so the match refuses.
TEST_F(MatchingTest, HeadChildrenAreNeverRebuilt) {
    Document d = build("<p>x</p>");
    std::string page =
        "<!DOCTYPE "
        "html><html><head><style></style><title>t</title></head><body><p>x</p></body></html>";
    new_source = page;
    new_tree = html_parser::parse(new_source);
    selector_dependencies(d, *names);
    MatchContext context;
    context.document = &d;
    context.options = &options;
    context.old_side = {parse_output(d), d.source};
    context.new_side = {&new_tree, new_source};
    EXPECT_FALSE(match_tree(context, 0, 0, false, 0, false));
}

// Ten paragraphs t0 to t9, with keys k0 to k9 if with_ids is set. The extra paragraph in front has
// the key new even when the others have none.
std::string keyed_list(bool with_new, bool with_ids) {
    std::string body = "<div id=list>";
    if (with_new) body += "<p data-vl-id=new>n</p>";
    for (int i = 0; i < 10; ++i) {
        body += with_ids ? "<p data-vl-id=k" + std::to_string(i) + ">" : "<p>";
        body += "t" + std::to_string(i) + "</p>";
    }
    return body + "</div>";
}

// rebuild and kept are indexed by the place in the new list of 11 children. Child 0 is the
// inserted paragraph and is built anew; each later child i keeps the old element with key k(i -
// 1), so child 3 keeps k2.
TEST_F(MatchingTest, KeyedChildrenKeepTheirElements) {
    Document d = build(keyed_list(false, true));
    const Matched m = match(d, keyed_list(true, true));
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.result.rebuilds.size(), 1u);
    const ChildrenRebuild& r = m.result.rebuilds[0];
    EXPECT_EQ(r.parent, by_id(d, "list"));
    ASSERT_EQ(r.rebuild.size(), 11u);
    EXPECT_EQ(r.rebuild[0], 1);
    for (size_t i = 1; i < 11; ++i) {
        EXPECT_EQ(r.rebuild[i], 0) << i;
        ASSERT_EQ(r.kept[i].size(), 1u);
        EXPECT_EQ(d.at(r.kept[i][0]).attributes.at("data-vl-id"), "k" + std::to_string(i - 1));
    }
}

// Without keys, nothing ties a new paragraph to an old one once the list has grown. With keys and
// p:first-child, the paragraph put in front takes the first place from k0, whose style would go
// stale although its own markup is unchanged.
TEST_F(MatchingTest, UnkeyedOrStructuralListsAreRebuiltWhole) {
    {
        Document d = build(keyed_list(false, false));
        const Matched m = match(d, keyed_list(true, false));
        ASSERT_TRUE(m.ok);
        ASSERT_EQ(m.result.rebuilds.size(), 1u);
        for (const uint8_t flag : m.result.rebuilds[0].rebuild) EXPECT_EQ(flag, 1);
    }
    {
        const char* css = "p:first-child { color: red }";
        Document d = build(keyed_list(false, true), css);
        const Matched m = match(d, keyed_list(true, true), css);
        ASSERT_TRUE(m.ok);
        ASSERT_EQ(m.result.rebuilds.size(), 1u);
        for (const uint8_t flag : m.result.rebuilds[0].rebuild) EXPECT_EQ(flag, 1);
    }
}

// Two old paragraphs share the key a, so it cannot tell which of them a new one continues; all
// three new children are built anew.
TEST_F(MatchingTest, DuplicateKeysAreNotPaired) {
    Document d = build("<div><p data-vl-id=a>1</p><p data-vl-id=a>2</p></div>");
    const Matched m = match(d, "<div><i>0</i><p data-vl-id=a>1</p><p data-vl-id=a>2</p></div>");
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.result.rebuilds.size(), 1u);
    for (const uint8_t flag : m.result.rebuilds[0].rebuild) EXPECT_EQ(flag, 1);
}

TEST_F(MatchingTest, SiblingSelectorsRebuildTheWholeListOfAChangedChild) {
    const char* css = "p + p { color: red }";
    Document d = build("<div><p>a</p><p>b</p><span><i>x</i></span></div>", css);
    const Matched m = match(d, "<div><p>a</p><p>b</p><span><i>x</i>y</span></div>", css);
    ASSERT_TRUE(m.ok);
    // The span's own list is rebuilt; that marks the span in the div's list
    // only when the span itself must be rebuilt, which it is not.
    ASSERT_EQ(m.result.rebuilds.size(), 1u);
    // The two entries are the i element and the new text y; the div's own list would have three.
    EXPECT_EQ(m.result.rebuilds[0].rebuild.size(), 2u);

    // A child that must be built anew cuts the pairs its siblings added.
    Document e = build("<div><p>a</p><p>b</p><input value=a></div>", css);
    const Matched n = match(e, "<div><p>a</p><p>b</p><input value=b></div>", css);
    ASSERT_TRUE(n.ok);
    ASSERT_EQ(n.result.rebuilds.size(), 1u);
    for (const uint8_t flag : n.result.rebuilds[0].rebuild) EXPECT_EQ(flag, 1);
    // node_pairs ties new nodes to old elements. A pair left over for a paragraph would keep an
    // element that the rebuild of the whole list replaces.
    for (const auto& [node, element] : n.result.node_pairs)
        EXPECT_NE(e.at(element).kind, ElementKind::Paragraph);
    EXPECT_TRUE(n.result.node_lists.empty());
}

// The selector spells the attribute in capitals and still blocks the style edit, since HTML
// attribute names ignore case. The match leaves its finding in the document, where 1 records that
// such a selector exists.
TEST_F(MatchingTest, StyleSelectorAnswerIsKept) {
    Document d = build("<div style='color: red'>x</div>", "[STYLE] { color: red }");
    ASSERT_FALSE(match(d, "<div style='color: blue'>x</div>", "[STYLE] { color: red }").ok);
    EXPECT_EQ(d.style_attribute_selectors, 1);
}

// The class value is a in both versions. A different quote around it is enough for one attribute
// change, while the same spelling gives none.
TEST_F(MatchingTest, AttributeHoleInTheOtherQuoteCountsAsChanged) {
    Document d = build("<p class=\"a\" title=t>x</p>");
    ASSERT_EQ(d.holes_usable, 1);
    const Matched same = match(d, "<p class=\"a\" title=t>x</p>");
    ASSERT_TRUE(same.ok);
    EXPECT_TRUE(same.result.attribute_changes.empty());
    const Matched other = match(d, "<p class='a' title=t>x</p>");
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(other.result.attribute_changes.size(), 1u);
}

// The hole is set to new by hand while d.source still says old. Matching against old reports a
// change back to old and matching against new reports none, so the hole's value decides, not the
// page the document was built from.
TEST_F(MatchingTest, TextComparedAgainstTheHoleValue) {
    Document d = build("<p>old</p>");
    for (Hole& hole : d.holes) {
        if (hole.is_text != 0 && hole.value == "old") hole.value = "new";
    }
    const Matched back = match(d, "<p>old</p>");
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.result.text_changes.size(), 1u);
    EXPECT_EQ(back.result.text_changes[0].texts, std::vector<std::string>{"old"});
    const Matched same = match(d, "<p>new</p>");
    ASSERT_TRUE(same.ok);
    EXPECT_TRUE(same.result.text_changes.empty());
}

// Depth counts from 0 at the html element, so head and body alone give 1 and a p in a div gives 3.
// Texts and comments are not counted, but elements inside a template are.
TEST(TreeMeasure, CountsElementsAndDepth) {
    struct Case {
        const char* html;
        int32_t elements;
        int32_t depth;
    };
    const Case cases[] = {
        {"", 3, 1},  // html, head, body
        {"<div><p>x</p></div>", 5, 3},
        {"<template><p>x</p></template>", 5, 3},  // the template sits in the head
        {"<!--c-->text", 3, 1},
    };
    for (const Case& c : cases) {
        const html_parser::ParseOutput tree = html_parser::parse(c.html);
        const auto [elements, depth] =
            measure_tree(tree.nodes, static_cast<uint32_t>(tree.nodes.size()), tree.document);
        EXPECT_EQ(elements, c.elements) << c.html;
        EXPECT_EQ(depth, c.depth) << c.html;
    }
}

TEST(TreeComparison, NamesAndSubtrees) {
    const std::string a = "<my-Tag x=1>t</my-Tag><b>u</b>";
    const std::string b = "<my-tag x=1>t</my-tag><b>u</b>";
    const html_parser::ParseOutput ta = html_parser::parse(a);
    const html_parser::ParseOutput tb = html_parser::parse(b);
    const TreeSide sa{&ta, a};
    const TreeSide sb{&tb, b};
    // Node 0 is the root of the whole tree in the calls below, so 0 can mean not found.
    uint32_t custom = 0;
    for (uint32_t i = 0; i < ta.nodes.size(); ++i) {
        if (ta.nodes[i].node_type == html_parser::NodeType::Element &&
            html_parser::as_element(ta.nodes, i).tag == html_parser::tag::kUnknown) {
            custom = i;
        }
    }
    ASSERT_NE(custom, 0u);
    // The name is returned as the source spells it, so my-Tag and my-tag count as different
    // elements, and so do the trees around them.
    EXPECT_EQ(tag_name_of_node(sa, custom), "my-Tag");
    EXPECT_FALSE(same_element(sa, custom, sb, custom));
    EXPECT_TRUE(same_element(sa, custom, sa, custom));
    EXPECT_FALSE(same_subtree(sa, 0, sb, 0));
    EXPECT_TRUE(same_subtree(sa, 0, sa, 0));
    EXPECT_TRUE(contains_special_element(ta, 0));
    EXPECT_FALSE(contains_special_element(ta, custom));
}

TEST(GeneratedContentVerdict, TableOfTexts) {
    struct Case {
        const char* before;
        const char* after;
        bool touches;
    };
    const Case cases[] = {
        {"color: red", "color: blue", true},
        {"color: red", "color: red", false},
        {"color: red", "color: red; width: 1px", false},
        {"color: var(--a)", "color: blue", false},
        {"content: url(a)", "content: url(b)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(style_change_touches_generated_content(c.before, c.after), c.touches) << c.before;
    }
}

}  // namespace
}  // namespace vireolay::patch
