// The compile entry end to end: error texts and limits, tree shapes before and
// after the optimiser, and matches of compiled patterns.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "korva/regex_engine/optimizer.h"
#include "korva/regex_engine/parser.h"
#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;
using namespace std::literals;

// The flag bytes can be joined with |, as in V | I. V needs no U beside it: the flag decoding
// turns on unicode for it as well.
constexpr uint8_t N = 0;
constexpr uint8_t I = kFlagIgnoreCase;
constexpr uint8_t M = kFlagMultiline;
constexpr uint8_t S = kFlagDotAll;
constexpr uint8_t U = kFlagUnicode;
constexpr uint8_t V = kFlagUnicodeSets;

// An empty string means that the pattern compiled, so one comparison covers accepted and refused
// patterns. The program is dropped, and a case here says nothing about what the pattern matches.
std::string compile_error(std::string_view pattern, uint8_t flags) {
    auto program = regex_parse_pattern(pattern, flags);
    return program ? "" : program.error();
}

// Joins n copies with nothing between them. The limit tests use it to build patterns that stand
// exactly at a limit and one step past it.
std::string repeat(std::string_view s, size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += s;
    return out;
}

struct ErrorCase {
    // A view is enough because the patterns are string literals, which outlive the test.
    std::string_view pattern;
    uint8_t flags;
    std::string_view error;  // empty: compiles
};

// Many patterns appear twice, since the flags decide between an error and a lenient reading.
// Without u, `a{,5}` is literal text and `(?=a)*` may be repeated; with u both are errors. A
// lookbehind takes no quantifier in either mode. Error texts are compared whole, so rewording one
// in the parser means changing it here too.
TEST(RegexCompileErrors, SyntaxAndLimitTexts) {
    // The emoji range shows why the mode matters. Without u its four surrogates are separate
    // members, so the class reads D83D, then the range DE00 to D83D, then DE02, and that range
    // runs backwards. With u it is the range 1F600 to 1F602. References are checked against the
    // groups of the whole pattern, so `\1(a)` is valid under u although the group comes later,
    // while `\2(a)` has no second group to refer to.
    const ErrorCase cases[] = {
        // Quantifiers.
        {"a{2,1}", N, "Invalid regular expression: Numbers out of order in braced quantifier"},
        {"a{,5}", N, ""},
        {"a{,5}", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"{2}", N, "Invalid regular expression: Invalid braced quantifier"},
        {"{2,}", N, "Invalid regular expression: Invalid braced quantifier"},
        {"x{", N, ""},
        {"{a}", N, ""},
        {"{", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"}", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"]", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"]}", N, ""},
        {"a{99999999999}", N, ""},
        {"*", N, "Invalid regular expression: Invalid braced quantifier"},
        {"a**", N, "Invalid regular expression: Invalid braced quantifier"},
        {"a|+", N, "Invalid regular expression: Invalid braced quantifier"},
        {"a*?", N, ""},
        {"^*", N, "Invalid regular expression: Invalid braced quantifier"},
        {"$+", M, "Invalid regular expression: Invalid braced quantifier"},
        {"\\b+", N, "Invalid regular expression: Invalid braced quantifier"},
        {"\\B{2}", N, "Invalid regular expression: Invalid braced quantifier"},
        {"(?=a)*", N, ""},
        {"(?!a){2}", N, ""},
        {"(?=a)*", U, "Invalid regular expression: Lone quantifier found, expected with `Atom`"},
        {"(?<=a)?", N, "Invalid regular expression: Invalid braced quantifier"},
        {"(?<!a)+", U, "Invalid regular expression: Lone quantifier found, expected with `Atom`"},
        // Groups and modifiers.
        {"a)", N, "Invalid regular expression: Could not parse the entire pattern"},
        {"(a", N, "Invalid regular expression: Unterminated capturing group"},
        {"(?:a", N, "Invalid regular expression: Unterminated ignore group"},
        {"(?=a", N, "Invalid regular expression: Unterminated lookaround assertion"},
        {"(?i:a", N, "Invalid regular expression: Unterminated ignore group"},
        {"(?i:a)", N, ""},
        {"(?i-ms:a)", N, ""},
        {"(?-i:a)", I, ""},
        {"(?-:a)", N, "Invalid regular expression: Empty modifiers"},
        {"(?i-i:a)", N, "Invalid regular expression: Invalid modifiers"},
        {"(?ii:a)", N, "Invalid regular expression: Duplicated modifier"},
        {"(?i-m-s:a)", N, "Invalid regular expression: Unknown modifiers"},
        {"(?x)", N, "Invalid regular expression: Unknown modifiers"},
        {"(?i)", N, "Invalid regular expression: Unknown modifiers"},
        {"(?i", N, "Invalid regular expression: Unknown modifiers"},
        {"(?", N, "Invalid regular expression: Unknown modifiers"},
        {"(?<1>a)", N, "Invalid regular expression: Unterminated capturing group name"},
        {"(?<1a>x)", N, "Invalid regular expression: Unterminated capturing group name"},
        {"(?<a\\u003E>x)", N, "Invalid regular expression: Invalid unicode escape sequence"},
        {"(?<>x)", N, "Invalid regular expression: Unterminated capturing group name"},
        {"(?<a", N, "Invalid regular expression: Unterminated capturing group name"},
        {"(?<$x>a)", N, ""},
        {"(?<_>a)", N, ""},
        {"(?<a\\u0062>x)", N, ""},
        {"(?<\\u{1d4d0}>x)", N, ""},
        {"(?<\\ud835\\udcd0>x)", N, ""},
        {"(?<\xf0\x9d\x93\x90>x)", U, ""},
        {"(?<\xf0\x9d\x93\x90>x)", N, ""},
        // Escapes.
        {"\\", N, "Invalid regular expression: Invalid extended atom escape"},
        {"a\\", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"\\c1", N, ""},
        {"\\c1", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"\\cJ", U, ""},
        {"\\x1", N, ""},
        {"\\x1", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"\\-", N, ""},
        {"\\-", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"\\/", U, ""},
        {"\\a", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"\\0", U, ""},
        {"\\00", U, "Invalid regular expression: Could not parse the entire pattern"},
        {"\\8", N, ""},
        {"\\8", U, "Invalid regular expression: Invalid indexed reference"},
        {"\\2(a)", N, ""},
        {"\\2(a)", U, "Invalid regular expression: Invalid indexed reference"},
        {"\\1(a)", U, ""},
        {"\\u{110000}", U, "Invalid regular expression: Invalid unicode escape sequence"},
        {"\\u{}", U, "Invalid regular expression: Invalid unicode escape sequence"},
        {"\\u{41", U, "Invalid regular expression: Invalid unicode escape sequence"},
        {"\\u12", U, "Invalid regular expression: Invalid unicode escape sequence"},
        {"\\u{0000000041}", U, ""},
        {"\\u12", N, ""},
        // Names and backreferences.
        {"\\k", N, ""},
        {"\\k", U, "Invalid regular expression: Group specifier is empty"},
        {"(?<a>.)\\k", N, "Invalid regular expression: Group specifier is empty"},
        {"(?<a>.)\\k<a", N, "Invalid regular expression: Unterminated capturing group name"},
        {"\\k<b>(?<a>.)", U, "Invalid regular expression: Invalid named reference"},
        {"(?<a>.)\\k<b>", N, "Invalid regular expression: Invalid named reference"},
        {"\\k<a>(?<a>.)", N, ""},
        {"(?<n>a)(?<n>b)", N, "Invalid regular expression: Duplicated capturing group names"},
        {"(?<n>a)|(?<n>b)", N, ""},
        {"(?<n>a)|(?<n>b)\\k<n>", N, ""},
        {"(?<n>(?<n>a)|b)", N, "Invalid regular expression: Duplicated capturing group names"},
        // Two names in alternatives of two different groups can both take
        // part in one match; only alternatives of one disjunction keep them
        // apart.
        {"(?:(?<a>x)|y)(?:z|(?<a>w))", N,
         "Invalid regular expression: Duplicated capturing group names"},
        {"(?:y|(?<a>x))(?:(?<a>z)|w)", N,
         "Invalid regular expression: Duplicated capturing group names"},
        {"(?<a>x|(?<a>y))", N, "Invalid regular expression: Duplicated capturing group names"},
        {"(?<a>x)(?:z|(?<a>w))", N, "Invalid regular expression: Duplicated capturing group names"},
        {"(?:(?<a>x)|(?<a>y))(?:z|w)", N, ""},
        {"(?:(?:(?<a>x)|y)|(?<a>z))", N, ""},
        {"(?:(?<a>x))(?:(?<a>w))", N,
         "Invalid regular expression: Duplicated capturing group names"},
        {"[(?<n>a)](?<n>b)", N, ""},
        {"\\(?<n>a)(?<n>b)", N, "Invalid regular expression: Could not parse the entire pattern"},
        // Classic classes.
        {"[a", N, "Invalid regular expression: Unterminated character class"},
        {"[\\", N, "Invalid regular expression: Invalid class atom"},
        {"[z-a]", N, "Invalid regular expression: Character class atom range out of order"},
        {"[\xf0\x9f\x98\x80-\xf0\x9f\x98\x82]", N,
         "Invalid regular expression: Character class atom range out of order"},
        {"[\xf0\x9f\x98\x80-\xf0\x9f\x98\x82]", U, ""},
        {"[\\d-z]", N, ""},
        {"[\\d-z]", U, "Invalid regular expression: Character class range with invalid atom"},
        {"[a-\\w]", U, "Invalid regular expression: Character class range with invalid atom"},
        {"[\\B]", N, ""},
        {"[\\B]", U, "Invalid regular expression: Invalid class atom"},
        {"[\\p{L}]", U, ""},
        {"[\\p{RGI_Emoji}]", U, "Invalid regular expression: Invalid unicode property `RGI_Emoji`"},
        {"[\\p{RGI_Emoji}]", V, ""},
        // Property escapes.
        {"\\p{Script=Greek}", U, ""},
        {"\\p{Foo=Greek}", U, "Invalid regular expression: Invalid unicode property name"},
        {"\\p{L=}", U, "Invalid regular expression: Unterminated unicode property escape"},
        {"\\p{gc=}", U, "Invalid regular expression: Invalid unicode property name and/or value"},
        {"\\p{Lu", U, "Invalid regular expression: Unterminated unicode property escape"},
        {"\\p{Lu-}", U, "Invalid regular expression: Unterminated unicode property escape"},
        {"\\p{sc=Grek=x}", U, "Invalid regular expression: Unterminated unicode property escape"},
        {"\\p{uppercase_letter}", U,
         "Invalid regular expression: Invalid unicode property name and/or value"},
        {"\\p{space}", U, ""},
        {"\\p{gc=space}", U, "Invalid regular expression: Invalid unicode property name"},
        {"\\p{Script=Hrkt}", U, ""},
        {"\\p{scx=Katakana_Or_Hiragana}", U, ""},
        {"\\p{Hrkt}", U, "Invalid regular expression: Invalid unicode property name and/or value"},
        {"\\p{RGI_Emoji}", U, "Invalid regular expression: Invalid unicode property `RGI_Emoji`"},
        {"\\p{RGI_Emoji}", V, ""},
        {"\\P{RGI_Emoji}", V,
         "Invalid regular expression: Property name `RGI_Emoji` is not allowed here"},
        {"\\p", U, "Invalid regular expression: Unterminated unicode property escape"},
        {"\\pL", U, "Invalid regular expression: Unterminated unicode property escape"},
        {"\\p{L}", N, ""},
        // Class sets.
        {"[", V, "Invalid regular expression: Unterminated character class"},
        {"[a", V, "Invalid regular expression: Unterminated character class"},
        {"[ab", V, "Invalid regular expression: Unterminated character class"},
        // A negated class may not hold strings: a union may when any operand
        // may, an intersection when every operand may, a subtraction when its
        // first operand may.
        {"[^\\p{RGI_Emoji}]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[^\\q{ab}]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[^\\q{}]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[^\\q{a|}]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[^\\q{a|b}]", V, ""},
        {"[^a--\\p{RGI_Emoji}]", V, ""},
        {"[^\\p{RGI_Emoji}&&a]", V, ""},
        {"[^a&&\\p{RGI_Emoji}]", V, ""},
        {"[^\\p{RGI_Emoji}--a]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[^\\p{RGI_Emoji}&&\\q{ab}]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[^[\\p{RGI_Emoji}]]", V,
         "Invalid regular expression: Invalid character class with strings unicode property"},
        {"[[^\\p{RGI_Emoji}]]", V,
         "Invalid regular expression: Invalid class operands inside of character class contents"},
        {"[^[^\\p{RGI_Emoji}]]", V,
         "Invalid regular expression: Invalid class operands inside of character class contents"},
        {"[^[a]\\q{b}]", V, ""},
        {"[!!]", V, "Invalid regular expression: Expected nonempty class set expression"},
        {"[!#]", V, ""},
        {"[\\!]", V, ""},
        {"[(]", V, "Invalid regular expression: Expected nonempty class set expression"},
        {"[a|b]", V, "Invalid regular expression: Unterminated character class"},
        {"[a&&b--c]", V,
         "Invalid regular expression: Unexpected character inside of class intersection"},
        {"[a--b&&c]", V,
         "Invalid regular expression: Unexpected character inside of class subtraction"},
        {"[a&&bc]", V,
         "Invalid regular expression: Unexpected character inside of class intersection"},
        {"[ab&&c]", V, "Invalid regular expression: Unterminated character class"},
        {"[ab--c]", V, "Invalid regular expression: Unterminated character class"},
        {"[a&&", V,
         "Invalid regular expression: Unexpected character inside of class intersection"},
        {"[a&&b", V,
         "Invalid regular expression: Unexpected character inside of class intersection"},
        {"[a&&b&c]", V,
         "Invalid regular expression: Unexpected character inside of class intersection"},
        {"[a&&&]", V, "Invalid regular expression: Unexpected `&` inside of class intersection"},
        {"[a&&&b]", V, "Invalid regular expression: Unexpected `&` inside of class intersection"},
        {"[!&-z]", V, ""},
        {"[a&-z]", V, ""},
        {"[a-\\d]", V, "Invalid regular expression: Unterminated character class"},
        {"[z-a]", V, "Invalid regular expression: Character class set range out of order"},
        {"[a-z]", V, ""},
        {"[\\", V, "Invalid regular expression: Expected nonempty class set expression"},
        {"[\\q]", V, "Invalid regular expression: Expected nonempty class set expression"},
        {"[\\q{a", V, "Invalid regular expression: Unterminated class string disjunction"},
        {"[\\q{a\\", V, "Invalid regular expression: Unterminated class string disjunction"},
        {"[\\q{(}]", V, "Invalid regular expression: Unterminated class string disjunction"},
        {"[\\q{a]}]", V, "Invalid regular expression: Unterminated class string disjunction"},
        {"[\\q{[}]", V, "Invalid regular expression: Unterminated class string disjunction"},
        {"[\\a]", V, "Invalid regular expression: Expected nonempty class set expression"},
    };
    // Expectations do not end the test, so one wrong text does not hide the cases after it.
    for (const ErrorCase& c : cases) {
        // The flags are converted to int for the message because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(compile_error(c.pattern, c.flags), c.error)
            << c.pattern << " flags " << int{c.flags};
    }
}

// The limit is 256 levels, tested from both sides. The patterns that are too deep mostly lack
// their closing brackets as well, yet the depth error is the one reported, which shows that the
// check comes before the syntax errors.
TEST(RegexCompileErrors, NestingLimits) {
    // The estimate refuses first, before any parsing.
    EXPECT_EQ(compile_error(repeat("(", 257), N), "regular expression is nested too deeply");
    // Square brackets have the same limit as round ones.
    EXPECT_EQ(compile_error(repeat("[", 257), V), "regular expression is nested too deeply");
    // What the estimate accepts parses: the top-level disjunction does not
    // use up one of the 256 levels.
    EXPECT_EQ(compile_error(repeat("(", 256) + repeat(")", 256), N), "");
    // The kind of group makes no difference to the limit: 256 non-capturing groups compile just as
    // 256 capturing ones do.
    EXPECT_EQ(compile_error(repeat("(?:", 256) + "a" + repeat(")", 256), N), "");
    // Lookaheads and lookbehinds add up: 128 of each make 256 levels, the most that is accepted.
    EXPECT_EQ(compile_error(repeat("(?=", 128) + repeat("(?<!", 128) + repeat(")", 256), N), "");
    EXPECT_EQ(compile_error(repeat("(", 255) + "a" + repeat(")", 255), N), "");
    // 256 capturing groups and one non-capturing group inside them make 257, one too many,
    // although each bracket is closed.
    EXPECT_EQ(compile_error(repeat("(", 256) + "(?:" + repeat(")", 257), N),
              "regular expression is nested too deeply");
    // A class set with 255 classes nested inside it.
    EXPECT_EQ(compile_error(repeat("[", 256) + "a" + repeat("]", 256), V), "");
    // Brackets of classic classes do not nest, but the estimate counts them.
    EXPECT_EQ(compile_error(repeat("[(]", 300), N), "");
    // The escaped parenthesis does not count. The next two raise the depth to 2, the closing one
    // lowers it to 1, and the square bracket raises it to 2 again, so the maximum is 2. The 9 is
    // the length in bytes, with the doubled backslash of the literal counted once.
    EXPECT_EQ(regexp_nesting_depth(reinterpret_cast<const uint8_t*>("\\(((a)[b]"), 9), 2u);
}

TEST(RegexCompileErrors, GroupAndLoopCounts) {
    // Both limits are exact and each has its own text: 65535 groups or loops compile, and one more
    // is refused. The groups here are empty and unquantified, and the loops hold no group, so each
    // pattern reaches just one of the limits.
    EXPECT_EQ(compile_error(repeat("()", 65535), N), "");
    EXPECT_EQ(compile_error(repeat("()", 65536), N), "Capture group count limit exceeded");
    EXPECT_EQ(compile_error(repeat("a*", 65535), N), "");
    EXPECT_EQ(compile_error(repeat("a*", 65536), N), "Loop count limit exceeded");
}

TEST(RegexCompileEntry, FlagByte) {
    const RegexFlags uv = regex_flags_from_byte(0x90);
    EXPECT_TRUE(uv.unicode && uv.unicode_sets);
    // V alone sets both fields, so code that asks for unicode covers v patterns too.
    const RegexFlags v = regex_flags_from_byte(V);
    EXPECT_TRUE(v.unicode && v.unicode_sets);
    // With each bit of the byte set, no_opt stays off: it cannot be reached through the flag byte.
    const RegexFlags all = regex_flags_from_byte(0xFF);
    EXPECT_TRUE(all.icase && all.multiline && all.dot_all && !all.no_opt);
    // These three leave the compiled flags at their defaults, as they concern how a search is run.
    // The driver, for example, takes sticky as an argument of exec.
    const RegexFlags gyd = regex_flags_from_byte(kFlagGlobal | kFlagSticky | kFlagHasIndices);
    EXPECT_EQ(gyd, RegexFlags{});
    // Checks the same decoding through the compile entry: the flags must arrive in the finished
    // program.
    auto program = regex_parse_pattern("a", I | U);
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->flags.icase && program->flags.unicode && !program->flags.unicode_sets);
}

// Stops at the tree, before any instructions are emitted, and `optimise` chooses whether it is
// seen before or after the rewriting. A parse error becomes text as well, so an unexpected one
// shows up in the comparison.
std::string tree(std::string_view pattern, uint8_t flags, bool optimise) {
    auto ir = regex_parse_to_ir(pattern, flags, optimise);
    return ir ? describe(ir->root) : "error: " + ir.error();
}

// The shape is the text that describe gives for the root. It contains the closing Goal, which the
// parser adds after the pattern.
struct ShapeCase {
    std::string_view pattern;
    uint8_t flags;
    std::string_view shape;
};

// How to read the shapes: groups are numbered from 0 and back-references from 1, so `\1(a)` gives
// \1 beside Group0. Characters printed as U+ are in decimal, class ranges in hexadecimal. The
// items of a lookbehind are stored in reverse, ab as b a, because it is matched from right to
// left; a lookahead inside one keeps its written order.
TEST(RegexCompileTree, ParsedShapes) {
    // Octal escapes take as many digits as keep the value below 256: `\012` is 8 + 2 = 10, while
    // `\400` would be 256, so it is `\40`, which is 32, and a literal 0. `(a)\10` has one group,
    // so it is no reference but octal 10, which is 8. In a class `\c1` keeps the low five bits of
    // the digit, 31 to 11 in hexadecimal. With i and u, `\W` leaves out 17f and 212a, since these
    // fold to the word characters s and k.
    const ShapeCase cases[] = {
        {"", N, "Seq(Empty Goal)"},
        {"(?<=ab)", N, "Seq(Behind(Seq(b a)) Goal)"},
        {"(?<=(?=ab))", N, "Seq(Behind(Ahead(Seq(a b))) Goal)"},
        {"(?=(?<=ab)c)", N, "Seq(Ahead(Seq(Behind(Seq(b a)) c)) Goal)"},
        {"a{99999999999}", N, "Seq(Loop{4294967295,4294967295}(a) Goal)"},
        {"a{2,}?", N, "Seq(Loop{2,inf}?(a) Goal)"},
        {"a{,5}", N, "Seq(Seq(a { , 5 }) Goal)"},
        {"\\u{41}", N, "Seq(Loop{41,41}(u) Goal)"},
        {"\\u{41}", U, "Seq(A Goal)"},
        {"\\u+041", N, "Seq(Seq(Loop{1,inf}(u) 0 4 1) Goal)"},
        {"\\uD83D\\uDE00", N, "Seq(Seq(U+55357 U+56832) Goal)"},
        {"\\uD83D\\uDE00", U, "Seq(U+128512 Goal)"},
        {"\\uD83D", U, "Seq(U+55357 Goal)"},
        {"\xf0\x9f\x98\x80+", N, "Seq(Seq(U+55357 Loop{1,inf}(U+56832)) Goal)"},
        {"\xf0\x9f\x98\x80+", U, "Seq(Loop{1,inf}(U+128512) Goal)"},
        {"\\c+", N, "Seq(Seq(\\ Loop{1,inf}(c)) Goal)"},
        {"\\cj\\ca", N, "Seq(Seq(U+10 U+1) Goal)"},
        {"\\08", N, "Seq(Seq(U+0 8) Goal)"},
        {"\\012", N, "Seq(U+10 Goal)"},
        {"\\400", N, "Seq(Seq(U+32 0) Goal)"},
        {"\\8", N, "Seq(8 Goal)"},
        {"\\1(a)", N, "Seq(Seq(\\1 Group0(a)) Goal)"},
        {"\\2(a)", N, "Seq(Seq(U+2 Group0(a)) Goal)"},
        {"(a)\\10", N, "Seq(Seq(Group0(a) U+8) Goal)"},
        {"(?<n>a)|(?<n>b)\\k<n>", N, "Seq(Alt(Group0(a) | Seq(Group1(b) Seq(\\1 \\2))) Goal)"},
        {"\\k", N, "Seq(k Goal)"},
        {"a", I, "Seq(CharSet{65,97,} Goal)"},
        {"1", I, "Seq(1 Goal)"},
        {"(?i:a)b", N, "Seq(Seq(CharSet{65,97,} b) Goal)"},
        {"a(?-i:b)", I, "Seq(Seq(CharSet{65,97,} b) Goal)"},
        {"[]", N, "Seq([] Goal)"},
        {"[^]", N, "Seq([^] Goal)"},
        {"[a-]", N, "Seq([ 2d 61] Goal)"},
        {"[-a]", N, "Seq([ 2d 61] Goal)"},
        {"[\\d-z]", N, "Seq([ 2d 30-39 7a] Goal)"},
        {"[\\c1]", N, "Seq([ 11] Goal)"},
        {"[\\c_]", N, "Seq([ 1f] Goal)"},
        {"[\\c*]", N, "Seq([ 2a 5c 63] Goal)"},
        {"[\\b]", V, "Seq([ 8] Goal)"},
        {"[\\-]", U, "Seq([ 2d] Goal)"},
        {"[\xf0\x9f\x98\x80-\xf0\x9f\x98\x82]", U, "Seq([ 1f600-1f602] Goal)"},
        {"\\s", N, "Seq([ 9-d 20 a0 1680 2000-200a 2028-2029 202f 205f 3000 feff] Goal)"},
        {"\\W", I | U, "Seq([ 0-2f 3a-40 5b-5e 60 7b-17e 180-2129 212b-10ffff] Goal)"},
        {"\\W", I, "Seq([ 0-2f 3a-40 5b-5e 60 7b-10ffff] Goal)"},
        {"\\b\\B", I | U, "Seq(Seq(\\b \\B) Goal)"},
    };
    // Parses without the optimiser, so `a+` is still a single loop with a minimum of 1.
    for (const ShapeCase& c : cases)
        EXPECT_EQ(tree(c.pattern, c.flags, false), c.shape) << c.pattern;
}

// Shows which rewrites take place and, just as important, which do not. A rewrite must keep
// priorities, captures and the set of matches, so several cases here pin down a tree that stays as
// it was.
TEST(RegexCompileTree, OptimisedShapes) {
    // The required iterations are written out when they are few: `a{2,4}` becomes two characters
    // and a loop of 0 to 2, `a{5}` five characters, but `a{6}` stays a loop. A body with a capture
    // group is not written out, as copy_node refuses groups. For the same reason of keeping
    // groups, `(a){0}` stays in the tree while `(?:ab){0}` disappears: group 1 must still be
    // reported, as unset.
    const ShapeCase cases[] = {
        {"", N, "Goal"},
        {"a{3}", N, "Seq(Seq(a a a) Goal)"},
        {"a+", N, "Seq(Seq(a Loop1{0,inf}(a)) Goal)"},
        {"a{2,4}", N, "Seq(Seq(a a Loop1{0,2}(a)) Goal)"},
        {"a{2,4}?", N, "Seq(Seq(a a Loop1{0,2}?(a)) Goal)"},
        {"a{5}b", N, "Seq(Seq(a a a a a) b Goal)"},
        {"a{6}", N, "Seq(Loop1{6,6}(a) Goal)"},
        {"(a)+", N, "Seq(Loop{1,inf}(Group0(a)) Goal)"},
        {"(?:a*)+", N, "Seq(Loop{1,inf}(Loop1{0,inf}(a)) Goal)"},
        {"(?:ab)+", N, "Seq(Seq(Seq(a b) Loop{0,inf}(Seq(a b))) Goal)"},
        {"a{0}", N, "Seq(Loop1{0,0}(a) Goal)"},
        {"(?:ab){0}", N, "Goal"},
        {"(a){0}", N, "Seq(Loop{0,0}(Group0(a)) Goal)"},
        {"a+b", I, "Seq(Seq(CharSet{65,97,} Loop1{0,inf}(CharSet{65,97,})) CharSet{66,98,} Goal)"},
        {"[a-d]", N, "Seq(CharSet{97,98,99,100,} Goal)"},
        {"[a-e]", N, "Seq([ 61-65] Goal)"},
        {"[\\0-`{-\\u{10FFFF}]", U, "Seq([^ 61-7a] Goal)"},
        {"[\\0-ac-\\u{10FFFF}]", U, "Seq([^ 62] Goal)"},
        {"[^\\0-ac-\\u{10FFFF}]", U, "Seq(CharSet{98,} Goal)"},
        {"[]", N, "CharSet{}"},
        {"[^]", N, "Seq([^] Goal)"},
        {"[]b", N, "CharSet{}"},
        {"(?:[]|b)c", N, "Seq(b c Goal)"},
        {"(?:b|[^\\0-\\u{10FFFF}])c", U, "Seq(b c Goal)"},
        {"([])|b", N, "Seq(Alt(Group0(CharSet{}) | b) Goal)"},
        {"(?!)", N, "Seq(Ahead(Empty) Goal)"},
        {"(?=)a", N, "Seq(a Goal)"},
        {"(?:|)a", N, "Seq(a Goal)"},
        {"(?:[]){2}", N, "CharSet{}"},
        {"(?:[])*a", N, "Seq(Loop{0,inf}(CharSet{}) a Goal)"},
    };
    // Runs with the optimiser. Sets of up to four code points become a CharSet, so [a-d] is one
    // and [a-e] is not. A class that can match nothing makes its whole sequence fail, so `[]b`
    // shrinks to CharSet{} and even the Goal goes. Under a star it stays harmless: `(?:[])*a` can
    // still match with no iterations.
    for (const ShapeCase& c : cases)
        EXPECT_EQ(tree(c.pattern, c.flags, true), c.shape) << c.pattern;
}

// One search from the start of the subject, with the expected result as text, for example "[0,1)
// 1=unset".
struct ParserMatchCase {
    std::string_view pattern;
    uint8_t flags;
    // UTF-16 units, so that a subject can hold a lone surrogate. Those with a NUL inside need the
    // sv suffix, which keeps the full length; a view made from a bare pointer would end at the
    // NUL.
    std::u16string_view subject;
    std::string_view expected;  // as render() gives it
};

// Takes a pointer range because the case tables have different lengths; each caller passes the two
// ends of its own array.
void check_matches(const ParserMatchCase* begin, const ParserMatchCase* end) {
    for (const ParserMatchCase* c = begin; c != end; ++c) {
        std::string error;
        auto program = compile_pattern(c->pattern, c->flags, &error);
        if (!program) {
            // Reports the compile error and moves on, because exec would dereference the null
            // program.
            ADD_FAILURE() << c->pattern << ": " << error;
            continue;
        }
        // The search begins at 0, is not sticky and uses a fresh matcher with the default budget.
        // An expected start above 0 therefore also says that no earlier start matches. Offsets
        // count UTF-16 units, so one emoji takes up two: [0,2).
        EXPECT_EQ(render(exec(program, std::u16string(c->subject))), c->expected)
            << c->pattern << " flags " << int{c->flags};
    }
}

// The matching side of the shapes above: each lenient reading of an escape is run against text
// that spells it out. `\x41\x4` must find "Ax4", since `\x4` lacks a digit and means the letters
// x4, and `\c+` finds a backslash followed by a run of c, four units in "\ccc".
TEST(RegexCompileMatch, Escapes) {
    // Some subjects hold a near miss ahead of the match. In "a\nc a-c" the dot refuses the newline
    // at 1, so `a.c` is found at 4. In "o oo" the first two words begin at 0 and 2, so `\Bo`
    // matches at 3. For `\xed\xb8\x80+` with u, the DE00 at unit 1 belongs to a pair and is passed
    // over; the two lone ones give [2,4). U+180E is not white space, so `\s` goes on to the line
    // separator at 2.
    const ParserMatchCase cases[] = {
        {"", N, u"abc", "[0,0)"},
        {"\\08", N,
         u"\0"
         u"8"sv,
         "[0,2)"},
        {"\\0", N, u"a\0"sv, "[1,2)"},
        {"\\012", N, u"\n", "[0,1)"},
        {"\\400", N, u" 0", "[0,2)"},
        {"\\8", N, u"8", "[0,1)"},
        {"\\c1", N, u"\\c1", "[0,3)"},
        {"\\c+", N, u"\\ccc", "[0,4)"},
        {"\\cJ", N, u"\n", "[0,1)"},
        {"\\cJ", U, u"\n", "[0,1)"},
        {"\\x41\\x4", N, u"Ax4", "[0,3)"},
        {"\\u004", N, u"u004", "[0,4)"},
        {"\\u{2}", N, u"uu", "[0,2)"},
        {"\\u{1F600}", U, u"\U0001F600", "[0,2)"},
        {"\\uD83D\\uDE00", U, u"\U0001F600", "[0,2)"},
        {"\\uD83D\\uDE00", N, u"\U0001F600", "[0,2)"},
        {"\xf0\x9f\x98\x80+", N, u"\U0001F600\xDE00", "[0,3)"},
        {"\xf0\x9f\x98\x80+", U, u"\U0001F600\U0001F600", "[0,4)"},
        // A string's lone surrogates reach the compiler as WTF-8 and match
        // themselves, alone and in classes and ranges.
        {"\xed\xa0\x80", N, u"a\xD800", "[1,2)"},
        {"\xed\xb8\x80+", U, u"\U0001F600\xDE00\xDE00", "[2,4)"},
        {"[\xed\xa0\x80-\xed\xaf\xbf]", U, u"a\xDB00", "[1,2)"},
        {"\\k", N, u"k", "[0,1)"},
        {"a.c", N, u"a\nc a-c", "[4,7)"},
        {"a.c", S, u"a\nc", "[0,3)"},
        {"(?s:.)", N, u"\u2028", "[0,1)"},
        {"^b", N, u"a\nb", "none"},
        {"^b", M, u"a\nb", "[2,3)"},
        {"(?m:^b)", N, u"a\rb", "[2,3)"},
        {"a$", M, u"a\nb", "[0,1)"},
        {"\\bfoo\\b", N, u"afoo foo", "[5,8)"},
        {"\\Bo", N, u"o oo", "[3,4)"},
        {"\\d{2,}", N, u"a1b234", "[3,6)"},
        {"\\S+", N, u"  ab ", "[2,4)"},
        {"\\s", N, u"a\u180E\u2028", "[2,3)"},
        {"\\s", N, u"\uFEFF", "[0,1)"},
    };
    // Passes the ends of the table, so a case added to it is run without any count to update.
    check_matches(std::begin(cases), std::end(cases));
}

// Groups inside a loop are cleared when an iteration starts, so they report the last iteration
// alone. On "zaacbbbcac" the starred group matches aac, bbbc and then ac, so the group for b is
// unset at the end although it matched before. `(?:(a)?b)+` on "abb" shows the same thing with a
// single group.
TEST(RegexCompileMatch, GroupsAndBackreferences) {
    // A lookahead is not entered again once it has matched. On "baaabac", `(?=(a+))a*b\1` takes
    // aaa at 1 and aa at 2 and fails both times, as just one a follows the b; at 3 the group is a
    // single a and the match is [3,6). Lookbehinds fill their groups from the right: in "1053" the
    // second `\d+` takes [1,4) and leaves [0,1) to the first. One subject is split into two
    // literals because a hex escape would take the following a as a digit.
    const ParserMatchCase cases[] = {
        {"(a)|b", N, u"b", "[0,1) 1=unset"},
        {"\\1(a)", N, u"a", "[0,1) 1=[0,1)"},
        {"\\2(a)", N,
         u"\x02"
         u"a",
         "[0,2) 1=[1,2)"},
        {"(a)\\10", N, u"a\b", "[0,2) 1=[0,1)"},
        {"(a)+", N, u"aa", "[0,2) 1=[1,2)"},
        // Without u a group name may still be a character past U+FFFF,
        // written whole, as an escaped surrogate pair or as \u{...}.
        {"(?<\\ud835\\udcd1>b)\\k<\\u{1d4d1}>", N, u"abb", "[1,3) 1=[1,2)"},
        {"(?<\xf0\x9d\x93\x91>b)\\k<\\ud835\\udcd1>", N, u"bb", "[0,2) 1=[0,1)"},
        {"(a|ab)(c|bcd)(d*)", N, u"abcd", "[0,4) 1=[0,1) 2=[1,4) 3=[4,4)"},
        {"(z)((a+)?(b+)?(c))*", N, u"zaacbbbcac",
         "[0,10) 1=[0,1) 2=[8,10) 3=[8,9) 4=unset 5=[9,10)"},
        {"(?=(a+))a*b\\1", N, u"baaabac", "[3,6) 1=[3,4)"},
        {"(.*?)a(?!(a+)b\\2c)\\2(.*)", N, u"baaabaac", "[0,8) 1=[0,2) 2=unset 3=[3,8)"},
        {"(a*)*", N, u"b", "[0,0) 1=unset"},
        {"(a*)b\\1+", N, u"baaaac", "[0,1) 1=[0,0)"},
        {"((a)|b)+", N, u"ab", "[0,2) 1=[1,2) 2=unset"},
        // Optional groups that always read: the iteration or nothing.
        {"(a)?(a)?b", N, u"ab", "[0,2) 1=[0,1) 2=unset"},
        {"((a+):)?(a*)", N, u"aa:a", "[0,4) 1=[0,3) 2=[0,2) 3=[3,4)"},
        {"((a+):)?(a*)", N, u"aa", "[0,2) 1=unset 2=unset 3=[0,2)"},
        {"(?:(a)?b)+", N, u"abb", "[0,3) 1=unset"},
        {"(?<=(a)?b)c", N, u"abc", "[2,3) 1=[0,1)"},
        {"(?:(a)?)+b", N, u"aab", "[0,3) 1=[1,2)"},
        {"a|ab", N, u"abc", "[0,1)"},
        {"(a){0}b", N, u"ab", "[1,2) 1=unset"},
        {"(?:ab){0}c", N, u"abc", "[2,3)"},
        {"a{2,4}", N, u"aaaaa", "[0,4)"},
        {"a{2,4}?", N, u"aaaaa", "[0,2)"},
        {"(?<n>a)|(?<n>b)\\k<n>", N, u"bb", "[0,2) 1=unset 2=[0,1)"},
        {"(?:(?<n>a)|(?<n>b))\\k<n>", N, u"abba", "[1,3) 1=unset 2=[1,2)"},
        {"\\k<n>(?<n>a)", N, u"a", "[0,1) 1=[0,1)"},
        {"(?<a\\u0062>x)\\k<ab>", N, u"xx", "[0,2) 1=[0,1)"},
        // Read by code point, a reference never ends inside a surrogate pair.
        {"(.)\\1", U, u"\xD83D\U0001F600", "none"},
        {"(.)\\1", N, u"\xD83D\U0001F600", "[0,2) 1=[0,1)"},
        {"(?<=\\1(.))x", U, u"\U0001F600\xDE00x", "none"},
        {"(?<=\\1(.))x", N, u"\xDE00\xDE00x", "[2,3) 1=[1,2)"},
        {"(.)\\1", U, u"\xD83D\xD83D", "[0,2) 1=[0,1)"},
        {"(.)\\1", I | U, u"\xD83D\U0001F600", "none"},
        {"[(](?<a>x)\\1", N, u"(xx", "[0,3) 1=[1,2)"},
        {"(a)\\1", I, u"aA", "[0,2) 1=[0,1)"},
        {"(a)(?-i:\\1)", I, u"aA", "none"},
        {"(?<=ab)c", N, u"acbc abc", "[7,8)"},
        {"(?<!a)b", N, u"abcb", "[3,4)"},
        {"(?<=(\\w)(\\w))c", N, u"abc", "[2,3) 1=[0,1) 2=[1,2)"},
        {"(?<=(a+))b", N, u"aaab", "[3,4) 1=[0,3)"},
        {"(?<=(\\d+)(\\d+))$", N, u"1053", "[4,4) 1=[0,1) 2=[1,4)"},
        {"(?<=\\1(a))b", N, u"aab", "[2,3) 1=[1,2)"},
        {"(?<=\\d{3})x", N, u"12x345x", "[6,7)"},
        {"(?<=(?=ab)a)b", N, u"ab", "[1,2)"},
        {"(?i:a(?-i:b))", N, u"AB Ab", "[3,5)"},
        {"(?i:a)b", N, u"AB", "none"},
    };
    // A reference to an unset group matches the empty string. That is why a name shared by two
    // groups can be compiled as one reference after the other: on "bb", `\k<n>` tries group 1,
    // which is unset and takes nothing, and then group 2, which takes the second b.
    check_matches(std::begin(cases), std::end(cases));
}

// Most rows belong to pairs or triples that change the flags and keep the pattern, so the result
// shows what i, u and v each add. KELVIN SIGN, for instance, matches k with i and u together but
// not with i alone.
TEST(RegexCompileMatch, ClassesAndCaseFolding) {
    // Strings in a class are tried longest first, not in written order: `[\q{a|ab}]` takes both
    // letters of "ab". Set operations work on whole members, so taking c out of ab and c leaves
    // ab, found at [1,3) in "cab". A range may start at an ampersand: & is 26 in hexadecimal and %
    // is 25, so in "%y" the match is at 1. With u and i, `\P{Lu}` matches A through its partner a;
    // with v and i the complement holds neither.
    const ParserMatchCase cases[] = {
        {"a+b", I, u"xAab", "[1,4)"},
        {"[]", N, u"a", "none"},
        {"[^]", N, u"\n", "[0,1)"},
        {"[a-]", N, u"b-", "[1,2)"},
        {"[\\d-z]", N, u"-", "[0,1)"},
        {"[\\b]", N, u"\b", "[0,1)"},
        {"[\\b]", V, u"\b", "[0,1)"},
        {"[\\c1]", N, u"\x11", "[0,1)"},
        {"[\\c*]+", N, u"\\c*", "[0,3)"},
        {"[^\\d]", N, u"1a", "[1,2)"},
        {"[a-z]", I, u"Q", "[0,1)"},
        {"[^a-z]", I, u"Q1", "[1,2)"},
        // Without the Unicode flag a class folds as a literal does: the Kelvin
        // sign and the long s are not variants of k and s.
        {"k", I, u"\u212A", "none"},
        {"[k]", I, u"\u212A", "none"},
        {"[a-z]", I, u"\u212A\u017F", "none"},
        {"[^k]", I, u"K", "none"},
        {"\\u017f", I, u"s", "none"},
        {"[\\u00e5]", I, u"\u212B", "none"},
        {"[\\u00e5]", I, u"\u00C5", "[0,1)"},
        {"k", I | U, u"\u212A", "[0,1)"},
        {"[k]", I | U, u"\u212A", "[0,1)"},
        {"[\\u00e5]", I | U, u"\u212B", "[0,1)"},
        {"\\u017f", I | U, u"S", "[0,1)"},
        {"\\w", I | U, u"\u017F", "[0,1)"},
        {"\\w", I, u"\u017F", "none"},
        {"\\W", I | U, u"\u017F\u212A!", "[2,3)"},
        {"[\\W]", I | U, u"sS\u017F!", "[3,4)"},
        {"\\p{Lu}", U, u"aB", "[1,2)"},
        {"\\P{Lu}", U, u"Ba", "[1,2)"},
        {"\\p{Lu}", I | U, u"a", "[0,1)"},
        {"\\P{Lu}", I | U, u"A", "[0,1)"},
        {"[\\p{L}]", U, u"1a", "[1,2)"},
        {"\\p{sc=Grek}", U, u"a\u03B1", "[1,2)"},
        {"\\p{Script=Greek}", U, u"a\u03B1", "[1,2)"},
        {"\\p{ASCII}+", U, u"\u0080ab", "[1,3)"},
        {"\\p{Any}", U, u"\U0001F600", "[0,2)"},
        {"[\xf0\x9f\x98\x80-\xf0\x9f\x98\x82]", U, u"\U0001F601", "[0,2)"},
        {"[\xf0\x9f\x98\x80]", N, u"\xDE00", "[0,1)"},
        // Class sets.
        {"[a&b]", V, u"&", "[0,1)"},
        {"[!&-z]", V, u"%y", "[1,2)"},
        {"[a&&b]", V, u"ab", "none"},
        {"[\\w&&\\d]", V, u"a5", "[1,2)"},
        {"[\\w--\\d]", V, u"5_", "[1,2)"},
        {"[!#]", V, u"#", "[0,1)"},
        {"[\\!]", V, u"!", "[0,1)"},
        {"[\\q{abc|d}]", V, u"abc", "[0,3)"},
        {"[\\q{abc|d}]", V, u"ab d", "[3,4)"},
        {"[\\q{a|ab}]", V, u"ab", "[0,2)"},
        // The empty string is a member, tried after the characters.
        {"[\\q{}]", V, u"a", "[0,0)"},
        {"[\\q{}]", V, u"x", "[0,0)"},
        {"[\\q{a|}]", V, u"b", "[0,0)"},
        {"[\\q{a|}]", V, u"a", "[0,1)"},
        {"a[\\q{}]", V, u" a", "[1,2)"},
        {"[\\q{}x]", V, u"x", "[0,1)"},
        {"[\\q{abc|}]", V, u"ab", "[0,0)"},
        {"[\\q{abc|}]", V, u"abc", "[0,3)"},
        {"[\\q{}--\\q{}]", V, u"a", "none"},
        {"[\\q{s|}&&\\q{t|}]", V, u"st", "[0,0)"},
        {"[\\q{s|}--\\q{s}]", V, u"s", "[0,0)"},
        {"[[\\q{s|}]&&[\\q{|x}]]", V, u"s", "[0,0)"},
        // One-character strings in a negated class are excluded like
        // characters.
        {"[^\\q{a}]", V, u"a", "none"},
        {"[^\\q{a}]", V, u"b", "[0,1)"},
        {"[^\\q{a|b}]", V, u"abc", "[2,3)"},
        {"[[^\\q{a}]]", V, u"ab", "[1,2)"},
        {"[^\\q{A}]", V | I, u"a", "none"},
        // A one-character string stands for its whole fold class, as a
        // character does.
        {"[K--\\q{k}]", V | I, u"Kk\u212A", "none"},
        {"[K--\\q{k|ab}]", V | I, u"Kk\u212A", "none"},
        {"[\\q{K}&&\\u212A]", V | I, u"k", "[0,1)"},
        {"[[K]--[\\q{k}]]", V | I, u"\u212A", "none"},
        {"[^a--\\p{RGI_Emoji}]", V, u"ab", "[1,2)"},
        {"[^\\p{RGI_Emoji}&&a]", V, u"b", "[0,1)"},
        {"[^\\p{RGI_Emoji}&&[a\\u{1F600}]]", V, u"a\U0001F600", "[0,1)"},
        {"[^\\p{RGI_Emoji}&&[a\\u{1F600}]]", V, u"\U0001F600", "none"},
        // With v and i a complement is taken after folding: of the whole fold
        // classes.
        {"\\P{Lu}", V | I, u"\u0434", "none"},
        {"[^\\P{Lu}]", V | I, u"\u0434", "[0,1)"},
        {"[^\\P{Ll}]", V | I, u"a", "[0,1)"},
        {"[^\\P{Ll}]", V | I, u"A", "[0,1)"},
        {"\\P{Ll}", V | I, u"a", "none"},
        {"[\\P{Ll}]", V | I, u"aA1", "[2,3)"},
        {"[^[^\\p{Ll}]]", V | I, u"A", "[0,1)"},
        {"\\P{Lu}", U | I, u"\u0434", "[0,1)"},
        {"[^[^a]]", V, u"ba", "[1,2)"},
        {"[[a-z]--[aeiou]]+", V, u"abcde", "[1,4)"},
        {"[\\q{ab|c}--c]", V, u"cab", "[1,3)"},
        {"[\\q{ab|c}&&\\q{ab}]", V, u"cab", "[1,3)"},
        {"[[a-z]--[A-Z]]", V, u"a", "[0,1)"},
        // Each operand is closed under case folding before the operation.
        {"[[a-z]--[A-Z]]", V | I, u"a", "none"},
        {"[[a-z]&&[A-Z]]", V | I, u"q", "[0,1)"},
        {"[\\q{AB}--\\q{ab}]", V | I, u"ab", "none"},
        {"[\\q{AB}]", V | I, u"aB", "[0,2)"},
        {"[k]", V | I, u"\u212A", "[0,1)"},
        {"[\\p{RGI_Emoji_Flag_Sequence}]", V, u"x\U0001F1FA\U0001F1F8", "[1,5)"},
        {"\\p{RGI_Emoji}", V, u"\U0001F1FA\U0001F1F8", "[0,4)"},
    };
    // A flag emoji is one member made of two code points, or four units, hence [1,5) after the x.
    check_matches(std::begin(cases), std::end(cases));
}

// Class sets holding the empty string, under i, with && and --, and \q{}
// in negated classes and nested differences. With v and i every operand is
// taken in its case-folded form before an operation: strings are folded
// character by character (the empty string stays itself), a complement is
// taken within the characters that fold to themselves, so \P{CWT} holds
// neither `s` nor `S`, and a one-character string is that character.
TEST(RegexCompileMatch, ClassSetsWithTheEmptyString) {
    // An expected [0,0) means that the empty string is what remained or what was taken last;
    // "none" means that it is not in the set. In `[\q{|a}--[\q{}--\q{a}]]` the inner difference is
    // just the empty string, so the outer one keeps a and finds A. In `[a--[\q{|a}--\q{}]]` the
    // inner one is just a, and nothing is left. `[\q{s|}&&\q{S|}]` shows the folding: without i
    // the two share only the empty string, with i also s.
    const ParserMatchCase cases[] = {
        {"[\\P{CWT}&&\\q{s|}]", V | I, u"s", "none"},
        {"[\\P{CWT}&&\\q{S|}]", V | I, u"S", "none"},
        {"[\\p{CWT}&&\\q{S|}]", V | I, u"s", "[0,1)"},
        {"[\\q{\\u017F|}--\\P{CWT}]", V | I, u"S", "[0,1)"},
        {"[\\P{Lowercase}&&\\q{a|A|}]", V | I, u"A", "none"},
        // [^\u00DF&&\W] excludes U+00DF and U+1E9E, which folds to it.
        {"[^\\q{0}&&\\p{LC}&&k][^\u00DF&&\\W]+", V | I, u"k\u00DF", "none"},
        {"[^\\q{0}&&\\p{LC}&&k][^\u00DF&&\\W]+", V | I, u"k\u1E9E", "none"},
        {"[^\\q{0}&&\\p{LC}&&k][^\u00DF&&\\W]+", V | I, u"K0", "[0,2)"},
        {"[\\q{s|}--\\q{}]", V | I, u"S", "[0,1)"},
        {"[\\q{|s}--s]", V | I, u"S", "[0,0)"},
        {"[\\q{|s}--S]", V | I, u"\u017F", "[0,0)"},
        {"[\\q{|s}&&\\q{}]", V | I, u"s", "[0,0)"},
        {"[\\q{|S}&&\\q{s}]", V | I, u"\u017F", "[0,1)"},
        {"[\\q{|KS}&&\\q{ks|}]", V | I, u"\u212As", "[0,2)"},
        {"[\\q{KS|}--\\q{ks}]", V | I, u"ks", "[0,0)"},
        {"[\\q{s|}&&\\q{S|}]", V, u"S", "[0,0)"},
        {"[\\q{s|}&&\\q{S|}]", V | I, u"S", "[0,1)"},
        // A negated class whose contents cannot hold strings, though an
        // operand can.
        {"[^\\q{0}&&\\q{|0}]", V | I, u"0a", "[1,2)"},
        {"[^\\q{s}--\\q{|S}]", V | I, u"S", "[0,1)"},
        {"[^\\q{s}--\\q{}]", V | I, u"sSx", "[2,3)"},
        // Nested differences.
        {"[\\q{|a}--[\\q{}--\\q{a}]]", V | I, u"A", "[0,1)"},
        {"[a--[\\q{|a}--\\q{}]]", V | I, u"A", "none"},
        {"[\\q{|k}--[^\\q{k}]]", V | I, u"\u212A", "[0,1)"},
        {"[[^\\q{k}]--\\q{K|}]", V | I, u"k\u212A", "none"},
        {"[[^\\q{k}]--\\q{K|}]", V | I, u"kx", "[1,2)"},
        {"[\\q{\u00DF|}&&[^\\W]]", V | I, u"\u00DF", "none"},
        // Looking behind, a string is matched from its end.
        {"(?<=[\\q{ab|}])c", V | I, u"ABc", "[2,3)"},
        {"(?<=[\\q{ab}--\\q{AB}])c", V | I, u"abc", "none"},
        {"(?<=[\\q{\\u017FK|}&&\\q{sk}])c", V | I, u"SKc", "[2,3)"},
    };
    // Also covers negation after an operation: `[^\q{s}--\q{|S}]` takes s away from s, and the
    // complement of nothing matches any character, here S at [0,1).
    check_matches(std::begin(cases), std::end(cases));
    // Whether a negated class is allowed is decided from its operands, not from the members left
    // over. For a subtraction the first operand counts: `\q{|s}` has the empty string, so the
    // first pattern is refused, while `[^\q{s}--\q{|S}]` in the table above compiles, its first
    // operand being a single character.
    const struct {
        std::string_view pattern;
        std::string_view error;
    } refused[] = {
        {"[^\\q{|s}--s]",
         "Invalid regular expression: Invalid character class with strings "
         "unicode property"},
        {"[^[\\q{}]]",
         "Invalid regular expression: Invalid character class with strings unicode "
         "property"},
        {"[[^\\q{a|}]]",
         "Invalid regular expression: Invalid class operands inside of character "
         "class contents"},
    };
    for (const auto& r : refused) {
        std::string error;
        // Compiled with the same flags as the matches above, so the difference lies in the pattern
        // alone. The error text is filled in when the result is null.
        EXPECT_FALSE(compile_pattern(r.pattern, V | I, &error)) << r.pattern;
        EXPECT_EQ(error, r.error) << r.pattern;
    }
}

}  // namespace
}  // namespace korva::regex_engine

namespace korva::regex_engine {
namespace {

using namespace test;

// Patterns of 100,000 literal characters, alone, in a named group, folded
// for case and after a property escape: each finds its text where it lies
// and nothing once one character of the text differs.
TEST(RegexCompileLongPatterns, ALongLiteralPatternFindsItsText) {
    // One a, then b: a start that cannot match fails at its first unit.
    const std::string text = "a" + std::string(99999, 'b');
    struct Case {
        // Owned strings, because these patterns and subjects are put together at run time and a
        // view would point at a destroyed temporary.
        std::string pattern;
        uint8_t flags;
        std::string subject;
        std::string found;
    };
    std::string changed = text;
    // The x replaces a b far into the text, so the matcher has compared 60001 units before it
    // fails. There is no second a to start from, so the answer is "none".
    changed[60001] = 'x';
    // The ends follow from the lengths. After "zz" the 100000 characters run from 2 to 100002. The
    // pattern "A" + text has 100001 characters and starts at the first a of "qaA", so it ends at
    // 100002. `\p{L}` passes over the digit and takes the z at 1, again ending at 100002. In the
    // named case the subject starts with two a's: the match fails at 0, where the second unit is
    // not b, and succeeds at 1.
    const Case cases[] = {
        {text, 0, text, "[0,100000)"},
        {text, 0, "zz" + text + "zz", "[2,100002)"},
        {text, 0, changed, "none"},
        {text, 0, text.substr(1), "none"},
        {"(?<all>" + text + ")$", 0, "a" + text, "[1,100001) 1=[1,100001)"},
        {text, kFlagIgnoreCase, "Q" + std::string(text.size(), 'A'), "none"},
        {"A" + text, kFlagIgnoreCase, "qaA" + std::string(99999, 'B'), "[1,100002)"},
        {"\\p{L}" + text, kFlagUnicode, "1z" + text, "[1,100002)"},
    };
    for (const Case& c : cases) {
        // Cuts the pattern to 12 characters, as a failure message would otherwise print all
        // 100000.
        SCOPED_TRACE(c.pattern.substr(0, 12) + " flags " + std::to_string(c.flags));
        std::string error;
        auto program = compile_pattern(c.pattern, c.flags, &error);
        // An assertion, not an expectation, since the next line would dereference a null program.
        ASSERT_TRUE(program) << error;
        EXPECT_EQ(render(exec(program, ascii16(c.subject))), c.found);
    }
    // The group name must survive beside a very long body. The size is asserted first so that
    // reading element 0 is valid.
    auto named = compile_pattern("(?<all>" + text + ")", 0);
    ASSERT_TRUE(named);
    ASSERT_EQ(named->group_names.size(), 1u);
    EXPECT_EQ(named->group_names[0], "all");
}

}  // namespace
}  // namespace korva::regex_engine
