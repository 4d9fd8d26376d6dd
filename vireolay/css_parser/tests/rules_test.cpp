#include "vireolay/css_parser/rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tests/expect_same_values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {
namespace {

// What the stream reads: a token list, values already grouped, or the text
// itself, tokenized as the rules ask for it; or the text read into token
// records rule by rule (Records), or as one block whose records are then
// read as rules (BlockRecords).
enum class Source { Tokens, Grouped, Text, Records, BlockRecords };

// A rule read as records, in the form the component-value reader gives.
CssRule rule_of(const TokenRule& rule, const TokenText& texts) {
    CssRule out;
    out.is_at_rule = rule.is_at_rule;
    out.name = rule.name;
    out.prelude = to_component_values(rule.prelude, texts, false);
    if (rule.has_block) {
        out.block.kind = css_kind::kBraceBlock;
        out.block.children = to_component_values(rule.block, texts, false);
    }
    return out;
}

std::vector<CssRule> rules_of(std::string_view text, bool top_level,
                              Source source = Source::Tokens) {
    const std::string preprocessed = preprocess(text);
    std::vector<CssRule> rules;
    if (source == Source::Records) {
        TextRuleReader reader(preprocessed);
        while (std::optional<TokenRule> rule = reader.next(top_level))
            rules.push_back(rule_of(*rule, reader.texts()));
        return rules;
    }
    if (source == Source::BlockRecords) {
        TextRuleReader text_reader(preprocessed);
        BlockRuleReader reader(text_reader.read_block(), text_reader.texts());
        while (std::optional<TokenRule> rule = reader.next(top_level))
            rules.push_back(rule_of(*rule, reader.texts()));
        return rules;
    }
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

INSTANTIATE_TEST_SUITE_P(EachSource, RuleList,
                         testing::Values(Source::Tokens, Source::Grouped, Source::Text,
                                         Source::Records, Source::BlockRecords));

using testing_values::expect_same;

// The record readers give the rules that the component-value readers give,
// field by field: from text as the text stream does, and from a block's
// records as the stream over values already grouped does.
TEST(TokenRules, ReadTheRulesThatComponentValuesGive) {
    const char* const kSheets[] = {
        "a{color:red}b .c > d:hover::before{x:y; z: f(1, [2] {3})}",
        "@import url(a.css) screen; @charset \"x\"; @media (min-width: 10px) { a { b: c } } @x;",
        "@\\6d edia x{} @MEDIA y{} @f\xC3\xA9 z; a\\62 c{d:e}",
        "<!-- a{} --> b{} <!--",
        "a;b{} @x f(1) [;];c{} @y { ; } @z",
        "a { b { c { d: e } } } f[g=\"h\"] { i: url(j k) }",
        "a{'unclosed\n x:y} b{c:\"d\\\ne\"} u{v: url( w\\)x )}",
        "a { b: ( } c { d: e }",
        "@media x { a { b: c }",
        "a { ]} b { )} c { } } d {}",
        "\x80\xFF{a:b} #\xC3(){} \\{}",
        "x{} y",
        "/* c */ a /* d */ { /* e */ b /* f */ : /* g */ c }",
    };
    // Escaped texts that outgrow their source: the at-rule's name must
    // survive the prelude's escapes, and a url token whose text is dropped
    // must not point past the text.
    std::string escaped_prelude = "@\\6d edia ";
    for (int i = 0; i < 200; ++i) escaped_prelude += "\\0 ";
    escaped_prelude += "{a{b:c}}";
    std::string dropped_url = "a{";
    for (int i = 0; i < 40; ++i) dropped_url += "\\0";
    dropped_url += ": url(\\0x y) url(\\0\\0)}";
    std::vector<std::string> sheets(std::begin(kSheets), std::end(kSheets));
    sheets.push_back(escaped_prelude);
    sheets.push_back(dropped_url);
    for (const std::string& sheet : sheets) {
        for (const bool top_level : {true, false}) {
            const std::string where = sheet + (top_level ? " (top)" : " (block)");
            const auto want_text = rules_of(sheet, top_level, Source::Text);
            const auto got_text = rules_of(sheet, top_level, Source::Records);
            const auto want_block = rules_of(sheet, top_level, Source::Grouped);
            const auto got_block = rules_of(sheet, top_level, Source::BlockRecords);
            for (const auto& [got, want] :
                 {std::pair{&got_text, &want_text}, std::pair{&got_block, &want_block}}) {
                ASSERT_EQ(got->size(), want->size()) << where;
                for (size_t i = 0; i < want->size(); ++i) {
                    const CssRule& g = (*got)[i];
                    const CssRule& w = (*want)[i];
                    EXPECT_EQ(g.is_at_rule, w.is_at_rule) << where << " #" << i;
                    EXPECT_EQ(g.name, w.name) << where << " #" << i;
                    EXPECT_EQ(g.block.kind, w.block.kind) << where << " #" << i;
                    expect_same(g.prelude, w.prelude, where + " prelude #" + std::to_string(i));
                    expect_same(g.block.children, w.block.children,
                                where + " block #" + std::to_string(i));
                }
            }
        }
    }
}

// Values assigned over earlier ones keep nothing of them: each text in
// turn, over what the text before left, reads as it reads alone.
class NestingLimit : public testing::TestWithParam<Source> {};

TEST_P(NestingLimit, AppliesToRuleBlocks) {
    const std::string text = "a{" + std::string(300, '(') + "} b{}";
    const auto rules = rules_of(text, true, GetParam());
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

INSTANTIATE_TEST_SUITE_P(EachSource, NestingLimit,
                         testing::Values(Source::Tokens, Source::Records));

}  // namespace
}  // namespace vireolay::css_parser
