#include "platform/desktop/command_line.h"

#include <gtest/gtest.h>

#include "platform/desktop/text.h"

namespace platform::desktop {
namespace {

std::vector<std::string> utf8(const std::vector<std::u16string>& args) {
    std::vector<std::string> out;
    for (const std::u16string& a : args) out.push_back(toUtf8(a));
    return out;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

TEST(CommandLine, SplitsByTheWindowsRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"\"C:\\Program Files\\App\\Updater.exe\" -update",
         {"C:\\Program Files\\App\\Updater.exe", "-update"}},
        // The program name takes no backslash escapes.
        {"C:\\dir\\\" x", {"C:\\dir\\ x"}},
        {"p a\tb  c", {"p", "a", "b", "c"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\b", {"p", "a\\b"}},
        {"p a\\\\b", {"p", "a\\\\b"}},
        {"p \\\"a", {"p", "\"a"}},
        {"p \\\\\"a b\"", {"p", "\\a b"}},
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},
        {"p \"a\\\" b\"", {"p", "a\" b"}},
        {"p \"\"", {"p", ""}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(utf8(splitCommandLine(fromUtf8(c.line))), c.args) << c.line;
    }
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
    const char* values[] = {"",
                            "plain",
                            "with space",
                            "C:\\dir\\",
                            "C:\\dir with space\\",
                            "a\"b",
                            "\" -key injected",
                            "x\\\" -debug",
                            "tab\there",
                            "\\\\server\\share\\",
                            "ends in quote\"",
                            "trailing\\\\"};
    for (const char* v : values) {
        std::u16string value = fromUtf8(v);
        std::u16string params = u"-first " + quoteArgument(value) + u" -last";
        std::vector<std::u16string> split = splitArguments(params);
        ASSERT_EQ(split.size(), 3u) << v;
        EXPECT_EQ(split[1], value) << v;
        EXPECT_EQ(split[2], u"-last") << v;
    }
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(quoteArgument(u"abc"), u"abc");
    EXPECT_EQ(quoteArgument(u"a\\b"), u"a\\b");
    EXPECT_EQ(quoteArgument(u"a b\\"), u"\"a b\\\\\"");
    EXPECT_EQ(quoteArgument(u"abc", true), u"\"abc\"");
    EXPECT_EQ(quoteArgument(u"C:\\x\\", true), u"\"C:\\x\\\\\"");
    EXPECT_EQ(quoteProgramName(u"/opt/app/Updater.exe"), u"/opt/app/Updater.exe");
    EXPECT_EQ(quoteProgramName(u"/opt/my app/Updater.exe"), u"\"/opt/my app/Updater.exe\"");
}

}  // namespace
}  // namespace platform::desktop
