#include "korva/regex_engine/backtracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;

RegexFlags flags_of(const std::string& letters) {
    RegexFlags f;
    for (char c : letters) {
        if (c == 'i') f.icase = true;
        if (c == 'm') f.multiline = true;
        if (c == 's') f.dot_all = true;
        if (c == 'u') f.unicode = true;
    }
    return f;
}

const auto star = std::nullopt;  // an unbounded maximum

struct MatchCase {
    const char* pattern;  // the pattern the tree stands for
    std::function<RegexNode()> tree;
    std::u16string subject;
    const char* flags;
    const char* expected;
};

void run_cases(const std::vector<MatchCase>& cases) {
    for (const MatchCase& c : cases) {
        auto program = compile_tree(c.tree(), flags_of(c.flags));
        EXPECT_EQ(render(exec(program, c.subject)), c.expected)
            << "/" << c.pattern << "/" << c.flags;
    }
}

TEST(Backtracker, LoopsAndAlternatives) {
    run_cases({
        {"", [] { return empty(); }, u"abc", "", "[0,0)"},
        {"a|ab", [] { return alt(ch('a'), text("ab")); }, u"ab", "", "[0,1)"},
        {"a*ab", [] { return seq_of(loop1(ch('a'), 0, star), text("ab")); }, u"aaab", "", "[0,4)"},
        {"a*?b", [] { return seq_of(loop1(ch('a'), 0, star, false), ch('b')); }, u"aaab", "",
         "[0,4)"},
        {"a+?", [] { return loop1(ch('a'), 1, star, false); }, u"aaa", "", "[0,1)"},
        {"a{2,3}", [] { return loop1(ch('a'), 2, 3); }, u"aaaa", "", "[0,3)"},
        {"a{3}", [] { return loop1(ch('a'), 3, 3); }, u"aab", "", "none"},
        {"(?:ab){2,3}", [] { return loop(text("ab"), 2, 3); }, u"abababab", "", "[0,6)"},
        {"(?:ab){2,}?", [] { return loop(text("ab"), 2, star, false); }, u"abababab", "", "[0,4)"},
        {"(?:ab)*?c", [] { return seq_of(loop(text("ab"), 0, star, false), ch('c')); }, u"xababc",
         "", "[1,6)"},
        {"(?:a|b)*c", [] { return seq_of(loop(alt(ch('a'), ch('b')), 0, star), ch('c')); },
         u"abbac", "", "[0,5)"},
        {"(?:a{0})b", [] { return seq_of(loop(ch('a'), 0, 0), ch('b')); }, u"ab", "", "[1,2)"},
        {"a{0}b", [] { return seq_of(loop1(ch('a'), 0, 0), ch('b')); }, u"ab", "", "[1,2)"},
        {"a{0,2}?b", [] { return seq_of(loop1(ch('a'), 0, 2, false), ch('b')); }, u"aaab", "",
         "[1,4)"},
        // The empty iteration beyond the minimum fails instead of looping.
        {"(a*)*",
         [] {
             return loop(group(0, loop1(ch('a'), 0, star)), 0, star, true, {0, 1});
         },
         u"b", "", "[0,0) 1=unset"},
        {"(a*)+",
         [] {
             return loop(group(0, loop1(ch('a'), 0, star)), 1, star, true, {0, 1});
         },
         u"b", "", "[0,0) 1=[0,0)"},
        {"(?:a|)*?b", [] { return seq_of(loop(alt(ch('a'), empty()), 0, star, false), ch('b')); },
         u"aab", "", "[0,3)"},
        // Backtracking into an earlier instance of an inner loop finds its count
        // as it was, although a later instance started counting again.
        {"(?:(?:.+){1,2}){3,5}", [] { return loop(loop(loop1(any(), 1, star), 1, 2), 3, 5); },
         u"abcd", "", "[0,4)"},
        {"(?:(?:.+){1,2}){3,5}?",
         [] { return loop(loop(loop1(any(), 1, star), 1, 2), 3, 5, false); }, u"abcd", "", "[0,4)"},
        {"(?:(?:a|b)+){2}c",
         [] { return seq_of(loop(loop(alt(ch('a'), ch('b')), 1, star), 2, 2), ch('c')); }, u"abc",
         "", "[0,3)"},
        // Groups inside a loop are reset at every iteration.
        {"(?:(a)|b)+",
         [] {
             return loop(alt(group(0, ch('a')), ch('b')), 1, star, true, {0, 1});
         },
         u"ab", "", "[0,2) 1=unset"},
        {"(a|b)*",
         [] {
             return loop(group(0, alt(ch('a'), ch('b'))), 0, star, true, {0, 1});
         },
         u"abab", "", "[0,4) 1=[3,4)"},
        // An iteration that fails gives back the groups its resets cleared.
        {"(?:(a)|b)*d",
         [] {
             return seq_of(loop(alt(group(0, ch('a')), ch('b')), 0, star, true, {0, 1}), ch('d'));
         },
         u"ad", "", "[0,2) 1=[0,1)"},
        {"(?:(a)(b)|c)*d",
         [] {
             return seq_of(loop(alt(seq_of(group(0, ch('a')), group(1, ch('b'))), ch('c')), 0, star,
                                true, {0, 2}),
                           ch('d'));
         },
         u"abcd", "", "[0,4) 1=unset 2=unset"},
        {"(?:(a)(b)|c)*d after one iteration",
         [] {
             return seq_of(loop(alt(seq_of(group(0, ch('a')), group(1, ch('b'))), ch('c')), 0, star,
                                true, {0, 2}),
                           ch('d'));
         },
         u"abd", "", "[0,3) 1=[0,1) 2=[1,2)"},
    });
}

TEST(Backtracker, CharacterTests) {
    run_cases({
        {"[a-c]+",
         [] {
             return loop1(bracket({{'a', 'c'}}), 1, star);
         },
         u"xxbcad", "", "[2,5)"},
        {"[^a-c]",
         [] {
             return bracket({{'a', 'c'}}, true);
         },
         u"abz", "", "[2,3)"},
        {"[\\u0100-\\u0200]",
         [] {
             return bracket({{0x100, 0x200}});
         },
         u"a\u0150", "", "[1,2)"},
        {"[^]", [] { return bracket({}, true); }, u"\n", "", "[0,1)"},
        {".", [] { return dot(); }, u"\n\r\u2028\u2029x", "", "[4,5)"},
        {"[\\s\\S] as MatchAny", [] { return any(); }, u"\u2028", "", "[0,1)"},
        {".+", [] { return loop1(dot(), 1, star); }, u"ab\ncd", "", "[0,2)"},
        {"[xyz]*",
         [] {
             return loop1(charset({'x', 'y', 'z'}), 0, star);
         },
         u"zyxa", "", "[0,3)"},
        {"^b", [] { return seq_of(bol(), ch('b')); }, u"a\nb", "", "none"},
        {"^b/m", [] { return seq_of(bol(true), ch('b')); }, u"a\nb", "m", "[2,3)"},
        {"^b/m after U+2028", [] { return seq_of(bol(true), ch('b')); }, u"a\u2028b", "m", "[2,3)"},
        {"a$", [] { return seq_of(ch('a'), eol()); }, u"a\na", "", "[2,3)"},
        {"a$/m", [] { return seq_of(ch('a'), eol(true)); }, u"a\na", "m", "[0,1)"},
        {"\\bb", [] { return seq_of(word_boundary(), ch('b')); }, u"ab b", "", "[3,4)"},
        {"\\Bb", [] { return seq_of(word_boundary(true), ch('b')); }, u"ab b", "", "[1,2)"},
        {"a\\b (a then U+017F)", [] { return seq_of(ch('a'), word_boundary()); }, u"a\u017F", "",
         "[0,1)"},
        {"a\\b/iu (a then U+017F)", [] { return seq_of(ch('a'), word_boundary(false, true)); },
         u"a\u017F", "iu", "none"},
        {"\\u0161 in a byte-range subject", [] { return ch(0x161); }, u"a", "", "none"},
    });
}

TEST(Backtracker, CapturesAndBackReferences) {
    run_cases({
        {"(a)(b)?",
         [] {
             return seq_of(group(0, ch('a')), loop(group(1, ch('b')), 0, 1, true, {1, 2}));
         },
         u"ac", "", "[0,1) 1=[0,1) 2=unset"},
        {"\\1(a)", [] { return seq_of(backref(1), group(0, ch('a'))); }, u"aa", "",
         "[0,1) 1=[0,1)"},
        {"(a)\\1", [] { return seq_of(group(0, ch('a')), backref(1)); }, u"aba aa", "",
         "[4,6) 1=[4,5)"},
        {"(aa)\\1", [] { return seq_of(group(0, text("aa")), backref(1)); }, u"aaa", "", "none"},
        {"(a)\\1/i", [] { return seq_of(group(0, ch('a')), backref(1, true)); }, u"aA", "i",
         "[0,2) 1=[0,1)"},
        {"(a)\\1/iu", [] { return seq_of(group(0, ch('a')), backref(1, true)); }, u"aA", "iu",
         "[0,2) 1=[0,1)"},
        {"(k)\\1/iu", [] { return seq_of(group(0, ch('k')), backref(1, true)); }, u"k\u212A", "iu",
         "[0,2) 1=[0,1)"},
        {"(k)\\1/i", [] { return seq_of(group(0, ch('k')), backref(1, true)); }, u"k\u212A", "i",
         "none"},
        {"(\\u017F)\\1/i", [] { return seq_of(group(0, ch(0x17F)), backref(1, true)); }, u"\u017Fs",
         "i", "none"},
        {"(\\u017F)\\1/iu", [] { return seq_of(group(0, ch(0x17F)), backref(1, true)); },
         u"\u017Fs", "iu", "[0,2) 1=[0,1)"},
        {"(\\u1F80)\\1/i", [] { return seq_of(group(0, ch(0x1F80)), backref(1, true)); },
         u"\u1F80\u1F88", "i", "none"},
        {"(\\u00E9)\\1/i", [] { return seq_of(group(0, ch(0xE9)), backref(1, true)); },
         u"\u00E9\u00C9", "i", "[0,2) 1=[0,1)"},
        // Without the Unicode flag U+1F80 keeps itself: its full uppercase is two characters.
        {"\\u1F80/i", [] { return strings({{0x1F80}}, true); }, u"\u1F88", "i", "none"},
        {"\\u1F88/i", [] { return strings({{0x1F88}}, true); }, u"\u1F80", "i", "none"},
        {"\\u1F80/iu", [] { return strings({{0x1F80}}, true); }, u"\u1F88", "iu", "[0,1)"},
        {"\\u00E9/i", [] { return strings({{0xE9}}, true); }, u"\u00C9", "i", "[0,1)"},
        {"s/i", [] { return strings({{'s'}}, true); }, u"\u017F", "i", "none"},
        {"s/iu", [] { return strings({{'s'}}, true); }, u"\u017F", "iu", "[0,1)"},
        // Inside its own group a back-reference sees no capture, also after an
        // earlier alternative closed the group and failed further on.
        {"(a|\\1b)c",
         [] { return seq_of(group(0, alt(ch('a'), seq_of(backref(1), ch('b')))), ch('c')); },
         u"abc", "", "[1,3) 1=[1,2)"},
        {"(?<=(a|\\1b)c)d/backwards",
         [] {
             return seq_of(
                 look(seq_of(ch('c'), group(0, alt(ch('a'), seq_of(ch('b'), backref(1))))), true,
                      false, 0, 1),
                 ch('d'));
         },
         u"abcd", "", "[3,4) 1=[1,2)"},
        // A failed attempt at one position leaves no group set for the next.
        {"(?:(a)x|)\\1b",
         [] {
             return seq_of(alt(seq_of(group(0, ch('a')), ch('x')), empty()), backref(1), ch('b'));
         },
         u"ab", "", "[1,2) 1=unset"},
    });
}

TEST(Backtracker, Lookarounds) {
    run_cases({
        {"(?=(a))a", [] { return seq_of(look(group(0, ch('a')), false, false, 0, 1), ch('a')); },
         u"a", "", "[0,1) 1=[0,1)"},
        {"(?!(a))b", [] { return seq_of(look(group(0, ch('a')), false, true, 0, 1), ch('b')); },
         u"b", "", "[0,1) 1=unset"},
        // Unwinding past a positive lookahead clears what it captured.
        {"(?:(?=(a))ax|a)",
         [] {
             return alt(seq_of(look(group(0, ch('a')), false, false, 0, 1), ch('a'), ch('x')),
                        ch('a'));
         },
         u"ay", "", "[0,1) 1=unset"},
        // The lookahead does not backtrack into its body: (a+) keeps all three.
        {"(?=(a+))a*b\\1",
         [] {
             return seq_of(look(group(0, loop1(ch('a'), 1, star)), false, false, 0, 1),
                           loop1(ch('a'), 0, star), ch('b'), backref(1));
         },
         u"baaabac", "", "[3,6) 1=[3,4)"},
        // Lookbehind contents arrive reversed: (a)b becomes b, (a).
        {"(?<=(a)b)c",
         [] {
             return seq_of(look(seq_of(ch('b'), group(0, ch('a'))), true, false, 0, 1), ch('c'));
         },
         u"abc", "", "[2,3) 1=[0,1)"},
        {"(?<!a)b", [] { return seq_of(look(ch('a'), true, true), ch('b')); }, u"abcb", "",
         "[3,4)"},
        {"(?<=\\1(a))b",
         [] {
             return seq_of(look(seq_of(group(0, ch('a')), backref(1)), true, false, 0, 1), ch('b'));
         },
         u"aab", "", "[2,3) 1=[1,2)"},
        {"(?<=(?=ab)a)b hmm: lookahead inside lookbehind",
         [] { return seq_of(look(seq_of(ch('a'), look(text("ab"), false)), true), ch('b')); },
         u"ab", "", "[1,2)"},
        {"(?<=a+)b greedy backwards",
         [] { return seq_of(look(loop1(ch('a'), 1, star), true), ch('b')); }, u"aab", "", "[2,3)"},
        {"(?<=(a+))b",
         [] { return seq_of(look(group(0, loop1(ch('a'), 1, star)), true, false, 0, 1), ch('b')); },
         u"xaab", "", "[3,4) 1=[1,3)"},
        {"(?<=(a+?))b",
         [] {
             return seq_of(look(group(0, loop1(ch('a'), 1, star, false)), true, false, 0, 1),
                           ch('b'));
         },
         u"xaab", "", "[3,4) 1=[2,3)"},
        {"(?<=(?:ab)+)c",
         [] { return seq_of(look(loop(seq_of(ch('b'), ch('a')), 1, star), true), ch('c')); },
         u"ababc", "", "[4,5)"},
        // Right to left: the back-reference runs before its group has captured.
        {"(?<=(a)\\1)b",
         [] {
             return seq_of(look(seq_of(backref(1), group(0, ch('a'))), true, false, 0, 1), ch('b'));
         },
         u"Aab", "", "[2,3) 1=[1,2)"},
        {"(?<=\\1(a))b/i",
         [] {
             return seq_of(look(seq_of(group(0, ch('a')), backref(1, true)), true, false, 0, 1),
                           ch('b'));
         },
         u"Aab", "i", "[2,3) 1=[1,2)"},
        {"(?<=\\1(a))b",
         [] {
             return seq_of(look(seq_of(group(0, ch('a')), backref(1, false)), true, false, 0, 1),
                           ch('b'));
         },
         u"Aab", "", "none"},
    });
}

TEST(Backtracker, SurrogatePairsByCodePoint) {
    const std::u16string pair = u"\U0001F600";
    const std::u16string two = pair + pair;
    run_cases({
        {".", [] { return dot(); }, pair, "u", "[0,2)"},
        {".", [] { return dot(); }, pair, "", "[0,1)"},
        {"^.$", [] { return seq_of(bol(), dot(), eol()); }, pair, "", "none"},
        {"^.$", [] { return seq_of(bol(), dot(), eol()); }, pair, "u", "[0,2)"},
        {". on a trail before a lead", [] { return dot(); }, u"\xDE00\xD83D", "u", "[0,1)"},
        // The greedy loop gives back the whole pair, not one unit.
        {"(.*)(.)", [] { return seq_of(group(0, loop1(dot(), 0, star)), group(1, dot())); }, two,
         "u", "[0,4) 1=[0,2) 2=[2,4)"},
        {"(.*)(.)", [] { return seq_of(group(0, loop1(dot(), 0, star)), group(1, dot())); }, two,
         "", "[0,4) 1=[0,3) 2=[3,4)"},
        {"(.*?)(.)$",
         [] { return seq_of(group(0, loop1(dot(), 0, star, false)), group(1, dot()), eol()); }, two,
         "u", "[0,4) 1=[0,2) 2=[2,4)"},
        {"[^a]*?$ (MatchAny loop)", [] { return seq_of(loop1(any(), 0, star, false), eol()); }, two,
         "u", "[0,4)"},
        // A start inside a pair is never tried.
        {"\\uDE00", [] { return ch(0xDE00); }, pair, "u", "none"},
        {"\\uDE00", [] { return ch(0xDE00); }, pair, "", "[1,2)"},
        {"\\u{1F600}", [] { return ch(0x1F600); }, u"x" + pair, "u", "[1,3)"},
        {"(?<=\\u{1F600})x", [] { return seq_of(look(ch(0x1F600), true), ch('x')); }, pair + u"x",
         "u", "[2,3)"},
        {"(?<=.)x", [] { return seq_of(look(seq_of(dot(), bol()), true), ch('x')); }, pair + u"x",
         "u", "[2,3)"},
        {"(?<=.)x", [] { return seq_of(look(seq_of(dot(), bol()), true), ch('x')); }, pair + u"x",
         "", "none"},
        {"(.)\\1/u", [] { return seq_of(group(0, dot()), backref(1)); }, two, "u", "[0,4) 1=[0,2)"},
        {"(.)\\1/iu", [] { return seq_of(group(0, dot()), backref(1, true)); },
         u"\U00010400\U00010428", "iu", "[0,4) 1=[0,2)"},
        {"[\\u{1F600}]+",
         [] {
             return loop1(bracket({{0x1F600, 0x1F600}}), 1, star);
         },
         two, "u", "[0,4)"},
    });
}

// A pattern run over a subject of 16-bit units, and its rendered result.
struct SubjectCase {
    const char* pattern;
    std::u16string subject;
    const char* expected;
};
void expect_subject_cases(std::initializer_list<SubjectCase> cases) {
    for (const SubjectCase& c : cases) {
        auto program = compile_pattern(c.pattern, 0);
        ASSERT_TRUE(program) << c.pattern;
        EXPECT_EQ(render(exec(program, c.subject)), c.expected) << c.pattern;
    }
}

// Single-character loops on subjects of one unit a character, read forward
// and (in lookbehinds) backward: the bounds, the end of the subject, a unit
// the loop refuses before its minimum, and giving back.
TEST(Backtracker, SingleCharacterLoopsOverUnits) {
    expect_subject_cases({
        {"a{2,4}", u"aaaaa", "[0,4)"},
        {"a{3,}", u"aa", "none"},
        {"^a{2,}", u"aba", "none"},
        {"a{2,3}?b", u"aaab", "[0,4)"},
        {"[a-c]{2,}c", u"abcab", "[0,3)"},
        {"\\d{1,3}", u"12345", "[0,3)"},
        {"x[^\\n]{0,2}$", u"xy", "[0,2)"},
        {"(?<=a{2,3})b", u"aaab", "[3,4)"},
        {"(?<=a{2,3})b", u"ab", "none"},
        {"(?<=^x[a-c]{2})d", u"xabd", "[3,4)"},
        {"(?<=^x[a-c]{2})d", u"xad", "none"},
        {"(?<=(a{2,}))b", u"aaab", "[3,4) 1=[0,3)"},
        {"(?<=(a{2,}?))b", u"aaab", "[3,4) 1=[1,3)"},
        {"(?<=(a*))b", u"aab", "[2,3) 1=[0,2)"},
        {"(?<=([ab]+))c", u"xabc", "[3,4) 1=[1,3)"},
        {"(?<=(\u00e9*?))x", u"\u00e9\u00e9x", "[2,3) 1=[2,2)"},
        {"[^a]{2}", u"\u00e9\u2030a", "[0,2)"},
        {"\u00e9{2,}x", u"\u00e9\u00e9\u00e9x", "[0,4)"},
        {"(?<=\u00e9{2})x", u"a\u00e9\u00e9x", "[3,4)"},
        {"(?<=\u00e9{2})x", u"a\u00e9x", "none"},
    });
}

// Lookarounds nested in lookarounds, inside loops whose earlier iterations
// captured: each level that fails puts back the groups it and the levels
// inside it set, the values from before it and not those of another level.
TEST(Backtracker, NestedLookaroundsPutTheirGroupsBack) {
    expect_subject_cases({
        {"^(?:(\\w)(?=(\\w)(?!(\\w)\\3)))+", u"abcdd", "[0,1) 1=[0,1) 2=[1,2) 3=unset"},
        {"(?=(a)(?=(b)(?!(c))))\\w+", u"abc xabd", "[5,8) 1=[5,6) 2=[6,7) 3=unset"},
        {"(?:(?=(\\w)(?!(\\w)\\2)(\\w))\\w)+", u"aabbc", "[0,1) 1=[0,1) 2=unset 3=[1,2)"},
        {"(?<=(?=(a)(?!(a)))(\\w))b", u"aab", "[2,3) 1=[1,2) 2=unset 3=[1,2)"},
        {"(?:(\\w)(?=(\\w)(?=(\\w)(?!\\3\\3))))+", u"abcdeef", "[0,5) 1=[4,5) 2=[5,6) 3=[6,7)"},
    });
}

TEST(Backtracker, StartPositions) {
    auto program = compile_tree(ch('b'));
    EXPECT_EQ(render(exec(program, u"abab", 2)), "[3,4)");
    EXPECT_EQ(render(exec(program, u"abab", 2, true)), "none");
    EXPECT_EQ(render(exec(program, u"abab", 5)), "none");
    auto empty_pattern = compile_tree(empty());
    EXPECT_EQ(render(exec(empty_pattern, u"ab", 2)), "[2,2)");
    // A unicode start index on a trail surrogate moves back to its lead.
    auto dot_u = compile_tree(dot(), flags_of("u"));
    EXPECT_EQ(render(exec(dot_u, u"x\U0001F600", 2)), "[1,3)");
}

TEST(Backtracker, ReusedAcrossStartPositionsWithoutReset) {
    auto program =
        compile_tree(seq_of(loop(group(0, alt(ch('a'), ch('c'))), 1, star, true, {0, 1}), ch('b')));
    Backtracker bt(program, StepBudget{});
    const std::string subject = "aacxab";
    const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()), 6, false};
    for (uint32_t pos = 0; pos < 4; ++pos) {
        EXPECT_FALSE(bt.run_bytes(in, 0, pos).matched) << pos;
        EXPECT_EQ(bt.stack_size(), 1u);
    }
    RunResult r = bt.run_bytes(in, 0, 4);
    ASSERT_TRUE(r.matched);
    EXPECT_EQ(bt.stack_size(), 1u);
    RegexMatch m = bt.build_match(4, r.end);
    EXPECT_EQ(m.captures, (std::vector<RegexCapture>{{1, 4, 5}}));
    // build_match leaves the groups cleared for the next execution.
    RegexMatch again = bt.build_match(0, 0);
    EXPECT_EQ(again.captures, (std::vector<RegexCapture>{{0, 0, 0}}));
}

// A matcher kept between executions and reset for each gives what a new
// one gives, whatever the previous execution left behind: groups set by a
// match that no one read, loop counts of a finished match, a stack cut
// short by the budget, nested lookaround stacks, a stack grown past what
// a reset keeps.
TEST(Backtracker, ResetMatcherAgreesWithANewOne) {
    struct Run {
        const char* pattern;
        std::u16string subject;
        uint64_t steps;  // 0: the default budget
    };
    const std::u16string many_ab = [] {
        std::u16string s;
        for (int i = 0; i < 6000; ++i) s += u"ab";
        return s;
    }();
    const std::vector<Run> runs = {
        {"(a)|(b)", u"b", 0},
        {"(a)|(b)", u"a", 0},
        {"(?:ab){2}", u"abab", 0},
        {"(?:ab){2}", u"xabab", 0},
        {"x(?:a(b)?){2,3}y", u"xaabay", 0},
        {"(a)(b)?(a+)+c", u"ab" + std::u16string(30, u'a') + u"bc", 2000},
        {"(x)(y)?", u"x", 0},
        {"(?=(a+))a*b\\1", u"aaab", 0},
        {"(?<=(a)b)c", u"abc", 0},
        {"(?:(a)|b)*c", many_ab, 0},
        {"(?:(a)|b)*", many_ab + u"c", 0},
        {"((a)|b)+", u"ab", 0},
        {"(b)", u"\u00e9b", 0},
        {"(.)(.)", u"\U0001F600x", 0},
    };
    Backtracker kept(compile_pattern("q", 0), StepBudget{});
    for (const Run& run : runs) {
        auto program = compile_pattern(run.pattern, 0);
        ASSERT_TRUE(program) << run.pattern;
        StepBudget budget;
        if (run.steps != 0) {
            budget.chunk = run.steps;
            budget.reserve = 0;
        }
        const std::string fresh = render(exec(program, run.subject, 0, false, budget));
        EXPECT_EQ(render(exec(program, run.subject, 0, false, budget, StepScope::Search, &kept)),
                  fresh)
            << run.pattern;
        EXPECT_EQ(kept.stack_size(), 1u) << run.pattern;
    }
}

// A first search on a kept matcher whose captures stay unread, under a
// budget of `steps` (0: the default one).
void search_leaving_records(Backtracker& kept, const std::string& subject, uint64_t steps) {
    StepBudget budget;
    if (steps != 0) {
        budget.chunk = steps;
        budget.reserve = 0;
    }
    kept.restart(budget);
    const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()),
                       static_cast<uint32_t>(subject.size()), false};
    regex_search_bytes(kept, in, 0, false);
}

// A matcher restarted for the same program gives what a new one gives after
// any first search: one that matched and whose captures no one read, one
// stopped by the budget inside a group, one whose lookaround body matched
// and left its loop records behind, one that failed.
TEST(Backtracker, RestartedMatcherAgreesWithANewOne) {
    const struct {
        const char* pattern;
        std::string first;
        uint64_t first_steps;  // 0: the default budget
        std::u16string second;
    } runs[] = {
        {"(a)|b", "a", 0, u"b"},
        {"(?:(a)|b)x*c", "a" + std::string(40, 'x') + "dc", 10, u"bc"},
        {"(?:(a)|b)(?:x|y)*c", "a" + std::string(40, 'x') + "dc", 10, u"bc"},
        {"(?=((?:ab)+))\\1c", "ababd", 0, u"abc"},
        {"(?:(?=(a)+)a)+b|(c)", "aad", 0, u"c"},
        {"(a)(b)?c", "abd", 0, u"ac"},
    };
    for (const auto& run : runs) {
        auto program = compile_pattern(run.pattern, 0);
        ASSERT_TRUE(program) << run.pattern;
        Backtracker kept(program, StepBudget{});
        search_leaving_records(kept, run.first, run.first_steps);
        EXPECT_EQ(render(exec(program, run.second, 0, false, {}, StepScope::Search, &kept)),
                  render(exec(program, run.second)))
            << run.pattern;
    }
}

// The same after a reset for another program: records left clean or
// dirty by the first program's search, at fewer, as many or more loops
// and groups than the second one has.
TEST(Backtracker, ResetForAnotherProgramAgreesWithANewOne) {
    const struct {
        const char* first_pattern;
        std::string first;
        uint64_t first_steps;  // 0: the default budget
        const char* second_pattern;
        std::u16string second;
    } runs[] = {
        {"(a)(b)(c)", "abc", 0, "(x)|(y)", u"y"},
        {"(a)(b)(c)", "abd", 0, "(x)|(y)", u"y"},
        {"(a)|b", "a", 0, "(?:(x)|(y))(z)?w", u"yw"},
        {"(a)|b", "c", 0, "(?:(x)|(y))(z)?w", u"yw"},
        {"(?:(a)|b)x*c", "a" + std::string(40, 'x') + "dc", 10, "(?:(x)|y)+(z)?$", u"yyz"},
        {"(?:(a)|b){2,}(c)", "abc", 0, "(?:(d)|e){2,}(f)?", u"eef"},
        {"(?=((?:ab)+))\\1c", "ababd", 0, "(q)?(r)?s", u"s"},
    };
    for (const auto& run : runs) {
        auto first = compile_pattern(run.first_pattern, 0);
        auto second = compile_pattern(run.second_pattern, 0);
        ASSERT_TRUE(first && second) << run.first_pattern << " " << run.second_pattern;
        Backtracker kept(first, StepBudget{});
        search_leaving_records(kept, run.first, run.first_steps);
        EXPECT_EQ(render(exec(second, run.second, 0, false, {}, StepScope::Search, &kept)),
                  render(exec(second, run.second)))
            << run.first_pattern << " then " << run.second_pattern;
    }
}

// A kept matcher goes from a program with many records, left dirty, through
// one with few to one with many again (or through programs of as many): the
// records the middle program never had must be as clean for the last one as
// for a new matcher. The middle program dies before the last reset, as a
// RegExp's may.
TEST(Backtracker, RecordsPastASmallerProgramStayClean) {
    const struct {
        const char* first_pattern;
        std::string first;
        uint64_t first_steps;  // 0: the default budget
        const char* middle_pattern;
        std::string middle;
        const char* last_pattern;
        std::u16string last;
    } chains[] = {
        {"(a)(b)(c)(d)", "abcd", 0, "(x)", "y", "(?:(a)|b)(c)?(d)?e", u"be"},
        {"(a)(b)(c)(d)", "abcd", 0, "x", "x", "(?:(a)|b)(c)?(d)?e", u"be"},
        // Programs of the same counts take the records as they are.
        {"(a)b", "ab", 0, "(c)d", "cd", "(e)|f", u"f"},
        {"(?:a|b){3}(?:c|d){2}", "abacd", 0, "x", "x", "(?:e|f){2}(?:g|h){2}", u"efgh"},
        {"(?:(a)|b)(?:x|y)*c", "a" + std::string(40, 'x') + "dc", 10, "(q)?", "",
         "(?:(r)|s)(?:t|u)*(v)?w", u"stuw"},
        {"(?=((?:ab)+))\\1c", "ababd", 0, "z", "zz", "(?:(?:a|b)(c)?){2,}(d)?", u"abd"},
    };
    for (const auto& chain : chains) {
        // Reset once, the matcher holds the first program no longer: every
        // reset after it is one a kept matcher of the agent takes.
        auto first = compile_pattern(chain.first_pattern, 0);
        Backtracker kept(first, StepBudget{});
        kept.reset(*first, StepBudget{});
        search_leaving_records(kept, chain.first, chain.first_steps);
        {
            auto middle = compile_pattern(chain.middle_pattern, 0);
            ASSERT_TRUE(middle) << chain.middle_pattern;
            kept.reset(*middle, StepBudget{});
            search_leaving_records(kept, chain.middle, 0);
        }
        auto last = compile_pattern(chain.last_pattern, 0);
        ASSERT_TRUE(last) << chain.last_pattern;
        EXPECT_EQ(render(exec(last, chain.last, 0, false, {}, StepScope::Search, &kept)),
                  render(exec(last, chain.last)))
            << chain.first_pattern << " then " << chain.middle_pattern << " then "
            << chain.last_pattern;
    }
}

// The steps a search takes do not depend on how the budget hands them out:
// charged in chunks of the default size, or one by one (which passes every
// step through the budget itself), through lookarounds, back-references and
// single-character loops, in matches, failures and stops alike.
TEST(Backtracker, StepsChargedDoNotDependOnTheChunks) {
    const struct {
        const char* pattern;
        std::u16string subject;
    } runs[] = {
        {"(?:(?=a*)a)*b", std::u16string(100, u'a') + u"cb"},
        {"(?:(?<=a*)a)*b", std::u16string(100, u'a') + u"cb"},
        {"(?:(?!b)a)+$", std::u16string(300, u'a')},
        {"(a{1,40})(?:x|\\1)*$", std::u16string(400, u'a') + u"y"},
        {"(?=(a+)+b)", std::u16string(18, u'a')},
        {"(\\w+)\\s\\1", u"ab ab"},
        {"(?<!x)a+?c", std::u16string(200, u'a') + u"éc"},
    };
    for (const auto& run : runs) {
        auto program = compile_pattern(run.pattern, 0);
        ASSERT_TRUE(program) << run.pattern;
        const ExecResult chunked = exec(program, run.subject);
        StepBudget single;
        single.chunk = 1;
        single.chunk_size = 1;
        single.reserve = kTotalSteps - 1;
        const ExecResult one_by_one = exec(program, run.subject, 0, false, single);
        EXPECT_EQ(chunked.steps_used, one_by_one.steps_used) << run.pattern;
        EXPECT_EQ(chunked.match.has_value(), one_by_one.match.has_value()) << run.pattern;
        EXPECT_GT(chunked.steps_used, run.subject.size()) << run.pattern;
        // With the budget a step short the same search stops.
        StepBudget short_by_one;
        short_by_one.chunk = chunked.steps_used - 1;
        short_by_one.reserve = 0;
        EXPECT_EQ(exec(program, run.subject, 0, false, short_by_one).status,
                  BudgetStatus::StepsExhausted)
            << run.pattern;
    }
}

// The match a kept matcher hands out reuses its storage: each one has the
// groups and names of its own program, never those of an earlier, larger one.
TEST(Backtracker, KeptMatchTakesEachProgramsGroupsAndNames) {
    const struct {
        const char* pattern;
        const char16_t* subject;
    } runs[] = {
        {"(?<x>a)(b)(?<y>c)?", u"ab"},
        {"(a)", u"a"},
        {"b", u"ab"},
        {"(?<z>b)", u"b"},
        {"(a)|(b)", u"b"},
        {"(?<x>a)(b)(?<y>c)?", u"abc"},
    };
    Backtracker kept(compile_pattern("q", 0), StepBudget{});
    for (const auto& run : runs) {
        auto program = compile_pattern(run.pattern, 0);
        ASSERT_TRUE(program) << run.pattern;
        const ExecResult fresh = exec(program, run.subject);
        const ExecResult reused =
            exec(program, run.subject, 0, false, StepBudget{}, StepScope::Search, &kept);
        ASSERT_TRUE(fresh.match && reused.match) << run.pattern;
        EXPECT_EQ(reused.match->captures, fresh.match->captures) << run.pattern;
        EXPECT_EQ(reused.match->group_names, fresh.match->group_names) << run.pattern;
        EXPECT_EQ(reused.match->captures.size(), program->group_count) << run.pattern;
    }
}

TEST(Backtracker, MatchCarriesGroupNames) {
    auto program = compile_tree(seq_of(group(0, ch('a')), group(1, ch('b'), "second")));
    auto r = exec(program, u"ab");
    ASSERT_TRUE(r.match);
    EXPECT_EQ(r.match->group_names, (std::vector<std::string>{"", "second"}));
}

TEST(BacktrackerDeathTest, BrokenProgramsStopTheProcess) {
    auto loop_over = [](Insn body) {
        auto p = std::make_shared<RegexProgram>();
        p->instructions = {insn::Loop1CharBody{0, 3, true}, std::move(body), insn::Goal{}};
        return std::shared_ptr<const RegexProgram>(p);
    };
    const uint8_t text[] = {'a'};
    EXPECT_DEATH(
        {
            Backtracker bt(loop_over(insn::Goal{}), StepBudget{});
            bt.run_bytes(ByteInput{text, 1, false}, 0, 0);
        },
        "internal error: entered unreachable code: Missing SCM: Goal");
    auto bad_again = std::make_shared<RegexProgram>();
    bad_again->instructions = {insn::LoopAgain{0}};
    EXPECT_DEATH(
        {
            Backtracker bt(bad_again, StepBudget{});
            bt.run_bytes(ByteInput{text, 1, false}, 0, 0);
        },
        "EnterLoop should always refer to loop field");
}

// A program with an index that leads outside it is refused when a matcher
// takes it, at construction or at a reset, before any run reads past it;
// so is one with a bracket past its table (a loop's body included, which
// only the loop reads).
TEST(BacktrackerDeathTest, ProgramsThatLeadOutsideThemselvesStopTheProcess) {
    LoopFields exit_past;
    exit_past.exit = 9;
    insn::Lookahead ahead{};
    ahead.continuation = 7;
    constexpr const char* kEmpty = "a program without instructions";
    constexpr const char* kOutside = "instruction index past the end of the program";
    constexpr const char* kBracket = "bracket index past the table";
    struct Case {
        std::vector<Insn> code;
        size_t brackets;
        const char* message;
    };
    const Case broken[] = {
        {{}, 0, kEmpty},
        {{insn::Char{'a'}}, 0, kOutside},
        {{insn::Jump{5}, insn::Goal{}}, 0, kOutside},
        {{insn::Alt{4}, insn::Goal{}}, 0, kOutside},
        {{insn::EnterLoop{exit_past}, insn::Char{'a'}, insn::LoopAgain{0}, insn::Goal{}},
         0,
         kOutside},
        {{insn::LoopAgain{3}, insn::Goal{}}, 0, kOutside},
        {{insn::Goal{}, insn::Loop1CharBody{0, 3, true}, insn::Char{'a'}}, 0, kOutside},
        {{ahead, insn::Goal{}, insn::Goal{}}, 0, kOutside},
        {{insn::Bracket{0}, insn::Goal{}}, 0, kBracket},
        {{insn::Bracket{0}, insn::Bracket{2}, insn::Goal{}}, 2, kBracket},
        {{insn::Loop1CharBody{0, 3, true}, insn::Bracket{1}, insn::Goal{}}, 1, kBracket},
    };
    auto good = std::make_shared<RegexProgram>();
    good->instructions = {insn::Char{'a'}, insn::Goal{}};
    for (size_t i = 0; i < std::size(broken); ++i) {
        auto p = std::make_shared<RegexProgram>();
        p->instructions = broken[i].code;
        p->bracket_table.resize(broken[i].brackets);
        const std::shared_ptr<const RegexProgram> program = p;
        const char* message = broken[i].message;
        EXPECT_DEATH({ Backtracker bt(program, StepBudget{}); }, message) << i;
        EXPECT_DEATH(
            {
                Backtracker bt(good, StepBudget{});
                bt.reset(*program, StepBudget{});
            },
            message)
            << i;
    }
}

}  // namespace
}  // namespace korva::regex_engine
