/*
 * Checks how the input cursor turns bytes into code points, and which errors and positions it
 * reports on the way. The table-driven part decodes short byte strings to their end and compares
 * code points, widths and error kinds. The single tests then drive a cursor by hand through line
 * breaks, tabs, marks and literal matching. The 8 passed to the moving calls is the tab stop.
 */
#include "vireolay/html_parser/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireolay::html_parser {
namespace {

struct Decoded {
    int32_t code_point;
    uint32_t width;
};

// Walks the whole source and returns each code point with its width.
std::vector<Decoded> decode_all(std::string_view source, ParseErrorList& errors) {
    InputCursor cursor(source, errors);
    std::vector<Decoded> out;
    // A cursor holds its first code point as soon as it is built, so the loop reads before it
    // advances. An empty source ends it at once.
    while (cursor.current() != kEndOfInput) {
        out.push_back({cursor.current(), cursor.width()});
        cursor.advance(8);
    }
    return out;
}

// An empty widths list means that the widths are not compared, whereas an empty error_kinds list
// demands that no error was reported. The name ends up in the test's name, so it has to be unique
// in the table.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<int32_t> code_points;
    std::vector<uint32_t> widths;
    std::vector<uint32_t> error_kinds;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, YieldsCodePointsWidthsAndErrors) {
    const DecodeCase& c = GetParam();
    ParseErrorList errors;
    const std::vector<Decoded> got = decode_all(c.bytes, errors);
    std::vector<int32_t> points;
    std::vector<uint32_t> widths;
    for (const Decoded& d : got) {
        points.push_back(d.code_point);
        widths.push_back(d.width);
    }
    EXPECT_EQ(points, c.code_points);
    if (!c.widths.empty()) {
        EXPECT_EQ(widths, c.widths);
    }
    std::vector<uint32_t> kinds;
    for (const ParseError& e : errors.errors) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, c.error_kinds);
}

// A sequence cut off by the end of input gives one U+FFFD for the bytes present, with kind 1.
// Forms that UTF-8 forbids give one per byte, with kind 0: ED A0 80 yields three of width 1.
// Well-formed but disallowed code points, such as U+FFFE, are replaced whole and keep their full
// width of 3. Sources with a NUL pass their length, since a plain literal would stop there.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTest,
    testing::Values(
        DecodeCase{"ascii", "ab", {'a', 'b'}, {1, 1}, {}},
        DecodeCase{"two_three_four_bytes",
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   {0xE9, 0x20AC, 0x1F600},
                   {2, 3, 4},
                   {}},
        DecodeCase{"cr_lf_folds", "a\r\nb", {'a', '\n', 'b'}, {1, 1, 1}, {}},
        DecodeCase{"cr_cr_lf", "\r\r\n", {'\n', '\n'}, {}, {}},
        DecodeCase{"lone_cr_at_end", "x\r", {'x', '\n'}, {1, 1}, {}},
        DecodeCase{"truncated_at_end", "\xE2\x82", {0xFFFD}, {2}, {1}},
        DecodeCase{"bad_continuation", "\xC3(", {0xFFFD, '('}, {1, 1}, {0}},
        DecodeCase{"overlong_c0", "\xC0\x80", {0xFFFD, 0xFFFD}, {1, 1}, {0, 0}},
        DecodeCase{
            "surrogate_ed_a0", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1}, {0, 0, 0}},
        DecodeCase{"above_unicode_f4_90",
                   "\xF4\x90\x80\x80",
                   {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
                   {},
                   {0, 0, 0, 0}},
        DecodeCase{"f5_and_ff", "\xF5\xFF", {0xFFFD, 0xFFFD}, {1, 1}, {0, 0}},
        DecodeCase{"noncharacter_fffe", "\xEF\xBF\xBE", {0xFFFD}, {3}, {0}},
        DecodeCase{"noncharacter_plane1", "\xF0\x9F\xBF\xBF", {0xFFFD}, {4}, {0}},
        DecodeCase{"fdd0", "\xEF\xB7\x90", {0xFFFD}, {3}, {0}},
        DecodeCase{"c1_control", "\xC2\x85", {0xFFFD}, {2}, {0}},
        DecodeCase{"c0_controls",
                   std::string("\x01\x0B\x7F\x09\x0C", 5),
                   {0xFFFD, 0xFFFD, 0xFFFD, '\t', '\f'},
                   {},
                   {0, 0, 0}},
        DecodeCase{"nul_passes", std::string("\0", 1), {0}, {1}, {}},
        DecodeCase{"empty", "", {}, {}, {}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(InputCursor, ErrorCarriesOffsetPositionAndBytes) {
    ParseErrorList errors;
    decode_all("ab\n\xE2\x82", errors);
    ASSERT_EQ(errors.errors.size(), 1u);
    const ParseError& e = errors.errors[0];
    EXPECT_EQ(e.kind, kErrorTruncatedUtf8);
    EXPECT_EQ(e.source_offset, 3u);
    EXPECT_EQ(e.position, (SourcePosition{2, 1, 3}));
    EXPECT_EQ(std::get<int64_t>(e.detail), 0xE282);
}

TEST(InputCursor, CrLfKeepsTheCrPositionAndCountsBytes) {
    ParseErrorList errors;
    InputCursor cursor("a\r\nb", errors);
    cursor.advance(8);
    EXPECT_EQ(cursor.current(), '\n');
    // The offset is that of the LF, one past the CR, while the column stays 2, where the CR
    // stands.
    EXPECT_EQ(cursor.pos(), 2u);
    EXPECT_EQ(cursor.position(), (SourcePosition{1, 2, 2}));
    cursor.advance(8);
    EXPECT_EQ(cursor.current(), 'b');
    EXPECT_EQ(cursor.position(), (SourcePosition{2, 1, 3}));
}

TEST(InputCursor, TabStops) {
    ParseErrorList errors;
    InputCursor cursor("\t\t", errors);
    cursor.advance(8);
    // From column 1 a tab goes to column 8, and from 8 to 16.
    EXPECT_EQ(cursor.position().column, 8u);
    cursor.advance(8);
    EXPECT_EQ(cursor.position().column, 16u);
}

TEST(InputCursor, GoingBackToAMarkReportsNoErrorTwice) {
    ParseErrorList errors;
    InputCursor cursor("<\xFF", errors);
    cursor.mark();
    cursor.advance(8);
    EXPECT_EQ(cursor.current(), 0xFFFD);
    cursor.reset_to_mark();
    EXPECT_EQ(cursor.current(), '<');
    // The bad byte is decoded a second time here, yet the error count below stays at one.
    cursor.advance(8);
    EXPECT_EQ(cursor.current(), 0xFFFD);
    EXPECT_EQ(errors.errors.size(), 1u);
}

TEST(InputCursor, MatchAndConsume) {
    ParseErrorList errors;
    InputCursor cursor("DocTypeX", errors);
    EXPECT_FALSE(cursor.match_and_consume("DOCTYPE", true, 8));
    // A failed match leaves the cursor where it was, so another literal can be tried from the same
    // place.
    EXPECT_EQ(cursor.pos(), 0u);
    EXPECT_TRUE(cursor.match_and_consume("DOCTYPE", false, 8));
    EXPECT_EQ(cursor.current(), 'X');
    EXPECT_EQ(cursor.position().column, 8u);
    // A literal that would run past the end is no match, and nothing moves.
    EXPECT_FALSE(cursor.match_and_consume("XY", true, 8));
    EXPECT_EQ(cursor.current(), 'X');
}

TEST(InputCursor, AdvanceByStopsShortOfTheEnd) {
    ParseErrorList errors;
    InputCursor cursor("abc", errors);
    // A step of 4 over 3 bytes is refused whole instead of being cut to what is left.
    cursor.advance_by(4, 8);
    EXPECT_EQ(cursor.pos(), 0u);
    cursor.advance_by(3, 8);
    EXPECT_EQ(cursor.current(), kEndOfInput);
}

TEST(ParseErrorList, StopsAtTheMaximum) {
    ParseErrorList errors;
    errors.max_errors = 2;
    // Three bad bytes meet a limit of two: the third error is dropped, but decoding still runs to
    // the end.
    decode_all("\xFF\xFF\xFF", errors);
    EXPECT_EQ(errors.errors.size(), 2u);
}

}  // namespace
}  // namespace vireolay::html_parser
