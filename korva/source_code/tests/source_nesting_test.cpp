#include "korva/source_code/source_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::source_code {
namespace {

std::string repeat(std::string_view part, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += part;
    return s;
}

bool refused(const std::string& text) {
    return estimated_nesting_depth(text) > kMaxNestingDepth;
}

TEST(SourceNesting, BracketsAtTheLimit) {
    EXPECT_EQ(estimated_nesting_depth(std::string(2999, '(')), 3000u);
    EXPECT_FALSE(refused(std::string(2999, '(')));
    EXPECT_TRUE(refused(std::string(3000, '[')));
    EXPECT_TRUE(refused(std::string(3000, '{')));
    EXPECT_EQ(estimated_nesting_depth(""), 1u);
}

TEST(SourceNesting, OperatorsCountUntilAStatementOrListBoundary) {
    // a+a+...: every plus is a unit of the statement.
    EXPECT_FALSE(refused("a" + repeat("+a", 2999)));
    EXPECT_TRUE(refused("a" + repeat("+a", 3000)));
    EXPECT_FALSE(refused(repeat("a+a;", 3000)));
    EXPECT_FALSE(refused(repeat("a+a,", 3000)));
}

TEST(SourceNesting, ElseChainsKeepTheirUnitsUntilTheLevelCloses) {
    const std::string head = "if (a) {}";
    EXPECT_FALSE(refused(head + repeat(" else if (a) {}", 998)));
    EXPECT_TRUE(refused(head + repeat(" else if (a) {}", 999)));
    EXPECT_FALSE(refused(repeat("if (a) {} else {}\n", 2996)));
    EXPECT_TRUE(refused(repeat("if (a) {} else {}\n", 2997)));
    EXPECT_FALSE(refused(repeat("if (a) {}\n", 5000)));
    // Inside a block the else units go when the block closes.
    EXPECT_FALSE(refused(repeat("{ if (a) {} else {} }\n", 5000)));
}

TEST(SourceNesting, BracketsInsideLiteralsAndCommentsDoNotCount) {
    const std::string deep(3000, '(');
    const struct {
        const char* what;
        std::string text;
        bool refused;
    } cases[] = {
        {"double-quoted string", "\"" + deep + "\"", false},
        {"single-quoted string", "'" + deep + "'", false},
        {"line comment", "//" + deep + "\n1", false},
        {"block comment", "/*" + deep + "*/", false},
        {"block comment of stars", "/***" + deep + "* * **/", false},
        {"block comment ending at its first star slash", "/***/" + deep, true},
        {"a slash after the opening star closes nothing", "/*/" + deep, false},
        {"block comment cut short after a star", "/*" + deep + "*", false},
        {"regular expression", "x = /" + deep + "/g", false},
        {"regex class holding a slash and a parenthesis", "x = /[/)]" + deep + "/", false},
        {"template text", "`" + deep + "`", false},
        {"template substitution", "`${" + deep + "}`", true},
        {"division is an operator, not a regex", "a / " + deep, true},
        {"unclosed string", "'" + deep, false},
        {"unclosed comment", "/*" + deep, false},
        {"unclosed template", "`" + deep, false},
    };
    for (const auto& c : cases) EXPECT_EQ(refused(c.text), c.refused) << c.what;
}

// Runs of white space of each kind between the tokens, and at the start
// and the end, count as one space does; a vertical tab is no white space
// to the scan and counts as an operator.
TEST(SourceNesting, RunsOfWhiteSpaceCountAsOneSpace) {
    const char* const texts[] = {"f ( a ) [ 0 ]", "if ( a ) { } else if ( b ) { } x",
                                 "a + b + c ; typeof x / 2", "new C ( ) . m ( `t${ v }` )"};
    const std::string spaces[] = {"\t", "\n", "\f", "\r", " \t\r\n\f  ", std::string(40, ' ')};
    for (const char* text : texts) {
        const uint32_t expected = estimated_nesting_depth(text);
        for (const std::string& space : spaces) {
            std::string spaced = space;
            for (const char* c = text; *c; ++c) spaced += *c == ' ' ? space : std::string(1, *c);
            EXPECT_EQ(estimated_nesting_depth(spaced + space), expected) << text;
        }
    }
    EXPECT_EQ(estimated_nesting_depth("a\v;"), estimated_nesting_depth("a+;"));
    EXPECT_EQ(estimated_nesting_depth("a \v b"), estimated_nesting_depth("a + b"));
}

TEST(SourceNesting, ClosingBytesWithoutOpenersChangeNothing) {
    EXPECT_EQ(estimated_nesting_depth(")))]]]}}}"), 1u);
    EXPECT_EQ(estimated_nesting_depth(")))(("), 4u);  // a bracket after a closing one is a call
}

TEST(SourceNesting, CallsAndIndexesAddAUnitForTheirOperand) {
    // f(f(f(...))): each call adds its unit and its level.
    EXPECT_EQ(estimated_nesting_depth("f(1)"), 3u);
    EXPECT_FALSE(refused(repeat("f(", 1499)));
    EXPECT_TRUE(refused(repeat("f(", 1500)));
    // An index after an operand, a bracket after an operator.
    EXPECT_EQ(estimated_nesting_depth("a[0]"), 3u);
    EXPECT_EQ(estimated_nesting_depth("=[0]"), 3u);
}

TEST(SourceNesting, KeywordsThatAddAUnitOrAllowARegex) {
    // Three in a row show the unit; "/(/" after one is a regex (nothing
    // counts) or a division and a bracket (two more).
    const struct {
        const char* word;
        uint32_t three_in_a_row;
        uint32_t before_slash;
    } cases[] = {
        {"if", 4, 4},
        {"do", 4, 2},
        {"in", 4, 2},
        {"of", 4, 2},
        {"new", 4, 2},
        {"for", 4, 4},
        {"void", 4, 2},
        {"with", 4, 4},
        {"case", 4, 2},
        {"else", 4, 2},
        {"await", 4, 2},
        {"yield", 4, 2},
        {"while", 4, 4},
        {"throw", 4, 2},
        {"typeof", 4, 2},
        {"delete", 4, 2},
        {"return", 4, 2},
        {"instanceof", 4, 2},
        // Words that are not keywords add nothing and end an operand.
        {"x", 1, 3},
        {"iff", 1, 3},
        {"IF", 1, 3},
        {"Return", 1, 3},
        {"returns", 1, 3},
        {"instanceOf", 1, 3},
        {"els", 1, 3},
        {"a_long_identifier", 1, 3},
    };
    for (const auto& c : cases) {
        const std::string w = c.word;
        EXPECT_EQ(estimated_nesting_depth(w + " " + w + " " + w), c.three_in_a_row) << w;
        EXPECT_EQ(estimated_nesting_depth(w + " /(/"), c.before_slash) << w;
    }
}

}  // namespace
}  // namespace korva::source_code
