// Accept and reject over a table of patterns with flags, answered from the
// ECMAScript pattern grammar with its Annex B forms (web-compatible
// non-Unicode patterns). Where this checker decides otherwise on purpose,
// the case stands in the second table with the reason.
#include <gtest/gtest.h>

#include "korva/js_regexp_syntax/tests/check_fixture.h"

namespace korva::js_regexp_syntax {
namespace {

// One row of a table. The pattern is a C string, so it ends at the first NUL and no row can hold
// one. A doubled backslash in the source is one backslash in the pattern, while bytes such as
// `\xF0\x9F\x98\x80` reach the checker as UTF-8.
struct Case {
  const char* pattern;
  const char* flags;
  // Only the verdict is compared. A row that expects rejection passes whatever the message is, so
  // a pattern turned down for the wrong reason goes unnoticed here; the class and diagnostics
  // tests compare the texts.
  bool valid;
};

constexpr bool Y = true;
constexpr bool N = false;

// Checks each row with EXPECT, not ASSERT, so one wrong verdict is reported and the remaining rows
// still run. The pattern and flags are in the failure text because the reported source line is the
// same for every row.
void expect_verdicts(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // The flags are always handed over as a present optional, so a row with "" tests an empty flag
    // string, not absent flags.
    auto r = testing::check(c.pattern, std::string_view(c.flags));
    if (c.valid) {
      // The streamed operands are evaluated only when the expectation fails. That matters here,
      // since `error()` may be called only on a result that holds an error.
      EXPECT_TRUE(r.has_value()) << "/" << c.pattern << "/" << c.flags << " rejected: " << r.error().message();
    } else {
      EXPECT_FALSE(r.has_value()) << "/" << c.pattern << "/" << c.flags << " accepted";
    }
  }
}

// Without `u` or `v`, a brace that does not form a complete quantifier is an ordinary character:
// `a{`, `a{1,` and `a{,5}` pass, the last because it has no lower bound. A complete one still
// needs something to repeat, so `{1}` fails in every mode. Annex B also lets a lookahead be
// repeated, as in `(?=a)*`, but not a lookbehind, so `(?<=a)+` fails even without flags.
TEST(RegExpAcceptance, AtomsAssertionsAndQuantifiers) {
  expect_verdicts({
      {"a", "", Y},        {"abc", "u", Y},       {"a|b", "", Y},        {"|", "", Y},
      {"a||b", "v", Y},    {".", "s", Y},         {"^a$", "m", Y},       {"\\ba\\B", "", Y},
      {"a*", "", Y},       {"a+?", "u", Y},       {"a??", "", Y},        {"a???", "", N},
      {"a???", "u", N},    {"a{2}", "", Y},       {"a{2,}", "u", Y},     {"a{2,3}?", "v", Y},
      {"a{3,2}", "", N},   {"a{3,2}", "u", N},    {"a{0,0}", "", Y},     {"a{", "", Y},
      {"a{", "u", N},      {"a{1", "", Y},        {"a{1,", "", Y},       {"a{,5}", "", Y},
      {"a{,5}", "u", N},   {"a{1}{2}", "", N},    {"{", "", Y},          {"{", "u", N},
      {"}", "", Y},        {"}", "u", N},         {"]", "", Y},          {"]", "u", N},
      {"{1}", "", N},      {"{1}", "u", N},       {"x{1}{", "", Y},      {"*", "", N},
      {"+a", "u", N},      {"?", "", N},          {"a**", "", N},        {"a*+", "u", N},
      {"^*", "", N},       {"^*", "u", N},        {"$+", "", N},         {"\\b+", "", N},
      {"\\B*", "u", N},    {"(?=a)*", "", Y},     {"(?=a)*", "u", N},    {"(?!a){2}", "", Y},
      {"(?!a){2}", "v", N}, {"(?<=a)+", "", N},   {"(?<!a)?", "", N},    {"(?<=a)b", "u", Y},
      {"(?<!a|b)c", "", Y}, {"(?=(a))\\1", "u", Y}, {"a|*", "", N},     {"a(*)", "", N},
      {"\xF0\x9F\x98\x80{2}", "", Y}, {"\xF0\x9F\x98\x80{2}", "u", Y},  {"\xE2\x82\xAC+", "", Y},
      {"\\", "", N},       {"\\", "u", N},        {"a\\", "v", N},       {"x*?y+?z??", "", Y},
  });
}

// Modifier groups need at least one letter on either side of the dash, so `(?ims-:a)` passes and
// `(?-:a)` does not. A letter may appear once in the whole list, which rules out both `(?ii:a)`
// and `(?i-i:a)`. The rule is kept per group: `(?i:(?-i:a))` turns the same letter on and off at
// two levels and passes.
TEST(RegExpAcceptance, Groups) {
  // There is no form that switches modifiers for the rest of the pattern, so `(?i)a` fails for
  // want of a colon. A stray `)` is an error in every mode, unlike a stray `]` or `}`, which is
  // literal without the Unicode flags.
  expect_verdicts({
      {"()", "", Y},          {"(a)", "u", Y},       {"(", "", N},          {")", "", N},
      {"(()", "", N},         {"())", "u", N},       {"(?:a)", "", Y},      {"(?:", "", N},
      {"(?", "", N},          {"(?)", "", N},        {"(?a)", "", N},       {"(?=", "", N},
      {"(?=a", "u", N},       {"(?<=a", "", N},      {"((a)(b(c)))", "", Y}, {"(a|b)+", "", Y},
      {"(?:a|b)*?", "v", Y},  {"(a)(?:b)(?=c)(?!d)(?<=e)(?<!f)", "u", Y},
      {"(?i:a)", "", Y},      {"(?m:a)", "u", Y},    {"(?s:a)", "v", Y},    {"(?ims:a)", "", Y},
      {"(?-i:a)", "", Y},     {"(?i-ms:a)", "u", Y}, {"(?ims-:a)", "", Y},  {"(?-:a)", "", N},
      {"(?ii:a)", "", N},     {"(?i-i:a)", "", N},   {"(?x:a)", "", N},     {"(?I:a)", "", N},
      {"(?i-m-s:a)", "", N},  {"(?i)a", "", N},      {"(?i:a", "", N},      {"(?i:(?-i:a))", "", Y},
      {"(?i:a)+", "", Y},     {"(?i", "", N},
  });
}

// Two groups may share a name only if they can never both take part in a match, that is, if they
// stand in different alternatives of one disjunction. `((?<a>x))|(?<a>y)` passes, since the outer
// `|` separates them. `(?<a>x)((?<a>y)|z)` fails, since the first group precedes both branches,
// and `(?:b|(?<n>a))(?:(?<n>c)|d)` fails because the two `|` belong to different disjunctions.
TEST(RegExpAcceptance, NamedGroupsAndReferences) {
  expect_verdicts({
      {"(?<a>x)", "", Y},              {"(?<a>x)", "u", Y},             {"(?<$>x)", "", Y},
      {"(?<_a1>x)", "", Y},            {"(?<1>x)", "", N},              {"(?<a b>x)", "", N},
      {"(?<>x)", "", N},               {"(?<a>x", "", N},               {"(?<a", "", N},
      {"(?<a>x)\\k<a>", "", Y},        {"\\k<a>(?<a>x)", "u", Y},       {"(?<a>x)\\k<b>", "", N},
      {"(?<a>x)\\k<b>", "u", N},       {"(?<a>x)\\k", "", N},           {"(?<a>x)\\k<a", "", N},
      {"\\k<a>", "", Y},               {"\\k", "", Y},                  {"\\k<a>", "u", N},
      {"\\k", "u", N},                 {"(?<a>x)|(?<a>y)", "", Y},      {"(?<a>x)(?<a>y)", "", N},
      {"(?<a>x)|(?<a>y)", "v", Y},     {"((?<a>x))|(?<a>y)", "", Y},    {"(?<a>(?<a>x))", "", N},
      {"(?<a>x)((?<a>y)|z)", "", N},   {"((?<a>x)|(?<b>y))(?<a>z)", "", N},
      {"(?:(?<a>x)|(?<a>y))\\k<a>", "", Y}, {"(?:b|(?<n>a))(?:(?<n>c)|d)", "", N},
      {"(?<\\u0061>x)\\k<a>", "", Y},   {"(?<\\u0061>x)(?<a>y)", "", N}, {"(?<\\u{61}>x)", "", Y},
      {"(?<\\u{61}>x)", "u", Y},       {"(?<\\u0031>x)", "", N},        {"(?<a\\u200Cb>x)", "", Y},
      {"(?<\xF0\x9D\x92\x9C>x)", "", Y}, {"(?<\xF0\x9D\x92\x9C>x)", "u", Y}, {"(?<\\ud835\\udc9c>x)", "u", Y},
      {"(?<\xF0\x9F\x98\x80>x)", "", N}, {"(?<a\\x41>x)", "", N},          {"(?<\xC3\xA9t\xC3\xA9>x)", "", Y},
      {"(a)\\1", "", Y},               {"(a)\\1", "u", Y},              {"\\1(a)", "u", Y},
      {"(a)\\2", "", Y},               {"(a)\\2", "u", N},              {"\\1", "", Y},
      {"\\1", "u", N},                 {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "u", Y},
      {"(a)\\10", "", Y},              {"(a)\\10", "u", N},             {"(a)\\01", "u", N},
      {"[\\k]", "", Y},                {"[\\k]", "u", N},               {"(?<a>x)[\\k]", "", N},
  });
}

TEST(RegExpAcceptance, Escapes) {
  expect_verdicts({
      {"\\d\\D\\s\\S\\w\\W", "", Y}, {"\\d\\D\\s\\S\\w\\W", "v", Y}, {"\\f\\n\\r\\t\\v", "u", Y},
      {"\\0", "", Y},            {"\\0", "u", Y},           {"\\00", "", Y},          {"\\00", "u", N},
      {"\\07", "u", N},          {"\\377", "", Y},          {"\\8", "", Y},           {"\\8", "u", N},
      {"\\9", "", Y},            {"\\cA", "", Y},           {"\\cz", "u", Y},         {"\\c", "", Y},
      {"\\c", "u", N},           {"\\c0", "", Y},           {"\\c0", "u", N},         {"\\c_", "u", N},
      {"\\x41", "", Y},          {"\\x41", "u", Y},         {"\\x4", "", Y},          {"\\x4", "u", N},
      {"\\x", "", Y},            {"\\x", "u", N},           {"\\u0041", "", Y},       {"\\u0041", "u", Y},
      {"\\u004", "", Y},         {"\\u004", "u", N},        {"\\u", "", Y},           {"\\u", "u", N},
      {"\\u{41}", "", Y},        {"\\u{41}", "u", Y},       {"\\u{10FFFF}", "u", Y},  {"\\u{110000}", "u", N},
      {"\\u{110000}", "", Y},    {"\\u{}", "u", N},         {"\\u{41", "u", N},       {"\\ud800", "u", Y},
      {"\\ud83d\\ude00", "u", Y}, {"\\udc00\\ud800", "v", Y}, {"\\u{1F600}", "", Y},   {"\\/", "", Y},
      {"\\/", "u", Y},           {"\\-", "", Y},            {"\\-", "u", N},          {"\\.\\*\\+\\?\\(\\)\\[\\]\\{\\}\\|\\^\\$\\\\", "u", Y},
      {"\\a", "", Y},            {"\\a", "u", N},           {"\\_", "", Y},           {"\\_", "u", N},
      {"\\ ", "", Y},            {"\\ ", "u", N},           {"\\p", "", Y},           {"\\P{L}", "", Y},
      {"\\q{a}", "", Y},         {"\\q{a}", "v", N},        {"\\e", "", Y},           {"\\=", "u", N},
  });
}

// A dash is literal at either end of a class or right after a range: `[a-b-c]` is the range `a-b`,
// a dash and `c`. Elsewhere it makes a range, even with another dash as an endpoint. `[--a]` runs
// from 0x2D up to 0x61 and passes, while `[b--]` runs from 0x62 down to 0x2D and fails. A range of
// one character, `[a-a]`, is in order.
TEST(RegExpAcceptance, ClassesWithoutTheSetsFlag) {
  // A set such as `\d` cannot be a range endpoint. Without `u` the dash beside it turns literal,
  // so `[\d-z]` passes; with `u` the same text is an error. `[]]` is an empty class followed by a
  // `]`, so its verdict depends on whether a lone `]` is allowed. `&&` has no meaning without `v`,
  // and in `[a--b]` the first three characters are a reversed range.
  expect_verdicts({
      {"[]", "", Y},             {"[^]", "", Y},            {"[abc]", "", Y},         {"[^abc]", "u", Y},
      {"[a-z]", "", Y},          {"[z-a]", "", N},          {"[z-a]", "u", N},        {"[a-a]", "", Y},
      {"[a-]", "", Y},           {"[-a]", "u", Y},          {"[a-b-c]", "", Y},       {"[--a]", "", Y},
      {"[b--]", "", N},          {"[\\d-z]", "", Y},        {"[\\d-z]", "u", N},      {"[a-\\d]", "", Y},
      {"[a-\\d]", "u", N},       {"[\\w-\\W]", "", Y},      {"[\\b]", "", Y},         {"[\\b]", "u", Y},
      {"[\\B]", "", Y},          {"[\\B]", "u", N},         {"[\\-]", "", Y},         {"[\\-]", "u", Y},
      {"[\\cJ]", "", Y},         {"[\\cJ]", "u", Y},        {"[\\c]", "", Y},         {"[\\c1]", "", Y},
      {"[\\0]", "u", Y},         {"[\\1]", "", Y},          {"[\\1]", "u", N},        {"[\\8]", "", Y},
      {"[\\x41-\\x5A]", "u", Y},  {"[\\u0041-\\u005A]", "", Y}, {"[\\u{41}-\\u{5A}]", "u", Y},
      {"[\\ud83d\\ude00]", "u", Y}, {"[\xF0\x9F\x98\x80-\xF0\x9F\x98\x82]", "u", Y},
      {"[\xF0\x9F\x98\x80-\xF0\x9F\x98\x82]", "", N},  // without `u`: \uDE00-\uD83D is reversed
      {"[\\p{L}]", "u", Y},      {"[\\p{L}-z]", "u", N},    {"[\\p{L}]", "", Y},      {"[\\p{Lx}]", "u", N},
      {"[", "", N},              {"[a", "u", N},            {"[\\", "", N},           {"[]]", "", Y},
      {"[]]", "u", N},           {"[[]", "", Y},            {"[[]", "u", Y},          {"[a&&b]", "u", Y},
      {"[a--b]", "u", N},        {"[(){}|]", "u", Y},       {"[\\a]", "u", N},        {"[\\/]", "u", Y},
      {"[\\p{RGI_Emoji}]", "u", N}, {"[\\u{110000}]", "u", N}, {"[\\e]", "", Y},
  });
}

// One class uses one operator throughout, and `&&` and `--` take single operands, not ranges or
// runs: `[a-z&&b]` and `[ab&&c]` fail, while `[[a-z]&&[^aeiou]]` passes because each nested class
// is one operand. Punctuators that are doubled are reserved, so `[!]` passes and `[!!]` fails
// unless escaped. In `[^^^]` the first `^` negates and the other two form the reserved pair.
TEST(RegExpAcceptance, ClassSetsWithTheSetsFlag) {
  // A negated class must not be able to match a string that is not exactly one character long; the
  // empty `\q{}` counts as such. The test goes by the shape of the contents. An intersection may
  // hold strings only if every operand may, so `[^[a&&\q{ab}]]` passes, yet `[^[\q{ab}&&\q{cd}]]`
  // fails although nothing is common to both. A subtraction is judged by its first operand alone:
  // `[^[a--\q{ab}]]` passes and `[^[\q{ab}--a]]` fails.
  expect_verdicts({
      {"[]", "v", Y},                   {"[^]", "v", Y},                   {"[abc]", "v", Y},
      {"[a-z]", "v", Y},                {"[z-a]", "v", N},                 {"[a-]", "v", N},
      {"[-a]", "v", N},                 {"[-]", "v", N},                   {"[\\-]", "v", Y},
      {"[a&&b]", "v", Y},               {"[a&&b&&c]", "v", Y},             {"[a--b--c]", "v", Y},
      {"[a&&b--c]", "v", N},            {"[a--b&&c]", "v", N},             {"[a&&&b]", "v", N},
      {"[&&a]", "v", N},                {"[a&&]", "v", N},                 {"[a--]", "v", N},
      {"[a-z&&b]", "v", N},             {"[a-z--b]", "v", N},              {"[ab&&c]", "v", N},
      {"[a&&[b-z]]", "v", Y},           {"[[a-z]--[aeiou]]", "v", Y},      {"[[a-z]&&[^aeiou]]", "v", Y},
      {"[a&b]", "v", Y},                {"[a-b&]", "v", Y},                {"[&]", "v", Y},
      {"[!]", "v", Y},                  {"[!!]", "v", N},                  {"[a!!b]", "v", N},
      {"[##]", "v", N},                 {"[$$]", "v", N},                  {"[%%]", "v", N},
      {"[**]", "v", N},                 {"[++]", "v", N},                  {"[,,]", "v", N},
      {"[..]", "v", N},                 {"[::]", "v", N},                  {"[;;]", "v", N},
      {"[<<]", "v", N},                 {"[==]", "v", N},                  {"[>>]", "v", N},
      {"[??]", "v", N},                 {"[@@]", "v", N},                  {"[^^^]", "v", N},
      {"[``]", "v", N},                 {"[~~]", "v", N},                  {"[\\!\\!]", "v", Y},
      {"[(]", "v", N},                  {"[)]", "v", N},                   {"[{]", "v", N},
      {"[}]", "v", N},                  {"[/]", "v", N},                   {"[|]", "v", N},
      {"[\\(\\)\\{\\}\\/\\|]", "v", Y}, {"[\\&\\-\\!\\#\\%\\,\\:\\;\\<\\=\\>\\@\\`\\~]", "v", Y},
      {"[\\b]", "v", Y},                {"[\\B]", "v", N},                 {"[\\d--\\q{a}]", "v", Y},
      {"[\\q{abc|def}]", "v", Y},       {"[\\q{}]", "v", Y},               {"[\\q{a|}]", "v", Y},
      {"[\\q{a]", "v", N},              {"[\\q{a}", "v", N},               {"[\\q{(}]", "v", N},
      {"[\\q{\\(}]", "v", Y},           {"[^\\q{a}]", "v", Y},             {"[^\\q{a|b}]", "v", Y},
      {"[^\\q{ab}]", "v", N},           {"[^\\q{}]", "v", N},              {"[^[^a]]", "v", Y},
      {"[[^\\q{ab}]]", "v", N},         {"[^[a&&\\q{ab}]]", "v", Y},       {"[^[\\q{ab}&&\\q{cd}]]", "v", N},
      {"[^[\\q{ab}--a]]", "v", N},      {"[^[a--\\q{ab}]]", "v", Y},       {"[\\p{RGI_Emoji}]", "v", Y},
      {"[^\\p{RGI_Emoji}]", "v", N},    {"[\\P{RGI_Emoji}]", "v", N},      {"[\\p{ASCII}&&\\p{L}]", "v", Y},
      {"[\\p{RGI_Emoji}--\\q{x}]", "v", Y}, {"[\\p{L}--[a-z]]", "v", Y},  {"[[[[a]]]]", "v", Y},
      {"[[a]", "v", N},                 {"[[a", "v", N},                   {"[a]]", "v", N},
      {"[\\1]", "v", N},                {"[\\k]", "v", N},                 {"[\\cA]", "v", Y},
      {"[\\c]", "v", N},                {"[\\x41-\\x5A]", "v", Y},         {"[\\u{1F600}-\\u{1F64F}]", "v", Y},
      {"[\xF0\x9F\x98\x80-\xF0\x9F\x98\x82]", "v", Y}, {"[a-\\d]", "v", N}, {"[\\d-a]", "v", N},
  });
}

// Names are matched exactly: case counts, as `\p{lu}` shows, and spaces are not trimmed. Only
// general category values may stand without a name, so `\p{Lu}` passes but `\p{Latin}` needs `sc=`
// or `scx=` before it. Binary properties take no value, which rejects `\p{ASCII=Yes}`.
TEST(RegExpAcceptance, UnicodeProperties) {
  // Without the Unicode flags `\p{Lu}` is the letter `p` and literal braces, so it passes without
  // any lookup. Properties of strings, such as `RGI_Emoji`, need `v` and have no negated form,
  // hence `\P{RGI_Emoji}` fails even there.
  expect_verdicts({
      {"\\p{L}", "u", Y},                   {"\\p{Lu}", "v", Y},                  {"\\P{Ll}", "u", Y},
      {"\\p{Letter}", "u", Y},              {"\\p{gc=Lu}", "u", Y},               {"\\p{gc=L}", "u", Y},
      {"\\p{General_Category=Letter}", "u", Y}, {"\\p{General_Category=Lowercase_Letter}", "v", Y},
      {"\\p{sc=Latn}", "u", Y},             {"\\p{Script=Latin}", "u", Y},        {"\\p{scx=Grek}", "u", Y},
      {"\\p{Script_Extensions=Greek}", "v", Y}, {"\\p{sc=Zyyy}", "u", Y},        {"\\p{sc=Unknown}", "u", Y},
      {"\\p{sc=Hrkt}", "u", Y},             {"\\p{sc=Qaac}", "u", Y},             {"\\p{ASCII}", "u", Y},
      {"\\p{Any}", "u", Y},                 {"\\p{Assigned}", "u", Y},            {"\\p{Alpha}", "u", Y},
      {"\\p{Emoji}", "u", Y},               {"\\p{ID_Start}", "u", Y},            {"\\P{White_Space}", "u", Y},
      {"\\p{space}", "u", Y},               {"\\p{punct}", "u", Y},               {"\\p{Extended_Pictographic}", "u", Y},
      {"\\p{lu}", "u", N},                  {"\\p{LU}", "u", N},                  {"\\p{Latin}", "u", N},
      {"\\p{Script}", "u", N},              {"\\p{gc}", "u", N},                  {"\\p{gc=}", "u", N},
      {"\\p{=Lu}", "u", N},                 {"\\p{gc=Latin}", "u", N},            {"\\p{sc=Lu}", "u", N},
      {"\\p{Foo=Bar}", "u", N},             {"\\p{ASCII=Yes}", "u", N},           {"\\p{Block=Basic_Latin}", "u", N},
      {"\\p{InBasicLatin}", "u", N},        {"\\p{L u}", "u", N},                 {"\\p{ Lu}", "u", N},
      {"\\p{L", "u", N},                    {"\\p{}", "u", N},                    {"\\p", "u", N},
      {"\\pL", "u", N},                     {"\\p{IDS_Unary_Operator}", "u", N},  {"\\p{Lu}", "", Y},
      {"\\p{RGI_Emoji}", "v", Y},           {"\\p{RGI_Emoji}", "u", N},           {"\\P{RGI_Emoji}", "v", N},
      {"\\p{Basic_Emoji}", "v", Y},         {"\\p{Emoji_Keycap_Sequence}", "v", Y}, {"\\p{RGI_Emoji_Flag_Sequence}", "v", Y},
      {"\\p{RGI_Emoji_Modifier_Sequence}", "v", Y}, {"\\p{RGI_Emoji_Tag_Sequence}", "v", Y},
      {"\\p{RGI_Emoji_ZWJ_Sequence}", "v", Y}, {"\\p{RGI_Emoji}+", "v", Y},     {"\\p{L}*", "u", Y},
  });
}

// Order is free but a letter may come only once, and `u` and `v` exclude each other whichever
// comes first. Nothing is trimmed or folded: the trailing space in "gi " and the capital `G` are
// unknown flags.
TEST(RegExpAcceptance, Flags) {
  expect_verdicts({
      {"a", "d", Y},  {"a", "g", Y},  {"a", "i", Y},   {"a", "m", Y},         {"a", "s", Y},
      {"a", "u", Y},  {"a", "v", Y},  {"a", "y", Y},   {"a", "dgimsuy", Y},   {"a", "yvsmigd", Y},
      {"a", "gg", N}, {"a", "uu", N}, {"a", "uv", N},  {"a", "vu", N},        {"a", "x", N},
      {"a", "G", N},  {"a", "gi ", N}, {"a", "\xC3\xA9", N},
  });
}

// Where this checker decides otherwise than the ECMAScript grammar would.
TEST(RegExpAcceptance, DeliberateDifferences) {
  // 9007199254740992 is 2^53, one above the cap, and is tried as the lower and as the upper bound.
  // The twenty nines exceed the 64-bit maximum, about 1.8 * 10^19. The last row fails even without
  // flags, where a number above the group count is otherwise let through, as `(a)\2` is.
  expect_verdicts({
      // Braced quantifier bounds are capped at 2^53 - 1, and the digits of a
      // count or a reference must fit 64 bits, in every mode; ECMAScript has
      // no cap.
      {"a{9007199254740992}", "", N},
      {"a{1,9007199254740992}", "", N},
      {"a{99999999999999999999}", "", N},
      {"a{99999999999999999999,}", "u", N},
      {"\\99999999999999999999", "", N},
  });
}

// The ranges show how `\c` was read, not just that it was accepted. `\c1` gives 0x31 modulo 32,
// which is 0x11, so `[\c1-\x13]` ascends. Read as a backslash, a `c` and a range from `1`, it
// would run from 0x31 down to 0x13 and be rejected.
TEST(RegExpAcceptance, ControlEscapesInClasses) {
  // `\cJ` is 0x0A and `\r` is 0x0D, so that range is in order too; from a plain `J`, 0x4A, it
  // would be reversed.
  expect_verdicts({
      // A control letter in every mode; a digit or `_` only without the
      // Unicode flags, where a `\c` before anything else is a backslash.
      {"[\\cJ-\\r]", "", Y},
      {"[\\cA-\\x05]", "", Y},
      {"[\\cJ-\\r]", "u", Y},
      {"[\\c1-\\x13]", "", Y},
      {"[\\c*]", "", Y},
      {"[\\c]", "", Y},
      {"[\\c]", "u", N},
      {"[\\c1]", "u", N},
      {"[\\c_]", "u", N},
      {"[\\c*]", "u", N},
      {"[\\c1]", "v", N},
  });
}

}  // namespace
}  // namespace korva::js_regexp_syntax
