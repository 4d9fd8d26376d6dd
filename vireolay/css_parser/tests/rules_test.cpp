#include "vireolay/css_parser/rules.h"

#include <gtest/gtest.h>

#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {
namespace {

// What the stream reads: a token list, values already grouped, or the text
// itself, tokenized as the rules ask for it.
enum class Source { Tokens, Grouped, Text };

std::vector<CssRule> rules_of(std::string_view text, bool top_level, Source source = Source::Tokens) {
  const std::string preprocessed = preprocess(text);
  if (source == Source::Text) {
    ComponentValueStream stream{std::string_view(preprocessed)};
    return consume_rule_list(stream, top_level);
  }
  auto tokens = css_tokenizer::tokenize(preprocessed);
  if (source == Source::Grouped) tokens = consume_component_values(std::move(tokens));
  ComponentValueStream stream(std::move(tokens));
  return consume_rule_list(stream, top_level);
}

std::string prelude_text(const CssRule& rule) {
  return serialize_component_values(rule.prelude, -1, false);
}

class RuleList : public testing::TestWithParam<Source> {};

TEST_P(RuleList, ReadsQualifiedRules) {
  const auto rules = rules_of("a{}b{x:y}", true, GetParam());
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_FALSE(rules[0].is_at_rule);
  EXPECT_EQ(prelude_text(rules[0]), "a");
  EXPECT_EQ(prelude_text(rules[1]), "b");
  EXPECT_EQ(rules[1].block.kind, css_kind::kBraceBlock);
  EXPECT_EQ(serialize_component_values(rules[1].block.children, -1, false), "x:y");
}

TEST_P(RuleList, ReadsAtRulesWithAndWithoutBlocks) {
  const auto rules = rules_of("@import x; @media screen { a {} } @end", true, GetParam());
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_TRUE(rules[0].is_at_rule);
  EXPECT_EQ(rules[0].name, "import");
  ASSERT_EQ(rules[0].prelude.size(), 2u);
  EXPECT_EQ(rules[0].prelude[0].kind, css_kind::kWhitespace);
  EXPECT_EQ(rules[0].prelude[1].text, "x");
  EXPECT_EQ(rules[0].block.kind, 0);
  EXPECT_EQ(rules[1].name, "media");
  EXPECT_EQ(prelude_text(rules[1]), " screen ");
  // The block's contents stay unparsed component values.
  EXPECT_EQ(serialize_component_values(rules[1].block.children, -1, false), " a {} ");
  EXPECT_EQ(rules[2].name, "end");
  EXPECT_EQ(rules[2].block.kind, 0);
}

TEST_P(RuleList, GroupsFunctionsAndBlocksOfThePrelude) {
  const auto rules = rules_of("a:not(.b)[c] {}", true, GetParam());
  ASSERT_EQ(rules.size(), 1u);
  ASSERT_EQ(rules[0].prelude.size(), 5u);
  EXPECT_EQ(rules[0].prelude[2].kind, css_kind::kFunction);
  EXPECT_EQ(rules[0].prelude[3].kind, css_kind::kBracketBlock);
}

TEST_P(RuleList, ASemicolonEndsOnlyAnAtRulePrelude) {
  const auto rules = rules_of("a;b{} @x f(1) [;];c{}", true, GetParam());
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(prelude_text(rules[0]), "a;b");
  EXPECT_TRUE(rules[1].is_at_rule);
  EXPECT_EQ(prelude_text(rules[1]), " f(1) [;]");
  EXPECT_TRUE(rules[1].block.children.empty());
  EXPECT_EQ(prelude_text(rules[2]), "c");
}

TEST_P(RuleList, CdoAndCdcAreSkippedOnlyAtTopLevel) {
  const auto top = rules_of("<!-- a{} -->", true, GetParam());
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(prelude_text(top[0]), "a");
  const auto nested = rules_of("<!-- a{} -->", false, GetParam());
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(prelude_text(nested[0]), "<!-- a");
}

TEST_P(RuleList, AnIncompleteQualifiedRuleIsDropped) {
  EXPECT_TRUE(rules_of("a b", true, GetParam()).empty());
  const auto rules = rules_of("x{} y", true, GetParam());
  ASSERT_EQ(rules.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EachSource, RuleList, testing::Values(Source::Tokens, Source::Grouped, Source::Text));

TEST(Rules, TheNestingLimitAppliesToRuleBlocks) {
  const std::string text = "a{" + std::string(300, '(') + "} b{}";
  const auto rules = rules_of(text, true);
  // The unclosed parentheses swallow the rest: one rule. The brace block and
  // 127 parentheses hold contents; the parenthesis opened at depth 128 is
  // empty.
  ASSERT_EQ(rules.size(), 1u);
  const ComponentValue* at = &rules[0].block;
  int depth = 0;
  while (!at->children.empty()) {
    at = &at->children.front();
    ++depth;
  }
  EXPECT_EQ(depth, 128);
}

}  // namespace
}  // namespace vireolay::css_parser
