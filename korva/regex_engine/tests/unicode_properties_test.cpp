/*
 * Checks the property tables, the two fold functions, the closure of a set and the expansion of
 * one character. Some tests compare with fixed values; the last two build a model with
 * fold_classes, which only folds forward over every code point. The code under test also searches
 * the run tables backwards, so agreement with the model shows that both directions describe the
 * same classes.
 */
#include "korva/regex_engine/unicode_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "korva/regex_engine/unfold.h"
#include "korva/unicode_tables/property_lookup.h"

namespace korva::regex_engine {
namespace {

using Ranges = std::vector<CodePointRange>;
using Kind = unicode_tables::PropertyLookupKind;

CodePointSet to_set(const unicode_tables::RangeTable& t) {
    CodePointSet s;
    for (uint32_t i = 0; i < t.count; ++i) s.add_range(t.ranges[i].first, t.ranges[i].last);
    return s;
}

CodePointSet single(uint32_t c) {
    CodePointSet s;
    s.add_range(c, c);
    return s;
}

TEST(CaseFolding, RunTablesHaveTheExpectedSizes) {
    EXPECT_EQ(case_fold_runs().size(), 208u);
    // The simple uppercase mapping has 202 runs; dropping the characters whose
    // full uppercase is more than one character leaves 196.
    EXPECT_EQ(uppercase_runs().size(), 196u);
}

TEST(UnicodePropertySets, DerivedSets) {
    auto set = [](const char* name, Kind kind = Kind::LoneName) {
        return to_set(unicode_tables::lookup_unicode_property(name, kind, false).ranges);
    };
    EXPECT_EQ(set("Any").ranges(), (Ranges{{0, kMaxCodePoint}}));
    EXPECT_EQ(set("ASCII").ranges(), (Ranges{{0, 0x7F}}));
    // The two sets must complete each other: their union has to come out as one range from 0 to
    // the maximum, so neighbouring ranges have to be joined as well.
    CodePointSet assigned_and_unassigned = set("Assigned");
    assigned_and_unassigned.add_set(set("Cn"));
    EXPECT_EQ(assigned_and_unassigned.ranges(), (Ranges{{0, kMaxCodePoint}}));
    // LC is the union of upper, lower and title case letters; leaving out Lt would lose characters
    // such as 0x1C5.
    CodePointSet letters = set("Lu");
    letters.add_set(set("Ll"));
    letters.add_set(set("Lt"));
    EXPECT_EQ(letters, set("LC"));
    EXPECT_TRUE(set("Cs").contains(0xD800));
    EXPECT_TRUE(set("digit").contains('7'));
    EXPECT_FALSE(set("Nd").contains('x'));
}

TEST(CaseFolding, FoldFunctions) {
    struct Case {
        uint32_t c, unicode, canonical;
    } cases[] = {
        {'A', 'a', 'A'},          {'a', 'a', 'A'},
        {'5', '5', '5'},          {0xB5, 0x3BC, 0x39C},
        {0x1E9E, 0xDF, 0x1E9E},   {0xDF, 0xDF, 0xDF},  // full uppercase is "SS"
        {0x17F, 's', 0x17F},                           // uppercase S is below 128
        {0x212A, 'k', 0x212A},                         // KELVIN SIGN is itself uppercase
        {0x1F80, 0x1F80, 0x1F80},                      // full uppercase is two characters
        {0x1F88, 0x1F80, 0x1F88}, {0x1B9, 0x1B9, 0x1B8},
        {0xAB70, 0x13A0, 0x13A0},  // Cherokee small letters fold to the capitals
        {0x101, 0x101, 0x100},    {0x100, 0x101, 0x100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold_unicode(c.c), c.unicode) << std::hex << c.c;
        EXPECT_EQ(fold_canonical(c.c), c.canonical) << std::hex << c.c;
    }
}

TEST(CaseFolding, ClosureAddsEveryEquivalentCharacter) {
    EXPECT_EQ(case_fold_closure(single(0x6B)).ranges(),
              (Ranges{{0x4B, 0x4B}, {0x6B, 0x6B}, {0x212A, 0x212A}}));
    EXPECT_EQ(case_fold_closure(single(0x73)).ranges(),
              (Ranges{{0x53, 0x53}, {0x73, 0x73}, {0x17F, 0x17F}}));
    // 0xDF folds to itself, so 0x1E9E is reached only by searching for sources that fold to 0xDF.
    EXPECT_TRUE(case_fold_closure(single(0xDF)).contains(0x1E9E));
    EXPECT_TRUE(case_fold_closure(single(0x1B9)).contains(0x1B8));
    EXPECT_EQ(case_fold_closure(single(0x1BA)).ranges(), (Ranges{{0x1BA, 0x1BA}}));
    // Starting from a character that is only ever a fold target's source.
    EXPECT_EQ(case_fold_closure(single(0x212A)).ranges(),
              (Ranges{{0x4B, 0x4B}, {0x6B, 0x6B}, {0x212A, 0x212A}}));
    CodePointSet az;
    az.add_range('a', 'z');
    CodePointSet closed = case_fold_closure(az);
    EXPECT_TRUE(closed.contains('A') && closed.contains('Z') && closed.contains(0x17F) &&
                closed.contains(0x212A));
    // '@' is 0x40, the code point just before 'A', so a range widened by one at the low end would
    // show here.
    EXPECT_FALSE(closed.contains('@'));
}

// The equivalence classes of a fold function, found by folding every code point.
std::map<uint32_t, std::vector<uint32_t>> fold_classes(uint32_t (*fold)(uint32_t)) {
    std::map<uint32_t, std::vector<uint32_t>> classes;
    for (uint32_t c = 0; c <= kMaxCodePoint; ++c) {
        const uint32_t f = fold(c);
        // Code points that fold to themselves are skipped, so one with no variants gets no class
        // at all.
        if (f != c) {
            auto& members = classes[f];
            // A target that is its own fold never passes the test above, so it is added here when
            // its class is created. With fold_unicode, 'A' starts the class of 'a' as {0x61,
            // 0x41}.
            if (members.empty() && fold(f) == f) members.push_back(f);
            members.push_back(c);
        }
    }
    // Targets went in first, so the example becomes {0x41, 0x61} here; unfold returns sorted lists
    // and the vectors are compared by position.
    for (auto& [f, members] : classes) std::sort(members.begin(), members.end());
    return classes;
}

TEST(CaseFolding, VariantsAreTheFoldClasses) {
    for (bool unicode : {true, false}) {
        const auto classes = fold_classes(unicode ? fold_unicode : fold_canonical);
        for (const auto& [f, members] : classes) {
            for (uint32_t c : members)
                ASSERT_EQ(unfold(c, true, unicode), members)
                    << std::hex << c << " unicode " << unicode;
        }
    }
}

TEST(CaseFolding, ClosureIsTheUnionOfFoldClasses) {
    const auto classes = fold_classes(fold_unicode);
    // Points into the vectors of classes, which stays unchanged and alive for the whole test.
    std::map<uint32_t, const std::vector<uint32_t>*> class_of;
    for (const auto& [f, members] : classes) {
        for (uint32_t c : members) class_of[c] = &members;
    }
    // 0x1C4 shares the fold 0x1C6 with 0x1C5, and 0x3C2 shares 0x3C3 with 0x3A3; 0 to 0x40 has no
    // variants and must come back unchanged.
    const std::vector<std::vector<CodePointRange>> inputs = {
        {{'A', 'Z'}},     {{0x1C4, 0x1C4}},
        {{0x3C2, 0x3C2}}, {{0x1E9E, 0x1E9E}},
        {{0x100, 0x17F}}, {{0x10400, 0x10410}, {0x1E900, 0x1E903}},
        {{0x0, 0x40}},    {{0x390, 0x3FF}, {0x1F00, 0x1FFF}},
    };
    for (const auto& ranges : inputs) {
        CodePointSet input, expected;
        for (const CodePointRange& r : ranges) {
            input.add_range(r.first, r.last);
            for (uint32_t c = r.first; c <= r.last; ++c) {
                auto it = class_of.find(c);
                if (it == class_of.end()) {
                    expected.add_range(c, c);
                } else {
                    for (uint32_t m : *it->second) expected.add_range(m, m);
                }
            }
        }
        EXPECT_EQ(case_fold_closure(input), expected) << std::hex << ranges[0].first;
    }
}

}  // namespace
}  // namespace korva::regex_engine
