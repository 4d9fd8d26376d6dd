#include <atomic>

#include "vireolay/base/cancel.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/cascade/tests/fixture.h"
#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

class SheetsTest : public testing_support::CascadeTest {
  protected:
    void queue(Document& d, ElementId id, std::string_view property, std::string text,
               bool important = false) {
        PendingDeclaration p;
        p.value = std::move(text);
        p.property = id_of(property);
        p.important = important;
        d.at(id).pending_declarations.push_back(std::move(p));
    }
};

struct CascadeCase {
    std::string_view master;
    std::string_view html;
    std::string_view property;
    std::string_view expected;  // the declared value of #t
};

TEST_F(SheetsTest, MatchedDeclarationsComeOutInCascadeOrder) {
    const CascadeCase cases[] = {
        // Importance beats position and origin.
        {"p { color: red !important }", "<style>p { color: blue }</style><p id=t>", "color",
         "#ff0000ff!"},
        {"", "<style>p { color: red !important } #t { color: blue }</style><p id=t>", "color",
         "#ff0000ff!"},
        {"", "<style>p { color: red !important } p { color: blue !important }</style><p id=t>",
         "color", "#0000ffff!"},
        // Specificity, then position, within an origin.
        {"", "<style>#t { color: red } p { color: blue }</style><p id=t>", "color", "#ff0000ff"},
        {"", "<style>p.x { color: red } p { color: blue }</style><p id=t class=x>", "color",
         "#ff0000ff"},
        {"", "<style>p { color: red } p { color: blue }</style><p id=t>", "color", "#0000ffff"},
        {"", "<style>p { color: red }</style><style>p { color: blue }</style><p id=t>", "color",
         "#0000ffff"},
        {"", "<style>:where(#t) { color: red } p { color: blue }</style><p id=t>", "color",
         "#0000ffff"},
        // The document's own sheets come after the master sheet.
        {"#t { color: red }", "<style>p { color: blue }</style><p id=t>", "color", "#0000ffff"},
        {"p { color: red; width: 1px }", "<style>p { color: blue }</style><p id=t>", "width",
         "1/9"},
        // CSS-wide keywords.
        {"", "<style>p { color: red } p { color: inherit }</style><p id=t>", "color", "inherit"},
        {"", "<style>p { color: red } p { color: initial }</style><p id=t>", "color", "initial"},
        {"", "<style>p { margin: unset }</style><p id=t>", "margin-left", "unset"},
        // An invalid value is dropped and leaves the earlier one.
        {"", "<style>p { color: red } p { color: nonsense }</style><p id=t>", "color", "#ff0000ff"},
        {"", "<style>p { width: 3px } #t { width: red; width: -1 }</style><p id=t>", "width",
         "3/9"},
        {"", "<style>p { color: red } p { color: blue; }}</style><p id=t>", "color", "#0000ffff"},
        // Media conditions, against a 400 x 300 viewport.
        {"", "<style>@media (min-width: 999999px) { p { color: red } }</style><p id=t>", "color",
         "-"},
        {"", "<style>@media (max-width: 500px) { p { color: red } }</style><p id=t>", "color",
         "#ff0000ff"},
        {"@media (max-width: 500px) { p { color: red } }", "<p id=t>", "color", "#ff0000ff"},
        // Selectors that reach the element through state or structure.
        {"", "<style>a:link { color: red }</style><a id=t href=x>", "color", "#ff0000ff"},
        {"", "<style>a:link { color: red }</style><a id=t>", "color", "-"},
        {"", "<style>:link { color: red }</style><link id=t href=x>", "color", "-"},
        {"", "<style>li:nth-child(2) { color: red }</style><ul><li><li id=t></ul>", "color",
         "#ff0000ff"},
        {"", "<style>p:hover { color: red }</style><p id=t>", "color", "-"},
    };
    for (const CascadeCase& c : cases) {
        const Document d = create(c.html, c.master);
        EXPECT_EQ(show(d, by_id(d, "t"), c.property), c.expected) << c.master << " | " << c.html;
        EXPECT_EQ(d.rule_application_depth, 0);
    }
}

TEST_F(SheetsTest, TheStyleAttributeComesAfterTheMatchedRules) {
    const CascadeCase cases[] = {
        {"", "<style>#t.x { color: blue }</style><p id=t class=x style='color: red'>", "color",
         "#ff0000ff"},
        {"", "<style>p { color: blue !important }</style><p id=t style='color: red'>", "color",
         "#0000ffff!"},
        {"p { color: blue !important }", "<p id=t style='color: red !important'>", "color",
         "#ff0000ff!"},
        {"", "<style>p { color: blue }</style><p id=t style='color: inherit'>", "color", "inherit"},
        {"", "<style>p { color: blue }</style><p id=t style='color: nonsense; width: 2px'>",
         "color", "#0000ffff"},
        {"", "<style>p { width: 1px }</style><p id=t style='margin: 0; width: 2px'>", "width",
         "2/9"},
    };
    cascade::StyleTextCache cache;
    for (const CascadeCase& c : cases) {
        Document d = create(c.html, c.master);
        const ElementId t = by_id(d, "t");
        // As the style computation does it, on top of the sheets' values.
        cascade::set_style_text(d.at(t).declared, *names, cache, d.at(t).attributes.at("style"),
                                &container);
        EXPECT_EQ(show(d, t, c.property), c.expected) << c.master << " | " << c.html;
    }
}

TEST_F(SheetsTest, QueuedDeclarationsAreParsedOnce) {
    Document d = create("<table><tr><td id=t></td></tr></table>");
    const ElementId cell = by_id(d, "t");
    queue(d, cell, "background-color", "#00ff00");
    queue(d, cell, "width", "nonsense");
    cascade::parse_style_attributes(d, options);
    EXPECT_EQ(show(d, cell, "background-color"), "#00ff00ff");
    EXPECT_EQ(show(d, cell, "width"), "-");
    EXPECT_EQ(d.at(cell).pending_processed, 2u);

    const DeclarationStore before = d.at(cell).declared;
    cascade::parse_style_attributes(d, options);  // nothing new
    EXPECT_EQ(d.at(cell).declared.next_order, before.next_order);

    // An entry queued later is parsed by the next pass alone; a tokenized one
    // goes to the value parser as it is.
    PendingDeclaration tokens;
    tokens.value = css_parser::parse_component_values("3px", css_parser::kGroupAndStrip);
    tokens.property = id_of("height");
    d.at(cell).pending_declarations.push_back(tokens);
    queue(d, cell, "background-color", "blue");
    cascade::parse_style_attributes(d, options);
    EXPECT_EQ(show(d, cell, "height"), "3/9");
    EXPECT_EQ(show(d, cell, "background-color"), "#0000ffff");
    EXPECT_EQ(d.at(cell).pending_processed, 4u);
}

TEST_F(SheetsTest, QueuedDeclarationsYieldToImportantRules) {
    Document d = create("<style>p { color: red !important; width: 1px }</style><p id=t>");
    const ElementId p = by_id(d, "t");
    queue(d, p, "color", "blue");
    queue(d, p, "width", "2px");
    cascade::parse_style_attributes(d, options);
    EXPECT_EQ(show(d, p, "color"), "#ff0000ff!");
    EXPECT_EQ(show(d, p, "width"), "2/9");
}

TEST_F(SheetsTest, TheContainerIsGivenOnlyWhenTheEntryAsksForIt) {
    // The container refuses every declaration it is asked about.
    static constexpr DocumentContainerOps refusing = {
        nullptr, nullptr,
        nullptr, viewport,
        nullptr, [](void*, std::string_view, const std::vector<ComponentValue>&) { return false; }};
    Document d = create("<p id=t>");
    const ElementId p = by_id(d, "t");
    DocumentContainer strict{nullptr, &refusing};
    options.container = &strict;
    PendingDeclaration with;
    with.value = std::string("50dvh");
    with.property = id_of("width");
    with.uses_container = true;
    PendingDeclaration without = with;
    without.property = id_of("height");
    without.uses_container = false;
    d.at(p).pending_declarations = {with, without};
    cascade::parse_style_attributes(d, options);
    // The container's viewport turns dynamic units into pixels (its filter is
    // not asked here); without one the value does not parse.
    EXPECT_EQ(show(d, p, "width"), "150/9");
    EXPECT_EQ(show(d, p, "height"), "-");
}

TEST_F(SheetsTest, LateElementsGetTheMasterRulesOnce) {
    Document d = create("<div id=t></div>", "span { color: red } span.inner { width: 1px }");
    const ElementId host = by_id(d, "t");
    const ElementId inner = Document::create_element_of_kind(d, ElementKind::Generic);
    Document::set_element_name(d, *names, inner, "span");
    Document::set_attribute(d, *names, inner, "class", "inner");
    Document::append_child(d, host, inner);
    d.at(inner).created_late = 1;
    cascade::parse_style_attributes(d, options);
    EXPECT_EQ(show(d, inner, "color"), "#ff0000ff");
    EXPECT_EQ(show(d, inner, "width"), "1/9");
    EXPECT_EQ(d.at(inner).master_rules_applied, 1);
    EXPECT_EQ(d.at(inner).matched_rules.size(), 2u);
    cascade::parse_style_attributes(d, options);
    EXPECT_EQ(d.at(inner).matched_rules.size(), 2u);
    EXPECT_EQ(d.at(host).matched_rules.size(), 0u);  // elements not made late are left alone
}

// Elements with the same matches hold one list of matched rules; a change
// to one element's list (a rule more, a flag the replay turns) is its own.
TEST_F(SheetsTest, AlikeElementsHoldOneListOfMatchedRules) {
    Document d = create(
        "<div id=a class=x></div><div id=b class=x></div><div id=c class=y></div>"
        "<span id=s class=x></span><div id=e class=x></div>",
        "div { color: red } .x { width: 1px } div:hover { height: 5px }");
    const ElementId a = by_id(d, "a"), b = by_id(d, "b"), c = by_id(d, "c"), s = by_id(d, "s"),
                    e = by_id(d, "e");
    ASSERT_EQ(d.at(a).matched_rules.size(), 3u);
    EXPECT_TRUE(d.at(a).matched_rules.same_list(d.at(b).matched_rules));
    EXPECT_FALSE(d.at(a).matched_rules.same_list(d.at(c).matched_rules));
    EXPECT_FALSE(d.at(a).matched_rules.same_list(d.at(s).matched_rules));

    cascade::apply_stylesheet(d, options, a, sheet("#a { min-width: 2px }"));
    EXPECT_EQ(d.at(a).matched_rules.size(), 4u);
    EXPECT_EQ(d.at(b).matched_rules.size(), 3u);
    EXPECT_EQ(show(d, a, "min-width"), "2/9");
    EXPECT_EQ(show(d, b, "min-width"), "-");

    // The replay under a pointer state turns the hover rule's flag of b alone.
    EXPECT_EQ(d.at(b).matched_rules[2].applied, 0);
    d.at(b).states.push_back(id_of("hover"));
    cascade::reapply_rules(d, options, b);
    EXPECT_EQ(d.at(b).matched_rules[2].applied, 1);
    EXPECT_EQ(show(d, b, "height"), "5/9");
    EXPECT_EQ(d.at(a).matched_rules[2].applied, 0);
    EXPECT_EQ(show(d, a, "height"), "-");
    EXPECT_EQ(d.at(e).matched_rules[2].applied, 0);
    EXPECT_EQ(show(d, e, "height"), "-");

    // Without the state b's matches are e's again, and so is its list.
    d.at(b).states.clear();
    cascade::reapply_rules(d, options, b);
    EXPECT_EQ(d.at(b).matched_rules[2].applied, 0);
    EXPECT_EQ(show(d, b, "height"), "-");
    EXPECT_TRUE(d.at(b).matched_rules.same_list(d.at(e).matched_rules));
}

TEST_F(SheetsTest, AnchorsWithAnHrefGainTheLinkStateOnce) {
    Document d = create("<a id=t href=x></a><a id=u></a>");
    const StringId link = id_of("link");
    const ElementId a = by_id(d, "t");
    const auto count = [&](ElementId id) {
        const auto& s = d.at(id).states;
        return std::count(s.begin(), s.end(), link);
    };
    // Creation applies the master and the author sheets; repeated
    // applications (a document that restyles) add no further entry.
    EXPECT_EQ(count(a), 1);
    const StyleRuleList rules = sheet("a:link { color: red }");
    cascade::apply_stylesheet(d, options, a, rules);
    cascade::apply_stylesheet(d, options, a, rules);
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(show(d, a, "color"), "#ff0000ff");
    EXPECT_EQ(count(by_id(d, "u")), 0);
    cascade::apply_stylesheet(d, options, by_id(d, "u"), rules);
    EXPECT_EQ(show(d, by_id(d, "u"), "color"), "-");
}

TEST_F(SheetsTest, TheOutermostApplicationStartsAFreshStepBudget) {
    Document d = create("<p id=t>");
    const ElementId p = by_id(d, "t");
    const StyleRuleList rules = sheet("p { color: red }");

    d.selector_steps = cascade::kMaxSelectorSteps;
    cascade::apply_stylesheet(d, options, p, rules);
    EXPECT_EQ(show(d, p, "color"), "#ff0000ff");
    EXPECT_EQ(d.selector_steps, 1u);

    // Inside a running restyle or application the budget carries on.
    for (int32_t Document::*depth : {&Document::restyle_depth, &Document::rule_application_depth}) {
        Document n = create("<p id=t>");
        n.selector_steps = cascade::kMaxSelectorSteps;
        n.*depth = 1;
        cascade::apply_stylesheet(n, options, by_id(n, "t"), rules);
        EXPECT_EQ(show(n, by_id(n, "t"), "color"), "-");
        EXPECT_EQ(n.at(by_id(n, "t")).matched_rules.size(), 0u);
        EXPECT_EQ(n.*depth, 1);
    }
}

TEST_F(SheetsTest, ABudgetSpentByOnePassFailsItsLaterMatches) {
    // Every rule that fails on an element still charges a step there; with
    // enough of both the budget runs out and later rules stop matching.
    std::string html = "<!DOCTYPE html><div>";
    for (int i = 0; i < 2000; ++i) html += "<i></i>";
    html += "</div><p id=t>";
    std::string css;
    for (int i = 0; i < 2100; ++i) css += "[zz] {}\n";
    css += "p#t { color: red }";
    const Document d = create(html, css);
    EXPECT_EQ(show(d, by_id(d, "t"), "color"), "-");
    const Document small = create("<!DOCTYPE html><p id=t>", css);
    EXPECT_EQ(show(small, by_id(small, "t"), "color"), "#ff0000ff");
}

TEST_F(SheetsTest, TextRunsAreNotOffered) {
    Document d = create("<p id=t>some words</p>");
    const ElementId p = by_id(d, "t");
    d.selector_steps = 0;
    cascade::apply_stylesheet(d, options, p, sheet("* { color: red }"));
    EXPECT_EQ(d.selector_steps, 1u);  // the paragraph alone
}

TEST_F(SheetsTest, StyleSheetMediaListsAndRecords) {
    Document d;
    const ElementId p = Document::create_element_of_kind(d, ElementKind::Paragraph);
    Document::set_element_name(d, *names, p, "p");
    d.root = p;
    CreationStages stages;
    cascade::use_cascade(stages);
    const auto tokens = [](std::string_view text) {
        return css_parser::parse_component_values(text, 0);
    };
    const auto narrow = stages.parse_media_list(nullptr, options, tokens("(max-width: 500px)"),
                                                viewport(nullptr), 16);
    const auto wide = stages.parse_media_list(nullptr, options, tokens("(min-width: 999px)"),
                                              viewport(nullptr), 16);
    cascade::add_stylesheet(d, options, SheetOrigin::Author, "p { color: red }", "", narrow);
    cascade::add_stylesheet(d, options, SheetOrigin::Author,
                            "p { width: 1px } @media print { p { height: 1px } }", "", wide);
    cascade::add_stylesheet(d, options, SheetOrigin::Author, "p { z-index: 1 }", "", narrow);
    EXPECT_EQ(d.media_lists.size(), 2u);
    EXPECT_EQ(d.rule_media.size(), 4u);
    ASSERT_EQ(d.author_sheet.size(), 4u);
    // Positions continue across the texts of one origin.
    EXPECT_EQ(d.author_sheet[3]->order, 3u);
    cascade::apply_stylesheet(d, options, p, d.author_sheet);
    EXPECT_EQ(show(d, p, "color"), "#ff0000ff");
    EXPECT_EQ(show(d, p, "width"), "-");
    EXPECT_EQ(show(d, p, "height"), "-");
    EXPECT_EQ(d.at(p).matched_rules.size(), 4u);

    MediaFeatures big = viewport(nullptr);
    big.width = 1200;
    EXPECT_TRUE(stages.update_media_results(nullptr, d, options, big));
    cascade::reapply_rules(d, options, p);
    EXPECT_EQ(show(d, p, "color"), "-");
    EXPECT_EQ(show(d, p, "width"), "1/9");
}

}  // namespace
}  // namespace vireolay

namespace vireolay {
namespace {

class StructuralTest : public testing_support::CascadeTest {};

// The structural pseudo-classes inside a pass, with text, a comment and a
// generated box among the children: the counted siblings are a b c d e f
// (li b li b li i), and g is the only child of its paragraph.
TEST_F(StructuralTest, APassCountsOnlyTheSiblingsThatCount) {
    const std::string body =
        "<ul><li id=a></li>text<!--c--><b id=b></b><li id=c></li> <b id=d></b><li id=e></li>"
        "<i id=f></i></ul><p> <span id=g></span> </p>";
    struct Case {
        std::string_view selector;
        std::string_view red;  // the ids that match
    };
    const Case cases[] = {
        {":nth-child(2n+1)", "aceg"}, {":nth-child(-n+2)", "abg"},
        {":nth-last-child(2)", "e"},  {":nth-last-child(odd)", "bdfg"},
        {":nth-of-type(2)", "cd"},    {":nth-last-of-type(1)", "defg"},
        {":first-child", "ag"},       {":last-child", "fg"},
        {":first-of-type", "abfg"},   {":last-of-type", "defg"},
        {":only-of-type", "fg"},      {":only-child", "g"},
        {":nth-child(2 of li)", "c"}, {":nth-last-child(1 of b)", "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        const Document d =
            create("<style>ul::before { content: 'x' } li" + std::string(c.selector) + ", b" +
                   std::string(c.selector) + ", i" + std::string(c.selector) + ", span" +
                   std::string(c.selector) + " { color: red }</style>" + body);
        for (const char id : std::string_view("abcdefg")) {
            const bool red = c.red.find(id) != std::string_view::npos;
            EXPECT_EQ(show(d, by_id(d, std::string(1, id)), "color"), red ? "#ff0000ff" : "-")
                << "#" << id;
        }
    }
}

// Every child of a wide parent is matched against its nth rules at the
// cost of one walk of the parent: counting the elder siblings for each
// child spent the pass's budget past the 4,000th or so of 8,000, and the
// rest were left unstyled.
TEST_F(StructuralTest, TheChildrenOfAWideParentAllMatchTheirNthRules) {
    std::string html =
        "<style>i:nth-child(odd) { color: red } i:nth-child(even) { color: blue }"
        "i:nth-last-child(n+1) { background-color: red } i:nth-of-type(n) { outline-color: red }"
        "i:nth-last-of-type(n) { border-top-color: red }</style><div>";
    for (int i = 0; i < 8000; ++i) html += "<i></i>";
    html += "<i id=t></i></div>";
    const Document d = create(html);
    const ElementId t = by_id(d, "t");
    EXPECT_EQ(show(d, t, "color"), "#ff0000ff");
    for (const std::string_view property :
         {"background-color", "outline-color", "border-top-color"})
        EXPECT_EQ(show(d, t, property), "#ff0000ff") << property;
}

// Positions are kept for one pass only: a pass after the children were
// reordered counts them again.
TEST_F(StructuralTest, TheNextPassCountsTheChildrenAgain) {
    Document d = create("<div id=p><i id=a></i><i id=b></i></div>");
    const StyleRuleList rules =
        sheet("i:first-child { color: red } i:last-child { background-color: red }");
    const ElementId p = by_id(d, "p");
    cascade::apply_stylesheet(d, options, p, rules);
    EXPECT_EQ(show(d, by_id(d, "a"), "color"), "#ff0000ff");
    std::swap(d.at(p).children.front(), d.at(p).children.back());
    for (const ElementId child : d.at(p).children) d.at(child).declared = DeclarationStore{};
    cascade::apply_stylesheet(d, options, p, rules);
    EXPECT_EQ(show(d, by_id(d, "b"), "color"), "#ff0000ff");
    EXPECT_EQ(show(d, by_id(d, "a"), "color"), "-");
    EXPECT_EQ(show(d, by_id(d, "a"), "background-color"), "#ff0000ff");
}

// A pass whose cancel flag is set matches nothing more; with the flag
// clear the same pass styles the element.
TEST_F(StructuralTest, ACancelledPassMatchesNothing) {
    const StyleRuleList rules = sheet("p { color: red }");
    for (const bool cancelled : {false, true}) {
        Document d = create("<div id=r><p id=t></p></div>");
        std::atomic<bool> flag{cancelled};
        const CancelScope scope(&flag);
        cascade::apply_stylesheet(d, options, by_id(d, "r"), rules);
        EXPECT_EQ(show(d, by_id(d, "t"), "color"), cancelled ? "-" : "#ff0000ff");
    }
}

}  // namespace
}  // namespace vireolay
