// The entry point: the flags check, the empty pattern, trailing text, the
// reader's units and absolute spans.
#include <gtest/gtest.h>

#include "korva/js_regexp_syntax/reader.h"
#include "korva/js_regexp_syntax/tests/check_fixture.h"

namespace korva::js_regexp_syntax {
namespace {

using testing::check;
using testing::only_label;

struct FlagCase {
    const char* flags;
    const char* message;  // "" when accepted
    Span label;
    const char* help;
};

TEST(RegExpFlags, CheckedInOrderWithTheFirstErrorLabelled) {
    const FlagCase cases[] = {
        {"", "", {}, ""},
        {"dgimsuy", "", {}, ""},
        {"dgimsvy", "", {}, ""},
        {"gg",
         "Invalid regular expression: Duplicated flag: `g` found",
         {11, 12},
         "Remove the duplicate flag"},
        {"x",
         "Invalid regular expression: Unknown flag: `x` found",
         {10, 11},
         "Valid flags are: d, g, i, m, s, u, v, y"},
        {"gx",
         "Invalid regular expression: Unknown flag: `x` found",
         {11, 12},
         "Valid flags are: d, g, i, m, s, u, v, y"},
        {"uv",
         "Invalid regular expression: Invalid unicode flags combination `u` and `v`",
         {11, 12},
         "The `v` flag is a superset of `u`. Use only either of them"},
        {"vu",
         "Invalid regular expression: Invalid unicode flags combination `u` and `v`",
         {11, 12},
         "The `v` flag is a superset of `u`. Use only either of them"},
        // The duplicate is found before the combination would be.
        {"vv",
         "Invalid regular expression: Duplicated flag: `v` found",
         {11, 12},
         "Remove the duplicate flag"},
        // The first unknown flag stops the check.
        {"xgg",
         "Invalid regular expression: Unknown flag: `x` found",
         {10, 11},
         "Valid flags are: d, g, i, m, s, u, v, y"},
        // A non-ASCII flag is one unit, shown whole.
        {"g\xC3\xA9",
         "Invalid regular expression: Unknown flag: `\xC3\xA9` found",
         {11, 13},
         "Valid flags are: d, g, i, m, s, u, v, y"},
        {"G",
         "Invalid regular expression: Unknown flag: `G` found",
         {10, 11},
         "Valid flags are: d, g, i, m, s, u, v, y"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.flags);
        auto r = check("a", std::string_view(c.flags), 5, 10);
        if (!*c.message) {
            EXPECT_TRUE(r.has_value()) << r.error().message();
            continue;
        }
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(only_label(r.error()), c.label);
        EXPECT_EQ(r.error().help(), std::optional<std::string_view>(c.help));
        EXPECT_FALSE(r.error().code_scope().has_value());
    }
}

TEST(RegExpFlags, AbsentFlagsTextMeansNoCheckAndNoUnicodeMode) {
    // Without flags, \p is the identity escape p and a lone `]` is a character.
    EXPECT_TRUE(check("\\p{L}]", std::nullopt).has_value());
    EXPECT_FALSE(check("\\p{L}]", "u").has_value());
}

TEST(RegExpEntry, EmptyPatternIsAnEmptyNonCapturingGroup) {
    auto r = check("", "", 7);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->body.alternatives.size(), 1u);
    ASSERT_EQ(r->body.alternatives[0].terms.size(), 1u);
    const Term& t = r->body.alternatives[0].terms[0];
    ASSERT_EQ(t.kind(), TermKind::IgnoreGroup);
    const auto& g = std::get<std::unique_ptr<IgnoreGroup>>(t.node);
    EXPECT_FALSE(g->modifiers.has_value());
    EXPECT_EQ(g->span, (Span{7, 11}));
    EXPECT_EQ(r->span, (Span{7, 11}));
}

TEST(RegExpEntry, TrailingTextIsReportedAtTheStopWithAnEmptySpan) {
    auto r = check("a)", "", 100);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Invalid regular expression: Could not parse the entire pattern");
    EXPECT_EQ(only_label(r.error()), (Span{101, 101}));
    EXPECT_EQ(r.error().help(), std::optional<std::string_view>(
                                    "Check for unbalanced brackets or invalid escape sequences"));
}

TEST(RegExpEntry, SpansOfALiteralCountFromItsSourceOffset) {
    // A literal /a(/ at source offset 100: the pattern starts at 101.
    auto r = check("a(", "", 101, 104);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Invalid regular expression: Unterminated capturing group");
    EXPECT_EQ(only_label(r.error()), (Span{102, 103}));

    auto ok = check("ab", "", 101);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->span, (Span{101, 103}));
    EXPECT_EQ(ok->body.alternatives[0].terms[1].span(), (Span{102, 103}));
}

TEST(RegExpReader, AstralCharactersSplitIntoSurrogatesOnlyWithoutUnicodeMode) {
    const std::string_view grin = "\xF0\x9F\x98\x80";  // U+1F600
    PatternReader legacy(grin, false);
    ASSERT_EQ(legacy.units().size(), 2u);
    EXPECT_EQ(legacy.units()[0].value, 0xD83Du);
    EXPECT_EQ(legacy.units()[1].value, 0xDE00u);
    for (const PatternUnit& u : legacy.units()) {
        EXPECT_EQ(u.start, 0u);
        EXPECT_EQ(u.end, 4u);
    }
    PatternReader unicode(grin, true);
    ASSERT_EQ(unicode.units().size(), 1u);
    EXPECT_EQ(unicode.units()[0].value, 0x1F600u);

    // The checker sees the halves: without `u` the quantifier takes the low
    // surrogate alone, with `u` the whole character.
    auto halves = check("\xF0\x9F\x98\x80+", "");
    ASSERT_TRUE(halves.has_value());
    EXPECT_EQ(halves->body.alternatives[0].terms.size(), 2u);
    auto whole = check("\xF0\x9F\x98\x80+", "u");
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->body.alternatives[0].terms.size(), 1u);
}

TEST(RegExpReader, LoneSurrogatesOfWtf8AreOneUnitEach) {
    // ED A0 80 is U+D800 and ED BF BF is U+DFFF; ED 9F BF is U+D7FF, which is
    // well formed anyway, and ED A0 alone is cut short.
    PatternReader r(std::string_view("\xED\xA0\x80"
                                     "\xED\xBF\xBF"
                                     "\xED\x9F\xBF"
                                     "\xED\xA0",
                                     11),
                    true);
    ASSERT_EQ(r.units().size(), 5u);
    EXPECT_EQ(r.units()[0].value, 0xD800u);
    EXPECT_EQ(r.units()[0].end, 3u);
    EXPECT_EQ(r.units()[1].value, 0xDFFFu);
    EXPECT_EQ(r.units()[2].value, 0xD7FFu);
    EXPECT_EQ(r.units()[3].value, 0xFFFDu);
    EXPECT_EQ(r.units()[4].value, 0xFFFDu);
}

TEST(RegExpReader, MalformedBytesBecomeReplacementUnits) {
    // Callers pass UTF-8; a stray byte must still not derail the reader.
    PatternReader r(std::string_view("a\xFF"
                                     "b\xE2\x82",
                                     5),
                    true);
    ASSERT_EQ(r.units().size(), 5u);
    EXPECT_EQ(r.units()[1].value, 0xFFFDu);
    EXPECT_EQ(r.units()[3].value, 0xFFFDu);
    EXPECT_EQ(r.units()[4].start, 4u);
    EXPECT_TRUE(check(std::string_view("a\xFF"
                                       "b\xE2\x82",
                                       5),
                      "u")
                    .has_value());
}

}  // namespace
}  // namespace korva::js_regexp_syntax
