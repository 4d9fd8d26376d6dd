/*
 * Checks grouping from text to nested values, mostly through parse_component_values, and the
 * stream's behaviour at its end. The cases cover well-formed input, stray closers, unclosed
 * openers, regrouping and the parse options. Several build nests around the limit of 128 and look
 * at two things: how deep the result goes, and whether the text after the nest is still read as
 * separate values.
 */
#include "vireolay/css_parser/component_values.h"

#include <gtest/gtest.h>

#include <string>

#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {
namespace {

// The nesting depth of the first value and, through it, of its first child.
int depth_of(const ComponentValue& value) {
    // An empty block still counts as a level, while a token ends the walk without counting: "((x"
    // gives 2, and so does "((".
    int depth = 0;
    const ComponentValue* at = &value;
    while (!css_kind::is_token(at->kind)) {
        ++depth;
        if (at->children.empty()) break;
        at = &at->children.front();
    }
    return depth;
}

TEST(Grouping, BuildsFunctionsAndBlocksWithTheirContents) {
    // Five values: a, whitespace, the function, whitespace, the brace block. The spaces between
    // values are records of their own under kGroup.
    const auto values = parse_component_values("a f(1, [b]) {c}", kGroup);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].kind, css_kind::kIdent);
    EXPECT_EQ(values[1].kind, css_kind::kWhitespace);
    const ComponentValue& f = values[2];
    EXPECT_EQ(f.kind, css_kind::kFunction);
    EXPECT_EQ(f.text, "f");
    EXPECT_TRUE(f.repr.empty());
    ASSERT_EQ(f.children.size(), 4u);  // 1 , ws [b]
    EXPECT_EQ(f.children[3].kind, css_kind::kBracketBlock);
    EXPECT_EQ(values[4].kind, css_kind::kBraceBlock);
    ASSERT_EQ(values[4].children.size(), 1u);
    EXPECT_EQ(values[4].children[0].text, "c");
}

TEST(Grouping, UnmatchedClosersStayAndOpenersEndAtTheEnd) {
    // The unclosed "(" takes everything to the end: whitespace, "]", whitespace and x, hence four
    // children.
    const auto values = parse_component_values(") ( ] x", kGroup);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].kind, css_kind::kRightParen);
    EXPECT_EQ(values[2].kind, css_kind::kParenBlock);
    // "]" does not close a "(" block: it is part of its contents.
    ASSERT_EQ(values[2].children.size(), 4u);
    EXPECT_EQ(values[2].children[1].kind, css_kind::kRightBracket);
}

TEST(Grouping, AnAlreadyGroupedStreamIsReturnedUnchanged) {
    auto grouped = parse_component_values("{a} f(x)", kGroup);
    const auto again = consume_component_values(grouped);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].kind, css_kind::kBraceBlock);
    EXPECT_EQ(again[2].kind, css_kind::kFunction);
    // Writing the values back gives the source text, so regrouping neither lost nor wrapped
    // anything.
    EXPECT_EQ(serialize_component_values(again, -1, false), "{a} f(x)");
}

TEST(Grouping, ParseOptionsChooseTokensGroupingAndWhitespace) {
    // Ungrouped, the five tokens are "f(", whitespace, a, whitespace and ")". Grouped, the ")" is
    // no longer a record, and the function holds the other three.
    EXPECT_EQ(parse_component_values("f( a )", 0).size(), 5u);
    const auto grouped = parse_component_values("f( a ) b", kGroup);
    ASSERT_EQ(grouped.size(), 3u);
    EXPECT_EQ(grouped[0].children.size(), 3u);
    const auto stripped = parse_component_values("f( a ) b", kGroupAndStrip);
    ASSERT_EQ(stripped.size(), 2u);
    EXPECT_EQ(stripped[0].children.size(), 1u);
}

TEST(Grouping, NestingPastTheLimitLosesOnlyTheTooDeepContents) {
    // 129 nested blocks: the innermost is empty, its contents skipped up to
    // its matching ")", and what follows the nest is kept.
    const std::string text = std::string(129, '(') + "x (y) [z]" + std::string(129, ')') + " after";
    const auto values = parse_component_values(text, kGroup);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(depth_of(values[0]), 129);
    const ComponentValue* innermost = &values[0];
    // Takes 128 steps, from the outermost block to the 129th, checking that each level on the way
    // holds exactly one child.
    for (int i = 1; i < 129; ++i) {
        ASSERT_EQ(innermost->children.size(), 1u) << i;
        innermost = &innermost->children[0];
    }
    EXPECT_EQ(innermost->kind, css_kind::kParenBlock);
    EXPECT_TRUE(innermost->children.empty());
    EXPECT_EQ(values[2].text, "after");
}

TEST(Grouping, SkippingCountsFunctionsAndBracketsInsideTheDeepBlock) {
    // Inside the skipped block, "f(" opens a level that its own ")" closes,
    // and "[" a level closed by "]", so the block ends at the right ")".
    const std::string text = std::string(128, '[') + "{ f( ) [ ) ] }" + std::string(128, ']') + "z";
    const auto values = parse_component_values(text, kGroup);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].text, "z");
}

TEST(Grouping, FunctionsCountTowardsTheLimit) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "f(";
    text += "1";
    const auto values = parse_component_values(text, kGroup);
    ASSERT_EQ(values.size(), 1u);
    // 128 functions with contents plus the empty one opened at depth 128; the other 71 "f(" and
    // the "1" fall in the skipped part.
    EXPECT_EQ(depth_of(values[0]), 129);
}

TEST(Grouping, DeepHostileNestingIsRefusedWithoutExhaustingTheStack) {
    // Nothing is closed here, so 300000 openers must come back as a single value cut off at the
    // usual depth.
    const std::string text = std::string(200000, '(') + std::string(100000, '{') + "x";
    const auto values = parse_component_values(text, kGroup);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(depth_of(values[0]), 129);
    // With matching closers the skipping has to stop at the right "]", or y would not be a value
    // of its own.
    const std::string closed = std::string(100000, '[') + std::string(100000, ']') + "y";
    const auto more = parse_component_values(closed, kGroup);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1].text, "y");
}

TEST(Grouping, BraceTokensBecomeOneBlock) {
    auto values = consume_component_values(css_tokenizer::tokenize("{a}"));
    ASSERT_EQ(values.size(), 1u);
    // Compared with the number itself, so a change to the value of this kind fails here even if
    // the constant's name stays.
    EXPECT_EQ(values[0].kind, -223);
    ASSERT_EQ(values[0].children.size(), 1u);
    EXPECT_EQ(values[0].children[0].kind, css_kind::kIdent);
}

TEST(Stream, ReadingPastTheEndYieldsEndRecords) {
    ComponentValueStream stream(css_tokenizer::tokenize("a"));
    EXPECT_EQ(stream.peek_kind(), css_kind::kIdent);
    // Peeking did not consume the token: next still returns it.
    EXPECT_EQ(stream.next().text, "a");
    EXPECT_TRUE(stream.at_end());
    // The end can be read repeatedly, and each read gives another end record.
    EXPECT_EQ(stream.next().kind, css_kind::kEnd);
    EXPECT_EQ(stream.next().kind, css_kind::kEnd);
}

}  // namespace
}  // namespace vireolay::css_parser
