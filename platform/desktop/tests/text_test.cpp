#include "platform/desktop/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::desktop {
namespace {

struct FromUtf8Case {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class FromUtf8Test : public ::testing::TestWithParam<FromUtf8Case> {};

TEST_P(FromUtf8Test, Converts) {
    EXPECT_EQ(fromUtf8(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Text, FromUtf8Test,
    ::testing::Values(FromUtf8Case{"ascii", "C:/app/x.exe", u"C:/app/x.exe"},
                      FromUtf8Case{"bmp_and_supplementary", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                   u"\u00E9\u20AC\U0001F600"},
                      // An overlong '/' must not turn into a path separator.
                      FromUtf8Case{"overlong_slash",
                                   "a\xC0\xAF"
                                   "b",
                                   u"a\uFFFD\uFFFDb"},
                      FromUtf8Case{"overlong_nul", "a\xE0\x80\x80", u"a\uFFFD\uFFFD\uFFFD"},
                      FromUtf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      FromUtf8Case{"past_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      // A cut sequence before the end keeps the characters after it.
                      FromUtf8Case{"cut_before_ascii",
                                   "\xE1"
                                   "A",
                                   u"\uFFFDA"},
                      FromUtf8Case{"cut_after_two", "\xE2\x82(", u"\uFFFD("},
                      FromUtf8Case{"truncated_at_end", "x\xF0\x9F\x98", u"x\uFFFD"},
                      FromUtf8Case{"lone_continuation",
                                   "\x80"
                                   "a",
                                   u"\uFFFDa"}),
    [](const ::testing::TestParamInfo<FromUtf8Case>& info) {
        return std::string(info.param.name);
    });

TEST(Text, ToUtf8JoinsPairsAndReplacesLoneSurrogates) {
    const std::u16string pair = u"\U0001F600";
    EXPECT_EQ(toUtf8(u"a\u00E9\u20AC" + pair), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(toUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(toUtf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace platform::desktop
