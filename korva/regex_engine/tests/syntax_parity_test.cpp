// The syntax checker of script source and the compile entry must accept the
// same patterns: a pattern that passes the check when a script is parsed and
// then fails to compile would only fail later, at its first use.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>

#include "korva/js_regexp_syntax/pattern.h"
#include "korva/regex_engine/parser.h"
#include "korva/unicode_tables/unicode_data.h"

namespace korva::regex_engine {
namespace {

// The checker takes its flags as text and the engine takes them as bits, so this turns one flag
// set into both forms. kFlagIgnoreCase | kFlagUnicodeSets gives "iv"; 0 gives an empty string. A
// bit outside these five leaves no letter, and the two sides would then be asked about different
// flags.
std::string flags_text(uint8_t flags) {
    std::string s;
    if (flags & kFlagIgnoreCase) s += 'i';
    if (flags & kFlagMultiline) s += 'm';
    if (flags & kFlagDotAll) s += 's';
    if (flags & kFlagUnicode) s += 'u';
    if (flags & kFlagUnicodeSets) s += 'v';
    return s;
}

// Only the presence of a result is read, so a difference in the reported error or its position
// does not count as a split.
bool checker_accepts(std::string_view pattern, uint8_t flags) {
    const std::string f = flags_text(flags);
    return js_regexp_syntax::parse_pattern(
               js_regexp_syntax::PatternInput{nullptr, pattern, f, 0, 0, {}})
        .has_value();
}

// The engine's verdict comes from regex_parse_pattern alone; no program is built and nothing is
// matched.
bool engine_accepts(std::string_view pattern, uint8_t flags) {
    return regex_parse_pattern(pattern, flags).has_value();
}

// Passes when both sides accept or both refuse, so it cannot tell which verdict is right. The
// expectation is not fatal: one split is reported with its pattern and flags, and the caller's
// loop goes on.
void expect_parity(std::string_view pattern, uint8_t flags) {
    const bool checker = checker_accepts(pattern, flags);
    const bool engine = engine_accepts(pattern, flags);
    EXPECT_EQ(checker, engine) << "/" << pattern << "/" << flags_text(flags) << " checker "
                               << checker << " engine " << engine;
}

// Names come from the Unicode tables themselves, so a name added there is tested without a change
// here. Parity covers refusals too: properties of strings are valid only with v and can't be
// negated, yet they go through the same loops as the others.
TEST(RegexSyntaxParity, PropertyNames) {
    // Names that stand alone in \p{...}. A set, because a name and its alias, or entries of two
    // tables, may be spelled alike and need only one try.
    std::set<std::string> lone;
    // A script value that no character has.
    std::set<std::string> values = {"Hrkt", "Katakana_Or_Hiragana"};
    for (const unicode_tables::BinaryProperty& p : unicode_tables::kBinaryProperties) {
        lone.insert(p.name);
        // Not each property has an alias; a null one must not reach the string constructor.
        if (p.alias) lone.insert(p.alias);
    }
    for (const unicode_tables::StringProperty& p : unicode_tables::kStringProperties)
        lone.insert(p.name);
    // These entries carry a length, so the string is built from pointer and length rather than up
    // to a terminating null.
    for (const unicode_tables::PropertyName& n : unicode_tables::kGeneralCategoryNames)
        lone.insert(std::string(n.name, n.length));
    for (const unicode_tables::PropertyName& n : unicode_tables::kScriptNames)
        values.insert(std::string(n.name, n.length));
    for (const std::string& n : lone) {
        for (uint8_t flags : {uint8_t{kFlagUnicode}, uint8_t{kFlagUnicodeSets}}) {
            expect_parity("\\p{" + n + "}", flags);
            expect_parity("[\\P{" + n + "}]", flags);
        }
    }
    // Script names are paired with both script keys and also with gc, where a script is no valid
    // value; there the two sides have to agree on the refusal.
    for (const std::string& n : values) {
        expect_parity("\\p{sc=" + n + "}", kFlagUnicode);
        expect_parity("\\p{scx=" + n + "}", kFlagUnicode);
        expect_parity("\\p{gc=" + n + "}", kFlagUnicode);
    }
    // Near misses: wrong letter case, a space for the underscore, a key without a value, an empty
    // value or key, a value given to a binary property, and a property of strings without v. A
    // side that matched names loosely would show up here.
    for (const char* bad : {"\\p{lu}", "\\p{Uppercase Letter}", "\\p{General_Category}",
                            "\\p{Script=}", "\\p{=Lu}", "\\p{ASCII=Y}", "\\p{Basic_Emoji}"}) {
        expect_parity(bad, kFlagUnicode);
    }
}

// Both sides allow 256 levels of groups and refuse a 257th.
TEST(RegexSyntaxParity, NestingLimit) {
    auto repeat = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // One below the limit, the limit itself and one above. The opener under test is the outermost
    // level and depth - 1 plain groups follow, so depth 256 has 255 inner "(" and 256 ")". Each
    // kind of opener must therefore count as a level on both sides alike.
    for (int depth : {255, 256, 257}) {
        for (std::string_view opener : {"(", "(?:", "(?=", "(?<!", "(?<n>"}) {
            std::string pattern(opener);
            pattern += repeat("(", depth - 1) + "a" + repeat(")", depth);
            expect_parity(pattern, 0);
            expect_parity(pattern, kFlagUnicode);
        }
    }
    // A class set whose brackets stay within the estimate.
    expect_parity(repeat("[", 256) + "a" + repeat("]", 256), kFlagUnicodeSets);
    // One group around 255 class brackets makes 256 nested brackets of two kinds, which shows a
    // split if the sides add the kinds up differently.
    expect_parity("(" + repeat("[", 255) + "a" + repeat("]", 255) + ")", kFlagUnicodeSets);
    // Parity alone would also hold if both limits moved together, so the engine's own limit is
    // pinned on both sides of 256.
    EXPECT_TRUE(engine_accepts(repeat("(", 256) + repeat(")", 256), 0));
    EXPECT_FALSE(engine_accepts(repeat("(", 257) + repeat(")", 257), 0));
}

TEST(RegexSyntaxParity, Patterns) {
    // Many entries differ from a neighbour in one detail. Repeated group names are an example:
    // (?<a>x)|(?<a>y) inside one group has names in separate alternatives, while
    // (?:(?<a>x)|y)(?:z|(?<a>w)) lets both take part in one match.
    const char* patterns[] = {
        "",
        "a{2,1}",
        "a{,5}",
        "{2}",
        "x{",
        "{a}",
        "{",
        "}",
        "]",
        "a**",
        "^*",
        "\\b+",
        "(?=a)*",
        "(?<=a)?",
        "(?i:a)b",
        "(?-:a)",
        "(?i-i:a)",
        "(?ii:a)",
        "(?x)",
        "(?",
        "(?<1>a)",
        "(?<$x>a)",
        "(?<_>a)",
        "(?<a\\u0062>x)",
        "(?<a\\u003E>x)",
        "\\c1",
        "\\cJ",
        "\\08",
        "\\8",
        "\\2(a)",
        "\\1(a)",
        "\\k",
        "(?<a>.)\\k",
        "\\k<b>(?<a>.)",
        "(?<n>a)(?<n>b)",
        "(?<n>a)|(?<n>b)\\k<n>",
        "a)",
        "(a",
        "[a",
        "[z-a]",
        "[\\d-z]",
        "[\\b]",
        "[\\c1]",
        "[\\c*]",
        "\\u{41}",
        "\\uD83D\\uDE00",
        "\\u{110000}",
        "\\x1",
        "\\-",
        "\\a",
        "[\\p{L}]",
        "[\\p{RGI_Emoji}]",
        "[a&b]",
        "[a&&b]",
        "[\\w&&\\d]",
        "[\\w--\\d]",
        "[!!]",
        "[!#]",
        "[\\!]",
        "[\\q{abc|d}]",
        "[\\q{}]",
        "[^\\p{RGI_Emoji}]",
        "[^[^a]]",
        "[a&&b--c]",
        "[a--b&&c]",
        "[(]",
        "[a-\\d]",
        "[\\q]",
        "[\\q{a",
        "\\p",
        "\\p{Foo=Greek}",
        "\\p{L=}",
        "\\p{sc=Hrkt}",
        "\\p{scx=Katakana_Or_Hiragana}",
        "\\p{Hrkt}",
        "(a)\\01",
        "\\01",
        "[\\cJ-\\r]",
        "[\\cA-\\x05]",
        "[\\c_]",
        "[\\c]",
        "[\\q{a]}]",
        "[\\q{[}]",
        "[^\\q{ab}]",
        "[^\\q{a}]",
        "[^\\q{}]",
        "[^a--\\p{RGI_Emoji}]",
        "[^\\p{RGI_Emoji}&&a]",
        "[^\\p{RGI_Emoji}--a]",
        "[^[\\p{RGI_Emoji}]]",
        "(?:(?<a>x)|y)(?:z|(?<a>w))",
        "(?:y|(?<a>x))(?:(?<a>z)|w)",
        "(?<a>x|(?<a>y))",
        "(?<a>x)(?:z|(?<a>w))",
        "(?:(?<a>x)|(?<a>y))(?:z|w)",
        "[a&&&]",
        "[a&&&b]",
        "[!&-z]",
        "[a&]",
        "[&-z]",
    };
    for (const char* p : patterns) {
        // The flags u and v exclude each other, so each is tried alone. The same text can change
        // its verdict between them: "{" is a plain character without flags and an error with u.
        for (uint8_t flags : {uint8_t{0}, uint8_t{kFlagUnicode}, uint8_t{kFlagUnicodeSets}})
            expect_parity(p, flags);
    }
}

// One generated pattern under the flag sets that change the grammar; counts
// the verdicts of acceptance and the split ones.
void check_generated(const std::string& pattern, int& accepted, int& split) {
    for (uint8_t flags : {uint8_t{0}, uint8_t{kFlagUnicode}, uint8_t{kFlagUnicodeSets},
                          uint8_t{kFlagIgnoreCase | kFlagUnicodeSets}}) {
        const bool checker = checker_accepts(pattern, flags);
        const bool engine = engine_accepts(pattern, flags);
        // Adds 1 for each flag set the checker accepts, so one pattern can add up to 4.
        accepted += checker;
        if (checker != engine) {
            ++split;
            // Reports without ending the test; the caller reads split to decide when to stop.
            ADD_FAILURE() << "/" << pattern << "/" << flags_text(flags) << " checker " << checker
                          << " engine " << engine;
        }
    }
}

// Random pattern text from fragments that reach the corners of the grammar:
// escapes of every kind, group openers, quantifiers, class and class-set
// syntax. Each pattern is tried under the flag sets that change the grammar.
TEST(RegexSyntaxParity, GeneratedPatterns) {
    static const char* const kFragments[] = {
        "a",
        "b",
        "k",
        "(",
        ")",
        "(?:",
        "(?<a>",
        "(?<b>",
        "(?=",
        "(?!",
        "(?<=",
        "(?<!",
        "(?i:",
        "(?-i:",
        "(?i",
        "(?<",
        "|",
        "*",
        "+",
        "?",
        "{1}",
        "{1,2}",
        "{2,1}",
        "{,2}",
        "{",
        "}",
        "[",
        "]",
        "[^",
        "-",
        "--",
        "&&",
        "&",
        "!!",
        "!",
        "#",
        "\\",
        "\\d",
        "\\W",
        "\\b",
        "\\B",
        "\\1",
        "\\2",
        "\\01",
        "\\8",
        "\\0",
        "\\k<a>",
        "\\k<c>",
        "\\k",
        "\\p{L}",
        "\\P{Lu}",
        "\\p{RGI_Emoji}",
        "\\P{RGI_Emoji}",
        "\\p{sc=Hrkt}",
        "\\p{Basic_Emoji}",
        "\\p{ASCII=Y}",
        "\\q{",
        "\\q{ab|c}",
        "\\q{}",
        "\\q{a}",
        "\\c",
        "\\cJ",
        "\\c1",
        "\\c_",
        "\\c*",
        "\\x4",
        "\\x41",
        "\\u{41}",
        "\\u{110000}",
        "\\u0041",
        "\\uD83D",
        "\\uDE00",
        "\\-",
        "\\!",
        "\\/",
        "\\a",
        "\\_",
        "\\]",
        "\\[",
        "\\{",
        "^",
        "$",
        ".",
        "/",
        ":",
        "=",
        "<",
        ">",
        "\xC3\xA9",
        "\xF0\x9F\x98\x80",
        "0",
        "9",
        "_",
        "\\q",
    };
    constexpr size_t kCount = sizeof kFragments / sizeof kFragments[0];
    // A fixed seed repeats the same patterns on each run. Adding or moving a fragment, or drawing
    // one more number, changes the patterns that follow.
    std::mt19937 rng(20261227);
    int accepted = 0;
    int split = 0;
    // Stops soon after 20 splits to keep the output readable. The bound is checked between
    // patterns, and one pattern can add 4, so split may end as high as 23.
    for (int round = 0; round < 30000 && split < 20; ++round) {
        std::string pattern;
        const uint32_t length = 1 + rng() % 7;
        for (uint32_t k = 0; k < length; ++k) pattern += kFragments[rng() % kCount];
        check_generated(pattern, accepted, split);
    }
    // The fragments are chosen so that a fair share of the patterns is valid.
    EXPECT_GT(accepted, 10000);
}

// Patterns built by nesting: groups of every opener, alternatives,
// quantifiers and classes whose contents (class sets and string
// disjunctions included) are drawn from their own fragments, then now and
// then cut or spliced, so that deep structures meet their syntax errors.
struct ShapedPatterns {
    // Held by reference: drawing here advances the caller's generator, which must outlive this
    // object.
    std::mt19937& rng;

    // A number from 0 to n - 1; n must not be 0. Used as a condition it is false once in n draws
    // on average, so pick(8) fails about one time in eight.
    uint32_t pick(uint32_t n) { return rng() % n; }
    template <size_t N>
    const char* one_of(const char* const (&list)[N]) {
        return list[pick(N)];
    }

    // Joins 0 to 3 parts: "a", "|", "b" give \q{a|b}, and no parts give \q{}. The closing brace is
    // left off about one time in eight, and a "}" among the parts closes early, leaving the rest
    // as class text.
    std::string string_disjunction() {
        static const char* const kParts[] = {"a",        "b",   "",    "|",  "]",   "[",
                                             "\\]",      "(",   "-",   "!!", "&&",  "\\u{61}",
                                             "\xC3\xA9", "\\|", "\\q", "}",  "\\-", "{"};
        std::string s = "\\q{";
        const uint32_t n = pick(4);
        for (uint32_t k = 0; k < n; ++k) s += one_of(kParts);
        return s + (pick(8) ? "}" : "");
    }

    // Returns the text between the brackets, which the caller adds; it may be empty.
    std::string class_body(int depth) {
        static const char* const kItems[] = {"a",
                                             "b",
                                             "a-z",
                                             "z-a",
                                             "-",
                                             "&&",
                                             "--",
                                             "\\p{RGI_Emoji}",
                                             "\\P{Ll}",
                                             "\\w",
                                             "\\d-z",
                                             "\\cJ",
                                             "\\c1",
                                             "\\c_",
                                             "\\x41",
                                             "\\b",
                                             "\\B",
                                             "!",
                                             "!!",
                                             "&",
                                             "(",
                                             "^",
                                             "\\-",
                                             "\\cJ-\\r",
                                             "\\cA-\\x05",
                                             "\\u{1F600}",
                                             "\\p{Basic_Emoji}"};
        std::string s;
        const uint32_t n = pick(4);
        for (uint32_t k = 0; k < n; ++k) {
            // Kinds 3 and 4 open a nested class, and from depth 3 on they are no longer drawn,
            // which ends the recursion. With the bracket around depth 0, at most four classes
            // nest.
            const uint32_t kind = depth > 2 ? pick(2) : pick(5);
            if (kind == 0) {
                s += one_of(kItems);
            } else if (kind == 1 || kind == 2) {
                s += kind == 1 ? string_disjunction() : std::string(one_of(kItems));
            } else {
                // Without v a nested "[" is a plain character and the first "]" ends the class, so
                // the same text is read in quite different ways under the flag sets.
                s += std::string(pick(2) ? "[" : "[^") + class_body(depth + 1) +
                     (pick(8) ? "]" : "");
            }
        }
        return s;
    }

    // Depth counts calls, not groups: alternatives, quantifiers and sequences use it up as well.
    std::string pattern(int depth) {
        static const char* const kOpeners[] = {"",    "?:",  "?<a>", "?<b>",   "?=", "?!",   "?<=",
                                               "?<!", "?i:", "?-i:", "?<a>x|", "?<", "?i-i:"};
        static const char* const kAtoms[] = {
            "a",   "b",       "\\1", "\\2",    "\\01", "\\k<a>",      "\\k<b>", ".",
            "^",   "$",       "\\b", "\\p{L}", "\\c1", "\\cJ",        "\\0",    "\\8",
            "\\q", "\\u{41}", "{",   "}",      "]",    "\\p{sc=Hrkt}"};
        static const char* const kQuantifiers[] = {"*",     "+",  "?", "{1,2}",
                                                   "{2,1}", "*?", "{", "{1}?"};
        // From depth 4 on only an atom or a class is drawn, so the recursion ends. Two calls per
        // level over four levels give at most 16 such leaves.
        switch (depth > 3 ? pick(2) : pick(6)) {
            case 0:
                return one_of(kAtoms);
            case 1:
                return std::string(pick(2) ? "[" : "[^") + class_body(0) + "]";
            case 2:
                return "(" + std::string(one_of(kOpeners)) + pattern(depth + 1) +
                       (pick(10) ? ")" : "");
            case 3:
                return pattern(depth + 1) + "|" + pattern(depth + 1);
            // No group is added around the operand, so the quantifier binds to its last term:
            // "a|b" with "*" becomes a|b*, and "a*" becomes the invalid a**.
            case 4:
                return pattern(depth + 1) + one_of(kQuantifiers);
            default:
                return pattern(depth + 1) + pattern(depth + 1);
        }
    }

    std::string next() {
        std::string p = pattern(0);
        // About one pattern in four is damaged. The test for empty text comes first because
        // pick(0) would divide by zero.
        if (!p.empty() && pick(4) == 0) {
            // Cut it short, or drop one character; never inside a UTF-8 sequence,
            // as pattern text is always well formed.
            const size_t at = pick(static_cast<uint32_t>(p.size()));
            // A byte below 0x80 is a whole character, so cutting before it or erasing it splits no
            // sequence; on any other byte the pattern stays as it is. The cast matters where char
            // is signed, since 0xC3 would be negative there and pass as ASCII.
            if (static_cast<unsigned char>(p[at]) < 0x80)
                p = pick(2) ? p.substr(0, at) : p.erase(at, 1);
        }
        return p;
    }
};

TEST(RegexSyntaxParity, ShapedPatterns) {
    std::mt19937 rng(20261228);
    ShapedPatterns gen{rng};
    int accepted = 0;
    int split = 0;
    for (int round = 0; round < 20000 && split < 20; ++round) {
        const std::string pattern = gen.next();
        check_generated(pattern, accepted, split);
    }
    // Guards against a run that proves little: if both sides refused everything, no split would
    // show. 20000 patterns under four flag sets give 80000 verdicts, of which more than one in
    // eight must accept.
    EXPECT_GT(accepted, 10000);
}

}  // namespace
}  // namespace korva::regex_engine
