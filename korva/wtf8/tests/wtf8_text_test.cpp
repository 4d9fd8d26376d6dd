/*
 * Runs byte strings with known results through LossyText, find_encoded_surrogate and debug_format.
 * The lossy conversion is driven by a table that also states whether the input may be reused; the
 * other two are checked call by call.
 */
#include "korva/wtf8/wtf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::wtf8 {
namespace {

TEST(Wtf8Text, LossyConversion) {
    // Some literals are split before a "b" because a hex escape takes in each hex digit that
    // follows, so the letter would become part of the escape.
    const struct {
        std::string_view input;
        std::string_view expected;
        bool borrowed;
    } cases[] = {
        {"a\xED\xA0\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         false},
        {"plain text \xC3\xA9 \xF0\x9F\x98\x80", "plain text \xC3\xA9 \xF0\x9F\x98\x80", true},
        {"", "", true},
        {"\xED\xB0\x80\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        // Bytes that are not WTF-8: one U+FFFD per maximal ill-formed stretch.
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         false},
        {"\xE2\x82"
         "x",
         "\xEF\xBF\xBDx", false},
        {"\xED\xA0\x80\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
    };
    for (const auto& c : cases) {
        const LossyText t(c.input);
        EXPECT_EQ(t.view(), c.expected);
        EXPECT_EQ(t.is_borrowed(), c.borrowed);
        if (t.is_borrowed()) {
            // Equal pointers show that no copy was made, which equal text alone would not.
            EXPECT_EQ(t.view().data(), c.input.data());
        }
    }
}

TEST(Wtf8Text, FindsEncodedSurrogates) {
    const std::string_view text = "a\xED\xB0\x80";
    const auto found = find_encoded_surrogate(text, 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, 1u);
    EXPECT_EQ(found->unit, 0xDC00);
    // Byte 2 is inside the surrogate: 0xB0 is taken for a two-byte step, which ends the search.
    EXPECT_FALSE(find_encoded_surrogate(text, 2).has_value());
    EXPECT_FALSE(find_encoded_surrogate(text, 9).has_value());
    EXPECT_FALSE(
        find_encoded_surrogate("\xF0\x9F\x98\x80\xED\x9F\xBF", 0).has_value());  // U+1F600, U+D7FF
    EXPECT_EQ(find_encoded_surrogate("\xE2\x82\xAC\xED\xAF\xBF", 0)->unit, 0xDBFF);
}

TEST(Wtf8Text, DebugFormat) {
    EXPECT_EQ(debug_format("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    EXPECT_EQ(debug_format("x\xED\xA0\xBDy"), "\"x\\u{d83d}y\"");
    EXPECT_EQ(debug_format("\x01\xC3\xA9"), "\"\\u{1}\xC3\xA9\"");
}

}  // namespace
}  // namespace korva::wtf8
