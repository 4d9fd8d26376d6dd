/*
 * Checks what happens to an element once rules reach it: counters change, declarations are merged
 * into its declared values, matched rules are recorded and generated boxes are made or removed.
 * Helpers parse small pieces of CSS and feed them in at three levels: a bare declaration block,
 * single rules offered to one element, or a whole sheet applied from an element down. The recorded
 * list links the parts, since a replay rebuilds the declared values from it after a state or media
 * result has changed. The parsed rules are kept by the fixture, so that what was taken from them
 * stays usable to the end of a test.
 */
#include <limits>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/tests/fixture.h"

namespace vireolay {
namespace {

// block() and apply() skip selectors and recording and go straight to the merge, while offer()
// takes the path of a matched rule. A test picks the level at which its rule of behaviour lives.
class RulesTest : public testing_support::CascadeTest {
  protected:
    // The declarations of the first rule of "x { css }".
    DeclarationView block(std::string_view css) {
        // The "x" selector is only there to make the text a rule and is not matched against
        // anything. The sheet is stored first, because the returned view is taken from the rule's
        // own store.
        kept.push_back(sheet("x {" + std::string(css) + "}"));
        return kept.back().front()->style->store();
    }
    void apply(Document& d, ElementId id, std::string_view css) {
        cascade::apply_declarations(d, *names, id, block(css));
    }
    // -999 stands for "no entry on this element", which has to differ from a counter that exists
    // with the value 0.
    int32_t counter(const Document& d, ElementId id, std::string_view name) {
        const auto& counters = d.at(id).counters;
        const auto it = counters.find(id_of(name));
        return it == counters.end() ? -999 : it->second;
    }
    // Offers every rule of the sheet to the element alone.
    void offer(Document& d, ElementId id, std::string_view css) {
        kept.push_back(sheet(css));
        // apply_matched_rule is called directly here, without apply_stylesheet around it, so the
        // depth is raised by hand to stand for a running application and lowered again after the
        // last rule.
        ++d.rule_application_depth;
        for (const SharedSelector& rule : kept.back())
            cascade::apply_matched_rule(options, d, id, rule);
        --d.rule_application_depth;
    }
    // Owns the parsed sheets for the whole test, so the rules behind views from block() and behind
    // recorded matches stay alive.
    std::vector<StyleRuleList> kept;
};

// A word made of digits alone is the value of the name before it. A name without such a word gets
// the fallback.
TEST_F(RulesTest, CounterListsTakeDigitWordsAsValues) {
    struct Case {
        std::vector<std::string> items;
        int32_t fallback;
        std::vector<std::pair<std::string, int32_t>> expected;
    };
    // A sign makes a word a name: "x", "-1" gives two counters, both with the fallback 1.
    // 99999999999 does not fit in 32 bits and is held at 2147483647, and "007" is read as 7.
    const Case cases[] = {
        {{"a", "2", "b"}, 1, {{"a", 2}, {"b", 1}}},
        {{"x", "-1"}, 1, {{"x", 1}, {"-1", 1}}},
        {{"x", "+3"}, 0, {{"x", 0}, {"+3", 0}}},
        {{"x", "99999999999"}, 0, {{"x", 2147483647}}},
        {{"x", "007", "y", "z"}, 0, {{"x", 7}, {"y", 0}, {"z", 0}}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int32_t>> got;
        for (const cascade::CounterEntry& e :
             cascade::parse_counter_list(*names, c.items, c.fallback)) {
            // Entries carry ids from the name table, so they are turned back into text to compare
            // them with the expected pairs.
            got.emplace_back(*string_id::resolve(*names, e.name), e.value);
        }
        EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.items);
    }
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("n" + std::to_string(i));
    // A list stops at 16 entries; the last four of the twenty names are dropped.
    EXPECT_EQ(cascade::parse_counter_list(*names, twenty, 1).size(), 16u);
}

// An increment looks for the counter on the element itself, its earlier siblings and its
// ancestors, and changes it where it was reset. Each block starts from a new document because
// counters are stored on the elements.
TEST_F(RulesTest, CountersResetAndIncrementInScope) {
    // #p holds #a, #b; #q follows #p.
    const std::string_view html =
        "<div id=p><span id=a></span><span id=b></span></div><div id=q></div>";
    {
        Document d = create(html);
        apply(d, by_id(d, "p"), "counter-reset: c 5");
        apply(d, by_id(d, "b"), "counter-increment: c");
        // The counter is found on the parent, so 5 + 1 = 6 is stored on #p and #b gets no entry of
        // its own.
        EXPECT_EQ(counter(d, by_id(d, "p"), "c"), 6);
        EXPECT_EQ(counter(d, by_id(d, "b"), "c"), -999);
    }
    {
        Document d = create(html);
        apply(d, by_id(d, "a"), "counter-reset: c");
        apply(d, by_id(d, "b"), "counter-increment: c 2");
        // #a is an earlier sibling of #b, so its counter is in scope: 0 + 2 = 2.
        EXPECT_EQ(counter(d, by_id(d, "a"), "c"), 2);
    }
    {
        Document d = create(html);
        apply(d, by_id(d, "a"), "counter-reset: c");
        apply(d, by_id(d, "q"),
              "counter-increment: c");  // #a is inside an earlier sibling: not in scope
        EXPECT_EQ(counter(d, by_id(d, "a"), "c"), 0);
        // Finding nothing in scope, the increment starts a counter on #q itself, from 0 to 1.
        EXPECT_EQ(counter(d, by_id(d, "q"), "c"), 1);
    }
    {
        Document d = create(html);
        apply(d, by_id(d, "a"), "counter-reset: c; counter-increment: c");
        EXPECT_EQ(counter(d, by_id(d, "a"), "c"), 0);
    }
    {
        Document d = create(html);
        apply(d, by_id(d, "p"), "counter-reset: c 1");
        apply(d, by_id(d, "a"), "counter-increment: c -1");
        // "-1" is a name here, as in the list test above. So c goes up by the default 1, from 1 to
        // 2, and a second counter called "-1" starts on #a.
        EXPECT_EQ(counter(d, by_id(d, "p"), "c"), 2);
        EXPECT_EQ(counter(d, by_id(d, "a"), "-1"), 1);
    }
    {
        Document d = create(html);
        const ElementId a = by_id(d, "a");
        // The same view is passed twice on purpose. apply() would parse the text again and produce
        // a different block, which counts as a further increment.
        const DeclarationView once = block("counter-increment: c");
        cascade::apply_declarations(d, *names, a, once);
        cascade::apply_declarations(d, *names, a, once);  // the same increment again counts once
        EXPECT_EQ(counter(d, a, "c"), 1);
        apply(d, a, "counter-increment: c 10");
        apply(d, a, "counter-increment: c 100");  // a third increment is ignored
        // The block applied twice gave 1 and the second distinct one adds 10. The 100 comes third
        // and is left out.
        EXPECT_EQ(counter(d, a, "c"), 11);
    }
    {
        Document d = create(html);
        const ElementId p = by_id(d, "p");
        apply(d, p, "counter-reset: c 2147483647");
        apply(d, by_id(d, "a"), "counter-increment: c");
        // The sum stops at the largest int32_t instead of wrapping to a negative value.
        EXPECT_EQ(counter(d, p, "c"), 2147483647);
    }
    {
        Document d = create(html);
        const ElementId a = by_id(d, "a");
        apply(d, a, "counter-reset: c 3");
        // The counter is changed behind the back of the declarations, so that the return to 3 can
        // only come from the counter-reset kept in the declared values.
        d.at(a).counters[id_of("c")] = 9;
        apply(d, a, "");  // an empty block re-applies the stored reset
        EXPECT_EQ(counter(d, a, "c"), 3);
    }
}

// Merging works per property: a normal value replaces a normal one but not an important one, and
// an important value replaces both. The "!" at the end of the shown text marks importance.
TEST_F(RulesTest, MergingKeepsImportantValuesAndTheRulesOrder) {
    Document d = create("<p id=t></p>");
    const ElementId p = by_id(d, "t");
    apply(d, p, "color: red !important; width: 1px");
    apply(d, p, "color: blue; width: 2px; height: 3px");
    EXPECT_EQ(show(d, p, "color"), "#ff0000ff!");
    EXPECT_EQ(show(d, p, "width"), "2/9");
    const auto& declared = d.at(p).declared.declarations;
    // The second rule's declarations come after everything of the first.
    EXPECT_GT(declared.at(id_of("width")).order, declared.at(id_of("color")).order);
    EXPECT_GT(declared.at(id_of("height")).order, declared.at(id_of("color")).order);
    // The next block is numbered on from next_order, so it must not lie below an order already
    // given out, or later declarations could sort before earlier ones.
    EXPECT_GE(d.at(p).declared.next_order,
              static_cast<int32_t>(declared.at(id_of("height")).order));
    apply(d, p, "color: green !important");
    // Between two important values the later one wins.
    EXPECT_EQ(show(d, p, "color"), "#008000ff!");
}

// The limit stops the applying as well as the recording. Positions count from 0, so the last
// recorded rule is number 255 and its z-index stays, although 44 more rules follow.
TEST_F(RulesTest, AnElementRecordsAtMost256Rules) {
    Document d = create("<p id=t></p>");
    std::string css;
    for (int i = 0; i < 300; ++i) css += "p { z-index: " + std::to_string(i) + " }\n";
    offer(d, by_id(d, "t"), css);
    const Element& p = d.at(by_id(d, "t"));
    ASSERT_EQ(p.matched_rules.size(), kMaxMatchedRules);
    EXPECT_EQ(p.matched_rules.back().rule->order, 255u);
    EXPECT_EQ(show(d, by_id(d, "t"), "z-index"), "255/0");
}

// A rule that fails only because of a state is still recorded, with applied at 0, so that a replay
// can switch it on later. The "b" rule fails by its tag and is not recorded, which is why each
// list holds one rule.
TEST_F(RulesTest, StateRulesAreRecordedForAllAndAppliedWhereTheStateHolds) {
    Document d = create("<a id=x></a><a id=y></a>");
    // The state is set before the rules are offered, because applied is worked out at that moment.
    d.at(by_id(d, "y")).states.push_back(names::kHover);
    for (const std::string_view id : {"x", "y"})
        offer(d, by_id(d, id), "a:hover { color: red } b { color: blue }");
    for (const auto& [id, applied, color] :
         {std::tuple{"x", 0, "-"}, std::tuple{"y", 1, "#ff0000ff"}}) {
        const Element& a = d.at(by_id(d, id));
        ASSERT_EQ(a.matched_rules.size(), 1u) << id;
        EXPECT_EQ(a.matched_rules[0].applied, applied) << id;
        EXPECT_EQ(show(d, by_id(d, id), "color"), color) << id;
    }
}

TEST_F(RulesTest, MediaRulesApplyOnlyWhileTheirMediaMatches) {
    Document d = create("<p id=t></p>");
    const ElementId p = by_id(d, "t");
    kept.push_back(sheet("@media (min-width: 999999px) { p { color: red } } p { width: 1px }"));
    const StyleRuleList rules = kept.back();
    ASSERT_EQ(rules.size(), 2u);
    ASSERT_TRUE(rules[0]->style->media());
    // The media result is written by hand, so the test does not depend on a viewport. The replay
    // reads the same media object, so setting it to true below is all it takes to switch the rule
    // on.
    rules[0]->style->media()->matches = false;
    cascade::apply_stylesheet(d, options, p, rules);
    // Both rules are recorded although one does not apply now. Without that entry the replay would
    // have nothing to turn on.
    ASSERT_EQ(d.at(p).matched_rules.size(), 2u);
    EXPECT_EQ(d.at(p).matched_rules[0].applied, 0);
    EXPECT_EQ(show(d, p, "color"), "-");

    rules[0]->style->media()->matches = true;
    // The replay works on the recorded list and is given no sheet.
    cascade::reapply_rules(d, options, p);
    EXPECT_EQ(d.at(p).matched_rules[0].applied, 1);
    EXPECT_EQ(show(d, p, "color"), "#ff0000ff");
    EXPECT_EQ(show(d, p, "width"), "1/9");
    EXPECT_EQ(d.restyle_depth, 0);
}

// A replay starts from empty declared values and puts back what the recorded rules say, in their
// order. Values from elsewhere are lost.
TEST_F(RulesTest, TheReplayRebuildsDeclaredValuesFromRecordedRulesOnly) {
    Document d = create("<div id=t><p id=c></p></div>");
    const ElementId div = by_id(d, "t");
    kept.push_back(
        sheet("div { color: red } div { color: blue; width: 1px } div::before { height: 2px }"));
    cascade::apply_stylesheet(d, options, div, kept.back());
    // No rule stands behind this opacity, so it must be gone after the replay.
    d.at(div).declared.declarations[id_of("opacity")] =
        Declaration{.value = CssValue::number(0.5f), .order = 99};
    // Both fields are set to values a previous run could leave behind, to show that the replay
    // clears them.
    d.at(div).base_saved = 1;
    d.at(div).increment_count = 2;
    cascade::reapply_rules(d, options, div);
    EXPECT_EQ(show(d, div, "opacity"), "-");
    EXPECT_EQ(show(d, div, "color"), "#0000ffff");
    EXPECT_EQ(show(d, div, "width"), "1/9");
    EXPECT_EQ(d.at(div).base_saved, 0);
    EXPECT_EQ(d.at(div).increment_count, 0);
    // The generated box keeps its values and is not made again.
    const ElementId box = d.at(div).children.front();
    ASSERT_EQ(d.at(box).kind, ElementKind::Before);
    EXPECT_EQ(show(d, box, "height"), "2/9");
    // The ::before box and the p make two children; a third would mean that the replay had made
    // the box again.
    EXPECT_EQ(d.at(div).children.size(), 2u);
}

// A rule with a pseudo-element is recorded on the host but writes its declarations to the box. The
// first such rule makes the box, later ones reuse it, and content: none takes it away.
TEST_F(RulesTest, PseudoElementRulesMakeFeedAndRemoveGeneratedBoxes) {
    {
        Document d = create("<p id=t>x</p>");
        const ElementId p = by_id(d, "t");
        offer(d, p, "p::after { color: red }");
        const ElementId box = d.at(p).children.back();
        ASSERT_EQ(d.at(box).kind, ElementKind::After);
        EXPECT_EQ(d.at(box).parent, p);
        EXPECT_EQ(show(d, box, "color"), "#ff0000ff");
        EXPECT_EQ(show(d, p, "color"), "-");
        ASSERT_FALSE(d.at(p).matched_rules.empty());
        EXPECT_EQ(d.at(p).matched_rules[0].applied, 1);

        offer(d, p, "p::after { content: none }");
        EXPECT_EQ(d.at(d.at(p).children.back()).kind, ElementKind::Text);
        // The box is only unlinked. Its id can still be looked up, but it has no parent any more.
        EXPECT_FALSE(d.at(box).parent.has_value());
    }
    {
        Document d = create("<p id=t>x</p>");
        const ElementId p = by_id(d, "t");
        offer(d, p, "p::after { content: none } ::after { content: 'x' }");
        EXPECT_EQ(d.at(p).children.size(), 1u);
        EXPECT_EQ(d.at(p).matched_rules.size(), 1u);  // the bare rule does not reach p
    }
    {
        Document d = create("<p id=t>x</p>");
        const ElementId p = by_id(d, "t");
        offer(d, p, "p::before { color: red } .none, p::before { width: 1px }");
        // The box and the text run make two children, so the second rule, matched through the
        // second half of its selector list, used the box already there.
        ASSERT_EQ(d.at(p).children.size(), 2u);
        const ElementId box = d.at(p).children.front();
        ASSERT_EQ(d.at(box).kind, ElementKind::Before);
        EXPECT_EQ(show(d, box, "color"), "#ff0000ff");
        EXPECT_EQ(show(d, box, "width"), "1/9");
    }
}

// The keyword is compared without regard to case. The quoted 'none' is a string and not the
// keyword, so it keeps the box, as normal does.
TEST_F(RulesTest, ContentNoneInAnyCaseKeepsOrRemovesNoBox) {
    struct Case {
        std::string_view content;
        bool box;  // whether p ends with a generated ::after box
    };
    const Case cases[] = {
        {"none", false}, {"NONE", false},  {"None", false},
        {"nOnE", false}, {"normal", true}, {"'none'", true},
    };
    for (const Case& c : cases) {
        const std::string rule = "p::after { content: " + std::string(c.content) + " }";
        {
            // A rule that would make the box.
            Document d = create("<p id=t>x</p>");
            const ElementId p = by_id(d, "t");
            offer(d, p, rule);
            EXPECT_EQ(d.at(d.at(p).children.back()).kind == ElementKind::After, c.box)
                << rule << " on a new box";
        }
        {
            // A rule that meets a box made by an earlier one.
            Document d = create("<p id=t>x</p>");
            const ElementId p = by_id(d, "t");
            offer(d, p, "p::after { color: red }");
            const ElementId box = d.at(p).children.back();
            ASSERT_EQ(d.at(box).kind, ElementKind::After);
            offer(d, p, rule);
            EXPECT_EQ(d.at(d.at(p).children.back()).kind == ElementKind::After, c.box)
                << rule << " on a made box";
            // Checks the other end of the link: a removed box must have lost its parent, and a
            // kept one must still have it.
            EXPECT_EQ(d.at(box).parent.has_value(), c.box) << rule;
        }
    }
}

// The box that p::before makes during this pass is itself offered the sheet's bare ::before rule,
// so it ends with values from both.
TEST_F(RulesTest, BareRulesStyleExistingBoxesDuringSheetApplication) {
    Document d = create("<p id=t>x</p><div id=u></div>");
    kept.push_back(
        sheet("p::before { color: red } ::before { width: 1px } ::after { height: 1px }"));
    cascade::apply_stylesheet(d, options, *d.root, kept.back());
    const ElementId box = d.at(by_id(d, "t")).children.front();
    ASSERT_EQ(d.at(box).kind, ElementKind::Before);
    EXPECT_EQ(show(d, box, "color"), "#ff0000ff");
    EXPECT_EQ(show(d, box, "width"), "1/9");
    EXPECT_EQ(d.at(by_id(d, "u")).children.size(), 0u);  // nothing creates a box for the bare rules
    EXPECT_EQ(d.rule_application_depth, 0);
}

// The first call names a parent that does not hold the child and must change nothing. The second
// removes both the entry in the child list and the parent link.
TEST_F(RulesTest, DetachChildOnlyUnlinksARealChild) {
    Document d = create("<div id=a><p id=b></p></div><div id=c></div>");
    const ElementId a = by_id(d, "a"), b = by_id(d, "b"), c = by_id(d, "c");
    cascade::detach_child(d, c, b);
    EXPECT_EQ(d.at(b).parent, a);
    cascade::detach_child(d, a, b);
    EXPECT_FALSE(d.at(b).parent.has_value());
    EXPECT_TRUE(d.at(a).children.empty());
}

TEST(RulesDeathTest, AMatchedRuleWithoutDeclarationsStopsTheProcess) {
    auto names = string_id::new_table();
    Document d;
    const ElementId p = Document::create_element_of_kind(d, ElementKind::Paragraph);
    PatchOptions options;
    options.names = names.get();
    // A selector parsed on its own has no rule around it and so no style, which is the state the
    // check in apply_matched_rule refuses.
    const SharedSelector rule = css_selector::parse(*names, "*", 0).front();
    // The call runs in a child process, so stopping there does not end the test program. The text
    // is matched against what the process writes to its error output.
    EXPECT_DEATH(cascade::apply_matched_rule(options, d, p, rule),
                 "a sheet's selector has its rule's style");
}

}  // namespace
}  // namespace vireolay
