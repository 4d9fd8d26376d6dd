// The search entry: the start filter worked out from a program, and the walk
// over start positions that it narrows.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "korva/regex_engine/search.h"
#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;
using SearchKind = StartFilter::Kind;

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
        SearchKind kind;
        const char* first;  // printable ASCII admitted, then + when units from 256 on are
        bool at_start = false;
        bool at_end = false;
    } cases[] = {
        {"abc", 0, SearchKind::FirstUnit, "a"},
        {"a|bc|(d)", 0, SearchKind::FirstUnit, "abd"},
        {"k", kFlagIgnoreCase | kFlagUnicode, SearchKind::FirstUnit, "Kk+"},
        {"a*b", 0, SearchKind::FirstUnit, "ab"},
        {"(?:a|)*?c", 0, SearchKind::FirstUnit, "ac"},
        {"(?=x)y|\\bz", 0, SearchKind::FirstUnit, "yz"},
        {"(?<=a)b", 0, SearchKind::FirstUnit, "b"},
        {"[\\d.]+x", 0, SearchKind::FirstUnit, ".0123456789"},
        {"\\u{1F600}", kFlagUnicode, SearchKind::FirstUnit, "+"},
        {"a?", 0, SearchKind::Anywhere, ""},
        {"(a)|\\1", 0, SearchKind::Anywhere, ""},
        {"x$|", 0, SearchKind::Anywhere, ""},
        {"^a", 0, SearchKind::SubjectStart, ""},
        {"(^a)", kFlagMultiline, SearchKind::LineStart, ""},
        {"a^", kFlagMultiline, SearchKind::FirstUnit, "a"},
        // A way that meets an anchor before reading ends there.
        {"^\\s*|\\s*$", 0, SearchKind::FirstUnit, " +", true, true},
        {"a*$", 0, SearchKind::FirstUnit, "a", false, true},
        {"(?:^|b)a", 0, SearchKind::FirstUnit, "b", true, false},
        {"(?:^|b)a", kFlagMultiline, SearchKind::FirstUnit, "ab"},
        {"a|$", kFlagMultiline, SearchKind::FirstUnit, "a+", false, true},
        {"$^|\\b", 0, SearchKind::Anywhere, ""},
    };
    for (const Case& c : cases) {
        auto program = compile_pattern(c.pattern, c.flags);
        ASSERT_TRUE(program) << c.pattern;
        EXPECT_EQ(program->start_filter.kind, c.kind) << c.pattern;
        if (c.kind == SearchKind::FirstUnit) {
            EXPECT_EQ(admitted(program->start_filter), c.first) << c.pattern;
            EXPECT_EQ(program->start_filter.at_start, c.at_start) << c.pattern;
            EXPECT_EQ(program->start_filter.at_end, c.at_end) << c.pattern;
        }
    }
}

TEST(RegexSearch, LeadingRunsThatCanBeSkipped) {
    struct Case {
        const char* pattern;
        uint8_t flags;
        bool skip_runs;
    } cases[] = {
        {"[a-z]+@x", 0, true},  {"(\\w+)\\s+\\1", 0, true},
        {"a+b", 0, true},       {"a+b", kFlagIgnoreCase, true},
        {"\\w+\\w", 0, false},  {"\\w+", 0, false},
        {"a*b", 0, false},      {"a+?b", 0, false},
        {"\\b\\w+@", 0, false}, {"(?<=x)a+b", 0, false},
    };
    for (const Case& c : cases) {
        auto program = compile_pattern(c.pattern, c.flags);
        ASSERT_TRUE(program) << c.pattern;
        EXPECT_EQ(program->start_filter.skip_runs, c.skip_runs) << c.pattern;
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
        // Runs not followed by what comes after them are passed over whole.
        {"[a-z]+@", 0, u"abc def@", 0, "[4,8)"},
        {"[a-z]+@", 0, u"abc@", 0, "[0,4)"},
        {"[a-z]+@", 0, u"abc@", 1, "[1,4)"},
        {"[a-z]+@", 0, u"ab cd", 0, "none"},
        {"(\\w+)\\s+\\1", 0, u"x-ab ab", 0, "[2,7) 1=[2,4)"},
        {"(\\w+)\\s+\\1", 0, u"xab ab", 0, "[1,6) 1=[1,3)"},
        {"a+b", kFlagIgnoreCase, u"aaAc AAb", 0, "[5,8)"},
        // The scan to the next unit that can begin a match: one such unit,
        // a set of them, and units from 128 on in 16-bit subjects.
        {"c", 0, u"aaaaaaaaaaaaaaaaaaaaaaac", 0, "[23,24)"},
        {"c", 0, u"abcabc", 3, "[5,6)"},
        {"c", 0, u"abcab", 3, "none"},
        {"ca", 0, u"cbcbca", 0, "[4,6)"},
        {"[cd]x", 0, u"aacadx", 0, "[4,6)"},
        {"[cd]", 0, u"aaaa", 0, "none"},
        {"a", 0, u"\u0100\u00e1a", 0, "[2,3)"},
        {"\\u00e9", 0, u"ab\u00c9\u00e9", 0, "[3,4)"},
        {"\\u0080|\\u0100", 0, u"a\u00ff\u0100\u0080", 0, "[2,3)"},
        {"[^a]", 0, u"aa\u00e9", 1, "[2,3)"},
        // Anchors: 0 and the end are tried whatever unit lies there.
        {"^ *| *$", 0, u"ab", 0, "[0,0)"},
        {"^ *| *$", 0, u"ab", 1, "[2,2)"},
        {"^ *| *$", 0, u"a b ", 1, "[3,4)"},
        {"^ *| *$", 0, u"", 0, "[0,0)"},
        {"a*$", 0, u"baa", 0, "[1,3)"},
        {"a*$", 0, u"bab", 0, "[3,3)"},
        {"a*$", 0, u"bb", 0, "[2,2)"},
        {"a*$", 0, u"bb", 2, "[2,2)"},
        {"(?:^|b)a", 0, u"ab", 0, "[0,1)"},
        {"(?:^|b)a", 0, u"aba", 1, "[1,3)"},
        {"$", kFlagMultiline, u"a\nb", 0, "[1,1)"},
        {"x$|^", 0, u"\U0001F600", 0, "[0,0)"},
        {"x$|$", kFlagUnicode, u"\U0001F600", 0, "[2,2)"},
        {"(?:^|@)ab|ab$", 0, u"ab@ab", 1, "[2,5)"},
        {"(?:^|@)ab|ab$", 0, u"xab", 0, "[1,3)"},
    };
    for (const Case& c : cases) {
        auto program = compile_pattern(c.pattern, c.flags);
        ASSERT_TRUE(program) << c.pattern;
        EXPECT_EQ(render(exec(program, c.subject, c.start)), c.expected)
            << c.pattern << " from " << c.start;
    }
}

// The pass over units that cannot begin a match reads a byte subject in
// blocks: a unit that can is found at every offset inside a block and past
// the last whole one, from every start before it, and none is found where
// there is none.
TEST(RegexSearch, FirstUnitScanFindsEachOffset) {
    auto program = compile_pattern("[cd]", 0);
    ASSERT_TRUE(program);
    for (uint32_t length = 0; length <= 10; ++length) {
        const std::u16string none(length, u'a');
        EXPECT_EQ(render(exec(program, none, 0)), "none") << length;
        for (uint32_t at = 0; at < length; ++at) {
            std::u16string subject = none;
            subject[at] = u'd';
            const std::string expected =
                "[" + std::to_string(at) + "," + std::to_string(at + 1) + ")";
            for (uint32_t start = 0; start <= at; ++start)
                EXPECT_EQ(render(exec(program, subject, start)), expected)
                    << length << " " << at << " " << start;
            EXPECT_EQ(render(exec(program, subject, at + 1)), "none") << length << " " << at;
        }
    }
}

TEST(RegexSearch, FiltersAndGuardsChangeNoMatch) {
    const char* const patterns[] = {
        "[a-z]+@[a-z]+", "(\\w+)\\s+\\1",    "a+b|b+a",        "(?:ab|a)+c", "^a+$",
        "[^ ]+ x",       "\\b(?:ab|ba)\\b",  "a*?b+(?=a)",     "(a|b)*?@",   "[ab]+(?<=b)@",
        "x|y|ab|ba|",    "\\w+@|\\w+\\.",    "(^|[^a])b@",     "a.?b@",      "(?:ab){1,2}@",
        "(a|b.)x@",      "[ab]?ab",          "^.*@a",          "(\\w)\\1@",  "b{2,3}a",
        "(?=a)ab",       "(?<=a)b@",         "\\bab\\b",       "@\\u00e9",   "^ *| *$",
        "a*$",           "(?:^|b)a*(?:$|@)", "^|@$",           "x?$",        "$|a",
        "^a*|b",         "(?:^|@)ab|ab$",    "(?:a|^)(?:b|$)",
    };
    const char kAlphabet[] = "ab@ .-xy\n";
    std::mt19937 rng(20261229);
    for (const char* pattern : patterns) {
        for (uint8_t flags : {uint8_t{0}, uint8_t{kFlagIgnoreCase}, uint8_t{kFlagMultiline}}) {
            auto program = compile_pattern(pattern, flags);
            ASSERT_TRUE(program) << pattern;
            auto plain = without_search_tables(*program);
            for (int round = 0; round < 300; ++round) {
                std::u16string subject;
                const uint32_t length = rng() % 12;
                for (uint32_t k = 0; k < length; ++k)
                    subject.push_back(static_cast<char16_t>(kAlphabet[rng() % 9]));
                if (rng() % 4 == 0) subject.push_back(u'\u00E9');
                const uint32_t start = rng() % 3;
                EXPECT_EQ(render(exec(program, subject, start)),
                          render(exec(plain, subject, start)))
                    << pattern << " flags " << int{flags} << " subject "
                    << ::testing::PrintToString(
                           std::vector<uint32_t>(subject.begin(), subject.end()))
                    << " from " << start;
            }
        }
    }
}

// The literal every match holds and where it can lie from the match's
// start; "none" when the program has none worth a search of its own.
TEST(RegexSearch, RequiredLiterals) {
    struct Case {
        const char* pattern;
        uint8_t flags;
        const char* expected;  // "text [min,max]", * for no bound
    } cases[] = {
        {"abc", 0, "abc [0,0]"},
        {"a", 0, "none"},
        {".a", 0, "a [1,1]"},
        {"x*abc", 0, "abc [0,*]"},
        {"(^|[^x])ab", 0, "ab [0,1]"},
        {"\\d+px", 0, "px [1,*]"},
        {"ab(c|d)ef", 0, "ab [0,0]"},
        {"a(c|de)fgh", 0, "fgh [2,3]"},
        {"(?:ab){2,3}c", 0, "abab [0,0]"},
        {"(?:a|bc)+de", 0, "de [1,*]"},
        {"(?:ab)?cde", 0, "cde [0,2]"},
        {"(x(?:ab)?)?yz", 0, "yz [0,3]"},
        {"(?:a(?:b|))?cd", 0, "cd [0,*]"},
        {"(a)\\1bc", 0, "bc [1,*]"},
        {"(?=abc)x", 0, "none"},
        {"(?<=ab)cd", 0, "cd [0,0]"},
        {"a|bc", 0, "none"},
        {"abc", kFlagIgnoreCase, "none"},
        {"12-3x", kFlagIgnoreCase, "12-3 [0,0]"},
        {"abc", kFlagUnicode, "none"},
        {"^abc", kFlagMultiline, "abc [0,0]"},
        {"\\u00e9t\\u00e9", 0, "<e9>t<e9> [0,0]"},
        {"x\\u0161y", 0, "x<161>y [0,0]"},
    };
    for (const Case& c : cases) {
        auto program = compile_pattern(c.pattern, c.flags);
        ASSERT_TRUE(program) << c.pattern;
        const StartFilter& f = program->start_filter;
        std::string got = "none";
        if (!f.literal.empty()) {
            got.clear();
            for (uint16_t u : f.literal) {
                if (u < 128) {
                    got.push_back(static_cast<char>(u));
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "<%02x>", u);
                    got += hex;
                }
            }
            got += " [" + std::to_string(f.literal_min) + "," +
                   (f.literal_max == kUnboundedIters ? std::string("*")
                                                     : std::to_string(f.literal_max)) +
                   "]";
        }
        EXPECT_EQ(got, c.expected) << c.pattern;
        // Only a literal of units below 128 is sought in a subject of bytes.
        if (!f.literal.empty()) {
            EXPECT_EQ(f.literal_ascii, got.find('<') == std::string::npos) << c.pattern;
        }
    }
}

// A literal with a unit from 128 on is never in a subject of bytes: the
// search ends without a run, whatever the unit's low byte. Over 16-bit
// units the same pattern is sought and found.
TEST(RegexSearch, WideLiteralInByteSubjects) {
    struct Case {
        const char* pattern;
        std::u16string subject;
        const char* expected;
    } cases[] = {
        // U+0161's low byte is 'a', U+00E9's a byte no text of bytes holds.
        {"\\u0161b", u"xab ab", "none"},
        {"^\\u0161b", u"ab", "none"},
        {"(?:x|y)\\u00e9t", u"x\u00e9t", "[0,3)"},
        {"\\u0161b", u"x\u0161b", "[1,3)"},
    };
    for (const Case& c : cases) {
        auto program = compile_pattern(c.pattern, 0);
        ASSERT_TRUE(program) << c.pattern;
        const ExecResult r = exec(program, c.subject);
        EXPECT_EQ(render(r), c.expected) << c.pattern;
        if (!r.match) {
            EXPECT_EQ(r.steps_used, 0u) << c.pattern;
        }
    }
}

// The scan for a literal's first unit over 16-bit subjects, which compares
// several units at a time: every placement of the literal against those
// words and against the subject's end, with units that differ from the
// first one in a bit or a byte on either side of it, gives the first
// occurrence from the start position.
TEST(RegexSearch, LiteralFoundInSixteenBitSubjects) {
    auto program = compile_pattern("\\u2030ab", 0);
    ASSERT_TRUE(program);
    ASSERT_EQ(program->start_filter.literal.size(), 3u);
    const std::u16string needle = u"\u2030ab";
    const char16_t alphabet[] = {u'\u2030', u'\u2031', u'\u2130', u'\u3020',
                                 u'\u2020', u'a',      u'b',      u'\u00e9'};
    std::mt19937 random(102);
    for (int round = 0; round < 6000; ++round) {
        std::u16string subject(random() % 40, u'a');
        for (char16_t& u : subject) u = alphabet[random() % std::size(alphabet)];
        if (round % 2 == 0 && subject.size() >= needle.size()) {
            subject.replace(random() % (subject.size() - needle.size() + 1), needle.size(), needle);
        }
        if (subject.find_first_not_of(u"ab") == std::u16string::npos) subject += u'\u00e9';
        const uint32_t start = subject.empty() ? 0 : uint32_t(random() % (subject.size() + 1));
        const size_t at = subject.find(needle, start);
        const std::string expected =
            at == std::u16string::npos
                ? "none"
                : "[" + std::to_string(at) + "," + std::to_string(at + needle.size()) + ")";
        EXPECT_EQ(render(exec(program, subject, start)), expected)
            << "round " << round << " start " << start;
    }
}

std::string utf8_of(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) {
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | u >> 6));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | u >> 12));
            out.push_back(static_cast<char>(0x80 | (u >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

bool literal_missing(const std::shared_ptr<const RegexProgram>& program,
                     const std::u16string& subject) {
    const std::string text = utf8_of(subject);
    return regex_literal_missing(*program, reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<uint32_t>(text.size()));
}

// The literal looked for in a subject's WTF-8 bytes before its units are
// made: missing there, it is missing among the units, so that no search
// would run, whatever its start; a literal with a unit from 128 on, or none,
// is never reported missing.
TEST(RegexSearch, LiteralMissingFromTheText) {
    struct Case {
        const char* pattern;
        uint8_t flags;
        std::u16string subject;
        bool missing;
    } cases[] = {
        {"\"q\"", 0, u"{\"a\":\"b\",\"c\":\u2030}", true},
        {"\"q\"", 0, u"{\"a\":\"b\",\"q\":\u2030}", false},
        {"qr", 0, u"\u00e9qr", false},
        {"qr", 0, u"\u00e9pr", true},
        // One unit is looked for by the first-unit filter, not as a literal.
        {"q", 0, u"\u00e9p", false},
        // Three units before the literal are at least three bytes.
        {".{3}ab", 0, u"\u00e9\u00e9\u00e9ab", false},
        {".{3}ab", 0, u"ab\u00e9\u00e9\u00e9", true},
        {"\u2030ab", 0, u"\u00e9xy", false},
        {"a|b", 0, u"\u00e9xy", false},
        {"ab", kFlagUnicode, u"\u00e9xy", false},
    };
    for (const Case& c : cases) {
        auto program = compile_pattern(c.pattern, c.flags);
        ASSERT_TRUE(program) << c.pattern;
        EXPECT_EQ(literal_missing(program, c.subject), c.missing) << c.pattern;
    }
    // Texts where the literal's first byte is common and the pair rare, in
    // every placement against the sixteen bytes compared at a time.
    auto program = compile_pattern("\"q.", 0);
    ASSERT_TRUE(program);
    const char16_t alphabet[] = {u'"', u'q', u'\u00e9', u'\u2030', u'x'};
    std::mt19937 random(108);
    uint32_t missing = 0, present = 0;
    for (int round = 0; round < 4000; ++round) {
        std::u16string subject(random() % 48, u'x');
        for (char16_t& u : subject) u = alphabet[random() % std::size(alphabet)];
        subject += u'\u00e9';
        const bool says_missing = literal_missing(program, subject);
        EXPECT_EQ(says_missing, subject.find(u"\"q") == std::u16string::npos) << "round " << round;
        if (says_missing) {
            ++missing;
            EXPECT_EQ(render(exec(program, subject)), "none") << "round " << round;
        } else {
            ++present;
        }
    }
    EXPECT_GT(missing, 0u);
    EXPECT_GT(present, 0u);
}

// A budget per start position: each failed run gives its steps back, so a
// walk that would spend more than the budget over all positions still ends
// normally, while one run that needs more than the budget still stops.
TEST(RegexSearch, StepBudgetPerStartPosition) {
    // Classes, not literals, end the patterns: a literal missing from the
    // subject would end the search before any run.
    auto scan = compile_pattern("a*[bc]", 0);
    auto blowup = compile_pattern("(a+)+[bc]", 0);
    ASSERT_TRUE(scan && blowup);
    StepBudget small;
    small.chunk = 64;
    small.chunk_size = 64;
    small.reserve = 2000;
    const std::u16string as = ascii16(std::string(120, 'a'));
    struct Case {
        const std::shared_ptr<const RegexProgram>* program;
        std::u16string subject;
        StepScope scope;
        const char* expected;
    } cases[] = {
        {&scan, as, StepScope::Search, "stopped 0"},
        {&scan, as, StepScope::EachStart, "none"},
        {&scan, as + u"b", StepScope::EachStart, "[0,121)"},
        {&blowup, ascii16(std::string(24, 'a')), StepScope::EachStart, "stopped 0"},
    };
    for (const Case& c : cases) {
        const ExecResult r = exec(*c.program, c.subject, 0, false, small, c.scope);
        EXPECT_EQ(render(r), c.expected)
            << (c.scope == StepScope::Search ? "search" : "each start");
    }
    // The interrupt is still asked once per chunk across the runs.
    uint32_t asked = 0;
    StepBudget polled = small;
    polled.interrupt = InterruptCallback{&asked, [](void* n) {
                                             ++*static_cast<uint32_t*>(n);
                                             return false;
                                         }};
    exec(scan, as, 0, false, polled, StepScope::EachStart);
    EXPECT_GT(asked, 20u);
}

}  // namespace
}  // namespace korva::regex_engine
