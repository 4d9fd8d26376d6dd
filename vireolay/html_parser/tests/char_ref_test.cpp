/*
 * Checks the reading of character references, both through the cursor and directly against the
 * table of named entities. The parameterized cases run read_reference on a short input and compare
 * the code points, the clean flag, the unread text and the kinds of the recorded errors. A
 * separate test looks at the position and detail stored with an error. The last two tests verify
 * the entity table's size and order, then compare the fast matcher with a plain scan of the same
 * table, so the scan relies on the table but not on the matcher's narrowing.
 */
#include "vireolay/html_parser/char_ref.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vireolay::html_parser::char_ref {
namespace {

// One input with its whole expected outcome. A code point of -1 means there is none, so two values
// of -1 mean that no reference was read. In the rows below, clean is true exactly when error_kinds
// is empty.
struct RefCase {
    const char* name;
    std::string input;  // begins with "&"
    bool in_attribute;
    int32_t first;
    int32_t second;
    bool clean;
    std::string rest;  // the input left after the cursor
    std::vector<uint32_t> error_kinds;
};

class ReadReferenceTest : public testing::TestWithParam<RefCase> {};

TEST_P(ReadReferenceTest, Reads) {
    const RefCase& c = GetParam();
    ParseErrorList errors;
    InputCursor cursor(c.input, errors);
    // The fourth argument follows the context: a double quote for an attribute value, a space for
    // text. The row "additional_allowed" puts that quote right after the '&' and expects no
    // reference and no error.
    const ReadResult r =
        read_reference(cursor, errors, 8, c.in_attribute ? '"' : ' ', c.in_attribute);
    EXPECT_EQ(r.output.first, c.first);
    EXPECT_EQ(r.output.second, c.second);
    EXPECT_EQ(r.clean, c.clean);
    // Shows how much was consumed. When no reference is read, rest equals the whole input, so the
    // cursor must be back on the '&'.
    EXPECT_EQ(c.input.substr(cursor.pos()), c.rest);
    std::vector<uint32_t> kinds;
    for (const ParseError& e : errors.errors) {
        kinds.push_back(e.kind);
        // Holds for every row because each input begins with its '&', even when the problem is
        // found later, as at a missing semicolon.
        EXPECT_EQ(e.source_offset, 0u) << "errors point at the '&'";
    }
    EXPECT_EQ(kinds, c.error_kinds);
}

// Pairs of rows show the rules. "&ampx" gives '&' in text but is left alone in an attribute, where
// a letter or '=' after a name without a semicolon cancels the reference. "&notin;" matches in
// full, while "&notit;" falls back to "not", giving 0xAC and leaving "it;" unread.
INSTANTIATE_TEST_SUITE_P(
    Named, ReadReferenceTest,
    testing::Values(
        RefCase{"amp", "&amp;", false, '&', -1, true, "", {}},
        RefCase{"legacy_without_semicolon", "&amp x", false, '&', -1, false, " x", {6}},
        RefCase{"legacy_then_letter_in_text", "&ampx", false, '&', -1, false, "x", {6}},
        RefCase{"legacy_then_letter_in_attribute", "&ampx", true, -1, -1, true, "&ampx", {}},
        RefCase{"legacy_then_equals_in_attribute", "&amp=", true, -1, -1, true, "&amp=", {}},
        RefCase{"legacy_then_equals_in_text", "&amp=", false, '&', -1, false, "=", {6}},
        RefCase{"longer_name_wins", "&notin;", false, 0x2209, -1, true, "", {}},
        RefCase{"falls_back_to_legacy_prefix", "&notit;", false, 0xAC, -1, false, "it;", {6}},
        RefCase{"two_code_points", "&NotEqualTilde;", false, 0x2242, 0x338, true, "", {}},
        RefCase{
            "longest_name", "&CounterClockwiseContourIntegral;", false, 0x2233, -1, true, "", {}},
        RefCase{"case_sensitive", "&AMP;&Amp;", false, '&', -1, true, "&Amp;", {}},
        RefCase{"unknown_with_semicolon", "&xyz;", false, -1, -1, false, "&xyz;", {7}},
        RefCase{"unknown_without_semicolon", "&xyz", false, -1, -1, true, "&xyz", {}},
        RefCase{"at_end", "&", false, -1, -1, true, "&", {}},
        RefCase{"before_space", "& ", false, -1, -1, true, "& ", {}},
        RefCase{"before_less_than", "&<", false, -1, -1, true, "&<", {}},
        RefCase{"before_ampersand", "&&", false, -1, -1, true, "&&", {}},
        RefCase{"additional_allowed", "&\"", true, -1, -1, true, "&\"", {}}),
    [](const testing::TestParamInfo<RefCase>& info) { return std::string(info.param.name); });

// An error of kind 5 does not imply a replacement: 0x81, 1 and 0x1FFFE keep their value, whereas
// 0, surrogates and numbers above 0x10FFFF become 0xFFFD. The twenty nines exceed even 64 bits, so
// a sum that wrapped could land on a valid character. "&#x80x" yields two errors, and their order
// is checked.
INSTANTIATE_TEST_SUITE_P(
    Numeric, ReadReferenceTest,
    testing::Values(
        RefCase{"hex", "&#x41;", false, 'A', -1, true, "", {}},
        RefCase{"upper_x", "&#X6a;", false, 'j', -1, true, "", {}},
        RefCase{"decimal_unterminated", "&#65 ", false, 'A', -1, false, " ", {4}},
        RefCase{"no_digits", "&#;", false, -1, -1, false, "&#;", {3}},
        RefCase{"no_hex_digits", "&#x;", false, -1, -1, false, "&#x;", {3}},
        RefCase{"nul", "&#0;", false, 0xFFFD, -1, false, "", {5}},
        RefCase{"windows_1252", "&#128;", false, 0x20AC, -1, false, "", {5}},
        RefCase{"carriage_return", "&#13;", false, 0x0D, -1, false, "", {5}},
        RefCase{"c1_kept", "&#x81;", false, 0x81, -1, false, "", {5}},
        RefCase{"above_unicode", "&#x110000;", false, 0xFFFD, -1, false, "", {5}},
        RefCase{"surrogate", "&#xD800;", false, 0xFFFD, -1, false, "", {5}},
        RefCase{"saturates", "&#99999999999999999999;", false, 0xFFFD, -1, false, "", {5}},
        RefCase{"control_kept", "&#1;", false, 1, -1, false, "", {5}},
        RefCase{"noncharacter_kept", "&#x1FFFE;", false, 0x1FFFE, -1, false, "", {5}},
        RefCase{"unterminated_and_replaced", "&#x80x", false, 0x20AC, -1, false, "x", {4, 5}},
        RefCase{"largest_scalar", "&#x10FFFD;", false, 0x10FFFD, -1, true, "", {}}),
    [](const testing::TestParamInfo<RefCase>& info) { return std::string(info.param.name); });

TEST(CharRef, ErrorDetails) {
    ParseErrorList errors;
    const std::string input = "ab&notit;";
    InputCursor cursor(input, errors);
    // Moves past "ab" so that the cursor stands on the '&', as read_reference expects.
    cursor.advance_by(2, 8);
    read_reference(cursor, errors, 8, ' ', false);
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].source_offset, 2u);
    EXPECT_EQ(errors.errors[0].position.column, 3u);
    // The matched name "not" starts at offset 3, after the '&', and is 3 bytes long.
    EXPECT_EQ(std::get<TextSpanDetail>(errors.errors[0].detail), (TextSpanDetail{3, 3}));

    // Clearing the shared list keeps the first error from being counted in the size check below.
    errors.errors.clear();
    InputCursor numeric("&#128;", errors);
    read_reference(numeric, errors, 8, ' ', false);
    ASSERT_EQ(errors.errors.size(), 1u);
    // The detail keeps the number as written, 128, and not the 0x20AC it is mapped to. If it held
    // another type, std::get would throw and fail the test.
    EXPECT_EQ(std::get<int64_t>(errors.errors[0].detail), 128);
}

TEST(CharRef, TableHasEveryNameOnceAndInOrder) {
    const auto table = named_entities();
    ASSERT_EQ(table.size(), 2231u);
    size_t with_semicolon = 0, two_points = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string_view name = named_entity_name(table[i]);
        if (i > 0) {
            // Strictly less, so a repeated name fails as well as one out of order.
            EXPECT_LT(named_entity_name(table[i - 1]), name);
        }
        // Adds 1 when the stored name ends in a semicolon. The 106 names left over are those
        // accepted without one.
        with_semicolon += name.back() == ';';
        two_points += table[i].second != -1;
        // Every name is found by the matcher as itself.
        EXPECT_EQ(longest_named_match(name), static_cast<int32_t>(i)) << name;
    }
    EXPECT_EQ(with_semicolon, 2125u);
    EXPECT_EQ(two_points, 93u);
}

// The longest table name that begins `text`, found by reading every entry.
int32_t longest_prefix_by_scan(std::string_view text) {
    const auto table = named_entities();
    int32_t best = -1;
    size_t best_length = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string_view name = named_entity_name(table[i]);
        // A name longer than the text cannot match, since substr then returns less than the name.
        // Two matching prefixes of equal length would be the same name, so the strict comparison
        // loses nothing.
        if (name.size() > best_length && text.substr(0, name.size()) == name) {
            best = static_cast<int32_t>(i);
            best_length = name.size();
        }
    }
    return best;
}

TEST(CharRef, LongestMatchAgreesWithAScanOfTheTable) {
    // Each name cut short, followed by text, or by a byte that ends or goes
    // past it: the matcher's narrowing must land where a plain scan does.
    const auto table = named_entities();
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string name(named_entity_name(table[i]));
        for (size_t cut = 1; cut <= name.size(); ++cut) {
            // The tails cover the end of input, bytes that may continue or end a name, and bytes
            // sorting after the letters. 0xC3 is negative as a signed char, so it would expose a
            // matcher that compared bytes as signed.
            for (const char* tail : {"", ";", "x", "=", " ", "\xC3\xA9", "\x7F"}) {
                const std::string text = name.substr(0, cut) + tail;
                ASSERT_EQ(longest_named_match(text), longest_prefix_by_scan(text)) << text;
            }
        }
    }
    // Covers an empty text, a first byte above every ASCII name, a text with no entity, and "ltx",
    // where the legacy name "lt" matches ahead of other text.
    for (const std::string_view text : {std::string_view(""), std::string_view("\xFF"),
                                        std::string_view("zzz;"), std::string_view("ltx")})
        EXPECT_EQ(longest_named_match(text), longest_prefix_by_scan(text)) << text;
}

}  // namespace
}  // namespace vireolay::html_parser::char_ref
