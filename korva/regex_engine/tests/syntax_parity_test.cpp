// The syntax checker of script source and the compile entry must accept the
// same patterns: a pattern that passes the check when a script is parsed and
// then fails to compile would only fail later, at its first use.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "korva/js_regexp_syntax/pattern.h"
#include "korva/js_regexp_syntax/property_names.h"
#include "korva/regex_engine/parser.h"
#include "korva/regex_engine/unicode_data.h"

namespace korva::regex_engine {
namespace {

std::string flags_text(uint8_t flags) {
  std::string s;
  if (flags & kFlagIgnoreCase) s += 'i';
  if (flags & kFlagMultiline) s += 'm';
  if (flags & kFlagDotAll) s += 's';
  if (flags & kFlagUnicode) s += 'u';
  if (flags & kFlagUnicodeSets) s += 'v';
  return s;
}

bool checker_accepts(std::string_view pattern, uint8_t flags) {
  const std::string f = flags_text(flags);
  return js_regexp_syntax::parse_pattern(js_regexp_syntax::PatternInput{nullptr, pattern, f, 0, 0}).has_value();
}

bool engine_accepts(std::string_view pattern, uint8_t flags) { return regex_parse_pattern(pattern, flags).has_value(); }

// Patterns (written as /pattern/flags) on which the two sides are known to
// disagree, with the reason.
const std::set<std::string> kKnownDifferences = {
    // The checker's script list admits Katakana_Or_Hiragana; the engine's
    // tables have no such script.
    "/\\p{sc=Hrkt}/u",
    "/\\p{sc=Katakana_Or_Hiragana}/u",
    "/\\p{scx=Hrkt}/u",
    "/\\p{scx=Katakana_Or_Hiragana}/u",
    // The checker takes the web-compatibility class escape \c with a digit
    // or other character also with the u flag, where ECMAScript has none.
    "/[\\c1]/u",
    "/[\\c*]/u",
};

void expect_parity(std::string_view pattern, uint8_t flags) {
  const bool checker = checker_accepts(pattern, flags);
  const bool engine = engine_accepts(pattern, flags);
  if (kKnownDifferences.count("/" + std::string(pattern) + "/" + flags_text(flags))) {
    EXPECT_NE(checker, engine) << "/" << pattern << "/" << flags_text(flags) << " now agrees: drop it from the list";
    return;
  }
  EXPECT_EQ(checker, engine) << "/" << pattern << "/" << flags_text(flags) << " checker " << checker << " engine "
                             << engine;
}

TEST(RegexSyntaxParity, PropertyNames) {
  std::set<std::string> lone;
  std::set<std::string> values;
  for (std::string_view n : js_regexp_syntax::kBinaryProperties) lone.insert(std::string(n));
  for (std::string_view n : js_regexp_syntax::kStringProperties) lone.insert(std::string(n));
  for (std::string_view n : js_regexp_syntax::kGeneralCategoryValues) lone.insert(std::string(n));
  for (std::string_view n : js_regexp_syntax::kScriptValues) values.insert(std::string(n));
  for (const BinaryProperty& p : kBinaryProperties) {
    lone.insert(p.name);
    if (p.alias) lone.insert(p.alias);
  }
  for (const StringProperty& p : kStringProperties) lone.insert(p.name);
  for (const PropertyName& n : kGeneralCategoryNames) lone.insert(std::string(n.name, n.length));
  for (const PropertyName& n : kScriptNames) values.insert(std::string(n.name, n.length));
  for (const std::string& n : lone) {
    for (uint8_t flags : {uint8_t{kFlagUnicode}, uint8_t{kFlagUnicodeSets}}) {
      expect_parity("\\p{" + n + "}", flags);
      expect_parity("[\\P{" + n + "}]", flags);
    }
  }
  for (const std::string& n : values) {
    expect_parity("\\p{sc=" + n + "}", kFlagUnicode);
    expect_parity("\\p{scx=" + n + "}", kFlagUnicode);
    expect_parity("\\p{gc=" + n + "}", kFlagUnicode);
  }
  for (const char* bad : {"\\p{lu}", "\\p{Uppercase Letter}", "\\p{General_Category}", "\\p{Script=}", "\\p{=Lu}",
                          "\\p{ASCII=Y}", "\\p{Basic_Emoji}"}) {
    expect_parity(bad, kFlagUnicode);
  }
}

TEST(RegexSyntaxParity, Patterns) {
  const char* patterns[] = {
      "",          "a{2,1}",     "a{,5}",          "{2}",           "x{",           "{a}",        "{",
      "}",         "]",          "a**",            "^*",            "\\b+",         "(?=a)*",     "(?<=a)?",
      "(?i:a)b",   "(?-:a)",     "(?i-i:a)",       "(?ii:a)",       "(?x)",         "(?",         "(?<1>a)",
      "(?<$x>a)",  "(?<_>a)",    "(?<a\\u0062>x)", "(?<a\\u003E>x)", "\\c1",         "\\cJ",       "\\08",
      "\\8",       "\\2(a)",     "\\1(a)",         "\\k",           "(?<a>.)\\k",   "\\k<b>(?<a>.)",
      "(?<n>a)(?<n>b)",          "(?<n>a)|(?<n>b)\\k<n>",         "a)",           "(a",         "[a",
      "[z-a]",     "[\\d-z]",    "[\\b]",          "[\\c1]",        "[\\c*]",       "\\u{41}",    "\\uD83D\\uDE00",
      "\\u{110000}", "\\x1",     "\\-",            "\\a",           "[\\p{L}]",     "[\\p{RGI_Emoji}]",
      "[a&b]",     "[a&&b]",     "[\\w&&\\d]",     "[\\w--\\d]",    "[!!]",         "[!#]",       "[\\!]",
      "[\\q{abc|d}]", "[\\q{}]", "[^\\p{RGI_Emoji}]", "[^[^a]]",    "[a&&b--c]",    "[a--b&&c]",  "[(]",
      "[a-\\d]",   "[\\q]",      "[\\q{a",         "\\p",           "\\p{Foo=Greek}", "\\p{L=}",
  };
  for (const char* p : patterns) {
    for (uint8_t flags : {uint8_t{0}, uint8_t{kFlagUnicode}, uint8_t{kFlagUnicodeSets}}) expect_parity(p, flags);
  }
}

}  // namespace
}  // namespace korva::regex_engine
