#include "vireolay/html/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireolay::html {
namespace {

using Chunks = std::vector<std::string>;

TEST(Trim, RemovesOnlyBytesOfTheSetAtBothEnds) {
    EXPECT_EQ(trim("  a b \t", kWhitespace), "a b");
    EXPECT_EQ(trim("\t \n", kWhitespace), "");
    EXPECT_EQ(trim("", kWhitespace), "");
    EXPECT_EQ(trim("xxaxbxx", "x"), "axb");
    EXPECT_EQ(trim("\f\ra\f", kWhitespace), "a");
}

TEST(Trim, TrimAllTrimsEveryTextOfTheWhitespaceSet) {
    EXPECT_EQ(trim_all({" a", "b\n", "\t"}), (Chunks{"a", "b", ""}));
}

TEST(AsciiCase, FoldsOnlyTheAsciiCapitals) {
    // '@' and '[' sit just outside A to Z; bytes above 0x7F (here the UTF-8 of
    // U+00C9) are never folded.
    EXPECT_EQ(ascii_lower("AZ@[az09-\xC3\x89"), "az@[az09-\xC3\x89");
    EXPECT_EQ(ascii_lower(""), "");
    EXPECT_TRUE(equals_ignoring_ascii_case("Color-MIX", "color-mix"));
    EXPECT_TRUE(equals_ignoring_ascii_case("var", "VAR"));
    EXPECT_FALSE(equals_ignoring_ascii_case("var", "vars"));
    EXPECT_FALSE(equals_ignoring_ascii_case("@", "`"));  // 0x40 and 0x60 differ by the case bit
    EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));
}

struct SplitCase {
    const char* text;
    const char* delimiters;
    const char* quote;
    Chunks expected;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesThePieces) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(split_string(c.text, c.delimiters, c.quote), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(SplitCase{"", ",", "", {}}, SplitCase{"a, b,,c,", ",", "", {"a", " b", "c"}},
                    SplitCase{",,,", ",", "", {}},
                    SplitCase{"x,'y,z',w", ",", "'", {"x", "'y,z'", "w"}},
                    SplitCase{"x,\"y,z\",w", ",", "\"", {"x", "\"y,z\"", "w"}},
                    // An unmatched quote keeps the rest of the text in one chunk.
                    SplitCase{"a,'b,c", ",", "'", {"a", "'b,c"}},
                    SplitCase{"f(a,b),g", ",", "(", {"f(a,b)", "g"}},
                    SplitCase{"f((a),b),g", ",", "(", {"f((a),b)", "g"}},
                    SplitCase{"f((a,b),g", ",", "(", {"f((a,b),g"}},
                    SplitCase{"[a,[b]],c", ",", "[", {"[a,[b]]", "c"}},
                    SplitCase{"  one   two ", " \n\r\t\f", "", {"one", "two"}},
                    // Without a quote character quotes are ordinary bytes.
                    SplitCase{"'a,b'", ",", "", {"'a", "b'"}}));

}  // namespace
}  // namespace vireolay::html
