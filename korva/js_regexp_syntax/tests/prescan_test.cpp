// Capturing-group counting and duplicate group names.
#include <gtest/gtest.h>

#include "korva/js_regexp_syntax/tests/check_fixture.h"

namespace korva::js_regexp_syntax {
namespace {

using testing::check;

std::vector<Span> labels_of(const JsDiagnostic& d) {
    std::vector<Span> out;
    if (d.labels())
        for (const LabeledSpan& l : *d.labels()) {
            EXPECT_FALSE(l.label.has_value());
            EXPECT_FALSE(l.primary);
            out.push_back({l.offset, l.offset + l.length});
        }
    return out;
}

TEST(RegExpGroupNames, DuplicatesConflictUnlessInDifferentAlternatives) {
    testing::expect_accepted({
        {"(?<a>x)|(?<a>y)", ""},
        {"((?<a>x))|(?<a>y)", ""},
        {"(?:(?<a>x)|(?<a>y))(?:z|w)", ""},
        {"(?:(?:(?<a>x)|y)|(?<a>z))", ""},
        // Everything inside a class is skipped; an escaped parenthesis opens nothing.
        {"[(?<a>x)(?<a>y)]", ""},
        {"\\(?<a>x\\)(?<a>y)", ""},
        {"(?<a>x)|(?<a>y)|(?<a>z)", "u"},
    });
}

struct DuplicateCase {
    const char* pattern;
    Span first;
    Span second;
};

TEST(RegExpGroupNames, DuplicateLabelsTheEarlierNameThenTheLaterOne) {
    const DuplicateCase cases[] = {
        // Alternatives of two different groups in one alternative: both groups
        // can take part in one match.
        {"(?:b|(?<n>a))(?:(?<n>c)|d)", {8, 9}, {19, 20}},
        {"(?:(?<a>x)|y)(?:z|(?<a>w))", {6, 7}, {21, 22}},
        // A group inside another of the same name, or after it in its
        // alternative.
        {"(?<a>x|(?<a>y))", {3, 4}, {10, 11}},
        {"(?<a>x)(?:z|(?<a>w))", {3, 4}, {15, 16}},
        {"(?<a>x)(?<a>y)", {3, 4}, {10, 11}},
        // The third `a` meets the second, which shares its alternative.
        {"(?<a>x)|(?:(?<a>y)(?<a>z))", {14, 15}, {21, 22}},
        // The outer path is a prefix of the inner one.
        {"(?<a>(?<a>x))", {3, 4}, {8, 9}},
        {"(?<name>x)(?<name>y)", {3, 7}, {13, 17}},
        // Names are compared decoded: \u0061 is `a`.
        {"(?<\\u0061>x)(?<a>y)", {3, 9}, {15, 16}},
        {"(?<a>x)(?<\\u{61}>y)", {3, 4}, {10, 16}},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto r = check(c.pattern, "", 0);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(),
                  "Invalid regular expression: Duplicated capturing group names");
        EXPECT_EQ(r.error().help(), std::optional<std::string_view>(
                                        "Duplicate names must be in different alternatives"));
        EXPECT_EQ(labels_of(r.error()), (std::vector<Span>{c.first, c.second}));
    }
    auto shifted = check("(?<a>x)(?<a>y)", "", 50);
    ASSERT_FALSE(shifted.has_value());
    EXPECT_EQ(labels_of(shifted.error()), (std::vector<Span>{{53, 54}, {60, 61}}));
}

TEST(RegExpGroupNames, CountsDecideWhatDigitsAfterABackslashMean) {
    // Two groups counted ahead of the reference make \2 a reference in both modes.
    for (const char* flags : {"", "u"}) {
        auto r = check("\\2(a)(b)", flags);
        ASSERT_TRUE(r.has_value()) << flags;
        EXPECT_EQ(r->body.alternatives[0].terms[0].kind(), TermKind::IndexedReference);
    }
    // Non-capturing forms count nothing; (x)(?<n>y) counts two.
    EXPECT_FALSE(check("(?:x)(?=y)(?<=z)(?i:w)\\1", "u").has_value());
    EXPECT_TRUE(check("(x)(?<n>y)\\2", "u").has_value());
    EXPECT_FALSE(check("(x)(?<n>y)\\3", "u").has_value());
}

TEST(RegExpGroupNames, UnterminatedNameEndsTheScanAndTheParserReportsIt) {
    auto r = check("(?<a", "");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Invalid regular expression: Unterminated capturing group name");
}

TEST(RegExpGroupNames, ManyAlternativesOfOneName) {
    // 5,000 alternatives of one name, then one more in the last alternative.
    std::string pattern;
    for (int i = 0; i < 5000; ++i) pattern += i ? "|(?<n>x)" : "(?<n>x)";
    pattern += "\\k<n>";
    EXPECT_TRUE(check(pattern, "").has_value());
    EXPECT_FALSE(check(pattern + "(?<n>y)", "").has_value());
}

}  // namespace
}  // namespace korva::js_regexp_syntax
