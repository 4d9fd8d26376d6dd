/*
 * Checks the decisions that tell whether an element can be changed in place. Text tests look for
 * counters and custom properties, selector_dependencies gathers flags and names from the style
 * sheet, and attribute_change_matters compares an old and a new value against those names.
 * can_change_attributes brings these together with the tag name and the container's answer. The
 * gathered result is stored in d.dependencies on the first call, so tests that read it call
 * selector_dependencies first.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/patch/dependencies.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::patch {
namespace {

// The two checks disagree on purpose. mentions_counter ignores case but needs a fitting character
// after the word, so COUNTER(x) counts and counterx does not. style_text_needs_rebuild is
// case-sensitive and takes the bare word, so its answers for those two are the other way round;
// var( and a leading -- also trigger it.
TEST(CounterMentions, TableOfTexts) {
    struct Case {
        const char* text;
        bool counter;
        bool rebuild;
    };
    const Case cases[] = {
        {"counter-reset: a", true, true}, {"COUNTER(x)", true, false},
        {"counters(a)", true, true},      {"CounterS", true, false},
        {"counter", false, true},         {"counterx", false, true},
        {"width: var(--a)", false, true}, {"--x: 1", false, true},
        {"color: red", false, false},     {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mentions_counter(c.text), c.counter) << c.text;
        EXPECT_EQ(style_text_needs_rebuild(c.text), c.rebuild) << c.text;
    }
    // An empty needle is never found, and a needle longer than the text is simply absent.
    EXPECT_FALSE(contains_bytes("abc", ""));
    EXPECT_FALSE(contains_bytes("ab", "abc"));
}

class SelectorDependencyTest : public testing_support::LayoutTest {
  protected:
    bool has(const std::set<StringId>& set, std::string_view name) {
        return set.contains(string_id::intern(*names, name));
    }
};

// Nesting does not hide a dependency: :not(p:empty) gives 5 just as p:empty does, and :is(a + b)
// gives 3 like li + li. Plain descendant and child combinators give 0.
TEST_F(SelectorDependencyTest, FlagsByStyleSheet) {
    struct Case {
        const char* css;
        int32_t flags;
    };
    const Case cases[] = {
        {"li + li { color: red }", 3},        {"li ~ li { color: red }", 3},
        {"li:first-child { color: red }", 2}, {"li:nth-child(2 of .a) { color: red }", 3},
        {"p:empty { color: red }", 5},        {":not(p:empty) { color: red }", 5},
        {":is(a + b) { color: red }", 3},     {"li { counter-reset: n }", 4},
        {".a .b { color: red }", 0},          {"div > p { color: red }", 0},
    };
    for (const Case& c : cases) {
        // The markup has no li at all, so the flags come from the selectors in the sheet and not
        // from what they match.
        Document d = build("<p>x</p>", c.css);
        EXPECT_EQ(selector_dependencies(d, *names), c.flags) << c.css;
    }
}

// A name outside the subject compound matters because changing it on one element can restyle
// another. In .a .b the class a is collected and b is not, since b affects just the element that
// carries it.
TEST_F(SelectorDependencyTest, NamesOutsideTheSubjectCompound) {
    Document d =
        build("<p>x</p>",
              ".a .b { color: red } #i > .c[title] { color: red } .d:checked .e { color: red }"
              " :not(.f .g) { color: red } .h { --x: 1 } .k:disabled { color: red }");
    // Fills d.dependencies, which is read below. The flags stay 0 although names are collected:
    // the two results are independent.
    ASSERT_EQ(selector_dependencies(d, *names), 0);
    const SelectorDependencies& s = d.dependencies;
    EXPECT_TRUE(has(s.classes, "a"));
    EXPECT_FALSE(has(s.classes, "b"));
    EXPECT_TRUE(has(s.ids, "i"));
    EXPECT_FALSE(has(s.classes, "c"));
    EXPECT_FALSE(has(s.attributes, "title"));
    EXPECT_TRUE(has(s.classes, "d"));
    // A state pseudo-class is recorded through the attributes behind it, so :checked yields both
    // checked and selected. In .k:disabled it belongs to the subject and adds nothing.
    EXPECT_TRUE(has(s.attributes, "checked"));
    EXPECT_TRUE(has(s.attributes, "selected"));
    // A list nested in the subject compound is walked with its own subject
    // skipped; its further compounds count.
    EXPECT_TRUE(has(s.classes, "f"));
    EXPECT_FALSE(has(s.classes, "g"));
    // A rule that declares a custom property collects its subject as well.
    EXPECT_TRUE(has(s.classes, "h"));
    EXPECT_FALSE(has(s.classes, "k"));
    EXPECT_FALSE(has(s.attributes, "disabled"));
}

TEST_F(SelectorDependencyTest, ComputedOnce) {
    Document d = build("<p>x</p>", "li + li { color: red }");
    ASSERT_EQ(selector_dependencies(d, *names), 3);
    // A second computation over the cleared sheet would find no sibling rule, so getting 3 again
    // shows that the stored result is returned.
    d.author_sheet.clear();
    EXPECT_EQ(selector_dependencies(d, *names), 3);
}

TEST_F(SelectorDependencyTest, StyleAttributeSelectors) {
    struct Case {
        const char* css;
        bool tests_style;
    };
    // The attribute name is compared whole and without regard to case: STYLE counts, styles does
    // not. It is found on either side of a combinator and inside :not, while a class called style
    // is something else.
    const Case cases[] = {
        {"[style] { color: red }", true},       {"div[STYLE*=x] p { color: red }", true},
        {":not([style]) { color: red }", true}, {"[styles] { color: red }", false},
        {".style { color: red }", false},
    };
    for (const Case& c : cases) {
        Document d = build("<p>x</p>", c.css);
        bool found = false;
        for (const SharedSelector& rule : d.author_sheet)
            found = found || selector_tests_style_attribute(*names, *rule);
        EXPECT_EQ(found, c.tests_style) << c.css;
    }
}

TEST_F(SelectorDependencyTest, AttributeChangesThatMatter) {
    Document d =
        build("<p>x</p>", "[title] p { color: red } #x p { color: red } .on p { color: red }");
    selector_dependencies(d, *names);
    // Holds plain pointers to the document's dependencies and the name table, so both must outlive
    // it. The last field selects quirks matching, where class and id names ignore case.
    const AttributeChangeContext context{&d.dependencies, names.get(), false};
    EXPECT_TRUE(attribute_change_matters(context, "title", std::nullopt, "t"));
    EXPECT_FALSE(attribute_change_matters(context, "lang", "a", "b"));
    // An id change matters when either the old or the new value is named in the sheet: y to x and
    // x to nothing do, y to z does not.
    EXPECT_TRUE(attribute_change_matters(context, "id", "y", "x"));
    EXPECT_TRUE(attribute_change_matters(context, "id", "x", std::nullopt));
    EXPECT_FALSE(attribute_change_matters(context, "id", "y", "z"));
    EXPECT_TRUE(attribute_change_matters(context, "class", "a", "a on"));
    // Classes are compared as sets of tokens, so a different order or a tab as separator is no
    // change.
    EXPECT_FALSE(attribute_change_matters(context, "class", "on a", "a\ton"));
    EXPECT_FALSE(attribute_change_matters(context, "class", "a", "b"));
    EXPECT_FALSE(attribute_change_matters(context, "class", "ON", "a"));
    const AttributeChangeContext quirks{&d.dependencies, names.get(), true};
    EXPECT_TRUE(attribute_change_matters(quirks, "class", "ON", "a"));
    EXPECT_TRUE(attribute_change_matters(quirks, "id", "X", std::nullopt));
}

TEST_F(SelectorDependencyTest, AttributeSetsAdmittedInPlace) {
    Document d =
        build("<span id=s class=a>x</span><input id=i><div id=d style='color: red'>y</div>",
              ".on span { color: red }");
    selector_dependencies(d, *names);
    const ElementId span = by_id(d, "s");
    AttributeMap changed = d.at(span).attributes;
    changed["class"] = "b";
    // The tag matches without regard to case, and class b is not named in the sheet. Below, an
    // empty or different tag is refused, and so is class on, which selects descendants.
    EXPECT_TRUE(can_change_attributes(d, options, span, "SPAN", 0, changed, 0));
    EXPECT_FALSE(can_change_attributes(d, options, span, "span", 0, changed, 1));
    EXPECT_FALSE(can_change_attributes(d, options, span, "", 0, changed, 0));
    EXPECT_FALSE(can_change_attributes(d, options, span, "div", 0, changed, 0));
    changed["class"] = "on";
    EXPECT_FALSE(can_change_attributes(d, options, span, "span", 0, changed, 0));

    const ElementId input = by_id(d, "i");
    AttributeMap same = d.at(input).attributes;
    // An input is refused even when its attributes stay exactly the same.
    EXPECT_FALSE(can_change_attributes(d, options, input, "input", 0, same, 0));

    const ElementId div = by_id(d, "d");
    AttributeMap style = d.at(div).attributes;
    // A plain inline style may change in place; one that uses var( may not, in line with
    // style_text_needs_rebuild.
    style["style"] = "color: blue";
    EXPECT_TRUE(can_change_attributes(d, options, div, "div", 0, style, 0));
    style["style"] = "color: var(--c)";
    EXPECT_FALSE(can_change_attributes(d, options, div, "div", 0, style, 0));
}

// A container that renames every element it is offered.
bool rename_to_section(void*, std::string& tag, bool, AttributeMap&) {
    tag = "section";
    return true;
}

TEST_F(SelectorDependencyTest, TheContainerHasTheLastWordOnTheName) {
    Document d = build("<div id=d>y</div>");
    selector_dependencies(d, *names);
    // Copies the test container's table so that just admit_element differs. The container points
    // to this local copy, which must live until the call below.
    DocumentContainerOps ops = testing_support::TestContainer::kOps;
    ops.admit_element = rename_to_section;
    DocumentContainer renaming{&container_data, &ops};
    PatchOptions renamed = options;
    renamed.container = &renaming;
    AttributeMap attributes = d.at(by_id(d, "d")).attributes;
    // Tag and attributes are the element's own, so the refusal comes from the renaming to section.
    EXPECT_FALSE(can_change_attributes(d, renamed, by_id(d, "d"), "div", 0, attributes, 0));
}

}  // namespace
}  // namespace vireolay::patch
