// The search entry: the start filter worked out from a program, and the walk
// over start positions that it narrows.
#include <gtest/gtest.h>

#include <string>

#include "korva/regex_engine/search.h"
#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;
using Kind = StartFilter::Kind;

std::string admitted(const StartFilter& f) {
  std::string s;
  for (uint32_t c = 0x20; c < 0x7F; ++c) {
    if (f.first.admits(c)) s.push_back(static_cast<char>(c));
  }
  if (f.first.beyond) s += "+";
  return s;
}

TEST(RegexSearch, StartFilters) {
  struct Case {
    const char* pattern;
    uint8_t flags;
    Kind kind;
    const char* first;  // printable ASCII admitted, then + when units from 256 on are
  } cases[] = {
      {"abc", 0, Kind::FirstUnit, "a"},
      {"a|bc|(d)", 0, Kind::FirstUnit, "abd"},
      {"k", kFlagIgnoreCase | kFlagUnicode, Kind::FirstUnit, "Kk+"},
      {"a*b", 0, Kind::FirstUnit, "ab"},
      {"(?:a|)*?c", 0, Kind::FirstUnit, "ac"},
      {"(?=x)y|\\bz", 0, Kind::FirstUnit, "yz"},
      {"(?<=a)b", 0, Kind::FirstUnit, "b"},
      {"[\\d.]+x", 0, Kind::FirstUnit, ".0123456789"},
      {"\\u{1F600}", kFlagUnicode, Kind::FirstUnit, "+"},
      {"a?", 0, Kind::Anywhere, ""},
      {"(a)|\\1", 0, Kind::Anywhere, ""},
      {"x$|", 0, Kind::Anywhere, ""},
      {"^a", 0, Kind::SubjectStart, ""},
      {"(^a)", kFlagMultiline, Kind::LineStart, ""},
      {"a^", kFlagMultiline, Kind::FirstUnit, "a"},
  };
  for (const Case& c : cases) {
    auto program = compile_pattern(c.pattern, c.flags);
    ASSERT_TRUE(program) << c.pattern;
    EXPECT_EQ(program->start_filter.kind, c.kind) << c.pattern;
    if (c.kind == Kind::FirstUnit) {
      EXPECT_EQ(admitted(program->start_filter), c.first) << c.pattern;
    }
  }
}

TEST(RegexSearch, FilteredWalkFindsWhatEveryPositionWouldFind) {
  struct Case {
    const char* pattern;
    uint8_t flags;
    std::u16string subject;
    uint32_t start;
    const char* expected;
  } cases[] = {
      {"bc", 0, u"abbc", 0, "[2,4)"},
      {"bc", 0, u"abbc", 3, "none"},
      {"^b", kFlagMultiline, u"ab\nb", 0, "[3,4)"},
      {"^b", kFlagMultiline, u"b\r\nb", 1, "[3,4)"},
      {"^$", kFlagMultiline, u"a\n", 0, "[2,2)"},
      {"^b", kFlagMultiline, u"a\u2028b", 0, "[2,3)"},
      {"^b", 0, u"ab", 0, "none"},
      {"^a", 0, u"ab", 1, "none"},
      {"\\u{1F600}", kFlagUnicode, u"a\U0001F600", 0, "[1,3)"},
      {"\\uDE00", kFlagUnicode, u"\U0001F600\xDE00", 0, "[2,3)"},
      {"\\uDE00", 0, u"\U0001F600", 0, "[1,2)"},
      {"[^a]", 0, u"a\u0100", 0, "[1,2)"},
      {"x*", 0, u"ab", 2, "[2,2)"},
      {"x", 0, u"ab", 3, "none"},
  };
  for (const Case& c : cases) {
    auto program = compile_pattern(c.pattern, c.flags);
    ASSERT_TRUE(program) << c.pattern;
    EXPECT_EQ(render(exec(program, c.subject, c.start)), c.expected) << c.pattern << " from " << c.start;
  }
}

}  // namespace
}  // namespace korva::regex_engine
