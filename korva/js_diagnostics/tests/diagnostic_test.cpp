/*
 * Pins down the rules of building, copying and formatting JsDiagnostic records. A record starts
 * from JsDiagnostic::error and grows through chained with_ and and_ calls, and the tests fix which
 * of those calls append, which replace and which keep the first value. Further tests cover what a
 * copy shares with its original, how templates are filled, and what a few lexer constructors
 * produce. The last one expects the process to die on a reversed span.
 */
#include "korva/js_diagnostics/diagnostic.h"

#include <gtest/gtest.h>

#include <vector>

#include "korva/js_diagnostics/diagnostics.h"

namespace korva {
namespace {

// Only the first label is marked primary, so a test can tell the flag apart from the order of the
// labels.
JsDiagnostic with_three_labels() {
    return JsDiagnostic::error("Encountered diff marker")
        .and_label(LabeledSpan::with_text({0, 7}, "start", true))
        .and_label(LabeledSpan::with_text({10, 17}, "middle"))
        .and_label(LabeledSpan::with_text({20, 27}, "end"));
}

TEST(JsDiagnosticTest, FreshRecordHasOnlyMessageAndSeverity) {
    JsDiagnostic d = JsDiagnostic::error("Parsing interrupted");
    EXPECT_EQ(d.message(), "Parsing interrupted");
    EXPECT_FALSE(d.labels().has_value());
    EXPECT_FALSE(d.help() || d.note() || d.code_scope() || d.code_number() || d.more_info());
    EXPECT_EQ(d.severity(), Severity::Error);
    EXPECT_EQ(d.kind(), DiagnosticKind::General);
    // A record without labels must also copy cleanly: the absent list stays absent and does not
    // turn into an empty one.
    JsDiagnostic copy = d;
    EXPECT_FALSE(copy.labels().has_value());
}

TEST(JsDiagnosticTest, AndLabelAppendsInOrderAndWithLabelReplaces) {
    JsDiagnostic d = with_three_labels();
    ASSERT_TRUE(d.labels());
    ASSERT_EQ(d.labels()->size(), 3u);
    EXPECT_EQ(*(*d.labels())[0].label, "start");
    EXPECT_TRUE((*d.labels())[0].primary);
    EXPECT_EQ(*(*d.labels())[2].label, "end");

    // An empty span is valid: {10, 10} becomes offset 10 with length 0. The three earlier labels
    // must be gone.
    d = std::move(d).with_label({10, 10});
    ASSERT_EQ(d.labels()->size(), 1u);
    const LabeledSpan& l = (*d.labels())[0];
    EXPECT_EQ(l.offset, 10u);
    EXPECT_EQ(l.length, 0u);
    EXPECT_FALSE(l.label.has_value());
    EXPECT_FALSE(l.primary);

    // Labels store a length, not an end, so {3, 5} is read back as offset 3 and length 2.
    d = std::move(d).with_labels(LabeledSpan::with_text({1, 2}, "a"), LabeledSpan::at({3, 5}));
    ASSERT_EQ(d.labels()->size(), 2u);
    EXPECT_EQ((*d.labels())[1].offset, 3u);
    EXPECT_EQ((*d.labels())[1].length, 2u);
}

// The first code wins: 2528 stays and the later 1028 is ignored. Help behaves the other way round.
TEST(JsDiagnosticTest, ErrorCodeIsSetOnlyOnce) {
    JsDiagnostic d =
        JsDiagnostic::error("x").with_error_code("TS", "2528").with_error_code("TS", "1028");
    EXPECT_EQ(*d.code_scope(), "TS");
    EXPECT_EQ(*d.code_number(), "2528");
}

// The first text is an owned string and the second a literal, so the setter has to cope with a
// change of storage as well as of value.
TEST(JsDiagnosticTest, HelpIsReplaced) {
    JsDiagnostic d =
        JsDiagnostic::error("x").with_help(std::string("owned help")).with_help("static help");
    EXPECT_EQ(*d.help(), "static help");
}

TEST(JsDiagnosticTest, CopyIsIndependentAndSharesStaticText) {
    static constexpr char kMessage[] = "Missing initializer in const declaration";
    JsDiagnostic original = JsDiagnostic::error(kMessage)
                                .with_help("Add an initializer")
                                .with_labeled_span(LabeledSpan::with_text({4, 9}, "here"))
                                .with_kind(DiagnosticKind::SuperOutsideMembers);
    JsDiagnostic copy = original;
    EXPECT_EQ(copy.kind(), DiagnosticKind::SuperOutsideMembers);
    // Compares addresses, not characters: the copy must point at the same static array, while its
    // label text must live in memory of its own.
    EXPECT_EQ(copy.message().data(), kMessage);
    EXPECT_NE((*copy.labels())[0].label->data(), (*original.labels())[0].label->data());
    { JsDiagnostic drop = std::move(original); }
    // The original has been moved into a local and destroyed by now, so this read fails if the
    // copy borrowed the label from it.
    EXPECT_EQ(*(*copy.labels())[0].label, "here");
    EXPECT_EQ(copy.text(), "Missing initializer in const declaration");
}

TEST(JsDiagnosticTest, TemplatesFillPlaceholdersInOrder) {
    EXPECT_EQ(fill_template("Expected `{}` but found `{}`", {";", "}"}),
              "Expected `;` but found `}`");
    // A brace followed by anything but its partner is literal text, so `{'` survives and only the
    // two `{}` pairs are filled.
    EXPECT_EQ(fill_template("Unexpected token. Did you mean `{'{}'}` or `&{};`?", {">", "gt"}),
              "Unexpected token. Did you mean `{'>'}` or `&gt;`?");
}

TEST(LexerDiagnosticsTest, MessagesLabelsAndCodes) {
    JsDiagnostic bin = diagnostics::binary_file();
    EXPECT_EQ(bin.message(), "File appears to be binary.");
    EXPECT_FALSE(bin.labels());
    EXPECT_EQ(*bin.code_number(), "1490");

    // The character takes two bytes in UTF-8, which is why its span is {3, 5} and the label length
    // is 2.
    JsDiagnostic ch = diagnostics::invalid_character(U'\u00D7', {3, 5});
    EXPECT_EQ(ch.message(), "Invalid Character `\u00D7`");
    EXPECT_EQ((*ch.labels())[0].length, 2u);

    JsDiagnostic flag = diagnostics::unexpected_regexp_flag('x', {5, 6});
    EXPECT_EQ(flag.message(), "Unexpected flag x in regular expression literal");
    EXPECT_EQ(*flag.help(), "The allowed flags are `gimsuydv`");

    EXPECT_EQ(diagnostics::jsx_unexpected_token_entity('}', "rbrace", {0, 1}).message(),
              "Unexpected token. Did you mean `{'}'}` or `&rbrace;`?");
}

TEST(JsDiagnosticDeathTest, ReversedSpanIsAnInternalError) {
    // The start 5 lies after the end 4. EXPECT_DEATH runs the statement in a child process and
    // matches the text against its error output.
    EXPECT_DEATH(LabeledSpan::at({5, 4}), "start after end");
}

}  // namespace
}  // namespace korva
