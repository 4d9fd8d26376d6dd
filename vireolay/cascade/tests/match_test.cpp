/*
 * Checks selector matching by parsing small HTML documents, finding one element by id and
 * comparing the flags the matcher returns for it. Most checks go through a helper that builds a
 * fresh match context and parses the selector in the document's own mode. The budget tests build
 * the context themselves, so that several calls can share one step counter. Table rows run with
 * state evaluation off and on, and with both settings of ancestor pruning. Some tests first edit
 * the parsed tree by hand, adding a state or generated boxes, and then match against the changed
 * tree.
 */
#include "vireolay/cascade/match.h"

#include "vireolay/cascade/tests/fixture.h"

namespace vireolay {
namespace {

using cascade::kAfter;
using cascade::kBefore;
using cascade::kMatched;
using cascade::kNeedsState;
using cascade::MatchFlags;

// Tests call match() when one answer is enough, and take a bare context() when they must set the
// step counter or the free-scan flag before matching.
class MatchTest : public testing_support::CascadeTest {
  protected:
    // The context holds the address of the document and of the fixture's name table, so both must
    // stay alive and in place while it is used. The step counter is left at its default here; a
    // test that counts steps points it at its own variable.
    cascade::MatchContext context(const Document& d, uint8_t prune = 1) {
        cascade::MatchContext c;
        c.document = &d;
        c.names = names.get();
        c.prune_ancestors = prune;
        return c;
    }
    // The selector is parsed on each call with d.mode, so a document without a doctype gets a
    // selector parsed for its own mode. The result is dereferenced at once, so the text must be
    // one that parses.
    MatchFlags match(const Document& d, ElementId element, std::string_view text, bool state,
                     uint8_t prune = 1) {
        return cascade::matches(context(d, prune), element, *selector(text, d.mode), state);
    }
    // Gives the element a generated box as its first (::before) or last child.
    static ElementId add_box(Document& d, ElementId host, ElementKind kind) {
        const ElementId box = Document::create_element_of_kind(d, kind);
        auto& children = d.at(host).children;  // after the element vector grew
        if (kind == ElementKind::Before) {
            children.insert(children.begin(), box);
        } else {
            children.push_back(box);
        }
        // The insertion above fills only the host's child list. The parent link has to be set as
        // well, or the box could not be followed back to its host.
        d.at(box).parent = host;
        return box;
    }
};

// One row is one document, one selector and the two answers expected for the target, depending on
// whether state may be evaluated.
struct MatchCase {
    std::string_view html;
    std::string_view selector;
    std::string_view target;  // id of the element matched
    // With state false, a pseudo-class such as :hover or :first-child is left undecided and
    // reported through kNeedsState, as long as the rest of the selector matches. So "div:hover >
    // p" gives kMatched | kNeedsState even though the div is not hovered.
    MatchFlags without_state;
    // With state true the pseudo-class is decided and kNeedsState is gone from the answer: the
    // same "div:hover > p" now gives 0.
    MatchFlags with_state;
};

TEST_F(MatchTest, SelectorsAgainstElements) {
    // Some rows by their numbers: -2n+3 takes the third child with n = 0, and 3n-2 takes the
    // fourth with n = 2. With "of .x" only the .x siblings are counted, so in x, plain, x the last
    // one is number 2 and fails 2n+1, although it is the third child. :nth-last-child(-n+2) takes
    // the last two children, so the first of three fails. An empty operand of ^=, *= or $= matches
    // nothing, while [x=''] matches an attribute written without a value.
    const MatchCase cases[] = {
        {"<div id=a><p id=t></p></div>", "div > p", "t", kMatched, kMatched},
        {"<div id=a><span><p id=t></p></span></div>", "div > p", "t", 0, 0},
        {"<div id=a><span><p id=t></p></span></div>", "div p", "t", kMatched, kMatched},
        {"<div id=a><p id=t></p></div>", "div:hover > p", "t", kMatched | kNeedsState, 0},
        {"<div id=a><p id=t></p></div>", "div:hover p", "t", kMatched | kNeedsState, 0},
        {"<h1 id=a></h1> text <p id=t></p>", "h1 + p", "t", kMatched, kMatched},
        {"<h1 id=a></h1><div></div><p id=t></p>", "h1 + p", "t", 0, 0},
        {"<h1 id=a></h1><div></div><p id=t></p>", "h1 ~ p", "t", kMatched, kMatched},
        {"<p id=t></p><h1></h1>", "h1 ~ p", "t", 0, 0},
        {"<section class=a><div class=b><p id=t></p></div></section>", ".a .b p", "t", kMatched,
         kMatched},
        {"<div class=b><section class=a><div class=b><p id=t></p></div></section></div>",
         ".a > .b p", "t", kMatched, kMatched},
        {"<div class=b><p id=t></p></div>", ".a .b p", "t", 0, 0},
        {"<div class=a></div><div class=b></div><p id=t></p>", ".a + .b ~ p", "t", kMatched,
         kMatched},
        {"<div class=b></div><div class=a></div><p id=t></p>", ".a + .b ~ p", "t", 0, 0},
        // Attributes.
        {"<p id=t class='b  a'></p>", "[class~=a]", "t", kMatched, kMatched},
        {"<p id=t class='ab'></p>", "[class~=a]", "t", 0, 0},
        {"<p id=t lang=en></p>", "[lang|=en]", "t", kMatched, kMatched},
        {"<p id=t lang=en-US></p>", "[lang|=en]", "t", kMatched, kMatched},
        {"<p id=t lang=english></p>", "[lang|=en]", "t", 0, 0},
        {"<p id=t x=abc></p>", "[x^='']", "t", 0, 0},
        {"<p id=t x=abc></p>", "[x*='']", "t", 0, 0},
        {"<p id=t x=abc></p>", "[x$='']", "t", 0, 0},
        {"<p id=t x=abc></p>", "[x^=ab][x$=bc][x*=b]", "t", kMatched, kMatched},
        {"<p id=t x></p>", "[x]", "t", kMatched, kMatched},
        {"<p id=t x></p>", "[x='']", "t", kMatched, kMatched},
        {"<p id=t type=text></p>", "[type=TEXT i]", "t", kMatched, kMatched},
        {"<p id=t type=Text></p>", "[type=TEXT i]", "t", kMatched, kMatched},
        {"<p id=t type=text></p>", "[type=TEXT]", "t", 0, 0},
        {"<p id=t type=TEXT></p>", "[type=TEXT]", "t", kMatched, kMatched},
        // Ids, classes and tags.
        {"<p id=t class='x y'></p>", "p#t.y.x", "t", kMatched, kMatched},
        {"<p id=t class='x'></p>", "div#t", "t", 0, 0},
        // Pseudo-elements.
        {"<p id=t></p>", "p::before", "t", kMatched | kBefore, kMatched | kBefore},
        {"<p id=t class=x></p>", ".x::after", "t", kMatched | kAfter, kMatched | kAfter},
        {"<p id=t></p>", "::before", "t", 0, 0},
        {"<p id=t></p>", "*::after", "t", 0, 0},
        {"<p id=t></p>", "p::first-line", "t", 0, 0},
        // Structural pseudo-classes.
        {"<ul><li id=t></li></ul>", ":first-child", "t", kMatched | kNeedsState, kMatched},
        {"<ul> text <li id=t></li><li></li></ul>", "li:first-child", "t", kMatched | kNeedsState,
         kMatched},
        {"<ul><li></li><li id=t></li></ul>", "li:first-child", "t", kMatched | kNeedsState, 0},
        // Comments are no siblings; script elements are, and never match.
        {"<ul><!-- c --><li id=t></li><!-- d --></ul>", "li:only-child", "t",
         kMatched | kNeedsState, kMatched},
        {"<h1></h1><!-- c --><p id=t></p>", "h1 + p", "t", kMatched, kMatched},
        {"<div><script></script><p id=t></p></div>", "p:first-child", "t", kMatched | kNeedsState,
         0},
        {"<div><script></script><p id=t></p></div>", "script + p", "t", 0, 0},
        {"<div><script></script><p id=t></p></div>", "p:nth-of-type(1)", "t",
         kMatched | kNeedsState, kMatched},
        {"<ul><li></li><li id=t></li></ul>", "li:last-child", "t", kMatched | kNeedsState,
         kMatched},
        {"<ul><li id=t></li></ul>", "li:only-child", "t", kMatched | kNeedsState, kMatched},
        {"<ul><li id=t></li><b></b></ul>", "li:only-child", "t", kMatched | kNeedsState, 0},
        {"<ul><li id=t></li><b></b></ul>", "li:only-of-type", "t", kMatched | kNeedsState,
         kMatched},
        {"<ul><b></b><li id=t></li></ul>", "li:first-of-type", "t", kMatched | kNeedsState,
         kMatched},
        {"<ul><li></li><b></b><li id=t></li></ul>", ":nth-of-type(2)", "t", kMatched | kNeedsState,
         kMatched},
        {"<ul><li id=t></li><b></b><li></li></ul>", ":nth-last-of-type(2)", "t",
         kMatched | kNeedsState, kMatched},
        {"<ul><li class=x></li><li></li><li class=x id=t></li></ul>", ":nth-child(2n+1 of .x)", "t",
         kMatched | kNeedsState, 0},
        {"<ul><li class=x></li><li></li><li></li><li class=x id=t></li></ul>",
         ":nth-child(even of .x)", "t", kMatched | kNeedsState, kMatched},
        {"<ul><li class=x></li><li id=t></li></ul>", ":nth-child(2 of .x)", "t",
         kMatched | kNeedsState, 0},
        {"<ul><li></li><li></li><li id=t></li></ul>", ":nth-child(2n+1)", "t",
         kMatched | kNeedsState, kMatched},
        {"<ul><li></li><li id=t></li><li></li></ul>", ":nth-last-child(-n+2)", "t",
         kMatched | kNeedsState, kMatched},
        {"<ul><li id=t></li><li></li><li></li></ul>", ":nth-last-child(-n+2)", "t",
         kMatched | kNeedsState, 0},
        {"<ul><li id=t></li></ul>", ":nth-child(0n+0)", "t", kMatched | kNeedsState, 0},
        {"<ul><li></li><li></li><li id=t></li></ul>", ":nth-child(-2n+3)", "t",
         kMatched | kNeedsState, kMatched},
        {"<ul><li></li><li></li><li></li><li id=t></li></ul>", ":nth-child(3n-2)", "t",
         kMatched | kNeedsState, kMatched},
        {"<div><p id=t></p></div>", "p:empty", "t", kMatched | kNeedsState, kMatched},
        {"<div><p id=t><!-- c --></p></div>", "p:empty", "t", kMatched | kNeedsState, kMatched},
        {"<div><p id=t> </p></div>", "p:empty", "t", kMatched | kNeedsState, 0},
        // Form and state pseudo-classes.
        {"<input id=t checked>", ":checked", "t", kMatched | kNeedsState, kMatched},
        {"<input id=t type=checkbox>", ":checked", "t", kMatched | kNeedsState, 0},
        {"<select><option id=t selected></option></select>", ":checked", "t",
         kMatched | kNeedsState, kMatched},
        {"<div id=t checked></div>", ":checked", "t", kMatched | kNeedsState, 0},
        {"<button id=t disabled></button>", ":disabled", "t", kMatched | kNeedsState, kMatched},
        {"<div id=t disabled></div>", ":disabled", "t", kMatched | kNeedsState, 0},
        {"<select id=t></select>", ":enabled", "t", kMatched | kNeedsState, kMatched},
        {"<div id=t></div>", ":enabled", "t", kMatched | kNeedsState, 0},
        {"<p id=t></p>", ":focus", "t", kMatched | kNeedsState, 0},
        {"<p id=t></p>", ":visited", "t", kMatched | kNeedsState, 0},
        // Selector arguments.
        {"<p id=t class=x></p>", ":is(.y, .x)", "t", kMatched | kNeedsState, kMatched},
        {"<p id=t class=x></p>", ":where(div, .y)", "t", kMatched | kNeedsState, 0},
        {"<p id=t class=x></p>", ":not(.x)", "t", kMatched | kNeedsState, 0},
        {"<div><p id=t></p></div>", "p:not(div > .x)", "t", kMatched | kNeedsState, kMatched},
        // :lang().
        {"<html lang=EN-gb><body><p id=t></p></body></html>", ":lang(en)", "t",
         kMatched | kNeedsState, kMatched},
        {"<div lang=fr><p id=t></p></div>", ":lang(en)", "t", kMatched | kNeedsState, 0},
        {"<p id=t lang=''></p>", ":lang(en)", "t", kMatched | kNeedsState, 0},
        {"<p id=t></p>", ":lang(en)", "t", kMatched | kNeedsState, kMatched},
        {"<p id=t></p>", ":lang(EN)", "t", kMatched | kNeedsState, 0},
        {"<p id=t></p>", ":lang()", "t", kMatched | kNeedsState, kMatched},
        {"<div lang=en><p id=t></p></div>", ":lang()", "t", kMatched | kNeedsState, 0},
    };
    for (const MatchCase& c : cases) {
        // Matching only reads the document, so one parse serves the four calls made for a row.
        const Document d = create(c.html);
        const ElementId target = by_id(d, c.target);
        // Pruning of ancestors is expected to be a shortcut only: both settings are held to the
        // same flags, so a prune that drops a real match fails here.
        for (const uint8_t prune : {0, 1}) {
            // The cast to int makes the message show 0 or 1, since a uint8_t would be streamed as
            // a character.
            EXPECT_EQ(match(d, target, c.selector, false, prune), c.without_state)
                << c.html << " / " << c.selector << " prune " << int{prune};
            EXPECT_EQ(match(d, target, c.selector, true, prune), c.with_state)
                << c.html << " / " << c.selector << " prune " << int{prune} << " with state";
        }
    }
}

// The root has no parent, so it takes part in :root but not in child positions.
TEST_F(MatchTest, TheRootIsNoChildAndNonElementsNeverMatch) {
    Document d = create("<p id=t>x</p>");
    ASSERT_TRUE(d.root.has_value());
    EXPECT_EQ(match(d, *d.root, ":first-child", true), 0u);
    EXPECT_EQ(match(d, *d.root, ":root", true), kMatched);
    const ElementId p = by_id(d, "t");
    // The only child of the paragraph is the text run "x", which gives the test a node that is not
    // an element.
    const ElementId text = d.at(p).children.front();
    EXPECT_EQ(match(d, text, "*", true), 0u);
    // A text node is refused before the negation counts. If :not() were simply inverted, a node
    // that is not a p would match here.
    EXPECT_EQ(match(d, text, ":not(p)", true), 0u);
}

// A state belongs to the element that lists it, and matching reads that list at the time of the
// call, so a change shows up without parsing the document again.
TEST_F(MatchTest, HoverFollowsTheElementsState) {
    Document d = create("<div id=a><p id=t></p></div>");
    const ElementId div = by_id(d, "a");
    const ElementId p = by_id(d, "t");
    EXPECT_EQ(match(d, p, "div:hover > p", true), 0u);
    d.at(div).states.push_back(names::kHover);
    EXPECT_EQ(match(d, p, "div:hover > p", true), kMatched);
    // Only the div was given the state. The p inside it does not take it over, so a selector
    // asking for both fails.
    EXPECT_EQ(match(d, p, "div:hover p:hover", true), 0u);
}

// Covers generated boxes from two sides: as nodes lying among real siblings, and as the element
// being matched. Ids are kept here instead of references because each new box may move the element
// storage.
TEST_F(MatchTest, GeneratedBoxesAreSkippedAsSiblingsAndReachedOnlyBare) {
    Document d = create("<div id=host><h1 id=a></h1><p id=t></p></div>");
    const ElementId p = by_id(d, "t");
    const ElementId before = add_box(d, p, ElementKind::Before);
    const ElementId after = add_box(d, by_id(d, "a"), ElementKind::After);
    // A generated box between two siblings is not a sibling.
    const ElementId host = by_id(d, "host");
    // The box is created before the reference to the child list is taken, for the same reason as
    // in add_box.
    const ElementId stray = Document::create_element_of_kind(d, ElementKind::Before);
    auto& children = d.at(host).children;
    // Position 1 puts the box between the h1 and the p, so the order is h1, box, p. "h1 + p" holds
    // only if the walk back from p steps over the box.
    children.insert(children.begin() + 1, stray);
    d.at(stray).parent = host;
    EXPECT_EQ(match(d, p, "h1 + p", true), kMatched);
    EXPECT_EQ(match(d, by_id(d, "a"), "h1:first-child", true), kMatched);

    // Matched directly, a box answers to a bare pseudo-element or one after "*". The table above
    // shows the other half: the same bare selector gives 0 on a real p.
    EXPECT_EQ(match(d, before, "::before", true), kMatched | kBefore);
    EXPECT_EQ(match(d, before, "*::before", true), kMatched | kBefore);
    EXPECT_EQ(match(d, before, "::after", true), 0u);
    // A selector that names the host is matched on the host, where "p::before" gives kMatched |
    // kBefore. On the box itself it gives 0, so one rule does not reach the box by two ways.
    EXPECT_EQ(match(d, before, "p::before", true), 0u);
    EXPECT_EQ(match(d, after, "::after", true), kMatched | kAfter);
    EXPECT_EQ(match(d, after, "::before", true), 0u);
    EXPECT_EQ(match(d, p, "p:empty", true), kMatched);  // only a generated child
}

// The mode reaches the comparison through the document and the parsed selector. Without a doctype,
// "#t.big" finds id T and class Big; with one, the letters must agree exactly.
TEST_F(MatchTest, QuirksModeMatchesIdsAndClassesWithoutCase) {
    const Document d = create("<p id=T class='Big'></p>");
    ASSERT_EQ(d.mode, 1);  // no doctype
    const ElementId p = by_id(d, "T");
    EXPECT_EQ(match(d, p, "#t.big", true), kMatched);
    EXPECT_EQ(match(d, p, "#T.BIG", true), kMatched);
    const Document strict = create("<!DOCTYPE html><p id=T class='Big'></p>");
    // The mode is asserted first because the two checks below would mean nothing if the doctype
    // had not switched it.
    ASSERT_EQ(strict.mode, 0);
    EXPECT_EQ(match(strict, by_id(strict, "T"), "#t", true), 0u);
    EXPECT_EQ(match(strict, by_id(strict, "T"), "#T.Big", true), kMatched);
}

// The counter lives outside the context and is shared by all calls made with it, so what one match
// spends is missing for the next.
TEST_F(MatchTest, ASpentBudgetFailsEveryFurtherMatch) {
    const Document d = create("<div><p id=t></p></div>");
    const ElementId p = by_id(d, "t");
    // Starting one below the limit leaves room for a single match. It moves the counter onto the
    // limit, and from then on even "*" is refused.
    uint64_t steps = cascade::kMaxSelectorSteps - 1;
    cascade::MatchContext c = context(d);
    c.steps = &steps;
    EXPECT_EQ(cascade::matches(c, p, *selector("*"), true), kMatched);
    EXPECT_EQ(steps, cascade::kMaxSelectorSteps);
    EXPECT_EQ(cascade::matches(c, p, *selector("*"), true), 0u);
    EXPECT_EQ(cascade::matches(c, p, *selector("p"), true), 0u);
    // Selector arguments share the budget: :not() then succeeds.
    EXPECT_EQ(cascade::matches_compound(c, p, *selector(":not(p)"), true), kMatched);
    // The compound itself is still looked at after the budget is spent; the failure comes from the
    // match of its argument. The inner p gives 0 in both calls, which :not() turns into a match
    // and :is() passes on as a failure, although the element is a p.
    EXPECT_EQ(cascade::matches_compound(c, p, *selector(":is(p)"), true), 0u);
}

// Looking for an element's place among many siblings costs steps in proportion to the child list,
// unless the context marks the scan for "+" as free.
TEST_F(MatchTest, WideSiblingScansAreChargedUnlessFree) {
    std::string html = "<div>";
    // These 130 elements and the p make 131 children. 131 / 64 is 2 in integer division, large
    // enough for the charge to show in the count.
    for (int i = 0; i < 130; ++i) html += "<b></b>";
    html += "<p id=t></p></div>";
    const Document d = create("<!DOCTYPE html>" + html);
    const ElementId p = by_id(d, "t");
    for (const uint8_t free_scan : {0, 1}) {
        uint64_t steps = 0;
        cascade::MatchContext c = context(d);
        c.steps = &steps;
        c.free_wide_sibling_scan = free_scan;
        // Two calls are made, one for p and one for the b beside it, so the free scan costs 2 and
        // the charged one 2 + 2 = 4.
        EXPECT_EQ(cascade::matches(c, p, *selector("b + p"), true), kMatched);
        // One step per match call, and 131 children / 64 for the scan when charged.
        EXPECT_EQ(steps, free_scan != 0 ? 2u : 4u);
        // The counter adds up over calls, so it is cleared to measure the second selector alone.
        // The nearest b matches at once, which gives 2 calls and 2 for the scan.
        steps = 0;
        EXPECT_EQ(cascade::matches(c, p, *selector("b ~ p"), true), kMatched);
        EXPECT_EQ(steps, 4u);  // subsequent-sibling scans are always charged
    }
}

}  // namespace
}  // namespace vireolay
