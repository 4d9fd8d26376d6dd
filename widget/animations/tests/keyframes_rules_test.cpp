#include <gtest/gtest.h>

#include <string>

#include "widget/animations/animations.h"

namespace animations {
namespace {

KeyframesRules scan(std::vector<std::string_view> texts) {
    TimingFunctionCache cache;
    return scan_keyframes_rules(texts, cache);
}

std::vector<double> offsets(const KeyframesRules& rules, std::string_view name) {
    std::vector<double> out;
    for (const CssKeyframe& k : rules.find(name)->second) out.push_back(k.offset);
    return out;
}

TEST(KeyframesRules, FromAndToBlocks) {
    const KeyframesRules rules =
        scan({"div { color: red } @keyframes spin { from { transform: rotate(0deg) } to { "
              "transform: rotate(360deg) } }"});
    ASSERT_EQ(rules.size(), 1u);
    const std::vector<CssKeyframe>& spin = rules.at("spin");
    ASSERT_EQ(spin.size(), 2u);
    EXPECT_EQ(spin[0].offset, 0);
    EXPECT_EQ(spin[1].offset, 1);
    EXPECT_EQ(spin[0].declarations,
              (std::vector<std::pair<std::string, std::string>>{{"transform", "rotate(0deg)"}}));
    EXPECT_EQ(spin[1].declarations[0].second, "rotate(360deg)");
    EXPECT_FALSE(spin[0].timing_function.has_value());
}

TEST(KeyframesRules, WhichRulesAreRead) {
    struct Case {
        std::string_view text;
        std::string_view name;  // empty: no rule
    };
    const Case cases[] = {
        {"@-webkit-keyframes a { from { opacity: 0 } }", "a"},
        {"@KeyFrames b { from { opacity: 0 } }", "b"},
        {"@-WEBKIT-keyframes c { from { opacity: 0 } }", ""},
        {"keyframes d { from { opacity: 0 } }", ""},
        {" keyframes e { from { opacity: 0 } }", ""},
        {"@keyframes 'quoted' { }", "quoted"},
        {"@keyframes \"double\" { }", "double"},
        {"@keyframes", ""},
        {"@keyframes f", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const KeyframesRules rules = scan({c.text});
        if (c.name.empty()) {
            EXPECT_TRUE(rules.empty());
        } else {
            ASSERT_EQ(rules.size(), 1u);
            EXPECT_TRUE(rules.contains(c.name));
        }
    }
}

TEST(KeyframesRules, SelectorsOffsetsAndOrder) {
    const KeyframesRules rules =
        scan({"@keyframes r { 50% { a: 1 } 10%, 90% { b: 2 } 50% { c: 3 } FROM { d: 4 } "
              "150% { e: 5 } -10% { f: 6 } x, 20px { g: 7 } , { h: 8 } }"});
    EXPECT_EQ(offsets(rules, "r"), (std::vector<double>{-0.1, 0, 0.1, 0.5, 0.5, 0.9, 1.5}));
    const std::vector<CssKeyframe>& r = rules.at("r");
    EXPECT_EQ(r[3].declarations[0].first, "a");  // equal offsets keep their source order
    EXPECT_EQ(r[4].declarations[0].first, "c");
    EXPECT_EQ(r[2].declarations, r[5].declarations);  // one block, two selectors
}

TEST(KeyframesRules, TimingFunctionsLeaveTheDeclarations) {
    const KeyframesRules rules =
        scan({"@keyframes r { 0% { width: 1px; animation-timing-function: steps(2); height: 2px } "
              "100% { animation-timing-function: bogus; width: 3px } }"});
    const std::vector<CssKeyframe>& r = rules.at("r");
    ASSERT_TRUE(r[0].timing_function.has_value());
    EXPECT_EQ(r[0].timing_function->kind, TimingKind::Steps);
    EXPECT_EQ(r[0].declarations, (std::vector<std::pair<std::string, std::string>>{
                                     {"width", "1px"}, {"height", "2px"}}));
    EXPECT_FALSE(r[1].timing_function.has_value());
    EXPECT_EQ(r[1].declarations.size(), 1u);
}

TEST(KeyframesRules, UnclosedRulesAndRedefinitions) {
    const KeyframesRules rules =
        scan({"@keyframes a { from { x: 1 } } @keyframes b { from { x: 2 } "
              "@keyframes c { from { x: 3 } }",
              "@keyframes a { to { x: 4 } } @keyframes a { } @keyframes d { to { x: 5 } }"});
    // b never closes: it and everything after it in its text are lost.
    EXPECT_FALSE(rules.contains("b"));
    EXPECT_FALSE(rules.contains("c"));
    ASSERT_TRUE(rules.contains("a"));
    EXPECT_TRUE(rules.at("a").empty());  // the last definition, with an empty body
    EXPECT_TRUE(rules.contains("d"));
}

TEST(KeyframesRules, NestedRulesAreBounded) {
    // Every nested rule would read nearly the whole text again.
    std::string nested;
    for (int i = 0; i < 200000; ++i) nested += "@keyframes a{";
    nested += "from{x:1}";
    nested += std::string(200000, '}');
    const std::string after = "@keyframes b { to { y: 2 } }";
    // A rule that stands after the nest in the same text is read as usual.
    const KeyframesRules rules =
        scan({nested + " @keyframes e { to { v: 5 } }", after,
              "@keyframes c { from { z: 3 } @keyframes d { to { w: 4 } } }"});
    EXPECT_TRUE(rules.contains("a"));
    ASSERT_TRUE(rules.contains("e"));
    EXPECT_EQ(rules.at("e").size(), 1u);
    ASSERT_TRUE(rules.contains("b"));  // later texts are read as usual
    EXPECT_EQ(rules.at("b").size(), 1u);
    // A rule inside a body is still read where nesting stays small.
    EXPECT_TRUE(rules.contains("c"));
    ASSERT_TRUE(rules.contains("d"));
    EXPECT_EQ(rules.at("d").size(), 1u);
}

TEST(KeyframesRules, OverlappingRuleNamesAreBounded) {
    // Each "@keyframes" names a rule that reaches to the one "{" at the end:
    // every name would be a copy of the rest of the text.
    std::string names;
    for (int i = 0; i < 100000; ++i) names += "@keyframes ";
    const KeyframesRules rules = scan({names + "x{to{y:1}} @keyframes z { from { w: 2 } }"});
    EXPECT_LT(rules.size(), 64u);
    ASSERT_TRUE(rules.contains("z"));  // and what stands apart after them is read
    EXPECT_EQ(rules.at("z").size(), 1u);
}

TEST(KeyframesRules, RebuildReplacesTheRulesAndTheirPaintClasses) {
    Animations state;
    state.rebuild_keyframes_rules({"@keyframes fade { from { opacity: 0 } }"});
    EXPECT_EQ(state.keyframes_paint_class("fade").paint_class, 1);
    state.rebuild_keyframes_rules({"@keyframes fade { from { width: 0 } }", "@keyframes grow { }"});
    EXPECT_EQ(state.keyframes_paint_class("fade").paint_class, 2);
    EXPECT_TRUE(state.has_keyframes("grow"));
    state.rebuild_keyframes_rules({});
    EXPECT_FALSE(state.has_keyframes("fade"));
}

}  // namespace
}  // namespace animations
